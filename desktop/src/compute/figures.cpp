#include "compute/figures.h"

std::vector<RenderedFigure> request_figures(const Model& (*)(), std::string_view, bool, float) { return {}; }
