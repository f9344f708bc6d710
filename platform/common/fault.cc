/*
 * Decides whether a fallible operation should fail on purpose. qx_fault_hit is the centre: it
 * counts the call if the counting thread made it, then looks for a standing named failure, then
 * takes one step off the armed countdown. The setters keep one bit each in qx_fault_active, so an
 * idle process answers from that single word. g_lock guards the strings, sets and map, while the
 * atomics let the common path skip it. The absent-library set is separate and raises no bit.
 */
#include "platform/common/fault.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

// Successes still to grant; 0 fails the next operation and a negative value means disarmed.
std::atomic<long> g_countdown{-1};
std::atomic<int> g_fired{0};
std::mutex g_lock;
std::string g_last;
std::set<std::string> g_named;
// The size of g_named, written under the lock: every allocation and system
// call asks, and with nothing named the answer needs no lock.
std::atomic<size_t> g_named_count{0};
std::set<std::string> g_absent;
// The counting thread's calls by name; g_counting says whether anyone counts,
// so that with no count running no call takes the lock.
std::atomic<bool> g_counting{false};
std::thread::id g_counted;
std::map<std::string, long> g_counts;

// The parts of qx_fault_active.
constexpr int kArmed = 1;
constexpr int kNamed = 2;
constexpr int kCounting = 4;

// Atomic bit operations are needed because arming and disarming change this word without holding
// g_lock.
void set_active(int part, bool on) {
  if (on)
    __atomic_fetch_or(&qx_fault_active, part, __ATOMIC_SEQ_CST);
  else
    __atomic_fetch_and(&qx_fault_active, ~part, __ATOMIC_SEQ_CST);
}

}  // namespace

extern "C" {

int qx_fault_active = 0;

void qx_fault_arm(long successes) {
  g_fired = 0;
  g_countdown = successes;
  set_active(kArmed, successes >= 0);
}

void qx_fault_disarm(void) {
  g_countdown = -1;
  set_active(kArmed, false);
}

int qx_fault_fired(void) { return g_fired.load(); }

int qx_fault_hit(const char *what) {
  if (QX_FAULT_QUIET()) return 0;
  if (g_counting.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (std::this_thread::get_id() == g_counted) ++g_counts[what];
  }
  // Names are tested before the countdown, so a named failure does not use up an armed success.
  if (g_named_count.load(std::memory_order_acquire) != 0) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_named.count(what) != 0) {
      g_last = what;
      return 1;
    }
  }
  long c = g_countdown.load();
  while (c >= 0) {
    // A failed exchange reloads c and tries again, so just one thread can take the step from 0 to
    // -1. Armed with 2, two calls pass (2 to 1, 1 to 0) and the third fails.
    if (g_countdown.compare_exchange_weak(c, c - 1)) {
      if (c == 0) {
        g_fired = 1;
        std::lock_guard<std::mutex> lock(g_lock);
        g_last = what;
        return 1;
      }
      return 0;
    }
  }
  return 0;
}

const char *qx_fault_last(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_last.c_str();
}

void qx_fault_set(const char *what, int on) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (on)
    g_named.insert(what);
  else
    g_named.erase(what);
  g_named_count.store(g_named.size(), std::memory_order_release);
  // The bit must stay up until the last name is cleared.
  set_active(kNamed, !g_named.empty());
}

int qx_fault_is_set(const char *what) {
  if (g_named_count.load(std::memory_order_acquire) == 0) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  return g_named.count(what) != 0;
}

void qx_fault_count_start(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_counts.clear();
  // A later start from another thread takes over the counting and drops the earlier counts.
  g_counted = std::this_thread::get_id();
  g_counting.store(true, std::memory_order_release);
  set_active(kCounting, true);
}

long qx_fault_count(const char *what) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_counts.find(what);
  return it == g_counts.end() ? 0 : it->second;
}

void qx_fault_count_stop(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_counting.store(false, std::memory_order_release);
  set_active(kCounting, false);
  g_counts.clear();
}

void qx_library_set_present(const char *name, int present) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (present)
    g_absent.erase(name);
  else
    g_absent.insert(name);
}

// Only absent names are stored, so a name never mentioned counts as present.
int qx_library_present(const char *name) {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_absent.count(name) == 0;
}

}  // extern "C"
