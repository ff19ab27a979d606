// The model library's single model.
#pragma once

// The id of the one built-in model.
const char* model_id();
