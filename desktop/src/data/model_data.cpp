#include "data/model_data.h"

std::string app_display_name() { return "OLVENA Energy Systems"; }
