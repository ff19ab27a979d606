#include "lib/model.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <variant>

#include "procedures/dispatch.h"
#include "py/value.h"

const char* model_id() { return MODEL_ID; }

std::string model_data_error_text(std::string_view loader_message) {
  // The loader's text quoted and escaped as the debug form of an error quotes its message:
  // Value("...") without the kind's name and the parentheses.
  std::string debug = error_kind_debug(PyErr{PyErrKind::Value, std::string(loader_message)});
  return "the bundled model data is valid: " + debug.substr(6, debug.size() - 7);
}

namespace {

// The one-time initialisation: the built Model is published through g_ready; a thread that
// arrives while another builds it waits on the mutex. A ModelDataError leaves nothing stored, so
// the next caller runs the initialiser again.
std::atomic<const Model*> g_ready{nullptr};
std::mutex g_build_mutex;
std::optional<Model> g_model;

const Model* proc_init_model() {
  std::lock_guard<std::mutex> lock(g_build_mutex);
  if (!g_model) g_model.emplace(model_build(load_pack()));
  g_ready.store(&*g_model, std::memory_order_release);
  return &*g_model;
}

}  // namespace

Model model_build(PackLoad loaded) {
  if (const std::string* err = std::get_if<std::string>(&loaded)) throw ModelDataError(model_data_error_text(*err));
  Model m{std::move(std::get<Pack>(loaded))};
  m.pack.run = proc_run;
  return m;
}

const Model& model_data() {
  if (const Model* m = g_ready.load(std::memory_order_acquire)) return *m;
  return *proc_init_model();
}
