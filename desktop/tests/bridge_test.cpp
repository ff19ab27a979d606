#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "compute/bridge.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "figures/cache.h"
#include "engine/solve.h"
#include "explain/explain.h"
#include "lib/model.h"
#include "pack/pack.h"

namespace {

InputRow row(std::string symbol, std::string value, std::string unit = "", std::string si_unit = "",
             std::string type = "number") {
  InputRow r;
  r.symbol = std::move(symbol);
  r.meaning = "meaning of " + r.symbol;
  r.value = std::move(value);
  r.unit = std::move(unit);
  r.si_unit = std::move(si_unit);
  r.input_type = std::move(type);
  return r;
}

CapForm form_of(std::vector<InputRow> rows, std::optional<std::string> target = std::nullopt) {
  CapForm f;
  f.key = "cap";
  f.rows = std::move(rows);
  f.target = std::move(target);
  f.model_id = "energy_systems";
  return f;
}

TEST(ComputeRequest, SendsFilledRowsWithTheirUnits) {
  struct Case {
    std::vector<InputRow> rows;
    std::optional<std::string> target;
    std::string request;
  };
  const Case cases[] = {
      {{row("m", "12", "kg", "kg"), row("pf", "0.8", "x", "1"), row("n", "4", "rpm", ""), row("blank", " \t ", "kg", "kg")},
       std::nullopt,
       "{\"key\":\"cap\",\"inputs\":{\"m\":\"12 kg\",\"pf\":\"0.8\",\"n\":\"4\"},\"target\":null}"},
      // The target row is never sent; values and units are trimmed of Unicode white space.
      {{row("y", "5", "m", "m"), row("x", "\xC2\xA0 2.5\xE2\x80\x83", " km ", "m"), row("v", "3", "  ", "m/s")},
       std::string("y"),
       "{\"key\":\"cap\",\"inputs\":{\"x\":\"2.5 km\",\"v\":\"3\"},\"target\":\"y\"}"},
      {{}, std::nullopt, "{\"key\":\"cap\",\"inputs\":{},\"target\":null}"},
      // Quotes, backslashes and control bytes are escaped, wherever they stand in a value.
      {{row("q", "say \"hi\" now", "", "")}, std::nullopt,
       "{\"key\":\"cap\",\"inputs\":{\"q\":\"say \\\"hi\\\" now\"},\"target\":null}"},
      {{row("w", "123456789\x1f", "", "")}, std::nullopt,
       "{\"key\":\"cap\",\"inputs\":{\"w\":\"123456789\\u001f\"},\"target\":null}"},
      {{row("b", "1234567\\", "", "")}, std::nullopt,
       "{\"key\":\"cap\",\"inputs\":{\"b\":\"1234567\\\\\"},\"target\":null}"},
      {{row("e", "\x01", "", "")}, std::nullopt, "{\"key\":\"cap\",\"inputs\":{\"e\":\"\\u0001\"},\"target\":null}"},
      {{row("s", "abcde\"", "", "")}, std::nullopt, "{\"key\":\"cap\",\"inputs\":{\"s\":\"abcde\\\"\"},\"target\":null}"},
      {{row("m", "a\"b", "", "")}, std::nullopt, "{\"key\":\"cap\",\"inputs\":{\"m\":\"a\\\"b\"},\"target\":null}"},
      {{row("f", "\\bcd", "", "")}, std::nullopt, "{\"key\":\"cap\",\"inputs\":{\"f\":\"\\\\bcd\"},\"target\":null}"},
  };
  for (const auto& c : cases) EXPECT_EQ(compute_request_text(form_of(c.rows, c.target)), c.request);
}

// The request's texts are tested a word at a time for bytes that need escaping and for bytes that
// are not ASCII: every byte value at every place of a text of one to seventeen bytes (every lane
// of those words, and the short texts' own cases). An ASCII text reads back from the request as
// itself; a text with a byte that is not UTF-8 makes the request unreadable on the direct road as
// through the texts.
TEST(ComputeRequest, EveryByteAtEveryPlaceOfAText) {
  const Model& model = builtin_model_record().model();
  std::vector<std::string> wrong;
  for (std::size_t n = 1; n <= 17; ++n)
    for (std::size_t i = 0; i < n; ++i)
      for (int b = 0; b < 256; ++b) {
        CapForm form;
        form.key = std::string(n, 'k');
        form.key[i] = static_cast<char>(b);
        const std::string where = std::to_string(n) + " bytes, " + std::to_string(b) + " at " + std::to_string(i);
        if (b < 0x80) {
          const JsonParseResult read = json_parse(compute_request_text(form));
          const Json* key = read.ok() && read.value->is_object() ? read.value->find("key") : nullptr;
          if (!key || !key->is_string() || key->text() != form.key) wrong.push_back(where);
        } else if (run_computation_with(model, nullptr, form).outcome != "UNRECOGNIZED_FORMAT") {
          wrong.push_back(where);
        }
      }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front();
}

TEST(ComputeRequest, ExplanationInputsAreTypedFromTheirText) {
  struct Case {
    std::string value, type, json;
  };
  const Case cases[] = {
      {"007", "number", "7"},         {"-000", "number", "-0"},     {"+7", "number", "7"},
      {"0", "integer", "0"},          {"1.5e3", "number", "1500.0"}, {".5", "number", "0.5"},
      {"-2.50", "number", "-2.5"},    {"5.", "number", "5.0"},       {"1e400", "number", "\"1e400\""},
      {"1e", "number", "\"1e\""},     {"e5", "number", "\"e5\""},    {"1,5", "number", "\"1,5\""},
      {"TRUE", "boolean", "true"},    {"False", "boolean", "false"}, {"TRUE", "number", "\"TRUE\""},
      {"12", "boolean", "12"},        {"star", "choice", "\"star\""},
  };
  for (const auto& c : cases) {
    Json inputs;
    compute_request_text(form_of({row("a", c.value, "kg", c.type == "number" ? "kg" : "", c.type)}), &inputs);
    const Json* entry = inputs.find("a");
    ASSERT_NE(entry, nullptr) << c.value;
    EXPECT_EQ(json_to_text(*entry->find("value")), c.json) << c.value << " " << c.type;
  }
  Json inputs;
  compute_request_text(form_of({row("m", "12", "kg", "kg"), row("pf", "1", "x", "1")}), &inputs);
  EXPECT_EQ(json_to_text(inputs),
            "{\"m\":{\"value\":12,\"unit\":\"kg\"},\"pf\":{\"value\":1,\"unit\":\"\"}}");
}

TEST(ComputeRequest, AValueWithItsOwnUnitIsSentAsTyped) {
  struct Case {
    std::string value, unit;
    std::string sent;         // the request's text for the row
    std::string explanation;  // the row's explanation entry
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {"50", "Hz", "50 Hz", "{\"value\":50,\"unit\":\"Hz\"}", std::nullopt},
      {"50 Hz", "Hz", "50 Hz", "{\"value\":50,\"unit\":\"Hz\"}", std::nullopt},
      {" 0.06kHz ", "Hz", "0.06kHz", "{\"value\":0.06,\"unit\":\"kHz\"}", std::nullopt},
      {"50 Hz", "", "50 Hz", "{\"value\":\"50 Hz\",\"unit\":\"\"}", std::nullopt},
      {"2e3 rpm", "rad/s", "2e3 rpm", "{\"value\":2000.0,\"unit\":\"rpm\"}", std::nullopt},
      // A unit the reader does not know, or no number at all: sent as typed, for the engine to refuse.
      {"50 Hzz", "Hz", "50 Hzz", "{\"value\":\"50 Hzz\",\"unit\":\"Hz\"}", std::nullopt},
      {"abc", "Hz", "abc", "{\"value\":\"abc\",\"unit\":\"Hz\"}", std::nullopt},
      // A unit box the reader does not know leaves the value's own unit to the engine.
      {"50 Hz", "Hzz", "50 Hz", "{\"value\":50,\"unit\":\"Hz\"}", std::nullopt},
      // Units of two kinds: refused, naming both.
      {"50 V", "Hz", "50 V", "{\"value\":50,\"unit\":\"V\"}",
       "f: the value 50 V is in V, which is not a unit of the same kind as Hz in the unit box."},
      {"2%", "m", "2%", "{\"value\":2,\"unit\":\"%\"}",
       "f: the value 2% is in %, which is not a unit of the same kind as m in the unit box."},
  };
  for (const auto& c : cases) {
    Json inputs;
    std::optional<std::string> refusal = "stale";
    const std::string request = compute_request_text(form_of({row("f", c.value, c.unit, "Hz")}), &inputs, &refusal);
    EXPECT_EQ(request, "{\"key\":\"cap\",\"inputs\":{\"f\":" + json_to_text(Json::string(c.sent)) + "},\"target\":null}")
        << c.value;
    EXPECT_EQ(json_to_text(*inputs.find("f")), c.explanation) << c.value;
    EXPECT_EQ(refusal, c.refusal) << c.value;
  }
  // The first row that disagrees is the one refused.
  std::optional<std::string> refusal;
  compute_request_text(form_of({row("a", "1 s", "m", "m"), row("b", "2 kg", "m", "m")}), nullptr, &refusal);
  EXPECT_EQ(refusal, "a: the value 1 s is in s, which is not a unit of the same kind as m in the unit box.");
}

// A document with one capability "cap" whose outputs have meanings and whose explanation has
// the given templates.
ModelDocument doc_with(std::optional<std::string> standard, std::optional<std::string> short_text) {
  ModelDocument d;
  CapData cap;
  cap.name = "Cap";
  cap.outputs = {Output{"P", "power output", "W"}, Output{"a", "shadowed by the input row", ""}};
  d.caps.put("cap", cap);
  Explain ex;
  ex.short_text = std::move(short_text);
  ex.standard_text = std::move(standard);
  split_templates(ex);  // as the document reader leaves it
  d.explain.put("cap", std::move(ex));
  return d;
}

TEST(ComputeResponse, RowsHeadingAndAssumptions) {
  const CapForm form = form_of({row("a", "1")});
  const ModelDocument doc = doc_with(std::nullopt, std::nullopt);
  const Json no_inputs = Json::object();
  struct RowCase {
    std::string response;
    std::optional<std::string> target;
    std::vector<DisplayRow> rows;
  };
  const RowCase cases[] = {
      {"{\"outcome\":\"SOLVED\",\"message\":\"\",\"values\":[[\"P\",27712.8129211,\"W\"],[\"a\",true,\"1\"],"
       "[\"b\",false,\"\"],[\"c\",null,\"\"],[\"d\",\"text\",\"\"],[\"e\",[1,2],\"\"],7,[]]}",
       std::nullopt,
       {{"P", "power output", "27712.8", "27712.8129211", "W"},
        {"a", "meaning of a", "true", "true", ""},
        {"b", "", "false", "false", ""},
        {"c", "", "none", "null", ""},
        {"d", "", "text", "text", ""},
        {"e", "", "[1, 2]", "[1,2]", ""},
        {"", "", "none", "null", ""},
        {"", "", "none", "null", ""}}},
      // Without output values the main value makes one row, named after the target.
      {"{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":3.5,\"unit\":\"m\",\"values\":[]}", std::nullopt,
       {{"value", "", "3.5", "3.5", "m"}}},
      {"{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":3.0,\"unit\":null}", std::string("P"),
       {{"P", "power output", "3", "3.0", ""}}},
      {"{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":3.0,\"target\":\"x\"}", std::string("P"),
       {{"x", "", "3", "3.0", ""}}},
      {"{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":null}", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    // The rows outlive the form they were shown for (the caller's snapshot).
    DisplayResult r;
    {
      CapForm f = form;
      f.target = c.target;
      r = display_from_response(c.response, f, &doc, no_inputs);
    }
    EXPECT_TRUE(r.solved);
    EXPECT_EQ(r.rows, c.rows) << c.response;
  }

  struct HeadCase {
    std::string members, heading;
  };
  const HeadCase heads[] = {
      {",\"name\":\"Power\",\"equation\":\"Power\"", "Power"},
      {",\"name\":\"Power\",\"equation\":\"P = V I\"", "Power: P = V I"},
      {",\"name\":\"Power\"", "Power"},
      {",\"equation\":\"P = V I\"", ": P = V I"},
      {",\"name\":7,\"equation\":[]", ""},
  };
  for (const auto& h : heads) {
    DisplayResult r =
        display_from_response("{\"outcome\":\"SOLVED\",\"message\":\"\"" + h.members + "}", form, &doc, no_inputs);
    EXPECT_EQ(r.heading, h.heading) << h.members;
  }
  DisplayResult r = display_from_response(
      "{\"outcome\":\"SOLVED\",\"message\":\"\",\"assumptions\":[\"balanced\",3,\"steady\"]}", form, &doc, no_inputs);
  EXPECT_EQ(r.assumptions, (std::vector<std::string>{"balanced", "steady"}));
}

TEST(ComputeResponse, UnsolvedAndUnreadableResponses) {
  const CapForm form = form_of({});
  const Json none = Json::object();
  struct Case {
    std::string response, outcome, message;
  };
  const Case cases[] = {
      {"{\"outcome\":\"NEEDS_INPUT\",\"message\":\"Missing pf.\",\"values\":[[\"P\",1,\"W\"]],\"name\":\"N\"}",
       "NEEDS_INPUT", "Missing pf."},
      {"{\"message\":\"no outcome\"}", "INTERNAL_ERROR", "no outcome"},
      {"{\"outcome\":3,\"message\":[]}", "INTERNAL_ERROR", ""},
      {"", "INTERNAL_ERROR", ""},
      {"[\"SOLVED\"]", "INTERNAL_ERROR", ""},
  };
  for (const auto& c : cases) {
    DisplayResult r = display_from_response(c.response, form, nullptr, none);
    EXPECT_EQ(r.outcome, c.outcome) << c.response;
    EXPECT_EQ(r.message, c.message) << c.response;
    EXPECT_FALSE(r.solved);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.heading, "");
    EXPECT_FALSE(r.explanation);
  }
}

