// Whose a stated value is. Once the attachment (attach.h) has found the values and their places,
// every value placed on an input gets its name and its owner from the sentence around it, and
// fills the input only when both are the input's:
//   - its name: the noun phrase that names the quantity, linked to the value by "is", "=", ":",
//     "of", or a verb of stating, carrying or measuring ("comes to", "draws", "reads"), or written
//     right before or after it ("40 A starting current", "254 V phase-to-neutral"). The name is
//     the input's when its head is a word of the input's name or kind and no noun or gerund
//     modifying it names another quantity or state: a modifier is the input's when it is a word of
//     the input's name or symbol, of the capability's name or objects, or a noun of what supplies
//     or carries it ("the supply voltage", "the motor current"); any other ("inrush", "no-load",
//     "standby", "winding") names another. "phase to neutral", "line to neutral" and "per phase"
//     name the phase quantity, "line to line" the line quantity;
//   - its owner: by default the capability's object and what supplies or carries it. Not so a
//     device that protects, switches or feeds ("on a 63 A fuse", "a 40 A OCPD", "an overload
//     relay set to 25 A"), an instrument's reading of something else (a current transformer's
//     secondary), a part of the object that does not carry the very quantity (a delta winding's
//     current, one module's rating beside an array's), another named system ("32 A of the other
//     load", "next door's array gets 800 W/m²", "the sister line, which sees 132 kV"). The owner is
//     read wherever the sentence puts it: a noun the value is written right before, a possessive
//     before the value or its name, a phrase after it ("of", "on", "in", "belonging to"), the
//     subject of the value's verb or of a relative clause around it, a device's rating phrase. An
//     instrument reads what it stands across or on: "a voltmeter across the line" the line
//     voltage, "a voltmeter across one winding of the star load" a winding's.
// A value whose name or owner is another's fills no input: the input holds the words that say so
// with the value, as written, and the doubt says whose the value is. Two objects of one kind the
// question names apart ("line A ... line B ...", "the old motor ... the new one ...") are read
// before any value is placed (set_other_objects_aside, steps.h): the values of the one the asked
// sentence does not name are set aside.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ask/reading/attach.h"

namespace ask {

struct Whose {
  enum class Kind : std::uint8_t { Own, Quantity, Owner };
  Kind kind = Kind::Own;
  std::size_t first = 0, last = 0;  // the words that say so, first to last (outside the value's own tokens)
  std::string doubt;                // "'32 A' is the fuse's, not the line's current"
  // Of a value of the capability's own: the words that name its owner as the capability's object
  // ("where the motor draws 20 A"), which the question asks nothing with.
  std::vector<std::size_t> own_words;
};

// Of each value of the attachment, in order, whose it is.
std::vector<Whose> whose_values(const Wording& w, const Attachment& a);

// Whether the word at k is a noun of the capability's own object: one of the reader's objects its
// words write, or one that stands for one of those ("an 11 kV cable" of a line).
bool own_object_at(const ReadingState& s, std::size_t k);

}  // namespace ask
