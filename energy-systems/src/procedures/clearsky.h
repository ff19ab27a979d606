// Clear-sky irradiance.
#pragma once
#include "py/value.h"
