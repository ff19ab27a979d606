// Short-circuit faults.
#pragma once
#include "py/value.h"
