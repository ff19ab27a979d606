// Text forms of values: repr(v) and str(v) with Python's rules, and the number texts they use.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "py/value.h"

// int() reads and str() writes at most this many decimal digits.
inline constexpr std::uint64_t INT_MAX_STR_DIGITS = 4300;

// repr(v) and str(v); never fail. A list, dict or set met again inside itself prints as [...],
// {...} or set(...).
std::string value_repr(const Value& v);
std::string value_to_str(const Value& v);
// Appends repr(v) to out.
void value_repr_into(std::string& out, const Value& v);
// repr(v) and str(v) as a runtime operation's result, bounded like every other: memory_error()
// when the text would grow beyond SEQ_MAX_BYTES (a list holding one long text many times, say),
// found before it grows much past that.
PyRes<std::string> value_repr_checked(const Value& v);
PyRes<std::string> value_to_str_checked(const Value& v);

std::string int_to_text(std::int64_t n);
// The decimal digits of a BigInt value's integer, or Value "Exceeds the limit (4300 digits) ..."
// beyond 4300 digits. (Takes the value so this header stays free of GMP.)
PyRes<std::string> bigint_value_to_text(const Value& big);
// Python's repr of a float: shortest round-trip digits, exponent form below 1e-4 and from 1e16.
std::string float_repr(double x);
void float_repr_into(std::string& out, double x);
// The same text written at `p` (room for FLOAT_REPR_MAX bytes); the end of what was written.
inline constexpr std::size_t FLOAT_REPR_MAX = 32;
char* float_repr_to(char* p, double x);
// Python's repr of a str: quoted, escaped.
std::string str_repr(std::string_view text);
// A text cut for a message: whole up to `max_chars` characters; a longer text by its first
// max_chars characters (its repr when `quote`), then "…" and its length, as in
// 'abc'… (1000000 characters). Refusals quote what the user typed this way, so that a huge
// value never becomes a huge message.
inline constexpr std::size_t MESSAGE_QUOTE_MAX_CHARS = 200;
std::string text_for_message(std::string_view text, bool quote, std::size_t max_chars = MESSAGE_QUOTE_MAX_CHARS);
// The text between single quotes as it stands (no escapes) where it has at most 200 characters;
// a longer text by its first 200 characters in quotes, then "…" and its length, as in
// 'abc'… (1000000 characters). Refusals quote a key or a name a caller sent this way.
std::string text_in_quotes_for_message(std::string_view text);
void str_repr_into(std::string& out, std::string_view text);
// The text of one part of a complex number ("nan", "inf", float_repr without a trailing ".0").
std::string complex_repr(double x);
// The reprs of the values, in order.
std::vector<std::string> repr_join(std::span<const Value> values);
