// Comparing certificates and names, the name hashes that name the files of
// hashed directories, the body's fields as the store and chain building
// read them, and the check that a private key matches a certificate.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_name.h"
#include "include/internal/x509_purpose.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "include/korvane/x509err.h"

namespace {

int sign_of(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

// Lengths first (shorter sorts first), then the bytes.
int compare_bytes(const unsigned char *a, size_t alen, const unsigned char *b, size_t blen) {
  if (alen != blen) return alen < blen ? -1 : 1;
  if (alen == 0) return 0;
  return sign_of(memcmp(a, b, alen));
}

// Brings a name's DER and canonical encodings up to date; the encodings are
// a cache, so a const name may refresh them.
bool name_current(const X509_NAME *name) {
  if (name->modified == 0 && (name->canon_enc != nullptr || name->canon_enclen == 0)) return true;
  return i2d_X509_NAME(name, nullptr) >= 0;
}

using MdCtxOwner = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using MdOwner = krvn::Owned<EVP_MD, EVP_MD_free>;

// The first four digest bytes as a little-endian number, so hashes come
// out the same on every byte order.
unsigned long le32(const unsigned char *md) {
  return static_cast<unsigned long>(md[0]) | static_cast<unsigned long>(md[1]) << 8 |
         static_cast<unsigned long>(md[2]) << 16 | static_cast<unsigned long>(md[3]) << 24;
}

// The four-byte hash of data under the digest fetched by name; 0 when the
// digest cannot be had.
unsigned long hash_bytes(KRVN_LIB_CTX *libctx, const char *md_name, const char *propq, const unsigned char *data,
                         size_t len, bool *ok) {
  *ok = false;
  MdOwner md(EVP_MD_fetch(libctx, md_name, propq));
  if (!md) return 0;
  unsigned char out[EVP_MAX_MD_SIZE];
  if (EVP_Digest(data, len, out, nullptr, md.get(), nullptr) == 0) return 0;
  *ok = true;
  return le32(out);
}

// Whole fresh encodings of both certificates, for when a fingerprint is
// missing: a cached body encoding may no longer say what the fields hold.
int compare_fresh_der(const X509 *a, const X509 *b) {
  unsigned char *da = nullptr;
  unsigned char *db = nullptr;
  ERR_set_mark();
  const int la = i2d_X509(a, &da);
  const int lb = la > 0 ? i2d_X509(b, &db) : -1;
  krvn::OwnedBytes<> own_a(da);
  krvn::OwnedBytes<> own_b(db);
  ERR_pop_to_mark();
  if (la <= 0 || lb <= 0) return -2;
  return compare_bytes(da, static_cast<size_t>(la), db, static_cast<size_t>(lb));
}

bool has_fingerprint(const X509 *x) { return (x->ex_flags & EXFLAG_NO_FINGERPRINT) == 0; }

}  // namespace

extern "C" {

X509_NAME *X509_get0_issuer_name(const X509 *x) { return x->cert_info.issuer; }

X509_NAME *X509_get0_subject_name(const X509 *x) { return x->cert_info.subject; }

const ASN1_INTEGER *X509_get0_serial_number(const X509 *x) { return &x->cert_info.serialNumber; }

ASN1_INTEGER *X509_get_serial_number(X509 *x) { return &x->cert_info.serialNumber; }

EVP_PKEY *X509_get0_public_key(const X509 *x) {
  return x != nullptr ? X509_PUBKEY_get0(x->cert_info.key) : nullptr;
}

EVP_PKEY *X509_get1_public_key(const X509 *x) { return x != nullptr ? X509_PUBKEY_get(x->cert_info.key) : nullptr; }

int X509_NAME_compare(const X509_NAME *a, const X509_NAME *b) {
  if (b == nullptr) return a != nullptr ? 1 : 0;
  if (a == nullptr) return -1;
  if (!name_current(a) || !name_current(b)) return -2;
  if (a->canon_enclen != b->canon_enclen) return a->canon_enclen < b->canon_enclen ? -1 : 1;
  if (a->canon_enclen == 0) return 0;
  if (a->canon_enc == nullptr || b->canon_enc == nullptr) return -2;
  return sign_of(memcmp(a->canon_enc, b->canon_enc, static_cast<size_t>(a->canon_enclen)));
}

int X509_issuer_name_cmp(const X509 *a, const X509 *b) {
  return X509_NAME_compare(a->cert_info.issuer, b->cert_info.issuer);
}

int X509_subject_name_cmp(const X509 *a, const X509 *b) {
  return X509_NAME_compare(a->cert_info.subject, b->cert_info.subject);
}

int X509_issuer_and_serial_cmp(const X509 *a, const X509 *b) {
  if (b == nullptr) return a != nullptr ? 1 : 0;
  if (a == nullptr) return -1;
  const int r = ASN1_INTEGER_cmp(&a->cert_info.serialNumber, &b->cert_info.serialNumber);
  if (r != 0) return sign_of(r);
  return X509_NAME_compare(a->cert_info.issuer, b->cert_info.issuer);
}

int X509_compare_certs(const X509 *a, const X509 *b) {
  if (a == b) return 0;
  // Filling the caches is no error of the comparison's.
  ERR_set_mark();
  krvn_x509v3_cache_extensions(const_cast<X509 *>(a));
  krvn_x509v3_cache_extensions(const_cast<X509 *>(b));
  ERR_pop_to_mark();
  if (!has_fingerprint(a) || !has_fingerprint(b)) return compare_fresh_der(a, b);
  const int r = memcmp(a->sha1_hash, b->sha1_hash, sizeof a->sha1_hash);
  if (r != 0) return sign_of(r);
  // The same fingerprint: the bodies as encoded tell the rest, unless one
  // changed since, when the fingerprint is all there is to go on.
  if (a->cert_info.enc.modified != 0 || b->cert_info.enc.modified != 0) return 0;
  return compare_bytes(a->cert_info.enc.enc, static_cast<size_t>(a->cert_info.enc.len), b->cert_info.enc.enc,
                       static_cast<size_t>(b->cert_info.enc.len));
}

unsigned long X509_NAME_canonical_hash_ex(const X509_NAME *name, KRVN_LIB_CTX *libctx, const char *propq,
                                          int *ok) {
  if (ok != nullptr) *ok = 0;
  if (name == nullptr || !name_current(name)) return 0;
  bool done = false;
  const unsigned long h = hash_bytes(libctx, "SHA1", propq, name->canon_enc,
                                     static_cast<size_t>(name->canon_enclen), &done);
  if (done && ok != nullptr) *ok = 1;
  return h;
}

unsigned long X509_issuer_name_hash(const X509 *x) {
  return X509_NAME_canonical_hash_ex(x->cert_info.issuer, nullptr, nullptr, nullptr);
}

unsigned long X509_subject_name_hash(const X509 *x) {
  return X509_NAME_canonical_hash_ex(x->cert_info.subject, nullptr, nullptr, nullptr);
}

unsigned long X509_NAME_hash_old(const X509_NAME *name) {
  const unsigned char *der = nullptr;
  size_t len = 0;
  if (X509_NAME_get0_der(name, &der, &len) == 0) return 0;
  bool done = false;
  return hash_bytes(nullptr, "MD5", "-fips", der, len, &done);
}

unsigned long X509_issuer_name_hash_old(const X509 *x) { return X509_NAME_hash_old(x->cert_info.issuer); }

unsigned long X509_subject_name_hash_old(const X509 *x) { return X509_NAME_hash_old(x->cert_info.subject); }

unsigned long X509_issuer_and_serial_hash(const X509 *x) {
  MdOwner md(EVP_MD_fetch(x->libctx, "MD5", x->propq));
  MdCtxOwner ctx(EVP_MD_CTX_new());
  krvn::OwnedBytes<char> text(X509_NAME_oneline(x->cert_info.issuer, nullptr, 0));
  if (!md || !ctx || !text) return 0;
  const ASN1_INTEGER *serial = &x->cert_info.serialNumber;
  unsigned char out[EVP_MAX_MD_SIZE];
  if (EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) == 0 ||
      EVP_DigestUpdate(ctx.get(), text.get(), strlen(text.get())) == 0 ||
      EVP_DigestUpdate(ctx.get(), ASN1_STRING_get0_data(serial), static_cast<size_t>(ASN1_STRING_length(serial))) == 0 ||
      EVP_DigestFinal_ex(ctx.get(), out, nullptr) == 0)
    return 0;
  return le32(out);
}

int krvn_x509_check_private_key(const EVP_PKEY *pub, const EVP_PKEY *priv) {
  KRVN_RAISE_RETURN_IF(pub == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  switch (EVP_PKEY_eq(pub, priv)) {
    case 1:
      return 1;
    case 0:
      KRVN_RAISE_RETURN(ERR_LIB_X509, X509_R_KEY_VALUES_MISMATCH, 0);
    case -1:
      KRVN_RAISE_RETURN(ERR_LIB_X509, X509_R_KEY_TYPE_MISMATCH, 0);
    case -2:
      KRVN_RAISE_RETURN(ERR_LIB_X509, X509_R_UNKNOWN_KEY_TYPE, 0);
    default:
      return 0;
  }
}

int X509_check_private_key(const X509 *cert, const EVP_PKEY *pkey) {
  const EVP_PKEY *pub = X509_get0_public_key(cert);
  KRVN_RAISE_RETURN_IF(pub == nullptr, ERR_LIB_X509, X509_R_UNABLE_TO_GET_CERTS_PUBLIC_KEY, 0);
  return krvn_x509_check_private_key(pub, pkey);
}

}  // extern "C"
