// Reading and small writing over digest method objects and digest
// contexts; the pairs of digest and HMAC identifiers.
#include "runtime/runtime.h"
#include "crypto/evp/evp_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/evp_md.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"

namespace {

// The name a record is known by: its type name, else its identifier's.
const char *md_name(const EVP_MD *md) { return md->type_name != nullptr ? md->type_name : OBJ_nid2sn(md->type); }

// One row serves lookups in both directions, so an identifier may appear only once per column; a
// second row with it would never be found.
struct md_hmac_pair {
  int md;
  int hmac;
};
// SHA1, MD5, SHA224 … SHA3-512, SHA512-224, SHA512-256 with their HMACs.
constexpr md_hmac_pair kMdHmac[] = {
    {64, 163},  {4, 797},     {675, 798},   {672, 799},   {673, 800},   {674, 801},   {809, 810},   {982, 988},
    {983, 989}, {1096, 1102}, {1097, 1103}, {1098, 1104}, {1099, 1105}, {1094, 1193}, {1095, 1194},
};

}  // namespace

extern "C" {

// Reads the record directly, so md must not be null; the size getters below check for that
// instead.
int EVP_MD_get_type(const EVP_MD *md) { return md->type; }
int EVP_MD_get_pkey_type(const EVP_MD *md) { return md->pkey_type; }

// A null digest raises an error and gives -1, which callers must tell apart from a real size.
int EVP_MD_get_size(const EVP_MD *md) {
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_EVP, EVP_R_MESSAGE_DIGEST_IS_NULL, -1);
  return md->md_size;
}

int EVP_MD_get_block_size(const EVP_MD *md) {
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_EVP, EVP_R_MESSAGE_DIGEST_IS_NULL, -1);
  return md->block_size;
}

unsigned long EVP_MD_get_flags(const EVP_MD *md) { return md->flags; }

// The answer is exactly 1 or 0, and null counts as not extendable.
int EVP_MD_is_xof(const EVP_MD *md) { return md != nullptr && (md->flags & EVP_MD_FLAG_XOF) != 0 ? 1 : 0; }

const char *EVP_MD_get0_name(const EVP_MD *md) { return md == nullptr ? nullptr : md_name(md); }

// Falls back to the long name registered for the type when the record carries no description.
const char *EVP_MD_get0_description(const EVP_MD *md) {
  return md->description != nullptr ? md->description : OBJ_nid2ln(md->type);
}

const KRVN_PROVIDER *EVP_MD_get0_provider(const EVP_MD *md) { return md->prov; }

int evp_md_get_number(const EVP_MD *md) { return md->name_id; }

// md_name only matters for a record without provider; a fetched one is matched through its name
// number.
int EVP_MD_is_a(const EVP_MD *md, const char *name) { return krvn::evp::is_a<EVP_MD, md_name>(md, name); }

// For a record without provider fn is never called and the result is still 1.
int EVP_MD_names_do_all(const EVP_MD *md, void (*fn)(const char *name, void *data), void *data) {
  return krvn::evp::names_do_all(md, fn, data);
}

// The pointer is borrowed: no reference is taken, so a caller that needs the digest beyond the
// context uses EVP_MD_CTX_get1_md.
const EVP_MD *EVP_MD_CTX_get0_md(const EVP_MD_CTX *ctx) { return ctx == nullptr ? nullptr : ctx->reqdigest; }
const EVP_MD *EVP_MD_CTX_md(const EVP_MD_CTX *ctx) { return EVP_MD_CTX_get0_md(ctx); }

EVP_MD *EVP_MD_CTX_get1_md(EVP_MD_CTX *ctx) {
  if (ctx == nullptr || ctx->reqdigest == nullptr) return nullptr;
  // The cast is needed because taking a reference changes the record's count. The caller owns that
  // reference and must release it.
  auto *md = const_cast<EVP_MD *>(ctx->reqdigest);
  EVP_MD_up_ref(md);
  return md;
}

