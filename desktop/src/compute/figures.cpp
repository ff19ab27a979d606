/*
 * Turns a figure request into titled, captioned SVG figures with drawn RGBA pixels.
 * request_figures parses the request, has build_figures make the records, carries them through a
 * JSON text and gives each SVG to render_figure. There extreme numbers are first rewritten in the
 * SVG text, then librsvg draws it through cairo and the pixels are converted to plain alpha. The
 * libraries are loaded and the fonts set up once for the whole program, before the first drawing,
 * while a drawing buffer is kept per thread. A figure that cannot be drawn keeps its texts and has
 * a null image.
 */
#include "compute/figures.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "compute/bridge.h"
#include "embed.h"
#include "figures/cache.h"
#include "figures/entry.h"
#include "json.h"
#include "lib/model.h"
#include "num.h"
#include "text.h"

OL_EMBED_DECLARE(font_sans)
OL_EMBED_DECLARE(font_sans_bold)
OL_EMBED_DECLARE(font_sans_mono)

namespace {

// ---- The renderer's fonts: a private fontconfig that knows the three embedded faces only.

std::string g_font_dir;

// Registered with atexit at the first drawing, after g_font_dir was constructed, so it runs before
// that string is destroyed. The error_code overload keeps a failed removal from throwing while the
// program exits.
void remove_font_dir() {
  std::error_code ec;
  if (!g_font_dir.empty()) std::filesystem::remove_all(g_font_dir, ec);
}

bool write_file(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

std::string alias(std::string_view family, std::string_view face) {
  return "<alias><family>" + std::string(family) + "</family><prefer><family>" + std::string(face) +
         "</family></prefer></alias>";
}

// Writes the faces and a configuration naming only them into a private folder (0700, removed at
// exit) and makes it fontconfig's current configuration, before any text is drawn. Without the
// folder the renderer still draws shapes; text then has no face.
// The SVG rasteriser (librsvg on cairo, fonts through fontconfig), loaded when the first figure is
// drawn: linked into the program, its libraries and their own would be loaded and relocated
// before the window could show.
struct SvgLib {
// One list serves twice: it declares a pointer per function and later drives the lookup in
// svg_lib. A function the drawing code newly calls must be added here, and its library must be
// among those opened there.
#define OL_SVG_FUNCTIONS(X)                                                                                        \
  X(FcConfigCreate) X(FcConfigParseAndLoad) X(FcConfigBuildFonts) X(FcConfigSetCurrent) X(FcConfigDestroy)      \
  X(g_object_unref) X(g_error_free) X(g_memory_input_stream_new_from_data) X(rsvg_handle_new_from_stream_sync) \
  X(rsvg_handle_get_intrinsic_size_in_pixels) X(rsvg_handle_get_intrinsic_dimensions)                         \
  X(rsvg_handle_render_document) X(cairo_image_surface_create_for_data) X(cairo_surface_status)               \
  X(cairo_surface_destroy) X(cairo_create) X(cairo_scale) X(cairo_destroy) X(cairo_surface_flush)
// decltype takes the exact type from the library's header without evaluating the name, so no
// link-time reference to the function arises.
#define OL_SVG_POINTER(name) decltype(&::name) name = nullptr;
  OL_SVG_FUNCTIONS(OL_SVG_POINTER)
#undef OL_SVG_POINTER
  bool loaded = false;
};

// The rasteriser's functions; `loaded` is false (and figures are not drawn) where its libraries
// cannot be loaded. The libraries stay loaded until the program ends.
const SvgLib& svg_lib() {
  // The static's initialiser runs once even when several threads draw their first figure together,
  // and a failure is remembered too: loading is not tried again.
  static const SvgLib lib = [] {
    SvgLib l;
    std::vector<void*> handles;
    for (const char* so : {"librsvg-2.so.2", "libcairo.so.2", "libfontconfig.so.1", "libgio-2.0.so.0",
                           "libgobject-2.0.so.0", "libglib-2.0.so.0"}) {
      // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a drawing.
      // RTLD_LOCAL keeps the symbols out of the global scope, which is why they are looked up
      // through the handles.
      void* h = dlopen(so, RTLD_NOW | RTLD_LOCAL);
      if (h == nullptr) return l;
      handles.push_back(h);
    }
    const auto find = [&](const char* name) -> void* {
      for (void* h : handles)
        if (void* f = dlsym(h, name)) return f;
      return nullptr;
    };
    // A single missing function leaves `loaded` false, so callers that check it once may use every
    // pointer without testing each.
    bool all = true;
#define OL_SVG_FIND(name)                                        \
  l.name = reinterpret_cast<decltype(&::name)>(find(#name)); \
  all = all && l.name != nullptr;
    OL_SVG_FUNCTIONS(OL_SVG_FIND)
#undef OL_SVG_FIND
    l.loaded = all;
    return l;
  }();
  return lib;
}

// Runs once, through figure_render_options. Each failed step returns early and leaves fontconfig's
// current configuration as it was; the folder is still removed at exit, since the removal is
// registered before anything is written into it.
void install_figure_fonts() {
  const SvgLib& lib = svg_lib();
  if (!lib.loaded) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/olvena-fonts-XXXXXX";
  // mkdtemp replaces the six X characters in place, so afterwards `pattern` holds the real folder
  // name.
  if (mkdtemp(pattern.data()) == nullptr) return;
  g_font_dir = pattern;
  std::atexit(remove_font_dir);
  const std::string dir = g_font_dir;
  if (!write_file(dir + "/DejaVuSans.ttf", OL_EMBEDDED(font_sans).text()) ||
      !write_file(dir + "/DejaVuSans-Bold.ttf", OL_EMBEDDED(font_sans_bold).text()) ||
      !write_file(dir + "/DejaVuSansMono.ttf", OL_EMBEDDED(font_sans_mono).text()))
    return;
  // The cache folder lies inside the private one too, so what fontconfig caches for these faces
  // goes away with it.
  std::string conf = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\"><fontconfig><dir>" +
                     dir + "</dir><cachedir>" + dir + "/cache</cachedir>";
  // The generic and system family names an SVG may ask for are mapped to the embedded faces, as no
  // other font is listed in this configuration.
  for (const char* f : {"sans-serif", "serif", "system-ui"}) conf += alias(f, "DejaVu Sans");
  for (const char* f : {"monospace", "ui-monospace", "Menlo", "Consolas"}) conf += alias(f, "DejaVu Sans Mono");
  conf += "</fontconfig>";
  const std::string conf_path = dir + "/fonts.conf";
  if (!write_file(conf_path, conf)) return;
  FcConfig* config = lib.FcConfigCreate();
  if (config == nullptr) return;
  if (!lib.FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(conf_path.c_str()), FcTrue) ||
      !lib.FcConfigBuildFonts(config)) {
    lib.FcConfigDestroy(config);
    return;
  }
  lib.FcConfigSetCurrent(config);  // fontconfig now holds the configuration
  // Drops only the reference held since FcConfigCreate; the current configuration keeps its own.
  lib.FcConfigDestroy(config);
}

// Must be called before text is drawn. A second thread arriving during the installation waits in
// call_once until it is finished, so it cannot draw with the fonts half set up.
void figure_render_options() {
  static std::once_flag once;
  std::call_once(once, install_figure_fonts);
}

// ---- Making the SVG safe for the rasteriser.

std::optional<double> read_f64(std::string_view token) { return parse_float_text(token); }

// Appends one number token, changed only when it is too large. What does not parse or lies within
// SVG_NUMBER_LIMIT keeps its exact spelling; an infinite value becomes 0, and any other is
// replaced by the limit with the token's sign.
void flush_svg_number(std::string& out, std::string_view token) {
  const std::optional<double> x = read_f64(token);
  if (!x || std::fabs(*x) <= SVG_NUMBER_LIMIT) {
    out.append(token);
  } else if (std::isinf(*x)) {
    out += '0';
  } else {
    out += format_coord(*x < 0 ? -SVG_NUMBER_LIMIT : SVG_NUMBER_LIMIT);
  }
}

// The hyphen counts as part of a name, so `stroke-width` is read whole and is not taken for the
// `width` that clamped_attribute lists.
bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool clamped_attribute(std::string_view name) {
  static constexpr std::string_view names[] = {"x",  "y",  "r",  "cx", "cy",    "x1",     "y1",
                                               "x2", "y2", "rx", "ry", "width", "height", "points"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

struct PathCommand {
  char letter;
  std::vector<double> numbers;
};

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The bounds belong to the box, so a point that clip_segment puts on an edge still counts as
// inside.
constexpr double BOX_X0 = -4000, BOX_X1 = 4520, BOX_Y0 = -4000, BOX_Y1 = 4340;

bool inside_box(Point p) { return p.x >= BOX_X0 && p.x <= BOX_X1 && p.y >= BOX_Y0 && p.y <= BOX_Y1; }

// Liang-Barsky over t in [0, 1]: the part of a..b inside the box, if any.
std::optional<std::pair<Point, Point>> clip_segment(Point a, Point b) {
  // Each of the four rounds tests one edge: left, right, top, bottom. A negative p means the
  // segment is entering across that edge and raises t0; a positive one means it is leaving and
  // lowers t1. From (0,0) to (10000,0) the right edge gives 4520 / 10000 = 0.452, so the part kept
  // ends at (4520,0).
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - BOX_X0, BOX_X1 - a.x, a.y - BOX_Y0, BOX_Y1 - a.y};
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: the segment is either wholly beyond it, or the edge sets no limit.
    // Skipping it also avoids a division by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
    if (t0 > t1) return std::nullopt;
  }
  // An end that was not cut is returned as given, not recomputed, so that clip_path_data can
  // compare it exactly with the pen position.
  const Point p0 = t0 == 0 ? a : Point{a.x + t0 * dx, a.y + t0 * dy};
  const Point p1 = t1 == 1 ? b : Point{a.x + t1 * dx, a.y + t1 * dy};
  return std::pair(p0, p1);
}

void write_point(std::string& out, char cmd, Point p) {
  out += cmd;
  out += format_coord(p.x);
  out += ',';
  out += format_coord(p.y);
  out += ' ';
}

}  // namespace

// Writes at most two decimals and drops trailing zeros: 12.50 becomes 12.5 and 3.00 becomes 3. The
// buffer has room for the largest double, which needs 309 digits before the point.
std::string format_coord(double x) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    while (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s.empty() || s == "-") return "0";
  return s;
}

// Copies the text and passes each number in it through flush_svg_number; `start` and `open` mark
// the token being read. Separators, units and other characters go through unchanged.
std::string clamp_svg_numbers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  bool open = false;
  const auto flush = [&](std::size_t end) {
    if (open) flush_svg_number(out, text.substr(start, end - start));
    open = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '.') {
      if (!open) open = true, start = i;
    } else if (c == '+' || c == '-') {
      if (!open) {
        open = true, start = i;
      } else if (text[i - 1] != 'e' && text[i - 1] != 'E') {
        flush(i);
        out += c;
      }
    } else if (c == 'e' || c == 'E') {
      if (!open) out += c;
    } else {
      flush(i);
      out += c;
    }
  }
  flush(text.size());
  return out;
}

