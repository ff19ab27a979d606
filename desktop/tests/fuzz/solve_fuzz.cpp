// Whole computations as the desktop makes them: a capability's input form filled with any texts
// is written as a compute request, solved by the engine with the built-in model, written as the
// compute response and read back for display. Fields: the capability key (a key the pack does not
// have picks one by its bytes), then a value and a unit for each input row in the form's order.
#include <algorithm>
#include <map>

#include "compute/bridge.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "fuzz.h"
#include "lib/model.h"

namespace {

struct Setup {
  const Model* model = nullptr;
  const ModelDocument* doc = nullptr;
  std::map<std::string, CapForm> forms;  // every capability of the pack, with its worked example
};

const Setup& setup() {
  static const Setup s = [] {
    Setup r;
    r.model = &builtin_model_record().model();
    r.doc = &model_document(0);
    for (const ProcedureSpec& p : r.model->pack.procedures)
      if (auto form = build_input_rows(p.key)) r.forms.emplace(p.key, std::move(*form));
    return r;
  }();
  return s;
}

}  // namespace

OL_FUZZ_INIT() { setup(); }

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds;
  for (const auto& [key, form] : setup().forms) {
    std::vector<std::string> fields = {key};
    for (const InputRow& row : form.rows) {
      fields.push_back(row.value);
      fields.push_back(row.unit);
    }
    seeds.push_back(fuzz_join(fields));
  }
  return seeds;
}

OL_FUZZ_TARGET(input) {
  const Setup& s = setup();
  if (s.forms.empty()) return;
  std::vector<std::string_view> f = fuzz_fields(input, 41);
  auto it = s.forms.find(std::string(f[0]));
  if (it == s.forms.end()) {
    std::size_t pick = 0;
    for (unsigned char c : f[0]) pick = pick * 31 + c;
    it = std::next(s.forms.begin(), static_cast<std::ptrdiff_t>(pick % s.forms.size()));
  }
  CapForm form = it->second;
  for (std::size_t k = 0; k < form.rows.size() && 2 * k + 2 < f.size(); ++k) {
    form.rows[k].value = std::string(f[2 * k + 1]);
    form.rows[k].unit = std::string(f[2 * k + 2]);
  }
  DisplayResult r = run_computation_with(*s.model, s.doc, form);
  // The engine's outcomes, and the bridge's own for a request text that does not read back (a
  // value that is not UTF-8).
  static const std::string kCodes[] = {"SOLVED",         "NEEDS_INPUT",  "INVALID_INPUT",
                                       "INTERNAL_ERROR", "OUT_OF_SCOPE", "UNRECOGNIZED_FORMAT"};
  if (std::find(std::begin(kCodes), std::end(kCodes), r.outcome) == std::end(kCodes)) fuzz_fail("an unknown outcome", r.outcome);
  if (r.solved && !r.message.empty()) fuzz_fail("a solved outcome with a message", r.message);
}
