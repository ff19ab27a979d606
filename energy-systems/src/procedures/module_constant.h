// Named constants of the procedure code, one slot per thread.
//
// A constant's slot starts uninitialised in every thread; the first read runs the constant's
// initialiser, stores its result (a value, or the error it produced) and registers the slot's
// release at thread exit; every read returns a copy of the stored result (a list or dict
// constant shares its payload with the stored one). A read while the thread's slots are being
// released is a fatal error. Nothing is shared between threads, so nothing is locked.
//
// A constant is declared by a definition type with a name and an initialiser:
//   struct Sqrt3Def {
//     static constexpr const char* name = "SQRT3";
//     static PyResult init() { return value_float(1.7320508075688772); }
//   };
//   PyResult sqrt3_get() { return ModuleConstant<Sqrt3Def>::get(); }
#pragma once
#include <cstdint>
#include <optional>

#include "py/value.h"

enum class ConstantState : std::uint8_t { Uninitialised, Alive, Destroyed };

// Ends the program: the constant was read while its thread was being torn down.
[[noreturn]] void module_constant_read_after_release(const char* name);

template <class Def>
class ModuleConstant {
 public:
  static PyResult get() {
    if (state_ != ConstantState::Alive) init();
    return *holder().result;
  }
  // The calling thread's state of the slot (for tests).
  static ConstantState state() { return state_; }

 private:
  // The stored result. Its destructor runs at thread exit, after which state_ says Destroyed.
  struct Holder {
    std::optional<PyResult> result;
    ~Holder() {
      state_ = ConstantState::Destroyed;
      result.reset();
    }
  };

  static Holder& holder() {
    static thread_local Holder h;
    return h;
  }

  static void init() {
    if (state_ == ConstantState::Destroyed) module_constant_read_after_release(Def::name);
    holder().result.emplace(Def::init());
    state_ = ConstantState::Alive;
  }

  // Trivially destructible, so it stays readable while the thread's other slots are released.
  static thread_local ConstantState state_;
};

template <class Def>
thread_local ConstantState ModuleConstant<Def>::state_ = ConstantState::Uninitialised;
