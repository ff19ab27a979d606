// Transmission lines and per-unit quantities.
#pragma once
#include "py/value.h"
