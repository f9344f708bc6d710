// Why a call on a connection did not succeed: the error queue first, then
// what the connection waits for and what its streams ask to retry, then an
// orderly close, and a system-call failure when nothing else explains it.
#include "runtime/runtime.h"
#include "ssl/ssl_io.h"

using krvn::ssl::connection_of;

namespace {

// The kind a stream's retry flags give, 0 when it asks for no retry.
int retry_kind(BIO *bio, bool writing_first) {
  if (bio == nullptr) return 0;
  const bool r = BIO_should_read(bio) != 0;
  const bool w = BIO_should_write(bio) != 0;
  if (writing_first ? w : r) return writing_first ? SSL_ERROR_WANT_WRITE : SSL_ERROR_WANT_READ;
  if (writing_first ? r : w) return writing_first ? SSL_ERROR_WANT_READ : SSL_ERROR_WANT_WRITE;
  if (BIO_should_io_special(bio) == 0) return 0;
  switch (BIO_get_retry_reason(bio)) {
    case BIO_RR_CONNECT:
      return SSL_ERROR_WANT_CONNECT;
    case BIO_RR_ACCEPT:
      return SSL_ERROR_WANT_ACCEPT;
    default:
      return SSL_ERROR_SYSCALL;
  }
}

int want_kind(int want) {
  switch (want) {
    case SSL_X509_LOOKUP:
      return SSL_ERROR_WANT_X509_LOOKUP;
    case SSL_RETRY_VERIFY:
      return SSL_ERROR_WANT_RETRY_VERIFY;
    case SSL_ASYNC_PAUSED:
      return SSL_ERROR_WANT_ASYNC;
    case SSL_ASYNC_NO_JOBS:
      return SSL_ERROR_WANT_ASYNC_JOB;
    case SSL_CLIENT_HELLO_CB:
      return SSL_ERROR_WANT_CLIENT_HELLO_CB;
    default:
      return 0;
  }
}

}  // namespace

extern "C" {

int krvn_ssl_get_error(const SSL *s, int i, int check) {
  if (i > 0) return SSL_ERROR_NONE;
  if (krvn::ssl::is_quic_object(s)) {
    const int kind = krvn_quic_get_error(s, i);
    if (kind != SSL_ERROR_NONE) return kind;
  }
  const SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return SSL_ERROR_SSL;
  if (check != 0) {
    const uint32_t e = ERR_peek_error();
    if (e != 0) return ERR_GET_LIB(e) == ERR_LIB_SYS ? SSL_ERROR_SYSCALL : SSL_ERROR_SSL;
  }
  if (!krvn::ssl::is_quic_object(s)) {
    int kind = 0;
    if (sc->rwstate == SSL_READING) kind = retry_kind(SSL_get_rbio(s), false);
    // The buffering stream, when pushed, is the one written to.
    else if (sc->rwstate == SSL_WRITING)
      kind = retry_kind(sc->wbio, true);
    if (kind != 0) return kind;
  }
  const int kind = want_kind(SSL_want(s));
  if (kind != 0) return kind;
  if ((sc->shutdown & SSL_RECEIVED_SHUTDOWN) != 0 && sc->s3.warn_alert == SSL_AD_CLOSE_NOTIFY)
    return SSL_ERROR_ZERO_RETURN;
  return SSL_ERROR_SYSCALL;
}

int SSL_get_error_kind(const SSL *s, int ret_code) { return krvn_ssl_get_error(s, ret_code, 1); }

}  // extern "C"
