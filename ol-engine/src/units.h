// Unit texts ("kW", "m/s^2", "kg·m²", "degC", "(m/s)^(1/2)") read into a dimension with rational
// exponents over the base slots kg, m, s, A, K, mol, cd, rad, a factor to SI and an additive
// offset (only degrees Celsius has one). Pure functions; no locale, no state between calls.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A reduced fraction with a positive denominator; zero is 0/1.
struct DimExponent {
  std::int64_t num = 0;
  std::int64_t den = 1;
  friend bool operator==(const DimExponent&, const DimExponent&) = default;
};

enum DimSlot : int { kDimKg = 0, kDimM, kDimS, kDimA, kDimK, kDimMol, kDimCd, kDimRad, kDimSlots };

using DimExponents = std::array<DimExponent, kDimSlots>;

struct UnitDim {
  DimExponents exponents{};
  double factor = 1.0;  // SI value of one unit
  double offset = 0.0;  // added after scaling: v * factor + offset
};

// One row of the unit symbol table.
struct UnitSymbol {
  std::array<std::int64_t, kDimSlots> exponents{};
  double factor = 1.0;
  bool prefixable = false;
};

struct UnitParseResult {
  std::optional<UnitDim> dim;
  std::string error;  // meaningful when dim is absent
  bool ok() const { return dim.has_value(); }
};

// Reads a unit text; on failure the error is one of "empty or oversized unit", "not a unit: {}",
// "unbalanced parenthesis", "unknown unit: {}", "an offset unit cannot be combined with another
// unit", "an offset unit cannot be raised to a power".
UnitParseResult units_parse(std::string_view text);

// Reads an exponent text ("2", "-1", " 3 / -4 ", "0.5", ".5", "2.") into a reduced fraction; none
// when the text is no such number or a part leaves the signed 64-bit range.
std::optional<DimExponent> parse_dim_exponent(std::string_view text);

// The symbol table row of a whole symbol ("kg", "Ω", "%"); none for any other text.
std::optional<UnitSymbol> unit_by_name(std::string_view symbol);

// Every exponent multiplied by p/q and reduced; none when a result leaves the 64-bit range.
std::optional<DimExponents> unit_dim_scale(const DimExponents& exps, std::int64_t p, std::int64_t q);
