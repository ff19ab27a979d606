/*
 * Holds JSON values, reads them from text and writes them back. The reader fills a tree in place
 * with an explicit list of open containers, and the writer walks a tree with a stack of its own.
 * Numbers stay as text from reading to writing and are converted only by as_i64 and as_f64, so
 * their spelling survives a round trip. Objects are plain member lists in order of arrival,
 * searched from the front. JsonObjectWriter writes an object straight into a string without
 * building a tree, and shares the string escaping with the tree writer.
 */
#include "json.h"

#include <cstring>
#include <tuple>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decimal.h"

Json Json::boolean(bool b) {
  Json j;
  j.type_ = JsonType::Bool;
  j.bool_ = b;
  return j;
}

// The text is stored unchecked and later written out as it stands, so the caller must pass a valid
// JSON number.
Json Json::number(std::string text) {
  Json j;
  j.type_ = JsonType::Number;
  j.text_ = std::move(text);
  return j;
}

Json Json::string(std::string text) {
  Json j;
  j.type_ = JsonType::String;
  j.text_ = std::move(text);
  return j;
}

Json Json::array() { return array(std::vector<Json>()); }

Json Json::array(std::vector<Json> items) {
  Json j;
  j.type_ = JsonType::Array;
  j.items_ = std::move(items);
  return j;
}

Json Json::object() { return object(std::vector<JsonMember>()); }

Json Json::object(std::vector<JsonMember> members) {
  Json j;
  j.type_ = JsonType::Object;
  j.members_ = std::move(members);
  return j;
}

// The first member of that name wins, and the reader keeps duplicates. The pointer leads into the
// member list, so adding or removing members can invalidate it.
const Json* Json::find(std::string_view key) const {
  for (const auto& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

// Takes an optional sign and then digits only; "1.0", "1e3", a lone sign and the empty text give
// nothing, as does a value outside 64 bits.
std::optional<std::int64_t> decimal_text_i64(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate as a negative number so that -2^63 fits.
  std::int64_t acc = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    int d = c - '0';
    // The division truncates towards zero, so this is the exact limit for acc * 10 - d. With acc =
    // -922337203685477580 a next digit of 8 still fits and gives -2^63, while a 9 is refused.
    if (acc < (INT64_MIN + d) / 10) return std::nullopt;
    acc = acc * 10 - d;
  }
  if (!neg) {
    // +2^63 has no 64-bit form, and negating INT64_MIN would overflow.
    if (acc == INT64_MIN) return std::nullopt;
    acc = -acc;
  }
  return acc;
}

std::optional<std::int64_t> Json::as_i64() const {
  if (type_ != JsonType::Number) return std::nullopt;
  return decimal_text_i64(text_);
}

std::optional<double> Json::as_f64() const {
  if (type_ != JsonType::Number) return std::nullopt;
  return decimal_to_f64(text_);
}

// An existing member keeps its place and gets the new value; a new key goes to the end. With
// duplicates only the first is replaced.
void Json::set(std::string_view key, Json value) {
  for (auto& m : members_)
    if (m.first == key) {
      m.second = std::move(value);
      return;
    }
  members_.emplace_back(std::string(key), std::move(value));
}

// Fills the gap with the last member instead of shifting the rest, so the order changes: removing
// b from a, b, c, d leaves a, d, c. Only the first member of that name goes.
std::optional<Json> Json::remove_swap(std::string_view key) {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (members_[i].first != key) continue;
    Json v = std::move(members_[i].second);
    // Skipped for the last member, which would otherwise be moved onto itself.
    if (i + 1 != members_.size()) members_[i] = std::move(members_.back());
    members_.pop_back();
    return v;
  }
  return std::nullopt;
}

