// The Model registry and the per-thread module constants.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/model.h"
#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/solar.h"
#include "py/runtime.h"
#include "thread.h"

namespace {

// Two local constant definitions bump one counter whenever their initialiser runs, which lets the
// tests tell a stored result from a fresh computation. The counter is atomic because a second
// thread also runs an initialiser, and each test that reads it sets it to zero first. Later tests
// read real constants, compare the registry's address across threads, run a procedure through its
// pack and feed the model builder wrongly shaped JSON, matching the exact error text.
std::atomic<int> g_counted_inits{0};

struct CountedDef {
  static constexpr const char* name = "COUNTED";
  static PyResult init() {
    ++g_counted_inits;
    return value_new_list({value_float(1.0)});
  }
};

struct FailingDef {
  static constexpr const char* name = "FAILING";
  static PyResult init() {
    ++g_counted_inits;
    return PyErr{PyErrKind::Value, "bad coefficient table"};
  }
};

TEST(ModuleConstants, OneInitialisationPerThreadAndSharedPayloads) {
  g_counted_inits = 0;
  // Holds only while this thread has not yet called get() for CountedDef, so it has to come before
  // the reads below.
  EXPECT_EQ(ModuleConstant<CountedDef>::state(), ConstantState::Uninitialised);
  PyResult a = ModuleConstant<CountedDef>::get();
  PyResult b = ModuleConstant<CountedDef>::get();
  EXPECT_EQ(g_counted_inits, 1);
  EXPECT_EQ(ModuleConstant<CountedDef>::state(), ConstantState::Alive);
  ASSERT_TRUE(a.ok() && b.ok());
  // Copies of a list constant share its payload.
  EXPECT_EQ(a.value().payload(), b.value().payload());

  // Each thread creates its own slot.
  ConstantState seen_in_thread = ConstantState::Alive;
  {
    // The inner block ends the ScopedThread's life before the results are read; the checks below
    // rely on the thread having finished by then.
    ScopedThread t([&] {
      seen_in_thread = ModuleConstant<CountedDef>::state();
      ModuleConstant<CountedDef>::get();
      ModuleConstant<CountedDef>::get();
    });
  }
  EXPECT_EQ(seen_in_thread, ConstantState::Uninitialised);
  // One run on the test's own thread plus one on the spawned thread; the second get() in there
  // adds none.
  EXPECT_EQ(g_counted_inits, 2);
}

TEST(ModuleConstants, AFailedInitialiserIsStoredAndNotRunAgain) {
  g_counted_inits = 0;
  for (int k = 0; k < 3; ++k) {
    PyResult r = ModuleConstant<FailingDef>::get();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, PyErrKind::Value);
    EXPECT_EQ(r.error().message, "bad coefficient table");
  }
  EXPECT_EQ(g_counted_inits, 1);
}

TEST(ModuleConstants, TheModelsConstantsRead) {
  PyResult sqrt3 = sqrt3_get();
  PyResult solar = solar_constant_get();
  ASSERT_TRUE(sqrt3.ok() && solar.ok());
  EXPECT_EQ(sqrt3.value().as_float(), 1.7320508075688772);
  EXPECT_EQ(solar.value().as_float(), 1366.1);
}

TEST(ModelRegistry, BuiltOnceAndSharedByAllThreads) {
  std::vector<const Model*> seen(4, nullptr);
  {
    std::vector<ScopedThread> threads;
    // The vector has its full size beforehand, so each thread writes its own element and needs no
    // lock.
    for (std::size_t k = 0; k < seen.size(); ++k) threads.emplace_back([&seen, k] { seen[k] = &model_data(); });
  }
  for (const Model* m : seen) EXPECT_EQ(m, &model_data());
  const Model& m = model_data();
  EXPECT_EQ(m.pack.model, model_id());
  EXPECT_STREQ(model_id(), "energy_systems");
  ASSERT_TRUE(static_cast<bool>(m.pack.run));
  // The engine reaches the procedures through the pack's run slot.
  ProcInputs inputs{{"f", proc_arg_number(50.0)}, {"poles", proc_arg_integer(4)}};
  RunResult r = m.pack.run("energy_synchronous_speed", inputs);
  ASSERT_TRUE(std::holds_alternative<RunSolved>(r));
  EXPECT_EQ(std::get<RunSolved>(r).outputs.size(), 2u);
}

TEST(ModelRegistry, DamagedModelDataIsAFatalErrorNamingTheLoadersText) {
  try {
    model_build(load_pack_text("[1, 2]"));
    FAIL() << "no error";
  } catch (const ModelDataError& e) {
    EXPECT_STREQ(e.what(), "the bundled model data is valid: \"no kinds\"");
  }
  try {
    // The empty kinds object gets past the check that stopped the first text, so loading goes on
    // to the bare number 5 in the expression's place.
    model_build(load_pack_text("{\"kinds\": {}, \"relations\": [], \"procedures\": [{\"outputs\": [{\"expr\": 5}]}]}"));
    FAIL() << "no error";
  } catch (const ModelDataError& e) {
    EXPECT_STREQ(e.what(), "the bundled model data is valid: \"an expression node must be an object\"");
  }
  // The loader's text is quoted with its special characters escaped.
  EXPECT_EQ(model_data_error_text("a \"b\"\\\n\tc"), "the bundled model data is valid: \"a \\\"b\\\"\\\\\\n\\tc\"");
}

}  // namespace
