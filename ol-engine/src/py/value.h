// The runtime's dynamic value: a one-byte kind tag with an inline scalar (None, bool, 64-bit int,
// float, complex) or a pointer to a shared payload box whose reference count is plain (values
// never cross threads). Also the error type every runtime operation reports, the result types,
// the container payloads with their borrow states, callables, truth value, the machine-number
// conversions and iteration.
//
// Arbitrary-size integers and rationals (the BigInt and Fraction payloads) are in py/bignum.h;
// the mpf payload is in pympf/mpf.h. This header stays free of heavy includes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Kinds

enum class ValueKind : std::uint8_t {
  None = 0,
  Bool = 1,
  SmallInt = 2,
  BigInt = 3,
  Float = 4,
  Complex = 5,
  Fraction = 6,
  Str = 7,
  List = 8,
  Tuple = 9,
  Dict = 10,
  Set = 11,
  Function = 12,
  Pattern = 13,
  Match = 14,
  Expr = 15,
  Poly = 16,
  Mpf = 17,
};
inline constexpr int VALUE_KIND_COUNT = 18;

// The type name of a kind ("NoneType", "bool", "int" (both integer kinds), "float", "complex",
// "Fraction", "str", "list", "tuple", "dict", "set", "function", "re.Pattern", "re.Match", "Expr",
// "Poly", "mpf").
const char* value_kind_name(ValueKind k);

// ---------------------------------------------------------------------------------------------
// Errors and results

enum class PyErrKind : std::uint8_t { Value, ZeroDivision, Overflow, Type, Key, Index, Unsupported, Other };

struct PyErr {
  PyErrKind kind = PyErrKind::Other;
  std::string message;  // empty for ZeroDivision, Overflow and Index
};

inline PyErr py_err(PyErrKind kind, std::string message = {}) { return PyErr{kind, std::move(message)}; }
inline PyErr value_error(std::string m) { return PyErr{PyErrKind::Value, std::move(m)}; }
inline PyErr type_error(std::string m) { return PyErr{PyErrKind::Type, std::move(m)}; }
inline PyErr unsupported_error(std::string m) { return PyErr{PyErrKind::Unsupported, std::move(m)}; }
inline PyErr zero_division_error() { return PyErr{PyErrKind::ZeroDivision, {}}; }
inline PyErr overflow_error() { return PyErr{PyErrKind::Overflow, {}}; }
inline PyErr index_error() { return PyErr{PyErrKind::Index, {}}; }

// The largest buffer one runtime operation builds for a text, a list or a tuple (16 MiB). An
// operation whose result would be larger fails with memory_error() before it allocates, as Python
// does when the memory runs out, instead of ending the program.
inline constexpr std::size_t SEQ_MAX_BYTES = std::size_t{1} << 24;
// Kind Other "MemoryError": a result beyond SEQ_MAX_BYTES.
inline PyErr memory_error() { return PyErr{PyErrKind::Other, "MemoryError"}; }
// True when `fixed` bytes followed by `count` pieces of `each` bytes stay within SEQ_MAX_BYTES
// (no overflow on the way, whatever the count).
constexpr bool seq_fits(std::uint64_t count, std::size_t each, std::size_t fixed = 0) {
  return fixed <= SEQ_MAX_BYTES && (each == 0 || count <= (SEQ_MAX_BYTES - fixed) / each);
}
// "Value", "ZeroDivision", "Overflow", "Type", "Key", "Index", "Unsupported", "Other".
const char* py_err_kind_name(PyErrKind k);
// Kind Type "unsupported operand for {}" with the operator (or function) text.
PyErr unsupported_operand(std::string_view op);

// The diagnostic form: Type("object is not callable"), Unsupported("work limit"), ZeroDivision ...
std::string error_kind_debug(const PyErr& err);

// A success holding a T, or a PyErr. The error, rare on the paths that matter, lives in a box
// of its own, so that a result is its value and a flag: cheap to return, test and drop.
PyErr* py_err_box(PyErr&& e);
void py_err_unbox(PyErr* e) noexcept;
// An error already in its box, for the out-of-line failure paths of the inline operations (the
// caller then holds no PyErr of its own to drop).
struct PyErrBox {
  PyErr* boxed;
};
// ZeroDivision, boxed.
[[gnu::cold]] PyErrBox zero_division_failure();

