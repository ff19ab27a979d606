/*
 * Turns numbers, labels and data points into SVG text and wraps a finished body into a complete
 * document. Axes map values to pixels through axis_pixel, which the gridlines, the tick labels and
 * the series paths share, so they line up. The drawing functions append to a string supplied by
 * the caller, and later elements cover earlier ones. svg_document comes last: it fills in the ids,
 * adds the stylesheet, title and caption, and stores the record.
 */
#include "figures/svg.h"

#include <unicode/uchar.h>

#include <charconv>
#include <climits>
#include <cmath>

#include "num.h"
#include "py/repr.h"
#include "text.h"

// ---- Number texts

void append_fixed1(std::string& out, double x) {
  // The largest double has 309 digits before the point, so sign, point and decimals fit and the
  // error code needs no check.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
  out.append(buf, r.ptr);
}

std::string fixed1(double x) {
  std::string s;
  append_fixed1(s, x);
  return s;
}

std::string fixed2(double x) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

std::string shortest_number(double x) {
  std::string s = float_repr(x);
  // "14.0" becomes "14", while "10.5" stays.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// ---- Label texts

namespace {

// The byte length of the first character.
std::size_t first_char_len(std::string_view s) {
  std::size_t i = 0;
  if (!s.empty()) utf8_next(s, i);
  return i;
}

}  // namespace

// Works byte by byte, which leaves multi-byte UTF-8 characters whole because they contain no ASCII
// bytes. Apply it once: a second pass would turn "&amp;" into "&amp;amp;". Single quotes are not
// escaped, so attributes holding such text need double quotes.
std::string svg_escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string shorten_keep_tail(std::string_view text, std::size_t n) {
  const std::vector<char32_t> chars = str_to_chars(text);
  if (chars.size() <= n) return std::string(text);
  // With n = 5, "abcdefgh" becomes "..fgh"; below 2 just the dots remain.
  const std::size_t keep = n >= 2 ? n - 2 : 0;
  return ".." + chars_to_string(std::span<const char32_t>(chars).subspan(chars.size() - keep));
}

std::string text_shorten(std::string_view text, std::size_t n) {
  if (utf8_char_count(text) <= n) return std::string(text);
  std::vector<char32_t> chars = str_to_chars(text);
  // Counts characters, not bytes. With n = 9, "Power of motor" is cut to "Power ", loses the space
  // and becomes "Power...". Below 3 the result is the three dots alone, longer than n.
  chars.resize(n >= 3 ? n - 3 : 0);
  while (!chars.empty() && is_unicode_white_space(chars.back())) chars.pop_back();
  return chars_to_string(chars) + "...";
}

std::string capitalize_first(std::string_view text) {
  const std::size_t n = first_char_len(text);
  if (n == 0) return std::string();
  // ASCII letters are shifted directly; other characters go through str_change_case. Just the
  // first character is passed, so the rest stays byte for byte.
  std::string out = text[0] >= 'a' && text[0] <= 'z' ? std::string(1, static_cast<char>(text[0] - 32))
                                                       : str_change_case(text.substr(0, n), true);
  out.append(text.substr(n));
  return out;
}

std::string lowercase_first_letter(std::string_view text) {
  std::size_t i = 0;
  if (text.empty()) return std::string();
  const char32_t c = utf8_next(text, i);
  std::string out;
  if (c >= 'A' && c <= 'Z') {
    out.push_back(static_cast<char>(c + 32));
  } else if (c >= 0xC0) {
    out = str_change_case(text.substr(0, i), false);
  } else {
    // Characters below 0xC0 other than A to Z are copied as they are.
    out.append(text.substr(0, i));
  }
  out.append(text.substr(i));
  return out;
}

std::string lower_first_word(std::string_view text) {
  std::size_t i = 0;
  std::vector<char32_t> word;
  while (i < text.size()) {
    const char32_t c = utf8_next(text, i);
    if (is_unicode_white_space(c)) {
      if (!word.empty()) break;
      continue;
    }
    word.push_back(c);
  }
  // The word needs an upper-case first character and lower-case ones after it, so "Power"
  // qualifies, while "V" is too short and "Power-on" fails at the hyphen.
  if (word.size() < 2 || !u_isUUppercase(static_cast<UChar32>(word[0]))) return std::string(text);
  for (std::size_t k = 1; k < word.size(); ++k)
    if (!u_isULowercase(static_cast<UChar32>(word[k]))) return std::string(text);
  return lowercase_first_letter(text);
}

std::string strip_paren_suffix(std::string_view text) {
  // The last " (" decides: "f (a) (b)" becomes "f (a)".
  const std::size_t at = text.rfind(" (");
  if (at == std::string_view::npos || text.empty() || text.back() != ')') return std::string(text);
  return std::string(text.substr(0, at));
}

// ---- Axes

double axis_pixel(const PlotAxis& a, double v) {
  // The fraction of the way from low to high, taken between logarithms on a log axis, which needs
  // positive values. On an x axis of 0..10, 5 gives 0.5 and pixel 300. A y axis has its first
  // pixel at the bottom, so the same formula makes larger values go up.
  const double t = a.log ? (std::log10(v) - std::log10(a.low)) / (std::log10(a.high) - std::log10(a.low))
                         : (v - a.low) / (a.high - a.low);
  return t * (a.last_pixel - a.first_pixel) + a.first_pixel;
}

namespace {

// Casting an out-of-range double to an integer is undefined, and log10 of zero is minus infinity,
// so the ends are clamped first.
std::int32_t saturate_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

double pow10_int(std::int64_t k) {
  double result = 1.0, base = 10.0;
  std::uint64_t e = k < 0 ? static_cast<std::uint64_t>(-k) : static_cast<std::uint64_t>(k);
  // Squares the base once per bit of the exponent: for k = 5 the result takes 10, then 10^4,
  // giving 10^5. A negative k takes the reciprocal at the end.
  while (e != 0) {
    if (e & 1) result *= base;
    base *= base;
    e >>= 1;
  }
  return k < 0 ? 1.0 / result : result;
}

}  // namespace

std::vector<double> axis_ticks(const PlotAxis& a) {
  std::vector<double> ticks;
  if (!a.log) {
    const double span = a.high - a.low;
    if (!(std::isfinite(span) && span > 0)) return {a.low};
    // Aims at about five steps and rounds the step to 1, 2, 5 or 10 times a power of ten. For
    // -1.16..1.16, raw is 0.464, f is 4.64 and the step 0.5, so the ticks run from -1 to 1.
    const double raw = span / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    const double mult = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    const double step = magnitude * mult;
    double t = std::ceil(a.low / step) * step;
    // The tolerance keeps a last tick that repeated addition has pushed slightly past the end. The
    // limit of 12 also ends the loop when the step is too small to change t.
    while (t <= a.high + 1e-9 * step && ticks.size() < 12) {
      // Rounding residue near zero becomes exactly 0, so the label does not show a tiny number.
      ticks.push_back(std::fabs(t) < 1e-9 * step ? 0.0 : t);
      t += step;
    }
    return ticks;
  }
  const std::int32_t lo = saturate_i32(std::ceil(std::log10(a.low)));
  const std::int32_t hi = saturate_i32(std::floor(std::log10(a.high)));
  // No power of ten lies inside, so the single tick is the geometric middle: 2..8 gives 4.
  if (hi < lo) return {a.low * std::sqrt(a.high / a.low)};
  // Computed in 64 bits because the difference of two clamped 32-bit ends can overflow.
  std::int64_t n = static_cast<std::int64_t>(hi) - lo + 1;
  if (n < 2) n = 1;
  // Rounds n / 6 up, which holds the ticks to six: 1..1e12 covers 13 decades, so the stride is 3
  // and five ticks result.
  const std::int64_t stride = std::max<std::int64_t>(1, (n + 5) / 6);
  for (std::int64_t k = lo; k <= hi; k += stride) ticks.push_back(pow10_int(k));
  return ticks;
}

void svg_plot_title(std::string& out, std::string_view title) {
  if (title.empty()) return;
  out += "<text class=\"olp-mt\" x=\"96\" y=\"20\">";
  out += svg_escape_text(title);
  out += "</text>";
}

void svg_axes(std::string& out, const PlotAxis* x, const PlotAxis* y, std::string_view x_title,
              std::string_view y_title, std::string_view title) {
  std::string label;
  // A null axis gets no gridlines or tick labels; the frame is drawn regardless.
  if (x != nullptr) {
    for (double v : axis_ticks(*x)) {
      const std::string px = fixed1(axis_pixel(*x, v));
      out += "<line class=\"olp-g\" x1=\"" + px + "\" y1=\"44\" x2=\"" + px + "\" y2=\"278\"/><text class=\"olp-t\" x=\"" +
             px + "\" y=\"298\" text-anchor=\"middle\">" + svg_escape_text(format_sig(v, 4)) + "</text>";
    }
  }
  if (y != nullptr) {
    for (double v : axis_ticks(*y)) {
      const double py = axis_pixel(*y, v);
      const std::string p = fixed1(py);
      out += "<line class=\"olp-g\" x1=\"96\" y1=\"" + p + "\" x2=\"504\" y2=\"" + p +
             "\"/><text class=\"olp-t\" x=\"90\" y=\"" + fixed1(py + 5) + "\" text-anchor=\"end\">" +
             svg_escape_text(format_sig(v, 4)) + "</text>";
    }
  }
  // Drawn after the gridlines so that the frame covers their ends.
  out += "<rect class=\"olp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
  if (!x_title.empty())
    out += "<text class=\"olp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">" + svg_escape_text(text_shorten(x_title, 62)) +
           "</text>";
  if (!y_title.empty())
    out += "<text class=\"olp-l\" transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">" +
           svg_escape_text(text_shorten(y_title, 34)) + "</text>";
  svg_plot_title(out, title);
}

std::string svg_path_data(const std::vector<PlotPoint>& points, const PlotAxis& x, const PlotAxis& y) {
  std::string d;
  bool previous_drawn = false, any_drawn = false;
  double last_y = 0, last_py = 0;
  for (const PlotPoint& p : points) {
    // The negated comparisons also reject NaN on a log axis, where values must be positive.
    const bool drawable = p.present && !(x.log && !(p.x > 0)) && !(y.log && !(p.y > 0));
    double px = 0, py = 0;
    if (drawable) px = axis_pixel(x, p.x), py = axis_pixel(y, p.y);
    if (!drawable || !std::isfinite(px) || !std::isfinite(py)) {
      // The next drawable point then starts a new piece with M instead of bridging the gap.
      previous_drawn = false;
      continue;
    }
    // A sign change that leaps more than 140.4 pixels, 60% of the plot height, is taken as a
    // break. This keeps a curve like 1/x from being joined by a steep line across its pole.
    const bool jump = any_drawn && p.y * last_y < 0 && std::fabs(py - last_py) > 140.4;
    d += (!previous_drawn || jump) ? 'M' : 'L';
    append_fixed1(d, px);
    d += ',';
    append_fixed1(d, py);
    d += ' ';
    previous_drawn = any_drawn = true;
    last_y = p.y;
    last_py = py;
  }
  while (!d.empty() && d.back() == ' ') d.pop_back();
  return d;
}

void svg_series_legend(std::string& out, const std::vector<LegendEntry>& entries) {
  double edge = 504;
  int drawn = 0;
  // Entries are placed from the right edge leftwards, starting with the last, so they read in list
  // order. With more than four named entries, the last four are shown.
  for (auto it = entries.rbegin(); it != entries.rend() && drawn < 4; ++it) {
    if (it->name.empty()) continue;
    ++drawn;
    const std::string name = text_shorten(it->name, 22);
    // Estimates 7 pixels per character plus 22 for the swatch and spacing: "Speed" takes 57, so as
    // the last entry it starts at 447.
    const double w = static_cast<double>(utf8_char_count(name)) * 7 + 22;
    edge -= w;
    out += "<rect class=\"" + it->cls + "\" x=\"" + fixed1(edge) + "\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"olp-lt\" x=\"" +
           fixed1(edge + 16) + "\" y=\"37\">" + svg_escape_text(name) + "</text>";
  }
}

std::string slot_class(const char* base, std::size_t i) {
  // A base used here needs all four variants in the stylesheet, as "olp-c" and "olp-s" have.
  static const char* const suffix[] = {"", "2", "3", "4"};
  return std::string(base) + suffix[i % 4];
}

// ---- The document

std::string_view figure_stylesheet() {
  // Static storage keeps the returned view valid after the call. Drawing code writes these class
  // names as literal text, so renaming one means changing both places.
  static constexpr std::string_view css =
      ".olp-g{stroke:#8a879455;stroke-width:1}"
      ".olp-f{fill:none;stroke:#8a8794}"
      ".olp-t{fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:14px}"
      ".olp-l{fill:#7f7c8a;font-size:15px;font-weight:600}"
      ".olp-c{fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round}"
      ".olp-c2,.olp-c3,.olp-c4{fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round}"
      ".olp-c2{stroke:#18a874}"
      ".olp-c3{stroke:#7a5cf0}"
      ".olp-c4{stroke:#8a8794;stroke-width:1.8}"
      ".olp-m{fill:#18a874;stroke:#8a8794;stroke-width:1}"
      ".olp-mt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600}"
      ".olp-d{fill:#e0306f}"
      ".olp-d2{fill:#18a874}"
      ".olp-d3{fill:#7a5cf0}"
      ".olp-d4{fill:#8a8794}"
      ".olp-b{fill:#e0306f99}"
      ".olp-b2{fill:#18a87499}"
      ".olp-b3{fill:#7a5cf099}"
      ".olp-b4{fill:#8a879473}"
      ".olp-s{fill:#e0306f40}"
      ".olp-s2{fill:#18a87440}"
      ".olp-s3{fill:#7a5cf040}"
      ".olp-s4{fill:#8a879440}"
      ".olp-bt{fill:#7f7c8a;font-size:13px;font-weight:600}"
      ".olp-lt{fill:#7f7c8a;font-size:13px}"
      ".olp-k{fill:none;stroke:#8a8794;stroke-width:2}"
      ".olp-vt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:13px}"
      ".olp-hp{fill:#e0306f}"
      ".olp-hn{fill:#7a5cf0}"
      ".olp-ht{fill:#7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}";
  return css;
}

void svg_document(std::string_view inputs_note, std::string_view base, std::vector<FigureRecord>& list,
                  std::optional<FigureProduct> product) {
  if (!product) return;
  std::string caption = std::move(product->caption);
  caption += inputs_note;
  if (list.size() >= MAX_FIGURES) return;
  // The position in the list makes the ids distinct: for base "ohm-law" the second figure uses
  // "olr-ohm-law-2", with "-k" added for its clip path.
  const std::string n = std::to_string(list.size() + 1);
  const std::string id = "olr-" + std::string(base) + "-" + n;
  std::string body = str_replace_all(product->body, "CLIPID", id + "-k");
  std::string svg;
  svg.reserve(body.size() + 1700);
  svg += "<svg class=\"olp\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"" + id + "-t\" aria-describedby=\"" +
         id + "-d\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui, sans-serif\" font-size=\"12\" "
                "width=\"520\" height=\"340\"><style>";
  svg += figure_stylesheet();
  // Title and caption are escaped here, while the body goes in as markup and must already be
  // escaped.
  svg += "</style><title id=\"" + id + "-t\">" + svg_escape_text(product->title) + "</title><desc id=\"" + id + "-d\">" +
         svg_escape_text(caption) + "</desc>";
  svg += body;
  svg += "</svg>";
  // The moves come last because the document above still reads the title and caption, which the
  // record keeps unescaped.
  list.push_back(FigureRecord{std::string(base) + "-live-" + n, std::move(product->title), std::move(svg), std::move(caption)});
}
