// The question index: the read-only digest of a pack's capabilities that the search box and the
// question reader work from. Each capability becomes weighted groups of index words; each word
// gets an inverse document frequency; a sorted vocabulary serves prefix and fuzzy matching. The
// index is built once per pack and shared between threads.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ask/forms.h"
#include "pack/pack.h"

namespace ask {

// Hashing of texts that finds std::string keys from a string_view without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;
template <class T>
using TextMapOf = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

struct TermGroup {
  float weight = 0;
  TextSet terms;  // distinct words of the group's texts
};

struct IndexEntry {
  std::string key, name, topic;
  std::vector<TermGroup> groups;  // seven for a procedure, six for a formula relation
  std::vector<std::string> texts;  // what a snippet is taken from, in order
  std::string method;
  std::string kind;  // "procedure" or "formula"
  // Derived once for the search: the lower-case key and name, and the content words of each text.
  std::string key_lower, name_lower;
  std::vector<std::vector<std::string>> text_word_lists;
};

struct NameWords {
  std::vector<std::string> words;  // distinct words of the name, in byte order
  float idf_sum = 0;
};

// (type, kind) pairs of a procedure's inputs in byte order; the all-inputs signature ends with
// the marker ("*", "all").
using InputSignature = std::vector<std::pair<std::string, std::string>>;

// One posting of a word: an entry that holds it and the largest weight among the entry's groups
// that hold it.
struct Posting {
  std::uint32_t entry;
  float weight;
};

struct FormulaTerms;

struct QuestionIndex {
  std::vector<IndexEntry> entries;  // formula relations first, then procedures, each in pack order
  std::vector<std::string> vocabulary;  // every word of every group, in byte order
  std::vector<FormTemplate> forms;      // the pack's documented forms that read as templates
  std::vector<NameWords> name_words;    // one per entry
  TextMapOf<float> idf;
  TextSet symbols;  // lower-case input and relation symbols
  // The outputs' symbols as written, and in lower case where that is no stop word ("Is", "v_mean"
  // and "V_mean"): a value assigned to one is no input's.
  TextSet output_symbols;
  std::map<InputSignature, std::vector<std::string>> by_inputs;  // procedures only
  // For scoring without a scan of every entry: the position of each vocabulary word, its
  // postings, and the word's first 40 characters for edit distances.
  TextMapOf<std::uint32_t> word_ids;
  std::vector<std::vector<Posting>> postings;  // by word position
  std::vector<std::u32string> vocabulary_chars;
  // Bit (c mod 64) set for every character c of those 40: the characters one word has and the
  // other lacks bound their edit distance from below.
  std::vector<std::uint64_t> vocabulary_masks;
  // The question terms and labels cut into words, for a pack with formula capabilities.
  std::shared_ptr<const FormulaTerms> formula_terms;
  // The words of the names of the procedures of each topic (the topic text before " / "): the
  // subject's own words ("motor" and "generator" of the machines).
  TextMapOf<TextSet> topic_name_words;
  // By procedure key: (word, number) of every word, no stop or listing word, followed by a whole
  // number in the meanings of its inputs and outputs ("rating of transformer 1": ("transformer",
  // "1")); the numbers of names, not values.
  TextMapOf<std::vector<std::pair<std::string, std::string>>> numbered_names;
  // By procedure key, of each output in order: the words of its meaning without its asides in
  // brackets of words only, the pieces of its symbol and the symbol ("real power (three-phase
  // total)": "real", "power", "p"); what a question's words that qualify an asked head word meet.
  TextMapOf<std::vector<TextSet>> output_plain_words;
  // By procedure key, the words a question may write of the capability, made once: those of the
  // meanings of all its inputs and outputs; the lower-case symbols of its inputs and outputs in
  // index form with their pieces at "_"; what it writes of itself (its name, topic, keywords,
  // those meanings, its symbols in index form and the words of its choices); and of each input in
  // declared order, its word set (input_word_set), what it counts and whether it counts hours.
  struct CapabilityWords {
    TextSet meanings, symbols, own;
    TextSet title;  // the content words of its name, topic and keywords
    std::vector<TextSet> input_sets;
    // Of each input, the words of its name: its symbol and the words of its meaning outside
    // brackets, in index form ("connection" of "connection (star or delta, default star)").
    std::vector<TextSet> input_names;
    std::vector<std::string> counts;  // of each input, the things it counts (counted_things)
    std::vector<std::string> heads;   // of each input, the head of its meaning in index form ("current" of "line current")
    std::vector<bool> hours;          // of each input, whether it counts hours (counts_hours)
    // Of each input, whether its value is one of an item: its meaning takes it per something ("per
    // phase", "each time step") or names the thing another input counts ("average cell voltage"
    // beside the number of cells); and whether it is a per-unit value ("pu", "per unit").
    std::vector<bool> per_item, per_unit;
    // The words of its name, then of each output's meaning, in index form and in order, as a
    // question writes them whole ("double line-to-ground fault", "at maximum efficiency").
    std::vector<std::vector<std::string>> name_runs;
    // The noun of the thing its values are of, as its doubts name it ("load", "line", "stack"):
    // the first noun of the reader's objects its name writes, else its inputs' meanings, else
    // its topic; empty where none writes one.
    std::string object;
    // The nouns of the reader's objects and suppliers its name, topic and keywords write as the
    // thing it is about, not as a word of a quantity's name ("line" of "Short transmission line",
    // none of "power from line quantities"): a value of one of them, or of a noun that stands for
    // one ("an 11 kV cable" of a line), is its own.
    TextSet objects;
  };
  TextMapOf<CapabilityWords> capability_words;
  // The head word of the meaning of every input and output of every procedure, in index form:
  // the last word of the meaning's phrase ("current" of "line current", "elevation" of "solar
  // elevation"), the quantities the field names.
  TextSet quantity_heads;
  // The words that tell two quantities of one head apart in one capability: "h m x" where h is the
  // head of both, m a word of one and x a word of the other that the first lacks ("current phase
  // line" of "line current (rms)" beside "current in each phase of the load"). A value named by h
  // and m fills no input named by h and x: the field holds the two as different quantities.
  TextSet contrasts;
  // The words m of the contrasts: words that tell two quantities of one head apart somewhere in
  // the model ("phase", "reactive", "sending-end").
  TextSet contrast_words;
  // Every two words of one quantity's meaning of the whole model, in index form, after its kind_key,
  // the lesser first ("number current winding" of "the larger winding current over its rated
  // current, percent"): a value of that kind (or of any, for a number) named by both is that
  // quantity's.
  TextSet quantity_pairs;
  // Of each quantity's meaning that writes another name of one of its words in brackets after it
  // ("no-load (iron) loss"), the two words, after its kind_key, the lesser first: "iron" names
  // what "no-load" names there.
  TextSet alias_pairs;
  // Of each dimension (kind_key), the head words of the quantities of that dimension in the whole
  // model ("photocurrent" and "current" of the currents).
  TextMapOf<TextSet> kind_heads;
  // Of each kind, the key of its dimension ("dim 1/1 ..."); "number" for a pure number. Kinds of
  // one dimension name one kind of quantity here (a power in W and an apparent power in VA).
  TextMapOf<std::string> kind_keys;
  const std::string& kind_key(const std::string& kind) const {
    static const std::string number = "number";
    const auto it = kind_keys.find(kind);
    return it == kind_keys.end() ? number : it->second;
  }
  // The symbols of every input and output of every procedure in lower case and in index form, with
  // their pieces at "_" ("soc0", "soc", "final" of "SOC_final"): words of the model.
  TextSet symbol_words;
};

// The topic of a procedure's topic text: what stands before " / " ("machines" of "machines / speed
// and slip").
std::string_view main_topic(std::string_view topic);

inline std::uint64_t char_mask(std::u32string_view chars) {
  std::uint64_t m = 0;
  for (char32_t c : chars) m |= std::uint64_t{1} << (c & 63);
  return m;
}

QuestionIndex build_question_index(const Pack& pack);

// The words a question may write of a procedure (QuestionIndex::capability_words), made from it;
// and those the index holds of it, or, for a procedure the index was not built from, those made
// into `made`.
QuestionIndex::CapabilityWords capability_words_of(const ProcedureSpec& procedure);
const QuestionIndex::CapabilityWords& capability_words(const QuestionIndex& index, const ProcedureSpec& procedure,
                                                       std::optional<QuestionIndex::CapabilityWords>& made);

// The signature of every input, or of the required ones only; without the marker.
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only);

// SipHash-1-3 with both keys zero, and the pack's fingerprint made with it: model id, version, the
// number of documented forms, the relation keys, and each procedure's key, name and numbers of
// templates and inputs.
std::uint64_t siphash13_zero_keys(std::string_view bytes);
std::uint64_t pack_fingerprint(const Pack& pack);

// The index of the pack, from the process-wide cache of at most 64 indexes keyed by the pack's
// address and a fingerprint of its data; built outside the cache lock on a miss.
std::shared_ptr<const QuestionIndex> shared_question_index(const Pack& pack);

}  // namespace ask
