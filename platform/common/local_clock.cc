/*
 * Gives local time as seconds and microseconds, either from the host's real-time clock or from
 * values fixed by a freeze.
 */
#include "platform/common/local_clock.h"

#include <time.h>

#include <atomic>

#include "platform/timezone/timezone.h"

namespace {
std::atomic<bool> g_frozen{false};
std::atomic<ULONG> g_frozen_seconds{0};
std::atomic<ULONG> g_frozen_micros{0};
}  // namespace

extern "C" {

ULONG qx_local_from_host(int64_t host_seconds) {
  // The offset is in minutes: with 60, host second 252464400 gives 252464400 - 3600 - 252460800 =
  // 0.
  int64_t local = host_seconds - static_cast<int64_t>(qx_timezone_utc_offset()) * 60 - QX_EPOCH_1978;
  return static_cast<ULONG>(local);
}

void qx_local_clock(ULONG *seconds, ULONG *micros) {
  if (g_frozen.load()) {
    *seconds = g_frozen_seconds.load();
    *micros = g_frozen_micros.load();
    return;
  }
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  *seconds = qx_local_from_host(static_cast<int64_t>(ts.tv_sec));
  *micros = static_cast<ULONG>(ts.tv_nsec / 1000);
}

void qx_clock_freeze(ULONG seconds, ULONG micros) {
  g_frozen_seconds = seconds;
  g_frozen_micros = micros;
  // Raised last, so a reader that sees the flag finds both values stored.
  g_frozen = true;
}

void qx_clock_thaw(void) { g_frozen = false; }

}  // extern "C"
