// Environment variables: local ones belong to the calling process (here:
// the calling thread), global ones are the host's environment.
#include <errno.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/fault.h"
#include "platform/dos/dos_internal.h"

namespace qx_dos {
namespace {

// The value is kept with its length, so a binary value may contain zero bytes.
struct LocalVar {
  std::string name;
  std::string value;
};
// Each thread has its own list, which goes away when the thread ends.
thread_local std::vector<LocalVar> t_locals;
thread_local LONG t_last_size = 0;

// The pointer leads into the vector, so it is good only until a variable is added or erased.
LocalVar *find_local(const char *name) {
  for (LocalVar &v : t_locals)
    if (same_name(v.name.c_str(), name)) return &v;
  return nullptr;
}

}  // namespace
}  // namespace qx_dos

namespace qx_dos_ops {
using namespace qx_dos;

// Returns the number of bytes copied, without the terminator, or -1 on failure. A local variable
// hides a global one of the same name, even when its value is empty.
LONG get_var(DOSIFace *, CONST_STRPTR name, STRPTR buffer, LONG size, ULONG flags) {
  t_last_size = size;
  if (name == nullptr || buffer == nullptr || size < 0) return set_io_err(ERROR_REQUIRED_ARG_MISSING), -1;
  if (qx_fault_hit("dos.GetVar")) return set_io_err(ERROR_NO_FREE_STORE), -1;
  const char *value = nullptr;
  size_t len = 0;
  if ((flags & GVF_GLOBAL_ONLY) == 0) {
    if (LocalVar *v = find_local(name)) {
      value = v->value.data();
      len = v->value.size();
    }
  }
  if (value == nullptr && (flags & GVF_LOCAL_ONLY) == 0) {
    value = std::getenv(name);
    if (value != nullptr) len = std::strlen(value);
  }
  if (value == nullptr) return set_io_err(ERROR_OBJECT_NOT_FOUND), -1;
  // Text values end at the first newline: "one\ntwo" yields "one" unless GVF_BINARY_VAR is set.
  if ((flags & GVF_BINARY_VAR) == 0) {
    const void *nl = std::memchr(value, '\n', len);
    if (nl != nullptr) len = static_cast<size_t>(static_cast<const char *>(nl) - value);
  }
  bool term = (flags & GVF_DONT_NULL_TERM) == 0;
  size_t room = static_cast<size_t>(size);
  // One byte is set aside for the terminator. With size 4, "hello" is cut to "hel" plus the zero,
  // 3 is returned and the code is ERROR_LINE_TOO_LONG. Size 0 writes nothing.
  if (term) room = room > 0 ? room - 1 : 0;
  size_t n = len < room ? len : room;
  std::memcpy(buffer, value, n);
  if (term && size > 0) buffer[n] = '\0';
  set_io_err(n < len ? ERROR_LINE_TOO_LONG : 0);
  return static_cast<LONG>(n);
}

LONG set_var(DOSIFace *, CONST_STRPTR name, CONST_STRPTR value, LONG size, ULONG flags) {
  if (name == nullptr || *name == '\0' || value == nullptr) return set_io_err(ERROR_REQUIRED_ARG_MISSING), DOSFALSE;
  if (qx_fault_hit("dos.SetVar")) return set_io_err(ERROR_NO_FREE_STORE), DOSFALSE;
  // A negative size means the value is zero-terminated; otherwise exactly that many bytes are
  // taken, zeros included.
  std::string v = size < 0 ? std::string(value) : std::string(value, static_cast<size_t>(size));
  if (flags & GVF_GLOBAL_ONLY) {
    // The host's environment holds texts: a value stops at its first zero.
    if (setenv(name, v.c_str(), 1) != 0) return fail_errno(errno);
    return DOSTRUE;
  }
  if (LocalVar *l = find_local(name))
    l->value = v;
  else
    t_locals.push_back({name, v});
  return DOSTRUE;
}

// One call removes at most one variable: the global is tried only when no local matched, so
// deleting a local can bring a hidden global back into view.
LONG delete_var(DOSIFace *, CONST_STRPTR name, ULONG flags) {
  if (name == nullptr) return set_io_err(ERROR_REQUIRED_ARG_MISSING), DOSFALSE;
  bool found = false;
  if ((flags & GVF_GLOBAL_ONLY) == 0) {
    for (auto it = t_locals.begin(); it != t_locals.end(); ++it)
      if (same_name(it->name.c_str(), name)) {
        // erase() invalidates the iterator, so the loop must stop here.
        t_locals.erase(it);
        found = true;
        break;
      }
  }
  // unsetenv() also succeeds for a name that is not set, so getenv() has to tell whether there was
  // anything to delete.
  if (!found && (flags & GVF_LOCAL_ONLY) == 0 && std::getenv(name) != nullptr) {
    unsetenv(name);
    found = true;
  }
  if (!found) return set_io_err(ERROR_OBJECT_NOT_FOUND), DOSFALSE;
  return DOSTRUE;
}

}  // namespace qx_dos_ops

// Gives the size last passed to get_var() on the calling thread, recorded even when that call
// failed.
extern "C" LONG qx_dos_last_getvar_size(void) { return qx_dos::t_last_size; }
