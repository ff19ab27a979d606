// Power networks: bus matrices and load flow.
#pragma once
#include "py/value.h"
