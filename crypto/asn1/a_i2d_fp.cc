// Writing an object's DER encoding to a stream.
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/der_bio.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Hands all n bytes to the stream, following partial writes; false when
// the stream stops taking them.
bool write_all(BIO *out, const unsigned char *p, int n) {
  while (n > 0) {
    const int i = BIO_write(out, p, n);
    if (i <= 0) return false;
    p += i;
    n -= i;
  }
  return true;
}

}  // namespace

extern "C" {

int krvn_asn1_write_der(BIO *out, unsigned char *der, int n) {
  const bool ok = write_all(out, der, n);
  KRVN_clear_free(der, static_cast<size_t>(n));
  return ok ? 1 : 0;
}

int ASN1_i2d_bio(i2d_of_void *i2d, BIO *out, const void *x) {
  if (i2d == nullptr) return 0;
  const int n = krvn_call(i2d, x, static_cast<unsigned char **>(nullptr));
  if (n <= 0) return 0;
  auto *b = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(n)));
  if (b == nullptr) return 0;
  unsigned char *p = b;
  // An encoder that writes other than it measured cannot be trusted with
  // the buffer's contents.
  const int written = krvn_call(i2d, x, &p);
  const bool ok = written == n && write_all(out, b, n);
  // What is written may be a private key: the copy does not outlive it.
  KRVN_clear_free(b, static_cast<size_t>(n));
  return ok ? 1 : 0;
}

int ASN1_item_i2d_bio(const ASN1_ITEM *it, BIO *out, const void *x) {
  unsigned char *b = nullptr;
  const int n = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(x), &b, it);
  KRVN_RAISE_RETURN_IF(b == nullptr, ERR_LIB_ASN1, ERR_R_ASN1_LIB, 0);
  return krvn_asn1_write_der(out, b, n);
}

BIO *ASN1_item_i2d_mem_bio(const ASN1_ITEM *it, const ASN1_VALUE *val) {
  KRVN_RAISE_RETURN_IF(it == nullptr || val == nullptr,
                       ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  BIO *res = BIO_new(BIO_s_mem());
  if (res == nullptr) return nullptr;
  if (ASN1_item_i2d_bio(it, res, val) <= 0) {
    BIO_free(res);
    return nullptr;
  }
  return res;
}

}  // extern "C"
