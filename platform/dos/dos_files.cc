// Buffered files: one buffer per handle holds either read-ahead or pending
// output, never both, so the host position is always the handle's position
// corrected by what the buffer holds.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/fault.h"
#include "platform/dos/dos_internal.h"

namespace qx_dos {
namespace {

constexpr LONG kDefaultBuffer = 2048;

// State behind one BPTR, which is simply this record's address. f_open creates it and f_close
// frees it together with buf.
struct QxFile {
  int fd;
  ObjectKey key;
  // The mode given to claim, kept because unclaim must be called with the same key and mode.
  LONG claim_mode;
  unsigned char *buf;
  size_t cap;
  size_t rpos;  // read-ahead: buf[rpos, rlen) not yet handed out
  size_t rlen;
  size_t wlen;  // pending output: buf[0, wlen)
};

// ZERO becomes a null pointer with the error code already set, so callers need only test for null
// and return.
QxFile *file_of(BPTR file) {
  if (file == ZERO) set_io_err(ERROR_INVALID_LOCK);
  return reinterpret_cast<QxFile *>(file);
}

// write may take fewer bytes than asked, so the loop goes on with the rest until everything is
// out.
bool write_all(int fd, const unsigned char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk instead of looping
      // forever.
      fail_errno(w < 0 ? errno : ENOSPC);
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Writes pending output and gives back unread read-ahead, leaving the host
// position where the handle is.
bool settle(QxFile *f) {
  if (f->wlen > 0) {
    size_t n = f->wlen;
    // Cleared before writing, so output that failed once is not written again by a later flush or
    // close.
    f->wlen = 0;
    if (!write_all(f->fd, f->buf, n)) return false;
  }
  if (f->rlen > f->rpos) {
    auto back = static_cast<off_t>(f->rlen - f->rpos);
    f->rpos = f->rlen = 0;
    // The host has read further than the handle has handed out. With rlen 2048 and rpos 100, it
    // moves back 1948 bytes.
    if (lseek(f->fd, -back, SEEK_CUR) < 0) return fail_errno(errno), false;
  }
  f->rpos = f->rlen = 0;
  return true;
}

// Next byte through the buffer: the byte, -1 at the end, -2 on an error.
int next_byte(QxFile *f) {
  if (f->rpos == f->rlen) {
    // The read below fills the same buffer, so pending output has to leave it first.
    if (f->wlen > 0 && !settle(f)) return -2;
    ssize_t n;
    do n = read(f->fd, f->buf, f->cap);
    while (n < 0 && errno == EINTR);
    if (n < 0) return fail_errno(errno), -2;
    f->rpos = 0;
    f->rlen = static_cast<size_t>(n);
    // Both indexes are now 0, so the next call asks the host again and can see data added since.
    if (n == 0) return -1;
  }
  return f->buf[f->rpos++];
}

size_t read_bytes(QxFile *f, unsigned char *out, size_t want) {
  size_t got = 0;
  if (f->wlen > 0 && !settle(f)) return 0;
  while (got < want) {
    if (f->rpos < f->rlen) {
      size_t n = f->rlen - f->rpos;
      if (n > want - got) n = want - got;
      std::memcpy(out + got, f->buf + f->rpos, n);
      f->rpos += n;
      got += n;
      continue;
    }
    // A request at least as large as the buffer is read straight into the caller's memory. With a
    // 2048-byte buffer and 5000 wanted, the first read goes direct; if it brings 4096, the last
    // 904 come through the buffer.
    unsigned char *into = want - got >= f->cap ? out + got : f->buf;
    size_t len = into == f->buf ? f->cap : want - got;
    ssize_t n = read(f->fd, into, len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail_errno(errno);
      // Bytes already gathered are still returned; the error code tells this short count from the
      // end of the file.
      break;
    }
    if (n == 0) break;
    if (into == f->buf) {
      f->rpos = 0;
      f->rlen = static_cast<size_t>(n);
    } else {
      got += static_cast<size_t>(n);
    }
  }
  return got;
}

size_t write_bytes(QxFile *f, const unsigned char *in, size_t n) {
  // Read-ahead must go back first, or the output would land after bytes the caller has not yet
  // read.
  if (f->rlen > 0 && !settle(f)) return 0;
  if (f->wlen + n > f->cap) {
    // Older output is written before the new bytes so that the file keeps their order. A piece
    // that fills the buffer or more then skips it.
    if (!settle(f)) return 0;
    if (n >= f->cap) return write_all(f->fd, in, n) ? n : 0;
  }
  std::memcpy(f->buf + f->wlen, in, n);
  f->wlen += n;
  return n;
}

bool total_of(ULONG blocklen, ULONG number, size_t *total) {
  // Multiplied in 64 bits so the product cannot wrap before it is compared with the limit.
  uint64_t t = static_cast<uint64_t>(blocklen) * number;
  if (t > SIZE_MAX / 2) return set_io_err(ERROR_OBJECT_TOO_LARGE), false;
  *total = static_cast<size_t>(t);
  return true;
}

}  // namespace
}  // namespace qx_dos

namespace qx_dos_ops {
using namespace qx_dos;

BPTR f_open(DOSIFace *, CONST_STRPTR name, LONG mode, LONG bufsize) {
  if (mode != MODE_OLDFILE && mode != MODE_NEWFILE && mode != MODE_READWRITE) {
    set_io_err(ERROR_ACTION_NOT_KNOWN);
    return ZERO;
  }
  std::string host;
  MsgPort *port;
  if (!resolve(name, &host, &port)) return ZERO;
  if (qx_fault_hit("dos.FOpen")) return set_io_err(ERROR_NO_FREE_STORE), ZERO;
  // The console is the process's own standard output, shared with it:
  // reopening it by name would start over at its beginning.
  const bool console = host == "/dev/stdout";
  // O_TRUNC is left out on purpose: the file is emptied only after the claim succeeds, so one in
  // use keeps its contents.
  int flags = O_RDWR | O_CLOEXEC | (mode == MODE_OLDFILE ? 0 : O_CREAT);
  int fd = console ? fcntl(1, F_DUPFD_CLOEXEC, 0) : open(host.c_str(), flags, 0644);
  // An existing file that refuses writing is opened for reading alone. A directory can get through
  // this way too, and the S_ISDIR test below turns it down.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR) && mode == MODE_OLDFILE)
    fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno), ZERO;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    set_io_err(ERROR_OBJECT_WRONG_TYPE);
    return ZERO;
  }
  // Device and inode identify the file itself, so two paths to it give the same key.
  ObjectKey key{st.st_dev, st.st_ino};
  LONG claim_mode = mode == MODE_NEWFILE && !console ? EXCLUSIVE_LOCK : SHARED_LOCK;
  // From here on each failure must give back the claim as well as close fd.
  if (!claim(key, claim_mode)) {
    close(fd);
    set_io_err(ERROR_OBJECT_IN_USE);
    return ZERO;
  }
  if (mode == MODE_NEWFILE && !console && ftruncate(fd, 0) != 0) {
    fail_errno(errno);
    unclaim(key, claim_mode);
    close(fd);
    return ZERO;
  }
  size_t cap = static_cast<size_t>(bufsize > 0 ? bufsize : kDefaultBuffer);
  auto *f = static_cast<QxFile *>(std::calloc(1, sizeof(QxFile)));
  unsigned char *buf = static_cast<unsigned char *>(std::malloc(cap));
  if (f == nullptr || buf == nullptr) {
    // Either pointer may be null here, which free accepts.
    std::free(f);
    std::free(buf);
    unclaim(key, claim_mode);
    close(fd);
    set_io_err(ERROR_NO_FREE_STORE);
    return ZERO;
  }
  *f = {fd, key, claim_mode, buf, cap, 0, 0, 0};
  ++open_objects;
  return reinterpret_cast<BPTR>(f);
}

