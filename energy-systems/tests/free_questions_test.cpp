// Questions in free words (fixtures/free_questions.json), answered by the question reader and
// computed by the model. A question computes right when it is solved as the capability it belongs
// to, with exactly the values it states (compared in SI units) and the output it asks for as the
// target. The test prints every question that does not, and the share that does; it fails when
// that share falls below 80%.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ask/ask.h"
#include "lib/model.h"
#include "num.h"
#include "proc_fixture.h"
#include "units.h"

namespace {

constexpr double kShareRequired = 0.8;
constexpr std::size_t kRowsRequired = 60;
constexpr std::size_t kRowsPerTopic = 4;

const Json& field(const Json& v, std::string_view key) {
  static const Json null_value;
  const Json* f = v.is_object() ? v.find(key) : nullptr;
  return f ? *f : null_value;
}

// "400 V" as (SI value, dimension); none for a text that is no number and unit.
std::optional<std::pair<double, DimExponents>> quantity(const std::string& text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  const std::optional<double> x = parse_float_text(text.substr(0, blank));
  const UnitParseResult u = units_parse(text.substr(blank + 1));
  if (!x || !u.ok()) return std::nullopt;
  return std::pair(*x * u.dim->factor + u.dim->offset, u.dim->exponents);
}

bool close(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({std::fabs(a), std::fabs(b), 1e-300}); }

// The value read (as the answer's inputs hold it) against the value the question states.
bool same_value(const Json& got, const Json& want) {
  if (want.is_number()) return got.is_number() && close(*got.as_f64(), *want.as_f64());
  if (want.is_array()) {
    if (!got.is_array() || got.items().size() != want.items().size()) return false;
    for (std::size_t i = 0; i < want.items().size(); ++i)
      if (!same_value(got.items()[i], want.items()[i])) return false;
    return true;
  }
  if (!want.is_string() || !got.is_string()) return false;
  const auto w = quantity(want.text()), g = quantity(got.text());
  if (w && g) return w->second == g->second && close(w->first, g->first);
  return !w && !g && got.text() == want.text();
}

// The row's asked output, or its list of outputs that give the asked quantity alike (the same
// quantity in two units, when the question names no unit).
std::vector<std::string> asked_outputs(const Json& row) {
  const Json& t = field(row, "target");
  if (t.is_string()) return {t.text()};
  std::vector<std::string> out;
  for (const Json& x : t.items()) out.push_back(x.text());
  return out;
}

bool target_asked(const Json& row, const Json& target) {
  const std::vector<std::string> asked = asked_outputs(row);
  return target.is_string() && std::find(asked.begin(), asked.end(), target.text()) != asked.end();
}

// Empty when the answer computes the row right, else what differs.
std::string difference(const Json& row, const Json& answer) {
  std::string why;
  const auto add = [&](const std::string& s) { why += (why.empty() ? "" : "; ") + s; };
  if (field(answer, "capability").text() != field(row, "capability").text())
    add("read as " + json_to_text(field(answer, "capability")));
  if (field(answer, "outcome").text() != "SOLVED") add(json_to_text(field(answer, "outcome")));
  if (!target_asked(row, field(answer, "target"))) add("target " + json_to_text(field(answer, "target")));
  const Json& got = field(answer, "inputs");
  const Json& want = field(row, "inputs");
  for (const auto& [name, value] : want.members()) {
    const Json* g = got.is_object() ? got.find(name) : nullptr;
    if (g == nullptr) {
      add(name + " not read");
    } else if (!same_value(*g, value)) {
      add(name + " read as " + json_to_text(*g));
    }
  }
  if (got.is_object())
    for (const auto& [name, value] : got.members())
      if (want.find(name) == nullptr) add(name + " read as " + json_to_text(value) + " but not stated");
  if (!why.empty()) add(field(answer, "message").text());
  return why;
}

const Json& table() {
  static const Json t = proc_fixture::load("fixtures/free_questions.json");
  return t;
}

TEST(FreeQuestions, TableCoversEveryTopicWithCapabilitiesOfThePack) {
  const Pack& pack = model_data().pack;
  const auto& rows = field(table(), "rows").items();
  EXPECT_GE(rows.size(), kRowsRequired);
  std::map<std::string, std::size_t> per_topic;
  std::set<std::string> questions;
  for (const Json& row : rows) {
    const std::string& q = field(row, "q").text();
    EXPECT_TRUE(questions.insert(q).second) << "twice: " << q;
    ++per_topic[field(row, "topic").text()];
    const ProcedureSpec* p = find_procedure(pack.procedures, field(row, "capability").text());
    ASSERT_NE(p, nullptr) << q;
    for (const auto& [name, value] : field(row, "inputs").members())
      EXPECT_TRUE(std::any_of(p->inputs.begin(), p->inputs.end(), [&](const InputSpec& in) { return in.symbol == name; }))
          << q << ": no input " << name;
    const std::vector<std::string> asked = asked_outputs(row);
    EXPECT_FALSE(asked.empty()) << q;
    for (const std::string& t : asked)
      EXPECT_TRUE(std::any_of(p->outputs.begin(), p->outputs.end(), [&](const OutputSpec& o) { return o.symbol == t; }))
          << q << ": no output " << t;
    // A documented question would be read from its form; the table holds free words only.
    for (const Json& form : pack.forms) EXPECT_NE(field(form, "q").text(), q);
  }
  EXPECT_EQ(per_topic.size(), 10u);
  for (const auto& [topic, count] : per_topic) EXPECT_GE(count, kRowsPerTopic) << topic;
}

TEST(FreeQuestions, EnoughComputeRight) {
  const Pack& pack = model_data().pack;
  const auto& rows = field(table(), "rows").items();
  std::size_t right = 0;
  std::string report;
  for (const Json& row : rows) {
    const std::string why = difference(row, answer_question(pack, field(row, "q").text()));
    if (why.empty()) {
      ++right;
    } else {
      report += "  " + field(row, "q").text() + "\n    " + why + "\n";
    }
  }
  const double share = rows.empty() ? 0.0 : static_cast<double>(right) / static_cast<double>(rows.size());
  std::printf("free questions computed right: %zu of %zu (%.1f%%)\n%s", right, rows.size(), 100.0 * share, report.c_str());
  EXPECT_GE(share, kShareRequired) << right << " of " << rows.size() << " compute right";
}

// An integer input takes any finite whole number, saturated to 64 bits, and its own range check
// refuses one out of range; a number with a fraction stays unplaced.
TEST(FreeQuestions, IntegerInputsAreRefusedByTheirRange) {
  const Pack& pack = model_data().pack;
  struct Case {
    const char* q;
    const char* outcome;
    const char* n;  // the value read, as JSON; "" when none
  };
  for (const Case& c : {Case{"what is the solar declination on day 1e16", "INVALID_INPUT", "10000000000000000"},
                        Case{"what is the solar declination on day 1e30", "INVALID_INPUT", "9223372036854775807"},
                        Case{"what is the solar declination on day 400", "INVALID_INPUT", "400"},
                        Case{"what is the solar declination on day 3.5", "NEEDS_INPUT", ""}}) {
    const Json a = answer_question(pack, c.q);
    EXPECT_EQ(field(a, "capability").text(), "energy_solar_declination") << c.q;
    EXPECT_EQ(field(a, "outcome").text(), c.outcome) << c.q;
    const Json& n = field(field(a, "inputs"), "n");
    EXPECT_EQ(n.is_null() ? std::string() : json_to_text(n), c.n) << c.q;
    if (std::string(c.outcome) == "INVALID_INPUT")
      EXPECT_NE(field(a, "message").text().find("must be at most 366"), std::string::npos) << field(a, "message").text();
  }
}

// Outputs that the asked words fit alike (declination in degrees and in radians): the first is the
// target, or the one named by what the answer is asked in or per, and the message names the others.
TEST(FreeQuestions, TiedOutputsComputeWithANote) {
  const Pack& pack = model_data().pack;
  struct Case {
    const char* q;
    const char* target;
    const char* message;
  };
  for (const Case& c :
       {Case{"what's the solar declination on day 172", "declination_deg",
             "Solar declination on a day of the year (declination_deg is taken; the asked words fit declination_rad as "
             "well)."},
        Case{"solar declination in radians on day 172", "declination_rad",
             "Solar declination on a day of the year (declination_rad is taken; the asked words fit declination_deg as "
             "well)."},
        Case{"what is the power of a balanced three-phase star load with 400 V line voltage, 10 A line current and pf 0.8",
             "P", "Balanced three-phase power from line quantities (P is taken; the asked words fit Q, S as well)."},
        Case{"emf per phase of a synchronous generator at 11 kV, 200 A, pf 0.9 and Xs 2 ohm", "E_phase",
             "Synchronous generator internal EMF, power angle and regulation (E_phase is taken; the asked words fit "
             "E_line as well)."},
        Case{"equation of time in seconds on day 100", "eot_s",
             "Equation of time (eot_s is taken; the asked words fit eot_min as well)."}}) {
    const Json a = answer_question(pack, c.q);
    EXPECT_EQ(field(a, "outcome").text(), "SOLVED") << c.q << "\n" << json_to_text(a);
    EXPECT_EQ(field(a, "target").text(), c.target) << c.q;
    EXPECT_EQ(field(a, "message").text(), c.message) << c.q;
  }
}

}  // namespace
