// Certificate identifiers: built from an issuer's name and key bits and a
// serial number, compared issuer first, copied and read; and the helpers
// the request and responder files share.
#include "crypto/ocsp/ocsp_local.h"
#include "include/internal/err.h"
#include "include/internal/ocsp.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"

namespace krvn::ocsp {

// Builds and compares the identifiers that tie a certificate to its issuer. OCSP_cert_to_id picks
// the names and keys out of certificates and passes them to OCSP_cert_id_new, which hashes both
// with one digest and records that digest beside the hashes. Comparison therefore only makes sense
// between identifiers made with the same digest, which is why the algorithm is compared first. The
// namespace helpers serve signing and responder id matching, and keep no state.
KRVN_LIB_CTX *cert_libctx(const X509 *cert) { return cert->libctx; }
const char *cert_propq(const X509 *cert) { return cert->propq; }

// Hashes only the contents of the key's bit string, without its tag, length or the surrounding
// algorithm. The length check guards callers that go on to read exactly kKeyHashLength bytes of
// out.
int key_hash(const X509 *cert, KRVN_LIB_CTX *libctx, const char *propq, unsigned char out[kKeyHashLength]) {
  Owned<EVP_MD, EVP_MD_free> sha1(EVP_MD_fetch(libctx, "SHA1", propq));
  const ASN1_BIT_STRING *bits = X509_get0_pubkey_bits(cert);
  if (!sha1 || bits == nullptr) return 0;
  unsigned int len = 0;
  return EVP_Digest(bits->data, static_cast<size_t>(bits->length), out, &len, sha1.get(), nullptr) != 0 &&
                 len == kKeyHashLength
             ? 1
             : 0;
}

// The signer goes in before the extras. When adding the extras fails, nothing here takes the
// signer out again, so *sk may be left partly filled.
int add1_signer_certs(KORVANE_STACK_OF(X509) **sk, X509 *signer, KORVANE_STACK_OF(X509) *extra) {
  if (krvn_x509_add_cert_new(sk, signer, X509_ADD_FLAG_UP_REF) == 0) return 0;
  return krvn_x509_add_all_certs_new(sk, extra, X509_ADD_FLAG_UP_REF);
}

}  // namespace krvn::ocsp

namespace {

// One digest into an identifier's hash string.
int set_hash(ASN1_OCTET_STRING *slot, const unsigned char *md, unsigned int len) {
  return ASN1_OCTET_STRING_set(slot, md, static_cast<int>(len));
}

}  // namespace

extern "C" {

OCSP_CERTID *OCSP_cert_id_new(const EVP_MD *dgst, const X509_NAME *issuerName, const ASN1_BIT_STRING *issuerKey,
                              const ASN1_INTEGER *serialNumber) {
  krvn::Owned<OCSP_CERTID, OCSP_CERTID_free> cid(OCSP_CERTID_new());
  if (!cid) return nullptr;
  X509_ALGOR *alg = &cid->hashAlgorithm;
  // The default object is freed and the field cleared at once, so the early return for an unknown
  // digest does not leave cid holding a freed pointer.
  ASN1_OBJECT_free(alg->algorithm);
  alg->algorithm = nullptr;
  const int nid = EVP_MD_get_type(dgst);
  KRVN_RAISE_RETURN_IF(nid == NID_undef, ERR_LIB_OCSP, OCSP_R_UNKNOWN_NID, nullptr);
  ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  if (obj == nullptr || X509_ALGOR_set0(alg, obj, V_ASN1_NULL, nullptr) == 0) return nullptr;

  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  KRVN_RAISE_RETURN_IF(X509_NAME_digest(issuerName, dgst, md, &len) == 0, ERR_LIB_OCSP, OCSP_R_DIGEST_ERR, nullptr);
  if (set_hash(&cid->issuerNameHash, md, len) == 0) return nullptr;
  // md and len are reused; the name hash has already been copied into cid.
  if (EVP_Digest(issuerKey->data, static_cast<size_t>(issuerKey->length), md, &len, dgst, nullptr) == 0 ||
      set_hash(&cid->issuerKeyHash, md, len) == 0)
    return nullptr;
  // Without a serial number the field stays as OCSP_CERTID_new made it.
  if (serialNumber != nullptr && ASN1_STRING_copy(&cid->serialNumber, serialNumber) == 0) return nullptr;
  return cid.release();
}

OCSP_CERTID *OCSP_cert_to_id(const EVP_MD *dgst, const X509 *subject, const X509 *issuer) {
  if (dgst == nullptr) dgst = EVP_sha1();
  // With a subject, the issuer name comes from the subject's own issuer field, and only the key
  // comes from issuer.
  if (subject != nullptr)
    return OCSP_cert_id_new(dgst, X509_get0_issuer_name(subject), X509_get0_pubkey_bits(issuer),
                            X509_get0_serial_number(subject));
  // With no subject, the result identifies just the issuer, and issuer must be given in both
  // cases.
  return OCSP_cert_id_new(dgst, X509_get0_subject_name(issuer), X509_get0_pubkey_bits(issuer), nullptr);
}

// Parameters are left out: a NULL and an absent parameter name the same
// digest.
int OCSP_id_issuer_cmp(const OCSP_CERTID *a, const OCSP_CERTID *b) {
  int r = OBJ_cmp(a->hashAlgorithm.algorithm, b->hashAlgorithm.algorithm);
  if (r != 0) return r;
  r = ASN1_OCTET_STRING_cmp(&a->issuerNameHash, &b->issuerNameHash);
  if (r != 0) return r;
  return ASN1_OCTET_STRING_cmp(&a->issuerKeyHash, &b->issuerKeyHash);
}

// The serial number decides only when digest, name hash and key hash all agree.
int OCSP_id_cmp(const OCSP_CERTID *a, const OCSP_CERTID *b) {
  const int r = OCSP_id_issuer_cmp(a, b);
  return r != 0 ? r : ASN1_INTEGER_cmp(&a->serialNumber, &b->serialNumber);
}

OCSP_CERTID *OCSP_CERTID_dup(const OCSP_CERTID *id) {
  return static_cast<OCSP_CERTID *>(ASN1_item_dup(OCSP_CERTID_it(), id));
}

// The pointers handed out point into cid, so they must not be freed and last only as long as cid.
// A null output argument is skipped.
int OCSP_id_get0_info(ASN1_OCTET_STRING **piNameHash, ASN1_OBJECT **pmd, ASN1_OCTET_STRING **pikeyHash,
                      ASN1_INTEGER **pserial, OCSP_CERTID *cid) {
  if (cid == nullptr) return 0;
  if (pmd != nullptr) *pmd = cid->hashAlgorithm.algorithm;
  if (piNameHash != nullptr) *piNameHash = &cid->issuerNameHash;
  if (pikeyHash != nullptr) *pikeyHash = &cid->issuerKeyHash;
  if (pserial != nullptr) *pserial = &cid->serialNumber;
  return 1;
}

}  // extern "C"
