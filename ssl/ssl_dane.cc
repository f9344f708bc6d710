// DANE on a context and a connection: the matching types a context
// offers, the TLSA records a connection lists for the chain verifier, and
// what the verifier found.
#include <climits>

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/objects.h"
#include "ssl/ssl_local.h"

namespace {

struct builtin_mtype {
  uint8_t mtype;
  uint8_t ord;
  int nid;  // 0: full data, no digest
};

constexpr builtin_mtype kBuiltinMtypes[] = {
    {kDaneMatchFull, 0, 0},
    {1, 1, 672},  // SHA256
    {2, 2, 674},  // SHA512
};

using OwnedRecord = krvn::Owned<danetls_record, krvn::ssl::dane_tlsa_free>;

bool dane_enabled(const SSL_DANE *dane) { return dane->trecs != nullptr; }

// Sets and clears bits of a flag word; the word as it was.
unsigned long change_flags(unsigned long &flags, unsigned long set, unsigned long clear) {
  unsigned long old = flags;
  flags = (flags | set) & ~clear;
  return old;
}

// The connection's DANE state when it has listed records and its peer
// verified; otherwise null and the -1 both getters return.
SSL_DANE *verified_dane(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr || !dane_enabled(&sc->dane) || sk_danetls_record_num(sc->dane.trecs) <= 0 ||
      sc->verify_result != 0)
    return nullptr;
  return &sc->dane;
}

// A full certificate as record data: exactly one DER certificate with a key.
int take_certificate(SSL_DANE *dane, danetls_record *t) {
  const unsigned char *p = t->data;
  X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(t->dlen));
  if (cert == nullptr || p != t->data + t->dlen || X509_get0_public_key(cert) == nullptr) {
    X509_free(cert);
    KRVN_RAISE_FOR("dane_tlsa_add", ERR_LIB_SSL, SSL_R_DANE_TLSA_BAD_CERTIFICATE);
    return 0;
  }
  // Trust-anchor certificates serve the verifier as extra issuers.
  if (t->usage != kDaneUsagePkixTa && t->usage != kDaneUsageDaneTa) {
    X509_free(cert);
    return 1;
  }
  if ((dane->certs == nullptr && (dane->certs = sk_X509_new_null()) == nullptr) || !sk_X509_push(dane->certs, cert)) {
    X509_free(cert);
    KRVN_RAISE_FOR("dane_tlsa_add", ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
    return -1;
  }
  return 1;
}

// A whole SubjectPublicKeyInfo as record data; a DANE-TA key is kept for
// the verifier to check the top of the chain against.
int take_public_key(danetls_record *t) {
  const unsigned char *p = t->data;
  EVP_PKEY *key = d2i_PublicKeyInfo(nullptr, &p, static_cast<long>(t->dlen));
  if (key == nullptr || p != t->data + t->dlen) {
    EVP_PKEY_free(key);
    KRVN_RAISE_FOR("dane_tlsa_add", ERR_LIB_SSL, SSL_R_DANE_TLSA_BAD_PUBLIC_KEY);
    return 0;
  }
  if (t->usage == kDaneUsageDaneTa)
    t->spki = key;
  else
    EVP_PKEY_free(key);
  return 1;
}

// Before the first record that is not preferred over the new one: higher
// usages first, then higher selectors, then higher digest ordinals, a new
// record ahead of its equals.
int insertion_point(const SSL_DANE *dane, const danetls_record *t) {
  const uint8_t *ord = dane->dctx->mdord;
  int num = sk_danetls_record_num(dane->trecs);
  int i = 0;
  for (; i < num; ++i) {
    const danetls_record *rec = sk_danetls_record_value(dane->trecs, i);
    if (rec->usage != t->usage) {
      if (rec->usage > t->usage) continue;
      break;
    }
    if (rec->selector != t->selector) {
      if (rec->selector > t->selector) continue;
      break;
    }
    if (ord[rec->mtype] > ord[t->mtype]) continue;
    break;
  }
  return i;
}

}  // namespace

