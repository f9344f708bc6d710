/*
 * Answers file status requests from dos.library's examine data and turns DOS error codes into C
 * error numbers. rt_stat locks the object and examines it; when the object is in use, it scans the
 * parent directory for the name instead. Both ways end in fill, which builds the record from the
 * examine data and a lock. Failures pass through fail, which sets the error number and gives -1.
 */
#include "runtime/files.h"

#include <cstring>

#include "runtime/library_base.h"
#include "runtime/shared_state.h"
#include "runtime/task_registry.h"
#include "runtime/time.h"
#include "platform/dos/dos.h"

namespace {

constexpr int32_t kENOENT = 2;
constexpr int32_t kEIO = 5;
constexpr int32_t kENOMEM = 12;
constexpr int32_t kEFAULT = 14;
constexpr int32_t kEINVAL = 22;

struct ErrorPair {
  int16_t dos;
  int16_t c;
};

// Looked up in order.
constexpr ErrorPair kDosToErrno[] = {
    {103, 12}, {105, 12}, {114, 22}, {115, 22}, {116, 22}, {117, 22}, {118, 22}, {119, 22},
    {120, 63}, {121, 8},  {202, 16}, {203, 17}, {204, 2},  {205, 2},  {206, 22}, {207, 27},
    {209, 78}, {210, 22}, {211, 9},  {212, 79}, {213, 30}, {214, 30}, {215, 18}, {216, 66},
    {217, 63}, {218, 6},  {220, 63}, {221, 28}, {222, 13}, {223, 13}, {224, 13}, {225, 79},
    {226, 13}, {233, 79}, {235, 8},  {236, 78}, {241, 13}, {304, 4},  {305, 8},
};
static_assert(sizeof kDosToErrno / sizeof kDosToErrno[0] == 39);

int fail(int32_t error_number) {
  rt_set_errno(error_number);
  return -1;
}

// Must run before any other DOS call that could replace the I/O error.
int fail_dos() { return fail(rt_dos_error_to_errno(IDOS->IoErr(IDOS))); }

// Folds ASCII letters only: README matches readme, while accented letters must match exactly.
bool same_name(const char *a, const char *b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  return *a == *b;
}

// Four protection bits (delete, execute, write, read) as r, w, x.
uint32_t rwx_of(uint32_t bits) {
  // Write permission comes from either the write bit (4) or the delete bit (1): bits 0x9, read and
  // delete, give 6.
  return ((bits & 0x8) ? 4u : 0u) | ((bits & 0x5) ? 2u : 0u) | ((bits & 0x2) ? 1u : 0u);
}

uint32_t mode_of(const ExamineData *d) {
  uint32_t type;
  // Links are tested first, so a link is reported as one even when its type also says directory.
  if ((d->Type & (FSOF_LINK | FSOF_ALTLINK)) != 0 || (d->Type & FSO_TYPE_MASK) == FSO_TYPE_SOFTLINK)
    type = RT_S_IFLNK;
  else if ((d->Type & FSO_TYPE_MASK) == FSO_TYPE_DIRECTORY)
    type = RT_S_IFDIR;
  else if ((d->Type & FSO_TYPE_MASK) == FSO_TYPE_PIPE)
    type = RT_S_IFIFO;
  else if ((d->Type & FSO_TYPE_MASK) == FSO_TYPE_SOCKET)
    type = RT_S_IFSOCK;
  else
    type = RT_S_IFREG;
  // The owner's bits are active low, the group's and others' active high.
  uint32_t owner = ~d->Protection & 0xFu;
  // A plain file with Protection 0 has owner bits 0xF and so mode 0x81C0, which becomes 0x83C0
  // once the flag below is added.
  uint32_t mode = type | rwx_of(owner) << 6 | rwx_of(d->Protection >> 8 & 0xFu) << 3 |
                  rwx_of(d->Protection >> 12 & 0xFu);
  if ((owner & 0x5u) != 0) mode |= RT_S_OWNER_MAY_CHANGE;
  return mode;
}

// The lock need not be the object's own: the directory scan passes the parent's, as it serves only
// for the block size and the handler port.
void fill(struct rt_stat *st, const ExamineData *d, BPTR lock) {
  std::memset(st, 0, sizeof *st);
  st->mode = mode_of(d);
  st->ino = 1;
  st->nlink = 1;
  st->uid = d->OwnerUID;
  st->gid = d->OwnerGID;
  st->size = static_cast<uint32_t>(static_cast<uint64_t>(d->FileSize));
  // Object dates are local time; no offset from GMT is applied to them.
  uint32_t t = static_cast<uint32_t>(d->Date.ds_Days) * 86400u + static_cast<uint32_t>(d->Date.ds_Minute) * 60u +
               static_cast<uint32_t>(d->Date.ds_Tick) / TICKS_PER_SECOND + RT_EPOCH_OFFSET;
  st->atime = st->mtime = st->ctime = t;
  uint32_t block = 512;
  InfoData info;
  if (IDOS->Info(IDOS, lock, &info) != DOSFALSE && info.id_BytesPerBlock > 0)
    block = static_cast<uint32_t>(info.id_BytesPerBlock);
  st->blksize = block;
  uint64_t size = d->FileSize > 0 ? static_cast<uint64_t>(d->FileSize) : 0;
  // Rounds up: 1025 bytes in blocks of 512 make 3.
  st->blocks = static_cast<uint32_t>((size + block - 1) / block);
  st->dev = reinterpret_cast<uintptr_t>(reinterpret_cast<FileLock *>(lock)->fl_Port);
}

// The object cannot be locked while another task holds it exclusively, but
// its directory can be scanned for it.
int stat_through_directory(const char *path, struct rt_stat *st) {
  size_t n = std::strlen(path);
  auto *dir = static_cast<char *>(rt_malloc(n + 1));
  if (dir == nullptr) return fail(kENOMEM);
  std::memcpy(dir, path, n + 1);
  *IDOS->PathPart(IDOS, dir) = '\0';
  // Taken from the uncut path: for Work:a/b the copy now holds Work:a and the name is b.
  const char *name = IDOS->FilePart(IDOS, path);
  int result;
  BPTR lock = IDOS->Lock(IDOS, dir, SHARED_LOCK);
  if (lock == ZERO) {
    result = fail_dos();
  } else {
    // Assumed until a match is found, so a scan without one ends as error 2. A match returns 0
    // with that error number still set, so the number means something only after -1.
    result = fail(kENOENT);
    TagItem tags[] = {{EX_LockInput, static_cast<QX_WORD>(lock)}, {TAG_END, 0}};
    if (APTR context = IDOS->ObtainDirContext(IDOS, tags)) {
      while (ExamineData *d = IDOS->ExamineDir(IDOS, context)) {
        if (!same_name(d->Name, name)) continue;
        // The examine data belongs to the directory context, so it is copied out before the
        // context is released.
        fill(st, d, lock);
        result = 0;
        break;
      }
      IDOS->ReleaseDirContext(IDOS, context);
    }
    IDOS->UnLock(IDOS, lock);
  }
  rt_free(dir);
  return result;
}

}  // namespace