template <class T>
class PyRes {
 public:
  PyRes(T v) : ok_(true) { ::new (static_cast<void*>(&v_)) T(std::move(v)); }  // NOLINT: implicit by design
  PyRes(PyErr e) : err_(py_err_box(std::move(e))), ok_(false) {}  // NOLINT
  PyRes(PyErrBox e) : err_(e.boxed), ok_(false) {}  // NOLINT
  PyRes(PyRes&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : ok_(o.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&v_)) T(std::move(o.v_));
    } else {
      err_ = o.err_;
      o.err_ = nullptr;
    }
  }
  PyRes(const PyRes& o) : ok_(o.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&v_)) T(o.v_);
    } else {
      err_ = py_err_box(PyErr(*o.err_));
    }
  }
  PyRes& operator=(PyRes&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &o) {
      this->~PyRes();
      ::new (static_cast<void*>(this)) PyRes(std::move(o));
    }
    return *this;
  }
  PyRes& operator=(const PyRes& o) {
    if (this != &o) {
      PyRes copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  ~PyRes() {
    if (ok_) {
      v_.~T();
    } else if (err_ != nullptr) {
      py_err_unbox(err_);
    }
  }
  bool ok() const { return ok_; }
  T& value() & { return v_; }
  const T& value() const& { return v_; }
  T&& value() && { return std::move(v_); }
  PyErr& error() & { return *err_; }
  const PyErr& error() const& { return *err_; }
  PyErr&& error() && { return std::move(*err_); }

 private:
  union {
    T v_;
    PyErr* err_;
  };
  bool ok_;
};

// Success without a value.
struct PyOk {};
using PyStatus = PyRes<PyOk>;

// Evaluates a PyRes expression; on failure returns its error from the enclosing function (whose
// result type is any PyRes), else declares `var` holding the success value.
#define PY_TRY(var, expr)                                          \
  auto var##_try_ = (expr);                                        \
  if (!var##_try_.ok()) return std::move(var##_try_).error();      \
  auto var = std::move(var##_try_).value()

// ---------------------------------------------------------------------------------------------
// Payloads

// Base of every shared payload box. The count is plain: a payload belongs to one thread.
struct Payload {
  std::size_t refs = 1;
  Payload() = default;
  Payload(const Payload&) = delete;
  Payload& operator=(const Payload&) = delete;
  virtual ~Payload();
};

class Value;
struct PyList;
struct PyTuple;
struct PyDict;
struct PySet;
struct PyCallable;

// Ends the program with "internal error: {what}" on standard error (conflicting borrows and
// other states that only a defect can reach).
[[noreturn]] void py_fatal(const char* what);

// ---------------------------------------------------------------------------------------------
// Value

class Value {
 public:
  Value() noexcept : kind_(ValueKind::None) { u_.c[0] = 0.0, u_.c[1] = 0.0; }
  Value(const Value& o) noexcept : kind_(o.kind_), u_(o.u_) {
    if (boxed()) ++u_.p->refs;
  }
  Value(Value&& o) noexcept : kind_(o.kind_), u_(o.u_) { o.kind_ = ValueKind::None; }
  Value& operator=(const Value& o) noexcept {
    Value t(o);
    swap(t);
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    Value t(std::move(o));
    swap(t);
    return *this;
  }
  ~Value() {
    if (boxed()) release();
  }
  void swap(Value& o) noexcept {
    std::swap(kind_, o.kind_);
    std::swap(u_, o.u_);
  }

  ValueKind kind() const { return kind_; }
  bool is(ValueKind k) const { return kind_ == k; }
  // Bool or SmallInt: the integer (a Bool as 0 or 1).
  bool is_small_int_like() const { return kind_ == ValueKind::Bool || kind_ == ValueKind::SmallInt; }

  // Scalar contents (valid only for the matching kinds).
  bool as_bool() const { return u_.i != 0; }
  std::int64_t as_int() const { return u_.i; }  // Bool or SmallInt
  double as_float() const { return u_.c[0]; }
  double complex_re() const { return u_.c[0]; }
  double complex_im() const { return u_.c[1]; }

  // The payload box (valid only for boxed kinds); T must be the payload type of the kind.
  template <class T>
  T& payload_as() const {
    return *static_cast<T*>(u_.p);
  }
  Payload* payload() const { return boxed() ? u_.p : nullptr; }

  // Str contents.
  std::string_view str() const;
  const std::string& str_string() const;
  // Container payloads (valid only for the matching kind).
  PyList& list() const;
  PyTuple& tuple() const;
  PyDict& dict() const;
  PySet& set() const;
  PyCallable& callable() const;

  // Construction by kind (the value_* functions below are the usual way).
  static Value make_scalar(ValueKind k, std::int64_t i) {
    Value v;
    v.kind_ = k;
    v.u_.i = i;
    return v;
  }
  static Value make_float(double x) {
    Value v;
    v.kind_ = ValueKind::Float;
    v.u_.c[0] = x;
    return v;
  }
  static Value make_complex(double re, double im) {
    Value v;
    v.kind_ = ValueKind::Complex;
    v.u_.c[0] = re;
    v.u_.c[1] = im;
    return v;
  }
  // Takes over one reference to the box.
  static Value adopt(ValueKind k, Payload* p) {
    Value v;
    v.kind_ = k;
    v.u_.p = p;
    return v;
  }

 private:
  static constexpr std::uint32_t BOXED_MASK = ~((1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5));
  bool boxed() const { return (BOXED_MASK >> static_cast<unsigned>(kind_)) & 1u; }
  void release() noexcept;

  ValueKind kind_;
  union U {
    std::int64_t i;
    double c[2];
    Payload* p;
  } u_;
};

using PyResult = PyRes<Value>;

// ---------------------------------------------------------------------------------------------
// Container payloads. Lists, dicts and sets change in place through every holder; reads take a
// read borrow and in-place changes a write borrow (ReadBorrow / WriteBorrow); a conflicting
// borrow is a fatal internal error.

struct PyStr final : Payload {
  std::string text;
  explicit PyStr(std::string t) : text(std::move(t)) {}
};

struct PyList : Payload {
  mutable std::int32_t borrow = 0;  // > 0 readers, -1 one writer
  std::vector<Value> items;
};

// Same record as a list; elements unique by value_eq, in insertion order.
struct PySet final : PyList {};

struct PyTuple final : Payload {
  std::vector<Value> items;
};

struct PyDict final : Payload {
  mutable std::int32_t borrow = 0;
  std::vector<std::pair<Value, Value>> items;  // insertion order; no hash index
};

class ReadBorrow {
 public:
  explicit ReadBorrow(std::int32_t& state) : s_(state) {
    if (s_ < 0) py_fatal("read borrow of a container that is being changed");
    ++s_;
  }
  explicit ReadBorrow(const PyList& l) : ReadBorrow(l.borrow) {}
  explicit ReadBorrow(const PyDict& d) : ReadBorrow(d.borrow) {}
  ReadBorrow(const ReadBorrow&) = delete;
  ReadBorrow& operator=(const ReadBorrow&) = delete;
  ~ReadBorrow() { --s_; }

 private:
  std::int32_t& s_;
};

class WriteBorrow {
 public:
  explicit WriteBorrow(std::int32_t& state) : s_(state) {
    if (s_ != 0) py_fatal("write borrow of a container that is being read or changed");
    s_ = -1;
  }
  explicit WriteBorrow(const PyList& l) : WriteBorrow(l.borrow) {}
  explicit WriteBorrow(const PyDict& d) : WriteBorrow(d.borrow) {}
  WriteBorrow(const WriteBorrow&) = delete;
  WriteBorrow& operator=(const WriteBorrow&) = delete;
  ~WriteBorrow() { s_ = 0; }

 private:
  std::int32_t& s_;
};

// The payload of a function value: called with a borrowed slice of arguments; decides its own
// arity.
struct PyCallable : Payload {
  virtual PyResult call(std::span<const Value> args) = 0;
};

template <class F>
struct PyLambda final : PyCallable {
  F f;
  explicit PyLambda(F fn) : f(std::move(fn)) {}
  PyResult call(std::span<const Value> args) override { return f(args); }
};

inline std::string_view Value::str() const { return static_cast<PyStr*>(u_.p)->text; }
inline const std::string& Value::str_string() const { return static_cast<PyStr*>(u_.p)->text; }
inline PyList& Value::list() const { return *static_cast<PyList*>(u_.p); }
inline PyTuple& Value::tuple() const { return *static_cast<PyTuple*>(u_.p); }
inline PyDict& Value::dict() const { return *static_cast<PyDict*>(u_.p); }
inline PySet& Value::set() const { return *static_cast<PySet*>(u_.p); }
inline PyCallable& Value::callable() const { return *static_cast<PyCallable*>(u_.p); }

// Marks a list, dict or set payload as being walked by a recursive operation of this thread
// (repr, JSON output): `again` is true when the payload is already being walked further up, that
// is when the container holds itself.
class VisitGuard {
 public:
  VisitGuard(std::vector<const Payload*>& active, const Payload* p) : active_(active) {
    for (const Payload* q : active_) again = again || q == p;
    if (!again) active_.push_back(p);
  }
  VisitGuard(const VisitGuard&) = delete;
  VisitGuard& operator=(const VisitGuard&) = delete;
  ~VisitGuard() {
    if (!again) active_.pop_back();
  }
  bool again = false;

 private:
  std::vector<const Payload*>& active_;
};

// ---------------------------------------------------------------------------------------------
// Constructors and copies

inline Value value_none() { return Value(); }
inline Value value_bool(bool b) { return Value::make_scalar(ValueKind::Bool, b ? 1 : 0); }
inline Value value_int(std::int64_t i) { return Value::make_scalar(ValueKind::SmallInt, i); }
inline Value value_float(double x) { return Value::make_float(x); }
inline Value value_complex(double re, double im) { return Value::make_complex(re, im); }

Value value_new_str(std::string_view bytes);
Value value_new_str_owned(std::string&& text);
Value value_new_list(std::vector<Value> items);
Value value_new_tuple(std::vector<Value> items);
Value value_new_dict(std::vector<std::pair<Value, Value>> pairs);  // pairs kept as given
// An empty dict with room for n items, which the caller fills through dict().items before
// anything else sees it.
Value value_new_dict_with_room(std::size_t n);
// A set from elements that are already unique (set_from_iterable removes duplicates).
Value value_new_set(std::vector<Value> unique_items);
Value value_new_float_list(std::span<const double> xs);
// A function value around a shared callable.
Value value_new_callable(PyCallable* adopted);
template <class F>
Value value_new_function(F f) {
  return value_new_callable(new PyLambda<F>(std::move(f)));
}
inline Value value_clone(const Value& v) { return v; }

// ---------------------------------------------------------------------------------------------
// Truth value and conversions

bool value_truthy(const Value& v);

// Bool, SmallInt, BigInt (correctly rounded; Overflow beyond the float range), Float, Fraction
// (nearest float of the ratio), Mpf, Expr (evaluated; Type "Cannot convert expression to float");
// every other kind Type "a number is required".
PyRes<double> value_to_f64(const Value& v);
// Bool, SmallInt; BigInt Unsupported "an integer beyond 64 bits"; others Type "an integer is required".
PyRes<std::int64_t> value_to_i64(const Value& v);

struct ComplexParts {
  double re = 0.0, im = 0.0;
};
// Complex gives its parts; Bool, SmallInt, BigInt, Float, Fraction, Mpf, Expr give
// (value_to_f64, 0.0) when that succeeds; everything else absent.
std::optional<ComplexParts> value_to_complex_opt(const Value& v);

// The payloads' texts for diagnostics: true when v is a Str and its text is `s`.
inline bool value_is_str(const Value& v, std::string_view s) { return v.is(ValueKind::Str) && v.str() == s; }

// ---------------------------------------------------------------------------------------------
// Iteration

// Str: one-character Strs; List, Set (a snapshot under a read borrow), Tuple: the elements;
// Dict: the keys; other kinds Type "object is not iterable".
PyRes<std::vector<Value>> value_iter(const Value& v);

// The state of a for-loop: a live list (elements appended during the loop are visited) or an
// owned vector.
class ValueIter {
 public:
  static ValueIter owned(std::vector<Value> items);
  static ValueIter live_list(Value list);
  std::optional<Value> next();

 private:
  bool live_ = false;
  std::size_t pos_ = 0;
  std::vector<Value> items_;
  Value list_;
};

PyRes<ValueIter> value_for_iter(const Value& v);
inline std::optional<Value> list_iter_next(ValueIter& it) { return it.next(); }
