// The bridges to the older interfaces: the client-certificate engine, the
// HMAC context of old-style ticket-key callbacks, DH and elliptic-curve key
// objects, and the temporary-DH callback setters. The rest of the TLS
// library speaks only the current interfaces.
#include "include/internal/err.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/dh.h"
#include "include/korvane/ec.h"
#include "include/korvane/engine.h"
#include "include/korvane/hmac.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/t1_groups.h"

extern "C" {

// ENGINE_init takes the functional reference the context then keeps. The engine set before is
// released only once the new one has passed both checks, so a failed call leaves the context's
// engine as it was.
int SSL_CTX_set_client_cert_engine(SSL_CTX *ctx, ENGINE *e) {
  if (!ENGINE_init(e)) {
    ERR_raise(ERR_LIB_SSL, ERR_R_ENGINE_LIB);
    return 0;
  }
  if (ENGINE_get_ssl_client_cert_function(e) == nullptr) {
    ERR_raise(ERR_LIB_SSL, SSL_R_NO_CLIENT_CERT_METHOD);
    ENGINE_finish(e);
    return 0;
  }
  tls_engine_finish(ctx->client_cert_engine);
  ctx->client_cert_engine = e;
  return 1;
}

int tls_engine_load_ssl_client_cert(SSL_CONNECTION *s, X509 **px509, EVP_PKEY **ppkey) {
  // The client asks, so its acceptable names are the ones the server sent.
  return ENGINE_load_ssl_client_cert(s->ssl.ctx->client_cert_engine, &s->ssl, s->s3.tmp.peer_ca_names, px509,
                                     ppkey, nullptr, nullptr, nullptr);
}

int ssl_hmac_old_new(SSL_HMAC *ret) {
  ret->old_ctx = HMAC_CTX_new();
  return ret->old_ctx != nullptr ? 1 : 0;
}

void ssl_hmac_old_free(SSL_HMAC *ctx) {
  HMAC_CTX_free(ctx->old_ctx);
  // The wrapper itself stays with its owner; the null keeps a later call from freeing the same
  // context twice.
  ctx->old_ctx = nullptr;
}

// md is a digest name, looked up here. HMAC_Init_ex counts the key in an int, so len must fit one.
int ssl_hmac_old_init(SSL_HMAC *ctx, void *key, size_t len, char *md) {
  return HMAC_Init_ex(ctx->old_ctx, key, static_cast<int>(len), EVP_get_digestbyname(md), nullptr);
}

int ssl_hmac_old_update(SSL_HMAC *ctx, const unsigned char *data, size_t len) {
  return HMAC_Update(ctx->old_ctx, data, len);
}

// No buffer size is passed, so md needs room for the whole digest, ssl_hmac_old_size bytes. *len
// is written only on success.
int ssl_hmac_old_final(SSL_HMAC *ctx, unsigned char *md, size_t *len) {
  unsigned int l = 0;
  if (HMAC_Final(ctx->old_ctx, md, &l) <= 0) return 0;
  if (len != nullptr) *len = l;
  return 1;
}

size_t ssl_hmac_old_size(const SSL_HMAC *ctx) { return HMAC_size(ctx->old_ctx); }

HMAC_CTX *ssl_hmac_get0_HMAC_CTX(SSL_HMAC *ctx) { return ctx->old_ctx; }

EVP_PKEY *ssl_dh_to_pkey(DH *dh) {
  if (dh == nullptr) return nullptr;
  EVP_PKEY *ret = EVP_PKEY_new();
  // set1 takes its own reference on dh, so the caller keeps the one it had and also owns the
  // returned key.
  if (EVP_PKEY_set1_DH(ret, dh) <= 0) {
    EVP_PKEY_free(ret);
    return nullptr;
  }
  return ret;
}

int ssl_set_tmp_ecdh_groups(uint16_t **pext, size_t *pextlen, const EC_KEY *key) {
  const EC_GROUP *group = EC_KEY_get0_ec_group(key);
  if (group == nullptr) {
    ERR_raise(ERR_LIB_SSL, SSL_R_MISSING_PARAMETERS);
    return 0;
  }
  int nid = EC_GROUP_get_curve_nid(group);
  // 0 is NID_undef: a group without a curve name, such as one given by explicit parameters, cannot
  // be matched to a TLS group.
  if (nid == 0) return 0;
  return tls1_set_groups(pext, pextlen, &nid, 1);
}

void SSL_CTX_set_tmp_dh_callback(SSL_CTX *ctx, DH *(*dh)(SSL *ssl, int is_export, int keylength)) {
  // The cast only carries the pointer through the generic control call; it must be cast back to
  // its real type before it is called.
  SSL_CTX_callback_ctrl(ctx, krvn::ssl::ctrl::SET_TMP_DH_CB, reinterpret_cast<void (*)(void)>(dh));
}

void SSL_set_tmp_dh_callback(SSL *ssl, DH *(*dh)(SSL *ssl, int is_export, int keylength)) {
  SSL_callback_ctrl(ssl, krvn::ssl::ctrl::SET_TMP_DH_CB, reinterpret_cast<void (*)(void)>(dh));
}

}  // extern "C"
