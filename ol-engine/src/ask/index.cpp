/*
 * Turns a pack's relations and procedures into one word index for search and question reading, and
 * shares it between callers. Building runs in stages that feed each other: capabilities become
 * weighted word groups, the groups give word rarities and a sorted vocabulary, and word positions
 * in that vocabulary key the postings. A last pass over the procedures compares the words of their
 * inputs and outputs, to learn which words name a quantity and which tell two apart. Callers
 * normally enter through the cache, which recognises a pack by its address together with a hash of
 * selected data.
 */
#include "ask/index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "ask/accounting.h"
#include "ask/evidence.h"
#include "ask/formula.h"
#include "ask/lexicon.h"
#include "ask/lexicon_blob.h"
#include "ask/reading/values.h"
#include "ask/tokens.h"
#include "ask/words.h"
#include "text.h"

namespace ask {

namespace {

// Inputs are scanned before outputs, and repeated pairs stay in the list, so a number named in
// several meanings appears several times.
std::vector<std::pair<std::string, std::string>> numbered_names(const ProcedureSpec& proc) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto scan = [&](const std::string& meaning) {
    for (auto& [word, digits] : numbered_names_in(meaning))
      if (!is_stop_word(word) && !is_listing_word(word)) out.emplace_back(std::move(word), std::move(digits));
  };
  for (const InputSpec& in : proc.inputs) scan(in.meaning);
  for (const OutputSpec& o : proc.outputs) scan(o.meaning);
  return out;
}

std::string underscores_to_spaces(std::string_view s) { return str_replace_all(s, "_", " "); }

// The terms form a set, so a word repeated across the texts counts once in its group. A group is
// pushed even when the texts give no words, which keeps the number and order of groups the same
// for all entries of one sort.
void add_term_group(std::vector<TermGroup>& groups, const std::vector<std::string>& texts, float weight) {
  TermGroup g;
  g.weight = weight;
  for (const std::string& t : texts)
    for (std::string& w : text_words(t)) g.terms.insert(std::move(w));
  groups.push_back(std::move(g));
}

void add_term_group(std::vector<TermGroup>& groups, std::string text, float weight) {
  add_term_group(groups, std::vector<std::string>{std::move(text)}, weight);
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

IndexEntry relation_entry(const RelationSpec& r) {
  IndexEntry e;
  e.key = r.key, e.name = r.name, e.kind = "formula";
  // The fallback topic is only a label: the family group below is made from the family itself, so
  // "formulas" does not become a search word of a relation without a family.
  e.topic = r.family.empty() ? "formulas" : underscores_to_spaces(r.family);
  add_term_group(e.groups, r.name, 4.0f);
  add_term_group(e.groups, underscores_to_spaces(r.key), 3.5f);
  add_term_group(e.groups, underscores_to_spaces(r.family), 2.0f);
  std::vector<std::string> symbols;
  // The description and the kind are searchable here; the symbol's own name is not added to the
  // group.
  for (const RelationSymbol& s : r.symbols) symbols.push_back(s.desc + " " + underscores_to_spaces(s.kind));
  add_term_group(e.groups, symbols, 1.5f);
  add_term_group(e.groups, r.examples, 1.0f);
  add_term_group(e.groups, r.assumptions, 0.7f);
  // The equation goes last, after the examples, because the order of the texts is the order in
  // which snippets are considered.
  e.texts = concat(r.examples, {r.equation});
  e.method = r.equation;
  return e;
}

// Weights fall from the name (4.0) through key, keywords, topic, and meanings to the method text
// (0.7). A word found in several groups is later posted with its largest weight only, so these
// numbers rank where a word stands, not how often.
IndexEntry procedure_entry(const ProcedureSpec& p) {
  IndexEntry e;
  e.key = p.key, e.name = p.name, e.kind = "procedure";
  e.topic = p.topic.empty() ? "other" : underscores_to_spaces(p.topic);
  add_term_group(e.groups, p.name, 4.0f);
  add_term_group(e.groups, underscores_to_spaces(p.key), 3.5f);
  add_term_group(e.groups, p.keywords, 3.0f);
  add_term_group(e.groups, underscores_to_spaces(p.topic), 2.0f);
  std::vector<std::string> meanings;
  for (const InputSpec& in : p.inputs) meanings.push_back(in.meaning);
  for (const OutputSpec& out : p.outputs) meanings.push_back(out.meaning);
  add_term_group(e.groups, meanings, 1.5f);
  add_term_group(e.groups, concat(p.templates, p.questions), 1.0f);
  add_term_group(e.groups, p.method, 0.7f);
  e.texts = concat(concat(p.templates, p.questions), {p.method});
  e.method = p.method;
  return e;
}

// SipHash-1-3 with both keys zero.
class SipHasher13 {
 public:
  // Writes only collect bytes; the hash is computed over the whole buffer in finish, so how the
  // input was divided into writes leaves no trace in the result.
  void write(std::string_view bytes) { buf_.append(bytes); }
  void write_byte(unsigned char b) { buf_.push_back(static_cast<char>(b)); }
  // Lowest byte first by shifting, so the bytes do not depend on the machine's byte order.
  void write_u64(std::uint64_t x) {
    for (int k = 0; k < 8; ++k) write_byte(static_cast<unsigned char>(x >> (8 * k)));
  }
  std::uint64_t finish() const { return siphash13(buf_); }

  static std::uint64_t siphash13(std::string_view m) {
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
    auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    auto round = [&] {
      v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
      v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
      v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
      v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    };
    const std::size_t n = m.size();
    std::size_t i = 0;
    // Reads count bytes, lowest first. The cast through unsigned char keeps a byte of 0x80 or more
    // from being sign-extended over the higher bytes.
    auto le = [&](std::size_t at, std::size_t count) {
      std::uint64_t x = 0;
      for (std::size_t k = 0; k < count; ++k) x |= static_cast<std::uint64_t>(static_cast<unsigned char>(m[at + k])) << (8 * k);
      return x;
    };
    for (; i + 8 <= n; i += 8) {
      const std::uint64_t w = le(i, 8);
      v3 ^= w, round(), v0 ^= w;
    }
    // The final block holds the 0 to 7 leftover bytes, with the low eight bits of the length in
    // its top byte. For 10 bytes, one full block is consumed, two bytes remain and the top byte is
    // 0x0A. It is mixed in even when nothing is left over.
    const std::uint64_t last = (static_cast<std::uint64_t>(n) << 56) | le(i, n - i);
    v3 ^= last, round(), v0 ^= last;
    v2 ^= 0xff;
    round(), round(), round();
    return v0 ^ v1 ^ v2 ^ v3;
  }

 private:
  std::string buf_;
};

// The address is only compared, never followed. The fingerprint beside it tells apart different
// data found at the same address at different times.
struct CacheSlot {
  const Pack* pack;
  std::uint64_t fingerprint;
  std::shared_ptr<const QuestionIndex> index;
};

constexpr std::size_t kCacheSize = 64;

// The process-wide cache; never destroyed, so detached threads may use it until the very end.
struct IndexCache {
  std::mutex mutex;
  std::vector<CacheSlot> slots;
};

// The static local is made on first use, and the language guarantees that concurrent first calls
// create only one.
IndexCache& index_cache() {
  static IndexCache* cache = new IndexCache;
  return *cache;
}

}  // namespace

std::uint64_t siphash13_zero_keys(std::string_view bytes) { return SipHasher13::siphash13(bytes); }

// The 0xFF after each text marks its end: that byte does not occur in UTF-8, so the keys "ab", "c"
// and "a", "bc" hash differently. A change in data that is not written here leaves the fingerprint
// as it was, so an index already cached for that address keeps being returned.
std::uint64_t pack_fingerprint(const Pack& pack) {
  SipHasher13 h;
  h.write(pack.model), h.write_byte(0xFF);
  h.write(pack.version), h.write_byte(0xFF);
  h.write_u64(pack.forms.size());
  for (const RelationSpec& r : pack.relations) h.write(r.key), h.write_byte(0xFF);
  for (const ProcedureSpec& p : pack.procedures) {
    h.write(p.key), h.write_byte(0xFF);
    h.write(p.name), h.write_byte(0xFF);
    h.write_u64(p.templates.size());
    h.write_u64(p.inputs.size());
  }
  return h.finish();
}

// Sorting makes the signature independent of declared order. Equal pairs are kept, so two number
// inputs of one kind differ from a single one. An empty type counts as "number".
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only) {
  InputSignature sig;
  for (const InputSpec& in : inputs)
    if (in.required || !required_only) sig.emplace_back(in.type.empty() ? "number" : in.type, in.kind);
  std::sort(sig.begin(), sig.end());
  return sig;
}

