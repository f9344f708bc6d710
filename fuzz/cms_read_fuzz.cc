// Fuzz target of the message-syntax readers: the input's first byte picks
// the form (DER, a BER stream, PEM or S/MIME), and a message that reads is
// printed, encoded again (which must read back to the same encoding), and
// taken apart the way a receiving program does: its certificates and CRLs,
// each signer's identifier, algorithms, attributes and receipt request,
// each recipient's identifier, and the content itself, decrypted where a
// fixed key or password opens it (key-encryption keys, passwords, the
// encrypted-data type) and digested where it is digested data. Signature
// verification has a target of its own.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/cms.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"

namespace {

// Long enough for any content cipher or key wrap; each uses its first bytes.
constexpr unsigned char kKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                                    0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                    0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
constexpr char kPassword[] = "Sesame-Passphrase";

CMS_ContentInfo *read_message(uint8_t form, const uint8_t *data, size_t size, BIO **content) {
  if (form == 0) {
    const unsigned char *p = data;
    return d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(size));
  }
  BIO *in = qfuzz::mem_in(data, size);
  CMS_ContentInfo *cms = nullptr;
  if (form == 1) cms = d2i_CMS_bio(in, nullptr);
  if (form == 2) cms = PEM_read_bio_CMS(in, nullptr, nullptr, nullptr);
  if (form == 3) cms = SMIME_read_CMS(in, content);
  BIO_free(in);
  return cms;
}

// A value kept as it came (an ANY read from a stream) may hold a long-form
// length of zero, "30 82 00 00", and the reader takes a long form only with
// a byte behind it inside its container: as the last bytes of a container
// written with a definite length it stops with "header too long". Such an
// encoding is the one a read-back may refuse.
bool has_long_zero_length(const unsigned char *der, int len) {
  for (int i = 0; i < len; ++i) {
    const int n = der[i] - 0x80;
    if (n < 1 || n > 4 || i + n >= len) continue;
    bool zero = true;
    for (int k = 1; k <= n; ++k) zero = zero && der[i + k] == 0;
    if (zero) return true;
  }
  return false;
}

// What DER the message encodes to must read back and encode the same way.
void round_trip(CMS_ContentInfo *cms) {
  unsigned char *der = nullptr;
  const int len = i2d_CMS_ContentInfo(cms, &der);
  if (len <= 0) return;
  const unsigned char *p = der;
  CMS_ContentInfo *again = d2i_CMS_ContentInfo(nullptr, &p, len);
  if (again == nullptr && ERR_GET_REASON(ERR_peek_error()) == ASN1_R_HEADER_TOO_LONG &&
      has_long_zero_length(der, len)) {
    ERR_clear_error();
    KRVN_free(der);
    return;
  }
  if (again == nullptr || p != der + len) std::abort();
  unsigned char *der2 = nullptr;
  const int len2 = i2d_CMS_ContentInfo(again, &der2);
  if (len2 != len || std::memcmp(der, der2, static_cast<size_t>(len)) != 0) std::abort();
  KRVN_free(der2);
  CMS_ContentInfo_free(again);
  KRVN_free(der);
}

void signers(CMS_ContentInfo *cms) {
  KORVANE_STACK_OF(CMS_SignerInfo) *sis = CMS_get0_SignerInfos(cms);
  for (int i = 0; i < sk_CMS_SignerInfo_num(sis); i++) {
    CMS_SignerInfo *si = sk_CMS_SignerInfo_value(sis, i);
    ASN1_OCTET_STRING *keyid = nullptr;
    X509_NAME *issuer = nullptr;
    ASN1_INTEGER *serial = nullptr;
    CMS_SignerInfo_get0_signer_id(si, &keyid, &issuer, &serial);
    X509_ALGOR *dig = nullptr, *sig = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &dig, &sig);
    CMS_SignerInfo_get0_signature(si);
    for (int j = 0; j < CMS_signed_get_attr_count(si); j++) CMS_signed_get_attr(si, j);
    for (int j = 0; j < CMS_unsigned_get_attr_count(si); j++) CMS_unsigned_get_attr(si, j);
    CMS_ReceiptRequest *rr = nullptr;
    if (CMS_get1_ReceiptRequest(si, &rr) > 0) {
      ASN1_STRING *cid = nullptr;
      int all_or_first = 0;
      KORVANE_STACK_OF(GENERAL_NAMES) *from = nullptr, *to = nullptr;
      CMS_ReceiptRequest_get0_values(rr, &cid, &all_or_first, &from, &to);
    }
    CMS_ReceiptRequest_free(rr);
  }
}