// Cuts long M and L paths at the box instead of clamping their coordinates, since clamping x and y
// separately would change a line's slope. A path with other commands or an odd count of numbers
// falls back to clamp_svg_numbers, and one without large coordinates is returned as it stands.
std::string clip_path_data(std::string_view d) {
  std::vector<PathCommand> commands;
  bool odd = false;
  std::string number;
  const auto end_number = [&] {
    if (number.empty()) return;
    if (const auto x = read_f64(number); x && !commands.empty()) commands.back().numbers.push_back(*x);
    number.clear();
  };
  for (std::size_t i = 0; i < d.size(); ++i) {
    const char c = d[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // The letter e is left to the number being read, as an exponent; it is not a path command.
    if (letter && c != 'e' && c != 'E') {
      end_number();
      commands.push_back(PathCommand{c, {}});
    } else if (c == ' ' || c == ',') {
      end_number();
    } else if (c == '-' && !(i > 0 && (d[i - 1] == 'e' || d[i - 1] == 'E'))) {
      end_number();
      number += c;
    } else {
      number += c;
    }
  }
  end_number();
  bool other = false, large = false;
  for (const PathCommand& cmd : commands) {
    other = other || (cmd.letter != 'M' && cmd.letter != 'L');
    odd = odd || cmd.numbers.size() % 2 != 0;
    // Written as a negated comparison so that a NaN counts as large too.
    for (double x : cmd.numbers) large = large || !(std::fabs(x) <= PATH_CLIP_THRESHOLD);
  }
  if (other || odd) return clamp_svg_numbers(d);
  if (!large) return std::string(d);
  std::string out;
  // `previous` is the last point of the path as given, even outside the box, so the next segment
  // keeps its true direction. `pen` is where the written path stands. M0,0 L10000,0 L10000,100,
  // once clipped, gives M0,0 L4520,0: the last segment lies wholly outside and writes nothing.
  std::optional<Point> previous;
  bool has_pen = false;
  Point pen;
  for (const PathCommand& cmd : commands) {
    for (std::size_t k = 0; k + 1 < cmd.numbers.size(); k += 2) {
      const Point p{cmd.numbers[k], cmd.numbers[k + 1]};
      // Only the first pair after an M is a move; further pairs are lines, as SVG defines. A path
      // that starts with L has its first point taken as a move.
      if ((k == 0 && cmd.letter == 'M') || !previous) {
        has_pen = false;
        if (inside_box(p)) {
          write_point(out, 'M', p);
          has_pen = true, pen = p;
        }
      } else if (const auto seg = clip_segment(*previous, p)) {
        // A new M is needed only where the path re-enters the box; otherwise the line continues
        // from the pen and stays one connected stroke.
        if (!(has_pen && pen == seg->first)) write_point(out, 'M', seg->first);
        write_point(out, 'L', seg->second);
        has_pen = true, pen = seg->second;
      }
      previous = p;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // With nothing left inside the box, a lone move keeps the attribute valid and draws no line.
  return out.empty() ? std::string("M0,0") : out;
}

// Finds each quoted attribute value by its equals sign and quote, rewrites the coordinate
// attributes and the path data, and copies all else. An unclosed quote ends the scan, and the
// remainder is appended untouched.
std::string prepare_figure_svg(std::string_view svg, bool dark) {
  std::string out;
  out.reserve(svg.size() + 16);
  std::size_t at = 0;
  for (;;) {
    std::size_t eq = at;
    for (; eq + 1 < svg.size(); ++eq)
      if (svg[eq] == '=' && (svg[eq + 1] == '"' || svg[eq + 1] == '\'')) break;
    if (eq + 1 >= svg.size()) break;
    const char quote = svg[eq + 1];
    const std::size_t close = svg.find(quote, eq + 2);
    if (close == std::string_view::npos) break;
    std::size_t name_start = eq;
    while (name_start > at && is_name_char(svg[name_start - 1])) --name_start;
    const std::string_view name = svg.substr(name_start, eq - name_start);
    const std::string_view value = svg.substr(eq + 2, close - eq - 2);
    out.append(svg.substr(at, eq + 2 - at));
    // The space before the name ensures that it is complete: in a prefixed name such as `a:x` the
    // scan back stops at the colon, and the value is left alone.
    if (name_start > 0 && svg[name_start - 1] == ' ' && clamped_attribute(name)) {
      out += clamp_svg_numbers(value);
    } else if (name_start > 0 && svg[name_start - 1] == ' ' && name == "d") {
      out += clip_path_data(value);
    } else {
      out.append(value);
    }
    out += quote;
    at = close + 1;
  }
  out.append(svg.substr(at));
  // Lightens three greys for a dark background. No replacement colour equals a later search text,
  // so none is replaced twice.
  if (dark) {
    out = str_replace_all(out, "#85828f", "#b4b1bf");
    out = str_replace_all(out, "#7f7c8a", "#b9b6c4");
    out = str_replace_all(out, "#8a8794", "#a19eac");
  }
  return out;
}

// Cairo stores colours multiplied by alpha, here read in B, G, R, A byte order; the result is R,
// G, B, A with the multiplication undone. With alpha 51 the factor is 0.2, so a stored 20 becomes
// 100. Full and zero alpha take short cuts, the latter also avoiding a division by zero.
void unpremultiply_bgra(const std::uint8_t* src, std::size_t stride, std::uint32_t width, std::uint32_t height,
                        std::vector<std::uint8_t>& rgba) {
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  std::uint8_t* dst = rgba.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = src + y * stride;
    for (std::uint32_t x = 0; x < width; ++x, row += 4, dst += 4) {
      const std::uint8_t b = row[0], g = row[1], r = row[2], a = row[3];
      if (a == 255) {
        dst[0] = r, dst[1] = g, dst[2] = b, dst[3] = 255;
      } else if (a == 0) {
        dst[0] = dst[1] = dst[2] = dst[3] = 0;
      } else {
        const double f = static_cast<double>(a) / 255.0;
        const auto un = [f](std::uint8_t c) {
          // Adding 0.5 rounds to nearest before the cast cuts the fraction, and the clamp holds a
          // colour byte larger than its alpha within 255.
          return static_cast<std::uint8_t>(std::clamp(static_cast<double>(c) / f + 0.5, 0.0, 255.0));
        };
        dst[0] = un(r), dst[1] = un(g), dst[2] = un(b), dst[3] = a;
      }
    }
  }
}

namespace {

// Rounds up so that no partial pixel is lost: 10.2 units at scale 1.5 are 15.3, hence 16 pixels.
// Zero, negative and NaN sizes give 1, and the cap is applied before the cast, which would be
// undefined for a value out of range.
std::uint32_t pixel_side(double units, float scale) {
  const double v = std::ceil(units * static_cast<double>(scale));
  std::uint32_t n = !(v > 0) ? 0 : v >= MAX_RASTER_SIDE ? MAX_RASTER_SIDE : static_cast<std::uint32_t>(v);
  return n == 0 ? 1 : n;
}

// Releases the handle on each way out of render_figure, the early returns included.
struct HandleRef {
  RsvgHandle* h = nullptr;
  ~HandleRef() {
    if (h != nullptr) svg_lib().g_object_unref(h);
  }
};

}  // namespace

// Returns null for an empty SVG, missing libraries, or a failure to parse, create the surface or
// draw. `text` has to live until the handle is read, because the memory stream refers to its bytes
// without copying them.
std::shared_ptr<const FigureImage> render_figure(std::string_view svg, bool dark, float scale) {
  if (svg.empty()) return nullptr;
  const std::string text = prepare_figure_svg(svg, dark);
  figure_render_options();
  const SvgLib& lib = svg_lib();
  if (!lib.loaded) return nullptr;
  // From memory and without a base file, so no reference inside the SVG can load a file.
  GInputStream* stream = lib.g_memory_input_stream_new_from_data(text.data(), static_cast<gssize>(text.size()), nullptr);
  GError* error = nullptr;
  HandleRef handle{lib.rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error)};
  lib.g_object_unref(stream);
  if (handle.h == nullptr) {
    if (error != nullptr) lib.g_error_free(error);
    return nullptr;
  }
  double w = 0, h = 0;
  // No pixel size can be told when, for instance, the width is a percentage; the viewBox then
  // gives the size, or 100 by 100 without one.
  if (!lib.rsvg_handle_get_intrinsic_size_in_pixels(handle.h, &w, &h)) {
    gboolean has_w = FALSE, has_h = FALSE, has_vb = FALSE;
    RsvgLength lw, lh;
    RsvgRectangle vb;
    lib.rsvg_handle_get_intrinsic_dimensions(handle.h, &has_w, &lw, &has_h, &lh, &has_vb, &vb);
    w = has_vb ? vb.width : 100;
    h = has_vb ? vb.height : 100;
  }
  const std::uint32_t pw = pixel_side(w, scale), ph = pixel_side(h, scale);
  // The rasteriser draws into a buffer the thread keeps for its next figure (up to 16 MiB), so
  // that a figure costs no fresh memory beyond its own pixels.
  thread_local std::vector<std::uint8_t> kept;
  std::vector<std::uint8_t> once;
  const std::size_t bytes = static_cast<std::size_t>(pw) * ph * 4;
  // 16 MiB is exactly 2048 by 2048 pixels at four bytes each. A larger figure uses `once`, which
  // is freed on return, so the thread does not hold on to it.
  std::vector<std::uint8_t>& buffer = bytes <= (16u << 20) ? kept : once;
  if (buffer.size() < bytes) buffer.resize(bytes);
  // The kept buffer still contains the previous figure, and cairo draws over what is there, so the
  // part in use is cleared to transparent first.
  std::fill_n(buffer.data(), bytes, std::uint8_t{0});
  cairo_surface_t* surface = lib.cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(pw),
                                                                 static_cast<int>(ph), static_cast<int>(pw * 4));
  if (lib.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    lib.cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = lib.cairo_create(surface);
  lib.cairo_scale(cr, scale, scale);
  const RsvgRectangle viewport{0, 0, w, h};
  const bool drawn = lib.rsvg_handle_render_document(handle.h, cr, &viewport, &error);
  if (error != nullptr) lib.g_error_free(error);
  lib.cairo_destroy(cr);
  std::shared_ptr<FigureImage> image;
  if (drawn) {
    // Pending drawing must reach the buffer before its bytes are read directly.
    lib.cairo_surface_flush(surface);
    image = std::make_shared<FigureImage>();
    image->width = pw;
    image->height = ph;
    unpremultiply_bgra(buffer.data(), static_cast<std::size_t>(pw) * 4, pw, ph, image->pixels);
  }
  lib.cairo_surface_destroy(surface);
  return image;
}

// Reads the fields leniently: one that is absent or of the wrong type keeps its default, and a
// request that is not an object gives all defaults.
FigureRequestFields read_figure_request(const Json& req) {
  FigureRequestFields f;
  if (!req.is_object()) return f;
  if (const Json* k = req.find("key"); k && k->is_string()) f.key = k->text();
  f.inputs = request_inputs(req.find("inputs"), MAX_FIGURE_INPUTS);
  if (const Json* t = req.find("target"); t && t->is_string()) f.target = t->text();
  if (const Json* b = req.find("budget"); b && b->is_number()) {
    const std::string& s = b->text();
    std::uint64_t v = 0;
    // Only plain digits are accepted, so 1e3, 2.0 and -5 leave the budget at its default, as does
    // a number too large for 64 bits, which from_chars reports as an error.
    const bool digits = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc()) f.budget = v;
  }
  if (const Json* m = req.find("ms"); m && m->is_number()) {
    if (const auto x = m->as_f64(); x && *x > 0 && std::isfinite(*x)) f.ms = *x;
  }
  return f;
}

