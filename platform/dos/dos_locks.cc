// Locks, object examination, directory scanning and the file system's
// information. A lock is a claim on a host object: many shared claims or
// one exclusive claim, as the file system enforces on the real system.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/common/fault.h"
#include "platform/common/local_clock.h"
#include "platform/dos/dos_internal.h"

namespace qx_dos {
namespace {

// An entry exists only while something is claimed: claim() creates it on first use and unclaim()
// erases it once both fields are back at rest. An exclusive claim and a non-zero shared count
// never stand together.
struct Claims {
  long shared = 0;
  bool exclusive = false;
};
// Neither object is ever deleted, so both outlive static destruction and a late unlock during exit
// still finds them. Hold g_claim_lock for every access to g_claims.
std::mutex &g_claim_lock = *new std::mutex;
std::map<std::pair<dev_t, ino_t>, Claims> &g_claims = *new std::map<std::pair<dev_t, ino_t>, Claims>;

// The owner's bits are set when access is denied, the others when it is allowed. Mode 0754 sets no
// owner bits, 0xA00 for the group's r-x and 0x8000 for the others' r--, so 0x8A00 in all.
ULONG protection_of(mode_t m) {
  ULONG p = 0;
  if ((m & S_IRUSR) == 0) p |= EXDF_NO_READ;
  // The host mode has no delete bit of its own, so the write bit decides both.
  if ((m & S_IWUSR) == 0) p |= EXDF_NO_WRITE | EXDF_NO_DELETE;
  if ((m & S_IXUSR) == 0) p |= EXDF_NO_EXECUTE;
  // Group and others use the same bit order, set when allowed.
  auto allowed = [](bool r, bool w, bool x) {
    return (w ? 0x1u : 0) | (x ? 0x2u : 0) | (w ? 0x4u : 0) | (r ? 0x8u : 0);
  };
  p |= allowed(m & S_IRGRP, m & S_IWGRP, m & S_IXGRP) << 8;
  p |= allowed(m & S_IROTH, m & S_IWOTH, m & S_IXOTH) << 12;
  return p;
}

// The link case needs a status from lstat(), as in examine_dir(), because stat() follows links.
// Device nodes fall through to FSO_TYPE_FILE.
ULONG type_of(mode_t m) {
  if (S_ISLNK(m)) return FSO_TYPE_SOFTLINK;
  if (S_ISDIR(m)) return FSO_TYPE_DIRECTORY;
  if (S_ISFIFO(m)) return FSO_TYPE_PIPE;
  if (S_ISSOCK(m)) return FSO_TYPE_SOCKET;
  return FSO_TYPE_FILE;
}

std::string base_name(const std::string &host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// The context owns `last`, the record most recently handed out by examine_dir(), so the caller
// must not free that record itself.
struct DirContext {
  DIR *dir;
  std::string host;
  ExamineData *last;
};

// The host folder a tag list names, by lock or by path.
bool input_path(const TagItem *tags, std::string *host) {
  // The first input tag decides and later ones are not looked at; a null list counts as an empty
  // one.
  for (const TagItem *t = tags; t != nullptr && t->ti_Tag != TAG_END; ++t) {
    if (t->ti_Tag == EX_LockInput) {
      QxLock *l = lock_of(static_cast<BPTR>(t->ti_Data));
      if (l == nullptr) return false;
      *host = l->host;
      return true;
    }
    if (t->ti_Tag == EX_StringNameInput)
      return resolve(reinterpret_cast<const char *>(t->ti_Data), host, nullptr);
  }
  set_io_err(ERROR_REQUIRED_ARG_MISSING);
  return false;
}

}  // namespace

// Device and inode identify the object, so two paths to one file compete for the same entry. With
// two shared claims held, a third makes the count 3 while an exclusive one is refused. A refusal
// comes at once, without waiting, and leaves the error code to the caller.
bool claim(const ObjectKey &key, LONG mode) {
  std::lock_guard<std::mutex> g(g_claim_lock);
  Claims &c = g_claims[{key.dev, key.ino}];
  if (c.exclusive || (mode == EXCLUSIVE_LOCK && c.shared > 0)) {
    if (!c.exclusive && c.shared == 0) g_claims.erase({key.dev, key.ino});
    return false;
  }
  if (mode == EXCLUSIVE_LOCK)
    c.exclusive = true;
  else
    ++c.shared;
  return true;
}

// The mode must be the one the claim was made with, since it picks which field is undone.
// Releasing an object that has no entry does nothing.
void unclaim(const ObjectKey &key, LONG mode) {
  std::lock_guard<std::mutex> g(g_claim_lock);
  auto it = g_claims.find({key.dev, key.ino});
  if (it == g_claims.end()) return;
  if (mode == EXCLUSIVE_LOCK)
    it->second.exclusive = false;
  else if (it->second.shared > 0)
    --it->second.shared;
  if (!it->second.exclusive && it->second.shared == 0) g_claims.erase(it);
}

// The cast holds only because `pub` is the first member of QxLock. ZERO sets the error code here,
// so callers need only test for null.
QxLock *lock_of(BPTR lock) {
  if (lock == ZERO) set_io_err(ERROR_INVALID_LOCK);
  return reinterpret_cast<QxLock *>(lock);
}

void examine_data_fill(ExamineData *d, const struct stat &st) {
  d->Type = type_of(st.st_mode);
  d->FileSize = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  // The local time is split into days, minutes of the day and ticks of the minute. For 90061
  // seconds that is day 1, minute 61 and one second's worth of ticks, to which the nanoseconds add
  // the fraction.
  ULONG s = qx_local_from_host(static_cast<int64_t>(st.st_mtim.tv_sec));
  d->Date.ds_Days = static_cast<LONG>(s / 86400);
  d->Date.ds_Minute = static_cast<LONG>(s % 86400 / 60);
  d->Date.ds_Tick =
      static_cast<LONG>(s % 60 * TICKS_PER_SECOND + st.st_mtim.tv_nsec / (1000000000 / TICKS_PER_SECOND));
  d->Protection = protection_of(st.st_mode);
  d->OwnerUID = static_cast<ULONG>(st.st_uid);
  d->OwnerGID = static_cast<ULONG>(st.st_gid);
}

// One block: the record, then its name.
ExamineData *examine_data_new(const struct stat &st, const char *name) {
  size_t n = std::strlen(name);
  // The extra byte holds the name's terminator. Record and name share one allocation, so a single
  // free() releases both and Name must never be freed alone.
  auto *d = static_cast<ExamineData *>(std::calloc(1, sizeof(ExamineData) + n + 1));
  if (d == nullptr) return set_io_err(ERROR_NO_FREE_STORE), nullptr;
  d->Name = reinterpret_cast<char *>(d + 1);
  std::memcpy(d->Name, name, n + 1);
  d->Link = nullptr;
  examine_data_fill(d, st);
  ++open_objects;
  return d;
}

void examine_data_free(ExamineData *d) {
  if (d == nullptr) return;
  std::free(d);
  --open_objects;
}

}  // namespace qx_dos

namespace qx_dos_ops {
using namespace qx_dos;

BPTR lock(DOSIFace *, CONST_STRPTR name, LONG mode) {
  // An unknown mode becomes a shared claim instead of an error.
  if (mode != SHARED_LOCK && mode != EXCLUSIVE_LOCK) mode = SHARED_LOCK;
  std::string host;
  MsgPort *port;
  if (!resolve(name, &host, &port)) return ZERO;
  if (qx_fault_hit("dos.Lock")) return set_io_err(ERROR_NO_FREE_STORE), ZERO;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return fail_errno(errno), ZERO;
  ObjectKey key{st.st_dev, st.st_ino};
  // The claim comes after the other checks that can refuse the lock, so none of those returns has
  // a claim to give back.
  if (!claim(key, mode)) return set_io_err(ERROR_OBJECT_IN_USE), ZERO;
  auto *l = new QxLock;
  // The access mode stored here is what unlock() later passes to unclaim(). The inode is cast to
  // LONG in this public field, so claims go by the full `key` instead.
  l->pub = {ZERO, static_cast<LONG>(st.st_ino), mode, port, ZERO};
  l->host = host;
  l->key = key;
  ++open_objects;
  return reinterpret_cast<BPTR>(&l->pub);
}

void unlock(DOSIFace *, BPTR lk) {
  if (lk == ZERO) return;
  QxLock *l = lock_of(lk);
  // The claim is released first because its key and mode live in the record deleted next.
  unclaim(l->key, l->pub.fl_Access);
  delete l;
  --open_objects;
}

ExamineData *examine_object(DOSIFace *, const TagItem *tags) {
  struct stat st;
  std::string host;
  // This pass looks only for a file handle, so one wins over a lock or a name wherever it stands
  // in the list.
  for (const TagItem *t = tags; t != nullptr && t->ti_Tag != TAG_END; ++t) {
    if (t->ti_Tag != EX_FileHandleInput) continue;
    // A file handle's descriptor comes first in its record.
    const int *fd = reinterpret_cast<const int *>(t->ti_Data);
    if (fd == nullptr) return set_io_err(ERROR_INVALID_LOCK), nullptr;
    if (qx_fault_hit("dos.ExamineObject")) return set_io_err(ERROR_NO_FREE_STORE), nullptr;
    if (fstat(*fd, &st) != 0) return fail_errno(errno), nullptr;
    // Only a descriptor is known here, not a path, so the record carries an empty name.
    return examine_data_new(st, "");
  }
  if (!input_path(tags, &host)) return nullptr;
  if (qx_fault_hit("dos.ExamineObject")) return set_io_err(ERROR_NO_FREE_STORE), nullptr;
  if (stat(host.c_str(), &st) != 0) return fail_errno(errno), nullptr;
  return examine_data_new(st, base_name(host).c_str());
}

void free_dos_object(DOSIFace *, ULONG type, APTR object) {
  if (type == DOS_EXAMINEDATA) examine_data_free(static_cast<ExamineData *>(object));
}

APTR obtain_dir_context(DOSIFace *, const TagItem *tags) {
  std::string host;
  if (!input_path(tags, &host)) return nullptr;
  if (qx_fault_hit("dos.ObtainDirContext")) return set_io_err(ERROR_NO_FREE_STORE), nullptr;
  DIR *dir = opendir(host.c_str());
  if (dir == nullptr) {
    // A path that exists but is no folder gets its own code, ahead of the general errno
    // translation.
    if (errno == ENOTDIR) return set_io_err(ERROR_OBJECT_WRONG_TYPE), nullptr;
    return fail_errno(errno), nullptr;
  }
  ++open_objects;
  return new DirContext{dir, host, nullptr};
}

ExamineData *examine_dir(DOSIFace *, APTR context) {
  auto *c = static_cast<DirContext *>(context);
  if (c == nullptr) return set_io_err(ERROR_INVALID_LOCK), nullptr;
  // The previous record dies here, so a caller must copy what it wants to keep before asking for
  // the next entry.
  examine_data_free(c->last);
  c->last = nullptr;
  while (struct dirent *e = readdir(c->dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    // lstat() reports a link as a link, even when its target is gone. An entry whose status cannot
    // be read is skipped and the scan goes on.
    if (lstat((c->host + "/" + e->d_name).c_str(), &st) != 0) continue;
    c->last = examine_data_new(st, e->d_name);
    return c->last;
  }
  set_io_err(ERROR_NO_MORE_ENTRIES);
  return nullptr;
}

void release_dir_context(DOSIFace *, APTR context) {
  auto *c = static_cast<DirContext *>(context);
  if (c == nullptr) return;
  // The last record is counted in open_objects apart from the context, so both have to be given
  // back.
  examine_data_free(c->last);
  closedir(c->dir);
  delete c;
  --open_objects;
}

LONG info(DOSIFace *, BPTR lk, InfoData *out) {
  QxLock *l = lock_of(lk);
  if (l == nullptr || out == nullptr) return DOSFALSE;
  if (qx_fault_hit("dos.Info")) return set_io_err(ERROR_NO_FREE_STORE), DOSFALSE;
  struct stat st;
  if (stat(l->host.c_str(), &st) != 0) return fail_errno(errno);
  // Clearing first makes the fields that are not filled below read as zero.
  std::memset(out, 0, sizeof *out);
  out->id_BytesPerBlock = static_cast<LONG>(st.st_blksize);
  out->id_InUse = DOSTRUE;
  return DOSTRUE;
}

LONG delete_file(DOSIFace *, CONST_STRPTR name) {
  std::string host;
  if (!resolve(name, &host, nullptr)) return DOSFALSE;
  struct stat st;
  // lstat() makes a link stand for itself: the claim is tested on the link and the link is
  // removed, not its target.
  if (lstat(host.c_str(), &st) != 0) return fail_errno(errno);
  // An object somebody holds cannot go away under them.
  if (!claim({st.st_dev, st.st_ino}, EXCLUSIVE_LOCK)) return set_io_err(ERROR_OBJECT_IN_USE), DOSFALSE;
  int rc = S_ISDIR(st.st_mode) ? rmdir(host.c_str()) : unlink(host.c_str());
  // errno is saved at once because the calls inside unclaim() may change it.
  int err = errno;
  unclaim({st.st_dev, st.st_ino}, EXCLUSIVE_LOCK);
  return rc == 0 ? DOSTRUE : fail_errno(err);
}

BPTR create_dir(DOSIFace *self, CONST_STRPTR name) {
  std::string host;
  if (!resolve(name, &host, nullptr)) return ZERO;
  if (qx_fault_hit("dos.CreateDir")) return set_io_err(ERROR_NO_FREE_STORE), ZERO;
  if (mkdir(host.c_str(), 0755) != 0) return fail_errno(errno), ZERO;
  // The new folder comes back exclusively locked, so nobody else can lock it until the caller
  // passes the result to unlock().
  return lock(self, name, EXCLUSIVE_LOCK);
}

}  // namespace qx_dos_ops
