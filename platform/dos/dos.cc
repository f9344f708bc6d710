/*
 * Assembles the dos interface table and holds what its operations share. The file, lock and
 * variable operations come from qx_dos_ops, while path parts, the date stamp and the error code
 * vectors are written here. A failing operation turns the host's errno into a dos code and leaves
 * it in a per-thread variable, which the caller then reads through the IoErr vector. Callers reach
 * all of it through qx_dos_main_iface, which hands out the same static table each time.
 */
#include "platform/dos/dos.h"

#include <errno.h>

#include <cstring>

#include "platform/common/fault.h"
#include "platform/common/local_clock.h"
#include "platform/common/system_libs.h"
#include "platform/dos/dos_internal.h"

namespace qx_dos {

// Raised when a file handle is made and lowered when it is closed, so a test can spot handles left
// open.
std::atomic<long> open_objects{0};

namespace {
// One code per thread, so a failure in one thread cannot overwrite the code another is about to
// read.
thread_local LONG t_io_err = 0;
}

LONG io_err() { return t_io_err; }
void set_io_err(LONG code) { t_io_err = code; }

// Several host errors can share one dos code, so the mapping cannot be reversed. An error without
// a case, such as EIO, becomes ERROR_NOT_IMPLEMENTED.
LONG dos_code_of(int e) {
  switch (e) {
    case ENOENT: return ERROR_OBJECT_NOT_FOUND;
    case ENOTDIR: return ERROR_DIR_NOT_FOUND;
    case EEXIST: return ERROR_OBJECT_EXISTS;
    case EBUSY: case ETXTBSY: return ERROR_OBJECT_IN_USE;
    case EISDIR: return ERROR_OBJECT_WRONG_TYPE;
    case EACCES: case EPERM: return ERROR_WRITE_PROTECTED;
    case EROFS: return ERROR_DISK_WRITE_PROTECTED;
    case ENOSPC: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_OBJECT_TOO_LARGE;
    case ENOTEMPTY: return ERROR_DIRECTORY_NOT_EMPTY;
    case EXDEV: return ERROR_RENAME_ACROSS_DEVICES;
    case ENAMETOOLONG: return ERROR_LINE_TOO_LONG;
    case ELOOP: return ERROR_IS_SOFT_LINK;
    case ENOMEM: return ERROR_NO_FREE_STORE;
    case EINTR: return ERROR_BREAK;
    case ESPIPE: case EINVAL: return ERROR_SEEK_ERROR;
    default: return ERROR_NOT_IMPLEMENTED;
  }
}

// Folds ASCII letters only, whatever the host locale.
bool same_name(const char *a, const char *b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  // At least one text has ended here, so equality means both have; "RAM" does not match "RAM2".
  return *a == *b;
}

// Always returns DOSFALSE, so a caller can record the error and fail in one return statement.
LONG fail_errno(int host_errno) {
  set_io_err(dos_code_of(host_errno));
  return DOSFALSE;
}

}  // namespace qx_dos

