// Allocations of one solve of three-phase power on the full road (request read, solve, response
// written), counted by replacing the global allocation functions of this test program: after a
// first solve has set up the thread's reusable storage, a solve allocates at most 2 times (it
// took 18 while the response was written from a copy of the outcome record and the inputs went
// through a hash map and a dict for the re-run; 9 since they do not; 4 while each request was read
// into a new input list and key text; 2 since it is read into the storage of the one before; 1
// since the argument list's storage is handed from one solve to the next; 0 since the run's
// output list's storage is handed on too).
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "lib/model.h"
#include "road_fixture.h"

namespace {

std::atomic<long> g_allocations{0};

void* counted(std::size_t n, std::size_t align = 0) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  void* p = align ? std::aligned_alloc(align, (n + align - 1) / align * align) : std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

// Every replacement below takes its memory from malloc and gives it back with free. Where GCC
// does not inline `counted` (below -O2) it sees a free of what operator new returned, inlined
// into callers, and takes it for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, std::align_val_t a) { return counted(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return counted(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

TEST(Allocations, ASolveOfThreePhasePowerAllocatesAtMostTwo) {
  const Pack& pack = model_data().pack;
  const std::string request =
      R"({"key":"energy_three_phase_power","inputs":{"VL":"400 V","IL":"50 A","pf":"0.8","connection":"star"},"target":null})";
  std::string response;
  road_fixture::respond(pack, request, response);
  ASSERT_NE(response.find("\"outcome\":\"SOLVED\""), std::string::npos) << response;
  const long before = g_allocations.load();
  road_fixture::respond(pack, request, response);
  const long used = g_allocations.load() - before;
  std::printf("allocations per solve: %ld\n", used);
  EXPECT_LE(used, 2);
}

}  // namespace
