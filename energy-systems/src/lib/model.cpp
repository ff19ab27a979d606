#include "lib/model.h"

const char* model_id() { return "energy_systems"; }
