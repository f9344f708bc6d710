// Devices: OpenDevice finds an in-process device by name and lets it open a
// unit on the caller's request; DoIO performs a request and waits for it.
#include <cstring>
#include <mutex>

#include "platform/common/fault.h"
#include "platform/common/system_libs.h"
#include "platform/exec/exec_internal.h"

namespace qx_exec {
namespace {

// Routes requests to devices that live in this process, found by name in a small table. A
// successful open stores the device's base in the request's io_Device, and closing or performing a
// request looks that pointer up in the table again. A request that is not open therefore reaches
// no device. One lock guards the table and the open counts. It is held during a device's open, but
// not while the device closes or performs a request.
struct DeviceEntry {
  const QxSystemDevice *(*describe)(void);
  Library *base;
};

std::mutex &g_device_lock = *new std::mutex;
DeviceEntry g_devices[] = {{qx_timer_device, nullptr}};

// The base is made once and lives for the whole process, as a system
// device stays resident.
Library *device_base(DeviceEntry &e) {
  if (e.base != nullptr) return e.base;
  const QxSystemDevice *d = e.describe();
  // The base has room for a whole Device, because open_device hands it out under that type.
  TagItem tags[] = {{CLT_DataSize, sizeof(Device)}, {TAG_END, 0}};
  Library *lib = create_raw(qx_exec_iface(), tags);
  if (lib == nullptr) return nullptr;
  lib->lib_Node.ln_Name = d->name;
  lib->lib_Version = d->version;
  lib->lib_Revision = d->revision;
  if (d->main_iface != nullptr) {
    Interface *main = d->main_iface();
    main->Data.LibBase = lib;
    add_interface(qx_exec_iface(), lib, main);
  }
  // create_raw counted this base as live. It is never deleted, so it is taken out of the count
  // again and does not look like a leak.
  --live_objects;
  e.base = lib;
  return lib;
}

// Takes the lock itself, which is not recursive, so no caller may hold it already.
const QxSystemDevice *device_of(const IORequest *request) {
  if (request == nullptr || request->io_Device == nullptr) return nullptr;
  std::lock_guard<std::mutex> g(g_device_lock);
  for (DeviceEntry &e : g_devices)
    if (e.base == &request->io_Device->dd_Library) return e.describe();
  return nullptr;
}

}  // namespace

BYTE open_device(ExecIFace *, CONST_STRPTR name, ULONG unit, IORequest *request, ULONG flags) {
  if (request == nullptr) return IOERR_OPENFAIL;
  // Cleared before anything can fail, so a request whose open failed is turned away by
  // close_device and do_io.
  request->io_Device = nullptr;
  request->io_Unit = nullptr;
  if (name == nullptr || qx_fault_hit("exec.OpenDevice")) {
    request->io_Error = IOERR_OPENFAIL;
    return IOERR_OPENFAIL;
  }
  std::lock_guard<std::mutex> g(g_device_lock);
  for (DeviceEntry &e : g_devices) {
    const QxSystemDevice *d = e.describe();
    if (std::strcmp(d->name, name) != 0) continue;
    Library *lib = device_base(e);
    BYTE err = lib != nullptr ? d->open(request, unit, flags) : IOERR_OPENFAIL;
    request->io_Error = err;
    if (err != 0) return err;
    request->io_Device = reinterpret_cast<Device *>(lib);
    ++lib->lib_OpenCnt;
    return 0;
  }
  request->io_Error = IOERR_OPENFAIL;
  return IOERR_OPENFAIL;
}

void close_device(ExecIFace *, IORequest *request) {
  const QxSystemDevice *d = device_of(request);
  if (d == nullptr) return;
  d->close(request);
  {
    std::lock_guard<std::mutex> g(g_device_lock);
    --request->io_Device->dd_Library.lib_OpenCnt;
  }
  request->io_Device = nullptr;
  request->io_Unit = nullptr;
}

BYTE do_io(ExecIFace *, IORequest *request) {
  const QxSystemDevice *d = device_of(request);
  if (d == nullptr) return IOERR_OPENFAIL;
  // An error left by an earlier request must not be returned for this one. The result is read as
  // soon as begin_io returns, so the device has to finish the request inside that call.
  request->io_Error = 0;
  d->begin_io(request);
  return request->io_Error;
}

}  // namespace qx_exec
