// The attachment step: where a word stands decides what it qualifies. Once the steps that read
// values have run, every word that may make a stated value other than the one an input takes — a
// qualifier (classes.h), an unknown token, a mark of an operation, and any word in a stated
// value's own places — is given one head by its place in the sentence. Its passes, in order:
//   1. the values (find_values): every number or list no step read as a part of something else,
//      to the last token of its unit, with the input it is placed on;
//   2. their places (mark_places): the words between a value's name (or the symbol before "=",
//      ":") and its number ("VL = nearly 415 V", "a floor of 415 V", "VL from 400 V", where a range
//      only starts); the word right before the number ("max 415 V"); the words after its unit up
//      to the next mark, value or phrase of its own ("415 V tops", "415 V or above", "415 V give
//      or take"); a bracket right after it; a year or a tolerance no input takes right after it
//      ("400 V back in 2019", "415 V, give or take 5 %"). A value written before the noun it
//      describes ("a 400 V supply", "the 50 Hz grid") is that noun's: the noun is no word in the
//      value's places;
//   3. the operations (operations, within mark_places): a mark or a word of arithmetic beside a
//      value, with its operand or without one ("2 x 415 V", "(400 V) x 2", "400 V x2", "times 400
//      V", "400 V x,"), and a word of an operation after a count's noun ("30 cells plus 6 more"):
//      the value holds them;
//   4. every other qualifier (attach_rest), by the first of these that reaches it:
//      - a stated value: a run of qualifiers alone between commas or after a dash right after it
//        ("400 V, if that", "400 V - or more"); a relative clause right after it ("400 V which is
//        the maximum"); a clause after it that names nothing ("50 A, surging", "50 A unless
//        derated") or that a condition opens ("400 V, supposing the tap is central"); a sentence
//        of qualifiers alone right after its sentence ("400 V. Max. IL = 20 A");
//      - the values a heading or label covers: a qualifier in a heading over a list of values
//        ("Peak figures:", "Motor data (peak): 690 V, 120 A"), which each of them holds;
//      - an input's name: a word that modifies the name ("the maximum current"), and a clause
//        whose subject or object is an input, or points back to one ("if the current were
//        halved", "Next year it doubles");
//      - the stated values together: a clause or fragment that points to them ("Peak values.",
//        "All figures are maxima.", "These are last year's.");
//      - the asked output: a word of what the question asks for that no name of the capability
//        holds ("the power of a quaternate stack");
//      - the setting: anything else: a word that modifies a noun that names no input or output
//        ("the new substation", "my final-year project", "each of my students"), a numeral
//        standing for a noun ("quick one"), a clause that names no input, value or output ("our
//        plan is to wire it in spring").
// A word changes a value only by its class: in a value's own places a qualifier, a mark of an
// operation or comparison and a token no lexicon holds hold the value; a plain word (the clause's
// verb, the noun a value describes, an aside that says what a value is) does not, and neither do
// the value's name (the words of its input's name or symbol), a unit, a function word that frames
// a value ("of", "=", "at", the articles), an approximation ("about", "roughly"), a per-item word
// after a value of one item ("0.68 V each") and, right before the number, a word that calls the
// value the ordinary one ("a typical 0.8 pf"). Whose each value is, its name and its owner, is
// owner.h's. What each head does is the coverage's (steps.h, cover_every_word): a value's input,
// or the named input, holds the words with its value; the values together and the asked output
// make the reading ask; the setting is plain.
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
  // Of each value, the qualifiers of a heading over it ("Motor data (peak): 690 V, 120 A"): its
  // input holds them with it.
  std::vector<std::vector<std::size_t>> labels;
};

// The heads of the question's words for one reading.
Attachment attach_words(const Wording& w);

}  // namespace ask