namespace krvn::ssl {

void dane_tlsa_free(danetls_record *t) {
  if (t == nullptr) return;
  KRVN_free(t->data);
  EVP_PKEY_free(t->spki);
  KRVN_free(t);
}

int ssl_dane_dup(SSL_CONNECTION *to, SSL_CONNECTION *from) {
  if (!dane_enabled(&from->dane)) return 1;
  SSL_DANE *dane = &to->dane;
  sk_danetls_record_pop_free(dane->trecs, dane_tlsa_free);
  sk_X509_pop_free(dane->certs, X509_free);
  X509_free(dane->mcert);
  *dane = SSL_DANE{};
  dane->mdpth = -1;
  dane->pdpth = -1;
  dane->dctx = &to->ssl.ctx->dane;
  dane->flags = from->dane.flags;
  int num = sk_danetls_record_num(from->dane.trecs);
  dane->trecs = sk_danetls_record_new_reserve(nullptr, num);
  KRVN_RAISE_FOR_RETURN_IF(dane->trecs == nullptr, "ssl_dane_dup", ERR_LIB_SSL, ERR_R_CRYPTO_LIB, 0);
  // Each record goes in ahead of its equals, so the last is added first
  // and the copy keeps the original's order.
  for (int i = num - 1; i >= 0; --i) {
    const danetls_record *t = sk_danetls_record_value(from->dane.trecs, i);
    if (dane_tlsa_add(dane, t->usage, t->selector, t->mtype, t->data, t->dlen) <= 0) return 0;
  }
  return 1;
}

}  // namespace krvn::ssl

extern "C" {

int SSL_CTX_dane_enable(SSL_CTX *ctx) {
  dane_ctx_st &d = ctx->dane;
  if (d.mdmax != 0) return 1;
  for (const builtin_mtype &row : kBuiltinMtypes) {
    if (row.nid == 0) continue;
    const EVP_MD *md = EVP_get_digestbyname(OBJ_nid2sn(row.nid));
    if (md == nullptr) continue;
    d.mdevp[row.mtype] = md;
    d.mdord[row.mtype] = row.ord;
  }
  d.mdmax = 2;
  return 1;
}

int SSL_CTX_dane_mtype_set(SSL_CTX *ctx, const EVP_MD *md, uint8_t mtype, uint8_t ord) {
  dane_ctx_st &d = ctx->dane;
  KRVN_RAISE_FOR_RETURN_IF(mtype == kDaneMatchFull && md != nullptr, "dane_mtype_set", ERR_LIB_SSL,
                           SSL_R_DANE_CANNOT_OVERRIDE_MTYPE_FULL, 0);
  // The tables hold every matching type already; the types between the
  // old highest and the new one are made unusable.
  if (mtype > d.mdmax) {
    for (unsigned i = d.mdmax + 1u; i < mtype; ++i) {
      d.mdevp[i] = nullptr;
      d.mdord[i] = 0;
    }
    d.mdmax = mtype;
  }
  d.mdevp[mtype] = md;
  d.mdord[mtype] = md == nullptr ? 0 : ord;
  return 1;
}

unsigned long SSL_CTX_dane_set_flags(SSL_CTX *ctx, unsigned long flags) {
  return change_flags(ctx->dane.flags, flags, 0);
}

unsigned long SSL_CTX_dane_clear_flags(SSL_CTX *ctx, unsigned long flags) {
  return change_flags(ctx->dane.flags, 0, flags);
}

unsigned long SSL_dane_set_flags(SSL *ssl, unsigned long flags) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl);
  return sc == nullptr ? 0 : change_flags(sc->dane.flags, flags, 0);
}

unsigned long SSL_dane_clear_flags(SSL *ssl, unsigned long flags) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl);
  return sc == nullptr ? 0 : change_flags(sc->dane.flags, 0, flags);
}

int SSL_dane_enable(SSL *s, const char *basedomain) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return 0;
  SSL_DANE *dane = &sc->dane;
  KRVN_RAISE_RETURN_IF(s->ctx->dane.mdmax == 0, ERR_LIB_SSL, SSL_R_CONTEXT_NOT_DANE_ENABLED, 0);
  KRVN_RAISE_RETURN_IF(dane_enabled(dane), ERR_LIB_SSL, SSL_R_DANE_ALREADY_ENABLED, 0);
  // The base domain is the name the peer is asked for unless the
  // application named another, and the name its certificate must carry.
  KRVN_RAISE_RETURN_IF(sc->ext.hostname == nullptr &&
                           SSL_control(s, krvn::ssl::ctrl::SET_TLSEXT_HOSTNAME, 0, const_cast<char *>(basedomain)) <= 0,
                       ERR_LIB_SSL, SSL_R_ERROR_SETTING_TLSA_BASE_DOMAIN, -1);
  KRVN_RAISE_RETURN_IF(X509_VERIFY_PARAM_set1_host(sc->param, basedomain, 0) == 0, ERR_LIB_SSL,
                       SSL_R_ERROR_SETTING_TLSA_BASE_DOMAIN, -1);
  dane->mdpth = -1;
  dane->pdpth = -1;
  dane->dctx = &s->ctx->dane;
  dane->trecs = sk_danetls_record_new_null();
  KRVN_RAISE_RETURN_IF(dane->trecs == nullptr, ERR_LIB_SSL, ERR_R_CRYPTO_LIB, -1);
  return 1;
}

