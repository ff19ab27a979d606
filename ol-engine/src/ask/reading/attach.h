// The attachment step: where a word stands decides what it qualifies. Once the steps that read
// values have run, every word that may make a stated value other than the one an input takes — a
// qualifier (classes.h), an unknown token, and any word in a stated value's own places — is given
// one head by its place in the sentence:
//   - a stated value, through the value's own places: the words between its name (or the symbol
//     before "=", ":") and its number ("VL = nearly 415 V", "a floor of 415 V"); the word right
//     before the number ("max 415 V"); the words after its unit up to the next mark, value or
//     phrase of its own ("415 V tops", "415 V or above", "415 V give or take"); a bracket right
//     after it; and a clause after it that names nothing ("50 A, surging", "50 A unless derated").
//     A value written before the noun it describes ("a 400 V supply", "the 50 Hz grid") is that
//     noun's: the noun is no word in the value's places;
//   - an input's name: a word that modifies the name ("the maximum current"), and a clause whose
//     subject or object is an input, or points back to one ("if the current were halved", "Next
//     year it doubles");
//   - the stated values together: a clause or fragment that points to them ("Peak values.", "All
//     figures are maxima.", "These are last year's.", a qualifier standing alone right after the
//     last value: "... 415 V. Maximum.");
//   - the asked output: a word of what the question asks for that no name of the capability holds
//     ("the power of a quaternate stack");
//   - the setting: anything else: a word that modifies a noun that names no input or output ("the
//     new substation", "my final-year project", "each of my students"), a numeral standing for a
//     noun ("quick one"), a clause that names no input, value or output ("our plan is to wire it in
//     spring").
// In a value's own places every word holds the value, whatever its class, but the value's name
// (the words of its input's name or symbol, with the plain words before them), a unit, a function
// word that frames a value ("of", "=", "at", the articles), an approximation ("about", "roughly"),
// a per-item word after a value of one item ("0.68 V each") and, right before the number, a plain
// word that calls the value the ordinary one ("a typical 0.8 pf"). What each head does is the
// coverage's (steps.h, cover_every_word): a value's input, or the named input, holds the words
// with its value; the values together and the asked output make the reading ask; the setting is
// plain.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ask/reading/wording.h"

namespace ask {

// A value the question states: a number or a list no step read as a part of something else, to
// the last token of its unit, and the input it is placed on (or none).
struct PlacedValue {
  std::size_t first = 0, last = 0;
  const InputSpec* in = nullptr;
  std::size_t from = 0, to = 0;  // its own places: [from, first) before it, (last, to] after it
  std::size_t end = 0;           // the last token of its phrase: its places, or the noun it describes
  bool named = false;            // a name, a symbol or a word linking one stands before it
  bool described = false;        // it is written before the noun it describes ("a 400 V supply")
  bool modifier = false;         // an article or a determiner stands right before it ("a 400 V ...")
  bool named_after = false;      // a word of its input's name follows it ("3.7 V cells", "400 V line voltage")
  std::size_t run_first = 0, run_last = 0;  // the values written in a run with it ("20 bar and 700 bar")
  bool merged = false;           // a number no input takes in the places of the value before it ("415 V, give or take 5 %")
};

enum class Head : std::uint8_t { None, Value, Input, Values, Asked, Setting };

struct Attached {
  Head head = Head::None;
  std::size_t of = 0;  // the value (Head::Value, an index of Attachment::values) or the input (Head::Input, its position)
};

struct Attachment {
  std::vector<PlacedValue> values;  // in question order
  std::vector<Attached> at;         // of each token
  std::vector<bool> holds;          // of each token: a word in a value's place that holds the value
};

// The heads of the question's words for one reading.
Attachment attach_words(const Wording& w);

}  // namespace ask
