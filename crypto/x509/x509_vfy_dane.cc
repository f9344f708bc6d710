// Matching certificates and keys against the TLSA records a TLS
// connection supplies, with digest agility: of the digests offered for
// one usage and selector only the most preferred is compared. Chain
// building and the drivers call in at the points where a record may
// decide trust.
#include <cstring>

#include "crypto/x509/x509_vfy_local.h"
#include "include/internal/dane.h"
#include "include/internal/err.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509err.h"
#include "runtime/runtime.h"

namespace {

constexpr unsigned kNone = 256;

const EVP_MD *digest_of(const SSL_DANE *dane, uint8_t mtype) {
  return dane->dctx != nullptr ? dane->dctx->mdevp[mtype] : nullptr;
}

unsigned ordinal_of(const SSL_DANE *dane, uint8_t mtype) {
  return dane->dctx != nullptr ? dane->dctx->mdord[mtype] : 0;
}

bool is_dane_usage(uint8_t usage) { return usage == kDaneUsageDaneTa || usage == kDaneUsageDaneEe; }

// The bytes of cert that a selector names, in a new buffer.
int dane_i2d(X509 *cert, unsigned selector, unsigned char **out, size_t *len) {
  *out = nullptr;
  int n;
  if (selector == kDaneSelectorCert) {
    n = i2d_X509(cert, out);
  } else if (selector == kDaneSelectorSpki) {
    n = i2d_X509_PUBKEY(X509_get0_public_key_info(cert), out);
  } else {
    ERR_raise(ERR_LIB_X509, X509_R_BAD_SELECTOR);
    return 0;
  }
  if (n <= 0) {
    ERR_raise(ERR_LIB_X509, ERR_R_ASN1_LIB);
    return 0;
  }
  *len = static_cast<size_t>(n);
  return 1;
}

// What the records of one selector are compared with: the encoding, or
// its digest under the current matching type, computed again only when
// the matching type changes.
struct match_data {
  const SSL_DANE *dane;
  unsigned char *der = nullptr;
  size_t der_len = 0;
  unsigned mtype = kNone;
  unsigned char md[EVP_MAX_MD_SIZE];
  const unsigned char *bytes = nullptr;
  size_t len = 0;

  explicit match_data(const SSL_DANE *d) : dane(d) {}
  ~match_data() { KRVN_free(der); }
  match_data(const match_data &) = delete;
  match_data &operator=(const match_data &) = delete;

  void set_encoding(unsigned char *d, size_t n) {
    KRVN_free(der);
    der = d;
    der_len = n;
    mtype = kNone;
  }
  // 1 ready, 0 digest failure.
  int select(uint8_t type) {
    if (type == mtype) return 1;
    mtype = type;
    const EVP_MD *method = digest_of(dane, type);
    if (method == nullptr) {
      bytes = der;
      len = der_len;
      return 1;
    }
    unsigned int n = 0;
    if (EVP_Digest(der, der_len, md, &n, method, nullptr) == 0) return 0;
    bytes = md;
    len = n;
    return 1;
  }
  bool equals(const danetls_record *t) const {
    return t->dlen == len && (len == 0 || std::memcmp(t->data, bytes, len) == 0);
  }
};

void record_match(SSL_DANE *dane, danetls_record *t, X509 *cert, int depth) {
  dane->mdpth = depth;
  dane->mtlsa = t;
  X509_free(dane->mcert);
  dane->mcert = X509_add_ref(cert) != 0 ? cert : nullptr;
}

}  // namespace

