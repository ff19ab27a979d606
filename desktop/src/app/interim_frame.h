// The window's frame until the application's views exist: the fonts and the theme the start options
// ask for, and an empty central panel in the theme's background.
#pragma once
#include <memory>

#include "app/cli.h"
#include "app/shell.h"

std::unique_ptr<AppFrame> create_interim_frame(UiContext& ui, const StartOptions& options);