// Equality that ignores the order of object members at every depth. Array order counts, and
// numbers compare by their text, so 1 and 1.0 differ.
bool json_equal(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case JsonType::Array: {
      if (a.items().size() != b.items().size()) return false;
      for (std::size_t i = 0; i < a.items().size(); ++i)
        if (!json_equal(a.items()[i], b.items()[i])) return false;
      return true;
    }
    case JsonType::Object: {
      if (a.members().size() != b.members().size()) return false;
      const auto covered = [](const Json& x, const Json& y) {
        for (const auto& [k, v] : x.members()) {
          const Json* w = y.find(k);
          if (w == nullptr || !json_equal(v, *w)) return false;
        }
        return true;
      };
      // Both directions are needed because of duplicate keys: {"a":1,"a":1} and {"a":1,"b":2} have
      // the same size and the first is covered by the second, but not the other way round.
      return covered(a, b) && covered(b, a);
    }
    default: return a == b;
  }
}

// Stricter than json_equal: object members must also come in the same order. Source positions take
// no part.
bool operator==(const Json& a, const Json& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case JsonType::Null: return true;
    case JsonType::Bool: return a.bool_ == b.bool_;
    case JsonType::Number:
    case JsonType::String: return a.text_ == b.text_;
    case JsonType::Array: return a.items_ == b.items_;
    case JsonType::Object: return a.members_ == b.members_;
  }
  return false;
}

std::string json_error_text(const JsonError& e) {
  if (e.line == 0) return e.message;
  return e.message + " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
}

// ---------------------------------------------------------------------------------------------
// Reader. Iterative: the nesting is kept on an explicit stack, so deep input cannot exhaust the
// machine stack, and it is refused once it reaches the caller's limit anyway.

namespace {

// Reads one text once, since position and line are not reset. Its methods return false, null or
// nothing after storing the error in err_, and their callers pass the failure up at once, so the
// first error is the one reported.
class Reader {
 public:
  Reader(std::string_view s, int max_depth) : s_(s), max_depth_(max_depth) {}