extern "C" {

bool krvn_x509_dane_enabled(const X509_STORE_CTX *ctx) {
  return ctx->dane != nullptr && sk_danetls_record_num(ctx->dane->trecs) > 0;
}

unsigned krvn_x509_dane_usage_mask(const X509_STORE_CTX *ctx) {
  return krvn_x509_dane_enabled(ctx) ? ctx->dane->umask : 0;
}

void krvn_x509_dane_reset(SSL_DANE *dane) {
  X509_free(dane->mcert);
  dane->mcert = nullptr;
  dane->mtlsa = nullptr;
  dane->mdpth = -1;
  dane->pdpth = -1;
}

void krvn_x509_dane_forget_above(SSL_DANE *dane, int keep) {
  if (dane->mdpth >= keep) {
    X509_free(dane->mcert);
    dane->mcert = nullptr;
    dane->mtlsa = nullptr;
    dane->mdpth = -1;
  }
  if (dane->pdpth >= keep) dane->pdpth = -1;
}

int krvn_x509_dane_match_cert(X509_STORE_CTX *ctx, X509 *cert, int depth) {
  SSL_DANE *dane = ctx->dane;
  unsigned mask = depth == 0 ? kDaneMaskEe : kDaneMaskTa;
  // A certificate from the trust store is already trusted; only a PKIX
  // record can say more about it. Once a record has matched, only a DANE
  // record can improve on it.
  if (depth >= ctx->num_untrusted) mask &= kDaneMaskPkix;
  if (dane->mdpth >= 0) mask &= ~kDaneMaskPkix;
  if ((dane->umask & mask) == 0) return 0;

  match_data data(dane);
  unsigned usage = kNone;
  unsigned selector = kNone;
  unsigned ordinal = 0;
  const int n = sk_danetls_record_num(dane->trecs);
  for (int i = 0; i < n; i++) {
    danetls_record *t = sk_danetls_record_value(dane->trecs, i);
    if (t->usage > kDaneUsageDaneEe || (mask & (1u << t->usage)) == 0) continue;
    if (t->usage != usage) {
      usage = t->usage;
      data.mtype = kNone;
      ordinal = ordinal_of(dane, t->mtype);
    }
    if (t->selector != selector) {
      selector = t->selector;
      unsigned char *der = nullptr;
      size_t len = 0;
      if (dane_i2d(cert, selector, &der, &len) == 0) return -1;
      data.set_encoding(der, len);
      ordinal = ordinal_of(dane, t->mtype);
    } else if (t->mtype != kDaneMatchFull && ordinal_of(dane, t->mtype) < ordinal) {
      continue;
    }
    if (data.select(t->mtype) == 0) return -1;
    if (!data.equals(t)) continue;
    const bool dane_usage = is_dane_usage(t->usage);
    // A PKIX match is only a note for later: the first one stands.
    if (dane_usage || dane->mdpth < 0) record_match(dane, t, cert, depth);
    return dane_usage ? 1 : 0;
  }
  return 0;
}

int krvn_x509_dane_match_rpk(X509_STORE_CTX *ctx) {
  SSL_DANE *dane = ctx->dane;
  unsigned char *der = nullptr;
  const int n = i2d_PublicKeyInfo(ctx->rpk, &der);
  if (n <= 0) {
    KRVN_free(der);
    return -1;
  }
  match_data data(dane);
  data.set_encoding(der, static_cast<size_t>(n));
  const int count = sk_danetls_record_num(dane->trecs);
  for (int i = 0; i < count; i++) {
    danetls_record *t = sk_danetls_record_value(dane->trecs, i);
    if (t->usage != kDaneUsageDaneEe || t->selector != kDaneSelectorSpki) continue;
    if (data.select(t->mtype) == 0) return -1;
    if (!data.equals(t)) continue;
    dane->mtlsa = t;
    dane->mdpth = 0;
    return 1;
  }
  return 0;
}

int krvn_x509_dane_check_pkeys(X509_STORE_CTX *ctx) {
  SSL_DANE *dane = ctx->dane;
  const int depth = ctx->num_untrusted - 1;
  if (depth < 0) return X509_TRUST_UNTRUSTED;
  X509 *cert = sk_X509_value(ctx->chain, depth);
  const int n = sk_danetls_record_num(dane->trecs);
  for (int i = 0; i < n; i++) {
    danetls_record *t = sk_danetls_record_value(dane->trecs, i);
    if (t->usage != kDaneUsageDaneTa || t->selector != kDaneSelectorSpki || t->mtype != kDaneMatchFull ||
        t->spki == nullptr)
      continue;
    // A key that did not sign it leaves only verification noise.
    ERR_set_mark();
    const bool signed_by = X509_verify(cert, t->spki) > 0;
    ERR_pop_to_mark();
    if (!signed_by) continue;
    X509_free(dane->mcert);
    dane->mcert = nullptr;
    ctx->bare_ta_signed = 1;
    dane->mtlsa = t;
    dane->mdpth = depth;
    while (sk_X509_num(ctx->chain) > ctx->num_untrusted) X509_free(sk_X509_pop(ctx->chain));
    return X509_TRUST_TRUSTED;
  }
  return X509_TRUST_UNTRUSTED;
}

}  // extern "C"
