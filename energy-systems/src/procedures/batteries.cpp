#include "procedures/batteries.h"
