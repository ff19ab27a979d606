#include "procedures/pvwatts.h"