LONG f_close(DOSIFace *, BPTR file) {
  QxFile *f = file_of(file);
  if (f == nullptr) return DOSFALSE;
  // A failed flush does not stop the close: the claim, the memory and the count are released
  // anyway, and the handle is gone even when DOSFALSE comes back.
  bool ok = settle(f);
  // A close error is recorded only if settle succeeded, so the first error code survives.
  // fail_errno returns DOSFALSE, which makes ok false.
  if (close(f->fd) != 0 && ok) ok = fail_errno(errno) != DOSFALSE;
  unclaim(f->key, f->claim_mode);
  std::free(f->buf);
  std::free(f);
  --open_objects;
  return ok ? DOSTRUE : DOSFALSE;
}

ULONG f_read(DOSIFace *, BPTR file, APTR block, ULONG blocklen, ULONG number) {
  QxFile *f = file_of(file);
  size_t total;
  if (f == nullptr || blocklen == 0 || !total_of(blocklen, number, &total)) return 0;
  if (block == nullptr) return set_io_err(ERROR_REQUIRED_ARG_MISSING), 0;
  // Only whole blocks count. With 10 bytes left, blocks of 4 and 3 wanted, the answer is 2, though
  // all 10 bytes were copied and the position moved past them.
  return static_cast<ULONG>(read_bytes(f, static_cast<unsigned char *>(block), total) / blocklen);
}

