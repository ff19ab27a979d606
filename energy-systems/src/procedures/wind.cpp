#include "procedures/wind.h"
