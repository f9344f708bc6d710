// A session's life: creation, references, release with its secrets wiped,
// the deep copy, the expiry sum, and attaching a session to a connection.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

using krvn::ssl::connection_of;

namespace {

// In seconds, turned into nanoseconds by seconds_to_time, so a new session starts with
// 304,000,000,000. It is provisional: ssl_get_new_session replaces it with the context's timeout
// or, when that is zero, the method's.
constexpr uint64_t kNewSessionTimeoutSeconds = 304;
// "unspecified certificate verification error": a session is unverified
// until the handshake says otherwise.
constexpr long kUnverified = 1;
constexpr uint8_t kNoMaxFragment = 255;

// An owned copy of a byte field; a missing source stays missing.
bool copy_bytes(unsigned char *&to, const unsigned char *from, size_t len) {
  to = nullptr;
  if (from == nullptr) return true;
  to = static_cast<unsigned char *>(KRVN_memdup(from, len));
  return to != nullptr;
}

bool copy_string(char *&to, const char *from) {
  to = nullptr;
  if (from == nullptr) return true;
  to = KRVN_strdup(from);
  return to != nullptr;
}

// The owned members of a copy, taken in the order a failure unwinds them.
bool copy_owned(SSL_SESSION *dest, const SSL_SESSION *src, int ticket) {
  // The reference is taken before dest->peer is set. If it fails, dest->peer is still null and the
  // caller's SSL_SESSION_free cannot drop a reference that was never gained.
  if (src->peer != nullptr && X509_add_ref(src->peer) == 0) {
    ERR_raise(ERR_LIB_SSL, ERR_R_X509_LIB);
    return false;
  }
  dest->peer = src->peer;
  if (src->peer_chain != nullptr) {
    // The copy gets its own stack and its own reference on each certificate, which matches the
    // sk_X509_pop_free in SSL_SESSION_free.
    dest->peer_chain = X509_chain_dup_with_refs(src->peer_chain);
    if (dest->peer_chain == nullptr) {
      ERR_raise(ERR_LIB_SSL, ERR_R_X509_LIB);
      return false;
    }
  }
  if (src->peer_rpk != nullptr) {
    if (EVP_PKEY_up_ref(src->peer_rpk) == 0) return false;
    dest->peer_rpk = src->peer_rpk;
  }
  if (!copy_string(dest->psk_identity_hint, src->psk_identity_hint) ||
      !copy_string(dest->psk_identity, src->psk_identity))
    return false;
  if (CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_SSL_SESSION, &dest->ex_data, &src->ex_data) == 0) {
    ERR_raise(ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
    return false;
  }
  if (!copy_string(dest->ext.hostname, src->ext.hostname)) return false;
  if (ticket != 0 && src->ext.tick != nullptr) {
    if (!copy_bytes(dest->ext.tick, src->ext.tick, src->ext.ticklen)) return false;
  } else {
    // The record copy brought the source's length and hint along while tick stayed null. A ticklen
    // of 192 left here would make SSL_SESSION_has_ticket and SSL_SESSION_is_resumable answer 1 for
    // a ticket that is not there.
    dest->ext.tick_lifetime_hint = 0;
    dest->ext.ticklen = 0;
  }
  if (!copy_bytes(dest->ext.alpn_selected, src->ext.alpn_selected, src->ext.alpn_selected_len) ||
      !copy_string(dest->srp_username, src->srp_username) ||
      !copy_bytes(dest->ticket_appdata, src->ticket_appdata, src->ticket_appdata_len))
    return false;
  return true;
}

}  // namespace

namespace krvn::ssl {

KRVN_TIME seconds_to_time(uint64_t seconds) {
  constexpr uint64_t kPerSecond = 1000000000;
  // Saturates instead of wrapping: 18446744073 seconds still multiply out, 18446744074 give
  // UINT64_MAX.
  if (seconds > UINT64_MAX / kPerSecond) return UINT64_MAX;
  return seconds * kPerSecond;
}

}  // namespace krvn::ssl

extern "C" {

// Must follow every change of time or timeout, because the cache orders its list by calc_timeout.
// An unsigned sum that overflows comes out smaller than its addends: time UINT64_MAX - 5 plus
// timeout 10 wraps to 4, and the expiry becomes UINT64_MAX.
void ssl_session_calculate_timeout(SSL_SESSION *ss) {
  KRVN_TIME sum = ss->time + ss->timeout;
  ss->calc_timeout = sum < ss->time ? UINT64_MAX : sum;
}

SSL_SESSION *SSL_SESSION_new(void) {
  if (KORVANE_init_ssl(KORVANE_INIT_LOAD_SSL_STRINGS, nullptr) == 0) return nullptr;
  // Zeroed memory leaves the owned pointers, the owner and the list links null, so the session
  // counts as uncached and can be freed at any stage.
  auto *ss = static_cast<SSL_SESSION *>(KRVN_zalloc(sizeof(SSL_SESSION)));
  if (ss == nullptr) return nullptr;
  ss->ext.max_fragment_len_mode = kNoMaxFragment;
  ss->verify_result = kUnverified;
  ss->references = 1;
  ss->timeout = krvn::ssl::seconds_to_time(kNewSessionTimeoutSeconds);
  ss->time = krvn_time_now();
  ssl_session_calculate_timeout(ss);
  if (CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL_SESSION, ss, &ss->ex_data) == 0) {
    // Nothing else is owned yet and no secret has been stored, so a plain free is enough.
    KRVN_free(ss);
    return nullptr;
  }
  return ss;
}

