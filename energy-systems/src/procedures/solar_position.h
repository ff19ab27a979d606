// Sun position and solar time.
#pragma once
#include "py/value.h"
