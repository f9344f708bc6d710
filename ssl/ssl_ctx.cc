// A context: its creation with every default connections copy, its
// reference count and release, the replacement of its method and the hash
// functions of its session cache. Creation runs its steps in their fixed
// order; a step whose part of the library is not built yet is marked
// "waiting" at its place and joins there.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ct.h"
#include "include/korvane/rand.h"
#include "include/korvane/srp.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_ciph_rules.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/t1_groups.h"

namespace {

constexpr uint32_t kDefaultSessionCacheSize = 1024 * 20;
constexpr size_t kDefaultMaxCertList = 1024 * 100;
constexpr uint32_t kDefaultRecvMaxEarlyData = 16384;

// A creation step failed: the reason goes on the queue and the partial
// context the way of every context.
SSL_CTX *fail_new(SSL_CTX *ctx, int reason) {
  KRVN_RAISE_FOR("SSL_CTX_new_ex", ERR_LIB_SSL, reason);
  SSL_CTX_free(ctx);
  return nullptr;
}

// The ticket keys; a key that cannot be drawn turns tickets off rather
// than leaving a predictable key in use.
void draw_ticket_keys(SSL_CTX *ctx) {
  // The key name travels in the clear inside tickets and comes from the public generator; the two
  // secret keys come from the private one. The chain stops at the first failure, and the cipher
  // setup below is reached with all three drawn.
  if (RAND_bytes_ex(ctx->libctx, ctx->ext.tick_key_name, sizeof ctx->ext.tick_key_name, 0) <= 0 ||
      RAND_priv_bytes_ex(ctx->libctx, ctx->ext.secure->tick_hmac_key, sizeof ctx->ext.secure->tick_hmac_key, 0) <=
          0 ||
      RAND_priv_bytes_ex(ctx->libctx, ctx->ext.secure->tick_aes_key, sizeof ctx->ext.secure->tick_aes_key, 0) <= 0) {
    ctx->options |= SSL_OP_NO_TICKET;
    return;
  }
  ssl_ctx_key_ticket_crypt(ctx);
}

}  // namespace

