// A finished handshake's session joins the session context's cache and is
// offered to the application; every 256th good handshake of a side also
// clears the cache of expired sessions.
#include "ssl/ssl_hs_support.h"

namespace {

// The session may be cached at all, and (a server) was set up to be found
// again: a verifying server without a session id context could hand a
// session to a connection of another context.
bool cacheable(const SSL_CONNECTION *s) {
  const SSL_SESSION *ss = s->session;
  if (ss->session_id_length == 0 || ss->not_resumable != 0) return false;
  return !(s->server != 0 && ss->sid_ctx_length == 0 && (s->verify_mode & SSL_VERIFY_PEER) != 0);
}

// A TLS 1.3 server keeps a session in its own store only where it can be
// of use: resumption by id is not a TLS 1.3 thing, but early-data replay
// protection, a removal callback or ticketless operation need the entry.
bool store_internally(const SSL_CONNECTION *s, const SSL_CTX *sctx, bool tls13) {
  if (!tls13 || s->server == 0) return true;
  if (s->max_early_data != 0 && (s->options & SSL_OP_NO_ANTI_REPLAY) == 0) return true;
  return sctx->remove_session_cb != nullptr || (s->options & SSL_OP_NO_TICKET) != 0;
}

}  // namespace

extern "C" {

void ssl_update_cache(SSL_CONNECTION *s, int mode) {
  if (s->session == nullptr || !cacheable(s)) return;
  SSL_CTX *sctx = s->session_ctx;
  const uint32_t c = sctx->session_cache_mode;
  const bool tls13 = krvn::ssl::treat_as_tls13(s);
  if ((c & static_cast<uint32_t>(mode)) != 0 && (s->hit == 0 || tls13)) {
    if ((c & SSL_SESS_CACHE_NO_INTERNAL_STORE) == 0 && store_internally(s, sctx, tls13))
      SSL_CTX_add_session(sctx, s->session);
    if (sctx->new_session_cb != nullptr) {
      SSL_SESSION_up_ref(s->session);
      if (krvn_call(sctx->new_session_cb, s->user_ssl, s->session) == 0) SSL_SESSION_free(s->session);
    }
  }
  if ((c & SSL_SESS_CACHE_NO_AUTO_CLEAR) != 0 || (c & static_cast<uint32_t>(mode)) != static_cast<uint32_t>(mode))
    return;
  const int *counter =
      (mode & SSL_SESS_CACHE_CLIENT) != 0 ? &sctx->stats.sess_connect_good : &sctx->stats.sess_accept_good;
  if ((__atomic_load_n(counter, __ATOMIC_RELAXED) & 0xFF) != 0xFF) return;
  // Time 0 would flush every session: without a clock nothing is cleared.
  const KRVN_TIME now = krvn_time_now();
  if (now != 0) SSL_CTX_flush_sessions_ex(sctx, static_cast<time_t>(now / UINT64_C(1000000000)));
}

}  // extern "C"
