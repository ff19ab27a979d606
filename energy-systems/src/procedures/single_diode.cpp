#include "procedures/single_diode.h"
