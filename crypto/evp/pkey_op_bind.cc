// The binding and sizing steps every public-key operation of a key
// context takes; see pkey_op_bind.h.
#include "crypto/evp/pkey_op_bind.h"

#include "include/internal/err.h"
#include "include/korvane/evperr.h"

namespace krvn::evp {

// Every key manager handed in is a reference of its own, even when a
// second fetch from the same provider gives the same object again, so the
// one held before is always released.
void TempKeymgmt::reset(EVP_KEYMGMT *km) {
  EVP_KEYMGMT *old = km_;
  km_ = km;
  if (old != nullptr) EVP_KEYMGMT_free(old);
}

void *export_into_provider(EVP_PKEY_CTX *ctx, EVP_PKEY *pk, KRVN_PROVIDER *prov, TempKeymgmt &tmp) {
  tmp.reset(evp_keymgmt_fetch_from_prov(prov, EVP_KEYMGMT_get0_name(ctx->keymgmt), ctx->propquery));
  return export_beside(ctx, pk, tmp);
}

void *export_beside(EVP_PKEY_CTX *ctx, EVP_PKEY *pk, const TempKeymgmt &tmp) {
  // The export clears the pointer it is handed when it fails; the
  // reference stays with tmp either way.
  EVP_KEYMGMT *target = tmp.get();
  if (target == nullptr) return nullptr;
  return evp_pkey_export_to_provider(pk, ctx->libctx, &target, ctx->propquery);
}

const char *usable_operation_name(EVP_PKEY_CTX *ctx, int operation_id, const char *func) {
  KRVN_RAISE_FOR_RETURN_IF(ctx->pkey == nullptr, func, ERR_LIB_EVP, EVP_R_NO_KEY_SET, nullptr);
  KRVN_RAISE_FOR_RETURN_IF(ctx->pkey->keymgmt != nullptr && ctx->pkey->keymgmt != ctx->keymgmt, func, ERR_LIB_EVP,
                           ERR_R_INTERNAL_ERROR, nullptr);
  const char *name = evp_keymgmt_util_query_operation_name(ctx->keymgmt, operation_id);
  KRVN_RAISE_FOR_RETURN_IF(name == nullptr, func, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, nullptr);
  return name;
}

bool report_no_state(bool have_state, const char *func) {
  KRVN_RAISE_FOR_RETURN_IF(!have_state, func, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, false);
  return true;
}

std::optional<int> legacy_output_size_answer(EVP_PKEY_CTX *ctx, const unsigned char *out, size_t *outlen,
                                             const char *func) {
  if (ctx->pmeth == nullptr || (ctx->pmeth->flags & EVP_PKEY_FLAG_AUTOARGLEN) == 0) return std::nullopt;
  const int size = EVP_PKEY_get_size(ctx->pkey);
  KRVN_RAISE_FOR_RETURN_IF(size == 0, func, ERR_LIB_EVP, EVP_R_INVALID_KEY, 0);
  if (out == nullptr) {
    *outlen = static_cast<size_t>(size);
    return 1;
  }
  KRVN_RAISE_FOR_RETURN_IF(*outlen < static_cast<size_t>(size), func, ERR_LIB_EVP, EVP_R_BUFFER_TOO_SMALL, 0);
  return std::nullopt;
}

void abandon_operation(EVP_PKEY_CTX *ctx) {
  evp_pkey_ctx_free_old_ops(ctx);
  ctx->operation = EVP_PKEY_OP_UNDEFINED;
}

int not_supported() { return not_supported(__func__); }

int not_supported(const char *func) {
  KRVN_RAISE_FOR(func, ERR_LIB_EVP, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  return -2;
}

bool is_running(const EVP_PKEY_CTX *ctx, int32_t ops, const char *func) {
  KRVN_RAISE_FOR_RETURN_IF(ctx == nullptr, func, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, false);
  KRVN_RAISE_FOR_RETURN_IF((ctx->operation & ops) == 0, func, ERR_LIB_EVP, EVP_R_OPERATION_NOT_INITIALIZED, false);
  return true;
}

}  // namespace krvn::evp
