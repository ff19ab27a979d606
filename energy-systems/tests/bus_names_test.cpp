// The bus-name reader the network and fault capabilities share: names of any value kind, as the
// DC power flow and the bus impedance matrix builder hand them over. Expected results are
// CPython 3.11's for str(name), re.fullmatch(r"\d+", ...) and int(name).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "procedures/networks.h"
#include "py/bignum.h"
#include "py/runtime.h"

namespace {

std::string read(Value name, Value extra = value_none()) {
  PyResult r = pf_parse_bus_names(std::move(name), std::move(extra));
  if (r.ok()) return value_kind_name(r.value().kind()) + std::string(" ") + value_repr(r.value());
  if (r.error().kind == PyErrKind::Value) return "refused: " + r.error().message;
  return "error " + error_kind_debug(r.error());
}

std::string refusal(const char* shown) {
  return std::string("refused: bus names must be whole numbers 1, 2, 3, ... (got ") + shown + ")";
}

TEST(BusNames, WholeNumbersOnly) {
  struct Case {
    Value name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {value_new_str("3"), "int 3"},
      {value_new_str("03"), "int 3"},
      {value_new_str("007"), "int 7"},
      {value_new_str("0"), "int 0"},
      {value_new_str("123456789012345678901234567890"), "int 123456789012345678901234567890"},
      {value_int(4), "int 4"},
      {bigint_to_value(mpz_class("98765432109876543210")), "int 98765432109876543210"},
      {value_new_str("A"), refusal("'A'")},
      {value_new_str("1.5"), refusal("'1.5'")},
      {value_new_str("-2"), refusal("'-2'")},
      {value_new_str("+2"), refusal("'+2'")},
      {value_new_str("2a"), refusal("'2a'")},
      {value_new_str(" 2"), refusal("' 2'")},
      {value_new_str("1_000"), refusal("'1_000'")},
      {value_new_str("1e3"), refusal("'1e3'")},
      {value_new_str(""), refusal("''")},
      // 18 bytes and no ASCII digit: the short names' reading stops at the first other byte.
      {value_new_str("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
       refusal("'\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9'")},
      {value_new_str("9999999999999999\u00e9"), refusal("'9999999999999999\u00e9'")},
      {value_int(-4), refusal("-4")},
      {value_float(2.0), refusal("2.0")},
      {value_bool(true), refusal("True")},
      {value_none(), refusal("None")},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.name), c.expected) << value_repr(c.name);
}

// Digits of another script match the pattern, but int() reads ASCII digits only; its refusal
// quotes the name by its first 200 characters and its length.
TEST(BusNames, DigitsOfAnotherScriptAreRefusedByIntWithTheNameCut) {
  std::string name;
  for (int i = 0; i < 300; ++i) name += "\u0663";
  const std::string message = read(value_new_str(name));
  EXPECT_EQ(message, "refused: invalid literal for int() with base 10: '" + name.substr(0, 400) +
                         "'\u2026 (300 characters)");
  EXPECT_EQ(read(value_new_str("\uff12")), "refused: invalid literal for int() with base 10: '\uff12'");
}

TEST(BusNames, TheSecondArgumentChangesNothing) {
  for (Value extra : {value_none(), value_int(7), value_new_str("x"), value_new_list({})}) {
    EXPECT_EQ(read(value_new_str("12"), extra), "int 12");
    EXPECT_EQ(read(value_new_str("B"), extra), refusal("'B'"));
  }
}

}  // namespace
