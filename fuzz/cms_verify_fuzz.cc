// Fuzz target of CMS signed messages in DER: the decoder, then the one-call
// verification without signer chains, so that a mutated message reaches
// the signer match, the signatures over its attributes and the content
// digests. The fixture signers are offered for messages that carry no
// certificates, and a detached message is given the fixtures' content.
#include <cstdint>
#include <initializer_list>

#include "fuzz/fuzz_support.h"
#include "include/korvane/cms.h"
#include "include/korvane/x509_vfy.h"

namespace {

// tests/vectors/pkcs7/content.txt, over which the PKCS#7 fixtures and the
// seeds made here were signed.
constexpr char kContent[] = "hello, signed world\n";

KORVANE_STACK_OF(X509) * fixture_signers() {
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  for (const char *path : {"pkcs7/signer_cert.pem", "pkcs7/second_cert.pem", "cms/signing/rsa_cert.pem",
                           "cms/signing/p256_cert.pem", "cms/signing/dsa_cert.pem", "cms/signing/rsapss_cert.pem",
                           "cms/signing/nokeyid_cert.pem"})
    sk_X509_push(certs, qfuzz::vector_cert(path));
  return certs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static KORVANE_STACK_OF(X509) *const signers = fixture_signers();
  static X509_STORE *const store = X509_STORE_new();
  const unsigned char *p = data;
  CMS_ContentInfo *ci = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(size));
  if (ci != nullptr) {
    BIO *dcont = CMS_is_detached(ci) == 1 ? BIO_new_mem_buf(kContent, sizeof kContent - 1) : nullptr;
    BIO *out = qfuzz::sink();
    CMS_verify(ci, signers, store, dcont, out, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
    BIO_free(out);
    BIO_free(dcont);
    CMS_ContentInfo_free(ci);
  }
  qfuzz::settle();
  return 0;
}
