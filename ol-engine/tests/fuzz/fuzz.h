// The frame of every libFuzzer target (built with clang and -DOL_FUZZ=ON). A target is one file
// NAME_fuzz.cpp in a tests/fuzz folder, built as fuzz_NAME, which defines
//
//   OL_FUZZ_TARGET(input) { ... }   one input (a std::string_view); it must not crash, leak or
//                                   trip a sanitizer, whatever the bytes
// and, when it needs them,
//   OL_FUZZ_INIT() { ... }          set-up done once before the first input (fonts, packs,
//                                   documents): nothing per input
//   OL_FUZZ_SEEDS() { return ...; } its seed inputs, a std::vector<std::string>, made from the
//                                   tests' fixtures (fuzz_path, fixture::read) or written out
//
// Inputs that hold several fields cut them at NUL bytes (fuzz_fields); typed runtime values
// are read with fuzz_value. scripts/fuzz.sh runs a target.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "py/value.h"

#define OL_FUZZ_TARGET(input) void ol_fuzz_one(std::string_view input)
#define OL_FUZZ_INIT() void ol_fuzz_init()
#define OL_FUZZ_SEEDS() std::vector<std::string> ol_fuzz_seeds()

void ol_fuzz_one(std::string_view input);
void ol_fuzz_init();
std::vector<std::string> ol_fuzz_seeds();

// The first `n` fields of an input cut at NUL bytes; the last field keeps the rest (NULs
// included); fields the input does not reach are empty.
std::vector<std::string_view> fuzz_fields(std::string_view input, std::size_t n);
// Fields joined with NUL bytes: the seed whose fuzz_fields are these texts.
std::string fuzz_join(const std::vector<std::string>& fields);

// A path relative to the folder of the target's source file (for fixtures and data files).
std::string fuzz_path(std::string_view relative);
// The bytes of such a file; empty when it cannot be read.
std::string fuzz_read(std::string_view relative);

// A runtime value from a typed text: its first byte names the kind and the rest is the payload.
//   n None   b bool ("1" or "True" is true)   i int (decimal, any size)   f float (as float())
//   c complex "re,im"   q Fraction "num/den"   s str
//   t tuple, l list, d dict: items cut at U+001E bytes, each a typed text itself (one level;
//   a dict takes them as key, value, key, value ...)
// Anything else is the whole text as a str. Payloads that do not read give zeros.
Value fuzz_value(std::string_view typed);
// The typed text of a str (the inverse for seeds).
std::string fuzz_str(std::string_view text);

// Whether a text is one of the outcome codes of an answer or a solve ("SOLVED", "NEEDS_INPUT" ...).
bool fuzz_is_outcome(std::string_view code);

// Reports a broken property of the code under test and stops the run (a finding).
[[noreturn]] void fuzz_fail(std::string_view what, std::string_view detail);
