// Small text and buffer helpers: UTF-8 to code points and back, joining, checked allocation.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The Unicode scalar values of a UTF-8 text, in order (a malformed byte gives U+FFFD).
std::vector<char32_t> str_to_chars(std::string_view text);
std::string chars_to_string(std::span<const char32_t> chars);
void append_utf8(std::string& out, char32_t c);
// Number of code points (bytes that are not UTF-8 continuation bytes).
std::size_t utf8_char_count(std::string_view text);
// The texts in order with the separator between each two.
std::string str_join(std::span<const std::string> texts, std::string_view sep);

// A buffer for `count` elements of `size` bytes aligned to `align`, or nullptr on a size overflow
// or an allocation failure (the caller treats that as a fatal allocation error). Free it with
// vec_free(p, align).
void* vec_try_alloc(std::size_t count, std::size_t size, std::size_t align);
void vec_free(void* p, std::size_t align);
// Ends the program with a fatal allocation error.
[[noreturn]] void fatal_alloc(std::size_t bytes);
