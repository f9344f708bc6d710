// Streaming output of an indefinite-length structure: an "asn1" filter
// whose prefix is the structure's encoding up to its content placeholder
// and whose suffix is the rest, encoded again once the type has seen all
// of the content (digests and signatures over streamed data).
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

struct NDEF_SUPPORT {
  ASN1_VALUE *val;
  const ASN1_ITEM *it;
  BIO *ndef_bio;
  BIO *out;
  unsigned char **boundary;
  unsigned char *derbuf;
};

NDEF_SUPPORT *support_of(void *parg) {
  return parg == nullptr ? nullptr : *static_cast<NDEF_SUPPORT **>(parg);
}

// Encodes the value in its indefinite-length form into a new buffer held
// by the support record; the placeholder's position inside it, or null
// when the encoding failed or never reached the placeholder.
unsigned char *encode_to_boundary(NDEF_SUPPORT *ndef_aux, int *derlen) {
  const int len = ASN1_item_ndef_i2d(ndef_aux->val, nullptr, ndef_aux->it);
  if (len <= 0 || ndef_aux->boundary == nullptr) return nullptr;
  auto *p = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (p == nullptr) return nullptr;
  KRVN_free(ndef_aux->derbuf);
  ndef_aux->derbuf = p;
  unsigned char *q = p;
  *derlen = ASN1_item_ndef_i2d(ndef_aux->val, &q, ndef_aux->it);
  if (*derlen <= 0 || *derlen > len) return nullptr;
  // The placeholder points into this encoding only if the encoder wrote
  // it; anything else is a stale pointer and must not be used to cut.
  const auto start = reinterpret_cast<uintptr_t>(p);
  const auto at = reinterpret_cast<uintptr_t>(*ndef_aux->boundary);
  if (*ndef_aux->boundary == nullptr || at < start || at > start + static_cast<uintptr_t>(*derlen))
    return nullptr;
  return *ndef_aux->boundary;
}

int ndef_prefix(BIO *, unsigned char **pbuf, int *plen, void *parg) {
  NDEF_SUPPORT *ndef_aux = support_of(parg);
  if (ndef_aux == nullptr) return 0;
  int derlen = 0;
  unsigned char *boundary = encode_to_boundary(ndef_aux, &derlen);
  if (boundary == nullptr) return 0;
  *pbuf = ndef_aux->derbuf;
  *plen = static_cast<int>(boundary - ndef_aux->derbuf);
  return 1;
}

int ndef_prefix_free(BIO *, unsigned char **pbuf, int *plen, void *parg) {
  NDEF_SUPPORT *ndef_aux = support_of(parg);
  if (ndef_aux == nullptr) return 0;
  KRVN_free(ndef_aux->derbuf);
  ndef_aux->derbuf = nullptr;
  *pbuf = nullptr;
  *plen = 0;
  return 1;
}

int ndef_suffix(BIO *, unsigned char **pbuf, int *plen, void *parg) {
  NDEF_SUPPORT *ndef_aux = support_of(parg);
  if (ndef_aux == nullptr) return 0;
  const ASN1_AUX *aux = krvn_asn1_item_aux(ndef_aux->it);
  ASN1_STREAM_ARG sarg = {ndef_aux->out, ndef_aux->ndef_bio, ndef_aux->boundary};
  if (krvn_call(aux->asn1_cb, ASN1_OP_STREAM_POST, &ndef_aux->val, ndef_aux->it,
                static_cast<void *>(&sarg)) <= 0)
    return 0;
  int derlen = 0;
  unsigned char *boundary = encode_to_boundary(ndef_aux, &derlen);
  if (boundary == nullptr) return 0;
  *pbuf = boundary;
  *plen = derlen - static_cast<int>(boundary - ndef_aux->derbuf);
  return 1;
}

int ndef_suffix_free(BIO *b, unsigned char **pbuf, int *plen, void *parg) {
  if (ndef_prefix_free(b, pbuf, plen, parg) == 0) return 0;
  KRVN_free(*static_cast<NDEF_SUPPORT **>(parg));
  *static_cast<NDEF_SUPPORT **>(parg) = nullptr;
  return 1;
}

}  // namespace

extern "C" BIO *BIO_new_NDEF(BIO *out, ASN1_VALUE *val, const ASN1_ITEM *it) {
  const ASN1_AUX *aux = it == nullptr ? nullptr : krvn_asn1_item_aux(it);
  KRVN_RAISE_RETURN_IF(aux == nullptr || aux->asn1_cb == nullptr,
                       ERR_LIB_ASN1, ASN1_R_STREAMING_NOT_SUPPORTED, nullptr);
  auto *ndef_aux = static_cast<NDEF_SUPPORT *>(KRVN_zalloc(sizeof(NDEF_SUPPORT)));
  BIO *asn_bio = BIO_new(BIO_f_asn1());
  bool attached = false;
  bool pushed = false;
  if (ndef_aux != nullptr && asn_bio != nullptr && BIO_push(asn_bio, out) != nullptr) {
    pushed = true;
    if (BIO_asn1_set_prefix(asn_bio, ndef_prefix, ndef_prefix_free) > 0 &&
        BIO_asn1_set_suffix(asn_bio, ndef_suffix, ndef_suffix_free) > 0 &&
        BIO_ctrl(asn_bio, BIO_C_SET_EX_ARG, 0, ndef_aux) > 0) {
      attached = true;
      ASN1_STREAM_ARG sarg = {asn_bio, nullptr, nullptr};
      // The chain head is what the caller writes into: a type that reports
      // success without one has not set streaming up.
      if (krvn_call(aux->asn1_cb, ASN1_OP_STREAM_PRE, &val, it, static_cast<void *>(&sarg)) > 0 &&
          sarg.ndef_bio != nullptr) {
        ndef_aux->val = val;
        ndef_aux->it = it;
        ndef_aux->ndef_bio = sarg.ndef_bio;
        ndef_aux->boundary = sarg.boundary;
        ndef_aux->out = asn_bio;
        return sarg.ndef_bio;
      }
    }
  }
  if (pushed) BIO_pop(asn_bio);
  // Once attached, the filter's release frees the support record.
  BIO_free(asn_bio);
  if (!attached) KRVN_free(ndef_aux);
  return nullptr;
}
