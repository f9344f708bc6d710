// The key-exchange helpers of the handshake: ephemeral keys for a group
// or like a given key, a group's parameters, the shared secret by
// derivation or by a KEM, and the step from a premaster secret to the
// TLS 1.0-1.2 master secret (with the PSK premaster) or the TLS 1.3
// handshake secret. Every failure here ends the handshake with an
// internal-error alert; every secret is wiped before its memory goes.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/dh.h"
#include "include/korvane/evp.h"
#include "runtime/runtime.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/t1_groups.h"

namespace {

EVP_PKEY_CTX *key_context_of(SSL_CONNECTION *s, EVP_PKEY *key) {
  return EVP_PKEY_CTX_new_from_pkey(s->ssl.ctx->libctx, key, s->ssl.ctx->propq);
}

EVP_PKEY_CTX *key_context_for(SSL_CONNECTION *s, const TLS_GROUP_INFO *g) {
  return EVP_PKEY_CTX_new_from_name(s->ssl.ctx->libctx, g->algorithm, s->ssl.ctx->propq);
}

// A secret just made: handed to the schedule at once, or kept as the
// pending premaster secret (ownership passes and *secret becomes null).
int use_secret(SSL_CONNECTION *s, unsigned char *&secret, size_t len, int gensecret) {
  if (gensecret) return ssl_gensecret(s, secret, len);
  s->s3.tmp.pms = secret;
  s->s3.tmp.pmslen = len;
  secret = nullptr;
  return 1;
}

void store_u16(unsigned char *p, size_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v & 0xFF);
}

// RFC 4279's premaster of a PSK suite: the other secret (zeros as long as
// the key for plain PSK) and the key, each behind its two-byte length.
unsigned char *psk_premaster(SSL_CONNECTION *s, bool plain, const unsigned char *other, size_t other_len,
                             size_t *out_len) {
  const size_t psklen = s->s3.tmp.psklen;
  if (plain) other_len = psklen;
  const size_t len = 4 + other_len + psklen;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(len));
  if (buf == nullptr) return nullptr;
  unsigned char *p = buf;
  store_u16(p, other_len);
  p += 2;
  if (plain)
    memset(p, 0, other_len);
  else if (other_len != 0)
    memcpy(p, other, other_len);
  p += other_len;
  store_u16(p, psklen);
  p += 2;
  if (psklen != 0) memcpy(p, s->s3.tmp.psk, psklen);
  *out_len = len;
  return buf;
}

}  // namespace

