// Seed material from timer.device, through the calling task's own
// requests, so tasks seeding at once share no device state.
#include "runtime/entropy.h"

#include "runtime/task_record.h"
#include "runtime/task_registry.h"
#include "runtime/timer.h"
#include "runtime/shared_state.h"
#include "platform/timer/timer.h"

extern "C" {

long frame_entropy_read(unsigned char *out, size_t len) {
  IOStdReq *req = frame_timer_entropy_request(frame_current_task_record());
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

int frame_jitter_available(void) { return frame_timer_clock_request(frame_current_task_record()) != nullptr; }

int frame_jitter_byte(unsigned char *out) {
  task_record *record = frame_current_task_record();
  TimeRequest *req = frame_timer_clock_request(record);
  if (req == nullptr) return 0;
  req->Request.io_Command = TR_ADDREQUEST;
  req->Time.Seconds = 0;
  req->Time.Microseconds = 1;
  if (IExec->DoIO(IExec, &req->Request) != 0 || req->Request.io_Error != 0) return 0;
  auto *itimer = reinterpret_cast<TimerIFace *>(record->timer_iface);
  EClockVal now = {0, 0};
  itimer->ReadEClock(itimer, &now);
  *out = static_cast<unsigned char>(now.ev_lo & 0xffu);
  return 1;
}

int frame_task_moment(uint32_t *identity, uint32_t *seconds, uint32_t *microseconds) {
  task_record *record = frame_current_task_record();
  if (frame_timer_clock_request(record) == nullptr) return 0;
  // The stand-in's tasks are never dos processes, so the address is
  // what tells them apart.
  *identity = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(IExec->FindTask(IExec, nullptr)));
  auto *itimer = reinterpret_cast<TimerIFace *>(record->timer_iface);
  TimeVal sys = {0, 0};
  itimer->GetSysTime(itimer, &sys);
  *seconds = sys.Seconds;
  *microseconds = sys.Microseconds;
  return 1;
}

}  // extern "C"
