// The x-y plot every curve figure draws with: series of points over an x range, shaded bands of a
// category along x, and one marked point with its label.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/svg.h"

struct BandPoint {
  double x = 0;
  std::optional<std::string> category;
};

struct PlotMarker {
  double x = 0, y = 0;
  std::string label;
};

struct XyPlot {
  std::vector<PlotSeries> series;
  std::vector<BandPoint> bands;  // increasing x; may be empty
  double x_low = 0, x_high = 1;
  std::string x_title, y_title;
  std::optional<PlotMarker> marker;
  std::string title;
  bool points_mode = false;  // pad the x range and draw a dot at every point
  bool log_x = false;
};

// The body of an x-y figure (its clip group uses the placeholder "CLIPID").
std::string svg_xy_plot(const XyPlot& plot);