ULONG f_write(DOSIFace *, BPTR file, const void *block, ULONG blocklen, ULONG number) {
  QxFile *f = file_of(file);
  size_t total;
  if (f == nullptr || blocklen == 0 || !total_of(blocklen, number, &total)) return 0;
  if (block == nullptr) return set_io_err(ERROR_REQUIRED_ARG_MISSING), 0;
  return static_cast<ULONG>(write_bytes(f, static_cast<const unsigned char *>(block), total) / blocklen);
}

STRPTR f_gets(DOSIFace *, BPTR file, STRPTR buffer, ULONG size) {
  QxFile *f = file_of(file);
  if (f == nullptr || buffer == nullptr || size == 0) return nullptr;
  ULONG n = 0;
  // Keeps one place for the terminator, so a size of 10 takes at most 9 characters.
  while (n + 1 < size) {
    int c = next_byte(f);
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  // An end or error after some characters still returns them; null means that none were read.
  return n > 0 ? buffer : nullptr;
}

LONG f_flush(DOSIFace *, BPTR file) {
  QxFile *f = file_of(file);
  return f != nullptr && settle(f) ? DOSTRUE : DOSFALSE;
}

int64_t get_file_position(DOSIFace *, BPTR file) {
  QxFile *f = file_of(file);
  if (f == nullptr) return -1;
  if (qx_fault_hit("dos.GetFilePosition")) return set_io_err(ERROR_SEEK_ERROR), -1;
  off_t at = lseek(f->fd, 0, SEEK_CUR);
  if (at < 0) return fail_errno(errno), -1;
  // Unread read-ahead is subtracted and pending output added. After a 2048-byte fill with 100
  // bytes handed out, 2048 - 1948 = 100.
  return static_cast<int64_t>(at) - static_cast<int64_t>(f->rlen - f->rpos) +
         static_cast<int64_t>(f->wlen);
}

LONG change_file_position(DOSIFace *self, BPTR file, int64_t position, LONG mode) {
  QxFile *f = file_of(file);
  // Settling first writes output at its old place and empties the buffer, so no stale bytes are
  // served after the move.
  if (f == nullptr || !settle(f)) return DOSFALSE;
  if (qx_fault_hit("dos.ChangeFilePosition")) return set_io_err(ERROR_SEEK_ERROR), DOSFALSE;
  int64_t from;
  switch (mode) {
    case OFFSET_BEGINNING:
      from = 0;
      break;
    case OFFSET_CURRENT:
      from = get_file_position(self, file);
      break;
    case OFFSET_END:
      from = get_file_size(self, file);
      break;
    default:
      set_io_err(ERROR_ACTION_NOT_KNOWN);
      return DOSFALSE;
  }
  if (from < 0) return DOSFALSE;
  // Rejects a target before the start, such as 10 - 20, and tests the upper limit by subtraction
  // because the sum itself could overflow.
  if ((position < 0 && from + position < 0) || (position > 0 && from > INT64_MAX - position)) {
    set_io_err(ERROR_SEEK_ERROR);
    return DOSFALSE;
  }
  if (lseek(f->fd, static_cast<off_t>(from + position), SEEK_SET) < 0) return fail_errno(errno);
  return DOSTRUE;
}

int64_t get_file_size(DOSIFace *, BPTR file) {
  QxFile *f = file_of(file);
  if (f == nullptr) return -1;
  // fstat cannot see bytes still in the buffer, so pending output is written before the size is
  // taken.
  if (f->wlen > 0 && !settle(f)) return -1;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return fail_errno(errno), -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace qx_dos_ops
