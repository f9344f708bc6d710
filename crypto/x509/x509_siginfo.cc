// A certificate's signature information: which digest and key kind make
// its signature, how many bits of security that gives, and whether TLS
// may use it.
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_purpose.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "include/korvane/x509err.h"

namespace {

constexpr int kNidMd5 = 4;
constexpr int kNidSha1 = 64;
constexpr int kNidGost94 = 809;
constexpr int kNidSha256 = 672;
constexpr int kNidSha384 = 673;
constexpr int kNidSha512 = 674;

// Digests whose strength is below what their size would say.
struct WeakDigest {
  int nid;
  int secbits;
};

constexpr WeakDigest kWeakDigests[] = {
    {kNidMd5, 39},
    {kNidSha1, 63},
    {kNidGost94, 105},
};

bool tls_digest(int mdnid) {
  return mdnid == kNidSha1 || mdnid == kNidSha256 || mdnid == kNidSha384 || mdnid == kNidSha512;
}

// A signature without a digest of its own: the key method's handler
// decides, else the strength of the signing key.
int secbits_from_key(X509 *x, X509_SIG_INFO *siginf, int pknid) {
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(nullptr, pknid);
  if (ameth != nullptr && ameth->siginf_set != nullptr &&
      krvn_call(ameth->siginf_set, siginf, static_cast<const X509_ALGOR *>(&x->sig_alg),
                static_cast<const ASN1_STRING *>(&x->signature)) != 0)
    return 1;
  // A key that does not decode is not an error of this call's own.
  ERR_set_mark();
  const EVP_PKEY *pkey = X509_PUBKEY_get0(x->cert_info.key);
  ERR_pop_to_mark();
  const int bits = pkey != nullptr ? EVP_PKEY_get_security_bits(pkey) : 0;
  KRVN_RAISE_RETURN_IF(bits <= 0, ERR_LIB_X509, X509_R_ERROR_USING_SIGINF_SET, 0);
  siginf->secbits = bits;
  return 1;
}

int secbits_from_digest(X509_SIG_INFO *siginf, int mdnid) {
  for (const WeakDigest &w : kWeakDigests)
    if (w.nid == mdnid) {
      siginf->secbits = w.secbits;
      return 1;
    }
  const EVP_MD *md = EVP_get_digestbyname(OBJ_nid2sn(mdnid));
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_X509, X509_R_ERROR_GETTING_MD_BY_NID, 0);
  const int size = EVP_MD_get_size(md);
  if (size <= 0) return 0;
  siginf->secbits = size * 4;
  return 1;
}

}  // namespace

extern "C" {

int x509_sig_info_init(X509 *x) {
  X509_SIG_INFO *siginf = &x->siginf;
  *siginf = X509_SIG_INFO{0, 0, -1, 0};
  int mdnid = 0;
  int pknid = 0;
  const int signid = OBJ_obj2nid(x->sig_alg.algorithm);
  KRVN_RAISE_RETURN_IF(OBJ_find_sigid_algs(signid, &mdnid, &pknid) == 0 || pknid == NID_undef, ERR_LIB_X509,
                       X509_R_UNKNOWN_SIGID_ALGS, 0);
  siginf->mdnid = mdnid;
  siginf->pknid = pknid;
  const int ok = mdnid == NID_undef ? secbits_from_key(x, siginf, pknid) : secbits_from_digest(siginf, mdnid);
  if (ok == 0) return 0;
  if (tls_digest(mdnid)) siginf->flags |= X509_SIG_INFO_TC;
  siginf->flags |= X509_SIG_INFO_VALID;
  return 1;
}

int X509_SIG_INFO_get(const X509_SIG_INFO *siginf, int *mdnid, int *pknid, int *secbits, uint32_t *flags) {
  if (mdnid != nullptr) *mdnid = siginf->mdnid;
  if (pknid != nullptr) *pknid = siginf->pknid;
  if (secbits != nullptr) *secbits = siginf->secbits;
  if (flags != nullptr) *flags = siginf->flags;
  return (siginf->flags & X509_SIG_INFO_VALID) != 0 ? 1 : 0;
}

void X509_sig_info_assign(X509_SIG_INFO *siginf, int mdnid, int pknid, int secbits, uint32_t flags) {
  *siginf = X509_SIG_INFO{mdnid, pknid, secbits, flags};
}

int X509_get_signature_info(X509 *x, int *mdnid, int *pknid, int *secbits, uint32_t *flags) {
  // A certificate whose other extensions are unusable still has its
  // signature information; the cache's verdict on them is not this
  // question's error. The cache drops the errors of what it fills, so a
  // caller asking for the signature information is told why there is none.
  ERR_set_mark();
  krvn_x509v3_cache_extensions(x);
  ERR_pop_to_mark();
  if ((x->siginf.flags & X509_SIG_INFO_VALID) == 0 && CRYPTO_THREAD_write_lock(x->lock) != 0) {
    x509_sig_info_init(x);
    CRYPTO_THREAD_unlock(x->lock);
  }
  return X509_SIG_INFO_get(&x->siginf, mdnid, pknid, secbits, flags);
}

}  // extern "C"
