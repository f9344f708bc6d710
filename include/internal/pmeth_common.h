// What the built-in key-operation records of the algorithm modules share:
// a context's generation progress handed on to a big-number callback, the
// two-entry generation scratch every record gives its context, and text
// controls as a table of names with the decimal reading of their values.
#ifndef QUORIX_INTERNAL_PMETH_COMMON_H
#define QUORIX_INTERNAL_PMETH_COMMON_H

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"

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

}  // namespace krvn::pmeth

#endif
