// The pattern methods: the engine run with its limits, positions in characters, the list of all
// matches, and match, search, fullmatch, findall, split and sub with its templates.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/builtins.h"
#include "py/re.h"
#include "py/re_engine.h"
#include "py/repr.h"
#include "text.h"

namespace {

// Bounds on one engine run besides its steps (MATCH_LIMIT). The interpreter's nesting depth of
// backtracking never exceeds its steps, so its depth limit is the step limit itself: depth ends no
// run that its steps allow. Its memory for backtracking (KiB) and the JIT's stack are bounded; a
// run that needs more stack than the JIT has is run again in the interpreter, so the JIT's stack
// is never the outcome (without recursion, which Python's syntax does not have, the stack grows
// only with backtracking, which the steps bound).
constexpr std::uint32_t DEPTH_LIMIT = MATCH_LIMIT;
constexpr std::uint32_t HEAP_LIMIT_KIB = 128 * 1024;
constexpr std::size_t JIT_STACK_START = 32 * 1024;
constexpr std::size_t JIT_STACK_MAX = 8 * 1024 * 1024;
// The first limit a run at one position is tried under where it shares its steps with other runs:
// most runs of everyday patterns take fewer steps, so they run once.
constexpr std::uint32_t FIRST_TRY_LIMIT = 8;

// This thread's match context (limits, JIT stack) and match data, reused across runs. Nothing
// here is held across a call into other code: every run copies its spans out at once.
struct EngineState {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;
  pcre2_match_data* data = nullptr;
  std::size_t pairs = 0;

  EngineState() {
    context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, MATCH_LIMIT);
    pcre2_set_depth_limit(context, DEPTH_LIMIT);
    pcre2_set_heap_limit(context, HEAP_LIMIT_KIB);
    jit_stack = pcre2_jit_stack_create(JIT_STACK_START, JIT_STACK_MAX, nullptr);
    if (jit_stack) pcre2_jit_stack_assign(context, nullptr, jit_stack);
  }
  ~EngineState() {
    if (data) pcre2_match_data_free(data);
    if (jit_stack) pcre2_jit_stack_free(jit_stack);
    pcre2_match_context_free(context);
  }
  pcre2_match_data* data_for(std::size_t want) {
    if (!data || pairs < want) {
      if (data) pcre2_match_data_free(data);
      data = pcre2_match_data_create(static_cast<std::uint32_t>(want), nullptr);
      if (!data) fatal_alloc(want * 2 * sizeof(PCRE2_SIZE));
      pairs = want;
    }
    return data;
  }
};

EngineState& engine_state() {
  static thread_local EngineState state;
  return state;
}

PyErr engine_error(int code) {
  PCRE2_UCHAR buf[256];
  int len = pcre2_get_error_message(code, buf, sizeof buf);
  std::string m = "re.error: ";
  if (len < 0) {
    m += "matching failed (" + std::to_string(code) + ")";
  } else {
    m.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
  }
  return py_err(PyErrKind::Other, std::move(m));
}

// Runs of one pattern's program over one subject, taking their steps from a budget.
class Runner {
 public:
  Runner(std::string_view s, std::size_t groups, bool utf_checked, ReBudget& budget)
      : s_(s), budget_(budget), md_(engine_state().data_for(groups + 1)) {
    if (utf_checked) checked_ = PCRE2_NO_UTF_CHECK;
  }
  pcre2_match_data* data() const { return md_; }

