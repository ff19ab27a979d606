// Compilation of patterns into the engine's four programs, and the per-thread pattern cache.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "py/hooks.h"
#include "py/re.h"

RegexProgram::~RegexProgram() {
  if (code_) pcre2_code_free(code_);
}

namespace {

// Newlines are "\n" only, as in Python, whatever the library was built with.
pcre2_compile_context* compile_context() {
  struct Holder {
    pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
    Holder() { pcre2_set_newline(ctx, PCRE2_NEWLINE_LF); }
    ~Holder() { pcre2_compile_context_free(ctx); }
  };
  static thread_local Holder h;
  return h.ctx;
}

bool jit_available() {
  static const bool yes = [] {
    std::uint32_t jit = 0;
    return pcre2_config(PCRE2_CONFIG_JIT, &jit) >= 0 && jit == 1;
  }();
  return yes;
}

std::string engine_message(int code) {
  PCRE2_UCHAR buf[256];
  int len = pcre2_get_error_message(code, buf, sizeof buf);
  if (len < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
}

struct KeyView {
  std::string_view source;
  std::int64_t flags;
};

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(const KeyView& k) const {
    return std::hash<std::string_view>{}(k.source) ^ static_cast<std::size_t>(k.flags);
  }
  std::size_t operator()(const PatternKey& k) const { return (*this)(KeyView{k.source, k.flags}); }
};

struct KeyEq {
  using is_transparent = void;
  static KeyView view(const PatternKey& k) { return KeyView{k.source, k.flags}; }
  static KeyView view(const KeyView& k) { return k; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    KeyView x = view(a), y = view(b);
    return x.flags == y.flags && x.source == y.source;
  }
};

// This thread's patterns by (source, flags): created at the first use, never evicted, released
// when the thread ends.
using PatternCache = std::unordered_map<PatternKey, PatternRef, KeyHash, KeyEq>;

PatternCache& thread_cache() {
  static thread_local PatternCache cache;
  return cache;
}

// Calls `at(i)` at each index of a program's text outside its classes, a backslash included (the
// character it escapes is passed over), until it returns true; whether it did. A "]" first in a
// class (after an optional "^") is a member, not its end.
template <class At>
bool any_outside_classes(std::string_view t, At at) {
  bool in_class = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (in_class) {
      if (c == '\\') {
        ++i;
      } else {
        in_class = c != ']';
      }
      continue;
    }
    if (at(i)) return true;
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      in_class = true;
      if (i + 1 < t.size() && t[i + 1] == '^') ++i;
      if (i + 1 < t.size() && t[i + 1] == ']') ++i;
    }
  }
  return false;
}

