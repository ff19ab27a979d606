#include "procedures/operation.h"