  // One run of the engine from `start` (only there when `anchored`) under `limit` steps at each
  // start position. A run that needs more stack than the JIT has is run again in the interpreter.
  int run(const RegexProgram& prog, std::size_t start, bool anchored, std::uint32_t limit) {
    EngineState& st = engine_state();
    pcre2_set_match_limit(st.context, limit);
    const std::uint32_t options = checked_ | (anchored ? PCRE2_ANCHORED : 0u) | (prog.jit() ? 0u : PCRE2_NO_JIT);
    const auto subject = reinterpret_cast<PCRE2_SPTR>(s_.data());
    int rc = pcre2_match(prog.code(), subject, s_.size(), start, options, md_, st.context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
      rc = pcre2_match(prog.code(), subject, s_.size(), start, options | PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, md_,
                       st.context);
    // The first run has checked the subject; the later ones start at or after its start.
    checked_ = PCRE2_NO_UTF_CHECK;
    return rc;
  }

  // Takes what a run that ended may have spent: its limit at each of `positions` start positions.
  void charge(std::uint64_t positions, std::uint32_t limit) {
    budget_.left -= static_cast<std::uint32_t>(std::min<std::uint64_t>(positions * limit, budget_.left));
  }

  // A run that starts at one position only: under all the steps left, or, with `learn` (the steps
  // are shared with other runs), under a limit that starts small and doubles while the engine
  // stops at it. The run is charged the limit it ended under (`limit`); the tries stopped before,
  // each at most half the next, are not.
  int at_one_position(const RegexProgram& prog, std::size_t start, bool anchored, bool learn, std::uint32_t& limit) {
    limit = learn ? std::min(FIRST_TRY_LIMIT, budget_.left) : budget_.left;
    for (;;) {
      if (limit == 0) return PCRE2_ERROR_MATCHLIMIT;
      const int rc = run(prog, start, anchored, limit);
      if (rc != PCRE2_ERROR_MATCHLIMIT) {
        charge(1, limit);
        return rc;
      }
      if (limit == budget_.left) {
        budget_.left = 0;
        return rc;
      }
      limit = limit > budget_.left / 2 ? budget_.left : limit * 2;
    }
  }

  // The pattern's search from `start`. One run of the search program gives every start position
  // an equal share of the steps left (the engine counts its limit afresh at each of them) and is
  // charged the share at each position it may have tried. Where a position needs more than its
  // share, the run stops there: the positions from `start` are then tried one at a time with the
  // program that matches only where it starts, each charged what it took, until one needs more
  // than its share (and than a first try); the search goes on after that one with new shares.
  int search(const CompiledPattern& p, std::size_t start) {
    for (;;) {
      if (budget_.left == 0) return PCRE2_ERROR_MATCHLIMIT;
      const std::uint64_t positions = s_.size() - start + 1;
      const auto share = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, budget_.left / positions));
      const int rc = run(p.search, start, false, share);
      if (rc != PCRE2_ERROR_MATCHLIMIT) {
        charge(rc >= 0 ? pcre2_get_ovector_pointer(md_)[0] - start + 1 : positions, share);
        return rc;
      }
      for (std::size_t at = start;; at = next_char(s_, at)) {
        std::uint32_t limit = 0;
        const int one = at_one_position(p.at, at, false, true, limit);
        if (one != PCRE2_ERROR_NOMATCH || at >= s_.size()) return one;
        if (limit > std::max(share, FIRST_TRY_LIMIT)) {
          start = next_char(s_, at);
          break;
        }
      }
    }
  }

 private:
  std::string_view s_;
  ReBudget& budget_;
  pcre2_match_data* md_;
  std::uint32_t checked_ = 0;
};

}  // namespace

PyRes<bool> engine_find(const CompiledPattern& p, const RegexProgram& prog, std::string_view subject,
                        std::size_t start, bool anchored, bool utf_checked, Captures& out, ReBudget& budget) {
  Runner runner(subject, p.groups, utf_checked, budget);
  int rc = 0;
  if (&prog == &p.search && !anchored && !prog.anchored()) {
    rc = runner.search(p, start);
  } else {
    std::uint32_t limit = 0;
    rc = runner.at_one_position(prog, start, anchored, budget.several, limit);
  }
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) return engine_error(rc);
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(runner.data());
  out.assign(p.groups + 1, GroupSpan{});
  for (std::size_t g = 0; g <= p.groups; ++g) {
    if (ov[2 * g] == PCRE2_UNSET) continue;
    out[g] = GroupSpan{true, ov[2 * g], ov[2 * g + 1]};
  }
  return true;
}

