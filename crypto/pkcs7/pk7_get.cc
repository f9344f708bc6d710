// Reading a message: its signers, the certificate of a signer, a
// recipient's issuer and serial, and the octets of a data body.
#include "crypto/pkcs7/pk7_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"

using namespace krvn::pkcs7;

extern "C" {

// The list still belongs to the message. Null stands for a message without a body or a kind that
// has no signers, and no error is raised for either.
KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *PKCS7_get_signer_info(PKCS7 *p7) {
  if (p7 == nullptr || p7->d.ptr == nullptr) return nullptr;
  switch (type_of(p7)) {
    case kNidSigned:
      return p7->d.sign->signer_info;
    case kNidSignedAndEnveloped:
      return p7->d.signed_and_enveloped->signer_info;
    default:
      return nullptr;
  }
}

// The pointers handed out stay owned by si, and a null output argument skips that value.
void PKCS7_SIGNER_INFO_get0_algs(PKCS7_SIGNER_INFO *si, EVP_PKEY **pk, X509_ALGOR **pdig, X509_ALGOR **psig) {
  if (pk != nullptr) *pk = si->pkey;
  if (pdig != nullptr) *pdig = si->digest_alg;
  if (psig != nullptr) *psig = si->digest_enc_alg;
}

void PKCS7_RECIP_INFO_get0_alg(PKCS7_RECIP_INFO *ri, X509_ALGOR **penc) {
  if (penc != nullptr) *penc = ri->key_enc_algor;
}

// Works for the signed kind alone, looking the signer's issuer and serial up among the
// certificates carried in the message.
X509 *PKCS7_cert_from_signer_info(PKCS7 *p7, PKCS7_SIGNER_INFO *si) {
  if (type_of(p7) != kNidSigned) return nullptr;
  KRVN_RAISE_RETURN_IF(p7->d.sign == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, nullptr);
  return X509_find_by_issuer_and_serial(p7->d.sign->cert, si->issuer_and_serial->issuer,
                                        si->issuer_and_serial->serial);
}

// idx counts from 0, so with two recipients 0 and 1 are valid, while -1 and 2 give null. The
// result belongs to the recipient entry.
PKCS7_ISSUER_AND_SERIAL *PKCS7_get_issuer_and_serial(PKCS7 *p7, int idx) {
  if (type_of(p7) != kNidSignedAndEnveloped) return nullptr;
  KRVN_RAISE_RETURN_IF(p7->d.signed_and_enveloped == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, nullptr);
  KORVANE_STACK_OF(PKCS7_RECIP_INFO) *rinfos = p7->d.signed_and_enveloped->recipientinfo;
  if (rinfos == nullptr || idx < 0 || idx >= sk_PKCS7_RECIP_INFO_num(rinfos)) return nullptr;
  return sk_PKCS7_RECIP_INFO_value(rinfos, idx)->issuer_and_serial;
}

ASN1_OCTET_STRING *PKCS7_get_octet_string(PKCS7 *p7) {
  const int nid = type_of(p7);
  if (nid == kNidData) return p7->d.data;
  // The type test comes first because d.other is the body's valid view only for types outside the
  // known ones.
  if (PKCS7_type_is_other(p7) != 0 && p7->d.other != nullptr && p7->d.other->type == V_ASN1_OCTET_STRING)
    return p7->d.other->value.octet_string;
  return nullptr;
}

// The known types run from 21 to 26 without a gap, so a range test is enough: 25 gives 0, while
// 27, or 0 for an unrecognised type, gives 1.
int PKCS7_type_is_other(PKCS7 *p7) {
  const int nid = type_of(p7);
  return nid >= kNidData && nid <= kNidEncrypted ? 0 : 1;
}

}  // extern "C"
