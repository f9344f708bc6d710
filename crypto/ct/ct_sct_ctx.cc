// The verification context of one timestamp. A log signs either the whole
// certificate or, for a precertificate and for the certificate that later
// carries its timestamps, the body without the poison or timestamp
// extension, so both encodings are prepared here.
#include <cstring>

#include "crypto/ct/ct_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

constexpr int kNidCtPrecertScts = 951;
constexpr int kNidCtPrecertPoison = 952;
constexpr int kNidAuthorityKeyIdentifier = 90;
constexpr size_t kHashLength = 32;

// Where the certificate's only extension `nid` is: -1 for none, -2 when it
// is there more than once (or the lookup failed).
int unique_ext(const X509 *cert, int nid) {
  const int loc = X509_find_ext_by_nid(cert, nid, -1);
  if (loc < -1) return -2;
  if (loc >= 0 && X509_find_ext_by_nid(cert, nid, loc) != -1) return -2;
  return loc;
}

// SHA-256 of the key's DER into *hash, which keeps its old value on failure.
int public_key_hash(SCT_CTX *sctx, X509_PUBKEY *pubkey, unsigned char **hash, size_t *hash_len) {
  unsigned char *der = nullptr;
  const int der_len = i2d_X509_PUBKEY(pubkey, &der);
  if (der_len <= 0) return 0;
  unsigned char digest[kHashLength];
  const int ok = ct_sha256(sctx->libctx, sctx->propq, der, static_cast<size_t>(der_len), digest);
  KRVN_free(der);
  if (!ok) return 0;
  if (*hash == nullptr || *hash_len < kHashLength) {
    unsigned char *fresh = static_cast<unsigned char *>(KRVN_malloc(kHashLength));
    if (fresh == nullptr) return 0;
    KRVN_free(*hash);
    *hash = fresh;
  }
  std::memcpy(*hash, digest, kHashLength);
  *hash_len = kHashLength;
  return 1;
}

// Gives the precertificate body the issuer's name and authority key ID in
// place of the presigner's, as the final certificate will have them.
int take_presigner_identity(X509 *copy, const X509 *presigner) {
  const int copy_akid = unique_ext(copy, kNidAuthorityKeyIdentifier);
  const int pre_akid = unique_ext(presigner, kNidAuthorityKeyIdentifier);
  if (copy_akid == -2 || pre_akid == -2 || (copy_akid == -1) != (pre_akid == -1)) return 0;
  if (!X509_set_issuer_name(copy, X509_get0_issuer_name(presigner))) return 0;
  if (pre_akid == -1) return 1;
  return X509_EXTENSION_set1_value(X509_ext_at(copy, copy_akid),
                                   X509_EXTENSION_get0_value(X509_ext_at(presigner, pre_akid)));
}

// The body a log signed: the certificate without `strip`, re-encoded.
int signed_body(X509 *cert, int strip, X509 *presigner, unsigned char **der, size_t *der_len) {
  krvn::Owned<X509, X509_free> copy(X509_dup(cert));
  if (!copy) return 0;
  X509_EXTENSION_free(X509_remove_ext_at(copy.get(), strip));
  if (presigner != nullptr && !take_presigner_identity(copy.get(), presigner)) return 0;
  unsigned char *out = nullptr;
  const int len = i2d_re_X509_tbs(copy.get(), &out);
  if (len <= 0) return 0;
  *der = out;
  *der_len = static_cast<size_t>(len);
  return 1;
}

struct Bytes {
  unsigned char *data = nullptr;
  size_t len = 0;
  ~Bytes() { KRVN_free(data); }
};

void replace_bytes(unsigned char **field, size_t *field_len, Bytes *with) {
  KRVN_free(*field);
  *field = with->data;
  *field_len = with->len;
  with->data = nullptr;
  with->len = 0;
}

}  // namespace

SCT_CTX *SCT_CTX_new(KRVN_LIB_CTX *libctx, const char *propq) {
  krvn::Owned<SCT_CTX, SCT_CTX_free> sctx(static_cast<SCT_CTX *>(KRVN_zalloc(sizeof(SCT_CTX))));
  if (!sctx) return nullptr;
  sctx->libctx = libctx;
  if (!ct_copy_optional(propq, &sctx->propq)) return nullptr;
  return sctx.release();
}

void SCT_CTX_free(SCT_CTX *sctx) {
  if (sctx == nullptr) return;
  EVP_PKEY_free(sctx->pkey);
  KRVN_free(sctx->pkeyhash);
  KRVN_free(sctx->ihash);
  KRVN_free(sctx->certder);
  KRVN_free(sctx->preder);
  KRVN_free(sctx->propq);
  KRVN_free(sctx);
}

int SCT_CTX_set1_pubkey(SCT_CTX *sctx, X509_PUBKEY *pubkey) {
  EVP_PKEY *pkey = X509_PUBKEY_get(pubkey);
  if (pkey == nullptr) return 0;
  if (!public_key_hash(sctx, pubkey, &sctx->pkeyhash, &sctx->pkeyhashlen)) {
    EVP_PKEY_free(pkey);
    return 0;
  }
  EVP_PKEY_free(sctx->pkey);
  sctx->pkey = pkey;
  return 1;
}

int SCT_CTX_set1_issuer_pubkey(SCT_CTX *sctx, X509_PUBKEY *pubkey) {
  return public_key_hash(sctx, pubkey, &sctx->ihash, &sctx->ihashlen);
}

int SCT_CTX_set1_issuer(SCT_CTX *sctx, const X509 *issuer) {
  return SCT_CTX_set1_issuer_pubkey(sctx, X509_get0_public_key_info(issuer));
}

void SCT_CTX_set_time(SCT_CTX *sctx, uint64_t time_in_ms) { sctx->epoch_time_in_ms = time_in_ms; }

int SCT_CTX_set1_cert(SCT_CTX *sctx, X509 *cert, X509 *presigner) {
  const int poison = unique_ext(cert, kNidCtPrecertPoison);
  if (poison == -2) return 0;
  Bytes certder;
  if (poison == -1) {
    // A final certificate is issued by its issuer, never by a presigner.
    if (presigner != nullptr) return 0;
    unsigned char *der = nullptr;
    const int len = i2d_X509(cert, &der);
    if (len <= 0) return 0;
    certder.data = der;
    certder.len = static_cast<size_t>(len);
  }
  const int scts = unique_ext(cert, kNidCtPrecertScts);
  if (scts == -2 || (scts >= 0 && poison >= 0)) return 0;
  const int strip = scts >= 0 ? scts : poison;
  Bytes preder;
  if (strip >= 0 && !signed_body(cert, strip, presigner, &preder.data, &preder.len)) return 0;
  replace_bytes(&sctx->certder, &sctx->certderlen, &certder);
  replace_bytes(&sctx->preder, &sctx->prederlen, &preder);
  return 1;
}
