// A context's session cache: the hash table keyed by version and id, the
// list of the same sessions by expiry (latest at the head), eviction from
// the tail, flushing, lookups with the application's external cache, and
// the context's cache settings. The context's lock guards table and list;
// the counters are atomic and taken without it.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/sslerr.h"
#include "include/korvane/stack.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

KRVN_DEFINE_STACK_OF(SSL_SESSION)

using krvn::ssl::connection_of;
using krvn::ssl::count_up;

namespace {

// The list's ends point at the context's head and tail fields: the
// sentinels are never read through, only compared.
SSL_SESSION *head_sentinel(SSL_CTX *ctx) { return reinterpret_cast<SSL_SESSION *>(&ctx->session_cache_head); }
SSL_SESSION *tail_sentinel(SSL_CTX *ctx) { return reinterpret_cast<SSL_SESSION *>(&ctx->session_cache_tail); }

// The owner changes under the cache's lock but is read without it by the
// time setters (which then take that owner's lock and ask again).
void set_owner(SSL_SESSION *s, SSL_CTX *ctx) { __atomic_store_n(&s->owner, ctx, __ATOMIC_RELEASE); }

void list_remove(SSL_CTX *ctx, SSL_SESSION *s) {
  if (s->next == nullptr || s->prev == nullptr) return;
  if (s->next == tail_sentinel(ctx)) {
    if (s->prev == head_sentinel(ctx)) {
      ctx->session_cache_head = nullptr;
      ctx->session_cache_tail = nullptr;
    } else {
      ctx->session_cache_tail = s->prev;
      s->prev->next = tail_sentinel(ctx);
    }
  } else if (s->prev == head_sentinel(ctx)) {
    ctx->session_cache_head = s->next;
    s->next->prev = head_sentinel(ctx);
  } else {
    s->next->prev = s->prev;
    s->prev->next = s->next;
  }
  s->prev = nullptr;
  s->next = nullptr;
  set_owner(s, nullptr);
}

// A search key for the table: only version, id length and id are read,
// so nothing else of it is filled (a lookup is one probe, not a clear of
// a whole record).
void make_key(SSL_SESSION &key, int version, const unsigned char *id, size_t len) {
  key.ssl_version = version;
  key.session_id_length = len;
  if (len != 0) memcpy(key.session_id, id, len);
}

}  // namespace

