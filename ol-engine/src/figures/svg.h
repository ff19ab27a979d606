// The drawing primitives every figure shares, and the document that wraps a figure's body.
//
// A figure is a 520 x 340 SVG document. Its plot area spans x 96..504 and y 44..278 (the y axis
// runs upward). Figure kinds build their body as text with the primitives below; svg_document
// adds the shared stylesheet, the title and the caption and appends the finished record.
// Computed coordinates are written with one decimal, layout constants as plain integers, and
// every text taken from outside goes through svg_escape_text first.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One figure, ready for the desktop: the title and caption unescaped, the svg a whole document.
struct FigureRecord {
  std::string slug;
  std::string title;
  std::string svg;
  std::string caption;
};

// What a figure kind hands to svg_document: its title, its body (which may hold "CLIPID") and its
// caption.
struct FigureProduct {
  std::string title;
  std::string body;
  std::string caption;
};

inline constexpr double PLOT_LEFT = 96, PLOT_RIGHT = 504, PLOT_TOP = 44, PLOT_BOTTOM = 278;
inline constexpr std::size_t MAX_FIGURES = 4;

struct PlotAxis {
  double low = 0, high = 1;
  double first_pixel = PLOT_LEFT, last_pixel = PLOT_RIGHT;
  bool log = false;
};
inline PlotAxis x_axis(double low, double high, bool log = false) { return {low, high, PLOT_LEFT, PLOT_RIGHT, log}; }
inline PlotAxis y_axis(double low, double high, bool log = false) { return {low, high, PLOT_BOTTOM, PLOT_TOP, log}; }

struct PlotPoint {
  bool present = false;
  double x = 0, y = 0;
};

struct PlotSeries {
  std::string name;
  std::vector<PlotPoint> points;
};

struct LegendEntry {
  std::string name;
  std::string cls;
};

// ---- Number and label texts.

// Fixed notation with one (coordinates) or two (opacities) decimals, correctly rounded.
void append_fixed1(std::string& out, double x);
std::string fixed1(double x);
std::string fixed2(double x);
// The shortest text that reads back, without a trailing ".0" (font sizes: 14, 10.5).
std::string shortest_number(double x);

std::string svg_escape_text(std::string_view text);
// ".." and the last n - 2 characters when the text has more than n characters.
std::string shorten_keep_tail(std::string_view text, std::size_t n);
// The first n - 3 characters, trailing white space removed, and "..." when longer than n.
std::string text_shorten(std::string_view text, std::size_t n);
std::string capitalize_first(std::string_view text);
std::string lowercase_first_letter(std::string_view text);
// A first word written like "Power" gets a lower-case first letter; "AC", "pH", "V" stay.
std::string lower_first_word(std::string_view text);
// The text before its last " (" when it ends with ")".
std::string strip_paren_suffix(std::string_view text);

// ---- Axes and series.

double axis_pixel(const PlotAxis& axis, double v);
std::vector<double> axis_ticks(const PlotAxis& axis);
void svg_plot_title(std::string& out, std::string_view title);
void svg_axes(std::string& out, const PlotAxis* x, const PlotAxis* y, std::string_view x_title,
              std::string_view y_title, std::string_view title);
std::string svg_path_data(const std::vector<PlotPoint>& points, const PlotAxis& x, const PlotAxis& y);
void svg_series_legend(std::string& out, const std::vector<LegendEntry>& entries);
// The colour class of series slot i: "{base}", "{base}2", "{base}3", "{base}4" by i mod 4.
std::string slot_class(const char* base, std::size_t i);

// ---- The document.

// The 30 rules of the shared stylesheet (1230 bytes).
std::string_view figure_stylesheet();

// Wraps a figure kind's product into a document and appends its record, unless the list holds
// four already. `base` is the capability key with "_" turned into "-"; the inputs note follows
// every caption.
void svg_document(std::string_view inputs_note, std::string_view base, std::vector<FigureRecord>& list,
                  std::optional<FigureProduct> product);
inline void drop_figure_list(std::vector<FigureRecord>& list) { list.clear(); }
