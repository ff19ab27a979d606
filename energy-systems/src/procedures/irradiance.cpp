#include "procedures/irradiance.h"

#include "procedures/module_constant.h"

namespace {

struct SolarConstantDef {
  static constexpr const char* name = "SOLAR_CONSTANT";
  static PyResult init() { return value_float(1366.1); }
};

}  // namespace

PyResult solar_constant_get() { return ModuleConstant<SolarConstantDef>::get(); }
