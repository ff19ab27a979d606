// Wind power.
#pragma once
#include "py/value.h"
