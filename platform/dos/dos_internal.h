// Shared between the dos.library stand-in's files; not seen by anyone else.
#ifndef QUORIX_PLATFORM_DOS_INTERNAL_H
#define QUORIX_PLATFORM_DOS_INTERNAL_H

#include <sys/stat.h>

#include <atomic>
#include <string>

#include "platform/dos/dos.h"

namespace qx_dos {

extern std::atomic<long> open_objects;

// The calling process's error code.
LONG io_err();
void set_io_err(LONG code);
// Sets the error code from a host error number and returns DOSFALSE.
LONG fail_errno(int host_errno);
LONG dos_code_of(int host_errno);
// Names of volumes and variables compare without regard to case.
bool same_name(const char *a, const char *b);

// An AmigaOS path as a host path, and the handler port of its volume;
// false with the error code set when the path names no reachable place.
bool resolve(const char *amiga_path, std::string *host, MsgPort **port);

// Object locks: a shared or exclusive claim on one host object.
struct ObjectKey {
  dev_t dev;
  ino_t ino;
};
bool claim(const ObjectKey &key, LONG mode);
void unclaim(const ObjectKey &key, LONG mode);

struct QxLock {
  FileLock pub;  // first: the BPTR is its address
  std::string host;
  ObjectKey key;
};
QxLock *lock_of(BPTR lock);

// Examine data from a host status; `name` is the object's own name.
ExamineData *examine_data_new(const struct stat &st, const char *name);
void examine_data_fill(ExamineData *d, const struct stat &st);
void examine_data_free(ExamineData *d);

}  // namespace qx_dos

// The interface's operations, wired into it by dos.cc.
namespace qx_dos_ops {
BPTR f_open(DOSIFace *, CONST_STRPTR name, LONG mode, LONG bufsize);
LONG f_close(DOSIFace *, BPTR file);
ULONG f_read(DOSIFace *, BPTR file, APTR block, ULONG blocklen, ULONG number);
ULONG f_write(DOSIFace *, BPTR file, const void *block, ULONG blocklen, ULONG number);
STRPTR f_gets(DOSIFace *, BPTR file, STRPTR buffer, ULONG size);
LONG f_flush(DOSIFace *, BPTR file);
int64_t get_file_position(DOSIFace *, BPTR file);
LONG change_file_position(DOSIFace *, BPTR file, int64_t position, LONG mode);
int64_t get_file_size(DOSIFace *, BPTR file);
BPTR lock(DOSIFace *, CONST_STRPTR name, LONG mode);
void unlock(DOSIFace *, BPTR lock);
ExamineData *examine_object(DOSIFace *, const TagItem *tags);
void free_dos_object(DOSIFace *, ULONG type, APTR object);
APTR obtain_dir_context(DOSIFace *, const TagItem *tags);
ExamineData *examine_dir(DOSIFace *, APTR context);
void release_dir_context(DOSIFace *, APTR context);
LONG info(DOSIFace *, BPTR lock, InfoData *info);
LONG delete_file(DOSIFace *, CONST_STRPTR name);
BPTR create_dir(DOSIFace *, CONST_STRPTR name);
LONG get_var(DOSIFace *, CONST_STRPTR name, STRPTR buffer, LONG size, ULONG flags);
LONG set_var(DOSIFace *, CONST_STRPTR name, CONST_STRPTR value, LONG size, ULONG flags);
LONG delete_var(DOSIFace *, CONST_STRPTR name, ULONG flags);
}  // namespace qx_dos_ops

#endif
