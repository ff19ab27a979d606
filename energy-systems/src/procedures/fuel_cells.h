// Fuel cells and electrolysers.
#pragma once
#include "py/value.h"
