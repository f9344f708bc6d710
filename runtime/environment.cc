#include "runtime/environment.h"

#include <cstring>

#include "runtime/library_base.h"
#include "runtime/shared_state.h"
#include "runtime/task_registry.h"
#include "platform/dos/dos.h"

extern "C" char *rt_getenv(const char *name) {
  rt_system_ready();
  task_record *record = rt_current_task_record();
  if (record == nullptr || name == nullptr) return nullptr;
  rt_free(record->env_buffer);
  record->env_buffer = nullptr;
  // GetVar stores at most size - 1 characters: a value that fills that much
  // may have been cut, so it is read again with more room.
  LONG size = 1024;
  char *read_buffer;
  LONG n;
  for (;;) {
    read_buffer = static_cast<char *>(rt_malloc(static_cast<size_t>(size)));
    if (read_buffer == nullptr) return nullptr;
    n = IDOS->GetVar(IDOS, name, read_buffer, size, GVF_BINARY_VAR);
    if (n + 1 < size) break;
    rt_free(read_buffer);
    if (size > 0x7FFFFFFF - 1024) return nullptr;
    size += 1024;
  }
  if (n < 0) {
    rt_free(read_buffer);
    return nullptr;
  }
  auto *value = static_cast<char *>(rt_malloc(static_cast<size_t>(n) + 1));
  if (value != nullptr) {
    std::memcpy(value, read_buffer, static_cast<size_t>(n));
    value[n] = '\0';
  }
  rt_free(read_buffer);
  record->env_buffer = value;
  return value;
}
