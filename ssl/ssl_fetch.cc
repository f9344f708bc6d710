// How the TLS layer obtains ciphers and digests: an engine registered for
// the algorithm first, then the providers; and how it holds and releases
// what it obtained, since only provider objects are counted.
#include "include/korvane/core_names.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "ssl/ssl_local.h"

extern "C" {

void tls_engine_finish(ENGINE *e) {
  if (e != nullptr) ENGINE_finish(e);
}

const EVP_CIPHER *tls_get_cipher_from_engine(int nid) {
  ENGINE *e = ENGINE_get_cipher_engine(nid);
  if (e == nullptr) return nullptr;
  const EVP_CIPHER *c = ENGINE_get_cipher(e, nid);
  ENGINE_finish(e);
  return c;
}

const EVP_MD *tls_get_digest_from_engine(int nid) {
  ENGINE *e = ENGINE_get_digest_engine(nid);
  if (e == nullptr) return nullptr;
  const EVP_MD *md = ENGINE_get_digest(e, nid);
  ENGINE_finish(e);
  return md;
}

// A cipher that can only decrypt would fail the first record we send.
const EVP_CIPHER *ssl_evp_cipher_fetch(KRVN_LIB_CTX *libctx, int nid, const char *properties) {
  const EVP_CIPHER *from_engine = tls_get_cipher_from_engine(nid);
  if (from_engine != nullptr) return from_engine;
  ERR_set_mark();
  EVP_CIPHER *c = EVP_CIPHER_fetch(libctx, OBJ_nid2sn(nid), properties);
  if (c != nullptr) {
    int decrypt_only = 0;
    KRVN_PARAM params[] = {KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_DECRYPT_ONLY, &decrypt_only),
                           KRVN_PARAM_construct_end()};
    if (EVP_CIPHER_get_params(c, params) != 0 && decrypt_only != 0) {
      EVP_CIPHER_free(c);
      c = nullptr;
    }
  }
  ERR_pop_to_mark();
  return c;
}

const EVP_MD *ssl_evp_md_fetch(KRVN_LIB_CTX *libctx, int nid, const char *properties) {
  const EVP_MD *from_engine = tls_get_digest_from_engine(nid);
  if (from_engine != nullptr) return from_engine;
  ERR_set_mark();
  EVP_MD *md = EVP_MD_fetch(libctx, OBJ_nid2sn(nid), properties);
  ERR_pop_to_mark();
  return md;
}

int ssl_evp_cipher_up_ref(const EVP_CIPHER *cipher) {
  if (EVP_CIPHER_get0_provider(cipher) == nullptr) return 1;
  return EVP_CIPHER_up_ref(const_cast<EVP_CIPHER *>(cipher));
}

void ssl_evp_cipher_free(const EVP_CIPHER *cipher) {
  if (cipher != nullptr && EVP_CIPHER_get0_provider(cipher) != nullptr)
    EVP_CIPHER_free(const_cast<EVP_CIPHER *>(cipher));
}

int ssl_evp_md_up_ref(const EVP_MD *md) {
  if (EVP_MD_get0_provider(md) == nullptr) return 1;
  return EVP_MD_up_ref(const_cast<EVP_MD *>(md));
}

void ssl_evp_md_free(const EVP_MD *md) {
  if (md != nullptr && EVP_MD_get0_provider(md) != nullptr) EVP_MD_free(const_cast<EVP_MD *>(md));
}

}  // extern "C"
