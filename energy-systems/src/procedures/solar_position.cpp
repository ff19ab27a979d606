#include "procedures/solar_position.h"