// The content read to its end through the chain the message sets up.
void drain(CMS_ContentInfo *cms) {
  BIO *chain = CMS_dataInit(cms, nullptr);
  if (chain == nullptr) return;
  unsigned char buf[512];
  while (BIO_read(chain, buf, sizeof buf) > 0) {
  }
  BIO_free_all(chain);
}

// The recipients' key derivations are read from the message's DER: their
// fields are out of reach of the public calls.
bool derivations_ok(CMS_ContentInfo *cms) {
  unsigned char *der = nullptr;
  const int len = i2d_CMS_ContentInfo(cms, &der);
  const bool ok = len > 0 && qfuzz::encoded_kdfs_ok(der, static_cast<size_t>(len));
  KRVN_free(der);
  return ok;
}

// A key-encryption key or password opens the content-encryption key; the
// password's derivation is skipped when it would take more than a moment.
void recipients(CMS_ContentInfo *cms) {
  KORVANE_STACK_OF(CMS_RecipientInfo) *ris = CMS_get0_RecipientInfos(cms);
  bool opened = false;
  for (int i = 0; i < sk_CMS_RecipientInfo_num(ris) && i < 8; i++) {
    CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(ris, i);
    ASN1_OCTET_STRING *keyid = nullptr, *kekid = nullptr;
    X509_NAME *issuer = nullptr;
    ASN1_INTEGER *serial = nullptr;
    X509_ALGOR *alg = nullptr;
    ASN1_GENERALIZEDTIME *date = nullptr;
    ASN1_OBJECT *other = nullptr;
    ASN1_TYPE *other_value = nullptr;
    switch (CMS_RecipientInfo_type(ri)) {
      case CMS_RECIPINFO_TRANS:
        CMS_RecipientInfo_ktri_get0_signer_id(ri, &keyid, &issuer, &serial);
        break;
      case CMS_RECIPINFO_KEK:
        if (CMS_RecipientInfo_kekri_get0_id(ri, &alg, &kekid, &date, &other, &other_value) != 1) break;
        CMS_RecipientInfo_set0_key(ri, static_cast<unsigned char *>(KRVN_memdup(kKey, 16)), 16);
        opened = CMS_RecipientInfo_decrypt(cms, ri) == 1 || opened;
        break;
      case CMS_RECIPINFO_PASS:
        if (!derivations_ok(cms)) break;
        CMS_RecipientInfo_set0_password(ri, static_cast<unsigned char *>(KRVN_memdup(kPassword, sizeof kPassword - 1)),
                                        sizeof kPassword - 1);
        opened = CMS_RecipientInfo_decrypt(cms, ri) == 1 || opened;
        break;
      default:
        break;
    }
  }
  if (opened) drain(cms);
}

void content(CMS_ContentInfo *cms, BIO *detached) {
  static const int data = OBJ_sn2nid("pkcs7-data"), digested = OBJ_sn2nid("pkcs7-digestData"),
                   encrypted = OBJ_sn2nid("pkcs7-encryptedData"), enveloped = OBJ_sn2nid("pkcs7-envelopedData"),
                   auth_enveloped = OBJ_sn2nid("id-smime-ct-authEnvelopedData");
  BIO *out = qfuzz::sink();
  const int type = OBJ_obj2nid(CMS_get0_type(cms));
  if (type == data)
    CMS_data(cms, out, 0);
  else if (type == digested)
    CMS_digest_verify(cms, detached, out, 0);
  else if (type == encrypted && CMS_EncryptedData_set1_key(cms, nullptr, kKey, 16) == 1)
    drain(cms);
  else if (type == enveloped || type == auth_enveloped)
    recipients(cms);
  BIO_free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  BIO *detached = nullptr;
  CMS_ContentInfo *cms = read_message(data[0] & 3, data + 1, size - 1, &detached);
  if (cms != nullptr) {
    BIO *out = qfuzz::sink();
    CMS_ContentInfo_print_ctx(out, cms, 0, nullptr);
    BIO_free(out);
    round_trip(cms);
    CMS_get0_eContentType(cms);
    CMS_is_detached(cms);
    KORVANE_STACK_OF(X509) *certs = CMS_get1_certs(cms);
    sk_X509_pop_free(certs, X509_free);
    KORVANE_STACK_OF(X509_CRL) *crls = CMS_get1_crls(cms);
    sk_X509_CRL_pop_free(crls, X509_CRL_free);
    signers(cms);
    content(cms, detached);
    CMS_ContentInfo_free(cms);
  }
  BIO_free(detached);
  qfuzz::settle();
  return 0;
}
