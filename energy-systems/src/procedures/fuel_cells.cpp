#include "procedures/fuel_cells.h"
