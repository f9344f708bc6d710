// What the built-in key-operation records of the algorithm modules share:
// a context's generation progress handed on to a big-number callback, the
// two-entry generation scratch every record gives its context, text
// controls as a table of names with the decimal reading of their values,
// the digest lists of the digest controls and the derivations' extra
// keying material.
#ifndef QUORIX_INTERNAL_PMETH_COMMON_H
#define QUORIX_INTERNAL_PMETH_COMMON_H

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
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

}  // namespace krvn::pmeth

#endif