TEST(ComputeResponse, ExplanationTriesStandardThenShort) {
  const std::string response =
      "{\"outcome\":\"SOLVED\",\"message\":\"\",\"values\":[[\"P\",12.0,\"W\"],[\"k\",0.5,\"1\"],[\"gens\",[],\"\"],"
      "[\"list\",[1.5,2],\"\"]]}";
  Json inputs;
  const CapForm form = form_of({row("m", "007", "kg", "kg")});
  compute_request_text(form, &inputs);
  struct Case {
    std::optional<std::string> standard, short_text, explanation;
  };
  const Case cases[] = {
      {"P is {out:P} from {in:m}.", "short", "P is 12 W from 7 kg."},
      {"{out:missing}", "k is {out:k}, m is {val:m}.", "k is 0.5, m is 7 kg."},
      {"", "{val:P}", "12 W"},
      // An empty list has nothing to tell: the template naming it is passed over, a list with
      // entries is written out.
      {"P is {out:P}; the generators give {out:gens}.", "P is {out:P}.", "P is 12 W."},
      {"The list is {out:list}.", "short", "The list is [1.5, 2]."},
      {std::nullopt, "{val:gens}", std::nullopt},
      {std::nullopt, "{in:P}", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const ModelDocument doc = doc_with(c.standard, c.short_text);
    EXPECT_EQ(display_from_response(response, form, &doc, inputs).explanation, c.explanation);
  }
  EXPECT_FALSE(display_from_response(response, form, nullptr, inputs).explanation);
}

CapForm builtin_form(const std::string& key) {
  auto form = build_input_rows(key);
  EXPECT_TRUE(form) << key;
  return form ? *form : CapForm{};
}

TEST(RunComputation, WorkedExampleThroughTheBuiltinModel) {
  last_result_slot().reset();
  const CapForm form = builtin_form("energy_three_phase_power");
  DisplayResult r = run_computation(builtin_model_record(), form);
  EXPECT_EQ(r.outcome, "SOLVED");
  EXPECT_EQ(r.message, "");
  EXPECT_TRUE(r.solved);
  EXPECT_EQ(r.request_text,
            "{\"key\":\"energy_three_phase_power\",\"inputs\":{\"VL\":\"400 V\",\"IL\":\"50 A\",\"pf\":\"0.8\","
            "\"connection\":\"star\"},\"target\":null}");
  const std::vector<DisplayRow> rows = {
      {"P", "real power (three-phase total)", "27712.8", "27712.8129211", "W"},
      {"Q", "reactive power in var (positive lagging)", "20784.6", "20784.6096908", "var"},
      {"S", "apparent power in VA", "34641", "34641.0161514", "VA"},
      {"V_phase", "voltage across each phase of the load", "230.94", "230.940107676", "V"},
      {"I_phase", "current in each phase of the load", "50", "50.0", "A"},
  };
  EXPECT_EQ(r.rows, rows);
  EXPECT_EQ(r.assumptions, (std::vector<std::string>{"balanced load", "0 < pf <= 1"}));
  ASSERT_TRUE(r.explanation);
  EXPECT_EQ(r.explanation->rfind("This calculation determines the total power", 0), 0u) << *r.explanation;
  EXPECT_NE(r.explanation->find("real power 27712.8 W"), std::string::npos) << *r.explanation;
  EXPECT_GE(r.elapsed_ms, 0.0);

  // The solved result waits in this thread's slot under the request's key.
  ASSERT_TRUE(last_result_slot());
  EXPECT_EQ(last_result_slot()->key,
            "[\"energy_three_phase_power\",{\"VL\":\"400 V\",\"IL\":\"50 A\",\"pf\":\"0.8\",\"connection\":\"star\"},null]");
  EXPECT_EQ(last_result_slot()->outcome.outcome, "SOLVED");
  EXPECT_GT(last_result_slot()->ops, 0u);

  // A computation that is not solved empties the slot.
  CapForm missing = form;
  missing.rows[3].value = "  ";
  DisplayResult n = run_computation(builtin_model_record(), missing);
  EXPECT_EQ(n.outcome, "NEEDS_INPUT");
  EXPECT_FALSE(n.solved);
  EXPECT_TRUE(n.rows.empty());
  EXPECT_FALSE(last_result_slot());

  // A refusal reaches the view with the engine's message.
  CapForm bad = form;
  bad.rows[2].value = "1.2";
  DisplayResult b = run_computation(builtin_model_record(), bad);
  EXPECT_EQ(b.outcome, "INVALID_INPUT");
  EXPECT_EQ(b.message, "Balanced three-phase power from line quantities: the power factor must lie in (0, 1].");
}

// Two results show the same: every field but the time taken.
void expect_same_shown(const DisplayResult& a, const DisplayResult& b, const std::string& where) {
  EXPECT_EQ(a.outcome, b.outcome) << where;
  EXPECT_EQ(a.message, b.message) << where;
  EXPECT_EQ(a.rows, b.rows) << where;
  EXPECT_EQ(a.heading, b.heading) << where;
  EXPECT_EQ(a.assumptions, b.assumptions) << where;
  EXPECT_EQ(a.explanation, b.explanation) << where;
  EXPECT_EQ(a.solved, b.solved) << where;
  EXPECT_EQ(a.request_text, b.request_text) << where;
}

// The direct road (inputs and shown result taken from the values the texts are written from)
// shows what reading the texts back shows, and leaves the same last result, for the worked example
// of every capability and for forms made from it: a blank row, an unreadable value, an
// out-of-range value, a value in another case, a value with a unit of its own (of the row's kind
// or not), a target, and a value that is not valid UTF-8 (which the direct road leaves to the
// texts); both roads run with the slot still holding the case before's result.
TEST(RunComputation, TheDirectRoadShowsWhatTheTextsReadBackShow) {
  const Model& model = builtin_model_record().model();
  const ModelDocument* doc = &model_document(0);
  auto variants = [](const CapForm& form) {
    std::vector<CapForm> out{form};
    for (std::size_t i = 0; i < form.rows.size(); ++i) {
      // Blank, words, units, and numbers in the forms the explanation shows from their text
      // (leading zeros and signs, exponents, more digits than a float keeps, half way at the
      // sixth digit).
      for (const char* value : {" ", "abc", "-1", "1e400", "LAGGING", "0", "3 kg", "2 km", "007", "+2", "2.50",
                                "1.5e1", "0.30000000000000004", "1.000005", "99999.95"}) {
        CapForm f = form;
        f.rows[i].value = value;
        out.push_back(std::move(f));
      }
    }
    CapForm targeted = form;
    if (!form.rows.empty()) targeted.target = form.rows[0].symbol;
    out.push_back(std::move(targeted));
    // Not UTF-8: short values (the bad byte last or in the middle), and one whose bad byte follows
    // a run of nine ASCII bytes.
    for (const char* value : {"4\xFF", "4\xFF" "5", "123456789\xFF" "0"}) {
      CapForm broken = form;
      if (!form.rows.empty()) broken.rows[0].value = value;
      out.push_back(std::move(broken));
    }
    return out;
  };
  int compared = 0, solved = 0;
  for (const IndexModel& m : model_index())
    for (const IndexTopic& topic : m.topics)
      for (const IndexCap& cap : topic.caps) {
        const std::optional<CapForm> form = build_input_rows(cap.key);
        ASSERT_TRUE(form) << cap.key;
        for (const CapForm& f : variants(*form)) {
          // Both roads start from the slot as the case before left it (a result of another
          // capability or form, or none), which their own results must not show through.
          const std::optional<LastResult> before = last_result_slot();
          const DisplayResult a = run_computation_with(model, doc, f);
          const std::optional<LastResult> slot_a = last_result_slot();
          last_result_slot() = before;
          const DisplayResult b = run_computation_through_text(model, doc, f);
          const std::optional<LastResult>& slot_b = last_result_slot();
          const std::string where = a.request_text;
          expect_same_shown(a, b, where);
          ASSERT_EQ(slot_a.has_value(), slot_b.has_value()) << where;
          if (slot_a) {
            EXPECT_EQ(slot_a->key, slot_b->key) << where;
            EXPECT_EQ(slot_a->ops, slot_b->ops) << where;
            EXPECT_EQ(solve_outcome_json(slot_a->outcome), solve_outcome_json(slot_b->outcome)) << where;
          }
          ++compared;
          solved += a.solved;
        }
      }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(solved, 79);
}

// A record's texts that are not all ASCII: valid UTF-8 is shown as it is, a byte that is not
// UTF-8 (in any text the outcome takes from the record) makes the response unreadable; the direct
// road shows what the texts read back show, either way.
TEST(RunComputation, RecordTextsThatAreNotAsciiShowAsTheTextsReadBack) {
  const std::string key = "energy_three_phase_power";
  const CapForm form = builtin_form(key);
  const ModelDocument* doc = &model_document(0);
  struct Case {
    std::function<void(Pack&, ProcedureSpec&)> edit;
    const char* outcome;
  };
  const Case cases[] = {
      {[](Pack&, ProcedureSpec& s) { s.name += " \xC3\xA9"; }, "SOLVED"},
      {[](Pack&, ProcedureSpec& s) { s.name += "\xFF"; }, "INTERNAL_ERROR"},
      {[](Pack&, ProcedureSpec& s) { s.method += "\xC3"; }, "INTERNAL_ERROR"},
      {[](Pack&, ProcedureSpec& s) { s.outputs.front().meaning += "\xE2\x82"; }, "INTERNAL_ERROR"},
      {[](Pack&, ProcedureSpec& s) { s.assumptions.back() += "\xED\xA0\x80"; }, "INTERNAL_ERROR"},
      {[](Pack& p, ProcedureSpec& s) { p.kinds.at(s.outputs.front().kind).unit += "\x80"; }, "INTERNAL_ERROR"},
      {[](Pack& p, ProcedureSpec& s) { p.kinds.at(s.outputs.back().kind).unit += "\xC3\xA9"; }, "SOLVED"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Model model = builtin_model_record().model();
    ProcedureSpec* spec = nullptr;
    for (ProcedureSpec& s : model.pack.procedures)
      if (s.key == key) spec = &s;
    ASSERT_TRUE(spec);
    cases[i].edit(model.pack, *spec);
    spec->outcome_tail = pack_outcome_tail(*spec, model.pack.kinds);
    spec->input_plan = pack_input_plan(*spec, model.pack.kinds);
    const DisplayResult a = run_computation_with(model, doc, form);
    const std::optional<LastResult> slot_a = last_result_slot();
    const DisplayResult b = run_computation_through_text(model, doc, form);
    EXPECT_EQ(a.outcome, cases[i].outcome) << i;
    expect_same_shown(a, b, std::to_string(i));
    ASSERT_EQ(slot_a.has_value(), last_result_slot().has_value()) << i;
  }

  // The unit of the first output's kind with a byte that is not ASCII at every place of one to
  // seventeen bytes (bit 7 alone decides; four values of it).
  Model model = builtin_model_record().model();
  ProcedureSpec* spec = nullptr;
  for (ProcedureSpec& s : model.pack.procedures)
    if (s.key == key) spec = &s;
  ASSERT_TRUE(spec);
  std::string& unit = model.pack.kinds.at(spec->outputs.front().kind).unit;
  std::vector<std::string> wrong;
  for (std::size_t n = 1; n <= 17; ++n)
    for (std::size_t i = 0; i < n; ++i)
      for (int b : {0x80, 0xBF, 0xC2, 0xFF}) {
        unit = std::string(n, 'W');
        unit[i] = static_cast<char>(b);
        spec->outcome_tail = pack_outcome_tail(*spec, model.pack.kinds);
        const std::string where = std::to_string(n) + " bytes, " + std::to_string(b) + " at " + std::to_string(i);
        if (run_computation_with(model, doc, form).outcome != "INTERNAL_ERROR" ||
            run_computation_through_text(model, doc, form).outcome != "INTERNAL_ERROR")
          wrong.push_back(where);
      }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front();
}

TEST(RunComputation, RowsReadAsTheirLabelsSay) {
  // Synchronous speed: the rotor speed typed as its label asks, in rpm, gives the slip of a motor.
  CapForm speed = builtin_form("energy_synchronous_speed");
  ASSERT_EQ(speed.rows[3].symbol, "n_r");
  EXPECT_EQ(speed.rows[3].unit, "rpm");
  speed.rows[3].value = "1450";
  DisplayResult r = run_computation(builtin_model_record(), speed);
  ASSERT_TRUE(r.solved) << r.message;
  std::vector<std::string> shown;
  for (const DisplayRow& row : r.rows) shown.push_back(row.symbol + "=" + row.exact_text);
  EXPECT_EQ(shown, (std::vector<std::string>{"n_sync_rpm=1500.0", "omega_sync=157.079632679", "n_rotor_rpm=1450.0",
                                             "slip=0.0333333333333", "slip_frequency=1.66666666667"}));

  // The frequency typed with its unit while the unit box holds it: read once.
  CapForm typed = builtin_form("energy_synchronous_speed");
  typed.rows[0].value = "50 Hz";
  DisplayResult t = run_computation(builtin_model_record(), typed);
  ASSERT_TRUE(t.solved) << t.message;
  EXPECT_EQ(t.rows[0].exact_text, "1500.0");

  // Another kind in the value box: refused naming both units, and the last result is dropped.
  typed.rows[0].value = "50 V";
  DisplayResult v = run_computation(builtin_model_record(), typed);
  EXPECT_EQ(v.outcome, "INVALID_INPUT");
  EXPECT_EQ(v.message, "f: the value 50 V is in V, which is not a unit of the same kind as Hz in the unit box.");
  EXPECT_FALSE(v.solved);
  EXPECT_FALSE(last_result_slot());
}

TEST(RunComputation, ARecordOfNoBuiltinModelConsultsNoDocument) {
  const ModelRecord other{"other_model", &model_data, ""};
  const CapForm form = builtin_form("energy_synchronous_speed");
  DisplayResult r = run_computation(other, form);
  ASSERT_TRUE(r.solved) << r.message;
  EXPECT_FALSE(r.explanation);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0], (DisplayRow{"n_sync_rpm", "", "1500", "1500.0", ""}));
  EXPECT_EQ(r.rows[1].symbol, "omega_sync");
  EXPECT_EQ(r.rows[1].exact_text, "157.079632679");
}

