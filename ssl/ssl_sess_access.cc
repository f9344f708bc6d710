// The public accessors of a session. Fields other than time and timeout
// are not locked: a session is read-only once it is shared. A change of
// time or timeout moves a cached session to its new place in its owner's
// expiry order, under the owner's lock.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"

namespace {

constexpr uint64_t kPerSecond = 1000000000;

// Sets time or timeout and the expiry; a cached session is re-sorted. The
// owner is asked again under its lock: a session dropped from the cache
// meanwhile must not be linked back into the list.
int change_time(SSL_SESSION *s, KRVN_TIME SSL_SESSION::*field, KRVN_TIME value) {
  SSL_CTX *owner = __atomic_load_n(&s->owner, __ATOMIC_ACQUIRE);
  if (owner != nullptr && CRYPTO_THREAD_write_lock(owner->lock) == 0) return 0;
  s->*field = value;
  ssl_session_calculate_timeout(s);
  if (owner != nullptr) {
    if (s->owner == owner) SSL_SESSION_list_add(owner, s);
    CRYPTO_THREAD_unlock(owner->lock);
  }
  return 1;
}

// Replaces an owned byte field with a copy; null or empty clears it.
int replace_bytes(unsigned char *&field, size_t &field_len, const void *data, size_t len) {
  KRVN_free(field);
  field = nullptr;
  field_len = 0;
  if (data == nullptr || len == 0) return 1;
  field = static_cast<unsigned char *>(KRVN_memdup(data, len));
  if (field == nullptr) return 0;
  field_len = len;
  return 1;
}

// Stores an id of at most 32 bytes; the source may be the buffer itself.
int store_id(size_t &length, unsigned char (&to)[32], const unsigned char *from, unsigned int len, int reason) {
  if (len > sizeof to) {
    ERR_raise(ERR_LIB_SSL, reason);
    return 0;
  }
  length = len;
  if (len != 0 && from != to) memmove(to, from, len);
  return 1;
}

}  // namespace