std::size_t char_to_byte(std::string_view s, std::int64_t p) {
  std::size_t b = 0;
  for (std::int64_t k = 0; k < p && b < s.size(); ++k) b = next_char(s, b);
  return b;
}

std::int64_t byte_to_char(std::string_view s, std::size_t b) {
  return static_cast<std::int64_t>(utf8_char_count(s.substr(0, std::min(b, s.size()))));
}

std::size_t next_char(std::string_view s, std::size_t b) {
  ++b;
  while (b < s.size() && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) ++b;
  return b;
}

// ---------------------------------------------------------------------------------------------
// Matching from a position

PyResult re_match(const CompiledPattern& p, std::string_view method, const Value& subject, std::int64_t pos) {
  if (!subject.is(ValueKind::Str)) return type_error("a str is required");
  std::string_view s = subject.str();
  std::size_t b = char_to_byte(s, pos);
  const RegexProgram* prog = nullptr;
  bool at_b = false;  // the match must start exactly at b
  if (method == "search") {
    prog = &p.search;
  } else if (method == "match") {
    prog = b == 0 ? &p.match : &p.search;
    at_b = b != 0;
  } else if (method == "fullmatch") {
    prog = b == 0 ? &p.fullmatch : &p.tail;
    at_b = b != 0;
  } else {
    return unsupported_error("re." + std::string(method));
  }
  Captures caps;
  ReBudget budget;
  // From b > 0, a match that does not start at b does not count, so the run is anchored there
  // (same result as searching on and checking the start, without scanning the rest).
  PY_TRY(found, engine_find(p, *prog, s, b, at_b, false, caps, budget));
  if (!found || (at_b && caps[0].start != b)) return value_none();
  return build_match(p, subject, std::move(caps));
}

// ---------------------------------------------------------------------------------------------
// All matches

namespace {

// True when one more match with the pattern's groups keeps the list of matches of one call within
// SEQ_MAX_BYTES.
bool room_for_match(const CompiledPattern& p, std::size_t listed) {
  return seq_fits(listed + 1, sizeof(Captures) + (p.groups + 1) * sizeof(GroupSpan));
}

}  // namespace

PyRes<std::vector<Captures>> re_captures_all(const CompiledPattern& p, std::string_view s) {
  std::vector<Captures> all;
  std::size_t pos = 0, last_end = 0;
  bool listed = false, checked = false;
  Captures caps;
  ReBudget budget{MATCH_LIMIT, true};
  while (pos <= s.size()) {
    if (!room_for_match(p, all.size())) return memory_error();
    PY_TRY(found, engine_find(p, p.search, s, pos, false, checked, caps, budget));
    checked = true;
    if (!found) break;
    std::size_t start = caps[0].start, end = caps[0].end;
    if (start == end) {
      // An empty match where the previous listed match ended is skipped.
      if (!listed || end != last_end) {
        all.push_back(caps);
        listed = true;
        last_end = end;
      }
      pos = next_char(s, end);
    } else {
      all.push_back(caps);
      listed = true;
      last_end = end;
      pos = end;
    }
  }
  return all;
}

namespace {

Value span_text(std::string_view s, const GroupSpan& g) { return value_new_str(s.substr(g.start, g.end - g.start)); }

// One findall element: the whole match, the one group, or a tuple of groups 1..n; a group that
// took no part gives the empty text.
Value findall_item(const CompiledPattern& p, std::string_view s, const Captures& c) {
  auto text = [&](std::size_t g) { return c[g].participated ? span_text(s, c[g]) : value_new_str(""); };
  if (p.groups == 0) return text(0);
  if (p.groups == 1) return text(1);
  std::vector<Value> items;
  items.reserve(p.groups);
  for (std::size_t g = 1; g <= p.groups; ++g) items.push_back(text(g));
  return value_new_tuple(std::move(items));
}

}  // namespace

