#include "ask/evidence.h"

#include <algorithm>
#include <functional>

#include "ask/accounting.h"
#include "ask/lists.h"
#include "py/repr.h"
#include "text.h"
#include "units.h"

namespace ask {

namespace {

constexpr float kTellRatio = 1.5f;  // the margin by which words tell one input of a kind from the others
constexpr std::size_t kNameWordsBefore = 4;
constexpr std::size_t kNameWordsAfter = 3;

// A word that can be part of a name: no stop word in all its pieces, no connector, not "and".
bool name_word(const AskToken& t, const TokenForms& f) {
  if (t.kind != AskTokenKind::Word || t.lower == "and" || is_connector_word(t.lower)) return false;
  for (const std::string& p : f.index_pieces())
    if (!is_stop_word(p)) return true;
  return false;
}

}  // namespace

bool links_name_to_value(const AskToken& t) {
  static constexpr std::string_view kLinks[] = {"of", "is", "are", "was", "were", "be"};
  if (t.kind == AskTokenKind::Symbol) return t.text == "=" || t.text == ":";
  return t.kind == AskTokenKind::Word && std::find(std::begin(kLinks), std::end(kLinks), t.lower) != std::end(kLinks);
}

std::optional<std::size_t> unit_without_prefix(std::string_view text, const std::vector<std::string>& units) {
  static constexpr std::string_view kPrefixes[] = {"", "k", "M", "G", "m", "u", "\u00b5", "n"};
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].empty() || text.size() < units[i].size() || !text.ends_with(units[i])) continue;
    const std::string_view prefix = text.substr(0, text.size() - units[i].size());
    if (std::find(std::begin(kPrefixes), std::end(kPrefixes), prefix) == std::end(kPrefixes)) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

std::vector<UntoldGroup> untold_placements(std::span<const GatedValue> values, std::span<const GatedInput> inputs,
                                           std::vector<std::pair<std::size_t, std::size_t>> pending,
                                           const TextMapOf<float>& weights) {
  const auto same_kind = [](const std::optional<DimExponents>& a, const std::optional<DimExponents>& b) {
    return a.has_value() == b.has_value() && (!a || dims_equal(*a, *b));
  };
  std::vector<UntoldGroup> untold;
  std::sort(pending.begin(), pending.end());
  while (!pending.empty()) {
    const std::optional<DimExponents> kind = values[pending[0].first].kind;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::erase_if(pending, [&](const auto& pr) {
      if (!same_kind(values[pr.first].kind, kind)) return false;
      pairs.push_back(pr);
      return true;
    });
    if (pairs.size() < 2) continue;
    std::vector<std::size_t> columns;
    std::vector<std::string> units;
    std::vector<const WordSet*> sets;
    for (std::size_t c = 0; c < inputs.size(); ++c) {
      sets.push_back(inputs[c].words);
      if (!same_kind(inputs[c].kind, kind)) continue;
      columns.push_back(c);
      units.push_back(inputs[c].unit);
    }
    std::vector<TiedValue> tied;
    for (const auto& [r, c] : pairs) {
      const GatedValue& v = values[r];
      Tie tie = Tie::None;
      if (v.listed) {
        tie = Tie::Listed;
      } else if (const std::optional<std::size_t> u = kind && !v.unit.empty() ? unit_without_prefix(v.unit, units) : std::nullopt) {
        tie = columns[*u] == c ? Tie::Unit : Tie::Other;
      } else if (v.counted) {
        tie = *v.counted == c ? Tie::Counted : Tie::Other;
      } else if (!v.in_run) {
        tie = tie_by_words(input_named_by(*v.own, sets, columns, weights), c);
      }
      tied.push_back(TiedValue{r, c, tie});
    }
    if (told_apart(tied)) continue;
    std::vector<std::string> texts, names;
    for (const auto& [r, c] : pairs) texts.push_back(values[r].text);
    for (std::size_t c = 0; c < inputs.size(); ++c)
      if (std::any_of(pairs.begin(), pairs.end(), [&](const auto& pr) { return pr.second == c; })) names.push_back(inputs[c].symbol);
    untold.push_back(UntoldGroup{std::move(pairs), untold_values_doubt(texts, names)});
  }
  return untold;
}

bool told_apart(std::span<const TiedValue> placed) {
  std::size_t untold = 0;
  for (const TiedValue& v : placed) {
    if (v.tie == Tie::Other) return false;
    if (v.tie == Tie::None && ++untold > 1) return false;
  }
  return true;
}

Tie tie_by_words(std::optional<std::size_t> named, std::size_t input) {
  if (!named) return Tie::None;
  return *named == input ? Tie::Written : Tie::Other;
}

