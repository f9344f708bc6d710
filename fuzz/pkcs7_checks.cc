/*
 * Puts one decoded PKCS#7 message through printing, DER re-encoding, signer listing and
 * verification, and ignores what each step returns. The trust store and the fixture content are
 * function-local statics, built on first use and shared by later calls. The message, and any
 * content stream passed in, remain the caller's to free.
 */
#include "fuzz/pkcs7_checks.h"

#include <ctime>
#include <initializer_list>
#include <string>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/init.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"

namespace qfuzz {

namespace {

// After the fixtures were made, inside their validity.
constexpr time_t kVerifyTime = 1811808000;

X509_STORE *fixed_store() {
  X509_STORE *store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  for (const char *path : {"pkcs7/signer_cert.pem", "pkcs7/second_cert.pem", "pkcs7/other_cert.pem"}) {
    X509 *cert = vector_cert(path);
    X509_STORE_add_cert(store, cert);
    X509_free(cert);
  }
  // Certificate dates are judged at this moment rather than today, so an input gives the same
  // result whenever it is run.
  X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store), kVerifyTime);
  return store;
}

// The fixtures' signed content, read once.
BIO *fixed_content() {
  static BIO *const content = [] {
    KORVANE_init_crypto(0, nullptr);
    const std::string path = std::string(QUORIX_VECTORS_DIR) + "/pkcs7/content.txt";
    BIO *in = BIO_new_file(path.c_str(), "rb");
    BIO *mem = BIO_new(BIO_s_mem());
    char buf[512];
    int n = 0;
    while (in != nullptr && mem != nullptr && (n = BIO_read(in, buf, sizeof buf)) > 0) BIO_write(mem, buf, n);
    BIO_free(in);
    return mem;
  }();
  return content;
}

}  // namespace

void pkcs7_checks(PKCS7 *p7, BIO *content) {
  static X509_STORE *const store = fixed_store();
  BIO *out = sink();
  PKCS7_print_ctx(out, p7, 0, nullptr);
  unsigned char *der = nullptr;
  const int len = i2d_PKCS7(p7, &der);
  if (len > 0) KRVN_free(der);
  KORVANE_STACK_OF(X509) *signers = PKCS7_get0_signers(p7, nullptr, 0);
  // Only the list is freed here; the certificates in it still belong to the message.
  sk_X509_free(signers);
  BIO *data = content;
  if (data == nullptr && PKCS7_is_detached(p7)) {
    char *bytes = nullptr;
    // The bytes stay owned by the shared stream. Wrapping them in a new read-only stream lets each
    // call read from the start without consuming the shared copy.
    const long n = BIO_get_mem_data(fixed_content(), &bytes);
    data = BIO_new_mem_buf(bytes, static_cast<int>(n));
  }
  PKCS7_verify(p7, nullptr, store, data, out, 0);
  if (data != content) BIO_free(data);
  BIO_free(out);
  settle();
}

}  // namespace qfuzz
