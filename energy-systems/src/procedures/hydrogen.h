// Hydrogen storage and compression.
#pragma once
#include "py/value.h"
