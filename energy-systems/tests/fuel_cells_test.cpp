// The fuel-cell and hydrogen constants: floats with the stated values, read again and again on a
// thread and created afresh on another.
#include <optional>

#include <gtest/gtest.h>

#include "proc_fixture.h"
#include "procedures/fuel_cells.h"
#include "py/runtime.h"

namespace {

using proc_fixture::bits;

struct ConstantRow {
  const char* name;
  PyResult (*get)();
  double value;
};

const ConstantRow kConstants[] = {
    {"FARADAY", faraday_get, 96485.33212}, {"M_H2", m_h2_get, 0.00201588},    {"M_O2", m_o2_get, 0.0319988},
    {"M_H2O", m_h2o_get, 0.01801528},      {"HHV_H2", hhv_h2_get, 285826.0}, {"LHV_H2", lhv_h2_get, 241826.0},
};

// Every constant read twice on the calling thread, each read a float with the stated value; the
// count of reads that were, out of twelve.
std::optional<double> read_all_twice() {
  int right = 0;
  for (const ConstantRow& c : kConstants) {
    for (int k = 0; k < 2; ++k) {
      PyResult r = c.get();
      if (r.ok() && r.value().is(ValueKind::Float) && bits(r.value().as_float()) == bits(c.value)) ++right;
    }
  }
  return right;
}

TEST(FuelCellConstants, FloatsWithTheirValuesOnEveryThread) {
  EXPECT_EQ(read_all_twice(), 12.0);
  // Two more threads, each creating its own slots on its first reads.
  for (const std::optional<double>& got : proc_fixture::read_on_two_threads(read_all_twice)) EXPECT_EQ(got, 12.0);
}

TEST(FuelCellConstants, ArithmeticWithIntsGivesFloats) {
  PyResult twice = value_mul(value_int(2), hhv_h2_get().value());
  ASSERT_TRUE(twice.ok());
  EXPECT_TRUE(twice.value().is(ValueKind::Float));
  EXPECT_EQ(twice.value().as_float(), 571652.0);
}

}  // namespace