OwnWords own_words(std::span<const AskToken> tokens, std::span<const TokenForms> forms, std::size_t k, std::size_t span,
                   const std::vector<bool>& stops, const std::vector<bool>& silent, const std::vector<bool>& of_name,
                   const WordSet& symbols) {
  OwnWords out;
  const auto name_word_at = [&](std::size_t j) { return name_word(tokens[j], forms[j]); };
  // A value "rated" so much is the rating its input names ("an inverter rated 6 kW": the DC input
  // rating).
  const auto take = [&](std::vector<ContextWord>& side, std::size_t j, float weight) {
    if (silent[j]) return;
    for (const std::string& p : forms[j].index_pieces())
      if (!is_stop_word(p)) side.push_back(ContextWord{std::string(capability_word_form(p)), weight});
  };
  std::size_t j = k;
  // "at" links a name to its value as well ("a hub at 80 m").
  if (j > 0 && (links_name_to_value(tokens[j - 1]) || is_word(tokens[j - 1], "at")) && !stops[j - 1]) {
    --j;
    // A subject and its verb between the name and the link are no words of the name ("the albedo
    // we measured is 0.2").
    if (j > 2 && tokens[j - 1].kind == AskTokenKind::Word && !stops[j - 1] && subject_pronoun(tokens[j - 2])) j -= 2;
  }
  const std::size_t end = j;
  while (j > 0 && end - j < kNameWordsBefore && !stops[j - 1] && name_word_at(j - 1)) --j;
  // Name words right after another value are that value's ("5 kWh pack of 3.2 V": "pack" is the
  // energy's), but for an input's symbol ("1 ohm X 2 ohm").
  const bool after_value = j > 0 && (stops[j - 1] || tokens[j - 1].kind == AskTokenKind::Number ||
                                     tokens[j - 1].kind == AskTokenKind::Group);
  if (!after_value || (end - j == 1 && symbols.contains(tokens[j].lower)))
    for (std::size_t i = end; i-- > j;) take(out.before, i, 1.0f);
  j = k + span + 1;
  if (j < tokens.size() && is_word(tokens[j], "of")) ++j;
  for (std::size_t taken = 0; j < tokens.size() && taken < kNameWordsAfter && !stops[j] && name_word_at(j); ++j, ++taken)
    take(out.after, j, taken == 0 ? 1.5f : 0.5f);
  // Those words, and the words after them up to the next value, a comma, a listing word or the
  // sentence's end: what the value is, said after it ("11 kV on the high-voltage side and 415 V
  // on the low-voltage side"). Stop words, connectors, units and the words that say which
  // capability it is give none ("2 A of a single-diode model"), and the name written right before
  // the next value is that value's ("2 A of a diode with photocurrent 5 A").
  std::size_t last = j;
  while (last < tokens.size()) {
    const AskToken& t = tokens[last];
    if (t.kind == AskTokenKind::Number || t.kind == AskTokenKind::Group || t.text == "," || sentence_end(t)) break;
    if (t.kind == AskTokenKind::Word && is_listing_word(forms[last].index[0])) break;
    ++last;
  }
  if (last < tokens.size() && (tokens[last].kind == AskTokenKind::Number || tokens[last].kind == AskTokenKind::Group)) {
    std::size_t named = last;
    if (named > j && links_name_to_value(tokens[named - 1]) && !stops[named - 1]) --named;
    for (std::size_t taken = 0; named > j && taken < kNameWordsBefore && !stops[named - 1] && name_word_at(named - 1);
         ++taken)
      --named;
    last = named;
  }
  // They are its name: each word weighs alike, as the name written before it does.
  out.further = out.after;
  for (ContextWord& w : out.further) w.weight = 1.0f;
  for (; j < last; ++j)
    if (tokens[j].kind == AskTokenKind::Word && !stops[j] && !of_name[j] && name_word_at(j)) take(out.further, j, 1.0f);
  return out;
}

float naming_score(const std::vector<ContextWord>& words, const WordSet& set, const TextMapOf<float>& weights) {
  std::vector<ContextWord> strongest;
  for (const ContextWord& w : words) {
    auto it = std::find_if(strongest.begin(), strongest.end(), [&](const ContextWord& x) { return x.word == w.word; });
    if (it == strongest.end()) {
      strongest.push_back(w);
    } else if (w.weight > it->weight) {
      it->weight = w.weight;
    }
  }
  return context_score(strongest, set, weights);
}

std::optional<std::size_t> input_named_by(const std::vector<ContextWord>& words, const std::vector<const WordSet*>& sets,
                                          const std::vector<std::size_t>& columns, const TextMapOf<float>& weights) {
  std::optional<std::size_t> best;
  float best_score = 0.0f, rival = 0.0f;
  for (std::size_t c : columns) {
    const float x = naming_score(words, *sets[c], weights);
    if (x > best_score) {
      rival = best_score;
      best = c, best_score = x;
    } else if (x > rival) {
      rival = x;
    }
  }
  if (!best) return std::nullopt;
  if (rival * kTellRatio <= best_score) return best;
  // Without the margin, the one input whose words hold every word of the name ("5 kW DC input
  // rating": the inverter DC input rating, not the DC input power).
  std::optional<std::size_t> whole;
  for (std::size_t c : columns) {
    if (naming_score(words, *sets[c], weights) <= 0.0f ||
        !std::all_of(words.begin(), words.end(), [&](const ContextWord& w) { return sets[c]->contains(w.word); }))
      continue;
    if (whole) return std::nullopt;
    whole = c;
  }
  return whole;
}

std::optional<std::size_t> input_named_by(const OwnWords& own, const std::vector<const WordSet*>& sets,
                                          const std::vector<std::size_t>& columns, const TextMapOf<float>& weights) {
  const std::optional<std::size_t> before = input_named_by(own.before, sets, columns, weights);
  if (!before) return input_named_by(own.further, sets, columns, weights);
  const std::optional<std::size_t> after = input_named_by(own.after, sets, columns, weights);
  if (after && *after != *before) return std::nullopt;
  return before;
}

