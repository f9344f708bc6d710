// What the built-in key-operation records of the algorithm modules share:
// a context's generation progress handed on to a big-number callback, the
// two-entry generation scratch every record gives its context, text
// controls as a table of names with the decimal reading of their values,
// the digest lists of the digest controls and the agreement records' legacy
// derivation settings (KdfParts) with their controls.
#ifndef QUORIX_INTERNAL_PMETH_COMMON_H
#define QUORIX_INTERNAL_PMETH_COMMON_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"

namespace krvn::pmeth {

using Gencb = krvn::Owned<BN_GENCB, BN_GENCB_free>;

// A callback that reports to the context's progress function, left empty
// when the context has none; false only when one was needed and could not
// be made.
inline bool progress_of(EVP_PKEY_CTX *ctx, Gencb &cb) {
  if (ctx->pkey_gencb == nullptr) return true;
  cb.reset(BN_GENCB_new());
  if (!cb) return false;
  evp_pkey_set_cb_translate(cb.get(), ctx);
  return true;
}

// The context's key-generation information points into the record's own
// data, which lives as long as the context.
inline void bind_keygen_info(EVP_PKEY_CTX *ctx, int (&gentmp)[2]) {
  ctx->keygen_info = gentmp;
  ctx->keygen_info_count = 2;
}

// atoi's reading of a decimal value: what is not a number is 0, and a
// value past the range of int stops at its end.
inline int decimal(const char *value) {
  const long v = std::strtol(value, nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// A text control: its name and what it does with the value.
struct TextControl {
  const char *name;
  int (*apply)(EVP_PKEY_CTX *ctx, const char *value);
};

// The control of that name applied; -2, as for any control a record does
// not take, when the table has no such name.
template <size_t N>
int apply_text_control(const TextControl (&table)[N], EVP_PKEY_CTX *ctx, const char *name, const char *value) {
  for (const TextControl &c : table)
    if (std::strcmp(name, c.name) == 0) return c.apply(ctx, value);
  return -2;
}

// A digest of one of the listed types; no digest is none of them.
template <size_t N>
bool digest_in(const EVP_MD *md, const int (&types)[N]) {
  if (md == nullptr) return false;
  const int type = EVP_MD_get_type(md);
  for (const int t : types)
    if (t == type) return true;
  return false;
}

// The extra keying material of a derivation becomes the context's; a
// negative length would have the derivation read far past it.
inline int take_ukm(unsigned char *&ukm, size_t &ukmlen, int p1, void *p2) {
  if (p1 < 0) return 0;
  KRVN_free(ukm);
  ukm = static_cast<unsigned char *>(p2);
  ukmlen = p2 != nullptr ? static_cast<size_t>(p1) : 0;
  return 1;
}

// The legacy derivation settings of an agreement record (DH, EC): the
// KDF's type, its digest, the extra keying material and the output length.
struct KdfParts {
  uint8_t type;
  const EVP_MD *md;
  unsigned char *ukm;
  size_t ukmlen;  // 0 whenever ukm is null
  size_t outlen;
};

// The copy's own parts. The UKM's length goes only with a UKM, so a copy
// never claims bytes it does not hold. False when the UKM cannot be
// copied; what was copied is then the caller's to free.
inline bool copy_kdf_parts(KdfParts &dst, const KdfParts &src) {
  dst.type = src.type;
  dst.md = src.md;
  dst.outlen = src.outlen;
  if (src.ukm == nullptr) return true;
  dst.ukm = static_cast<unsigned char *>(KRVN_memdup(src.ukm, src.ukmlen));
  if (dst.ukm == nullptr) return false;
  dst.ukmlen = src.ukmlen;
  return true;
}

inline void free_kdf_parts(KdfParts &k) {
  KRVN_free(k.ukm);
  k.ukm = nullptr;
  k.ukmlen = 0;
}

// The numbers a record gives the controls of its derivation settings, and
// the two types it takes: no KDF, and its one KDF.
struct KdfControls {
  int type, md, get_md, outlen, get_outlen, ukm, get_ukm;
  int none, kdf;
};

// The derivation control of that number applied; -2, as for any control a
// record does not take, when it is none of them or its value is refused.
inline int kdf_ctrl(KdfParts &k, const KdfControls &c, int type, int p1, void *p2) {
  if (type == c.type) {
    if (p1 == -2) return k.type;
    if (p1 != c.none && p1 != c.kdf) return -2;
    k.type = static_cast<uint8_t>(p1);
    return 1;
  }
  if (type == c.md) {
    k.md = static_cast<const EVP_MD *>(p2);
    return 1;
  }
  if (type == c.get_md) {
    *static_cast<const EVP_MD **>(p2) = k.md;
    return 1;
  }
  if (type == c.outlen) {
    if (p1 <= 0) return -2;
    k.outlen = static_cast<size_t>(p1);
    return 1;
  }
  if (type == c.get_outlen) {
    *static_cast<int *>(p2) = static_cast<int>(k.outlen);
    return 1;
  }
  if (type == c.ukm) return take_ukm(k.ukm, k.ukmlen, p1, p2);
  if (type == c.get_ukm) {
    *static_cast<unsigned char **>(p2) = k.ukm;
    return static_cast<int>(k.ukmlen);
  }
  return -2;
}

}  // namespace krvn::pmeth

#endif
