#include "engine/request.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text.h"

namespace {

constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The length of the valid UTF-8 sequence of two to four bytes at p (before end), or 0.
std::size_t utf8_len(const char* p, const char* end) {
  const unsigned char c = static_cast<unsigned char>(*p);
  std::size_t n;
  std::uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (static_cast<std::size_t>(end - p) < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(p[k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

// Out of line, so that the usual all-ASCII string takes a short path.
[[gnu::noinline]] std::size_t utf8_len_out_of_line(const char* p, const char* end) { return utf8_len(p, end); }

// Reads a request of the usual shape straight into the arguments. It declines (answers false)
// at the first thing it does not take, and the general reader then reads the whole text: an
// escape or a control byte in a string, a value that is an array or an object where a scalar
// stands, a member other than the three or one of them given twice, anything that is not JSON.
// Whatever it accepts, json_parse reads as the same values.
class UsualRequest {
 public:
  explicit UsualRequest(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

  // Reads into `args`, whose earlier contents are replaced (the storage of its texts and list is
  // reused).
  bool read(ComputeRequestArgs& args) {
    args.target.reset();
    std::size_t count = 0;
    const bool read = read_members(args, count);
    if (read) {
      if (!key_text_) args.key.clear();
      args.inputs.erase(args.inputs.begin() + static_cast<std::ptrdiff_t>(count), args.inputs.end());
    }
    return read;
  }

 private:
  const char* p_;
  const char* end_;
  bool key_text_ = false;  // the key is a string

  bool read_members(ComputeRequestArgs& args, std::size_t& count) {
    bool seen_key = false, seen_inputs = false, seen_target = false;
    if (!token('{')) return false;
    if (at('}')) return ++p_, end();
    for (;;) {
      std::string_view name;
      if (!string_view_at(name) || !token(':')) return false;
      space();
      if (name == "key") {
        if (seen_key) return false;
        seen_key = true;
        std::optional<std::string_view> key;
        if (!scalar_as_text(key)) return false;
        // The key read before is mostly the same again.
        key_text_ = key.has_value();
        if (key && !same_name(args.key, *key)) args.key.assign(*key);
      } else if (name == "inputs") {
        if (seen_inputs) return false;
        seen_inputs = true;
        if (!inputs(args.inputs, count)) return false;
      } else if (name == "target") {
        if (seen_target) return false;
        seen_target = true;
        std::optional<std::string_view> target;
        if (!scalar_as_text(target)) return false;
        if (target) args.target.emplace(*target);
      } else {
        return false;
      }
      space();
      if (at(',')) {
        ++p_;
        continue;
      }
      if (!at('}')) return false;
      ++p_;
      return end();
    }
  }

  void space() {
    while (p_ < end_ && static_cast<unsigned char>(*p_) <= ' ' &&
           (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
      ++p_;
  }
  bool at(char c) const { return p_ < end_ && *p_ == c; }
  bool token(char c) {
    space();
    if (!at(c)) return false;
    ++p_;
    return true;
  }
  bool end() {
    space();
    return p_ == end_;
  }

  // A string without escapes or control bytes, in place.
  bool string_view_at(std::string_view& out) {
    space();
    if (!at('"')) return false;
    const char* start = ++p_;
#if defined(__SSE2__)
    // Sixteen bytes at a time while none of them is a quote, a backslash, a control byte or the
    // start of a multi-byte sequence.
    {
      const __m128i control_top = _mm_set1_epi8(0x1F), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
      while (end_ - p_ >= 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(w, control_top), w);
        const int stop = _mm_movemask_epi8(
            _mm_or_si128(w, _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, backslash)))));
        if (stop != 0) {
          p_ += __builtin_ctz(static_cast<unsigned>(stop));
          break;
        }
        p_ += 16;
      }
    }
#endif
    while (p_ < end_) {
      const unsigned char b = static_cast<unsigned char>(*p_);
      if (b == '"') {
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
      }
      if (b < 0x20 || b == '\\') return false;
      if (b < 0x80) {
        ++p_;
      } else {
        const std::size_t n = utf8_len_out_of_line(p_, end_);
        if (n == 0) return false;
        p_ += n;
      }
    }
    return false;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // One scalar value, in place: a string's contents, a number's text, or a word. A number also
  // carries what its text reads as when that is quick to tell: a whole number of at most 18
  // digits, or at most 15 digits scaled by a power of ten of at most 22 (one correctly rounded
  // product or quotient, as the decimal reader takes it).
  struct Scalar {
    enum class Kind { String, Number, True, False, Null } kind = Kind::Null;
    std::string_view text;
    enum class Read { None, Int, Float } read = Read::None;
    std::int64_t integer = 0;
    double number = 0.0;
  };

  // A number by the JSON grammar, in place.
  bool number_at(Scalar& v) {
    const char* start = p_;
    const bool negative = at('-');
    if (negative) ++p_;
    std::uint64_t digits = 0;
    int count = 0, frac = 0;
    if (at('0')) {
      ++p_;
      count = 1;
    } else if (p_ < end_ && digit(*p_)) {
      while (p_ < end_ && digit(*p_)) digits = digits * 10 + static_cast<std::uint64_t>(*p_++ - '0'), ++count;
    } else {
      return false;
    }
    bool whole = true;
    if (at('.')) {
      ++p_;
      whole = false;
      if (!(p_ < end_ && digit(*p_))) return false;
      while (p_ < end_ && digit(*p_)) digits = digits * 10 + static_cast<std::uint64_t>(*p_++ - '0'), ++count, ++frac;
    }
    int exponent = 0, exponent_digits = 0;
    if (at('e') || at('E')) {
      ++p_;
      whole = false;
      bool negative_exponent = false;
      if (at('+') || at('-')) negative_exponent = *p_++ == '-';
      if (!(p_ < end_ && digit(*p_))) return false;
      while (p_ < end_ && digit(*p_)) {
        if (exponent_digits < 4) exponent = exponent * 10 + (*p_ - '0');
        ++p_, ++exponent_digits;
      }
      if (negative_exponent) exponent = -exponent;
    }
    v.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    v.read = Scalar::Read::None;
    if (whole) {
      if (count <= 18) {
        v.read = Scalar::Read::Int;
        const std::int64_t n = static_cast<std::int64_t>(digits);
        v.integer = negative ? -n : n;
      }
      return true;
    }
    const int scale = exponent - frac;
    if (count <= 15 && exponent_digits <= 3 && scale >= -22 && scale <= 22) {
      const double m = static_cast<double>(digits);
      const double x = scale >= 0 ? m * POWERS_OF_TEN[scale] : m / POWERS_OF_TEN[-scale];
      v.read = Scalar::Read::Float;
      v.number = negative ? -x : x;
    }
    return true;
  }

  bool word(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0) return false;
    p_ += w.size();
    return true;
  }

  bool scalar(Scalar& v) {
    if (p_ >= end_) return false;
    const char c = *p_;
    if (c == '"') return v.kind = Scalar::Kind::String, string_view_at(v.text);
    if (c == '-' || digit(c)) return v.kind = Scalar::Kind::Number, number_at(v);
    if (c == 't') return v.kind = Scalar::Kind::True, word("true");
    if (c == 'f') return v.kind = Scalar::Kind::False, word("false");
    if (c == 'n') return v.kind = Scalar::Kind::Null, word("null");
    return false;
  }
  // The stated input of a scalar, as json_to_input makes it from the value json_parse reads, put
  // in place of what `to` holds.
  static void set_input(InputValue& to, const Scalar& v) {
    switch (v.kind) {
      case Scalar::Kind::String:
        if (std::string* text = std::get_if<std::string>(&to)) {
          text->assign(v.text);
        } else {
          to.emplace<1>(v.text);
        }
        return;
      case Scalar::Kind::Number:
        if (v.read == Scalar::Read::Int) {
          if (std::int64_t* n = std::get_if<std::int64_t>(&to)) {
            *n = v.integer;
          } else {
            to.emplace<2>(v.integer);
          }
        } else if (v.read == Scalar::Read::Float) {
          if (double* x = std::get_if<double>(&to)) {
            *x = v.number;
          } else {
            to.emplace<3>(v.number);
          }
        } else {
          to = input_from_number_text(v.text);
        }
        return;
      case Scalar::Kind::True: to.emplace<0>(Json::boolean(true)); return;
      case Scalar::Kind::False: to.emplace<0>(Json::boolean(false)); return;
      case Scalar::Kind::Null: break;
    }
    to.emplace<0>(Json::null());
  }

  // A scalar value whose string, if it is one, is the text (the key and the target).
  bool scalar_as_text(std::optional<std::string_view>& out) {
    Scalar v;
    if (!scalar(v)) return false;
    if (v.kind == Scalar::Kind::String) out = v.text;
    return true;
  }

  // The "inputs" value: an object of scalar members, or a scalar (no inputs); the members are
  // written over the first entries of `out`, `count` of them.
  bool inputs(std::vector<NamedInput>& out, std::size_t& count) {
    Scalar v;
    if (!at('{')) return scalar(v);
    ++p_;
    space();
    if (at('}')) return ++p_, true;
    if (out.capacity() == 0) out.reserve(6);  // most requests; a block the allocator hands out from its quickest lists
    for (;;) {
      std::string_view name;
      if (!string_view_at(name) || !token(':')) return false;
      space();
      if (!scalar(v)) return false;
      if (count == out.size()) out.emplace_back();
      NamedInput& in = out[count++];
      if (!same_name(in.name, name)) in.name.assign(name);  // requests after the first mostly repeat their names
      set_input(in.value, v);
      space();
      if (at(',')) {
        ++p_;
        continue;
      }
      if (!at('}')) return false;
      ++p_;
      return true;
    }
  }
};

}  // namespace

std::vector<NamedInput> compute_request_inputs(const Json* inputs, std::size_t limit) {
  std::vector<NamedInput> out;
  if (!inputs) return out;
  if (inputs->is_object()) {
    out.reserve(inputs->members().size());
    for (const auto& [name, value] : inputs->members()) {
      if (out.size() >= limit) break;
      out.push_back(NamedInput{name, json_to_input(value)});
    }
  } else if (inputs->is_array()) {
    for (const Json& e : inputs->items()) {
      if (out.size() >= limit) break;
      NamedInput in;
      const bool pair = e.is_array();
      if (pair && !e.items().empty() && e.items()[0].is_string()) in.name = e.items()[0].text();
      in.value = json_to_input(pair && e.items().size() >= 2 ? e.items()[1] : Json::null());
      out.push_back(std::move(in));
    }
  }
  return out;
}

ComputeRequestArgs compute_request_args(const Json& request) {
  ComputeRequestArgs args;
  const Json* key = request.find("key");
  const Json* target = request.find("target");
  if (key && key->is_string()) args.key = key->text();
  args.inputs = compute_request_inputs(request.find("inputs"));
  if (target && target->is_string()) args.target = target->text();
  return args;
}

ComputeRequestRead read_compute_request(std::string_view text) {
  ComputeRequestRead read;
  read_compute_request(text, read);
  return read;
}

void read_compute_request(std::string_view text, ComputeRequestRead& read) {
  if (!read.error.message.empty() || read.error.line != 0) read.error = JsonError{};
  if (!read.args) read.args.emplace();
  if (UsualRequest(text).read(*read.args)) {
    read.direct = true;
    return;
  }
  read.direct = false;
  JsonParseResult parsed = json_parse(text);
  if (!parsed.ok()) {
    read.args.reset();
    read.error = std::move(parsed.error);
    return;
  }
  read.args = compute_request_args(*parsed.value);
}
