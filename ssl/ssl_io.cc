// Application data through a connection: read, peek and write in their
// int and size forms, the descriptor form of sending, and what a
// connection holds or wants.
#include <climits>

#include "runtime/runtime.h"
#include "ssl/pqueue.h"
#include "ssl/ssl_io.h"

using krvn::ssl::clamp;
using krvn::ssl::connection_of;
using krvn::ssl::is_quic_object;
using krvn::ssl::tls_connection_only;

namespace {

// Runs a read-like slot, in a job when the mode asks for one.
int run_read_slot(SSL *s, SSL_CONNECTION *sc, int (*slot)(SSL *, void *, size_t, size_t *), void *buf, size_t num,
                  size_t *readbytes) {
  // The job is not given readbytes, because a paused job outlives this call and the pointer may
  // name a local of int_form. ssl_io_intern leaves the count in asyncrw, and it is copied out here
  // once the wrapper returns.
  if (krvn::ssl::wants_async_job(sc)) {
    krvn_ssl_async_args args{};
    args.s = s;
    args.buf = buf;
    args.num = num;
    // A peek slot has the same signature as a read slot, so both travel under this type.
    args.type = KRVN_ASYNC_READ;
    args.f.func_read = slot;
    const int ret = ssl_start_async_job(s, &args, ssl_io_intern);
    *readbytes = sc->asyncrw;
    return ret;
  }
  return krvn_call(slot, s, buf, num, readbytes);
}

// The int forms: a negative length is refused; a positive result is the
// count moved.
template <class Internal>
int int_form(int num, Internal internal) {
  // The length arrives as an int, so a count no larger than it fits the cast back. With num 10, a
  // slot that returns 1 and counts 4 gives 4; a slot that returns -1 gives -1, and its count is
  // dropped.
  KRVN_RAISE_RETURN_IF(num < 0, ERR_LIB_SSL, SSL_R_BAD_LENGTH, -1);
  size_t count = 0;
  const int ret = internal(static_cast<size_t>(num), &count);
  return ret > 0 ? static_cast<int>(count) : ret;
}

}  // namespace