// Whether a program's text calls a group, or the whole pattern, again: (?R), (?1), (?+1), (?-1),
// (?&name), (?P>name), \g<...>. An escaped "(" or one in a class calls nothing. (The check of
// Python's syntax keeps all of them out of a pattern's programs; this keeps them from the JIT
// whatever the text.)
bool calls_a_group(std::string_view t) {
  const auto digit = [&t](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
  return any_outside_classes(t, [&](std::size_t i) {
    if (t[i] == '\\') return i + 1 < t.size() && t[i + 1] == 'g';
    if (t[i] != '(' || i + 2 >= t.size() || t[i + 1] != '?') return false;
    const char d = t[i + 2];
    return d == 'R' || d == '+' || d == '&' || digit(i + 2) || (d == '-' && digit(i + 3)) ||
           (d == 'P' && i + 3 < t.size() && t[i + 3] == '>');
  });
}

// Calls `at(i)` as any_outside_classes does, but not within a translated "$" (end of text, or
// before a newline that ends it), whose alternatives and look-ahead are no part of what the
// checks below look for.
template <class At>
bool any_outside_dollars(std::string_view t, At at) {
  constexpr std::string_view DOLLAR = "(?:\\z|(?=\\n\\z))";
  std::size_t dollar_end = 0;  // the end of the translated "$" the scan is in
  return any_outside_classes(t, [&](std::size_t i) {
    if (i < dollar_end) return false;
    if (t.substr(i, DOLLAR.size()) == DOLLAR) {
      dollar_end = i + DOLLAR.size();
      return false;
    }
    return at(i);
  });
}

// Whether the engine's machine code (JIT) is known to answer some subjects wrongly for a pattern
// of this source, so that its programs run in the interpreter. Where a pattern has alternatives,
// an atomic group or a possessive repeat, the machine code of this engine's version may miss a
// match, find one that is none, or report a group from a failed try ((?:a|)x*a finds nothing in
// "a"; (A)*+D on "A1D" reports group 1 outside the match); the interpreter answers rightly. It
// reads the translated text (whose comments are empty and whose classes begin plainly), where the
// alternatives of a translated "$" do not count.
bool jit_answers_wrongly(std::string_view source) {
  return any_outside_dollars(source, [&](std::size_t i) {
    const char c = source[i];
    const char next = i + 1 < source.size() ? source[i + 1] : '\0';
    if (c == '|' || (c == '(' && next == '?' && i + 2 < source.size() && source[i + 2] == '>')) return true;
    return (c == '*' || c == '+' || c == '?' || c == '}') && next == '+';
  });
}

// Whether the engine's start-of-match shortcuts can miss matches of this compiled program.
//
// A pattern with no first character of its own that begins with a positive look-ahead gets the
// character the look-ahead asks for first as its "first code unit" (also where that is a class of
// one character); its "last code unit" is a literal character every match holds. The engine
// (PCRE2 10.42, interpreter and JIT alike) then reasons as if the first code unit were the match's
// own first character and the last one came after it: the subject must have two characters from
// the start (its minimum length counts both), and the last code unit is looked for from the code
// unit after the start on. Where the two are one character (or one letter under (?i)), the
// character the look-ahead saw can be the one the match ends with: (?=b)a?b matches "b" at 0 in
// "b", "cb" and "bx", but the engine wanted a second "b" and found none; from pos 1 in "cb" it
// wanted two characters where one is left. Such programs are compiled without the start
// optimisation (PCRE2_NO_START_OPTIMIZE), which drops just these shortcuts; then they try every
// start position. Where the first code unit is the pattern's own, or differs from the last one,
// the shortcuts are sound and stay: turning them off for every pattern would also lose the check
// that ends (?:a|aa)*c over a million "a" at once, since no "c" is there.
bool start_shortcuts_mislead(const pcre2_code* prog, std::string_view text) {
  std::uint32_t first_type = 0, last_type = 0, first = 0, last = 0;
  pcre2_pattern_info(prog, PCRE2_INFO_FIRSTCODETYPE, &first_type);
  pcre2_pattern_info(prog, PCRE2_INFO_LASTCODETYPE, &last_type);
  if (first_type != 1 || last_type != 1) return false;
  pcre2_pattern_info(prog, PCRE2_INFO_FIRSTCODEUNIT, &first);
  pcre2_pattern_info(prog, PCRE2_INFO_LASTCODEUNIT, &last);
  // In UTF-8 a first code unit of a character of several bytes is a leading byte and a last one a
  // continuation byte, which never meet; ASCII letters meet their other case.
  const auto fold = [](std::uint32_t u) { return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u; };
  if (fold(first) != fold(last)) return false;
  // The other spellings of a positive look-ahead, (?*...) and (*pla:...), are refused with
  // Python's syntax before a program is made.
  return any_outside_dollars(text, [&](std::size_t i) { return text.substr(i, 3) == "(?="; });
}

}  // namespace

