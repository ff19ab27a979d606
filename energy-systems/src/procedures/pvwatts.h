// Photovoltaic system output: the PVWatts models, cell temperature and incidence-angle losses.
#pragma once
#include "py/value.h"
