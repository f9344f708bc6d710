// The library context that certificates, lists and requests carry: the
// context borrowed, the property string their own copy, and the answers the
// codec asks their hooks for.
#ifndef QUORIX_INTERNAL_X509_LIBCTX_H
#define QUORIX_INTERNAL_X509_LIBCTX_H

#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/types.h"

namespace krvn::x509 {

// Binds obj to libctx and a copy of propq. A null obj: 1, nothing done; 0
// when the copy cannot be made, obj unchanged.
template <class T>
int bind_library_context(T *obj, KRVN_LIB_CTX *libctx, const char *propq) {
  if (obj == nullptr) return 1;
  char *copy = nullptr;
  if (propq != nullptr) {
    copy = KRVN_strdup(propq);
    if (copy == nullptr) return 0;
  }
  KRVN_free(obj->propq);
  obj->propq = copy;
  obj->libctx = libctx;
  return 1;
}

// The hook's part for ASN1_OP_GET0_LIBCTX and ASN1_OP_GET0_PROPQ.
template <class T>
int answer_context(int operation, const T *obj, void *exarg) {
  if (operation == ASN1_OP_GET0_LIBCTX)
    *static_cast<KRVN_LIB_CTX **>(exarg) = obj->libctx;
  else
    *static_cast<const char **>(exarg) = obj->propq;
  return 1;
}

}  // namespace krvn::x509

#endif