// Gives an empty list when the request cannot be parsed. The result to reuse is looked up by a key
// made from the whole request, so a request differing from the computation's own text may miss it.
std::vector<RenderedFigure> request_figures(const Model& (*model)(), std::string_view request_text, bool dark,
                                            float scale) {
  const Model& m = model();
  JsonParseResult request = json_parse(request_text);
  if (!request.ok()) return {};
  FigureRequestFields f = read_figure_request(*request.value);
  // The key is taken from the parsed request, not from the fields read above, where the inputs may
  // have been cut to MAX_FIGURE_INPUTS.
  std::optional<CachedResult> cached = cached_result_for(fig_cache_key(*request.value));
  std::vector<FigureRecord> records =
      build_figures(m.pack, f.key, f.inputs, f.target, f.budget, f.ms, std::move(cached));

  // The records travel as the figure list text, as they would between processes.
  std::vector<Json> list;
  list.reserve(records.size());
  for (FigureRecord& r : records)
    list.push_back(Json::object({{"slug", Json::string(std::move(r.slug))},
                                 {"title", Json::string(std::move(r.title))},
                                 {"svg", Json::string(std::move(r.svg))},
                                 {"caption", Json::string(std::move(r.caption))}}));
  drop_figure_list(records);
  std::string text;
  json_write_array(text, list);
  // The values are already in `text`; freeing them here avoids holding the SVGs twice while the
  // text is read back.
  list.clear();
  JsonParseResult back = json_parse(text);
  if (!back.ok() || !back.value->is_array()) return {};

  std::vector<RenderedFigure> out;
  for (const Json& e : back.value->items()) {
    // A missing or non-string field reads as empty text. An empty SVG then makes render_figure
    // return null, and the figure stays in the list without an image.
    const auto field = [&](const char* name) {
      const Json* v = e.is_object() ? e.find(name) : nullptr;
      return v && v->is_string() ? v->text() : std::string();
    };
    RenderedFigure fig{field("slug"), field("title"), field("caption"), field("svg"), nullptr};
    fig.image = render_figure(fig.svg, dark, scale);
    out.push_back(std::move(fig));
  }
  return out;
}
