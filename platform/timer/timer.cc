/*
 * Performs each timer request inside timer_begin_io, before it returns, and picks the work by the
 * unit number that timer_open stored in the request. A request therefore has to be opened before
 * it is begun or closed. The clock unit pauses or fills in the local time, and the entropy unit
 * copies host random bytes; the interface functions read the clocks without a request. Modes and
 * counters are shared by all callers as atomics, while the pause log is guarded by a mutex.
 */
#include "platform/timer/timer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/common/fault.h"
#include "platform/common/local_clock.h"
#include "platform/common/system_libs.h"

namespace {

std::atomic<int> g_entropy_mode{QX_ENTROPY_NORMAL};
std::atomic<bool> g_waits{true};
std::atomic<long> g_open_clock{0};
std::atomic<long> g_open_entropy{0};
std::atomic<long> g_entropy_reads{0};
std::atomic<long> g_eclock_reads{0};
std::atomic<bool> g_fixed_eclock{false};

// The E-clock ticks at the rate of a PowerPC time base.
constexpr ULONG kEClockHz = 33333333;

constexpr int kPauseLog = 64;
// Allocated once and not destroyed at exit, so a thread that still pauses during static
// destruction finds a working mutex.
std::mutex &g_pause_lock = *new std::mutex;
TimeVal g_pauses[kPauseLog];
// Counts every pause since the last clear, not just the stored ones: after 70 pauses it is 70,
// while g_pauses holds the first 64.
int g_pause_count = 0;

// A unit number kept in the request's unit field; the stand-in needs no
// unit records of its own.
Unit *unit_tag(ULONG unit) { return reinterpret_cast<Unit *>(static_cast<uintptr_t>(unit + 1)); }
// Takes off the one that unit_tag adds, which keeps unit 0 from being stored as a null pointer.
ULONG unit_of(const IORequest *r) {
  return static_cast<ULONG>(reinterpret_cast<uintptr_t>(r->io_Unit) - 1);
}

void get_sys_time(TimerIFace *, TimeVal *dest) {
  if (dest != nullptr) qx_local_clock(&dest->Seconds, &dest->Microseconds);
}

ULONG read_eclock(TimerIFace *, EClockVal *dest) {
  ++g_eclock_reads;
  if (dest != nullptr) {
    uint64_t ticks = 0x123456789ull;
    if (!g_fixed_eclock.load()) {
      struct timespec ts;
      clock_gettime(CLOCK_MONOTONIC, &ts);
      const uint64_t ns = static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
      // A tick at kEClockHz lasts about 30 ns, so one second of 1,000,000,000 ns becomes
      // 33,333,333 ticks.
      ticks = ns / 30u;
    }
    dest->ev_hi = static_cast<ULONG>(ticks >> 32);
    dest->ev_lo = static_cast<ULONG>(ticks);
  }
  return kEClockHz;
}

TimerIFace g_itimer = {QX_IFACE_STD_INIT(TimerIFace, "main"), get_sys_time, read_eclock};

BYTE timer_open(IORequest *req, ULONG unit, ULONG) {
  size_t need = unit == UNIT_MICROHZ ? sizeof(TimeRequest) : sizeof(IOStdReq);
  if (unit != UNIT_MICROHZ && unit != UNIT_ENTROPY) return IOERR_OPENFAIL;
  // The handlers later cast the request to the unit's larger structure, so a request too short for
  // it is refused before the unit is set or a count is raised.
  if (req->io_Message.mn_Length < need) return IOERR_OPENFAIL;
  if (unit == UNIT_ENTROPY && g_entropy_mode.load() == QX_ENTROPY_NO_UNIT) return IOERR_OPENFAIL;
  if (qx_fault_hit(unit == UNIT_MICROHZ ? "timer.OpenDevice(0)" : "timer.OpenDevice(5)"))
    return IOERR_OPENFAIL;
  req->io_Unit = unit_tag(unit);
  ++(unit == UNIT_MICROHZ ? g_open_clock : g_open_entropy);
  return 0;
}

void timer_close(IORequest *req) {
  --(unit_of(req) == UNIT_MICROHZ ? g_open_clock : g_open_entropy);
}

void record_pause(const TimeVal &t) {
  std::lock_guard<std::mutex> g(g_pause_lock);
  if (g_pause_count < kPauseLog) g_pauses[g_pause_count] = t;
  ++g_pause_count;
}

void pause(const TimeVal &t) {
  record_pause(t);
  if (!g_waits.load()) return;
  struct timespec ts;
  // Whole seconds are carried over because nanosleep rejects a tv_nsec of 1,000,000,000 or more: 1
  // s with 2,500,000 microseconds becomes 3 s and 500,000,000 ns.
  ts.tv_sec = static_cast<time_t>(t.Seconds + t.Microseconds / 1000000);
  ts.tv_nsec = static_cast<long>(t.Microseconds % 1000000) * 1000;
  // An interrupted nanosleep writes the remaining time back to ts, so each retry sleeps only what
  // is left.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Fills as much of the buffer as the host gives; getrandom first, the
// random device when the call is missing.
size_t host_random(unsigned char *out, size_t len) {
  size_t got = 0;
  while (got < len) {
    ssize_t n = getrandom(out + got, len - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  // A partial result from getrandom is kept; the device read continues at out + got.
  if (got == len) return got;
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return got;
  while (got < len) {
    ssize_t n = read(fd, out + got, len - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(fd);
  return got;
}

void read_entropy(IOStdReq *req) {
  ++g_entropy_reads;
  req->io_Actual = 0;
  if (req->io_Data == nullptr && req->io_Length != 0) {
    req->io_Req.io_Error = IOERR_BADLENGTH;
    return;
  }
  int mode = g_entropy_mode.load();
  if (mode == QX_ENTROPY_FAIL || qx_fault_hit("timer.ReadEntropy")) {
    req->io_Req.io_Error = TIMERERR_NOENTROPY;
    return;
  }
  // Leaves io_Actual at 0, the buffer untouched and io_Error as it came, so only the count shows
  // that nothing arrived.
  if (mode == QX_ENTROPY_ZERO) return;
  // Half is rounded down: a request for 33 bytes asks the host for 16.
  size_t want = mode == QX_ENTROPY_SHORT ? req->io_Length / 2 : req->io_Length;
  size_t got = host_random(static_cast<unsigned char *>(req->io_Data), want);
  req->io_Actual = static_cast<ULONG>(got);
  // Outside the short mode a partial read is an error, though io_Actual still tells how many bytes
  // landed.
  if (got < want && mode != QX_ENTROPY_SHORT) req->io_Req.io_Error = TIMERERR_NOENTROPY;
}

void timer_begin_io(IORequest *req) {
  ULONG unit = unit_of(req);
  if (unit == UNIT_ENTROPY) {
    if (req->io_Command == CMD_READ || req->io_Command == TR_READENTROPY)
      read_entropy(reinterpret_cast<IOStdReq *>(req));
    else
      req->io_Error = IOERR_NOCMD;
    return;
  }
  auto *tr = reinterpret_cast<TimeRequest *>(req);
  switch (req->io_Command) {
    case TR_ADDREQUEST:
      pause(tr->Time);
      break;
    case TR_GETSYSTIME:
      qx_local_clock(&tr->Time.Seconds, &tr->Time.Microseconds);
      break;
    default:
      req->io_Error = IOERR_NOCMD;
  }
}

const QxSystemDevice g_timer_device = {TIMERNAME, 54, 4, []() { return reinterpret_cast<Interface *>(&g_itimer); },
                                       timer_open, timer_close, timer_begin_io};

}  // namespace

extern "C" {

const struct QxSystemDevice *qx_timer_device(void) { return &g_timer_device; }

void qx_timer_set_entropy_mode(enum QxEntropyMode mode) { g_entropy_mode = mode; }
void qx_timer_set_waits(int on) { g_waits = on != 0; }

long qx_timer_entropy_reads(void) { return g_entropy_reads.load(); }
long qx_timer_eclock_reads(void) { return g_eclock_reads.load(); }
void qx_timer_clear_counts(void) {
  g_entropy_reads = 0;
  g_eclock_reads = 0;
}
void qx_timer_set_fixed_eclock(int on) { g_fixed_eclock = on != 0; }

int qx_timer_pauses(struct TimeVal *out, int max) {
  std::lock_guard<std::mutex> g(g_pause_lock);
  for (int i = 0; i < max && i < g_pause_count && i < kPauseLog; ++i) out[i] = g_pauses[i];
  return g_pause_count;
}

void qx_timer_clear_pauses(void) {
  std::lock_guard<std::mutex> g(g_pause_lock);
  // Resetting the count is enough, since entries at or beyond it are not copied out.
  g_pause_count = 0;
}

long qx_timer_open_requests(ULONG unit) {
  return unit == UNIT_MICROHZ ? g_open_clock.load() : unit == UNIT_ENTROPY ? g_open_entropy.load() : 0;
}

}  // extern "C"