  JsonParseResult run() {
    JsonParseResult res;
    auto v = parse_document();
    if (v) {
      res.value = std::move(*v);
    } else {
      res.error = err_;
    }
    return res;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  std::size_t line_start_ = 0;
  int max_depth_;
  JsonError err_;

  bool at_end() const { return pos_ >= s_.size(); }
  char peek() const { return s_[pos_]; }
  // Columns count bytes, not characters. An error is given the offset after the offending byte,
  // which makes the first byte of a line column 1: the x in "[1,x]" is at column 4.
  std::uint32_t column_at(std::size_t p) const { return static_cast<std::uint32_t>(p - line_start_); }

  // Error at the character just read (column counts it), or at the end of the text.
  std::nullopt_t fail(const char* msg, std::size_t at) {
    err_.message = msg;
    err_.line = line_;
    err_.column = column_at(at);
    return std::nullopt;
  }
  std::nullopt_t fail_here(const char* msg) { return fail(msg, at_end() ? pos_ : pos_ + 1); }

  void skip_ws() {
    while (!at_end()) {
      char c = peek();
      if (c == '\n') {
        ++pos_;
        // Lines need counting only here, because a raw line break inside a string is refused as a
        // control character.
        ++line_;
        line_start_ = pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  // Called once the value's text has been passed, so the recorded position is its end; set_start
  // holds the byte offset where it begins.
  void mark(Json& v) { v.set_position(line_, column_at(pos_)); }

  // Every value is read straight into its place: the root, or a new last element of the open
  // container it belongs to. `open` holds the containers being filled, innermost last; each is
  // the last element of the one before it, so no pointer into them moves while they are open.
  std::optional<Json> parse_document() {
    Json root;
    // Kept from parse to parse on the thread (a parse never starts inside another).
    thread_local std::vector<Json*> open;
    // A failed parse leaves its entries behind, and they point into a tree that no longer exists.
    open.clear();
    Json* target = &root;
    for (;;) {
      // Read one value into target (or open a container there).
      skip_ws();
      if (at_end()) {
        if (open.empty()) return fail("EOF while parsing a value", pos_);
        return fail(open.back()->is_array() ? "EOF while parsing a list" : "EOF while parsing an object", pos_);
      }
      char c = peek();
      if (c == '[' || c == '{') {
        // The limit itself is already refused: with max_depth 3, "[[1]]" is read and a third
        // bracket fails, even for an empty container. Scalars do not count.
        if (static_cast<int>(open.size()) + 1 >= max_depth_) return fail_here("recursion limit exceeded");
        *target = c == '[' ? Json::array() : Json::object();
        target->set_start(static_cast<std::uint32_t>(pos_));
        ++pos_;
        skip_ws();
        // An empty container is finished here and never enters `open`. Otherwise an element must
        // follow, so the closing bracket is not looked for again until one has been read.
        if (!at_end() && peek() == (c == '[' ? ']' : '}')) {
          ++pos_;
          mark(*target);
        } else {
          open.push_back(target);
          // For an object this also reads the first key; the next round then reads the value into
          // the new null element.
          if (!(target = next_element(*target))) return std::nullopt;
          continue;
        }
      } else {
        if (!parse_scalar(*target)) return std::nullopt;
      }

      // Close every container that ends here; stop at the next element of one that goes on.
      for (;;) {
        if (open.empty()) {
          skip_ws();
          if (!at_end()) return fail_here("trailing characters");
          return root;
        }
        Json& top = *open.back();
        skip_ws();
        if (at_end()) return fail(top.is_array() ? "EOF while parsing a list" : "EOF while parsing an object", pos_);
        char d = peek();
        char close = top.is_array() ? ']' : '}';
        if (d == ',') {
          ++pos_;
          skip_ws();
          // Either bracket gets this message, even the wrong one for the container. If the text
          // ends after the comma, the following read reports the end instead.
          if (!at_end() && (peek() == ']' || peek() == '}')) return fail_here("trailing comma");
          if (!(target = next_element(top))) return std::nullopt;
          break;
        }
        if (d != close) return fail_here(top.is_array() ? "expected `,` or `]`" : "expected `,` or `}`");
        ++pos_;
        mark(top);
        open.pop_back();
      }
    }
  }

  // A new last element of the container (for an object, with the key read first), or null
  // after a reading error. Containers start with room for four elements, enough for most.
  Json* next_element(Json& container) {
    if (container.is_array()) {
      if (container.items().empty()) container.items().reserve(4);
      return &container.items().emplace_back();
    }
    if (container.members().empty()) container.members().reserve(4);
    JsonMember& m = container.members().emplace_back(std::piecewise_construct, std::tuple<>(), std::tuple<>());
    if (!read_key(m.first)) return nullptr;
    return &m.second;
  }

  // Reads `"key"` and the colon after it (white space allowed around both).
  bool read_key(std::string& key) {
    skip_ws();
    // fail stores the error and returns nullopt; the comma operator drops that and yields false.
    // The same form is used in the other bool readers.
    if (at_end()) return fail("EOF while parsing an object", pos_), false;
    if (peek() != '"') return fail_here("key must be a string"), false;
    if (!read_string(key)) return false;
    skip_ws();
    if (at_end()) return fail("EOF while parsing an object", pos_), false;
    if (peek() != ':') return fail_here("expected `:`"), false;
    ++pos_;
    return true;
  }

  // "nul" reports the end of the text and "nulx" a wrong letter at column 4. What follows the word
  // is not checked here: "nullx" matches, and the x is then refused as trailing characters.
  bool match_word(const char* w) {
    std::size_t n = std::strlen(w);
    for (std::size_t i = 0; i < n; ++i) {
      if (pos_ + i >= s_.size()) {
        pos_ = s_.size();
        fail("EOF while parsing a value", pos_);
        return false;
      }
      if (s_[pos_ + i] != w[i]) {
        fail("expected ident", pos_ + i + 1);
        return false;
      }
    }
    pos_ += n;
    return true;
  }

  // Reads a scalar into `v`, a null just made in its place; false after a reading error.
  bool parse_scalar(Json& v) {
    char c = peek();
    const std::size_t start = pos_;
    if (c == 'n') {
      if (!match_word("null")) return false;
    } else if (c == 't') {
      if (!match_word("true")) return false;
      v = Json::boolean(true);
    } else if (c == 'f') {
      if (!match_word("false")) return false;
      v = Json::boolean(false);
    } else if (c == '"') {
      if (!read_string(v.become_string())) return false;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      if (!read_number(v.become_number())) return false;
    } else {
      fail_here("expected value");
      return false;
    }
    // Positions are set last, because the assignments for true and false replace the whole value.
    mark(v);
    v.set_start(static_cast<std::uint32_t>(start));
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // Reads a number's text into `out`; false after a reading error.
  bool read_number(std::string& out) {
    const std::optional<std::size_t> start = scan_number();
    if (!start) return false;
    out.assign(s_.data() + *start, pos_ - *start);
    return true;
  }

  // Moves past a number; where it starts, or none after a reading error.
  std::optional<std::size_t> scan_number() {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (at_end()) return fail("EOF while parsing a value", pos_);
    // A leading zero ends the integer part. In "012" the number is just 0, and the caller then
    // stumbles over the 1.
    if (peek() == '0') {
      ++pos_;
    } else if (digit(peek())) {
      while (!at_end() && digit(peek())) ++pos_;
    } else {
      return fail_here("invalid number");
    }
    if (!at_end() && peek() == '.') {
      ++pos_;
      if (at_end()) return fail("EOF while parsing a value", pos_);
      if (!digit(peek())) return fail_here("invalid number");
      while (!at_end() && digit(peek())) ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end()) return fail("EOF while parsing a value", pos_);
      if (!digit(peek())) return fail_here("invalid number");
      while (!at_end() && digit(peek())) ++pos_;
    }
    return start;
  }

  // Encodes one code point in one to four bytes: U+20AC becomes E2 82 AC. Surrogates must be
  // joined or refused beforehand, as they are not tested for here.
  static void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Reads exactly four hex digits of either case and stops after them; a wrong digit is not
  // passed, so the error points at it.
  bool read_hex4(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail("EOF while parsing a string", pos_), false;
      char c = peek();
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return fail_here("invalid escape"), false;
      out = out * 16 + static_cast<std::uint32_t>(d);
      ++pos_;
    }
    return true;
  }

  // Length of the valid UTF-8 sequence starting at p, or 0.
  std::size_t utf8_len(std::size_t p) const {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s_[i]); };
    unsigned char c = b(p);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    // The lead bytes C0, C1 and F5 upwards cannot begin a valid sequence and fall through to 0.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (p + n > s_.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
      if ((b(p + i) & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (b(p + i) & 0x3F);
    }
    // Refuses values written longer than needed (E0 80 80), those above U+10FFFF, and surrogates
    // (ED A0 80 is U+D800).
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return 0;
    return n;
  }

  // Must be called with the opening quote as the current byte. Each round copies a plain run, then
  // handles what stopped it: the closing quote, one escape or an error.
  bool read_string(std::string& out) {
    ++pos_;  // opening quote
    out.clear();
    for (;;) {
      // A run copied as it stands: printable ASCII but the quote and the backslash, and valid
      // UTF-8 sequences.
      const std::size_t run = pos_;
#if defined(__SSE2__)
      // Sixteen bytes at a time while none of them is a quote, a backslash, a control byte or
      // the start of a multi-byte sequence.
      {
        const __m128i control_top = _mm_set1_epi8(0x1F), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
        // The size test keeps the 16-byte load inside the text; a shorter tail is left to the loop
        // below.
        while (s_.size() - pos_ >= 16) {
          const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_.data() + pos_));
          const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(w, control_top), w);
          // movemask collects the top bit of each byte, so including w itself stops at every byte
          // from 0x80 up. The other tests give 0xFF on a match.
          const int stop = _mm_movemask_epi8(
              _mm_or_si128(w, _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, backslash)))));
          if (stop != 0) {
            // Bit i of the mask stands for byte i, so the lowest set bit is the first byte to stop
            // at. The loop below takes over there, to check a multi-byte sequence or to stop as
            // well.
            pos_ += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
            break;
          }
          pos_ += 16;
        }
      }
