// The layout of the lexicon's WordNet table: written at build time by the lexicon tool
// (tools/lexicon_build.cpp) from the WordNet database and the review trail, embedded in the
// program and searched in place by the lexicon (ask/lexicon.cpp), so that it costs no start-up
// work and only the pages a lookup touches.
//
// All integers are 32-bit little-endian; every section begins at a multiple of 4.
//   header     the 8 bytes of kMagic, then the kFields fields of Field
//   lemmas     LemmaCount lemmas in byte order, each written without apostrophes and made of
//              a-z, 0-9 and "-" only (the single words of WordNet's indexes):
//                LemmaOffsets  LemmaCount offsets into LemmaText, each to a NUL-ended lemma
//                LemmaFlags    LemmaCount bytes: bits 0-3 its parts of speech (kNoun, kVerb,
//                              kAdj, kAdv), bits 4-7 the qualifier class the review keeps it in
//                              (the value of ask::Qualifier, 0 for none)
//                LemmaPeriods  LemmaCount bytes: bit p (kNoun, kVerb, kAdj, kAdv) set where the
//                              lemma's first sense in that part of speech is a period of time: a
//                              noun of the lexicographer file noun.time ("decade", "summer"), or
//                              an adjective or adverb derived from or pertaining to one ("daily");
//                              kDevice set where the device review keeps the lemma as a noun;
//                              kPlainNoun, kPlainVerb set where the review keeps the lemma in its
//                              qualifier class but for that part of speech ("record": a verb)
//                LemmaBuckets  kBuckets + 1 lemma indices: for each bucket (bucket_of), the first
//                              lemma in it or after it, so that a search starts within the
//                              lemmas that share its first two bytes
//                LemmaText
//   exceptions the morphology's exception lists, ExceptionCount entries in byte order of their
//              inflected form and then in part-of-speech order (n, v, a, r), each form made of
//              a-z, 0-9 and "-" only:
//                ExceptionBuckets kBuckets + 1 entry indices, as LemmaBuckets
//                Exceptions    ExceptionCount + 1 triples (form offset into ExceptionText, part
//                              of speech 0-3, index of its first base in ExceptionBases); the
//                              last triple only closes the bases of the one before
//                ExceptionBases the bases as lemma indices, in the exception list's order; only
//                              bases that are lemmas of the entry's part of speech are kept, and
//                              an entry without any is left out
//                ExceptionText NUL-ended inflected forms, without apostrophes
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ask::lexicon_blob {

inline constexpr char kMagic[8] = {'O', 'L', 'W', 'N', 'L', 'E', 'X', '1'};

enum Field : int {
  LemmaCount,
  LemmaOffsets,
  LemmaFlags,
  LemmaPeriods,
  LemmaBuckets,
  LemmaText,
  ExceptionCount,
  ExceptionBuckets,
  Exceptions,
  ExceptionBases,
  ExceptionText,
  TotalSize,
  kFields,
};

// No lemma and no inflected form is this long or longer: the tool leaves such lemmas out, and a
// lookup of a longer word finds nothing without looking.
inline constexpr std::size_t kMaxWord = 96;

// The bucket of a word by its first two bytes, in byte order: each byte is the end of the word
// (0), "-" (1), a digit (2-11) or a letter (12-37); -1 for a word with another byte there, which
// no lemma and no form has.
inline constexpr int kBuckets = 38 * 38;
inline constexpr int byte_code(unsigned char c) {
  return c == '-' ? 1 : c >= '0' && c <= '9' ? 2 + (c - '0') : c >= 'a' && c <= 'z' ? 12 + (c - 'a') : -1;
}
inline constexpr int bucket_of(std::string_view w) {
  if (w.empty()) return 0;
  const int a = byte_code(static_cast<unsigned char>(w[0]));
  const int b = w.size() < 2 ? 0 : byte_code(static_cast<unsigned char>(w[1]));
  return a < 0 || b < 0 ? -1 : a * 38 + b;
}

inline constexpr std::uint8_t kNoun = 1, kVerb = 2, kAdj = 4, kAdv = 8;
// In LemmaPeriods: a noun of a device that protects, switches, feeds or measures ("fuse", "meter").
inline constexpr std::uint8_t kDevice = 16;
// In LemmaPeriods: the lemma's qualifier class is no sense of it as a noun, as a verb.
inline constexpr std::uint8_t kPlainNoun = 32, kPlainVerb = 64;

// The qualifier classes by value (ask::Qualifier), as the data files name them.
inline constexpr std::string_view kQualifierNames[9] = {"plain",    "bound",     "change",     "comparison", "time",
                                                        "negation", "condition", "multiplier", "correction"};

}  // namespace ask::lexicon_blob
