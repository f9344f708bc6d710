// The per-task timer.device requests: made on first use, kept in the task
// record, closed at the task's clean-up or its opener's last Close.
#include "runtime/timer.h"

#include "runtime/shared_state.h"
#include "runtime/task_record.h"
#include "platform/timer/timer.h"

namespace {

// Both requests of a task share one reply port. `made` tells the caller whether this call created
// it, because a failed open may free only a port that no earlier request uses.
MsgPort *reply_port(task_record *record, bool *made) {
  *made = false;
  if (record->timer_port != nullptr) return static_cast<MsgPort *>(record->timer_port);
  auto *port = static_cast<MsgPort *>(IExec->AllocSysObject(IExec, ASOT_PORT, nullptr));
  *made = port != nullptr;
  return port;
}

// Opens `unit` on a fresh request of `size` bytes. On failure everything
// made here is undone and the record keeps only what it held before.
IORequest *open_request(task_record *record, ULONG unit, ULONG size) {
  bool made_port;
  MsgPort *port = reply_port(record, &made_port);
  if (port == nullptr) return nullptr;
  TagItem tags[] = {{ASOIOR_Size, size}, {ASOIOR_ReplyPort, reinterpret_cast<QX_WORD>(port)}, {TAG_END, 0}};
  auto *req = static_cast<IORequest *>(IExec->AllocSysObject(IExec, ASOT_IOREQUEST, tags));
  // OpenDevice answers 0 on success; `opened` later decides whether the undo path has a device to
  // close.
  bool opened = req != nullptr && IExec->OpenDevice(IExec, TIMERNAME, unit, req, 0) == 0;
  Interface *iface = nullptr;
  // Only the clock unit needs the device's interface, for GetSysTime; failing to get it fails the
  // whole open.
  if (opened && unit == UNIT_MICROHZ)
    iface = IExec->GetInterface(IExec, &req->io_Device->dd_Library, "main", 1, nullptr);
  if (opened && (unit != UNIT_MICROHZ || iface != nullptr)) {
    if (iface != nullptr) record->timer_iface = iface;
    record->timer_port = port;
    return req;
  }
  // Undo runs backwards: the device is closed through the request, so the request must still exist
  // then, and the port goes last because the request names it.
  if (opened) IExec->CloseDevice(IExec, req);
  if (req != nullptr) IExec->FreeSysObject(IExec, ASOT_IOREQUEST, req);
  if (made_port) IExec->FreeSysObject(IExec, ASOT_PORT, port);
  return nullptr;
}

void close_request(APTR *slot) {
  if (*slot == nullptr) return;
  auto *req = static_cast<IORequest *>(*slot);
  IExec->CloseDevice(IExec, req);
  IExec->FreeSysObject(IExec, ASOT_IOREQUEST, req);
  *slot = nullptr;
}

}  // namespace

extern "C" {

struct TimeRequest *rt_timer_clock_request(struct task_record *record) {
  if (record == nullptr) return nullptr;
  // A failed open leaves the slot null, so the next call tries again.
  if (record->clock_request == nullptr)
    record->clock_request = open_request(record, UNIT_MICROHZ, sizeof(TimeRequest));
  return static_cast<TimeRequest *>(record->clock_request);
}

struct IOStdReq *rt_timer_entropy_request(struct task_record *record) {
  if (record == nullptr) return nullptr;
  if (record->entropy_request == nullptr)
    record->entropy_request = open_request(record, UNIT_ENTROPY, sizeof(IOStdReq));
  return static_cast<IOStdReq *>(record->entropy_request);
}

// The order matters: the interface came from the device that the clock request holds open, so it
// is dropped before that request is closed. The port outlives both requests, which reply to it.
// Cleared fields make a second call harmless and let a later request open afresh.
void rt_timer_close(struct task_record *record) {
  if (record == nullptr) return;
  close_request(&record->entropy_request);
  if (record->timer_iface != nullptr) IExec->DropInterface(IExec, record->timer_iface);
  record->timer_iface = nullptr;
  close_request(&record->clock_request);
  if (record->timer_port != nullptr) IExec->FreeSysObject(IExec, ASOT_PORT, record->timer_port);
  record->timer_port = nullptr;
}

}  // extern "C"
