// The clipboard's text as a paste reads it (the shell's, behind shell_clipboard_text).
#pragma once
#include <string>

struct SDL_Window;

// The whole text on the clipboard for the window's display, however the owner sends it; empty
// when there is none or it cannot be read.
std::string clipboard_text_of(SDL_Window* window);
