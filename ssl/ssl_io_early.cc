// Early data: the server's reads before the handshake completes, the
// client's writes before it has one, and what became of them. Each call
// moves the connection through its early-data states and resumes where a
// retry left it.
#include "runtime/runtime.h"
#include "ssl/ssl_io.h"

using krvn::ssl::tls_connection_only;

namespace {

// A client may send early data with a session that allows some, or with
// a PSK the application will supply.
bool may_write_early(const SSL_CONNECTION *sc) {
  if (sc->server != 0 || SSL_in_before(&sc->ssl) == 0) return false;
  const bool session_allows = sc->session != nullptr && sc->session->ext.max_early_data != 0;
  return session_allows || sc->psk_use_session_cb != nullptr;
}

// The client's first early write: the handshake starts, then the data
// goes out whole (a partial write would leave early data split) and is
// flushed.
int client_early_write(SSL *s, SSL_CONNECTION *sc, const void *buf, size_t num, size_t *written) {
  if (sc->early_data_state == SSL_EARLY_DATA_CONNECT_RETRY) {
    sc->early_data_state = SSL_EARLY_DATA_CONNECTING;
    if (SSL_connect(s) <= 0) {
      sc->early_data_state = SSL_EARLY_DATA_CONNECT_RETRY;
      return 0;
    }
    sc->early_data_state = SSL_EARLY_DATA_WRITE_RETRY;
  }
  if (sc->early_data_state == SSL_EARLY_DATA_WRITE_RETRY) {
    sc->early_data_state = SSL_EARLY_DATA_WRITING;
    const uint32_t partial = sc->mode & SSL_MODE_ENABLE_PARTIAL_WRITE;
    sc->mode &= ~SSL_MODE_ENABLE_PARTIAL_WRITE;
    const int ret = ssl_write_internal(s, buf, num, 0, written);
    sc->mode |= partial;
    if (ret <= 0) {
      sc->early_data_state = SSL_EARLY_DATA_WRITE_RETRY;
      return 0;
    }
    sc->early_data_state = SSL_EARLY_DATA_WRITE_FLUSH;
  }
  if (statem_flush(sc) != 1) return 0;
  *written = num;
  sc->early_data_state = SSL_EARLY_DATA_WRITE_RETRY;
  return 1;
}

}  // namespace

extern "C" {

int SSL_read_early_data(SSL *s, void *buf, size_t num, size_t *readbytes) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  KRVN_RAISE_RETURN_IF(sc == nullptr || sc->server == 0, ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED,
                       SSL_READ_EARLY_DATA_ERROR);
  switch (sc->early_data_state) {
    case SSL_EARLY_DATA_NONE:
      KRVN_RAISE_RETURN_IF(SSL_in_before(s) == 0, ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED,
                           SSL_READ_EARLY_DATA_ERROR);
      [[fallthrough]];
    case SSL_EARLY_DATA_ACCEPT_RETRY:
      sc->early_data_state = SSL_EARLY_DATA_ACCEPTING;
      if (SSL_accept(s) <= 0) {
        sc->early_data_state = SSL_EARLY_DATA_ACCEPT_RETRY;
        return SSL_READ_EARLY_DATA_ERROR;
      }
      [[fallthrough]];
    case SSL_EARLY_DATA_READ_RETRY:
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, SSL_READ_EARLY_DATA_ERROR);
  }
  if (sc->early_data_status == KRVN_EARLY_DATA_ACCEPTED) {
    sc->early_data_state = SSL_EARLY_DATA_READING;
    const int ret = SSL_read_ex(s, buf, num, readbytes);
    // The end of the client's early data turns the state to finished.
    if (ret > 0 || sc->early_data_state != SSL_EARLY_DATA_FINISHED_READING) {
      sc->early_data_state = SSL_EARLY_DATA_READ_RETRY;
      return ret > 0 ? SSL_READ_EARLY_DATA_SUCCESS : SSL_READ_EARLY_DATA_ERROR;
    }
  } else {
    sc->early_data_state = SSL_EARLY_DATA_FINISHED_READING;
  }
  *readbytes = 0;
  return SSL_READ_EARLY_DATA_FINISH;
}

int SSL_write_early_data(SSL *s, const void *buf, size_t num, size_t *written) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  switch (sc->early_data_state) {
    case SSL_EARLY_DATA_NONE:
      KRVN_RAISE_RETURN_IF(!may_write_early(sc), ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
      sc->early_data_state = SSL_EARLY_DATA_CONNECT_RETRY;
      [[fallthrough]];
    case SSL_EARLY_DATA_CONNECT_RETRY:
    case SSL_EARLY_DATA_WRITE_RETRY:
    case SSL_EARLY_DATA_WRITE_FLUSH:
      return client_early_write(s, sc, buf, num, written);
    case SSL_EARLY_DATA_READ_RETRY:
    case SSL_EARLY_DATA_FINISHED_READING: {
      // A server writing before its peer has finished the handshake.
      const int remembered = sc->early_data_state;
      sc->early_data_state = SSL_EARLY_DATA_UNAUTH_WRITING;
      const int ret = krvn::ssl::clamp(ssl_write_internal(s, buf, num, 0, written));
      if (ret != 0) (void)BIO_flush(sc->wbio);
      sc->early_data_state = remembered;
      return ret;
    }
    default:
      KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  }
}

int SSL_get_early_data_status(const SSL *s) {
  const SSL_CONNECTION *sc = tls_connection_only(const_cast<SSL *>(s));
  return sc != nullptr ? sc->early_data_status : KRVN_EARLY_DATA_NOT_SENT;
}

}  // extern "C"
