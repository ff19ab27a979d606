// Stand-ins for the figure kinds this build does not draw yet: each gives nothing, so the entry
// goes on with the next kind and the fallback charts. A kind that lands replaces its stand-in.
#include "figures/kinds.h"

std::optional<FigureProduct> truth_table_figure(FigureContext&) { return std::nullopt; }
std::vector<FigureProduct> figure_genotype(FigureContext&) { return {}; }
std::optional<FigureProduct> figure_letter_shift(FigureContext&) { return std::nullopt; }
std::optional<FigureProduct> figure_text_prefixes(FigureContext&) { return std::nullopt; }