int SSL_SESSION_up_ref(SSL_SESSION *ss) { return krvn::refcount::add(ss->references) > 1 ? 1 : 0; }

// Null is accepted. Callers that do not hold the last reference only lower the count; the one that
// does runs the teardown.
void SSL_SESSION_free(SSL_SESSION *ss) {
  if (ss == nullptr || !krvn::refcount::down_is_last(ss->references)) return;
  // Goes first, so that the application's ex_data free callbacks still find the session's fields
  // in place.
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL_SESSION, ss, &ss->ex_data);
  KORVANE_cleanse(ss->master_key, sizeof ss->master_key);
  KORVANE_cleanse(ss->early_secret, sizeof ss->early_secret);
  KORVANE_cleanse(ss->session_id, sizeof ss->session_id);
  X509_free(ss->peer);
  EVP_PKEY_free(ss->peer_rpk);
  sk_X509_pop_free(ss->peer_chain, X509_free);
  KRVN_free(ss->ext.hostname);
  KRVN_free(ss->ext.tick);
  KRVN_free(ss->psk_identity_hint);
  KRVN_free(ss->psk_identity);
  KRVN_free(ss->srp_username);
  KRVN_free(ss->ext.alpn_selected);
  KRVN_free(ss->ticket_appdata);
  KRVN_clear_free(ss, sizeof(SSL_SESSION));
}

SSL_SESSION *ssl_session_dup_intern(const SSL_SESSION *src, int ticket) {
  auto *dest = static_cast<SSL_SESSION *>(KRVN_malloc(sizeof(SSL_SESSION)));
  if (dest == nullptr) return nullptr;
  // Carries over the plain values, among them the secrets, lengths, times and flags. The pointers
  // it also copies still belong to the source until they are reset.
  memcpy(dest, src, sizeof(SSL_SESSION));
  // Nothing the source owns is shared: every pointer is retaken below or
  // stays null, so a failure part way frees only what the copy holds.
  dest->psk_identity_hint = nullptr;
  dest->psk_identity = nullptr;
  dest->ext.hostname = nullptr;
  dest->ext.tick = nullptr;
  dest->ext.alpn_selected = nullptr;
  dest->srp_username = nullptr;
  dest->ticket_appdata = nullptr;
  dest->peer = nullptr;
  dest->peer_chain = nullptr;
  dest->peer_rpk = nullptr;
  memset(&dest->ex_data, 0, sizeof dest->ex_data);
  // The copy is in no cache. Inherited links would make a later list_remove rewire the source's
  // neighbours.
  dest->owner = nullptr;
  dest->prev = nullptr;
  dest->next = nullptr;
  // Has to be 1 before the first failure path, since those paths release the copy through
  // SSL_SESSION_free.
  dest->references = 1;
  if (CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL_SESSION, dest, &dest->ex_data) == 0) {
    ERR_raise(ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
    SSL_SESSION_free(dest);
    return nullptr;
  }
  if (!copy_owned(dest, src, ticket)) {
    SSL_SESSION_free(dest);
    return nullptr;
  }
  return dest;
}

// Clears the mark that removal from a cache sets, so the copy may be resumed even if its source
// may not. SSL_SESSION_dup keeps the mark as it finds it.
SSL_SESSION *ssl_session_dup(const SSL_SESSION *src, int ticket) {
  SSL_SESSION *dest = ssl_session_dup_intern(src, ticket);
  if (dest != nullptr) dest->not_resumable = 0;
  return dest;
}

SSL_SESSION *SSL_SESSION_dup(const SSL_SESSION *src) { return ssl_session_dup_intern(src, 1); }

// The pointer is borrowed: no reference is taken, so the caller must not free it. SSL_get1_session
// is the variant whose result the caller has to release.
SSL_SESSION *SSL_get0_current_session(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->session : nullptr;
}

SSL_SESSION *SSL_get1_session(SSL *s) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr || CRYPTO_THREAD_read_lock(s->lock) == 0) return nullptr;
  SSL_SESSION *sess = sc->session;
  if (sess != nullptr) SSL_SESSION_up_ref(sess);
  CRYPTO_THREAD_unlock(s->lock);
  return sess;
}

// Acts only on a connection that is past its handshake and has not sent its shutdown. The removal
// also marks the session not resumable, and the result is 1 even if the cache did not hold it.
int ssl_clear_bad_session(SSL_CONNECTION *s) {
  SSL *ssl = krvn::ssl::object_of(s);
  if (s->session == nullptr || (s->shutdown & SSL_SENT_SHUTDOWN) != 0 || SSL_in_init(ssl) != 0 ||
      SSL_in_before(ssl) != 0)
    return 0;
  SSL_CTX_remove_session(s->session_ctx, s->session);
  return 1;
}

int SSL_set_session(SSL *s, SSL_SESSION *session) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  ssl_clear_bad_session(sc);
  // A failure here leaves the old session attached, though it may already have been removed from
  // the cache by the call above.
  if (s->default_method != s->method && SSL_set_ssl_method(s, s->default_method) == 0) return 0;
  if (session != nullptr) {
    // Taken before the old session is released, so that setting the session already attached is
    // harmless: its count goes from 1 to 2 and back to 1. A null session just detaches the current
    // one and leaves verify_result alone.
    SSL_SESSION_up_ref(session);
    sc->verify_result = session->verify_result;
  }
  SSL_SESSION_free(sc->session);
  sc->session = session;
  return 1;
}

}  // extern "C"
