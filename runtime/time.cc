/*
 * Turns two local clocks, the DOS date stamp and the timer device, into UTC through one shared
 * conversion. The date stamp path needs no task record. The finer clock and the pause both go
 * through the calling task's clock request, which is opened on first use.
 */
#include "runtime/time.h"

#include "runtime/opener_globals.h"
#include "runtime/shared_state.h"
#include "runtime/task_registry.h"
#include "runtime/timer.h"
#include "platform/dos/dos.h"
#include "platform/timer/timer.h"

namespace {

// Local seconds since 1978 to UTC seconds since 1970, in 32-bit
// arithmetic as the platform keeps seconds.
uint32_t utc_from_local(uint32_t local_seconds) {
  // A negative offset wraps in the unsigned product and still subtracts: -60 minutes becomes 2^32
  // - 3600, so the sum lands one hour earlier.
  auto offset = static_cast<uint32_t>(KRVN_G(rt_crt).gmt_offset) * 60u;
  return local_seconds + RT_EPOCH_OFFSET + offset;
}

}  // namespace

extern "C" {

uint32_t rt_time(uint32_t *out) {
  DateStamp ds = {0, 0, 0};
  // Without dos.library the stamp stays zero and the result is the start of 1978, shifted by the
  // offset.
  if (IDOS != nullptr) IDOS->DateStamp(IDOS, &ds);
  uint32_t local = static_cast<uint32_t>(ds.ds_Days) * 86400u + static_cast<uint32_t>(ds.ds_Minute) * 60u +
                   static_cast<uint32_t>(ds.ds_Tick) / TICKS_PER_SECOND;
  uint32_t now = utc_from_local(local);
  if (out != nullptr) *out = now;
  return now;
}

int rt_gettimeofday(struct rt_timeval *tv, struct rt_timezone *tz) {
  task_record *record = rt_current_task_record();
  if (record == nullptr || rt_timer_clock_request(record) == nullptr) return -1;
  auto *itimer = reinterpret_cast<TimerIFace *>(record->timer_iface);
  TimeVal sys = {0, 0};
  itimer->GetSysTime(itimer, &sys);
  if (tv != nullptr) {
    tv->tv_sec = static_cast<int32_t>(utc_from_local(sys.Seconds));
    tv->tv_usec = static_cast<int32_t>(sys.Microseconds);
  }
  if (tz != nullptr) {
    tz->tz_minuteswest = KRVN_G(rt_crt).gmt_offset;
    tz->tz_dsttime = -1;
  }
  return 0;
}

void rt_sleep(uint64_t milliseconds) {
  TimeRequest *req = rt_timer_clock_request(rt_current_task_record());
  if (req == nullptr) return;
  uint64_t seconds = milliseconds / 1000u;
  req->Request.io_Command = TR_ADDREQUEST;
  // A pause beyond what the request can carry waits as long as it can.
  req->Time.Seconds = seconds > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(seconds);
  // 1500 milliseconds give 1 second and 500000 microseconds.
  req->Time.Microseconds = static_cast<ULONG>(milliseconds % 1000u) * 1000u;
  IExec->DoIO(IExec, &req->Request);
}

}  // extern "C"