// What a capability's explanation is filled from, as the bridge fills it: the sent inputs, and one
// entry per output row with its value (read back from its exact text) and its unit, or the unit the
// output's meaning names; an empty list has no entry.
Json explanation_context(const CapForm& form, const DisplayResult& r) {
  Json inputs;
  compute_request_text(form, &inputs);
  const CapData* cap = model_document(0).caps.find(form.key);
  Json outputs = Json::object();
  for (const DisplayRow& row : r.rows) {
    JsonParseResult v = json_parse(row.exact_text);
    Json value = v.ok() ? std::move(*v.value) : Json::string(row.exact_text);
    if (value.is_array() && value.items().empty()) continue;
    std::string unit = row.unit;
    if (unit.empty() && cap != nullptr)
      for (const Output& o : cap->outputs)
        if (o.symbol == row.symbol) unit = unit_named_in(o.meaning);
    Json entry = Json::object();
    entry.add("value", std::move(value));
    entry.add("unit", Json::string(unit));
    outputs.add(row.symbol, std::move(entry));
  }
  Json context = Json::object();
  context.add("inputs", std::move(inputs));
  context.add("outputs", std::move(outputs));
  return context;
}

// The context with every value replaced by its shown text between the marks \x01 and \x02, and the
// name of its entry ("in:" or "out:" and the symbol) and its unit after the second mark, up to \x03.
Json marked(const Json& context) {
  Json out = Json::object();
  for (const char* part : {"inputs", "outputs"}) {
    Json entries = Json::object();
    for (const auto& [symbol, entry] : context.find(part)->members()) {
      const Json* value = entry.find("value");
      const Json* unit = entry.find("unit");
      const std::string u = unit != nullptr && unit->is_string() ? unit->text() : std::string();
      Json e = Json::object();
      e.add("value", Json::string("\x01" + value_text(*value).value_or("?") + "\x02" + symbol + "|" + u + "\x03"));
      e.add("unit", Json::string(u));
      entries.add(symbol, std::move(e));
    }
    out.add(part, std::move(entries));
  }
  return out;
}

