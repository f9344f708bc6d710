// One DER object of a typed codec read from or written to a stream. Both
// directions wipe their copy of the encoding before freeing it, since the
// object may be a private key.
#ifndef QUORIX_INTERNAL_DER_BIO_H
#define QUORIX_INTERNAL_DER_BIO_H

#include "include/internal/asn1_read.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/types.h"

extern "C" {
// Writes the n bytes of der to out, then wipes and frees der. 1, or 0 when
// the stream stops taking them.
int krvn_asn1_write_der(BIO *out, unsigned char *der, int n);
}

namespace krvn {

// decode(&p, len) makes the object of one DER object read from in.
template <class F>
auto d2i_bio_with(BIO *in, F decode) -> decltype(decode(static_cast<const unsigned char **>(nullptr), 0L)) {
  BUF_MEM *b = nullptr;
  if (in == nullptr) return nullptr;
  const int len = asn1_d2i_read_bio(in, &b);
  if (len < 0) return nullptr;
  const auto *p = reinterpret_cast<const unsigned char *>(b->data);
  auto ret = decode(&p, static_cast<long>(len));
  KORVANE_cleanse(b->data, b->max);
  BUF_MEM_free(b);
  return ret;
}

template <class T>
T *d2i_bio(BIO *in, T **out, T *(*d2i)(T **, const unsigned char **, long)) {
  return d2i_bio_with(in, [out, d2i](const unsigned char **p, long len) { return d2i(out, p, len); });
}

template <class T>
int i2d_bio(BIO *out, const T *x, int (*i2d)(const T *, unsigned char **)) {
  unsigned char *der = nullptr;
  const int n = i2d(x, &der);
  if (n <= 0 || der == nullptr) return 0;
  return krvn_asn1_write_der(out, der, n);
}

}  // namespace krvn

#endif
