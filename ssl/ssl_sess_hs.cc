// The two session steps at the start of every handshake: a fresh session
// (with its id) for a full handshake, and on a server the previous session
// a ClientHello asks to resume.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/rand.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"

using krvn::ssl::count_up;

namespace {

constexpr int kIdAttempts = 10;

bool id_version(int version) {
  switch (version) {
    case SSL3_VERSION:
    case TLS1_VERSION:
    case TLS1_1_VERSION:
    case TLS1_2_VERSION:
    case TLS1_3_VERSION:
    case DTLS1_BAD_VER:
    case DTLS1_VERSION:
    case DTLS1_2_VERSION:
      return true;
    default:
      return false;
  }
}

// The generator in force: the connection's, else its session context's,
// else the default. Both locks are held while choosing.
GEN_SESSION_CB choose_generator(SSL_CONNECTION *s, bool &ok) {
  ok = false;
  SSL *ssl = krvn::ssl::object_of(s);
  if (CRYPTO_THREAD_read_lock(ssl->lock) == 0) return nullptr;
  if (CRYPTO_THREAD_read_lock(s->session_ctx->lock) == 0) {
    CRYPTO_THREAD_unlock(ssl->lock);
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  GEN_SESSION_CB cb = s->generate_session_id;
  if (cb == nullptr) cb = s->session_ctx->generate_session_id;
  if (cb == nullptr) cb = def_generate_session_id;
  CRYPTO_THREAD_unlock(s->session_ctx->lock);
  CRYPTO_THREAD_unlock(ssl->lock);
  ok = true;
  return cb;
}

bool same_id_context(const SSL_SESSION *ss, const SSL_CONNECTION *s) {
  return ss->sid_ctx_length == s->sid_ctx_length && memcmp(ss->sid_ctx, s->sid_ctx, s->sid_ctx_length) == 0;
}

}  // namespace

extern "C" {

int def_generate_session_id(SSL *ssl, unsigned char *id, unsigned int *id_len) {
  for (int attempt = 0; attempt < kIdAttempts; ++attempt) {
    if (RAND_bytes_ex(ssl->ctx->libctx, id, *id_len, 0) <= 0) return 0;
    if (SSL_has_matching_session_id(ssl, id, *id_len) == 0) return 1;
  }
  return 0;
}

int ssl_generate_session_id(SSL_CONNECTION *s, SSL_SESSION *ss) {
  if (!id_version(s->version)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_UNSUPPORTED_SSL_VERSION);
    return 0;
  }
  ss->session_id_length = SSL_MAX_SSL_SESSION_ID_LENGTH;
  // A session that travels in a ticket carries no id.
  if (s->ticket_expected != 0) {
    ss->session_id_length = 0;
    return 1;
  }
  bool ok = false;
  GEN_SESSION_CB cb = choose_generator(s, ok);
  if (!ok) return 0;
  memset(ss->session_id, 0, ss->session_id_length);
  auto len = static_cast<unsigned int>(ss->session_id_length);
  if (krvn_call(cb, s->user_ssl, ss->session_id, &len) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_SSL_SESSION_ID_CALLBACK_FAILED);
    return 0;
  }
  if (len == 0 || len > ss->session_id_length) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_SSL_SESSION_ID_HAS_BAD_LENGTH);
    return 0;
  }
  ss->session_id_length = len;
  if (SSL_has_matching_session_id(krvn::ssl::object_of(s), ss->session_id, len) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_SSL_SESSION_ID_CONFLICT);
    return 0;
  }
  return 1;
}

