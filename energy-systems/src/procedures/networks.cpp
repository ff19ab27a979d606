#include "procedures/networks.h"
