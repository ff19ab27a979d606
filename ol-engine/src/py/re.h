// The re module: patterns written in Python's syntax (what Python refuses is refused), translated
// for the PCRE2 engine (UTF-8, Unicode properties, JIT where available), compiled once per thread
// into the programs a match needs and kept in a per-thread cache; the pattern methods (sub, match,
// search, fullmatch, split, findall) and the match objects with their groups.
//
// Positions that cross this interface (pos, start, end, span) count characters (Unicode code
// points); the engine's byte offsets stay inside. Matching is bounded: a match takes at most the
// engine's MATCH_LIMIT steps over all its start positions, and a pattern that would backtrack
// without end fails with kind Other "re.error: match limit exceeded" instead of hanging.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/value.h"

struct pcre2_real_code_8;

// One compiled program of the engine, owned (freed with its holder), with what its runs need to
// know of it: whether it has machine code (JIT) to run, and whether it can match only at the
// position a run starts from (its text begins with \A or the like in every alternative).
class RegexProgram {
 public:
  RegexProgram() = default;
  RegexProgram(pcre2_real_code_8* code, bool jit, bool anchored) : code_(code), jit_(jit), anchored_(anchored) {}
  RegexProgram(RegexProgram&& o) noexcept : code_(o.code_), jit_(o.jit_), anchored_(o.anchored_) { o.code_ = nullptr; }
  RegexProgram& operator=(RegexProgram&& o) noexcept {
    std::swap(code_, o.code_);
    std::swap(jit_, o.jit_);
    std::swap(anchored_, o.anchored_);
    return *this;
  }
  RegexProgram(const RegexProgram&) = delete;
  RegexProgram& operator=(const RegexProgram&) = delete;
  ~RegexProgram();
  pcre2_real_code_8* code() const { return code_; }
  bool jit() const { return jit_; }
  bool anchored() const { return anchored_; }

 private:
  pcre2_real_code_8* code_ = nullptr;
  bool jit_ = false;
  bool anchored_ = false;
};

// (name, group number) of a named capture group.
using GroupNames = std::vector<std::pair<std::string, std::size_t>>;

// The payload of a re.Pattern value; never changed after it is built.
struct CompiledPattern final : Payload {
  RegexProgram search;     // T, the translated source
  RegexProgram match;      // \A(?:T), run from offset 0
  RegexProgram fullmatch;  // \A(?:T)\z, run from offset 0
  RegexProgram tail;       // (?:T)\z, run anchored at a later offset
  RegexProgram at;         // \G(?:T): a match starting where the run starts, for a search that
                           // tries its start positions one at a time
  std::string source;      // the text given to re_compile (not the translation)
  GroupNames group_names;  // in group-number order
  std::int64_t flags = 0;  // always 0
  std::size_t groups = 0;  // capture groups, not counting the whole match
};