EVP_PKEY_CTX *EVP_MD_CTX_get_pkey_ctx(const EVP_MD_CTX *ctx) { return ctx->pctx; }

void EVP_MD_CTX_set_pkey_ctx(EVP_MD_CTX *ctx, EVP_PKEY_CTX *pctx) {
  // A key context the digest context owns (a copy's duplicate) goes with
  // the new one, unless it is the new one: then its attacher takes it over.
  if ((ctx->flags & EVP_MD_CTX_FLAG_KEEP_PKEY_CTX) == 0 && ctx->pctx != pctx) EVP_PKEY_CTX_free(ctx->pctx);
  ctx->pctx = pctx;
  // The flag marks pctx as belonging to its attacher, so a later call here replaces it without
  // freeing it. Passing null clears the flag along with the pointer.
  if (pctx != nullptr)
    ctx->flags |= EVP_MD_CTX_FLAG_KEEP_PKEY_CTX;
  else
    ctx->flags &= ~static_cast<uint32_t>(EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
}

void *EVP_MD_CTX_get0_md_data(const EVP_MD_CTX *ctx) { return ctx->md_data; }

int (*EVP_MD_CTX_update_fn(EVP_MD_CTX *ctx))(EVP_MD_CTX *ctx, const void *data, size_t count) { return ctx->update; }

void EVP_MD_CTX_set_update_fn(EVP_MD_CTX *ctx, int (*update)(EVP_MD_CTX *ctx, const void *data, size_t count)) {
  ctx->update = update;
}

// Adds bits to those already set; clearing likewise touches only the bits named.
void EVP_MD_CTX_set_flags(EVP_MD_CTX *ctx, int flags) { ctx->flags |= static_cast<uint32_t>(flags); }
void EVP_MD_CTX_clear_flags(EVP_MD_CTX *ctx, int flags) { ctx->flags &= ~static_cast<uint32_t>(flags); }
int EVP_MD_CTX_test_flags(const EVP_MD_CTX *ctx, int flags) {
  // Gives the matching bits themselves, not 1: flags 6 tested with 2 yields 2, and a mask of
  // several bits is nonzero when any one is set.
  return static_cast<int>(ctx->flags & static_cast<uint32_t>(flags));
}

// Prefers the size the context itself reports, which can differ from the digest's fixed size, and
// uses the latter only when the size parameter isn't gettable.
int EVP_MD_CTX_get_size_ex(const EVP_MD_CTX *ctx) {
  auto *mctx = const_cast<EVP_MD_CTX *>(ctx);
  if (KRVN_PARAM_locate_const(EVP_MD_CTX_gettable_params(mctx), KRVN_DIGEST_PARAM_SIZE) != nullptr) {
    // Starting from zero lets the check below catch a call that succeeds without filling the size
    // in.
    size_t sz = 0;
    KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_DIGEST_PARAM_SIZE, &sz), KRVN_PARAM_construct_end()};
    // The upper bound keeps the cast to int from overflowing. A failed query ends in -1 rather
    // than falling back to the fixed size.
    if (EVP_MD_CTX_get_params(mctx, params) != 1 || sz == 0 || sz == static_cast<size_t>(-1) || sz > INT32_MAX)
      return -1;
    return static_cast<int>(sz);
  }
  // A context with no digest set ends up here with null, which raises the error and returns -1.
  return EVP_MD_get_size(EVP_MD_CTX_get0_md(ctx));
}

// Scans the table in order: 64 gives 163, and an identifier without a row gives 0.
int krvn_md2hmacnid(int md_nid) {
  for (const md_hmac_pair &p : kMdHmac)
    if (p.md == md_nid) return p.hmac;
  return 0;
}

// The reverse lookup over the same rows: 163 gives 64, and 0 again means no match.
int krvn_hmac2mdnid(int hmac_nid) {
  for (const md_hmac_pair &p : kMdHmac)
    if (p.hmac == hmac_nid) return p.md;
  return 0;
}

}  // extern "C"
