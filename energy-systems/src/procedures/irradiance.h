// Irradiance at the top of the atmosphere and on surfaces.
#pragma once
#include "py/value.h"

// The solar constant in W/m^2 (1366.1), one slot per thread; the default of the extraterrestrial
// irradiance's solar_constant input.
PyResult solar_constant_get();