#endif
      while (pos_ < s_.size()) {
        const unsigned char b = static_cast<unsigned char>(s_[pos_]);
        if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
          ++pos_;
        } else if (b >= 0x80) {
          const std::size_t n = utf8_len(pos_);
          if (n == 0) break;
          pos_ += n;
        } else {
          break;
        }
      }
      // The run has to be appended before the stopping byte is handled, or an escape would land
      // ahead of the text preceding it.
      out.append(s_.data() + run, pos_ - run);
      if (at_end()) return fail("EOF while parsing a string", pos_), false;
      char c = peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      // A byte this high can stop the run only if utf8_len refused the sequence it starts.
      if (static_cast<unsigned char>(c) >= 0x80) return fail_here("invalid unicode code point"), false;
      if (static_cast<unsigned char>(c) < 0x20)
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string"), false;
      if (c == '\\') {
        ++pos_;
        if (at_end()) return fail("EOF while parsing a string", pos_), false;
        char e = peek();
        // The escape letter is already passed, so the errors below use fail with pos_, whose
        // column then counts that letter.
        ++pos_;
        switch (e) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            std::uint32_t cp;
            if (!read_hex4(cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape", pos_), false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (pos_ + 1 >= s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
                return fail("unexpected end of hex escape", pos_), false;
              pos_ += 2;
              std::uint32_t lo;
              if (!read_hex4(lo)) return false;
              if (lo < 0xDC00 || lo > 0xDFFF) return fail("lone leading surrogate in hex escape", pos_), false;
              // Joins the two halves, ten bits from each: D83D and DE00 give 0x10000 + 0xF400 +
              // 0x200 = 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            }
            put_utf8(out, cp);
            break;
          }
          default: return fail("invalid escape", pos_), false;
        }
      }
    }
  }
};

}  // namespace

