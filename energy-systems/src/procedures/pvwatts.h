// Photovoltaic system output: the PVWatts models, cell temperature and incidence-angle losses.
#pragma once
#include "py/value.h"

// A temperature in kelvin as degrees Celsius: T - 273.15.
PyResult pv_kelvin_to_celsius(Value T);
