// Methods called by name on a value (d.items(), l.append(x), s.strip(), z.conjugate() ...).
// There is no attribute lookup: a method exists only as a (receiver kind, exact name) pair.
// Arguments are positional and borrowed; arguments beyond those a method reads are ignored; a
// method that keeps an argument stores a clone; a method that changes a list, dict or set
// changes the shared payload, so every holder sees it.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "py/value.h"

// receiver.name(*args). A name the receiver does not have fails with kind Unsupported: "str.{}"
// for a str, "method set.{}" for a set, "method .{}" for the other kinds (the pattern, match,
// expression and polynomial receivers answer with their own modules' texts).
PyResult call_method(const Value& receiver, std::string_view name, std::span<const Value> args);

// A clone of args[i], or Type "{method}() missing an argument".
PyResult method_arg(std::span<const Value> args, std::size_t i, std::string_view method);
// The text of args[i] (borrowed from the argument): Type "missing argument" when absent, Type "a
// str is required" when it is not a str.
PyRes<std::string_view> str_arg(std::span<const Value> args, std::size_t i);

// The method tables by receiver kind, behind call_method (the receiver must be of the kind).
PyResult str_method(const Value& s, std::string_view name, std::span<const Value> args);
PyResult list_method(const Value& list, std::string_view name, std::span<const Value> args);
PyResult tuple_method(const Value& tuple, std::string_view name, std::span<const Value> args);
PyResult dict_method(const Value& dict, std::string_view name, std::span<const Value> args);
PyResult set_method(const Value& set, std::string_view name, std::span<const Value> args);