// Strings, keys and number texts are copied into the tree, so the result does not depend on `text`
// staying alive.
JsonParseResult json_parse(std::string_view text, int max_depth) { return Reader(text, max_depth).run(); }

// ---------------------------------------------------------------------------------------------
// Writer.

namespace {

// The first byte from p on that json_write_escaped_str must escape, or end.
const char* plain_run_end(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i control_top = _mm_set1_epi8(0x1F), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(w, control_top), w);  // w <= 0x1F
    const int hits = _mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, backslash))));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  // Takes the tail of fewer than 16 bytes, or the whole text without SSE2. Bytes from 0x80 up
  // count as plain and are not checked as UTF-8.
  for (; p != end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == '"' || c == '\\') break;
  }
  return p;
}

}  // namespace

// `s` must not view into `out`, whose buffer may move as it grows.
void json_write_escaped_str(std::string& out, std::string_view s) {
  const std::size_t at = out.size();
  if (plain_run_end(s.data(), s.data() + s.size()) == s.data() + s.size()) {
    // Nothing to escape (the usual text): the quotes and the text in one piece.
    out.append(s.size() + 2, '"');
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!s.empty()) std::memcpy(out.data() + at + 1, s.data(), s.size());
    return;
  }
  out.resize(at + 1);  // the opening quote; room for the rest is made by append
  out[at] = '"';
  json_write_escaped_chars(out, s);
  out += '"';
}

