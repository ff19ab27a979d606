// The pack: the engine's read-only catalogue of the subject model, loaded once from the built-in
// pack document (data/pack.json). It holds the procedure records with their declared inputs and
// outputs, the relation records, the physical kinds, the question reader's label table and its
// terms and documented forms (kept as JSON), and the slot for the model library's dispatcher.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "expr/formula.h"
#include "json.h"
#include "pack/run.h"
#include "units.h"

// One physical kind: its SI unit text and dimension exponents (kg, m, s, A, K, mol, cd, rad).
struct PackKind {
  std::string name;
  std::string unit;
  DimExponents dim{};
  bool difference = false;  // a difference of temperatures: no offset when converting to SI
};

// A bound of an integer input: its value and the text that messages show for it.
struct InputBound {
  double value = 0.0;
  std::string text;
};

struct InputSpec {
  std::string symbol;
  std::string kind;
  std::string meaning;
  bool required = true;
  std::string type;
  std::vector<std::string> choices;
  std::optional<InputBound> min, max;
  std::optional<std::uint64_t> min_length, max_length;
};

struct OutputSpec {
  std::string symbol;
  std::string kind;
  std::string meaning;
  std::optional<FormulaExpr> expr;
};

struct ConditionSpec {
  std::string text;
  FormulaExpr diff;
  std::string op;
};

struct EquationSpec {
  FormulaExpr lhs, rhs;
};

struct ProcedureSpec {
  std::string key, name, method, primary;
  std::vector<InputSpec> inputs;
  std::vector<OutputSpec> outputs;
  std::vector<ConditionSpec> conditions;
  std::vector<EquationSpec> equations;
  std::vector<std::string> assumptions;
  std::string structured_example;
  bool native = false;
  std::string topic;
  std::vector<std::string> keywords, templates, questions;
  // The members of a procedure-road outcome's JSON form that come from this record alone, written
  // once when the pack is loaded (null in a record not made by the loader).
  std::shared_ptr<const struct OutcomeTail> outcome_tail;
  // How the procedure road reads each declared input, worked out when the pack is loaded (null in
  // a record not made by the loader).
  std::shared_ptr<const struct InputPlan> input_plan;
};

// How the procedure road reads a record's declared inputs, from the record and the pack's kinds.
struct InputPlan {
  struct Input {
    bool number = false;           // declared type "number" or none: read as a number
    std::optional<PackKind> kind;  // a number's kind, when it is not "number" and the pack knows it
    bool clock_time = false;       // a plain number whose meaning offers "hh:mm"
    std::string named_unit;        // a plain number's plain_number_unit: "%" after it is refused
    std::string si_head;           // ["symbol",: the start of its entry in the JSON form's "si"
  };
  std::vector<Input> inputs;  // in the record's input order
};

// The unit that the meaning of a plain-number input names, in which its number is read ("latitude
// in degrees" -> "degrees", "total demand in MW" -> "MW", "fault resistance (pu, default 0)" ->
// "per unit"), or the empty text when it names none or offers a fraction or a percentage ("fraction
// or %"): a "%" after the number is then its fraction, while a number in degrees, MW or hours
// takes no "%".
std::string plain_number_unit(std::string_view meaning);
// Whether the input takes clock times written "hh:mm": a plain number whose meaning offers them.
bool takes_clock_time(const InputSpec& in);

// The reading plan of a record's inputs with the kinds a pack knows.
std::shared_ptr<const InputPlan> pack_input_plan(const ProcedureSpec& spec,
                                                 const std::unordered_map<std::string, PackKind>& kinds);

