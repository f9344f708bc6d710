// Copies of ASN.1 objects made through their own encoding, so that a copy
// is exactly what a reader of that encoding would get.
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Room beyond the measured length, for encoders that write a little more
// on the second pass than they announced on the first.
constexpr int kSlack = 10;

}  // namespace

extern "C" {

void *ASN1_dup(i2d_of_void *i2d, d2i_of_void *d2i, const void *x) {
  if (x == nullptr || i2d == nullptr || d2i == nullptr) return nullptr;
  const int len = krvn_call(i2d, x, static_cast<unsigned char **>(nullptr));
  if (len <= 0 || len > INT32_MAX - kSlack) return nullptr;
  krvn::OwnedBytes<> b(static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len + kSlack))));
  if (b.get() == nullptr) return nullptr;
  unsigned char *p = b.get();
  const int written = krvn_call(i2d, x, &p);
  if (written <= 0 || written > len + kSlack) return nullptr;
  const unsigned char *q = b.get();
  return krvn_call(d2i, static_cast<void **>(nullptr), &q, static_cast<long>(written));
}

void *ASN1_item_dup(const ASN1_ITEM *it, const void *x) {
  if (x == nullptr || it == nullptr) return nullptr;
  const ASN1_AUX *aux = krvn_asn1_item_aux(it);
  ASN1_aux_cb *cb = aux != nullptr ? aux->asn1_cb : nullptr;
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  auto *src = static_cast<ASN1_VALUE *>(const_cast<void *>(x));
  if (cb != nullptr) {
    if (krvn_call(cb, ASN1_OP_DUP_PRE, &src, it, static_cast<void *>(nullptr)) == 0 ||
        krvn_call(cb, ASN1_OP_GET0_LIBCTX, &src, it, static_cast<void *>(&libctx)) == 0 ||
        krvn_call(cb, ASN1_OP_GET0_PROPQ, &src, it, static_cast<void *>(&propq)) == 0) {
      ERR_raise_data(ERR_LIB_ASN1, ASN1_R_AUX_ERROR, "Type=%s", it->sname);
      return nullptr;
    }
  }
  krvn::OwnedBytes<> b;
  const int len = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(x), b.out(), it);
  KRVN_RAISE_RETURN_IF(len < 0 || b.get() == nullptr, ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
  const unsigned char *p = b.get();
  ASN1_VALUE *ret = ASN1_item_d2i_ex(nullptr, &p, len, it, libctx, propq);
  b.reset();
  // A copy that did not decode has nothing for the callback to finish.
  if (ret == nullptr) return nullptr;
  if (cb != nullptr &&
      krvn_call(cb, ASN1_OP_DUP_POST, &ret, it, const_cast<void *>(x)) == 0) {
    ERR_raise_data(ERR_LIB_ASN1, ASN1_R_AUX_ERROR, "Type=%s", it->sname);
    ASN1_item_free(ret, it);
    return nullptr;
  }
  return ret;
}

}  // extern "C"