extern "C" {

int32_t rt_dos_error_to_errno(int32_t dos_error) {
  for (const ErrorPair &p : kDosToErrno)
    if (p.dos == dos_error) return p.c;
  return kEIO;
}

int rt_stat(const char *path, struct rt_stat *record) {
  rt_system_ready();
  // An odd address is refused before anything is locked.
  if (record == nullptr || (reinterpret_cast<uintptr_t>(record) & 1u) != 0) return fail(kEFAULT);
  if (path == nullptr) return fail(kEFAULT);
  BPTR lock = IDOS->Lock(IDOS, path, SHARED_LOCK);
  if (lock == ZERO) {
    LONG code = IDOS->IoErr(IDOS);
    if (code == ERROR_OBJECT_IN_USE) return stat_through_directory(path, record);
    return fail(rt_dos_error_to_errno(code));
  }
  TagItem tags[] = {{EX_LockInput, static_cast<QX_WORD>(lock)}, {TAG_END, 0}};
  ExamineData *d = IDOS->ExamineObject(IDOS, tags);
  if (d == nullptr) {
    // The error is fetched before UnLock, which may change it.
    int result = fail_dos();
    IDOS->UnLock(IDOS, lock);
    return result;
  }
  fill(record, d, lock);
  IDOS->FreeDosObject(IDOS, DOS_EXAMINEDATA, d);
  IDOS->UnLock(IDOS, lock);
  return 0;
}

int rt_close(int) { return fail(kEINVAL); }
int32_t rt_lseek(int, int32_t, int) { return fail(kEINVAL); }
int32_t rt_read(int, void *, uint32_t) { return fail(kEINVAL); }
int32_t rt_write(int, const void *, uint32_t) { return fail(kEINVAL); }

}  // extern "C"