PyResult re_findall(const CompiledPattern& p, std::string_view s, std::int64_t pos) {
  std::size_t b = char_to_byte(s, pos);
  std::vector<Value> out;
  if (b == 0) {
    PY_TRY(all, re_captures_all(p, s));
    out.reserve(all.size());
    for (const Captures& c : all) out.push_back(findall_item(p, s, c));
    return value_new_list(std::move(out));
  }
  // From a later position every match is listed, an empty one next to the previous one too.
  Captures caps;
  bool checked = false;
  ReBudget budget{MATCH_LIMIT, true};
  while (b <= s.size()) {
    if (!room_for_match(p, out.size())) return memory_error();
    PY_TRY(found, engine_find(p, p.search, s, b, false, checked, caps, budget));
    checked = true;
    if (!found) break;
    out.push_back(findall_item(p, s, caps));
    b = caps[0].start == caps[0].end ? next_char(s, caps[0].end) : caps[0].end;
  }
  return value_new_list(std::move(out));
}

PyResult re_split(const CompiledPattern& p, std::string_view s, std::int64_t maxsplit) {
  PY_TRY(all, re_captures_all(p, s));
  std::vector<Value> out;
  std::size_t last = 0;
  std::int64_t used = 0;
  for (const Captures& c : all) {
    if (maxsplit > 0 && used >= maxsplit) break;
    ++used;
    out.push_back(value_new_str(s.substr(last, c[0].start - last)));
    for (std::size_t g = 1; g <= p.groups; ++g) out.push_back(c[g].participated ? span_text(s, c[g]) : value_none());
    last = c[0].end;
  }
  out.push_back(value_new_str(s.substr(last)));
  return value_new_list(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Replacement templates

namespace {

// A template read once: literal texts and group references, in order.
struct TemplatePiece {
  std::string literal;  // used when group < 0
  std::ptrdiff_t group = -1;
};

PyErr template_error(std::string m) { return py_err(PyErrKind::Other, "re.error: " + std::move(m)); }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The group of a \g<name> reference: a decimal number (leading "+" allowed) bounded by the
// pattern's groups, or a group name.
PyRes<std::size_t> template_group_name(const CompiledPattern& p, std::string_view name) {
  if (name.empty()) return template_error("missing group name");
  std::string_view digits = name.front() == '+' ? name.substr(1) : name;
  bool decimal = !digits.empty();
  for (char c : digits) decimal = decimal && is_ascii_digit(c);
  if (decimal) {
    std::size_t nz = digits.find_first_not_of('0');
    digits = nz == std::string_view::npos ? std::string_view("0") : digits.substr(nz);
    std::size_t number = 0;
    if (digits.size() <= 18) {
      for (char c : digits) number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    if (digits.size() > 18 || number > p.groups) return template_error("invalid group reference " + std::string(digits));
    return number;
  }
  for (const auto& [n, g] : p.group_names) {
    if (n == name) return g;
  }
  return template_error("unknown group name '" + std::string(name) + "'");
}

PyRes<std::vector<TemplatePiece>> parse_template(const CompiledPattern& p, std::string_view t) {
  std::vector<TemplatePiece> pieces;
  std::string lit;
  auto group = [&](std::size_t g) {
    if (!lit.empty()) pieces.push_back(TemplatePiece{std::move(lit), -1});
    lit.clear();
    pieces.push_back(TemplatePiece{{}, static_cast<std::ptrdiff_t>(g)});
  };
  std::size_t i = 0, n = t.size();
  while (i < n) {
    if (t[i] != '\\') {
      lit.push_back(t[i++]);
      continue;
    }
    if (i + 1 == n) {  // a backslash at the end stays
      lit.push_back('\\');
      break;
    }
    char c = t[i + 1];
    if (is_ascii_digit(c)) {
      std::size_t number = static_cast<std::size_t>(c - '0');
      i += 2;
      if (i < n && is_ascii_digit(t[i])) number = number * 10 + static_cast<std::size_t>(t[i++] - '0');
      if (number > p.groups) return template_error("invalid group reference " + std::to_string(number));
      group(number);
      continue;
    }
    if (c == 'g') {
      // "\g", one character (normally "<", not examined), then the name up to the next ">".
      std::size_t open = i + 2;
      std::size_t name_start = open < n ? next_char(t, open) : n;
      std::size_t close = name_start < n ? t.find('>', name_start) : std::string_view::npos;
      if (close == std::string_view::npos) return template_error("missing >");
      PY_TRY(g, template_group_name(p, t.substr(name_start, close - name_start)));
      group(g);
      i = close + 1;
      continue;
    }
    i += 2;
    switch (c) {
      case '\\': lit.push_back('\\'); continue;
      case 'a': lit.push_back('\a'); continue;
      case 'f': lit.push_back('\f'); continue;
      case 'n': lit.push_back('\n'); continue;
      case 'r': lit.push_back('\r'); continue;
      case 't': lit.push_back('\t'); continue;
      case 'v': lit.push_back('\v'); continue;
      default: break;
    }
    if (is_ascii_letter(c)) return template_error(std::string("bad escape \\") + c);
    lit.push_back('\\');  // any other escaped character keeps its backslash
    lit.push_back(c);     // (the rest of a multi-byte character follows as plain bytes)
  }
  if (!lit.empty()) pieces.push_back(TemplatePiece{std::move(lit), -1});
  return pieces;
}

}  // namespace

PyResult re_sub(const CompiledPattern& p, const Value& repl, const Value& subject) {
  if (!subject.is(ValueKind::Str)) return type_error("a str is required");
  std::string_view s = subject.str();
  PY_TRY(all, re_captures_all(p, s));
  if (all.empty()) return subject;
  std::vector<TemplatePiece> pieces;
  if (repl.is(ValueKind::Str)) {
    PY_TRY(parsed, parse_template(p, repl.str()));
    pieces = std::move(parsed);
  } else if (!repl.is(ValueKind::Function)) {
    return type_error("repl must be a str or a function");
  }
  std::string out;
  out.reserve(s.size());
  // Appends a piece unless the text would grow beyond SEQ_MAX_BYTES.
  auto put = [&out](std::string_view piece) {
    if (!seq_fits(piece.size(), 1, out.size())) return false;
    out.append(piece);
    return true;
  };
  std::size_t last = 0;
  for (Captures& c : all) {
    if (!put(s.substr(last, c[0].start - last))) return memory_error();
    last = c[0].end;
    if (repl.is(ValueKind::Str)) {
      for (const TemplatePiece& piece : pieces) {
        if (piece.group < 0) {
          if (!put(piece.literal)) return memory_error();
        } else if (const GroupSpan& g = c[static_cast<std::size_t>(piece.group)]; g.participated) {
          if (!put(s.substr(g.start, g.end - g.start))) return memory_error();
        }
      }
    } else {
      Value m = build_match(p, subject, std::move(c));
      PY_TRY(r, value_call(repl, std::span<const Value>(&m, 1)));
      PY_TRY(text, value_to_str_checked(r));
      if (!put(text)) return memory_error();
    }
  }
  if (!put(s.substr(last))) return memory_error();
  return value_new_str_owned(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Dispatch by method name

namespace {

PyRes<std::int64_t> optional_int(std::span<const Value> args, std::size_t i) {
  if (args.size() <= i) return std::int64_t{0};
  return value_to_i64(args[i]);
}

}  // namespace

PyResult re_call(const CompiledPattern& p, std::string_view name, std::span<const Value> args) {
  auto missing = [&] { return type_error(std::string(name) + "()"); };
  if (name == "sub") {
    if (args.size() < 2) return missing();
    if (!args[1].is(ValueKind::Str)) return type_error("a str is required");
    return re_sub(p, args[0], args[1]);
  }
  bool matching = name == "match" || name == "search" || name == "fullmatch";
  if (matching || name == "split" || name == "findall") {
    if (args.empty()) return missing();
    if (!args[0].is(ValueKind::Str)) return type_error("a str is required");
    PY_TRY(n, optional_int(args, 1));
    if (matching) return re_match(p, name, args[0], n);
    if (name == "split") return re_split(p, args[0].str(), n);
    return re_findall(p, args[0].str(), n);
  }
  return unsupported_error("re." + std::string(name));
}
