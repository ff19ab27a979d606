#include "procedures/pvwatts.h"

#include "py/runtime.h"

PyResult pv_kelvin_to_celsius(Value T) { return value_sub(T, value_float(273.15)); }