// Writes no quotes around the text. The slash and non-ASCII bytes stay as they are.
void json_write_escaped_chars(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  // Runs of bytes that stand for themselves are appended whole; sixteen bytes at a time are tested
  // for a quote, a backslash or a control byte.
  const char* run = s.data();
  const char* const end = s.data() + s.size();
  for (const char* p = run; p != end; ++p) {
    p = plain_run_end(p, end);
    // Leaving here matters: the loop's ++p would otherwise step past `end` and never meet it.
    if (p == end) break;
    const unsigned char c = static_cast<unsigned char>(*p);
    out.append(run, static_cast<std::size_t>(p - run));
    // The next run starts after the escaped byte. For a"b the pieces are a, then the escaped
    // quote, then b.
    run = p + 1;
    switch (c) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case 8: out.append("\\b", 2); break;
      case 9: out.append("\\t", 2); break;
      case 10: out.append("\\n", 2); break;
      case 12: out.append("\\f", 2); break;
      case 13: out.append("\\r", 2); break;
      default: {
        const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        out.append(u, 6);
      }
    }
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

namespace {

// Writes without recursion on the machine stack, so a value built deeply in code is safe too.
void write_value_iter(std::string& out, const Json& root) {
  struct Item {
    // A container being written and the index of its next child.
    const Json* v;
    std::size_t next;
  };
  std::vector<Item> stack;
  // Writes a scalar in full, but only the opening bracket of a container, which it pushes for the
  // loop below. Hence only arrays and objects are ever on the stack.
  auto open = [&](const Json& v) {
    switch (v.type()) {
      case JsonType::Null: out += "null"; return;
      case JsonType::Bool: out += v.as_bool() ? "true" : "false"; return;
      case JsonType::Number: out += v.text(); return;
      case JsonType::String: json_write_escaped_str(out, v.text()); return;
      case JsonType::Array: out += '['; stack.push_back({&v, 0}); return;
      case JsonType::Object: out += '{'; stack.push_back({&v, 0}); return;
    }
  };
  open(root);
  // Each round writes one child of the innermost container or closes it. For [1,{"a":2}] the
  // rounds add 1, then a comma and the opening brace, then "a":2, then the two closing brackets.
  while (!stack.empty()) {
    Item& top = stack.back();
    const Json& v = *top.v;
    std::size_t n = v.is_array() ? v.items().size() : v.members().size();
    if (top.next == n) {
      out += v.is_array() ? ']' : '}';
      stack.pop_back();
      continue;
    }
    // The index moves on before the child is opened, since pushing the child may move `top`. `v`
    // stays valid because it refers to the tree, not to the stack.
    std::size_t i = top.next++;
    if (i > 0) out += ',';
    if (v.is_array()) {
      open(v.items()[i]);
    } else {
      json_write_escaped_str(out, v.members()[i].first);
      out += ':';
      open(v.members()[i].second);  // may invalidate `top`; not used after this
    }
  }
}

}  // namespace

void json_write_value(std::string& out, const Json& v) { write_value_iter(out, v); }

void json_write_array(std::string& out, const std::vector<Json>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    json_write_value(out, items[i]);
  }
  out += ']';
}

std::string json_to_text(const Json& v) {
  std::string out;
  json_write_value(out, v);
  return out;
}

// Writes the opening brace at once. After the last entry, end() must be called to close the
// object.
JsonObjectWriter::JsonObjectWriter(std::string& out) : out_(out) { out_ += '{'; }

// Puts the comma before every entry but the first. Exactly one value has to be written next, by an
// entry method or directly into out(). Repeated keys are not noticed.
void JsonObjectWriter::key(std::string_view k) {
  if (!first_) out_ += ',';
  first_ = false;
  json_write_escaped_str(out_, k);
  out_ += ':';
}

void JsonObjectWriter::entry_str(std::string_view k, std::string_view v) {
  key(k);
  json_write_escaped_str(out_, v);
}

void JsonObjectWriter::entry_value(std::string_view k, const Json& v) {
  key(k);
  json_write_value(out_, v);
}

// `raw` goes out unchecked and unescaped, so it must already be one complete JSON value.
void JsonObjectWriter::entry_raw(std::string_view k, std::string_view raw) {
  key(k);
  out_ += raw;
}

void JsonObjectWriter::end() { out_ += '}'; }

// A missing value still writes its key, with null.
void json_write_entry_opt_str(JsonObjectWriter& w, std::string_view k, const std::optional<std::string>& v) {
  if (v) {
    w.entry_str(k, *v);
  } else {
    w.entry_raw(k, "null");
  }
}

// The number is written as a JSON string: the text 1.5 comes out in quotes.
void json_write_number_entry(JsonObjectWriter& w, std::string_view k, std::string_view text) { w.entry_str(k, text); }

// Writes the array by hand after key(), so no Json values are built; an empty list gives [].
void json_write_assumptions(JsonObjectWriter& w, const std::vector<std::string>& texts) {
  w.key("assumptions");
  std::string& out = w.out();
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    json_write_escaped_str(out, texts[i]);
  }
  out += ']';
}

void json_end_object(JsonObjectWriter& w) { w.end(); }
