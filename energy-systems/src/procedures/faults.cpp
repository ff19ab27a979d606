#include "procedures/faults.h"