extern "C" {

EVP_PKEY *ssl_generate_pkey(SSL_CONNECTION *s, EVP_PKEY *pm) {
  if (pm == nullptr) return nullptr;
  EVP_PKEY_CTX *pctx = key_context_of(s, pm);
  EVP_PKEY *pkey = nullptr;
  if (pctx != nullptr && EVP_PKEY_keygen_init(pctx) > 0 && EVP_PKEY_keygen(pctx, &pkey) <= 0) {
    EVP_PKEY_free(pkey);
    pkey = nullptr;
  }
  EVP_PKEY_CTX_free(pctx);
  return pkey;
}

EVP_PKEY *ssl_generate_pkey_group(SSL_CONNECTION *s, uint16_t id) {
  const TLS_GROUP_INFO *g = tls1_group_id_lookup(s->ssl.ctx, id);
  if (g == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  EVP_PKEY_CTX *pctx = key_context_for(s, g);
  EVP_PKEY *pkey = nullptr;
  if (pctx == nullptr || EVP_PKEY_keygen_init(pctx) <= 0 || EVP_PKEY_CTX_set_group_name(pctx, g->realname) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
  } else if (EVP_PKEY_keygen(pctx, &pkey) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    EVP_PKEY_free(pkey);
    pkey = nullptr;
  }
  EVP_PKEY_CTX_free(pctx);
  return pkey;
}

EVP_PKEY *ssl_generate_param_group(SSL_CONNECTION *s, uint16_t id) {
  const TLS_GROUP_INFO *g = tls1_group_id_lookup(s->ssl.ctx, id);
  if (g == nullptr) return nullptr;
  EVP_PKEY_CTX *pctx = key_context_for(s, g);
  EVP_PKEY *pkey = nullptr;
  if (pctx != nullptr && EVP_PKEY_paramgen_init(pctx) > 0) {
    if (EVP_PKEY_CTX_set_group_name(pctx, g->realname) <= 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    } else if (EVP_PKEY_paramgen(pctx, &pkey) <= 0) {
      EVP_PKEY_free(pkey);
      pkey = nullptr;
    }
  }
  EVP_PKEY_CTX_free(pctx);
  return pkey;
}

int ssl_derive(SSL_CONNECTION *s, EVP_PKEY *privkey, EVP_PKEY *pubkey, int gensecret) {
  if (privkey == nullptr || pubkey == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  EVP_PKEY_CTX *pctx = key_context_of(s, privkey);
  unsigned char *pms = nullptr;
  size_t pmslen = 0;
  int rv = 0;
  if (pctx == nullptr || EVP_PKEY_derive_init(pctx) <= 0 || EVP_PKEY_derive_set_peer(pctx, pubkey) <= 0 ||
      EVP_PKEY_derive(pctx, nullptr, &pmslen) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  } else {
    // TLS 1.3 keeps a finite-field secret at the prime's full length.
    if (krvn::ssl::treat_as_tls13(s) && EVP_PKEY_is_a(privkey, "DH")) EVP_PKEY_CTX_set_dh_pad(pctx, 1);
    pms = static_cast<unsigned char *>(KRVN_malloc(pmslen));
    if (pms == nullptr)
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    else if (EVP_PKEY_derive(pctx, pms, &pmslen) <= 0)
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    else
      rv = use_secret(s, pms, pmslen, gensecret);
  }
  KRVN_clear_free(pms, pmslen);
  EVP_PKEY_CTX_free(pctx);
  return rv;
}

int ssl_decapsulate(SSL_CONNECTION *s, EVP_PKEY *privkey, const unsigned char *ct, size_t ctlen, int gensecret) {
  if (privkey == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  EVP_PKEY_CTX *pctx = key_context_of(s, privkey);
  unsigned char *pms = nullptr;
  size_t pmslen = 0;
  int rv = 0;
  if (pctx == nullptr || EVP_PKEY_decapsulate_init(pctx, nullptr) <= 0 ||
      EVP_PKEY_decapsulate(pctx, nullptr, &pmslen, ct, ctlen) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  } else if ((pms = static_cast<unsigned char *>(KRVN_malloc(pmslen))) == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
  } else if (EVP_PKEY_decapsulate(pctx, pms, &pmslen, ct, ctlen) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  } else {
    rv = use_secret(s, pms, pmslen, gensecret);
  }
  KRVN_clear_free(pms, pmslen);
  EVP_PKEY_CTX_free(pctx);
  return rv;
}

int ssl_encapsulate(SSL_CONNECTION *s, EVP_PKEY *pubkey, unsigned char **ctp, size_t *ctlenp, int gensecret) {
  if (pubkey == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  EVP_PKEY_CTX *pctx = key_context_of(s, pubkey);
  unsigned char *pms = nullptr, *ct = nullptr;
  size_t pmslen = 0, ctlen = 0;
  int rv = 0;
  if (pctx == nullptr || EVP_PKEY_encapsulate_init(pctx, nullptr) <= 0 ||
      EVP_PKEY_encapsulate(pctx, nullptr, &ctlen, nullptr, &pmslen) <= 0 || pmslen == 0 || ctlen == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  } else if ((pms = static_cast<unsigned char *>(KRVN_malloc(pmslen))) == nullptr ||
             (ct = static_cast<unsigned char *>(KRVN_malloc(ctlen))) == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
  } else if (EVP_PKEY_encapsulate(pctx, ct, &ctlen, pms, &pmslen) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  } else if ((rv = use_secret(s, pms, pmslen, gensecret)) > 0) {
    *ctp = ct;
    *ctlenp = ctlen;
    ct = nullptr;
  }
  KRVN_clear_free(pms, pmslen);
  KRVN_free(ct);
  EVP_PKEY_CTX_free(pctx);
  return rv > 0 ? 1 : 0;
}

int ssl_gensecret(SSL_CONNECTION *s, unsigned char *pms, size_t pmslen) {
  if (!krvn::ssl::treat_as_tls13(s)) return ssl_generate_master_secret(s, pms, pmslen, 0);
  // A resumption made its early secret from the session's PSK already.
  if (!s->hit && !tls13_generate_secret(s, ssl_handshake_md(s), nullptr, nullptr, 0, s->early_secret)) return 0;
  return tls13_generate_handshake_secret(s, pms, pmslen);
}

int ssl_generate_master_secret(SSL_CONNECTION *s, unsigned char *pms, size_t pmslen, int free_pms) {
  const uint32_t alg_k = s->s3.tmp.new_cipher->algorithm_mkey;
  const SSL_ENC_METHOD *enc = krvn::ssl::method_of(s)->ssl3_enc;
  SSL_SESSION *sess = s->session;
  int ret = 0;
  if ((alg_k & SSL_PSK) != 0) {
    size_t pskpmslen = 0;
    unsigned char *pskpms = psk_premaster(s, (alg_k & SSL_kPSK) != 0, pms, pmslen, &pskpmslen);
    if (pskpms != nullptr) {
      // The key has served; it stays nowhere.
      KRVN_clear_free(s->s3.tmp.psk, s->s3.tmp.psklen);
      s->s3.tmp.psk = nullptr;
      s->s3.tmp.psklen = 0;
      ret = enc->generate_master_secret(s, sess->master_key, pskpms, pskpmslen, &sess->master_key_length);
      KRVN_clear_free(pskpms, pskpmslen);
    }
  } else {
    ret = enc->generate_master_secret(s, sess->master_key, pms, pmslen, &sess->master_key_length);
  }
  if (pms != nullptr) {
    if (free_pms)
      KRVN_clear_free(pms, pmslen);
    else
      KORVANE_cleanse(pms, pmslen);
  }
  // The client's caller owns the buffer; the pending copy only points at it.
  if (!s->server) {
    s->s3.tmp.pms = nullptr;
    s->s3.tmp.pmslen = 0;
  }
  return ret ? 1 : 0;
}

int ssl3_get_req_cert_type(SSL_CONNECTION *s, WPACKET *pkt) {
  if (s->cert->ctype != nullptr) return wpacket_memcpy(pkt, s->cert->ctype, s->cert->ctype_len);
  uint32_t mask_a = 0;
  ssl_set_sig_mask(&mask_a, s, SSL_SECOP_SIGALG_MASK);
  return krvn::ssl::write_req_cert_types(s, pkt, mask_a);
}

}  // extern "C"

namespace krvn::ssl {

int write_req_cert_types(SSL_CONNECTION *s, WPACKET *pkt, uint32_t masked_auth) {
  const uint32_t alg_k = s->s3.tmp.new_cipher->algorithm_mkey;
  const int v = s->version;
  auto put = [pkt](unsigned t) { return wpacket_put_bytes(pkt, t, 1) != 0; };
  // The GOST types: 2001 signing, the two 2012 IANA codes, the two legacy ones.
  if (v >= TLS1_VERSION && (alg_k & SSL_kGOST) != 0 &&
      !(put(22) && put(67) && put(68) && put(238) && put(239)))
    return 0;
  if (v >= TLS1_2_VERSION && (alg_k & SSL_kGOST18) != 0 && !(put(67) && put(68))) return 0;
  // Ephemeral DH signed by RSA, then by DSS.
  if (v == SSL3_VERSION && (alg_k & SSL_kDHE) != 0 &&
      !(put(5) && ((masked_auth & SSL_aDSS) != 0 || put(6))))
    return 0;
  if ((masked_auth & SSL_aRSA) == 0 && !put(1)) return 0;
  if ((masked_auth & SSL_aDSS) == 0 && !put(2)) return 0;
  if (v >= TLS1_VERSION && (masked_auth & SSL_aECDSA) == 0 && !put(64)) return 0;
  return 1;
}

}  // namespace krvn::ssl
