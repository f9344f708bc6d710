/*
 * Opens the timer device through the exec interface and checks its units, its clock and its waits.
 * A test makes a reply port, allocates a request on it and opens the device with that request,
 * then undoes this in reverse order. The frozen clock and the recorded pauses are shared by the
 * whole process, so tests thaw the one and clear the other.
 */
#include <gtest/gtest.h>

#include "platform/common/local_clock.h"
#include "platform/exec/exec_control.h"
#include "platform/timer/timer.h"

namespace {

ExecIFace *X() { return qx_exec_iface(); }

// Frees the port at the end of its scope, so requests that reply to it must be freed before that.
struct Port {
  MsgPort *p = static_cast<MsgPort *>(X()->AllocSysObject(X(), ASOT_PORT, nullptr));
  ~Port() { X()->FreeSysObject(X(), ASOT_PORT, p); }
};

// Gives null for a size below a plain IORequest or for a missing port.
IORequest *new_request(MsgPort *port, ULONG size) {
  TagItem tags[] = {{ASOIOR_Size, size}, {ASOIOR_ReplyPort, reinterpret_cast<QX_WORD>(port)}, {TAG_END, 0}};
  return static_cast<IORequest *>(X()->AllocSysObject(X(), ASOT_IOREQUEST, tags));
}

TEST(TimerDevice, UnitsAndRequestSizes) {
  long live = qx_exec_live_objects();
  {
    Port port;
    ASSERT_NE(port.p, nullptr);
    EXPECT_EQ(new_request(port.p, sizeof(IORequest) - 1), nullptr);
    EXPECT_EQ(new_request(nullptr, sizeof(TimeRequest)), nullptr);
    struct {
      ULONG unit;
      ULONG size;
      BYTE error;
    } cases[] = {
        {UNIT_MICROHZ, sizeof(TimeRequest), 0},
        {UNIT_ENTROPY, sizeof(IOStdReq), 0},
        {UNIT_MICROHZ, sizeof(IORequest), IOERR_OPENFAIL},  // too short for the unit
        {UNIT_ENTROPY, sizeof(TimeRequest) - 1, IOERR_OPENFAIL},
        {3, sizeof(IOStdReq), IOERR_OPENFAIL},
    };
    for (const auto &c : cases) {
      IORequest *r = new_request(port.p, c.size);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(X()->OpenDevice(X(), TIMERNAME, c.unit, r, 0), c.error) << c.unit << " " << c.size;
      // A failed open leaves nothing to close.
      if (c.error == 0) X()->CloseDevice(X(), r);
      X()->FreeSysObject(X(), ASOT_IOREQUEST, r);
    }
    IORequest *r = new_request(port.p, sizeof(TimeRequest));
    EXPECT_EQ(X()->OpenDevice(X(), "nothing.device", 0, r, 0), IOERR_OPENFAIL);
    X()->FreeSysObject(X(), ASOT_IOREQUEST, r);
  }
  EXPECT_EQ(qx_exec_live_objects(), live);
}

TEST(TimerDevice, SystemTimeThroughInterfaceAndRequest) {
  Port port;
  auto *tr = reinterpret_cast<TimeRequest *>(new_request(port.p, sizeof(TimeRequest)));
  ASSERT_EQ(X()->OpenDevice(X(), TIMERNAME, UNIT_MICROHZ, &tr->Request, 0), 0);
  auto *itimer = reinterpret_cast<TimerIFace *>(
      X()->GetInterface(X(), &tr->Request.io_Device->dd_Library, "main", 1, nullptr));
  ASSERT_NE(itimer, nullptr);
  qx_clock_freeze(123456789, 654321);
  TimeVal tv{};
  itimer->GetSysTime(itimer, &tv);
  EXPECT_EQ(tv.Seconds, 123456789u);
  EXPECT_EQ(tv.Microseconds, 654321u);
  tr->Request.io_Command = TR_GETSYSTIME;
  EXPECT_EQ(X()->DoIO(X(), &tr->Request), 0);
  EXPECT_EQ(tr->Time.Seconds, 123456789u);
  // A command the device doesn't know, expected to come back as IOERR_NOCMD.
  tr->Request.io_Command = 77;
  EXPECT_EQ(X()->DoIO(X(), &tr->Request), IOERR_NOCMD);
  qx_clock_thaw();
  X()->DropInterface(X(), reinterpret_cast<Interface *>(itimer));
  X()->CloseDevice(X(), &tr->Request);
  X()->FreeSysObject(X(), ASOT_IOREQUEST, tr);
}

TEST(TimerDevice, PausesAreRecorded) {
  Port port;
  auto *tr = reinterpret_cast<TimeRequest *>(new_request(port.p, sizeof(TimeRequest)));
  ASSERT_EQ(X()->OpenDevice(X(), TIMERNAME, UNIT_MICROHZ, &tr->Request, 0), 0);
  // Drops pauses recorded earlier, so the count of 1 below belongs to this request.
  qx_timer_clear_pauses();
  tr->Request.io_Command = TR_ADDREQUEST;
  tr->Time = {0, 1000};  // really waits: a millisecond
  EXPECT_EQ(X()->DoIO(X(), &tr->Request), 0);
  TimeVal seen[2];
  ASSERT_EQ(qx_timer_pauses(seen, 2), 1);
  EXPECT_EQ(seen[0].Microseconds, 1000u);
  X()->CloseDevice(X(), &tr->Request);
  X()->FreeSysObject(X(), ASOT_IOREQUEST, tr);
  EXPECT_EQ(qx_timer_open_requests(UNIT_MICROHZ), 0);
}

}  // namespace
