// Batteries.
#pragma once
#include "py/value.h"
