// Fuzz target of opening enveloped messages over a fixed key set: the
// PKCS#7 fixtures' RSA holder (key transport), the P-256 and DH holders of
// tests/vectors/cms/kari (key agreement), a fixed key-encryption key and
// the password of the cms_read target. The first byte picks the opening
// (bits 0 and 1: PKCS7_decrypt with the RSA key; CMS_decrypt with one of
// the holders' keys, bits 2 and 3 choosing it; with the key-encryption
// key; with the password), whether the holder's certificate is given
// (bit 4: without it every recipient is tried) and CMS_DEBUG_DECRYPT
// (bit 5). The rest is the message in DER. Password recipients whose
// derivation would be costly are skipped.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/cms.h"
#include "include/korvane/crypto.h"
#include "include/korvane/pkcs7.h"

namespace {

// The key-encryption key (AES-128 key wrap).
constexpr unsigned char kKey[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                    0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
constexpr char kPassword[] = "Sesame-Passphrase";

struct Holder {
  X509 *cert;
  EVP_PKEY *key;
};

const Holder &holder(int which) {
  static const Holder holders[] = {
      {qfuzz::vector_der_cert("pkcs7/signer_cert.der"), qfuzz::vector_der_key("pkcs7/signer_key.der")},
      {qfuzz::vector_der_cert("cms/kari/p256_cert.der"), qfuzz::vector_der_key("cms/kari/p256_key.der")},
      {qfuzz::vector_der_cert("cms/kari/dh_cert.der"), qfuzz::vector_der_key("cms/kari/dh_key.der")},
      {qfuzz::vector_der_cert("cms/kari/p384_cert.der"), qfuzz::vector_der_key("cms/kari/p384_key.der")}};
  return holders[which & 3];
}

void pkcs7(const uint8_t *data, size_t size, bool with_cert) {
  const unsigned char *p = data;
  PKCS7 *p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(size));
  BIO *out = BIO_new(BIO_s_mem());
  if (p7 != nullptr && out != nullptr) PKCS7_decrypt(p7, holder(0).key, with_cert ? holder(0).cert : nullptr, out, 0);
  BIO_free(out);
  PKCS7_free(p7);
}

void cms(uint8_t choice, const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  CMS_ContentInfo *msg = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(size));
  BIO *out = BIO_new(BIO_s_mem());
  const unsigned int flags = (choice & 0x20) != 0 ? CMS_DEBUG_DECRYPT : 0;
  const bool with_cert = (choice & 0x10) != 0;
  if (msg != nullptr && out != nullptr) {
    switch (choice & 3) {
      case 1: {
        const Holder &h = holder(choice >> 2 & 3);
        CMS_decrypt(msg, h.key, with_cert ? h.cert : nullptr, nullptr, out, flags);
        break;
      }
      case 2: {
        if (CMS_decrypt_set1_key(msg, const_cast<unsigned char *>(kKey), sizeof kKey, nullptr, 0) == 1)
          CMS_decrypt(msg, nullptr, nullptr, nullptr, out, flags);
        break;
      }
      default:
        if (qfuzz::encoded_kdfs_ok(data, size) &&
            CMS_decrypt_set1_password(msg, reinterpret_cast<unsigned char *>(const_cast<char *>(kPassword)),
                                      sizeof kPassword - 1) == 1)
          CMS_decrypt(msg, nullptr, nullptr, nullptr, out, flags);
        break;
    }
  }
  BIO_free(out);
  CMS_ContentInfo_free(msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  if ((data[0] & 3) == 0)
    pkcs7(data + 1, size - 1, (data[0] & 0x10) != 0);
  else
    cms(data[0], data + 1, size - 1);
  qfuzz::settle();
  return 0;
}
