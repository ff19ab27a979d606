// Power-system operation: dispatch, frequency droop, power transfer and stability.
#pragma once
#include "py/value.h"
