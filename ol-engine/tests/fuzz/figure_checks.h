// What every figure list must be, whatever the computation it was built from: at most four
// figures, slugs "{key with dashes}-live-1", "-2", ... in order, each a whole svg element with its
// clip paths named and a title.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "figures/svg.h"
#include "fuzz.h"
#include "text.h"

inline void check_figure_records(const std::vector<FigureRecord>& figures, std::string_view key) {
  if (figures.size() > 4) fuzz_fail("more than four figures", key);
  const std::string slug = str_replace_all(key, "_", "-") + "-live-";
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const FigureRecord& r = figures[i];
    if (r.slug != slug + std::to_string(i + 1)) fuzz_fail("a slug out of order", r.slug);
    if (r.svg.rfind("<svg ", 0) != 0 || r.svg.size() < 6 || r.svg.compare(r.svg.size() - 6, 6, "</svg>") != 0)
      fuzz_fail("a document that is no svg element", r.svg);
    // Entered texts may hold "CLIPID" anywhere in a title or caption, but never a quote: the
    // attributes of a clip path and of its use cannot come from them.
    if (r.svg.find("id=\"CLIPID\"") != std::string::npos || r.svg.find("clip-path=\"url(#CLIPID)\"") != std::string::npos)
      fuzz_fail("a clip id left unreplaced", r.svg);
    if (r.title.empty()) fuzz_fail("a figure without a title", r.slug);
  }
}
