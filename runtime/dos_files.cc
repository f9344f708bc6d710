/*
 * Wraps dos.library's buffered file calls for C callers, passing handles through as plain
 * integers. An open makes the system ready and picks the access mode; the calls that take a handle
 * rely on that having been done. The cause of a failure is left in the task's I/O error, so it
 * must be read before another DOS call replaces it.
 */
#include "runtime/dos_files.h"

#include "runtime/shared_state.h"

// Seek origins go to dos.library unconverted, so the header's numbers must equal its own.
static_assert(RT_SEEK_BEGINNING == OFFSET_BEGINNING && RT_SEEK_CURRENT == OFFSET_CURRENT &&
              RT_SEEK_END == OFFSET_END);
static_assert(RT_DOS_ERROR_OBJECT_NOT_FOUND == ERROR_OBJECT_NOT_FOUND);

namespace {

constexpr LONG kFileBuffer = 16384;

BPTR dos(rt_file file) { return static_cast<BPTR>(file); }

}  // namespace

extern "C" {

rt_file rt_file_open(const char *name, const char *mode) {
  rt_system_ready();
  LONG access;
  switch (mode[0]) {
    case 'r': access = MODE_OLDFILE; break;
    case 'w': access = MODE_NEWFILE; break;
    case 'a': access = MODE_READWRITE; break;
    default:
      IDOS->SetIoErr(IDOS, ERROR_ACTION_NOT_KNOWN);
      return 0;
  }
  BPTR file = IDOS->FOpen(IDOS, name, access, kFileBuffer);
  if (file != ZERO && mode[0] == 'a' &&
      (IDOS->GetFilePosition(IDOS, file) < 0 || !IDOS->ChangeFilePosition(IDOS, file, 0, OFFSET_END))) {
    // FClose can change the I/O error, so the cause is saved first and put back afterwards.
    const LONG error = IDOS->IoErr(IDOS);
    IDOS->FClose(IDOS, file);
    IDOS->SetIoErr(IDOS, error);
    return 0;
  }
  return static_cast<rt_file>(file);
}

void rt_file_close(rt_file file) { IDOS->FClose(IDOS, dos(file)); }

// With an element size of 1, the element count returned is a byte count.
uint32_t rt_file_read(rt_file file, void *buffer, uint32_t length) {
  return IDOS->FRead(IDOS, dos(file), buffer, 1, length);
}

uint32_t rt_file_write(rt_file file, const void *data, uint32_t length) {
  return IDOS->FWrite(IDOS, dos(file), data, 1, length);
}

char *rt_file_gets(rt_file file, char *buffer, uint32_t size) {
  // Before version 39 the line read stored one character more than asked.
  if (DOSBase != nullptr && DOSBase->lib_Version < 39) size -= 1;
  // A size of 1 on such a library leaves 0 here, and the buffer is not touched.
  if (size == 0) return nullptr;
  return IDOS->FGets(IDOS, dos(file), buffer, size);
}

void rt_file_flush(rt_file file) { IDOS->FFlush(IDOS, dos(file)); }

int64_t rt_file_position(rt_file file) { return IDOS->GetFilePosition(IDOS, dos(file)); }

int rt_file_seek(rt_file file, int64_t position, int from) {
  return IDOS->ChangeFilePosition(IDOS, dos(file), position, from) ? 1 : 0;
}

int rt_add_part(char *dir, const char *file, uint32_t size) {
  rt_system_ready();
  return IDOS->AddPart(IDOS, dir, file, size) ? 1 : 0;
}

int32_t rt_io_error(void) { return IDOS->IoErr(IDOS); }

void rt_set_io_error(int32_t code) { IDOS->SetIoErr(IDOS, code); }

}  // extern "C"
