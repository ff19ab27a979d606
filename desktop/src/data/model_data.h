// The built-in model's document and index.
#pragma once
#include <string>

// "OLVENA {}" with the model index's display name of the built-in model.
std::string app_display_name();
