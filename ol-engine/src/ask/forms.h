// Documented questions as templates: the tokens of a documented question with value slots at the
// tokens that carry its stated input values, and the matcher that reads a new question worded the
// same way, slot by slot.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ask/tokens.h"
#include "json.h"
#include "lib.h"
#include "pack/pack.h"

namespace ask {

// How a slot's value is read from the question's token at the slot's position.
struct ReadNumber {
  bool integer = false;  // Int (a whole number within 9e15) instead of Float
};
struct ReadPercent {};  // Float: the number divided by 100
struct ReadText {       // Text: the token's text, negated if asked, then " " and the unit
  std::string unit;
  bool negate = false;
};
struct ReadNumberInUnit {  // Float: the number converted to SI through the unit
  std::string unit;
};
struct ReadListElement {  // one element of the list the token holds
  std::size_t index = 0;
  bool integer = false;
};
struct ReadList {};      // the JSON list the token holds
struct ReadListText {    // Text: the list written without, or with, its outer brackets
  bool brackets = false;
};
using ReadRule = std::variant<ReadNumber, ReadPercent, ReadText, ReadNumberInUnit, ReadListElement, ReadList, ReadListText>;

struct TokenSource {
  std::size_t token;
  ReadRule rule;
};

struct FormSlot {
  std::string name;
  std::variant<Json, TokenSource> source;  // a fixed value, or read from a token
};

struct FormTemplate {
  std::vector<AskToken> tokens;
  std::vector<bool> exact;  // this token must match with its exact text (a unit after a value)
  std::string outcome;
  std::string key;  // empty when the documented question names no capability
  std::vector<FormSlot> slots;
  std::optional<std::string> target;
};

// The inputs a question reads through a template, in slot order; none when it does not match.
std::optional<std::vector<NamedInput>> match_form(const FormTemplate& form, std::span<const AskToken> question);
// A word whose letter case matters: not a stop word, and shorter than three characters or with
// an upper-case letter after its first.
bool is_case_significant(const AskToken& token);
std::string strip_white_space(std::string_view text);

// Whether reading the check question through each named candidate gives the check's value.
using SlotCandidates = std::map<std::string, TokenSource, std::less<>>;
bool confirm_slots_by_check(const std::vector<std::string>& names, const std::set<std::string, std::less<>>& changed,
                            const SlotCandidates& candidates, const Pack& pack, std::string_view key,
                            std::span<const AskToken> check_tokens, const Json& expected, bool si_mode);

// The question's core: without leading polite phrases ("please", "what is", "the" ...) and
// trailing ".", "?" and "!".
std::pair<std::size_t, std::size_t> core_token_range(std::span<const AskToken> tokens);
// A documented form of the pack as a template; none when the form is rejected.
std::optional<FormTemplate> read_form_template(const Pack& pack, const Json& form);

}  // namespace ask
