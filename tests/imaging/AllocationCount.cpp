/*
 * Replaces every global operator new and delete of the test program with malloc and free. While an
 * AllocationCount lives, each request is counted, the largest size is kept, and a request above
 * the limit fails: the throwing forms throw std::bad_alloc and the nothrow forms answer null. A
 * fill from 0 to 255 is written over each block handed out. The state sits in file-scope atomics,
 * so only one counter can be armed at a time.
 */
#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

// The replaced operators below pair malloc with free; GCC cannot see that through inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<bool> armed(false);
std::atomic<std::size_t> limitBytes(SIZE_MAX);
std::atomic<std::size_t> asked(0);
std::atomic<std::size_t> largestAsked(0);
std::atomic<int> fillByte(-1);

// Counts the request while armed; false when it must fail.
bool allow(std::size_t n) {
  if (!armed.load(std::memory_order_relaxed)) return true;
  asked.fetch_add(1, std::memory_order_relaxed);
  std::size_t seen = largestAsked.load(std::memory_order_relaxed);
  // Raises largestAsked only when n is larger. A failed exchange reloads seen, and the loop ends
  // once n <= seen or the store succeeds.
  while (n > seen && !largestAsked.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
  }
  return n <= limitBytes.load(std::memory_order_relaxed);
}

void* allocate(std::size_t n) {
  if (!allow(n)) return nullptr;
  // malloc(0) may answer null, which would read as a failure and throw, so a zero-size request
  // takes 1 byte.
  void* p = std::malloc(n ? n : 1);
  const int fill = fillByte.load(std::memory_order_relaxed);
  // The fill covers only the n bytes asked for.
  if (p && fill >= 0 && armed.load(std::memory_order_relaxed)) std::memset(p, fill, n);
  return p;
}

void* allocateOrThrow(std::size_t n) {
  void* p = allocate(n);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

// Counters, limit and fill are set before arming, so the first counted request sees them all.
AllocationCount::AllocationCount(std::size_t limit, int fill) {
  asked = 0;
  largestAsked = 0;
  limitBytes = limit;
  fillByte = fill;
  armed = true;
}

AllocationCount::~AllocationCount() {
  // Disarming comes first, so requests made while the limit and fill are reset are neither counted
  // nor refused.
  armed = false;
  limitBytes = SIZE_MAX;
  fillByte = -1;
}

std::size_t AllocationCount::count() const { return asked; }
std::size_t AllocationCount::largest() const { return largestAsked; }

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
