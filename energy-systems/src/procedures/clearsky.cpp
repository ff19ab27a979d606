#include "procedures/clearsky.h"