extern "C" {

// Reads the first four bytes of the id as a little-endian number. A shorter id is padded with
// zeros so that no byte past its length counts: id 01 02 hashes to 0x0201. Ids 01 02 and 01 02 00
// share that hash, and krvn_ssl_session_cmp tells them apart by length.
uint32_t krvn_ssl_session_hash(const SSL_SESSION *a) {
  unsigned char tmp[4] = {0, 0, 0, 0};
  const unsigned char *id = a->session_id;
  if (a->session_id_length < sizeof tmp) {
    for (size_t i = 0; i < a->session_id_length; ++i) tmp[i] = a->session_id[i];
    id = tmp;
  }
  return static_cast<uint32_t>(id[0]) | static_cast<uint32_t>(id[1]) << 8 | static_cast<uint32_t>(id[2]) << 16 |
         static_cast<uint32_t>(id[3]) << 24;
}

// Zero means the same session; the table needs equality, not an order. Comparing the lengths first
// makes a single length valid for both ids in memcmp. Sessions equal here also hash alike, which
// the table requires.
int krvn_ssl_session_cmp(const SSL_SESSION *a, const SSL_SESSION *b) {
  if (a->ssl_version != b->ssl_version || a->session_id_length != b->session_id_length) return 1;
  return memcmp(a->session_id, b->session_id, a->session_id_length);
}

SSL_CTX *SSL_CTX_new_ex(KRVN_LIB_CTX *libctx, const char *propq, const SSL_METHOD *meth) {
  KRVN_RAISE_RETURN_IF(meth == nullptr, ERR_LIB_SSL, SSL_R_NULL_SSL_METHOD_PASSED, nullptr);
  if (KORVANE_init_ssl(KORVANE_INIT_LOAD_SSL_STRINGS, nullptr) == 0) return nullptr;
  KRVN_RAISE_RETURN_IF(SSL_get_ex_data_X509_STORE_CTX_idx() < 0, ERR_LIB_SSL,
                       SSL_R_X509_VERIFICATION_SETUP_PROBLEMS, nullptr);
  // The zeroed memory is what lets SSL_CTX_free take a half-built context: members not reached yet
  // are null.
  auto *ctx = static_cast<SSL_CTX *>(KRVN_zalloc(sizeof(SSL_CTX)));
  if (ctx == nullptr) return nullptr;

  // Set before the first step that can fail, as the failure paths release the context through its
  // count.
  ctx->references = 1;
  ctx->lock = CRYPTO_THREAD_lock_new();
  if (ctx->lock == nullptr) return fail_new(ctx, ERR_R_CRYPTO_LIB);
  ctx->libctx = libctx;
  if (propq != nullptr) {
    // The context keeps its own copy, so the caller's string may go after this call. The steps
    // below that fetch algorithms read this copy and must come later.
    ctx->propq = KRVN_strdup(propq);
    if (ctx->propq == nullptr) {
      SSL_CTX_free(ctx);
      return nullptr;
    }
  }
  ctx->mode = SSL_MODE_AUTO_RETRY;
  ctx->session_cache_size = kDefaultSessionCacheSize;
  ctx->session_cache_mode = SSL_SESS_CACHE_SERVER;
  ctx->method = meth;
  ctx->session_timeout = krvn_call(meth->get_timeout);
  ctx->max_cert_list = kDefaultMaxCertList;

  ctx->sessions = lh_SSL_SESSION_new(krvn_ssl_session_hash, krvn_ssl_session_cmp);
  if (ctx->sessions == nullptr) return fail_new(ctx, ERR_R_CRYPTO_LIB);
  ctx->cert_store = X509_STORE_new();
  if (ctx->cert_store == nullptr) return fail_new(ctx, ERR_R_X509_LIB);
  ctx->ctlog_store = CTLOG_STORE_new_ex(libctx, ctx->propq);
  if (ctx->ctlog_store == nullptr) return fail_new(ctx, ERR_R_CT_LIB);
  if (!ssl_load_ciphers(ctx)) return fail_new(ctx, ERR_R_SSL_LIB);
  if (!ssl_load_groups(ctx)) return fail_new(ctx, ERR_R_SSL_LIB);
  if (!ssl_load_sigalgs(ctx)) return fail_new(ctx, ERR_R_SSL_LIB);
  if (!ssl_setup_sigalgs(ctx)) return fail_new(ctx, ERR_R_SSL_LIB);
  if (!set_ciphersuites(&ctx->tls13_ciphersuites, KRVN_default_ciphersuites())) return fail_new(ctx, ERR_R_SSL_LIB);
  // The certificate table has a slot for each built-in key type plus one for each loaded signature
  // algorithm, so sigalg_list_len must be settled by then. With 9 built-in types and 3 loaded
  // algorithms it would be 12 slots.
  ctx->cert = ssl_cert_new(SSL_PKEY_NUM + ctx->sigalg_list_len);
  if (ctx->cert == nullptr) return fail_new(ctx, ERR_R_SSL_LIB);
  // Takes the TLS 1.3 suites and the certificate settings as input, so both are made above. A list
  // that was built but came out empty is refused like a null one.
  if (ssl_create_cipher_list(ctx, ctx->tls13_ciphersuites, &ctx->cipher_list, &ctx->cipher_list_by_id,
                             KRVN_default_cipher_list(), ctx->cert) == nullptr ||
      sk_SSL_CIPHER_num(ctx->cipher_list) <= 0)
    return fail_new(ctx, SSL_R_LIBRARY_HAS_NO_CIPHERS);
  ctx->param = X509_VERIFY_PARAM_new();
  if (ctx->param == nullptr) return fail_new(ctx, ERR_R_X509_LIB);
  // The legacy digests the context keeps at hand, an engine's before the
  // providers'. One that nobody serves is no error: the queue is left as
  // it was and the slot stays null.
  ctx->md5 = ssl_evp_md_fetch(ctx->libctx, kSslNidMd5, ctx->propq);
  ctx->sha1 = ssl_evp_md_fetch(ctx->libctx, kSslNidSha1, ctx->propq);
  ctx->ca_names = sk_X509_NAME_new_null();
  if (ctx->ca_names == nullptr) return fail_new(ctx, ERR_R_CRYPTO_LIB);
  ctx->client_ca_names = sk_X509_NAME_new_null();
  if (ctx->client_ca_names == nullptr) return fail_new(ctx, ERR_R_CRYPTO_LIB);
  if (CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL_CTX, ctx, &ctx->ex_data) == 0) return fail_new(ctx, ERR_R_CRYPTO_LIB);
  // The ticket secrets live in a block of their own on the secure heap. It must exist before
  // draw_ticket_keys, which writes through this pointer.
  ctx->ext.secure = static_cast<krvn_ticket_keys *>(KRVN_secure_zalloc(sizeof(krvn_ticket_keys)));
  if (ctx->ext.secure == nullptr) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  if (!krvn::ssl::method_is_dtls(meth)) ctx->comp_methods = SSL_COMP_get_compression_methods();
  // The two sizes start equal, which meets the rule in the control calls that the split may not
  // exceed the maximum.
  ctx->split_send_fragment = SSL3_RT_MAX_PLAIN_LENGTH;
  ctx->max_send_fragment = SSL3_RT_MAX_PLAIN_LENGTH;
  draw_ticket_keys(ctx);
  // Failing to draw this key ends the creation, while missing ticket keys merely turn tickets off.
  if (RAND_priv_bytes_ex(libctx, ctx->ext.cookie_hmac_key, sizeof ctx->ext.cookie_hmac_key, 0) <= 0)
    return fail_new(ctx, ERR_R_RAND_LIB);
  ssl_ctx_srp_ctx_init_intern(ctx);
  // The bits are added with |= because draw_ticket_keys may have set SSL_OP_NO_TICKET, and a plain
  // assignment would switch tickets back on without keys.
  ctx->options |= SSL_OP_NO_COMPRESSION | SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  ctx->ext.status_type = TLSEXT_STATUSTYPE_NONE;
  ctx->max_early_data = 0;
  ctx->recv_max_early_data = kDefaultRecvMaxEarlyData;
  ctx->num_tickets = 2;
  // Runs last so that the system's settings override the defaults above; placed earlier, it would
  // have its values overwritten.
  if (!ssl_ctx_system_config(ctx)) return fail_new(ctx, SSL_R_ERROR_IN_SYSTEM_DEFAULT_CONFIG);
  return ctx;
}

