// Seed material from timer.device, through the calling task's own
// requests, so tasks seeding at once share no device state.
#include "runtime/entropy.h"

#include "runtime/shared_state.h"
#include "runtime/task_record.h"
#include "runtime/task_registry.h"
#include "runtime/timer.h"
#include "platform/dos/dos.h"
#include "platform/timer/timer.h"

namespace {

// The calling task's record, or a scratch one whose requests are closed
// when the call is done.
class Requests {
 public:
  Requests() : record_(rt_current_task_record()) {
    if (record_ == nullptr) record_ = &scratch_;
  }
  ~Requests() {
    if (record_ == &scratch_) rt_timer_close(&scratch_);
  }
  Requests(const Requests &) = delete;
  Requests &operator=(const Requests &) = delete;
  task_record *record() { return record_; }
  TimerIFace *timer() { return reinterpret_cast<TimerIFace *>(record_->timer_iface); }

 private:
  task_record scratch_{};
  task_record *record_;
};

}  // namespace

extern "C" {

long rt_entropy_read(unsigned char *out, size_t len) {
  Requests r;
  IOStdReq *req = rt_timer_entropy_request(r.record());
  if (req == nullptr) return -1;
  req->io_Req.io_Command = TR_READENTROPY;
  req->io_Data = out;
  req->io_Length = static_cast<ULONG>(len);
  req->io_Actual = 0;
  if (IExec->DoIO(IExec, &req->io_Req) != 0 || req->io_Req.io_Error != 0) return -1;
  // A device that claims more than it was asked for is not believed.
  const size_t got = req->io_Actual < len ? req->io_Actual : len;
  return static_cast<long>(got);
}

int rt_jitter_available(void) {
  Requests r;
  return rt_timer_clock_request(r.record()) != nullptr;
}

size_t rt_jitter_fill(unsigned char *out, size_t len) {
  Requests r;
  TimeRequest *req = rt_timer_clock_request(r.record());
  if (req == nullptr) return 0;
  TimerIFace *itimer = r.timer();
  size_t filled = 0;
  for (; filled < len; ++filled) {
    req->Request.io_Command = TR_ADDREQUEST;
    req->Time.Seconds = 0;
    req->Time.Microseconds = 1;
    if (IExec->DoIO(IExec, &req->Request) != 0 || req->Request.io_Error != 0) break;
    EClockVal now = {0, 0};
    itimer->ReadEClock(itimer, &now);
    out[filled] = static_cast<unsigned char>(now.ev_lo & 0xffu);
  }
  return filled;
}

int rt_task_moment(uint32_t *identity, uint32_t *seconds, uint32_t *microseconds) {
  Requests r;
  if (rt_timer_clock_request(r.record()) == nullptr) return 0;
  // A dos process is known by its number, which no later process takes
  // over as a task's address can be; a plain task has only its address.
  const Task *self = IExec->FindTask(IExec, nullptr);
  *identity = self->tc_Node.ln_Type == NT_PROCESS ? reinterpret_cast<const Process *>(self)->pr_ProcessID
                                                  : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(self));
  TimerIFace *itimer = r.timer();
  TimeVal sys = {0, 0};
  itimer->GetSysTime(itimer, &sys);
  // Two nonces a task asks for within one tick of the clock would be equal:
  // a task is never given the same moment twice, so a reading at or before
  // the last one given moves on one microsecond past it.
  task_record *rec = r.record();
  if (sys.Seconds < rec->moment_seconds ||
      (sys.Seconds == rec->moment_seconds && sys.Microseconds <= rec->moment_microseconds)) {
    sys.Seconds = rec->moment_seconds;
    sys.Microseconds = rec->moment_microseconds + 1;
    if (sys.Microseconds >= 1000000) {
      ++sys.Seconds;
      sys.Microseconds = 0;
    }
  }
  rec->moment_seconds = sys.Seconds;
  rec->moment_microseconds = sys.Microseconds;
  *seconds = sys.Seconds;
  *microseconds = sys.Microseconds;
  return 1;
}

}  // extern "C"