int dane_tlsa_add(SSL_DANE *dane, uint8_t usage, uint8_t selector, uint8_t mtype, const unsigned char *data,
                  size_t dlen) {
  KRVN_RAISE_RETURN_IF(!dane_enabled(dane), ERR_LIB_SSL, SSL_R_DANE_NOT_ENABLED, -1);
  KRVN_RAISE_RETURN_IF(dlen > INT_MAX, ERR_LIB_SSL, SSL_R_DANE_TLSA_BAD_DATA_LENGTH, 0);
  KRVN_RAISE_RETURN_IF(usage > kDaneUsageDaneEe, ERR_LIB_SSL, SSL_R_DANE_TLSA_BAD_CERTIFICATE_USAGE, 0);
  KRVN_RAISE_RETURN_IF(selector > kDaneSelectorSpki, ERR_LIB_SSL, SSL_R_DANE_TLSA_BAD_SELECTOR, 0);
  if (mtype != kDaneMatchFull) {
    const EVP_MD *md = mtype <= dane->dctx->mdmax ? dane->dctx->mdevp[mtype] : nullptr;
    KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_SSL, SSL_R_DANE_TLSA_BAD_MATCHING_TYPE, 0);
    int size = EVP_MD_get_size(md);
    KRVN_RAISE_RETURN_IF(size <= 0 || dlen != static_cast<size_t>(size), ERR_LIB_SSL,
                         SSL_R_DANE_TLSA_BAD_DIGEST_LENGTH, 0);
  }
  KRVN_RAISE_RETURN_IF(data == nullptr, ERR_LIB_SSL, SSL_R_DANE_TLSA_NULL_DATA, 0);

  OwnedRecord t(static_cast<danetls_record *>(KRVN_zalloc(sizeof(danetls_record))));
  if (!t) return -1;
  t->data = static_cast<unsigned char *>(KRVN_memdup(data, dlen == 0 ? 1 : dlen));
  if (t->data == nullptr) return -1;
  t->usage = usage;
  t->selector = selector;
  t->mtype = mtype;
  t->dlen = dlen;

  if (mtype == kDaneMatchFull) {
    int ok = selector == kDaneSelectorCert ? take_certificate(dane, t.get()) : take_public_key(t.get());
    if (ok <= 0) return ok;
  }
  if (sk_danetls_record_insert(dane->trecs, t.get(), insertion_point(dane, t.get())) <= 0) {
    ERR_raise(ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
    return -1;
  }
  t.release();
  dane->umask |= 1u << usage;
  return 1;
}

int SSL_dane_tlsa_add(SSL *s, uint8_t usage, uint8_t selector, uint8_t mtype, const unsigned char *data,
                      size_t dlen) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc == nullptr ? 0 : dane_tlsa_add(&sc->dane, usage, selector, mtype, data, dlen);
}

int SSL_add_expected_rpk(SSL *s, EVP_PKEY *rpk) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr || sc->dane.dctx == nullptr) return 0;
  unsigned char *der = nullptr;
  int len = i2d_PublicKeyInfo(rpk, &der);
  if (len <= 0) {
    KRVN_free(der);
    return 0;
  }
  int ret = dane_tlsa_add(&sc->dane, kDaneUsageDaneEe, kDaneSelectorSpki, kDaneMatchFull, der,
                          static_cast<size_t>(len));
  KRVN_free(der);
  return ret > 0 ? 1 : 0;
}

SSL_DANE *SSL_get0_dane(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc == nullptr ? nullptr : &sc->dane;
}

int SSL_get0_dane_authority(SSL *s, X509 **mcert, EVP_PKEY **mspki) {
  SSL_DANE *dane = verified_dane(s);
  if (dane == nullptr) return -1;
  if (dane->mtlsa != nullptr) {
    if (mcert != nullptr) *mcert = dane->mcert;
    if (mspki != nullptr) *mspki = dane->mcert == nullptr ? dane->mtlsa->spki : nullptr;
  }
  return dane->mdpth;
}

int SSL_get0_dane_tlsa(SSL *s, uint8_t *usage, uint8_t *selector, uint8_t *mtype, const unsigned char **data,
                       size_t *dlen) {
  SSL_DANE *dane = verified_dane(s);
  if (dane == nullptr) return -1;
  if (const danetls_record *t = dane->mtlsa; t != nullptr) {
    if (usage != nullptr) *usage = t->usage;
    if (selector != nullptr) *selector = t->selector;
    if (mtype != nullptr) *mtype = t->mtype;
    if (data != nullptr) *data = t->data;
    if (dlen != nullptr) *dlen = t->dlen;
  }
  return dane->mdpth;
}

}  // extern "C"