// Every explanation the built-in model shows, for the worked examples, with the optional inputs
// given and with them left out: it is the first of its templates that fills (the standard one
// wherever the computation gives what it names), every placeholder is filled, no list is shown
// empty, and each value that has a unit is followed by that unit once, or by the template's own
// name for it. Where neither template fills, none is shown: the capabilities whose templates name
// an optional input or an output given only for one.
TEST(RunComputation, ShownExplanationsStateEachValueWithItsUnitOnce) {
  // Rows changed from the worked example, in the units the rows start with; each list is one
  // computation with its optional inputs given (the engine takes a slip or a rotor speed, not both).
  using Rows = std::vector<std::pair<const char*, const char*>>;
  const std::map<std::string, std::vector<Rows>> given = {
      {"energy_extraterrestrial_irradiance", {{{"method", "spencer"}, {"solar_constant", "1361"}}}},
      {"energy_air_mass", {{{"model", "kasten1966"}, {"pressure", "85000"}}}},
      {"energy_disc_dni", {{{"pressure", "85000"}}}},
      {"energy_symmetrical_fault", {{{"Vf", "1.05"}, {"Xf", "0.01"}, {"S_base", "100000000"}, {"V_base", "132000"}}}},
      {"energy_slg_fault", {{{"Rf", "0.01"}, {"Xf", "0.02"}, {"Vf", "1.05"}}}},
      {"energy_ll_fault", {{{"Rf", "0.01"}, {"Xf", "0.02"}, {"Vf", "1.05"}}}},
      {"energy_dlg_fault", {{{"Rf", "0.01"}, {"Xf", "0.02"}, {"Vf", "1.05"}}}},
      {"energy_fuel_cell_stack", {{{"utilization", "0.9"}}}},
      {"energy_electrolyser", {{{"faradaic", "0.95"}}}},
      {"energy_short_line", {{{"pf_type", "leading"}}}},
      {"energy_medium_line", {{{"pf_type", "leading"}}}},
      {"energy_long_line", {{{"pf_type", "leading"}}}},
      {"energy_line_parameters", {{{"n_bundle", "2"}, {"spacing", "0.4"}, {"V", "400000"}}}},
      {"energy_synchronous_generator", {{{"pf_type", "leading"}}}},
      {"energy_synchronous_speed", {{{"s", "0.03"}}, {{"n_r", "1450"}}}},
      {"energy_induction_motor", {{{"P_rot", "500"}}}},
      {"energy_newton_load_flow",
       {{{"lines", "1 2 0.02 0.06 0.03; 1 3 0.08 0.24 0.025; 2 3 0.06 0.18 0.02"}, {"loads", "3 0.4 0.15"},
         {"gens", "2 0.5 1.02"}, {"V1", "1.05"}}}},
      {"energy_critical_clearing", {{{"H", "5"}, {"f", "50"}}}},
      {"energy_droop_sharing", {{{"D", "10"}}}},
      {"energy_cell_temperature_faiman", {{{"u0", "30"}, {"u1", "10"}}}},
      {"energy_pvwatts_inverter", {{{"eta_nom", "0.97"}, {"eta_ref", "0.9637"}}}},
      {"energy_iam_ashrae", {{{"b0", "0.04"}}}},
      {"energy_iam_physical", {{{"n", "1.5"}, {"K", "4"}, {"L", "3"}}}},
      {"energy_pvwatts_losses",
       {{{"soiling", "0.02"}, {"shading", "0.03"}, {"snow", "0"}, {"mismatch", "0.02"}, {"wiring", "0.02"},
         {"connections", "0.005"}, {"lid", "0.015"}, {"nameplate_rating", "0.01"}, {"age", "0"}, {"availability", "0.03"}}}},
      {"energy_desoto_parameters", {{{"EgRef", "1.12"}, {"dEgdT", "-0.0002677"}}}},
      {"energy_pv_module_at_conditions", {{{"EgRef", "1.12"}, {"dEgdT", "-0.0002677"}}}},
      {"energy_solar_declination", {{{"method", "spencer"}}}},
      {"energy_equation_of_time", {{{"method", "spencer"}}}},
      {"energy_three_phase_power", {{{"pf_type", "leading"}}}},
      {"energy_transformer_performance", {{{"pf_type", "leading"}}}},
      {"energy_wind_shear_log", {{{"d", "5"}}}},
      {"energy_hub_air_density", {{{"model", "ideal_gas"}}}},
      {"energy_weibull_aep", {{{"hours", "4380"}}}},
  };
  // What the worked examples show where it is not the standard form: the short one (its standard
  // names an optional input or an output given only for one), or none (both do).
  const std::map<std::string, const char*> example_shows = {
      {"energy_slg_fault", "short"},         {"energy_dlg_fault", "short"},
      {"energy_critical_clearing", "short"}, {"energy_newton_load_flow", "short"},
      {"energy_wind_power", "short"},        {"energy_wind_shear_log", "short"},
      {"energy_air_mass", "short"},          {"energy_cell_temperature_faiman", "short"},
      {"energy_synchronous_speed", "none"},  {"energy_iam_ashrae", "none"},
      {"energy_iam_physical", "none"},
  };
  // Words that name a unit: none may follow the unit a value was written with.
  const std::regex unit_word(
      "^ (in )?(W|kW|MW|V|kV|A|Hz|K|J|Pa|VA|var|ohm|rpm|pu|h|s|min|m|kg|%|degrees Celsius|degrees?|watts?|"
      "kilowatts?|volts?|amperes?|amps?|amp-hours|ampere-hours|coulombs?|[Kk]elvin|hertz|ohms?|percent|hours?|"
      "seconds?|minutes?|meters?|metres?|joules?|vars|per unit|\\$ per hour)\\b");

  std::size_t explanations = 0;
  for (const IndexTopic& t : model_index()[0].topics)
    for (const IndexCap& cap : t.caps) {
      const Explain* ex = model_document(0).explain.find(cap.key);
      if (ex == nullptr) continue;
      const CapForm example = builtin_form(cap.key);
      std::vector<std::pair<std::string, CapForm>> forms = {{"worked example", example}};
      CapForm none = example;
      for (InputRow& row : none.rows)
        if (!row.required) row.value.clear();
      forms.emplace_back("optional inputs left out", none);
      if (auto g = given.find(cap.key); g != given.end())
        for (const Rows& rows : g->second) {
          CapForm f = example;
          for (const auto& entered : rows) {
            auto row =
                std::find_if(f.rows.begin(), f.rows.end(), [&](const InputRow& r) { return r.symbol == entered.first; });
            ASSERT_NE(row, f.rows.end()) << cap.key << " " << entered.first;
            row->value = entered.second;
          }
          forms.emplace_back(std::string("optional inputs given: ") + rows.front().first, f);
        }
      for (const auto& [what, form] : forms) {
        SCOPED_TRACE(cap.key + " (" + what + ")");
        const DisplayResult r = run_computation(builtin_model_record(), form);
        ASSERT_TRUE(r.solved) << r.message;
        // The template shown is the first that fills, as rebuilt here; then filled with marked values.
        const Json context = explanation_context(form, r);
        const std::optional<std::string> standard = fill_explanation(*ex->standard_text, context);
        const std::optional<std::string> short_form = fill_explanation(*ex->short_text, context);
        const char* shown = standard ? "standard" : short_form ? "short" : "none";
        if (what == "worked example") {
          const auto e = example_shows.find(cap.key);
          EXPECT_STREQ(shown, e == example_shows.end() ? "standard" : e->second);
        } else if (what != "optional inputs left out") {
          EXPECT_STREQ(shown, "standard") << "with the optional inputs given";
        }
        if (!r.explanation) {
          EXPECT_STREQ(shown, "none");
          continue;
        }
        ++explanations;
        const std::string& text = *r.explanation;
        EXPECT_EQ(text.find_first_of("{}"), std::string::npos) << text;
        EXPECT_EQ(text.find("[]"), std::string::npos) << text;
        const bool is_standard = standard && *standard == text;
        EXPECT_TRUE(is_standard || (!standard && short_form == text)) << text;
        const std::string m = fill_explanation(is_standard ? *ex->standard_text : *ex->short_text, marked(context)).value();
        for (std::size_t at = m.find('\x01'); at != std::string::npos; at = m.find('\x01', at + 1)) {
          const std::size_t name = m.find('\x02', at), end = m.find('\x03', at);
          const std::string entry = m.substr(name + 1, end - name - 1);
          const std::string unit = entry.substr(entry.find('|') + 1);
          const std::string after = m.substr(end + 1);
          // A plain number takes the unit its text gives it (degrees, MW), once.
          std::smatch word;
          std::string rest = after;
          if (!unit.empty() && unit != "1" && rest.substr(0, unit.size() + 1) == " " + unit) {
            rest = rest.substr(unit.size() + 1);
          } else if (std::regex_search(rest, word, unit_word)) {
            rest = word.suffix();  // the template's own word for the unit
          } else {
            EXPECT_TRUE(unit.empty() || unit == "1") << entry << ": a value without its unit in\n" << text;
          }
          EXPECT_FALSE(std::regex_search(rest, unit_word)) << entry << ": a unit written twice in\n" << text;
        }
      }
    }
  EXPECT_GT(explanations, 170u);
}

}  // namespace