QuestionIndex::CapabilityWords capability_words_of(const ProcedureSpec& p) {
  QuestionIndex::CapabilityWords words;
  // The words of the name and of each output's meaning in order, besides, for runs a question
  // writes whole.
  words.name_runs.reserve(1 + p.outputs.size());
  // The name's run is the first in name_runs; the run of output i follows at position i + 1.
  for (std::string& w : text_words(p.name, &words.name_runs.emplace_back())) words.title.insert(std::move(w));
  for (std::string& w : text_words(p.topic)) words.title.insert(std::move(w));
  for (const std::string& k : p.keywords)
    for (std::string& w : text_words(k)) words.title.insert(std::move(w));
  // Copied once the title is complete; symbols, choice words and meanings join only the copy, so
  // title keeps to name, topic and keywords.
  words.own = words.title;
  // The whole symbol goes into both sets, but its pieces go into symbols alone: "SOC_final" does
  // not make "final" one of the capability's own words.
  const auto add_symbol = [&](const std::string& symbol) {
    const std::string lower = str_change_case(symbol, false);
    words.symbols.insert(normalize_word(lower));
    words.own.insert(normalize_word(lower));
    for (std::string& piece : split_normalized_words(lower, '_'))
      if (!piece.empty()) words.symbols.insert(std::move(piece));
  };
  // Each pass appends one element to every per-input list, empty ones included, so position i
  // means input i in all of them.
  for (const InputSpec& in : p.inputs) {
    for (std::string& w : text_words(in.meaning)) words.meanings.insert(std::move(w));
    add_symbol(in.symbol);
    words.input_sets.push_back(input_word_set(in));
    TextSet& names = words.input_names.emplace_back();
    names.insert(normalize_word(str_change_case(in.symbol, false)));
    // Round and square brackets share one counter. The clamp at zero keeps a stray closing bracket
    // from hiding the words after the next opening one.
    int depth = 0;
    for (const AskToken& t : tokenize(in.meaning)) {
      if (t.text == "(" || t.text == "[") ++depth;
      if (t.text == ")" || t.text == "]") depth = std::max(0, depth - 1);
      if (depth > 0 || t.kind != AskTokenKind::Word) continue;
      for (std::string& w : split_normalized_words(without_apostrophes(t.lower), '-'))
        if (!w.empty() && !is_stop_word(w)) names.insert(std::move(w));
    }
    words.counts.push_back(counted_things(in));
    std::vector<std::string> phrase = phrase_words_of(in.meaning, true);
    // (A participle after the noun is no head: "rotor leakage reactance referred to the stator".)
    while (phrase.size() > 1 && phrase.back().ends_with("ed") && lexicon_lookup(phrase.back()).pos == lexicon_blob::kVerb) phrase.pop_back();
    // An empty head stands for a meaning without phrase words and holds the input's place in the
    // list.
    words.heads.push_back(phrase.empty() ? std::string() : normalize_word(phrase.back()));
    words.hours.push_back(counts_hours(in));
    if (in.type == "choice")
      for (const std::string& w : choice_writing_words(in)) words.own.insert(normalize_word(w));
  }
  // A second loop, because an input is compared with what all the others count, including those
  // declared after it.
  for (std::size_t j = 0; j < p.inputs.size(); ++j) {
    const std::vector<AskToken> t = tokenize(p.inputs[j].meaning);  // words compared in lower case
    bool per_item = false, per_unit = false;
    for (std::size_t k = 0; k < t.size(); ++k) {
      // A bare "per" is enough here, so "per unit" raises both flags, while "pu" alone raises only
      // per_unit.
      per_item = per_item || is_word(t[k], "per") || is_word(t[k], "each");
      per_unit = per_unit || is_word(t[k], "pu") || is_word(t[k], "per-unit") ||
                 (is_word(t[k], "per") && k + 1 < t.size() && is_word(t[k + 1], "unit"));
    }
    // Skips the input itself, so a number of cells is not one value per cell, and skips inputs
    // that count nothing. The search ends at the first match.
    for (std::size_t i = 0; i < p.inputs.size() && !per_item; ++i)
      per_item = i != j && !words.counts[i].empty() && words.input_sets[j].contains(words.counts[i]);
    words.per_item.push_back(per_item);
    words.per_unit.push_back(per_unit);
  }
  for (const OutputSpec& o : p.outputs) {
    for (std::string& w : text_words(o.meaning, &words.name_runs.emplace_back())) words.meanings.insert(std::move(w));
    add_symbol(o.symbol);
  }
  // Has to follow both the input and output loops, since meanings is complete only now.
  words.own.insert(words.meanings.begin(), words.meanings.end());
  // The objects its name, topic and keywords write as a thing, not as a word of a quantity's name
  // ("Short transmission line: ..." is a line's; "power from line quantities" is no line's).
  {
    static const std::vector<std::string_view> quantity_words = {
        "current", "currents", "voltage",   "voltages",   "quantity",  "quantities", "power",     "impedance",
        "data",    "values",   "parameters", "reactance", "resistance", "frequency", "loss",       "losses", "rating"};
    std::vector<std::string> texts{p.name, p.topic};
    texts.insert(texts.end(), p.keywords.begin(), p.keywords.end());
    for (const std::string& text : texts) {
      const std::vector<AskToken> toks = tokenize(text);
      for (std::size_t k = 0; k < toks.size(); ++k) {
        if (toks[k].kind != AskTokenKind::Word) continue;
        const std::string w = normalize_word(without_apostrophes(toks[k].lower));
        if (!in_reader_set(ReaderSet::Object, w) && !in_reader_set(ReaderSet::Supplier, w)) continue;
        // Only the very next token decides: in "line current" the noun belongs to a quantity,
        // whereas in "transmission line: ..." a colon follows and "line" is kept. One mention that
        // passes is enough, whatever the other mentions look like.
        const bool names_a_quantity = k + 1 < toks.size() && toks[k + 1].kind == AskTokenKind::Word &&
                                      std::find(quantity_words.begin(), quantity_words.end(), toks[k + 1].lower) != quantity_words.end();
        if (!names_a_quantity) words.objects.insert(w);
      }
    }
  }
  // The order of the texts is the order of preference. The loops run on after a match, but the
  // emptiness tests let the first noun found stand.
  std::vector<std::string> texts{p.name};
  for (const InputSpec& in : p.inputs) texts.push_back(in.meaning);
  texts.push_back(p.topic);
  for (const std::string& text : texts)
    for (const AskToken& t : tokenize(text))
      if (t.kind == AskTokenKind::Word && words.object.empty())
        for (std::string& w : split_normalized_words(without_apostrophes(t.lower), '-'))
          if (words.object.empty() && (in_reader_set(ReaderSet::Object, w) || in_reader_set(ReaderSet::Supplier, w)))
            words.object = std::move(w);
  return words;
}

