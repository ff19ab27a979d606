// libFuzzer's entry points around a target's OL_FUZZ_TARGET, OL_FUZZ_INIT and OL_FUZZ_SEEDS, and
// the helpers of fuzz.h. Started with OL_FUZZ_WRITE_SEEDS=DIR in the environment, a target writes
// its seeds into DIR (one file each) and exits.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fuzz.h"
#include "num.h"
#include "py/bignum.h"

// A target without set-up or seeds leaves these out.
[[gnu::weak]] void ol_fuzz_init() {}
[[gnu::weak]] std::vector<std::string> ol_fuzz_seeds() { return {}; }

namespace {

// Sorting puts equal seeds side by side, which `unique` needs, and makes the numbering follow the
// seeds' contents rather than the order in which the target lists them.
void write_seeds(const std::string& dir) {
  std::vector<std::string> seeds = ol_fuzz_seeds();
  std::sort(seeds.begin(), seeds.end());
  seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    char name[32];
    // Five digits is a minimum width: index 7 gives "/seed-00007", and a larger index simply
    // grows, still within the 32 bytes.
    std::snprintf(name, sizeof name, "/seed-%05zu", k);
    std::ofstream out(dir + name, std::ios::binary);
    out.write(seeds[k].data(), static_cast<std::streamsize>(seeds[k].size()));
    // A stream that failed to open fails this test too, so a missing directory ends the run at the
    // first seed.
    if (!out) {
      std::fprintf(stderr, "cannot write the seed %s%s\n", dir.c_str(), name);
      std::exit(1);
    }
  }
  std::fprintf(stderr, "%zu seeds written to %s\n", seeds.size(), dir.c_str());
}

}  // namespace

// Set-up runs before the seeds are asked for, so a target's seeds may rely on it. In seed-writing
// mode the exit here keeps the fuzzing loop from starting.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ol_fuzz_init();
  if (const char* dir = std::getenv("OL_FUZZ_WRITE_SEEDS")) {
    write_seeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The view borrows libFuzzer's buffer, which has no terminating NUL and is valid only during
  // this call.
  ol_fuzz_one(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

// ---------------------------------------------------------------------------------------------

std::vector<std::string_view> fuzz_fields(std::string_view input, std::size_t n) {
  std::vector<std::string_view> out;
  out.reserve(n);
  // Splitting stops one field short of n, so the last field keeps any further NULs: with n = 3,
  // "a\0b\0c\0d" gives "a", "b" and "c\0d".
  while (out.size() + 1 < n) {
    std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) break;
    out.push_back(input.substr(0, nul));
    input.remove_prefix(nul + 1);
  }
  out.push_back(input);
  // Missing fields become empty views, so callers can index all n without checking.
  out.resize(n);
  return out;
}

// `fuzz_fields` undoes this only if no field but the last contains a NUL.
std::string fuzz_join(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k) out.push_back('\0');
    out += fields[k];
  }
  return out;
}

std::string fuzz_path(std::string_view relative) { return std::string(OL_FUZZ_SOURCE_DIR) + "/" + std::string(relative); }

// A file that cannot be opened reads as an empty string, not as an error.
std::string fuzz_read(std::string_view relative) {
  std::ifstream in(fuzz_path(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

mpz_class decimal_or_zero(std::string_view text) {
  // Integer texts are kept short enough that reading them costs nothing.
  if (text.empty() || text.size() > 400) return 0;
  std::size_t digits = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits, and the `mpz_class` constructor would throw on it.
  if (digits == text.size()) return 0;
  for (std::size_t k = digits; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return 0;
  return mpz_class(std::string(text), 10);
}

double float_or_zero(std::string_view text) { return parse_float_text(text).value_or(0.0); }

Value typed_value(std::string_view typed, bool nested);

std::vector<Value> items_of(std::string_view payload) {
  std::vector<Value> items;
  if (payload.empty()) return items;
  for (;;) {
    std::size_t sep = payload.find('\x1e');
    // Items are read as nested, which limits the recursion to one level. Without a further
    // separator, `substr` takes the whole rest.
    items.push_back(typed_value(payload.substr(0, sep), true));
    if (sep == std::string_view::npos) break;
    payload.remove_prefix(sep + 1);
  }
  return items;
}

// The first character selects the type and the rest is its payload; malformed payloads fall back
// to defaults, so arbitrary bytes still give a value.
Value typed_value(std::string_view typed, bool nested) {
  if (typed.empty()) return value_new_str("");
  std::string_view p = typed.substr(1);
  switch (typed[0]) {
    case 'n': return value_none();
    case 'b': return value_bool(p == "1" || p == "True");
    case 'i': return bigint_to_value(decimal_or_zero(p));
    case 'f': return value_float(float_or_zero(p));
    case 'c': {
      std::size_t comma = p.find(',');
      return value_complex(float_or_zero(p.substr(0, comma)),
                           comma == std::string_view::npos ? 0.0 : float_or_zero(p.substr(comma + 1)));
    }
    case 'q': {
      std::size_t slash = p.find('/');
      mpz_class num = decimal_or_zero(p.substr(0, slash));
      mpz_class den = slash == std::string_view::npos ? mpz_class(1) : decimal_or_zero(p.substr(slash + 1));
      // Both "q3/0" and "q3/x" arrive here with a zero denominator and become 3/1.
      if (den == 0) den = 1;
      return fraction_box(fraction_new(std::move(num), std::move(den)));
    }
    case 's': return value_new_str(p);
    case 't':
    case 'l':
    case 'd': {
      // A container inside a container becomes its payload as a string: "tl5" is a tuple holding
      // "5".
      if (nested) return value_new_str(p);
      std::vector<Value> items = items_of(p);
      if (typed[0] == 't') return value_new_tuple(std::move(items));
      if (typed[0] == 'l') return value_new_list(std::move(items));
      std::vector<std::pair<Value, Value>> pairs;
      // Items pair up as key and value; an odd last one is dropped, so three items give one pair.
      for (std::size_t k = 0; k + 1 < items.size(); k += 2) pairs.emplace_back(items[k], items[k + 1]);
      return value_new_dict(std::move(pairs));
    }
    // With an unknown tag the first character belongs to the text: "hello" stays "hello".
    default: return value_new_str(typed);
  }
}

}  // namespace

Value fuzz_value(std::string_view typed) { return typed_value(typed, false); }

// The tag makes `fuzz_value` return the text unchanged as a string, even when it begins with a tag
// letter such as "i".
std::string fuzz_str(std::string_view text) { return "s" + std::string(text); }

bool fuzz_is_outcome(std::string_view code) {
  for (std::string_view c : {"SOLVED", "NEEDS_INPUT", "INVALID_INPUT", "AMBIGUOUS", "OUT_OF_SCOPE", "INTERNAL_ERROR",
                             "UNRECOGNIZED_FORMAT"})
    if (code == c) return true;
  return false;
}

void fuzz_fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "fuzz finding: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  // The abort is what libFuzzer sees as a crash, so it saves the current input.
  std::abort();
}