extern "C" {

int SSL_SESSION_get_protocol_version(const SSL_SESSION *s) { return s->ssl_version; }

int SSL_SESSION_set_protocol_version(SSL_SESSION *s, int version) {
  s->ssl_version = version;
  return 1;
}

const SSL_CIPHER *SSL_SESSION_get0_cipher(const SSL_SESSION *s) { return s->cipher; }

int SSL_SESSION_set_cipher(SSL_SESSION *s, const SSL_CIPHER *cipher) {
  s->cipher = cipher;
  return 1;
}

const unsigned char *SSL_SESSION_get_id(const SSL_SESSION *s, unsigned int *len) {
  if (len != nullptr) *len = static_cast<unsigned int>(s->session_id_length);
  return s->session_id;
}

int SSL_SESSION_set1_id(SSL_SESSION *s, const unsigned char *sid, unsigned int sid_len) {
  return store_id(s->session_id_length, s->session_id, sid, sid_len, SSL_R_SSL_SESSION_ID_TOO_LONG);
}

const unsigned char *SSL_SESSION_get0_id_context(const SSL_SESSION *s, unsigned int *len) {
  if (len != nullptr) *len = static_cast<unsigned int>(s->sid_ctx_length);
  return s->sid_ctx;
}

int SSL_SESSION_set1_id_context(SSL_SESSION *s, const unsigned char *sid_ctx, unsigned int sid_ctx_len) {
  return store_id(s->sid_ctx_length, s->sid_ctx, sid_ctx, sid_ctx_len, SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG);
}

unsigned int SSL_SESSION_get_compress_id(const SSL_SESSION *s) { return static_cast<unsigned int>(s->compress_meth); }

long SSL_SESSION_get_time(const SSL_SESSION *s) {
  return s != nullptr ? static_cast<long>(s->time / kPerSecond) : 0;
}

time_t SSL_SESSION_get_time_ex(const SSL_SESSION *s) {
  return s != nullptr ? static_cast<time_t>(s->time / kPerSecond) : 0;
}

time_t SSL_SESSION_set_time_ex(SSL_SESSION *s, time_t t) {
  if (s == nullptr) return 0;
  if (change_time(s, &SSL_SESSION::time, krvn::ssl::seconds_to_time(static_cast<uint64_t>(t))) == 0) return 0;
  return t;
}

long SSL_SESSION_set_time(SSL_SESSION *s, long t) { return static_cast<long>(SSL_SESSION_set_time_ex(s, t)); }

long SSL_SESSION_get_timeout(const SSL_SESSION *s) {
  return s != nullptr ? static_cast<long>(s->timeout / kPerSecond) : 0;
}

long SSL_SESSION_set_timeout(SSL_SESSION *s, long t) {
  if (s == nullptr || t < 0) return 0;
  return change_time(s, &SSL_SESSION::timeout, krvn::ssl::seconds_to_time(static_cast<uint64_t>(t)));
}

const char *SSL_SESSION_get0_hostname(const SSL_SESSION *s) { return s->ext.hostname; }

int SSL_SESSION_set1_hostname(SSL_SESSION *s, const char *hostname) {
  KRVN_free(s->ext.hostname);
  s->ext.hostname = nullptr;
  if (hostname == nullptr) return 1;
  s->ext.hostname = KRVN_strdup(hostname);
  return s->ext.hostname != nullptr ? 1 : 0;
}

void SSL_SESSION_get0_alpn_selected(const SSL_SESSION *s, const unsigned char **alpn, size_t *len) {
  *alpn = s->ext.alpn_selected;
  *len = s->ext.alpn_selected_len;
}

int SSL_SESSION_set1_alpn_selected(SSL_SESSION *s, const unsigned char *alpn, size_t len) {
  return replace_bytes(s->ext.alpn_selected, s->ext.alpn_selected_len, alpn, len);
}

int SSL_SESSION_has_ticket(const SSL_SESSION *s) { return s->ext.ticklen > 0 ? 1 : 0; }

unsigned long SSL_SESSION_get_ticket_lifetime_hint(const SSL_SESSION *s) { return s->ext.tick_lifetime_hint; }

void SSL_SESSION_get0_ticket(const SSL_SESSION *s, const unsigned char **tick, size_t *len) {
  *len = s->ext.ticklen;
  if (tick != nullptr) *tick = s->ext.tick;
}

uint32_t SSL_SESSION_get_max_early_data(const SSL_SESSION *s) { return s->ext.max_early_data; }

int SSL_SESSION_set_max_early_data(SSL_SESSION *s, uint32_t max_early_data) {
  s->ext.max_early_data = max_early_data;
  return 1;
}

X509 *SSL_SESSION_get0_peer(SSL_SESSION *s) { return s->peer; }

EVP_PKEY *SSL_SESSION_get0_peer_rpk(SSL_SESSION *s) { return s->peer_rpk; }

int SSL_SESSION_get0_ticket_appdata(SSL_SESSION *ss, void **data, size_t *len) {
  *data = ss->ticket_appdata;
  *len = ss->ticket_appdata_len;
  return 1;
}

int SSL_SESSION_set1_ticket_appdata(SSL_SESSION *ss, const void *data, size_t len) {
  return replace_bytes(ss->ticket_appdata, ss->ticket_appdata_len, data, len);
}

int SSL_SESSION_is_resumable(const SSL_SESSION *s) {
  return s->not_resumable == 0 && (s->session_id_length > 0 || s->ext.ticklen > 0) ? 1 : 0;
}

int SSL_SESSION_set_ex_data(SSL_SESSION *ss, int idx, void *data) { return CRYPTO_set_ex_data(&ss->ex_data, idx, data); }

void *SSL_SESSION_get_ex_data(const SSL_SESSION *ss, int idx) { return CRYPTO_get_ex_data(&ss->ex_data, idx); }

}  // extern "C"