// The lookup goes by key alone. The result refers either into the index or into made, so the
// caller must keep both alive while using it.
const QuestionIndex::CapabilityWords& capability_words(const QuestionIndex& index, const ProcedureSpec& procedure,
                                                       std::optional<QuestionIndex::CapabilityWords>& made) {
  if (auto it = index.capability_words.find(procedure.key); it != index.capability_words.end()) return it->second;
  return made.emplace(capability_words_of(procedure));
}

QuestionIndex build_question_index(const Pack& pack) {
  QuestionIndex ix;
  for (const RelationSpec& r : pack.relations) ix.entries.push_back(relation_entry(r));
  for (const ProcedureSpec& p : pack.procedures) ix.entries.push_back(procedure_entry(p));

  // Document frequency over the distinct words of each entry, then idf in 32-bit floats.
  TextMapOf<std::uint32_t> df;
  for (const IndexEntry& e : ix.entries) {
    // The views point into the entries' own terms, which do not change during this loop. The set
    // makes a word count once per entry even if several groups hold it.
    std::unordered_set<std::string_view> words;
    for (const TermGroup& g : e.groups)
      for (const std::string& t : g.terms) words.insert(t);
    for (std::string_view w : words) {
      auto it = df.find(w);
      if (it == df.end()) {
        df.emplace(std::string(w), 1u);
      } else {
        ++it->second;
      }
    }
  }
  const float n = static_cast<float>(ix.entries.empty() ? 1 : ix.entries.size());
  for (const auto& [w, count] : df) {
    // The idf is ln(n / count + 1). With 100 entries, a word in 4 of them gets ln 26, about 3.26,
    // and a word in all of them ln 2, about 0.69; the added 1 keeps it above zero for the
    // commonest word.
    const float ratio = n / static_cast<float>(count);
    const float sum = ratio + 1.0f;
    ix.idf.emplace(w, std::log(sum));
    ix.vocabulary.push_back(w);
  }
  // Byte order, as strings_insertion_sort gives it; the vocabulary is too long for a quadratic sort.
  std::sort(ix.vocabulary.begin(), ix.vocabulary.end());

  ix.postings.resize(ix.vocabulary.size());
  ix.vocabulary_chars.reserve(ix.vocabulary.size());
  // A word's id is its position in the sorted vocabulary, so this must come after the sort, and
  // the vocabulary must not be reordered later.
  for (std::uint32_t id = 0; id < ix.vocabulary.size(); ++id) {
    ix.word_ids.emplace(ix.vocabulary[id], id);
    std::vector<char32_t> chars = str_to_chars(ix.vocabulary[id]);
    // The mask is made from the shortened word, so it describes the same characters that the edit
    // distance sees.
    if (chars.size() > 40) chars.resize(40);
    ix.vocabulary_chars.emplace_back(chars.begin(), chars.end());
    ix.vocabulary_masks.push_back(char_mask(ix.vocabulary_chars.back()));
  }
  for (std::uint32_t e = 0; e < ix.entries.size(); ++e) {
    for (const TermGroup& g : ix.entries[e].groups) {
      for (const std::string& t : g.terms) {
        std::vector<Posting>& list = ix.postings[ix.word_ids.find(t)->second];
        // Entries are visited in ascending order, so an earlier posting of this entry can only be
        // the last in the list. A word in both a procedure's name (4.0) and keywords (3.0) yields
        // one posting of 4.0, and each list ends up sorted by entry.
        if (!list.empty() && list.back().entry == e) {
          list.back().weight = std::max(list.back().weight, g.weight);
        } else {
          list.push_back(Posting{e, g.weight});
        }
      }
    }
  }

  // Forms that do not read as templates are dropped, so a position in ix.forms need not match the
  // one in pack.forms.
  for (const Json& f : pack.forms)
    if (std::optional<FormTemplate> t = read_form_template(pack, f)) ix.forms.push_back(std::move(*t));

  for (const RelationSpec& r : pack.relations)
    for (const RelationSymbol& s : r.symbols) ix.symbols.insert(str_change_case(s.name, false));
  for (const ProcedureSpec& p : pack.procedures)
    for (const InputSpec& in : p.inputs) ix.symbols.insert(str_change_case(in.symbol, false));
  for (const ProcedureSpec& p : pack.procedures)
    for (const OutputSpec& o : p.outputs) {
      ix.output_symbols.insert(o.symbol);
      if (std::string lower = str_change_case(o.symbol, false); !is_stop_word(lower)) ix.output_symbols.insert(std::move(lower));
    }

  // Runs after the idf table is filled, because each name's sum reads from it. Sorting and
  // removing duplicates first makes a repeated name word add its idf once.
  for (IndexEntry& e : ix.entries) {
    NameWords nw;
    nw.words = text_words(e.name);
    strings_insertion_sort(nw.words);
    strings_dedup(nw.words);
    for (const std::string& w : nw.words) {
      auto it = ix.idf.find(w);
      if (it != ix.idf.end()) nw.idf_sum += it->second;
    }
    ix.name_words.push_back(std::move(nw));
    e.key_lower = str_change_case(e.key, false);
    e.name_lower = str_change_case(e.name, false);
    for (const std::string& t : e.texts) e.text_word_lists.push_back(text_words(t));
  }

  // The pointer stays null for a pack without relations.
  if (!pack.relations.empty()) ix.formula_terms = std::make_shared<const FormulaTerms>(build_formula_terms(pack));

  // The head word of a meaning in index form, and empty where it has none; every head is one of
  // the quantity heads.
  const auto head_of = [&](const std::string& meaning) {
    const std::vector<std::string> phrase = phrase_words_of(meaning, true);
    if (phrase.empty()) return std::string();
    std::string head = normalize_word(phrase.back());
    ix.quantity_heads.insert(head);
    return head;
  };
  const auto add_symbol = [&](const std::string& symbol) {
    const std::string lower = str_change_case(symbol, false);
    ix.symbol_words.insert(normalize_word(lower));
    for (std::string& piece : split_normalized_words(lower, '_'))
      if (!piece.empty()) ix.symbol_words.insert(std::move(piece));
  };
  // The key spells out the exponents as fractions, so kinds with equal exponents share it.
  // Dimensionless kinds get no entry and fall back to "number" in kind_key. The procedure loop
  // below reads these keys, so they must exist first.
  for (const auto& [name, kind] : pack.kinds)
    if (!is_dimensionless(kind.dim)) {
      std::string key = "dim";
      for (const DimExponent& e : kind.dim) key += " " + std::to_string(e.num) + "/" + std::to_string(e.den);
      ix.kind_keys.emplace(name, std::move(key));
    }
  for (const ProcedureSpec& p : pack.procedures) {
    for (const InputSpec& in : p.inputs) add_symbol(in.symbol);
    for (const OutputSpec& o : p.outputs) add_symbol(o.symbol);
    std::vector<std::pair<std::string, std::string>> numbered = numbered_names(p);
    if (!numbered.empty()) ix.numbered_names.emplace(p.key, std::move(numbered));
    std::vector<TextSet>& plain = ix.output_plain_words[p.key];
    // All outputs are added before pointers to these sets are taken below; a later push could move
    // the sets and leave the pointers dangling.
    for (const OutputSpec& o : p.outputs) plain.push_back(output_plain_words(o));
    const QuestionIndex::CapabilityWords& words = ix.capability_words.emplace(p.key, capability_words_of(p)).first->second;
    std::vector<std::pair<std::string, const TextSet*>> quantities;  // (head, words) of each input and output
    for (std::size_t i = 0; i < p.inputs.size(); ++i) quantities.emplace_back(head_of(p.inputs[i].meaning), &words.input_sets[i]);
    for (std::size_t i = 0; i < p.outputs.size(); ++i) quantities.emplace_back(head_of(p.outputs[i].meaning), &plain[i]);
    // Both orders of each pair are visited, so "phase current" beside "line current" gives
    // "current phase line" and "current line phase". Each side must have a word the other lacks:
    // plain "current" beside "line current" gives no contrast.
    for (std::size_t i = 0; i < quantities.size(); ++i)
      for (std::size_t j = 0; j < quantities.size(); ++j) {
        const auto& [h, a] = quantities[i];
        if (i == j || h.empty() || h != quantities[j].first) continue;
        const TextSet& b = *quantities[j].second;
        for (const std::string& m : *a)
          if (m != h && !b.contains(m))
            for (const std::string& x : b)
              if (x != h && !a->contains(x)) ix.contrasts.insert(h + " " + m + " " + x), ix.contrast_words.insert(m);
      }
    for (std::size_t i = 0; i < quantities.size(); ++i) {
      // Quantities holds the inputs first and then the outputs, so an index past the inputs is
      // shifted back by their number.
      const std::string& kind = ix.kind_key(i < p.inputs.size() ? p.inputs[i].kind : p.outputs[i - p.inputs.size()].kind);
      // (A unit written as a word, "in degrees", is no word of what the quantity is.)
      std::vector<const std::string*> named;
      for (const std::string& x : *quantities[i].second)
        if (!unit_of_unit_word(x)) named.push_back(&x);
      for (const std::string* x : named)
        for (const std::string* y : named)
          if (*x < *y) ix.quantity_pairs.insert(kind + " " + *x + " " + *y);
      if (!quantities[i].first.empty()) ix.kind_heads[kind].insert(quantities[i].first);
      const std::string& meaning = i < p.inputs.size() ? p.inputs[i].meaning : p.outputs[i - p.inputs.size()].meaning;
      // Resumes just after this opening bracket, so nested brackets are examined as well. An
      // unclosed bracket ends the scan.
      for (std::size_t open = meaning.find('('); open != std::string::npos; open = meaning.find('(', open + 1)) {
        const std::size_t close = meaning.find(')', open);
        if (close == std::string::npos) break;
        const std::vector<std::string> inner = content_words(std::string_view(meaning).substr(open + 1, close - open - 1));
        const std::vector<std::string> before = content_words(std::string_view(meaning).substr(0, open));
        // Only a bracket with exactly one content word counts as another name, and it is paired
        // with the last content word before it. Longer asides, a bracket at the very start and a
        // repetition of the same word are passed over.
        if (inner.size() != 1 || before.empty() || inner[0] == before.back()) continue;
        const auto [x, y] = std::minmax(inner[0], before.back());
        ix.alias_pairs.insert(kind + " " + x + " " + y);
      }
    }
    // Procedures under one main topic share this set, so their name words are pooled.
    TextSet& topic = ix.topic_name_words[std::string(main_topic(p.topic))];
    for (std::string& w : text_words(p.name)) topic.insert(std::move(w));
    // Each procedure is filed twice: by its required inputs, and by all inputs with the marker.
    // The marker keeps the two apart even when nothing is optional and the pairs are equal.
    ix.by_inputs[input_signature(p.inputs, true)].push_back(p.key);
    InputSignature all = input_signature(p.inputs, false);
    // Added after the sort on purpose of position: "*" comes before letters in byte order, so
    // sorting again would move it to the front and lookups by this signature would miss.
    all.emplace_back("*", "all");
    ix.by_inputs[std::move(all)].push_back(p.key);
  }
  return ix;
}

// Without " / " the search gives npos and the whole text is returned. The result is a view into
// the argument, which must outlive it.
std::string_view main_topic(std::string_view topic) { return topic.substr(0, topic.find(" / ")); }

// The fingerprint is computed on every call, before locking, so even a hit costs a pass over the
// pack's relations and procedures.
std::shared_ptr<const QuestionIndex> shared_question_index(const Pack& pack) {
  const std::uint64_t fp = pack_fingerprint(pack);
  IndexCache& cache = index_cache();
  {
    std::lock_guard lock(cache.mutex);
    for (const CacheSlot& s : cache.slots)
      if (s.pack == &pack && s.fingerprint == fp) return s.index;
  }
  // Built without the lock: two threads that miss together both build, and both append.
  auto index = std::make_shared<const QuestionIndex>(build_question_index(pack));
  std::lock_guard lock(cache.mutex);
  // Drops the slot that was added first, not the one least recently used. Callers that still hold
  // the dropped index keep it alive through their shared pointer.
  if (cache.slots.size() >= kCacheSize) cache.slots.erase(cache.slots.begin());
  cache.slots.push_back(CacheSlot{&pack, fp, index});
  return index;
}

}  // namespace ask