extern "C" {

void SSL_SESSION_list_add(SSL_CTX *ctx, SSL_SESSION *s) {
  if (s->next != nullptr && s->prev != nullptr) list_remove(ctx, s);
  if (ctx->session_cache_head == nullptr) {
    ctx->session_cache_head = s;
    ctx->session_cache_tail = s;
    s->prev = head_sentinel(ctx);
    s->next = tail_sentinel(ctx);
  } else if (s->calc_timeout >= ctx->session_cache_head->calc_timeout) {
    s->next = ctx->session_cache_head;
    s->next->prev = s;
    s->prev = head_sentinel(ctx);
    ctx->session_cache_head = s;
  } else if (s->calc_timeout < ctx->session_cache_tail->calc_timeout) {
    s->prev = ctx->session_cache_tail;
    s->prev->next = s;
    s->next = tail_sentinel(ctx);
    ctx->session_cache_tail = s;
  } else {
    // Somewhere inside: before the first session that expires no later.
    SSL_SESSION *next = ctx->session_cache_head->next;
    while (next != tail_sentinel(ctx)) {
      if (s->calc_timeout >= next->calc_timeout) {
        s->next = next;
        s->prev = next->prev;
        next->prev->next = s;
        next->prev = s;
        break;
      }
      next = next->next;
    }
  }
  set_owner(s, ctx);
}

int remove_session_lock(SSL_CTX *ctx, SSL_SESSION *c, int take_lock) {
  if (c == nullptr || c->session_id_length == 0) return 0;
  if (take_lock != 0 && CRYPTO_THREAD_write_lock(ctx->lock) == 0) return 0;
  SSL_SESSION *removed = lh_SSL_SESSION_retrieve(ctx->sessions, c);
  if (removed != nullptr) {
    lh_SSL_SESSION_delete(ctx->sessions, removed);
    list_remove(ctx, removed);
  }
  c->not_resumable = 1;
  if (take_lock != 0) CRYPTO_THREAD_unlock(ctx->lock);
  if (ctx->remove_session_cb != nullptr) krvn_call(ctx->remove_session_cb, ctx, c);
  if (removed == nullptr) return 0;
  SSL_SESSION_free(removed);
  return 1;
}

int SSL_CTX_remove_session(SSL_CTX *ctx, SSL_SESSION *c) { return remove_session_lock(ctx, c, 1); }

int SSL_CTX_add_session(SSL_CTX *ctx, SSL_SESSION *c) {
  // The cache's own reference.
  SSL_SESSION_up_ref(c);
  if (CRYPTO_THREAD_write_lock(ctx->lock) == 0) {
    SSL_SESSION_free(c);
    return 0;
  }
  SSL_SESSION *s = lh_SSL_SESSION_insert(ctx->sessions, c);
  if (s != nullptr && s != c) {
    // Another object under the same key gives way without being told
    // about: it is not dropped by the application's choice.
    list_remove(ctx, s);
    SSL_SESSION_free(s);
    s = nullptr;
  } else if (s == nullptr && lh_SSL_SESSION_retrieve(ctx->sessions, c) == nullptr) {
    // The table could not take it: give the reference back as for a
    // session already there, and keep it out of the list.
    s = c;
  }
  if ((ctx->session_cache_mode & SSL_SESS_CACHE_UPDATE_TIME) != 0) {
    c->time = krvn_time_now();
    ssl_session_calculate_timeout(c);
  }
  if (s == nullptr) {
    // The size is what the cache holds: evict while it is exceeded, the
    // new session (not yet in the list) never among the evicted.
    if (ctx->session_cache_size > 0) {
      while (lh_SSL_SESSION_num_items(ctx->sessions) > ctx->session_cache_size) {
        if (remove_session_lock(ctx, ctx->session_cache_tail, 0) == 0) break;
        count_up(ctx->stats.sess_cache_full);
      }
    }
  }
  if (s == nullptr || s->owner == ctx) SSL_SESSION_list_add(ctx, c);
  int ret = 1;
  if (s != nullptr) {
    SSL_SESSION_free(s);
    ret = 0;
  }
  CRYPTO_THREAD_unlock(ctx->lock);
  return ret;
}

SSL_SESSION *lookup_sess_in_cache(SSL_CONNECTION *s, const unsigned char *sess_id, size_t sess_id_len) {
  SSL_CTX *ctx = s->session_ctx;
  if ((ctx->session_cache_mode & SSL_SESS_CACHE_NO_INTERNAL_LOOKUP) == 0) {
    if (sess_id_len > SSL_MAX_SSL_SESSION_ID_LENGTH) return nullptr;
    SSL_SESSION key;
    make_key(key, s->version, sess_id, sess_id_len);
    if (CRYPTO_THREAD_read_lock(ctx->lock) == 0) return nullptr;
    SSL_SESSION *ret = lh_SSL_SESSION_retrieve(ctx->sessions, &key);
    if (ret != nullptr) SSL_SESSION_up_ref(ret);
    CRYPTO_THREAD_unlock(ctx->lock);
    if (ret != nullptr) return ret;
    count_up(ctx->stats.sess_miss);
  }
  if (ctx->get_session_cb == nullptr) return nullptr;
  int copy = 1;
  SSL_SESSION *ret = krvn_call(ctx->get_session_cb, s->user_ssl, sess_id, static_cast<int>(sess_id_len), &copy);
  if (ret == nullptr) return nullptr;
  if (ret->not_resumable != 0) {
    // Copy 0: the callback handed its reference over.
    if (copy == 0) SSL_SESSION_free(ret);
    return nullptr;
  }
  count_up(ctx->stats.sess_cb_hit);
  if (copy != 0) SSL_SESSION_up_ref(ret);
  if ((ctx->session_cache_mode & SSL_SESS_CACHE_NO_INTERNAL_STORE) == 0) SSL_CTX_add_session(ctx, ret);
  return ret;
}

void SSL_CTX_flush_sessions_ex(SSL_CTX *ctx, time_t t) {
  if (CRYPTO_THREAD_write_lock(ctx->lock) == 0) return;
  KORVANE_STACK_OF(SSL_SESSION) *released = sk_SSL_SESSION_new_null();
  // The table stays its size while it empties; it may shrink afterwards.
  uint32_t down_load = lh_SSL_SESSION_get_down_load(ctx->sessions);
  lh_SSL_SESSION_set_down_load(ctx->sessions, 0);
  const KRVN_TIME limit = krvn::ssl::seconds_to_time(static_cast<uint64_t>(t));
  while (ctx->session_cache_tail != nullptr) {
    SSL_SESSION *current = ctx->session_cache_tail;
    if (t != 0 && current->calc_timeout >= limit) break;
    lh_SSL_SESSION_delete(ctx->sessions, current);
    list_remove(ctx, current);
    current->not_resumable = 1;
    if (ctx->remove_session_cb != nullptr) krvn_call(ctx->remove_session_cb, ctx, current);
    // Released after the lock is given up, unless there is nowhere to
    // keep it until then.
    if (released == nullptr || sk_SSL_SESSION_push(released, current) == 0) SSL_SESSION_free(current);
  }
  lh_SSL_SESSION_set_down_load(ctx->sessions, down_load);
  CRYPTO_THREAD_unlock(ctx->lock);
  sk_SSL_SESSION_pop_free(released, SSL_SESSION_free);
}

void SSL_CTX_flush_sessions(SSL_CTX *ctx, long t) { SSL_CTX_flush_sessions_ex(ctx, static_cast<time_t>(t)); }

int SSL_has_matching_session_id(const SSL *ssl, const unsigned char *id, unsigned int id_len) {
  const SSL_CONNECTION *sc = connection_of(ssl);
  if (id_len > SSL_MAX_SSL_SESSION_ID_LENGTH || sc == nullptr) return 0;
  SSL_SESSION key;
  make_key(key, sc->version, id, id_len);
  SSL_CTX *ctx = sc->session_ctx;
  if (CRYPTO_THREAD_read_lock(ctx->lock) == 0) return 0;
  int found = lh_SSL_SESSION_retrieve(ctx->sessions, &key) != nullptr ? 1 : 0;
  CRYPTO_THREAD_unlock(ctx->lock);
  return found;
}

int SSL_CTX_set_generate_session_id(SSL_CTX *ctx, GEN_SESSION_CB cb) {
  if (CRYPTO_THREAD_write_lock(ctx->lock) == 0) return 0;
  ctx->generate_session_id = cb;
  CRYPTO_THREAD_unlock(ctx->lock);
  return 1;
}

int SSL_set_generate_session_id(SSL *s, GEN_SESSION_CB cb) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr || CRYPTO_THREAD_write_lock(s->lock) == 0) return 0;
  sc->generate_session_id = cb;
  CRYPTO_THREAD_unlock(s->lock);
  return 1;
}

long SSL_CTX_set_timeout(SSL_CTX *ctx, long t) {
  if (ctx == nullptr) return 0;
  long previous = SSL_CTX_get_timeout(ctx);
  ctx->session_timeout = krvn::ssl::seconds_to_time(static_cast<uint64_t>(t));
  return previous;
}

long SSL_CTX_get_timeout(const SSL_CTX *ctx) {
  return ctx != nullptr ? static_cast<long>(ctx->session_timeout / 1000000000) : 0;
}

}  // extern "C"
