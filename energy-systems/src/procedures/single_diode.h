// The single-diode model of a photovoltaic module.
#pragma once
#include "py/value.h"