int ssl_get_new_session(SSL_CONNECTION *s, int session_flag) {
  SSL_SESSION *ss = SSL_SESSION_new();
  if (ss == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_SSL_LIB);
    return 0;
  }
  ss->timeout = s->session_ctx->session_timeout;
  if (ss->timeout == 0) ss->timeout = krvn_call(krvn::ssl::method_of(s)->get_timeout);
  ssl_session_calculate_timeout(ss);
  SSL_SESSION_free(s->session);
  s->session = nullptr;
  // A TLS 1.3 server makes its id when it writes the NewSessionTicket.
  if (session_flag == 0 || krvn::ssl::treat_as_tls13(s)) {
    ss->session_id_length = 0;
  } else if (ssl_generate_session_id(s, ss) == 0) {
    SSL_SESSION_free(ss);
    return 0;
  }
  if (s->sid_ctx_length > sizeof ss->sid_ctx) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    SSL_SESSION_free(ss);
    return 0;
  }
  memcpy(ss->sid_ctx, s->sid_ctx, s->sid_ctx_length);
  ss->sid_ctx_length = s->sid_ctx_length;
  s->session = ss;
  ss->ssl_version = s->version;
  ss->verify_result = 0;
  if ((s->s3.flags & TLS1_FLAGS_RECEIVED_EXTMS) != 0) ss->flags |= SSL_SESS_FLAG_EXTMS;
  return 1;
}

int ssl_get_prev_session(SSL_CONNECTION *s, CLIENTHELLO_MSG *hello) {
  const bool tls13 = krvn::ssl::treat_as_tls13(s);
  SSL_SESSION *ret = nullptr;
  bool from_cache = false;
  int result = 0;
  if (tls13) {
    // A ticket will be issued unless the ticket processing decides otherwise.
    s->ticket_expected = 1;
    // The modes first: the pre_shared_key parse takes a PSK only for a mode
    // offered, and attaches the session it resumes.
    if (tls_parse_extension(s, TLSEXT_IDX_psk_kex_modes, EXT_CTX_CLIENT_HELLO, hello->pre_proc_exts, nullptr, 0) == 0 ||
        tls_parse_extension(s, TLSEXT_IDX_psk, EXT_CTX_CLIENT_HELLO, hello->pre_proc_exts, nullptr, 0) == 0)
      return -1;
    ret = s->session;
  } else {
    switch (tls_get_ticket_from_client(s, hello, &ret)) {
      case SSL_TICKET_FATAL_ERR_MALLOC:
      case SSL_TICKET_FATAL_ERR_OTHER:
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        result = -1;
        goto fail;
      case SSL_TICKET_NONE:
      case SSL_TICKET_EMPTY:
        if (hello->session_id_len != 0) {
          from_cache = true;
          ret = lookup_sess_in_cache(s, hello->session_id, hello->session_id_len);
        }
        break;
      default:
        break;  // the session the ticket held, if any
    }
  }
  if (ret == nullptr || ret->ssl_version != s->version || !same_id_context(ret, s)) goto fail;
  if ((s->verify_mode & SSL_VERIFY_PEER) != 0 && s->sid_ctx_length == 0) {
    // Without an id context a session of another application could be
    // resumed here and skip its peer check.
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_SESSION_ID_CONTEXT_UNINITIALIZED);
    result = -1;
    goto fail;
  }
  if (ret->calc_timeout < krvn_time_now()) {
    count_up(s->session_ctx->stats.sess_timeout);
    if (from_cache) SSL_CTX_remove_session(s->session_ctx, ret);
    goto fail;
  }
  if ((ret->flags & SSL_SESS_FLAG_EXTMS) != 0) {
    if ((s->s3.flags & TLS1_FLAGS_RECEIVED_EXTMS) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INCONSISTENT_EXTMS);
      result = -1;
      goto fail;
    }
  } else if ((s->s3.flags & TLS1_FLAGS_RECEIVED_EXTMS) != 0) {
    goto fail;  // a full handshake brings the extended master secret in
  }
  if (!tls13) {
    SSL_SESSION_free(s->session);
    s->session = ret;
  }
  count_up(s->session_ctx->stats.sess_hit);
  s->verify_result = s->session->verify_result;
  return 1;

fail:
  if (ret != nullptr) {
    SSL_SESSION_free(ret);
    if (tls13) s->session = nullptr;
    if (!from_cache) s->ticket_expected = 1;
  }
  return result;
}

}  // extern "C"