PyRes<RegexProgram> compile_program(std::string_view text, bool jit_allowed) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  // \C (one byte of a character) could cut a character in two; Python has no such escape.
  // In multi-line mode "^" also matches after a newline that ends the text, as Python's does.
  const auto compile = [&](std::uint32_t more) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                         PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_CIRCUMFLEX | more, &code,
                         &offset, compile_context());
  };
  pcre2_code* prog = compile(0);
  if (prog && start_shortcuts_mislead(prog, text)) {
    pcre2_code_free(prog);
    prog = compile(PCRE2_NO_START_OPTIMIZE);
  }
  if (!prog) return py_err(PyErrKind::Other, "re.error: " + engine_message(code));
  std::uint32_t backrefs = 0, options = 0;
  pcre2_pattern_info(prog, PCRE2_INFO_BACKREFMAX, &backrefs);
  pcre2_pattern_info(prog, PCRE2_INFO_ALLOPTIONS, &options);
  // The JIT does not count the steps of a repeated back-reference, nor bound those of a call of a
  // group, against the step limit: such programs run in the interpreter, which does. So does
  // every program where the JIT is missing or declines it.
  const bool jit = jit_allowed && backrefs == 0 && !calls_a_group(text) && jit_available() &&
                   pcre2_jit_compile(prog, PCRE2_JIT_COMPLETE) == 0;
  return RegexProgram(prog, jit, (options & PCRE2_ANCHORED) != 0);
}

GroupNames collect_group_names(const RegexProgram& search) {
  GroupNames names;
  std::uint32_t count = 0, entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(search.code(), PCRE2_INFO_NAMECOUNT, &count);
  if (count == 0) return names;
  pcre2_pattern_info(search.code(), PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(search.code(), PCRE2_INFO_NAMETABLE, &table);
  for (std::uint32_t i = 0; i < count; ++i) {
    PCRE2_SPTR e = table + static_cast<std::size_t>(i) * entry_size;
    std::size_t number = (static_cast<std::size_t>(e[0]) << 8) | e[1];
    names.emplace_back(std::string(reinterpret_cast<const char*>(e + 2)), number);
  }
  // The engine's table is sorted by name.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return names;
}

void pattern_cache_insert(PatternKey key, PatternRef pattern) {
  thread_cache().insert_or_assign(std::move(key), std::move(pattern));
}

PyRes<PatternRef> re_compile(std::string_view source) {
  PatternCache& cache = thread_cache();
  if (auto hit = cache.find(KeyView{source, 0}); hit != cache.end()) return hit->second;
  if (auto refused = re_python_syntax_error(source)) return std::move(*refused);
  PY_TRY(t, re_translate(source));
  // (T holds no verbose comment that could run past its end: comments are translated.)
  const bool jit = !jit_answers_wrongly(t);
  PY_TRY(search, compile_program(t, jit));
  PY_TRY(match, compile_program("\\A(?:" + t + ")", jit));
  PY_TRY(full, compile_program("\\A(?:" + t + ")\\z", jit));
  PY_TRY(tail, compile_program("(?:" + t + ")\\z", jit));
  PY_TRY(at, compile_program("\\G(?:" + t + ")", jit));
  std::uint32_t captures = 0;
  pcre2_pattern_info(search.code(), PCRE2_INFO_CAPTURECOUNT, &captures);
  auto* cp = new CompiledPattern;
  PatternRef p(cp);
  cp->group_names = collect_group_names(search);
  cp->search = std::move(search);
  cp->match = std::move(match);
  cp->fullmatch = std::move(full);
  cp->tail = std::move(tail);
  cp->at = std::move(at);
  cp->source = std::string(source);
  cp->flags = 0;
  cp->groups = captures;  // the engine's capture slots minus the whole match
  pattern_cache_insert(PatternKey{cp->source, 0}, p);
  return p;
}

Value pattern_value(const PatternRef& p) {
  auto* cp = const_cast<CompiledPattern*>(p.get());
  ++cp->refs;
  return Value::adopt(ValueKind::Pattern, cp);
}

PyResult re_compile_value(std::string_view source) {
  PY_TRY(p, re_compile(source));
  return pattern_value(p);
}

std::string pattern_source_text(const Value& pattern) { return value_pattern(pattern).source; }