namespace {

const TagItem *find(const TagItem *t, Tag tag) {
  for (; t != nullptr && t->ti_Tag != TAG_END; ++t)
    if (t->ti_Tag == tag) return t;
  return nullptr;
}

LONG get_seglist_info(DOSIFace *, APTR seglist, const TagItem *tags) {
  LONG answers = 0;
  if (const TagItem *t = find(tags, GSLI_ElfHandle)) {
    // A loaded file's ELF handle is its segment list record itself.
    *reinterpret_cast<APTR *>(t->ti_Data) =
        (seglist != nullptr && !qx_fault_hit("dos.GetSegListInfo")) ? seglist : nullptr;
    // Counted even when the stored handle is null, so the caller must look at the handle as well
    // as the count.
    ++answers;
  }
  return answers;
}

// The file part begins after the last slash or colon.
STRPTR file_part(DOSIFace *, CONST_STRPTR path) {
  if (path == nullptr) return nullptr;
  // Without a separator the whole path is the file part; after a trailing slash the result is the
  // empty text at the end. The result points into the caller's string.
  const char *part = path;
  for (const char *p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == ':') part = p + 1;
  return const_cast<STRPTR>(part);
}

// The directory part ends before the slash that separates the file part,
// or right after the colon of a volume.
STRPTR path_part(DOSIFace *self, CONST_STRPTR path) {
  if (path == nullptr) return nullptr;
  const char *fp = file_part(self, path);
  // For "Work:a/b" the result points at the slash, so cutting there leaves "Work:a". For "Work:b"
  // it points at "b", which keeps the colon.
  if (fp > path && fp[-1] == '/') {
    const char *p = fp - 1;
    // Leading slashes are parent references and belong to the directory.
    if (p == path || p[-1] == '/' || p[-1] == ':') return const_cast<STRPTR>(fp);
    return const_cast<STRPTR>(p);
  }
  return const_cast<STRPTR>(fp);
}

LONG add_part(DOSIFace *, STRPTR dir, CONST_STRPTR file, ULONG size) {
  if (dir == nullptr || file == nullptr) return DOSFALSE;
  if (std::strchr(file, ':') != nullptr) {  // an absolute name replaces the directory
    size_t n = std::strlen(file);
    if (n + 1 > size) return qx_dos::set_io_err(ERROR_LINE_TOO_LONG), DOSFALSE;
    // memmove, since file may lie inside the dir buffer.
    std::memmove(dir, file, n + 1);
    return DOSTRUE;
  }
  size_t d = std::strlen(dir);
  // An empty directory, or one already ending in a slash or colon, takes no extra slash.
  bool sep = d > 0 && dir[d - 1] != '/' && dir[d - 1] != ':';
  size_t n = std::strlen(file);
  // The size must cover the terminator too: "Work:a" and "b" need 6 + 1 + 1 + 1 = 9 bytes. The
  // check comes before any write, so dir is unchanged on failure.
  if (d + (sep ? 1 : 0) + n + 1 > size) return qx_dos::set_io_err(ERROR_LINE_TOO_LONG), DOSFALSE;
  if (sep) dir[d++] = '/';
  std::memcpy(dir + d, file, n + 1);
  return DOSTRUE;
}

struct DateStamp *date_stamp(DOSIFace *, struct DateStamp *ds) {
  if (ds == nullptr) return nullptr;
  ULONG s, us;
  // One reading feeds all three fields, so they cannot disagree at a minute or day boundary. With
  // s = 90061 and us = 500000 the stamp is day 1, minute 61, tick 1 * 50 + 25 = 75.
  qx_local_clock(&s, &us);
  ds->ds_Days = static_cast<LONG>(s / 86400);
  ds->ds_Minute = static_cast<LONG>(s % 86400 / 60);
  ds->ds_Tick = static_cast<LONG>(s % 60 * TICKS_PER_SECOND + us / (1000000 / TICKS_PER_SECOND));
  return ds;
}

LONG io_err(DOSIFace *) { return qx_dos::io_err(); }
LONG set_io_err(DOSIFace *, LONG code) {
  LONG old = qx_dos::io_err();
  qx_dos::set_io_err(code);
  return old;
}

using namespace qx_dos_ops;

// Filled by position, so the order must match the vectors of DOSIFace. The macro supplies the
// interface data and the four standard vectors, with Expunge and Clone left null.
DOSIFace g_idos = {QX_IFACE_STD_INIT(DOSIFace, "main"),
                   get_seglist_info,
                   f_open,
                   f_close,
                   f_read,
                   f_write,
                   f_gets,
                   f_flush,
                   get_file_position,
                   change_file_position,
                   get_file_size,
                   lock,
                   unlock,
                   examine_object,
                   free_dos_object,
                   obtain_dir_context,
                   examine_dir,
                   release_dir_context,
                   info,
                   delete_file,
                   create_dir,
                   path_part,
                   file_part,
                   add_part,
                   date_stamp,
                   io_err,
                   set_io_err,
                   get_var,
                   set_var,
                   delete_var};

}  // namespace

extern "C" struct Interface *qx_dos_main_iface(void) {
  return reinterpret_cast<Interface *>(&g_idos);
}

extern "C" long qx_dos_open_objects(void) { return qx_dos::open_objects.load(); }
