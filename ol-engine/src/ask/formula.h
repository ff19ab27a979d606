// Reading a question against the formula capabilities of a pack: the facts the wording gives (the
// wording this reader refuses, the situations it raises, the values it states with their units,
// the label that names the asked quantity) and, from them, one reading per fitting formula.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ask/reading.h"
#include "ask/words.h"
#include "units.h"

namespace ask {

// The pack's question terms and labels as the formula reader uses them, each phrase already cut
// into its words; made once with the question index of a pack that has formula capabilities.
struct TermPhrase {
  std::string text;  // as the pack writes it
  std::vector<std::string> words;
};
struct ContextPhrase {
  std::vector<std::string> words;
  std::string tag;
};
struct ImpliedPhrase {
  std::vector<std::string> words;
  std::string kind, role;
  std::string value_text;  // the value's float text, a blank and the unit
};
struct LabelPhrase {
  std::string phrase, kind, role;
  std::vector<std::string> words;    // its phrase words
  std::vector<std::string> content;  // the content words of its phrase
};
struct FormulaTerms {
  std::vector<TermPhrase> unsupported, sign, refine;
  std::vector<ContextPhrase> context;
  std::vector<ImpliedPhrase> implied;
  std::vector<std::pair<std::string, std::string>> kind_tags;
  std::vector<std::string> role_default_tags;
  std::vector<LabelPhrase> labels;  // in byte order of phrase, then kind, then role
};
FormulaTerms build_formula_terms(const Pack& pack);

struct StatedValue {
  std::string text;  // the number as written, a blank and its unit (the number alone without one)
  std::vector<ContextWord> context;
  DimExponents dim{};
};

struct AskedLabel {
  std::string kind, role;
  std::vector<std::string> words;
};

struct QuestionFacts {
  std::vector<std::string> reasons;  // question-level reasons, in the order they were found
  WordSet tags;                      // situation tags raised by the wording
  std::vector<StatedValue> values;
  std::vector<std::string> clause;  // the asked clause's words
  WordSet asked;                    // its normalised words without stop words
  std::optional<AskedLabel> label;
  std::vector<std::string> remaining;  // asked words the label does not hold, in byte order
};

QuestionFacts question_facts(const QuestionIndex& index, const Pack& pack, std::span<const AskToken> tokens,
                             std::span<const TokenForms> forms);

// The readings of the formula capabilities among the first 40 candidates, and the notes (the
// question-level reasons, ending with "the asked quantity is not named" when no label names it).
std::pair<std::vector<AskReading>, std::vector<std::string>> place_stated_values(
    const QuestionIndex& index, const Pack& pack, std::span<const AskToken> tokens, std::span<const TokenForms> forms,
    const std::vector<ScoredEntry>& candidates);

}  // namespace ask
