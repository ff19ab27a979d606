// The figures in the plane at equal scale: the vector and point figure and the root locus.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "figures/records.h"
#include "figures/svg.h"

// A two-entry vector of an input or (answer) of an output.
struct PlaneVector {
  std::string symbol;
  double x = 0, y = 0;
  bool answer = false;
};

// Each value by format_sig with 4 significant digits.
std::vector<std::string> format_sig4_list(const std::vector<double>& values);
// Whether the vector's unit (of its output, or of its declared input; empty when not found) is
// `unit`, byte for byte.
bool spec_field_equals(const FigureBase& base, std::string_view unit, const PlaneVector& v);
// The axes of a window around the values with one unit as long across as up (NaN ignored).
std::pair<PlotAxis, PlotAxis> equal_scale_window(const std::vector<double>& xs, const std::vector<double>& ys);
