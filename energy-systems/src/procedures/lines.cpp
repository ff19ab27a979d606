#include "procedures/lines.h"
