// Reading the parts of a formula node (shared by the layout files).
#pragma once
#include <cstddef>
#include <string_view>

class Json;

// Argument i of a node (the kind is argument 0), or a null value when there is none.
const Json& arg(const Json& node, std::size_t i);
// An array whose first element is a text.
bool is_node(const Json& v);
std::string_view node_kind(const Json& node);  // is_node(node) must hold
// Argument i when it is a text, else empty.
std::string_view text_arg(const Json& node, std::size_t i);
std::size_t char_count(std::string_view utf8);
