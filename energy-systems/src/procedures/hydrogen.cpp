#include "procedures/hydrogen.h"