extern "C" {

// Returns the slot's own result, which may be negative; SSL_read passes that on, while SSL_read_ex
// clamps it to 0.
int ssl_read_internal(SSL *s, void *buf, size_t num, size_t *readbytes) {
  if (s == nullptr) return -1;
  if (is_quic_object(s)) return krvn_call(s->method->ssl_read, s, buf, num, readbytes);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr || !krvn::ssl::has_role(sc)) return -1;
  // After the peer's close this is a plain end of data: 0 with no error raised. Resetting rwstate
  // keeps SSL_want from reporting a wait left over from an earlier call.
  if ((sc->shutdown & SSL_RECEIVED_SHUTDOWN) != 0) {
    sc->rwstate = SSL_NOTHING;
    return 0;
  }
  // Before the handshake has been started for early data, reading is the
  // early-data calls' business.
  KRVN_RAISE_RETURN_IF(sc->early_data_state == SSL_EARLY_DATA_CONNECT_RETRY ||
                           sc->early_data_state == SSL_EARLY_DATA_ACCEPT_RETRY,
                       ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  krvn_statem_check_finish_init(sc, 0);
  return run_read_slot(s, sc, s->method->ssl_read, buf, num, readbytes);
}

int ssl_peek_internal(SSL *s, void *buf, size_t num, size_t *readbytes) {
  if (s == nullptr) return 0;
  if (is_quic_object(s)) return krvn_call(s->method->ssl_peek, s, buf, num, readbytes);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  if (!krvn::ssl::has_role(sc)) return -1;
  // The peer's close gives 0 here too, but rwstate is left as it was.
  if ((sc->shutdown & SSL_RECEIVED_SHUTDOWN) != 0) return 0;
  return run_read_slot(s, sc, s->method->ssl_peek, buf, num, readbytes);
}

int ssl_write_internal(SSL *s, const void *buf, size_t num, uint64_t flags, size_t *written) {
  if (s == nullptr) return 0;
  if (is_quic_object(s)) return krvn_quic_write_flags(s, buf, num, flags, written);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  if (!krvn::ssl::has_role(sc) || !krvn::ssl::write_side_open(sc)) return -1;
  // Write flags have a meaning only for QUIC objects, which have already left above.
  KRVN_RAISE_RETURN_IF(flags != 0, ERR_LIB_SSL, SSL_R_UNSUPPORTED_WRITE_FLAG, -1);
  // SSL_write_early_data moves the state to WRITING or UNAUTH_WRITING before it calls this
  // function, so its own writes pass this test while a direct SSL_write in one of the retry states
  // is refused.
  KRVN_RAISE_RETURN_IF(sc->early_data_state == SSL_EARLY_DATA_CONNECT_RETRY ||
                           sc->early_data_state == SSL_EARLY_DATA_ACCEPT_RETRY ||
                           sc->early_data_state == SSL_EARLY_DATA_READ_RETRY,
                       ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  krvn_statem_check_finish_init(sc, 1);
  if (krvn::ssl::wants_async_job(sc)) {
    krvn_ssl_async_args args{};
    args.s = s;
    // The argument record has one buffer field for both directions; ssl_io_intern restores the
    // const before it calls the write slot.
    args.buf = const_cast<void *>(buf);
    args.num = num;
    args.type = KRVN_ASYNC_WRITE;
    args.f.func_write = s->method->ssl_write;
    const int ret = ssl_start_async_job(s, &args, ssl_io_intern);
    *written = sc->asyncrw;
    return ret;
  }
  return krvn_call(s->method->ssl_write, s, buf, num, written);
}

int SSL_read(SSL *s, void *buf, int num) {
  return int_form(num, [&](size_t n, size_t *count) { return ssl_read_internal(s, buf, n, count); });
}

int SSL_read_ex(SSL *s, void *buf, size_t num, size_t *readbytes) {
  // Failures of every kind come out as 0, so the caller has to ask for the error kind to tell a
  // retry from a real failure.
  return clamp(ssl_read_internal(s, buf, num, readbytes));
}

int SSL_peek(SSL *s, void *buf, int num) {
  return int_form(num, [&](size_t n, size_t *count) { return ssl_peek_internal(s, buf, n, count); });
}

int SSL_peek_ex(SSL *s, void *buf, size_t num, size_t *readbytes) {
  return clamp(ssl_peek_internal(s, buf, num, readbytes));
}

int SSL_write(SSL *s, const void *buf, int num) {
  return int_form(num, [&](size_t n, size_t *count) { return ssl_write_internal(s, buf, n, 0, count); });
}

int SSL_write_ex(SSL *s, const void *buf, size_t num, size_t *written) { return SSL_write_ex2(s, buf, num, 0, written); }

int SSL_write_ex2(SSL *s, const void *buf, size_t num, uint64_t flags, size_t *written) {
  return clamp(ssl_write_internal(s, buf, num, flags, written));
}

// The role and shutdown tests still run first, so a connection with no role or a closed write side
// reports that reason rather than the general one.
ptrdiff_t SSL_sendfile(SSL *s, int, int64_t, size_t, int) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  if (!krvn::ssl::has_role(sc) || !krvn::ssl::write_side_open(sc)) return -1;
  // No kernel sending on this system.
  KRVN_RAISE_RETURN(ERR_LIB_SSL, SSL_R_UNINITIALIZED, -1);
}

int SSL_pending(const SSL *s) {
  if (s == nullptr) return 0;
  const size_t n = krvn_call(s->method->ssl_pending, s);
  // Saturates instead of wrapping: with a 64-bit size_t, 3000000000 pending bytes are reported as
  // INT_MAX, 2147483647.
  return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

int SSL_has_pending(const SSL *s) {
  if (is_quic_object(s)) return krvn_quic_has_pending(s);
  const SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  const RECORD_LAYER &rl = sc->rlayer;
  // A datagram connection first looks for a non-empty record in its queue
  // of application data held back until the handshake ends.
  if (rl.d != nullptr) {
    // Walking the iterator leaves the records in the queue. Empty records are passed over, since
    // they would give the application nothing to read.
    piterator it = pqueue_iterator(rl.d->buffered_app_data);
    while (pitem *item = pqueue_next(&it))
      if (static_cast<const TLS_RECORD *>(item->data)->length != 0) return 1;
  }
  if (RECORD_LAYER_processed_read_pending(&rl) != 0) return 1;
  return RECORD_LAYER_read_pending(&rl) != 0 ? 1 : 0;
}

int SSL_want(const SSL *s) {
  if (is_quic_object(s)) return krvn_quic_want(s);
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->rwstate : SSL_NOTHING;
}

// A connection paused in a job has rwstate SSL_ASYNC_PAUSED, so neither this nor the write
// counterpart reports a wish for the network.
int SSL_net_read_desired(SSL *s) {
  if (is_quic_object(s)) return krvn_quic_get_net_read_desired(s);
  return SSL_want(s) == SSL_READING ? 1 : 0;
}

int SSL_net_write_desired(SSL *s) {
  if (is_quic_object(s)) return krvn_quic_get_net_write_desired(s);
  return SSL_want(s) == SSL_WRITING ? 1 : 0;
}

int SSL_get_shutdown(const SSL *s) {
  if (is_quic_object(s)) return krvn_quic_get_shutdown(s);
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->shutdown : 0;
}

// Replaces the whole set of flags rather than adding to it, so a mode of 0 reopens both directions
// as far as the tests in this file go. Nothing is sent to the peer.
void SSL_set_shutdown_flags(SSL *s, int mode) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc != nullptr) sc->shutdown = mode;
}

}  // extern "C"