// A counted reference to a compiled pattern (plain count: the pattern belongs to one thread).
class PatternRef {
 public:
  PatternRef() = default;
  explicit PatternRef(CompiledPattern* adopted) : p_(adopted) {}
  PatternRef(const PatternRef& o) : p_(o.p_) {
    if (p_) ++p_->refs;
  }
  PatternRef(PatternRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  PatternRef& operator=(PatternRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~PatternRef() {
    if (p_ && --p_->refs == 0) delete p_;
  }
  // A new reference to a pattern some other holder keeps alive.
  static PatternRef share(const CompiledPattern& p) {
    auto* q = const_cast<CompiledPattern*>(&p);
    ++q->refs;
    return PatternRef(q);
  }
  const CompiledPattern* get() const { return p_; }
  const CompiledPattern& operator*() const { return *p_; }
  const CompiledPattern* operator->() const { return p_; }

 private:
  CompiledPattern* p_ = nullptr;
};

// The span of one group as byte offsets into the subject; participated is false for a group
// that took no part in the match.
struct GroupSpan {
  bool participated = false;
  std::size_t start = 0, end = 0;
};
// One match: the spans of groups 0..groups.
using Captures = std::vector<GroupSpan>;

// The payload of a re.Match value; never changed after it is built.
struct MatchRecord final : Payload {
  Captures spans;       // group 0 (the whole match) .. groups
  PatternRef pattern;   // holds the group names
  Value subject;        // the matched str value, shared
  const GroupNames& group_names() const { return pattern->group_names; }
  std::string_view subject_text() const { return subject.str(); }
};

inline const CompiledPattern& value_pattern(const Value& v) { return v.payload_as<CompiledPattern>(); }
inline const MatchRecord& value_match(const Value& v) { return v.payload_as<MatchRecord>(); }
// A re.Pattern value holding (another reference to) the pattern.
Value pattern_value(const PatternRef& p);

// ---- compilation and cache --------------------------------------------------------------------

// re.compile: the cached pattern of this thread for the source (the same shared object on every
// hit), or the pattern checked, translated, compiled and cached. Failures (kind Other): Python's
// own error for syntax Python refuses (re_python_syntax_error), "re.error: bad escape (end of
// pattern)" for a source ending in a lone backslash, "re.error: {}" with the engine's description
// when it refuses one of the programs. Failures are not cached.
PyRes<PatternRef> re_compile(std::string_view source);
// The same, wrapped into a re.Pattern value.
PyResult re_compile_value(std::string_view source);

// Python's pattern syntax rewritten where the engine reads it differently: \Z, $, {,n}, literal
// braces, the brackets at the start of a class and a ":", "." or "=" after its "[", \v (the
// engine's is any vertical space), \N{name} (the engine's \N is any character but a newline), \B
// (Python's matches nothing in an empty text), comments in (?#...) and in verbose mode (read as
// Python reads them: an escaped ")" or newline does not end them), inline flags given twice ("xx"
// is a flag of the engine's own), the blanks that only the engine skips in verbose mode, the
// group a condition (?(...)) names (a number as int() reads it; a name the engine could read as a
// condition of its own), and under (?i) the letters i, I, İ and ı, which Python takes for one
// another (a class of the four for the letter, plain or escaped; the others added to a class that
// holds one, before a last "-" of its own). Fails only on a trailing lone backslash, wherever it
// stands (a group's name included).
PyRes<std::string> re_translate(std::string_view source);
// The first construct of the source that Python's re refuses, as Python reports it: kind Other
// "re.error: {} at position {}" with Python's message and the position in characters (and
// " (line {}, column {})" when the source has more than one line). Among them the engine's own
// syntax that Python does not have: recursion and subroutine calls, verbs such as (*PRUNE),
// other (?X extensions and flags, escapes Python does not know (\K, \C, \Q, \g, \z ...). None
// when the scan finds nothing to refuse (the engine may still refuse the pattern) or when the
// source ends in a lone backslash before any such construct (the translation refuses that).
std::optional<PyErr> re_python_syntax_error(std::string_view source);
// The group number that the condition (?(text)...) names, as Python reads it (int() of a text
// that is no name: blanks around it, a "+", leading zeros, decimal digits of any script), in
// ASCII digits without leading zeros; none for a name.
std::optional<std::string> re_condition_number(std::string_view text);
// The character of a Unicode name or name alias, in any letter case, as Python's \N{name}
// reads it; none for a name of no single character.
std::optional<char32_t> re_named_character(std::string_view name);
// The engine's program for one text, or kind Other "re.error: {}" with the engine's description.
// It gets machine code (JIT) where the engine has it and `jit_allowed`, unless the text has
// back-references or calls a group again (recursion): the machine code does not count the steps of
// a repeated back-reference, nor bound those of a recursion, against the step limit, so those
// programs run in the engine's interpreter, which does. re_compile allows no machine code for a
// pattern with alternatives, atomic groups or possessive repeats, which the engine's machine
// code answers wrongly for some subjects. A text that repeats something no times ({0}) is
// searched from every start position: the engine's guess of where a match can start is wrong
// for some of them.
PyRes<RegexProgram> compile_program(std::string_view text, bool jit_allowed = true);
// The named capture groups of a program, in group-number order.
GroupNames collect_group_names(const RegexProgram& search);

struct PatternKey {
  std::string source;
  std::int64_t flags = 0;
};
// Stores the pattern under the key in this thread's cache, replacing (and releasing) an older
// entry under the same key.
void pattern_cache_insert(PatternKey key, PatternRef pattern);

// ---- pattern operations -----------------------------------------------------------------------

// A pattern method by name: sub, match, search, fullmatch, split, findall, with their argument
// checks. Unknown names fail with kind Unsupported "re.{}".
PyResult re_call(const CompiledPattern& p, std::string_view name, std::span<const Value> args);
// match, search or fullmatch of a str value from the character index pos: a re.Match value or
// None.
PyResult re_match(const CompiledPattern& p, std::string_view method, const Value& subject, std::int64_t pos);
// Every match of the str value replaced by repl (a template str or a function of the match).
PyResult re_sub(const CompiledPattern& p, const Value& repl, const Value& subject);
// The pieces between matches, with the texts of the groups; maxsplit <= 0 splits at every match.
PyResult re_split(const CompiledPattern& p, std::string_view subject, std::int64_t maxsplit);
// The texts of the matches from the character index pos (group texts when there are groups).
PyResult re_findall(const CompiledPattern& p, std::string_view subject, std::int64_t pos);
// The captures of all successive matches of the search program from the start of the subject
// (an empty match next to the previous match is not listed).
PyRes<std::vector<Captures>> re_captures_all(const CompiledPattern& p, std::string_view subject);
// A re.Match value for the captures of a match of p in the str value subject.
Value build_match(const CompiledPattern& p, const Value& subject, Captures captures);

// ---- match objects ----------------------------------------------------------------------------

// group, groups, groupdict, start, end, span. Unknown names fail with kind Unsupported "Match.{}".
PyResult match_method(const MatchRecord& m, std::string_view name, std::span<const Value> args);
// The text of the group named by key (an int number or a str name), None for a group that did
// not participate; kind Index for any other key.
PyResult match_group(const MatchRecord& m, const Value& key);
