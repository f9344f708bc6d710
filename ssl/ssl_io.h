// What the connection's I/O front ends share: the internal read, peek and
// write every public form and the filter stream go through, the job
// wrapper that runs a method slot in an asynchronous job, and the tests of
// a connection's state the front ends make.
#ifndef QUORIX_SSL_SSL_IO_H
#define QUORIX_SSL_SSL_IO_H

#include <cstddef>
#include <cstdint>

#include "include/internal/err.h"
#include "include/internal/quic_entry.h"
#include "ssl/ssl_local.h"

// One wrapped call, copied by the job layer.
struct krvn_ssl_async_args {
  SSL *s;
  void *buf;
  size_t num;
  // 0 read-like (read and peek), 1 write, 2 other
  int type;
  union {
    int (*func_read)(SSL *, void *, size_t, size_t *);
    int (*func_write)(SSL *, const void *, size_t, size_t *);
    int (*func_other)(SSL *);
  } f;
};

enum : int {
  KRVN_ASYNC_READ = 0,
  KRVN_ASYNC_WRITE = 1,
  KRVN_ASYNC_OTHER = 2,
};

extern "C" {

int ssl_read_internal(SSL *s, void *buf, size_t num, size_t *readbytes);
int ssl_peek_internal(SSL *s, void *buf, size_t num, size_t *readbytes);
int ssl_write_internal(SSL *s, const void *buf, size_t num, uint64_t flags, size_t *written);
// Runs func over args in the connection's job; -1 with rwstate telling
// why when the job did not finish.
int ssl_start_async_job(SSL *s, krvn_ssl_async_args *args, int (*func)(void *));
// The body that runs a record's method slot, and the handshake's.
int ssl_io_intern(void *vargs);
int ssl_do_handshake_intern(void *vargs);
// The error kind of a failed call; check: consult the error queue first.
int krvn_ssl_get_error(const SSL *s, int i, int check);

}  // extern "C"

namespace krvn::ssl {

// The mode asks for jobs and none is running yet.
inline bool wants_async_job(const SSL_CONNECTION *sc) {
  return (sc->mode & SSL_MODE_ASYNC) != 0 && ASYNC_get_current_job() == nullptr;
}

// The first handshake has finished and no other runs.
inline bool init_finished(const SSL_CONNECTION *sc) {
  return sc->statem.in_init == 0 && sc->statem.hand_state == KRVN_HS_OK;
}

// A call that would move data or run a handshake first needs a role.
inline bool has_role(const SSL_CONNECTION *sc) {
  KRVN_RAISE_RETURN_IF(sc->handshake_func == nullptr, ERR_LIB_SSL, SSL_R_UNINITIALIZED, false);
  return true;
}

// The write side is closed once close_notify went out.
inline bool write_side_open(SSL_CONNECTION *sc) {
  if ((sc->shutdown & SSL_SENT_SHUTDOWN) == 0) return true;
  sc->rwstate = SSL_NOTHING;
  KRVN_RAISE_RETURN(ERR_LIB_SSL, SSL_R_PROTOCOL_IS_SHUTDOWN, false);
}

// A count result of the internal calls, negative values as 0 (the _ex
// forms).
inline int clamp(int ret) { return ret < 0 ? 0 : ret; }

}  // namespace krvn::ssl

#endif