namespace {

// The other ways a question writes a choice, besides the choice's own words. A short form
// (`beside`) is read only next to the quantity the choice qualifies.
struct ChoiceWriting {
  std::string_view choice, words;
  bool beside;
};
constexpr ChoiceWriting kChoiceWritings[] = {
    {"leading", "capacitive", false},     {"leading", "lead", true},
    {"leading", "ldg", true},             {"lagging", "inductive", false},
    {"lagging", "lag", true},             {"lagging", "lgg", true},
    {"star", "wye", false},               {"star", "y", true},
    {"delta", "mesh", false},             {"delta", "\u03b4", false},
    {"pvcdrom", "pv cdrom", false},       {"kastenyoung1989", "kasten young", false},
    {"kastenyoung1989", "kasten and young", false}, {"kasten1966", "kasten 1966", false},
    {"youngirvine1967", "young irvine", false},    {"youngirvine1967", "young and irvine", false},
    {"young1994", "young 1994", false},   {"pickering2002", "pickering", false},
    {"gueymard1993", "gueymard 1993", false},      {"gueymard2003", "gueymard 2003", false},
};

// The words of the quantity a choice qualifies, next to which its short forms are read: the power
// factor of a leading or lagging load, the connection of a star or delta one.
struct ChoiceAnchor {
  std::string_view choice;
  std::string_view words[5];
};
constexpr ChoiceAnchor kChoiceAnchors[] = {
    {"leading", {"pf", "factor", "cos"}},
    {"lagging", {"pf", "factor", "cos"}},
    {"star", {"connected", "connection", "load", "winding", "stator"}},
    {"delta", {"connected", "connection", "load", "winding", "stator"}},
};

// The words that join two choices written as alternatives ("open-rack or close-mount", "and/or",
// "neither ... nor ...", "open-rack vs close-mount"); none where marks join them
// ("open-rack/close-mount") and the words both end in follow.
const std::vector<std::vector<std::string>> kAlternativeJoiners = {{},      {"or"}, {"and"},   {"and", "or"},
                                                                   {"nor"}, {"vs"}, {"versus"}};

std::vector<std::string> words_of(std::initializer_list<std::span<const std::string>> parts) {
  std::vector<std::string> out;
  for (std::span<const std::string> p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Piece {
  std::string text;     // lower case, without apostrophes
  std::string written;  // as the question writes it
  std::size_t token;
};

// The text of a word token split at "-" and at a blank (a count written in digits before a word:
// "3 phase" of "three-phase").
std::vector<std::string_view> written_parts(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::string_view p : split_all(text, '-'))
    for (std::string_view q : split_all(p, ' ')) out.push_back(q);
  return out;
}

// The question as the words a choice is written in: each word's pieces (at "-", without
// apostrophes) and each whole number's digits ("Young 1994"). Marks and other numbers stand
// between no words of a writing ("open-rack glass/glass").
std::vector<Piece> choice_pieces(std::span<const AskToken> tokens, std::span<const TokenForms> forms) {
  std::vector<Piece> out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const AskToken& t = tokens[k];
    if (t.kind == AskTokenKind::Word) {
      for (auto& [lower, written] : written_pieces(t, forms[k]))
        out.push_back(Piece{std::move(lower), std::move(written), k});
    } else if (t.kind == AskTokenKind::Number && all_ascii_digits(t.text)) {
      out.push_back(Piece{t.text, t.text, k});
    }
  }
  return out;
}

struct Writing {
  const std::string* choice;
  std::vector<std::string> words;
  bool beside;
};

// Every writing of every choice of the input, its own words first.
std::vector<Writing> writings_of(const InputSpec& in) {
  std::vector<Writing> out;
  for (const std::string& c : in.choices) {
    std::vector<std::string> own = symbol_phrase_words(c);
    if (!own.empty()) out.push_back(Writing{&c, std::move(own), false});
    for (const ChoiceWriting& w : kChoiceWritings)
      if (w.choice == c) {
        std::vector<std::string> words;
        for (std::string_view x : split_all(w.words, ' ')) words.emplace_back(x);
        out.push_back(Writing{&c, std::move(words), w.beside});
      }
  }
  return out;
}

// The words of the quantity the input's choices qualify; empty for none.
std::vector<std::string_view> anchors_of(const InputSpec& in) {
  std::vector<std::string_view> out;
  for (const std::string& c : in.choices)
    for (const ChoiceAnchor& a : kChoiceAnchors)
      if (a.choice == c)
        for (std::string_view w : a.words)
          if (!w.empty() && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
  return out;
}

bool is_anchor(const AskToken& t, const std::vector<std::string_view>& anchors) {
  if (t.kind != AskTokenKind::Word) return false;
  for (std::string_view p : split_all(t.lower, '-'))
    if (std::find(anchors.begin(), anchors.end(), p) != anchors.end()) return true;
  return false;
}

// Whether tokens first..last stand next to a word of the qualified quantity: up to five tokens
// after it in one clause ("pf 0.8 (lead)", "pf of 0.9 (lead)"), one before it ("lead pf"), or in
// the same token ("Y-connected").
bool beside_anchor(std::span<const AskToken> t, std::size_t first, std::size_t last,
                   const std::vector<std::string_view>& anchors) {
  for (std::size_t j = first; j <= last; ++j)
    if (is_anchor(t[j], anchors)) return true;
  for (std::size_t back = 1; back <= 5 && back <= first; ++back) {
    if (sentence_end(t[first - back]) || t[first - back].text == ",") break;
    if (is_anchor(t[first - back], anchors)) return true;
  }
  return last + 1 < t.size() && is_anchor(t[last + 1], anchors);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> written_pieces(const AskToken& t) {
  std::vector<std::pair<std::string, std::string>> out;
  if (t.kind != AskTokenKind::Word) return out;
  const std::vector<std::string_view> lower = split_all(t.lower, '-'), written = written_parts(t.text);
  for (std::size_t i = 0; i < lower.size(); ++i)
    if (!lower[i].empty())
      out.emplace_back(without_apostrophes(lower[i]), std::string(written.size() == lower.size() ? written[i] : lower[i]));
  return out;
}

std::vector<std::pair<std::string, std::string>> written_pieces(const AskToken& t, const TokenForms& f) {
  std::vector<std::pair<std::string, std::string>> out;
  if (t.kind != AskTokenKind::Word) return out;
  // No piece of a word is empty: its forms hold one for each piece at "-".
  const std::span<const std::string> pieces = f.text_pieces();
  const std::vector<std::string_view> lower = split_all(t.lower, '-'), written = written_parts(t.text);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    out.emplace_back(pieces[i], std::string(written.size() == lower.size() ? written[i] : lower[i]));
  return out;
}

std::vector<std::string> choice_writing_words(const InputSpec& in) {
  std::vector<std::string> out;
  for (const Writing& w : writings_of(in)) out.insert(out.end(), w.words.begin(), w.words.end());
  return out;
}

ChoiceWritten read_choice(const InputSpec& in, std::span<const AskToken> tokens, std::span<const TokenForms> forms,
                          std::span<const WordClass> classes, const TextMapOf<float>& known_words) {
  ChoiceWritten out;
  const std::vector<Piece> pieces = choice_pieces(tokens, forms);
  const std::vector<Writing> writings = writings_of(in);
  const std::vector<std::string_view> anchors = anchors_of(in);
  std::vector<const std::string*> stated, negated;
  std::vector<std::size_t> negations;
  std::vector<bool> matched(pieces.size(), false);
  const auto add = [](std::vector<const std::string*>& set, const std::string* c) {
    if (std::find(set.begin(), set.end(), c) == set.end()) set.push_back(c);
  };
  for (const Writing& w : writings)
    for (std::size_t p = 0; p + w.words.size() <= pieces.size(); ++p) {
      bool same = true;
      for (std::size_t i = 0; i < w.words.size() && same; ++i) same = pieces[p + i].text == w.words[i];
      if (!same) continue;
      const std::size_t first = pieces[p].token, last = pieces[p + w.words.size() - 1].token;
      if (w.beside && !beside_anchor(tokens, first, last, anchors)) continue;
      for (std::size_t i = 0; i < w.words.size(); ++i) {
        matched[p + i] = true;
        if (tokens[pieces[p + i].token].kind == AskTokenKind::Number) out.numbers.push_back(pieces[p + i].token);
      }
      for (std::size_t k = first; k <= last; ++k)
        if (std::find(out.tokens.begin(), out.tokens.end(), k) == out.tokens.end()) out.tokens.push_back(k);
      // "not lagging", "(not lagging)": what the choice is not.
      std::size_t before = first;
      if (before > 0 && tokens[before - 1].text == "(") --before;
      if (before > 0 && is_word(tokens[before - 1], "not")) {
        add(negated, w.choice);
        negations.push_back(before - 1);
      } else {
        add(stated, w.choice);
      }
    }
  // Two choices that share words, written as alternatives with the shared words once: their own
  // first words one after the other, or joined by "or", "and", "nor" or "vs", before the words both
  // end in ("close-mount open-rack glass/glass", "open-rack or close-mount glass/glass", "open-rack
  // and/or close-mount glass/glass"), or one whole and then, after such a word, the other's last
  // words ("Gueymard 1993 or 2003", "open-rack glass/glass or glass/polymer"): the question writes
  // both.
  const std::string* both[2] = {nullptr, nullptr};
  for (const Writing& a : writings)
    for (const Writing& b : writings) {
      if (a.choice == b.choice || both[0] != nullptr) continue;
      std::size_t suffix = 0, prefix = 0;
      while (suffix < a.words.size() && suffix < b.words.size() &&
             a.words[a.words.size() - 1 - suffix] == b.words[b.words.size() - 1 - suffix])
        ++suffix;
      while (prefix < a.words.size() && prefix < b.words.size() && a.words[prefix] == b.words[prefix]) ++prefix;
      const std::span<const std::string> aw(a.words), bw(b.words);
      std::vector<std::vector<std::string>> shapes;
      for (const std::vector<std::string>& joiner : kAlternativeJoiners) {
        if (suffix > 0 && suffix < aw.size() && suffix < bw.size())
          shapes.push_back(words_of({aw.first(aw.size() - suffix), joiner, bw.first(bw.size() - suffix), aw.last(suffix)}));
        // The other's words may take up some of the shared ones again ("glass/polymer").
        if (!joiner.empty() && prefix > 0 && prefix < aw.size() && prefix < bw.size())
          for (std::size_t from = prefix; from >= 1; --from) shapes.push_back(words_of({aw, joiner, bw.subspan(from)}));
      }
      for (const std::vector<std::string>& words : shapes)
        for (std::size_t p = 0; p + words.size() <= pieces.size() && both[0] == nullptr; ++p) {
          bool same = true;
          for (std::size_t i = 0; i < words.size() && same; ++i) same = pieces[p + i].text == words[i];
          if (!same) continue;
          both[0] = a.choice, both[1] = b.choice;
          // With the word that opens the alternatives ("either ... or", "neither ... nor").
          std::size_t start = pieces[p].token;
          if (start > 0 && (is_word(tokens[start - 1], "either") || is_word(tokens[start - 1], "neither"))) --start;
          for (std::size_t k = start; k <= pieces[p + words.size() - 1].token; ++k)
            if (std::find(out.tokens.begin(), out.tokens.end(), k) == out.tokens.end()) {
              out.tokens.push_back(k);
              if (tokens[k].kind == AskTokenKind::Number) out.numbers.push_back(k);
            }
        }
    }
  const auto in_list_order = [&](std::vector<const std::string*> set) {
    std::vector<std::string> texts;
    for (const std::string& c : in.choices)
      if (std::find(set.begin(), set.end(), &c) != set.end()) texts.push_back(c);
    return texts;
  };
  // A required input is left to the user; an optional one holds both as written, so that a form
  // filled from the reading refuses them rather than take its default.
  if (both[0] != nullptr) {
    if (!in.required) out.value = str_join(in_list_order({both[0], both[1]}), " or ");
    out.doubt = "several values of " + in.symbol + " are written";
    return out;
  }
  const bool contradicted = stated.size() == 1 && std::find(negated.begin(), negated.end(), stated[0]) != negated.end();
  if (stated.size() == 1 && !contradicted) {
    out.value = *stated[0];
    out.negations = std::move(negations);
    return out;
  }
  if (!stated.empty()) {
    out.value = str_join(in_list_order(stated), " or ");
    out.doubt = "several values of " + in.symbol + " are written";
    return out;
  }
  if (!negated.empty()) {
    out.value = "not " + str_join(in_list_order(negated), " or ");
    out.doubt = "the question says only what " + in.symbol + " is not";
    out.negations = std::move(negations);
    return out;
  }
  // A word that begins writings of two choices but ends none ("Gueymard" of "gueymard 1993" and
  // "gueymard 2003"): which one it is, it does not say.
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (matched[p]) continue;
    std::vector<const std::string*> begun;
    for (const Writing& w : writings)
      if (w.words.size() >= 2 && w.words[0] == pieces[p].text) add(begun, w.choice);
    if (begun.size() < 2) continue;
    out.value = pieces[p].text;
    out.doubt = text_in_quotes_for_message(pieces[p].written) + " does not say which value of " + in.symbol + " it is";
    out.tokens.push_back(pieces[p].token);
    return out;
  }
  // A word right after the qualified quantity or its value that reads as no choice and as no word
  // the capabilities know ("pf 0.8 lagg").
  if (anchors.empty()) return out;
  for (std::size_t j = 0; j < tokens.size(); ++j) {
    if (!is_anchor(tokens[j], anchors)) continue;
    std::size_t k = j + 1;
    if (k < tokens.size() && links_name_to_value(tokens[k])) ++k;
    if (k < tokens.size() && tokens[k].kind == AskTokenKind::Number) ++k;
    if (k < tokens.size() && tokens[k].text == "(") ++k;
    if (k >= tokens.size() || tokens[k].kind != AskTokenKind::Word) continue;
    const AskToken& w = tokens[k];
    if (is_stop_word(w.lower) || is_connector_word(w.lower) || known_words.contains(normalize_word(w.lower)) ||
        units_parse(w.text).ok() || (k < classes.size() && classes[k].cls != TokenClass::Unknown))
      continue;
    out.value = w.text;
    out.doubt = "the word " + text_in_quotes_for_message(w.text) + " reads as no value of " + in.symbol;
    out.tokens.push_back(k);
    return out;
  }
  return out;
}

void doubt_unread_contrary_words(AskReading& reading, std::span<const AskToken> tokens,
                                 std::span<const TokenForms> forms) {
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    // A piece of a hyphenated word negates nothing: "no-load loss" is a loss.
    if (tokens[k].kind != AskTokenKind::Word || tokens[k].lower.find('-') != std::string::npos) continue;
    if (std::find(reading.read_negations.begin(), reading.read_negations.end(), k) != reading.read_negations.end()) continue;
    const std::string& word = forms[k].text[0];
    if (!is_contrary_word(word)) continue;
    reading.doubts.push_back("the word '" + word + "' changes the meaning in a way this reader does not read");
    return;
  }
}

namespace {

// A value written at token i: the number, then its unit or "%"; its tokens end before `end`.
struct WrittenValue {
  std::size_t first, end;
  std::optional<UnitReading> unit;
  bool pct = false;
  std::string worded;  // a unit written as a word after it ("degrees", "days")
};

// Whether anything after the number belongs to the value: its unit, "%" or a unit word.
bool with_unit(const WrittenValue& v) { return v.end > v.first + 1; }

std::optional<WrittenValue> value_at(std::span<const AskToken> t, const NumberForms& forms, std::size_t i) {
  if (i >= t.size() || t[i].kind != AskTokenKind::Number || (i > 0 && t[i - 1].text == "^")) return std::nullopt;
  // A number whose point may group thousands is one value still, read either way: it may stand or
  // be withdrawn, and its doubt goes with it.
  if (i < forms.doubtful.size() && forms.doubtful[i] != NumberForms::Doubtful::No &&
      forms.doubtful[i] != NumberForms::Doubtful::ThousandsPoint)
    return std::nullopt;
  for (const auto& [first, last] : forms.glued)
    if (i >= first && i <= last) return std::nullopt;
  WrittenValue v{i, i + 1, std::nullopt, false, {}};
  if (i + 1 < t.size() && t[i + 1].text == "%") {
    v.pct = true;
    v.end = i + 2;
  } else if ((v.unit = read_unit_after(t, t.size(), i))) {
    v.end = i + 1 + v.unit->tokens;
  } else if (i + 1 < t.size() && t[i + 1].kind == AskTokenKind::Word &&
             (t[i + 1].lower == "degrees" || t[i + 1].lower == "degree" || duration_unit(t[i + 1].lower))) {
    v.worded = t[i + 1].lower;
    v.end = i + 2;
  }
  return v;
}

// Whether a value is a duration: a duration word after it ("3 days") or a unit of time ("30 s").
bool duration_value(const WrittenValue& v) {
  if (v.unit) return of_time(v.unit->unit.exponents);
  return duration_unit(v.worded).has_value();
}

// Whether a value restates another of one quantity: two durations, units of one dimension, "%" or
// the same unit word with both, or a unit written with one of them only, or none.
bool one_quantity(const WrittenValue& a, const WrittenValue& b) {
  if (duration_value(a) && duration_value(b)) return true;
  if (a.unit && b.unit) return dims_equal(a.unit->unit.exponents, b.unit->unit.exponents);
  if (with_unit(a) && with_unit(b)) return a.pct == b.pct && a.worded == b.worded;
  return true;
}

// The value that stands as it is read: with the unit of the one it restates when written without
// one ("11 kV, sorry, 33": "33 kV").
std::string stated_text(std::span<const AskToken> t, const WrittenValue& v, const WrittenValue& other) {
  std::string s = written_span(t, v.first, v.end - 1);
  if (!with_unit(v) && with_unit(other))
    s += (t[other.first + 1].space_before ? " " : "") + written_span(t, other.first + 1, other.end - 1);
  return s;
}

// The note of a value that stands in place of others: "b is taken, not a", or "c is taken for a
// and b, which the question corrects" (after a correction last); the question's texts cut as
// every message cuts them.
std::string restatement_note(const std::string& stands, const std::vector<std::string>& withdrawn, bool corrected) {
  std::vector<std::string> shown;
  for (const std::string& w : withdrawn) shown.push_back(text_for_message(w, false));
  const std::string b = text_for_message(stands, false), a = joined_with_and(shown);
  return corrected ? b + " is taken for " + a + ", which the question corrects" : b + " is taken, not " + a;
}

// The words that withdraw a value by themselves ("11 kV, sorry, 33 kV").
constexpr std::string_view kWithdrawingWords[] = {"sorry", "correction", "actually", "rather", "wait"};
bool withdrawing_word(std::string_view w) {
  return std::find(std::begin(kWithdrawingWords), std::end(kWithdrawingWords), w) != std::end(kWithdrawingWords);
}

// The words that withdraw the value at `first` ending before j: "sorry", "I mean", "I meant",
// "correction", "actually", "make that", "or rather", "rather", "wait", and "no" after a mark,
// perhaps in brackets ("11 kV (sorry, 33 kV)"), with "wait" after them ("no, wait") and the name
// written before the value again ("day 172, I mean day 173"); the position after them and whether
// a bracket opened them, or none.
std::optional<std::pair<std::size_t, bool>> correction_after(std::span<const AskToken> t, std::size_t first, std::size_t j) {
  const std::size_t n = t.size();
  bool mark = false, bracket = false;
  if (j < n && (t[j].text == "," || t[j].text == "-" || t[j].text == "(")) bracket = t[j].text == "(", ++j, mark = true;
  if (j >= n || t[j].kind != AskTokenKind::Word) return std::nullopt;
  const std::string& w = t[j].lower;
  if (withdrawing_word(w) || (w == "no" && mark)) {
    ++j;
  } else if ((w == "i" && j + 1 < n && (is_word(t[j + 1], "mean") || is_word(t[j + 1], "meant"))) ||
             (w == "or" && j + 1 < n && is_word(t[j + 1], "rather")) || (w == "make" && j + 1 < n && is_word(t[j + 1], "that"))) {
    j += 2;
  } else {
    return std::nullopt;
  }
  if (j < n && (t[j].text == "," || t[j].text == ":")) ++j;
  if (j < n && is_word(t[j], "wait") && w != "wait") {
    ++j;
    if (j < n && (t[j].text == "," || t[j].text == ":")) ++j;
  }
  if (first > 0 && j < n && t[first - 1].kind == AskTokenKind::Word && is_word(t[j], t[first - 1].lower)) ++j;
  return std::pair(j, bracket);
}

}  // namespace

Settled settle_restatements(std::span<const AskToken> t, const NumberForms& forms) {
  Settled out;
  std::vector<std::size_t> kept;     // positions of the tokens kept
  std::vector<std::size_t> negated;  // the tokens made of "not" and a number
  const std::size_t n = t.size();
  // Keeps the tokens of value `v`, with the unit of `other` when v is written without one; the
  // first token with the blank of the token at `blank`.
  const auto keep_value = [&](const WrittenValue& v, const WrittenValue& other, std::size_t blank) {
    const std::size_t at = out.tokens.size();
    for (std::size_t k = v.first; k < v.end; ++k) {
      out.tokens.push_back(t[k]);
      kept.push_back(k);
    }
    out.tokens[at].space_before = t[blank].space_before;
    if (!with_unit(v) && with_unit(other))
      for (std::size_t k = other.first + 1; k < other.end; ++k) {
        out.tokens.push_back(t[k]);
        kept.push_back(k);
      }
  };
  // One restatement after the standing value v, whose text ends before j: "(not a)", ", not a",
  // "not a" keep v; a correction ("a, sorry, b", "a (I mean b)") leaves the value after it, and
  // the restatements inside its bracket compose ("a (sorry, b (sorry, c))": c).
  struct Link {
    WrittenValue stands;
    std::vector<WrittenValue> withdrawn;
    std::size_t end;
    bool corrected;
  };
  const auto same_value = [&](const WrittenValue& a, const WrittenValue& b) {
    return t[a.first].text == t[b.first].text &&
           (!with_unit(a) || written_span(t, a.first + 1, a.end - 1) == written_span(t, b.first + 1, b.end - 1));
  };
  const std::function<std::optional<Link>(const WrittenValue&, std::size_t)> link_after =
      [&](const WrittenValue& v, std::size_t j0) -> std::optional<Link> {
    std::size_t j = j0;
    const bool bracket = j < n && t[j].text == "(";
    if (j < n && (bracket || t[j].text == ",")) ++j;
    // "a, not b but c" says what the next value is, not what a is not; "a, not a but c" withdraws
    // a ("3 days, not 3 days but 4": 4 days).
    if (j < n && is_word(t[j], "not"))
      if (const std::optional<WrittenValue> a = value_at(t, forms, j + 1); a && one_quantity(*a, v)) {
        if (!(a->end < n && is_word(t[a->end], "but"))) {
          const std::size_t end = bracket && a->end < n && t[a->end].text == ")" ? a->end + 1 : a->end;
          if (!bracket || end > a->end) return Link{v, {*a}, end, false};
        } else if (!bracket && same_value(*a, v)) {
          if (const std::optional<WrittenValue> b = value_at(t, forms, a->end + 1); b && one_quantity(*a, *b))
            return Link{*b, {v}, b->end, false};
        }
      }
    if (const std::optional<std::pair<std::size_t, bool>> c = correction_after(t, v.first, j0))
      if (const std::optional<WrittenValue> later = value_at(t, forms, c->first); later && one_quantity(v, *later)) {
        if (!c->second) return Link{*later, {v}, later->end, true};
        if (later->end < n && t[later->end].text == ")") return Link{*later, {v}, later->end + 1, true};
        // Restatements of the later value inside the bracket, up to its closing bracket.
        Link inner{*later, {v}, later->end, true};
        while (const std::optional<Link> next = link_after(inner.stands, inner.end)) {
          inner.withdrawn.insert(inner.withdrawn.end(), next->withdrawn.begin(), next->withdrawn.end());
          inner.stands = next->stands, inner.end = next->end;
        }
        if (inner.end > later->end && inner.end < n && t[inner.end].text == ")") {
          ++inner.end;
          return inner;
        }
      }
    return std::nullopt;
  };
  for (std::size_t i = 0; i < n;) {
    // The first restatement at i: "not a but b" leaves b, and so does "b (not a)" or "a, sorry, b".
    std::optional<Link> chain;
    if (is_word(t[i], "not"))
      if (const std::optional<WrittenValue> a = value_at(t, forms, i + 1))
        if (a->end < n && is_word(t[a->end], "but"))
          if (const std::optional<WrittenValue> b = value_at(t, forms, a->end + 1); b && one_quantity(*a, *b))
            chain = Link{*b, {*a}, b->end, false};
    if (!chain)
      if (const std::optional<WrittenValue> b = value_at(t, forms, i)) chain = link_after(*b, b->end);
    if (chain) {
      // Restatements compose: the value that stands last is the one read ("400 V, sorry, 415 V, I
      // mean 440 V": 440 V; "not 30 but 20, sorry, 25": 25).
      std::vector<WrittenValue> withdrawn = chain->withdrawn;
      while (const std::optional<Link> next = link_after(chain->stands, chain->end)) {
        withdrawn.insert(withdrawn.end(), next->withdrawn.begin(), next->withdrawn.end());
        *chain = *next;
      }
      // A value written without its unit takes the unit of the nearest value it restates.
      const WrittenValue* unit_of = &withdrawn.back();
      for (std::size_t w = withdrawn.size(); w-- > 0;)
        if (with_unit(withdrawn[w])) {
          unit_of = &withdrawn[w];
          break;
        }
      keep_value(chain->stands, *unit_of, i);
      std::vector<std::string> texts;
      for (const WrittenValue& w : withdrawn) texts.push_back(written_span(t, w.first, w.end - 1));
      out.notes.push_back(restatement_note(stated_text(t, chain->stands, *unit_of), texts, chain->corrected));
      i = chain->end;
      continue;
    }
    // "not a" with nothing that says what it is instead: one doubtful number "not a", which the
    // input it is placed on holds as written.
    if (is_word(t[i], "not"))
      if (const std::optional<WrittenValue> a = value_at(t, forms, i + 1)) {
        AskToken merged = t[i + 1];
        merged.text = t[i].text + " " + merged.text;
        merged.lower = t[i].lower + " " + merged.lower;
        merged.space_before = t[i].space_before;
        out.tokens.push_back(std::move(merged));
        kept.push_back(i + 1);
        negated.push_back(out.tokens.size() - 1);
        i += 2;
        continue;
      }
    out.tokens.push_back(t[i]);
    kept.push_back(i);
    ++i;
  }
  // The number forms of the tokens kept.
  std::vector<std::optional<std::size_t>> at(n);
  for (std::size_t k = 0; k < kept.size(); ++k)
    if (!at[kept[k]]) at[kept[k]] = k;
  for (std::size_t k : kept) {
    out.numbers.written.push_back(k < forms.written.size() ? forms.written[k] : std::string());
    out.numbers.doubtful.push_back(k < forms.doubtful.size() ? forms.doubtful[k] : NumberForms::Doubtful::No);
  }
  for (const auto& [first, last] : forms.glued)
    if (at[first] && at[last]) out.numbers.glued.emplace_back(*at[first], *at[last]);
  for (std::size_t k : negated) out.numbers.doubtful[k] = NumberForms::Doubtful::Negated;
  for (const auto& [k, text] : forms.dates)
    if (at[k]) out.numbers.dates.emplace_back(*at[k], text);
  out.numbers.doubts = forms.doubts;
  return out;
}

namespace {

// Words of what happens to a quantity, in index form, by the flow they say.
struct FlowWord {
  std::string_view word, flow;
};
constexpr FlowWord kFlowWords[] = {
    {"fed", "fed"},           {"feed", "fed"},          {"supplied", "fed"},        {"supply", "fed"},
    {"delivered", "fed"},     {"deliver", "fed"},       {"consumed", "consumed"},  {"consume", "consumed"},
    {"consumption", "consumed"}, {"used", "consumed"},  {"use", "consumed"},       {"burnt", "consumed"},
    {"burned", "consumed"},   {"produced", "produced"}, {"produce", "produced"},   {"production", "produced"},
    {"generated", "produced"}, {"generate", "produced"}, {"made", "produced"},     {"make", "produced"},
    {"yield", "produced"},    {"stored", "stored"},     {"store", "stored"},       {"held", "stored"},
    {"contained", "stored"},  {"contain", "stored"},    {"released", "released"},  {"release", "released"},
};

std::optional<std::string_view> flow_of(std::string_view word) {
  for (const FlowWord& f : kFlowWords)
    if (f.word == word) return f.flow;
  return std::nullopt;
}

}  // namespace

bool in_restatement_or_flow_tables(std::string_view w) {
  return flow_of(w).has_value() || withdrawing_word(w) || w == "mean" || w == "meant";  // "I mean", "I meant"
}

namespace {

// The flows an output's meaning says, outside its asides ("hydrogen fed (consumed/utilization)":
// fed).
std::vector<std::string_view> output_flows(const OutputSpec& o) {
  std::vector<std::string_view> out;
  for (const std::string& w : phrase_words_of(o.meaning, true))
    if (const std::optional<std::string_view> f = flow_of(normalize_word(w)); f && std::find(out.begin(), out.end(), *f) == out.end())
      out.push_back(*f);
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> outputs_of_asked_flow(const ProcedureSpec& proc,
                                                             const std::vector<std::string>& tied,
                                                             std::span<const AskToken> toks,
                                                             std::span<const TokenForms> forms,
                                                             const QuantityPhrase& asked) {
  // The flows the asked clause writes outside the asked phrase; "made of" says what a thing is.
  std::vector<std::string_view> flows;
  const auto [v, end] = question_verb_span(toks);
  for (std::size_t i = v; i < end && i < toks.size(); ++i) {
    if (toks[i].kind != AskTokenKind::Word ||
        std::find(asked.positions.begin(), asked.positions.end(), i) != asked.positions.end())
      continue;
    if (i + 1 < toks.size() && (is_word(toks[i + 1], "of") || is_word(toks[i + 1], "up"))) continue;
    if (const std::optional<std::string_view> f = flow_of(forms[i].index[0]);
        f && std::find(flows.begin(), flows.end(), *f) == flows.end())
      flows.push_back(*f);
  }
  if (flows.empty()) return std::nullopt;
  std::vector<const OutputSpec*> outputs;
  for (const std::string& symbol : tied)
    for (const OutputSpec& o : proc.outputs)
      if (o.symbol == symbol) outputs.push_back(&o);
  if (std::none_of(outputs.begin(), outputs.end(), [](const OutputSpec* o) { return !output_flows(*o).empty(); }))
    return std::nullopt;
  // The quantities (an output and the outputs of its phrase in other units) that say one of them.
  std::vector<std::vector<std::string>> quantities;
  for (const OutputSpec* o : outputs) {
    const std::vector<std::string_view> said = output_flows(*o);
    if (std::none_of(said.begin(), said.end(), [&](std::string_view f) {
          return std::find(flows.begin(), flows.end(), f) != flows.end();
        }))
      continue;
    const std::vector<std::string> phrase = phrase_words_of(o->meaning, true);
    bool joined = false;
    for (std::vector<std::string>& q : quantities)
      for (const OutputSpec& first : proc.outputs)
        if (first.symbol == q[0] && phrase_words_of(first.meaning, true) == phrase) {
          q.push_back(o->symbol);
          joined = true;
          break;
        }
    if (!joined) quantities.push_back({o->symbol});
  }
  if (quantities.size() != 1) return std::vector<std::string>{};
  return quantities[0];
}

bool symbols_listed_before_values(std::span<const AskToken> t, std::size_t i, const WordSet& symbols) {
  const std::size_t n = t.size();
  const auto mark = [&](std::size_t k, char c) { return t[k].kind == AskTokenKind::Symbol && t[k].text.size() == 1 && t[k].text[0] == c; };
  if (i < 2 || i + 2 >= n || !(mark(i - 1, ',') || is_word(t[i - 1], "and")) || t[i - 2].kind != AskTokenKind::Word ||
      !symbols.contains(t[i - 2].lower) || t[i + 2].kind != AskTokenKind::Number)
    return false;
  std::size_t j = i + 3;
  if (j < n && mark(j, '%')) {
    ++j;
  } else if (const std::optional<UnitReading> u = read_unit_after(t, n, i + 2)) {
    j += u->tokens;
  }
  if (j < n && mark(j, ',')) ++j;
  if (j < n && is_word(t[j], "and")) ++j;
  return j > i + 3 && j < n && t[j].kind == AskTokenKind::Number;
}

std::optional<std::string> or_value_after(std::span<const AskToken> t, std::vector<bool>& used, std::size_t v) {
  const std::size_t n = t.size();
  std::size_t j = v + 1;
  while (j < n && used[j] && t[j].text != "," && t[j].text != ";") ++j;
  if (j + 1 >= n || !is_word(t[j], "or") || t[j + 1].kind != AskTokenKind::Number || used[j + 1]) return std::nullopt;
  std::string other = t[j + 1].text;
  std::size_t last = j + 1;
  if (last + 1 < n && t[last + 1].text == "%") {
    other += "%";
    ++last;
  } else if (const std::optional<UnitReading> u = read_unit_after(t, n, j + 1)) {
    other += " " + u->text;
    last += u->tokens;
  }
  for (std::size_t k = j; k <= last; ++k) used[k] = true;
  return other;
}

std::string counted_things(const InputSpec& in) {
  const std::vector<AskToken> t = tokenize(in.meaning);
  if (t.size() < 3 || !is_word(t[0], "number") || !is_word(t[1], "of") || t[2].kind != AskTokenKind::Word) return {};
  return normalize_word(without_apostrophes(t[2].lower));
}

std::vector<bool> hyphenated_name_words_written(std::span<const AskToken> tokens, std::string_view name) {
  std::vector<bool> out(tokens.size(), false);
  std::vector<std::string> hyphenated;
  for (const AskToken& t : tokenize(name))
    if (t.kind == AskTokenKind::Word && t.lower.find('-') != std::string::npos) hyphenated.push_back(t.lower);
  if (hyphenated.empty()) return out;
  const auto named = [&](const std::string& w) { return std::find(hyphenated.begin(), hyphenated.end(), w) != hyphenated.end(); };
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind != AskTokenKind::Word) continue;
    if (named(tokens[k].lower)) out[k] = true;
    if (k + 1 < tokens.size() && tokens[k + 1].kind == AskTokenKind::Word && named(tokens[k].lower + "-" + tokens[k + 1].lower))
      out[k] = out[k + 1] = true;
  }
  return out;
}

std::string joined_with_and(const std::vector<std::string>& xs) {
  std::string out;
  for (std::size_t i = 0; i < xs.size(); ++i) out += (i == 0 ? "" : i + 1 == xs.size() ? " and " : ", ") + xs[i];
  return out;
}

std::string untold_values_doubt(const std::vector<std::string>& values, const std::vector<std::string>& inputs) {
  std::string which;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    which += (i == 0 ? "which is " : i + 1 == inputs.size() ? " and which is " : ", which is ") + inputs[i];
  std::vector<std::string> shown;
  for (const std::string& v : values) shown.push_back(text_for_message(v, false));
  return "the words around " + joined_with_and(shown) + " do not tell " + which;
}

}  // namespace ask
