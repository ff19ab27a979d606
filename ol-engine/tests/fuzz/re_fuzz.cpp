// The re module: any pattern text compiles or is refused, and any pattern method over any subject
// ends within its budget with a value or an error. Fields: the pattern, the method, the subject,
// the second argument (a typed value: fuzz_value; the repl of sub), a group key for the match
// methods (a typed value).
//
// The inputs run on a worker thread that is replaced after every thousand inputs, so that the
// per-thread pattern cache, which keeps every pattern it has compiled, stays small.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "fuzz.h"
#include "py/re.h"
#include "py/repr.h"
#include "thread.h"

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds;
  for (const auto& row : fixture::read(fuzz_path("../fixtures/re.txt"))) {
    if (row.size() < 6) continue;
    const std::string& op = row[0];
    std::string arg = op == "sub" ? fuzz_str(fixture::unhex(row[4])) : op == "compile" ? "" : "i" + row[4];
    seeds.push_back(fuzz_join({fixture::unhex(row[2]), op, fixture::unhex(row[3]), arg, "i1"}));
  }
  seeds.push_back(fuzz_join({"(?P<x>a)(?P<y>b)?", "match", "ab", "", "sx"}));
  seeds.push_back(fuzz_join({"(a+)+b", "findall", std::string(200, 'a') + "!b", "", ""}));
  return seeds;
}

namespace {

void run(std::string_view input) {
  std::vector<std::string_view> f = fuzz_fields(input, 5);
  auto compiled = re_compile(f[0]);
  if (!compiled.ok()) return;
  const CompiledPattern& p = *compiled.value();
  Value subject = value_new_str(f[2]);
  std::vector<Value> args;
  if (f[1] == "sub") {
    args = {fuzz_value(f[3]), subject};
  } else {
    args = {subject};
    if (!f[3].empty()) args.push_back(fuzz_value(f[3]));
  }
  PyResult r = re_call(p, f[1], args);
  if (!r.ok()) return;
  (void)value_repr(r.value());
  if (!r.value().is(ValueKind::Match)) return;
  const MatchRecord& m = value_match(r.value());
  Value key = fuzz_value(f[4]);
  for (const char* name : {"group", "groups", "groupdict", "start", "end", "span"}) {
    (void)match_method(m, name, {});
    (void)match_method(m, name, std::span<const Value>(&key, 1));
  }
  Value keys[] = {value_int(0), key};
  (void)match_method(m, "group", keys);
}

// A thread that runs one input at a time for the caller, who waits for it.
class Worker {
 public:
  Worker() : thread_([this] { serve(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  bool started() const { return thread_.started(); }
  void run_input(std::string_view input) {
    std::unique_lock<std::mutex> lock(mutex_);
    input_ = input;
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !pending_; });
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_ || quit_; });
      if (quit_) return;
      run(input_);
      pending_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string_view input_;
  bool pending_ = false, quit_ = false;
  ScopedThread thread_;  // last: started once the members it uses exist
};

}  // namespace

OL_FUZZ_TARGET(input) {
  static std::unique_ptr<Worker> worker;
  static unsigned served = 0;
  if (!worker || ++served % 1000 == 0) worker = std::make_unique<Worker>();
  if (worker->started()) {
    worker->run_input(input);
  } else {
    run(input);
  }
}