// The texts an outcome of the procedure road takes from its record, and their JSON members
// target (the primary symbol), phrase (the first output's meaning), assumptions, name and
// equation (the method), each but target only when not empty, each preceded by a comma.
struct OutcomeTail {
  std::string target, phrase, name, equation;
  std::vector<std::string> assumptions;
  std::string json;
  // The members the record and the pack's kinds fix besides: ,"unit":...,"solved_for":... (the
  // unit text of the primary output's kind, the primary symbol), and for each declared output, in
  // order, its symbol, the unit text of its kind, and the written start ["symbol", and end
  // ,"unit"] of its row in "values".
  std::string unit_solved_for;
  // A refusal's outcome, written around the refusal text: {"outcome":"INVALID_INPUT","message":"
  // and the name and ": " before it, and after it ".", null value and unit and the primary symbol.
  std::string refusal_head, refusal_end;
  struct Row {
    std::string symbol, unit, head, end;
  };
  std::vector<Row> rows;
  // Whether every text a solved outcome of the record takes from it is ASCII: the primary symbol,
  // the phrase, name, equation and assumptions, the input symbols (the SI names), the output
  // symbols and the units of their kinds.
  bool ascii = false;
};

// The tail of a record's texts, with the units of the kinds a pack knows.
std::shared_ptr<const OutcomeTail> pack_outcome_tail(const ProcedureSpec& spec,
                                                     const std::unordered_map<std::string, PackKind>& kinds);

struct SymbolDefault {
  double value = 0.0;
  std::string unit;
  std::optional<std::string> assumption;  // absent and empty differ
  std::vector<std::string> unless;
};

struct RelationSymbol {
  std::string name, kind, role, sign, desc;
  std::optional<SymbolDefault> default_value;
};

struct FormVariant {
  FormulaExpr form;
  std::optional<FormulaExpr> alt;
  std::vector<FormulaExpr> variants, terms, bounded_terms;
};

struct RelationSpec {
  std::string key, name, equation, lhs;
  std::vector<RelationSymbol> symbols;
  std::vector<std::string> assumptions, requires_, excludes;
  bool dimensions_consistent = false;
  std::vector<FormulaExpr> residual_terms, residual_bounded;
  std::string family;
  std::vector<std::string> examples;
  std::unordered_map<std::string, std::vector<FormVariant>> forms;
};

struct Pack {
  std::string model;
  std::string distribution;
  std::string version;
  std::vector<RelationSpec> relations;
  std::vector<ProcedureSpec> procedures;
  std::vector<Json> forms;
  Json terms;
  std::unordered_map<std::string, PackKind> kinds;
  std::unordered_map<std::string, std::pair<std::string, std::string>> labels;  // phrase -> (kind, role)
  ProcRunner run;  // empty after loading; the model library installs its dispatcher here
  // Where the first procedure of each key stands, as the loader found them (null in a pack not
  // made by the loader).
  std::shared_ptr<const struct ProcedureIndex> procedure_index;
};

// Key -> position of the first procedure of that key, looked up by a text without a copy of it.
struct ProcedureIndex {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> first;
};

// A loaded pack, or the text of the first failure.
using PackLoad = std::variant<Pack, std::string>;

// Loads the built-in pack document.
PackLoad load_pack();
// Loads a pack document from its text (the built-in one, or another for tests).
PackLoad load_pack_text(std::string_view text);

// The first record whose key equals the name byte for byte, or null.
const ProcedureSpec* find_procedure(const std::vector<ProcedureSpec>& procedures, std::string_view name);
// The same among the pack's procedures, found through the loader's index when it has one.
const ProcedureSpec* find_procedure(const Pack& pack, std::string_view name);
const RelationSpec* find_relation(const std::vector<RelationSpec>& relations, std::string_view name);

// Lenient readers: in a value that is not an object every key counts as absent.
// The key's string, or the empty text.
std::string pack_string_field(const Json& v, std::string_view key);
// The string elements of the key's list, in order; an empty list when it is not a list.
std::vector<std::string> pack_string_list(const Json& v, std::string_view key);
// Every element of a list read as a formula (the first error returned); "expected a list".
std::variant<std::vector<FormulaExpr>, std::string> pack_expect_list(const Json& v);
