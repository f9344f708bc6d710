// The descriptor stream over the C-runtime layer's descriptors. This
// platform has none, so every operation fails there with error number 22;
// the stream still behaves as the kind demands for a layer that has them.
#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/bio.h"
#include "include/korvane/bio.h"

namespace {

// Wraps a numbered descriptor in a BIO: num holds it, init says that it has been set, and shutdown
// says that the stream must close it. A new stream holds -1 until BIO_C_SET_FD supplies a
// descriptor. Line and string calls go through fd_read and fd_write, which set the retry and
// end-of-file flags that callers and BIO_CTRL_EOF look at afterwards.
constexpr int kSeekSet = 0;
constexpr int kSeekCur = 1;

// Without ownership this does nothing at all: the descriptor stays open and init and flags keep
// their values.
void release(BIO *b) {
  if (b->shutdown) {
    if (b->init) rt_close(b->num);
    b->init = 0;
    b->flags = 0;
  }
}

int fd_new(BIO *b) {
  b->flags = 0;
  b->num = -1;
  b->init = 0;
  return 1;
}

int fd_free(BIO *b) {
  if (b == nullptr) return 0;
  release(b);
  return 1;
}

int fd_read(BIO *b, char *out, int n) {
  if (out == nullptr || n < 0) return 0;
  // A read that returns 0 at the end of the data need not touch the error number. A stale
  // temporary error would then make BIO_fd_should_retry report a retry instead of the end.
  rt_set_errno(0);
  const int ret = rt_read(b->num, out, static_cast<uint32_t>(n));
  BIO_clear_retry_flags(b);
  if (ret <= 0) {
    if (BIO_fd_should_retry(ret))
      BIO_set_retry_read(b);
    else if (ret == 0)
      b->flags |= BIO_FLAGS_IN_EOF;
  }
  return ret;
}

int fd_write(BIO *b, const char *in, int n) {
  if (in == nullptr || n < 0) return 0;
  rt_set_errno(0);
  const int ret = rt_write(b->num, in, static_cast<uint32_t>(n));
  BIO_clear_retry_flags(b);
  if (ret <= 0 && BIO_fd_should_retry(ret)) BIO_set_retry_write(b);
  return ret;
}

int fd_puts(BIO *b, const char *text) {
  if (text == nullptr) return 0;
  return fd_write(b, text, static_cast<int>(std::strlen(text)));
}

int fd_gets(BIO *b, char *buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  int stored = 0;
  while (stored < size - 1) {
    // Reads single bytes because there is nowhere to keep what follows the newline. With size 4
    // and "ab\ncd" waiting, it stores "ab\n", returns 3 and leaves "cd" unread.
    if (fd_read(b, buf + stored, 1) <= 0) break;
    if (buf[stored++] == '\n') break;
  }
  buf[stored] = '\0';
  return stored;
}

long fd_ctrl(BIO *b, int cmd, long num, void *ptr) {
  switch (cmd) {
    case BIO_CTRL_RESET:
      return rt_lseek(b->num, 0, kSeekSet);
    case BIO_C_FILE_SEEK:
      return rt_lseek(b->num, static_cast<int32_t>(num), kSeekSet);
    case BIO_CTRL_INFO:
    case BIO_C_FILE_TELL:
      return rt_lseek(b->num, 0, kSeekCur);
    case BIO_CTRL_EOF:
      return (b->flags & BIO_FLAGS_IN_EOF) ? 1 : 0;
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int32_t>(num);
      return 1;
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    case BIO_C_SET_FD:
      if (ptr == nullptr) return 0;
      // Must run before num and shutdown change, since the old values decide whether the old
      // descriptor is closed.
      release(b);
      b->num = *static_cast<const int *>(ptr);
      b->shutdown = static_cast<int32_t>(num);
      b->init = 1;
      return 1;
    case BIO_C_GET_FD:
      if (!b->init) return -1;
      if (ptr != nullptr) *static_cast<int *>(ptr) = b->num;
      return b->num;
    default:
      return 0;
  }
}

constexpr BIO_METHOD kFdMethod = {
    BIO_TYPE_FD, "file descriptor", bwrite_conv, fd_write, bread_conv, fd_read, fd_puts,
    fd_gets,     fd_ctrl,           fd_new,      fd_free,  nullptr,    nullptr, nullptr,
};

}  // namespace

extern "C" {

const BIO_METHOD *BIO_s_fd(void) { return &kFdMethod; }

BIO *BIO_new_fd(int fd, int close_flag) { return bio_new_with_fd(BIO_s_fd(), fd, close_flag); }

// The C runtime numbers its errors as the task's socket library does, so
// the temporary ones are the same set.
int BIO_fd_non_fatal_error(int err) { return BIO_sock_non_fatal_error(err); }

int BIO_fd_should_retry(int i) {
  // Only 0 and -1 can mean a temporary failure; for other results the error number is not
  // consulted.
  if (i != 0 && i != -1) return 0;
  return BIO_fd_non_fatal_error(rt_get_errno());
}

}  // extern "C"