SSL_CTX *SSL_CTX_new(const SSL_METHOD *meth) { return SSL_CTX_new_ex(nullptr, nullptr, meth); }

// The count after adding must exceed 1, as the caller is expected to hold a reference already. A
// result of 1 would mean the count had reached zero.
int SSL_CTX_up_ref(SSL_CTX *ctx) { return krvn::refcount::add(ctx->references) > 1 ? 1 : 0; }

// Takes any partly built context: every member may be missing.
void SSL_CTX_free(SSL_CTX *ctx) {
  // Null is accepted, and a call that is not the last just gives up its reference.
  if (ctx == nullptr || !krvn::refcount::down_is_last(ctx->references)) return;
  X509_VERIFY_PARAM_free(ctx->param);
  // Sessions leave the cache told and marked, while the context can still
  // answer the remove callback.
  if (ctx->sessions != nullptr) SSL_CTX_flush_sessions_ex(ctx, 0);
  // The application's data goes after the sessions are flushed, so a remove callback can still
  // reach it through the context.
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL_CTX, ctx, &ctx->ex_data);
  lh_SSL_SESSION_free(ctx->sessions);
  X509_STORE_free(ctx->cert_store);
  CTLOG_STORE_free(ctx->ctlog_store);
  sk_SSL_CIPHER_free(ctx->cipher_list);
  sk_SSL_CIPHER_free(ctx->cipher_list_by_id);
  sk_SSL_CIPHER_free(ctx->tls13_ciphersuites);
  ssl_cert_free(ctx->cert);
  sk_X509_NAME_pop_free(ctx->ca_names, X509_NAME_free);
  sk_X509_NAME_pop_free(ctx->client_ca_names, X509_NAME_free);
  sk_X509_pop_free(ctx->extra_certs, X509_free);
  KRVN_free(ctx->ext.ecpointformats);
  KRVN_free(ctx->ext.supportedgroups);
  KRVN_free(ctx->ext.alpn);
  ssl_ctx_free_ticket_crypt(ctx);
  // The size must match the allocation in SSL_CTX_new_ex, since it tells how many bytes of key
  // material to wipe.
  KRVN_secure_clear_free(ctx->ext.secure, sizeof(krvn_ticket_keys));
  ssl_evp_md_free(ctx->md5);
  ssl_evp_md_free(ctx->sha1);
  krvn_ssl_unload_ciphers(ctx);
  ssl_free_groups(ctx);
  krvn_ssl_free_sigalgs(ctx);
  KRVN_free(ctx->client_cert_type);
  KRVN_free(ctx->server_cert_type);
  ssl_ctx_srp_ctx_free_intern(ctx);
  tls_engine_finish(ctx->client_cert_engine);
  CRYPTO_THREAD_lock_free(ctx->lock);
  KRVN_free(ctx->propq);
  sk_SRTP_PROTECTION_PROFILE_free(ctx->srtp_profiles);
  // Wiped before release because the structure itself holds secrets, such as the cookie key array.
  KRVN_clear_free(ctx, sizeof(SSL_CTX));
}

int SSL_CTX_set_ssl_version(SSL_CTX *ctx, const SSL_METHOD *meth) {
  // The test looks at the method the context has now, not at the one offered: a context made for
  // QUIC clients keeps its method.
  KRVN_RAISE_RETURN_IF(krvn::ssl::is_quic_client_method(ctx->method), ERR_LIB_SSL, SSL_R_WRONG_SSL_VERSION, 0);
  ctx->method = meth;
  // Both cipher lists are rebuilt from the library defaults, so a selection the application made
  // earlier is replaced and has to be set again after this call.
  KRVN_RAISE_RETURN_IF(!set_ciphersuites(&ctx->tls13_ciphersuites, KRVN_default_ciphersuites()), ERR_LIB_SSL,
                       SSL_R_SSL_LIBRARY_HAS_NO_CIPHERS, 0);
  KRVN_RAISE_RETURN_IF(ssl_create_cipher_list(ctx, ctx->tls13_ciphersuites, &ctx->cipher_list,
                                              &ctx->cipher_list_by_id, KRVN_default_cipher_list(),
                                              ctx->cert) == nullptr ||
                           sk_SSL_CIPHER_num(ctx->cipher_list) <= 0,
                       ERR_LIB_SSL, SSL_R_SSL_LIBRARY_HAS_NO_CIPHERS, 0);
  return 1;
}

int SSL_CTX_set_session_id_context(SSL_CTX *ctx, const unsigned char *sid_ctx, unsigned int sid_ctx_len) {
  return krvn::ssl::store_sid_ctx(ctx->sid_ctx_length, ctx->sid_ctx, sid_ctx, sid_ctx_len);
}

}  // extern "C"
