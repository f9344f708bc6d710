// Key checks on a key context: the key manager's validator for keys a
// provider can take, the legacy method's checks and then the key method's
// for the others.
#include "runtime/runtime.h"
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

// Both kinds reach only the key manager's validator. The legacy route has no such choice and runs
// the same check for either.
constexpr int kCheckFull = 0;
constexpr int kCheckQuick = 1;

// The legacy checks of one kind: the legacy method's, else the key
// method's; none for a check that has no legacy form.
using PkeyCheck = int (*)(EVP_PKEY *pkey);
struct LegacyChecks {
  // Member pointers, so each table below names a slot once and legacy_check reads it from whatever
  // method the context or key carries.
  PkeyCheck evp_pkey_method_st::*pmeth;
  EVP_PKEY_ASN1_SIZE_FN *evp_pkey_asn1_method_st::*ameth;
};

int try_provided_check(EVP_PKEY_CTX *ctx, int selection, int checktype) {
  // A local copy, passed by address: the export can settle on a key manager without changing the
  // context, and the validator gets the one that goes with keydata.
  EVP_KEYMGMT *keymgmt = ctx->keymgmt;
  void *keydata = evp_pkey_export_to_provider(ctx->pkey, ctx->libctx, &keymgmt, ctx->propquery);
  KRVN_RAISE_RETURN_IF(keydata == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  return evp_keymgmt_validate(keymgmt, keydata, selection, checktype);
}

// A null table, as the private check passes, goes straight to "not supported", and so does a key
// without a type.
int legacy_check(EVP_PKEY_CTX *ctx, const LegacyChecks *legacy) {
  EVP_PKEY *pkey = ctx->pkey;
  if (legacy != nullptr && pkey->type != EVP_PKEY_NONE) {
    // The context's method wins whenever its slot is filled. Its answer is final, so a failed
    // check is not tried again with the key method.
    if (ctx->pmeth != nullptr && ctx->pmeth->*legacy->pmeth != nullptr)
      return krvn_call(ctx->pmeth->*legacy->pmeth, pkey);
    if (pkey->ameth != nullptr && pkey->ameth->*legacy->ameth != nullptr)
      return krvn_call(pkey->ameth->*legacy->ameth, static_cast<const EVP_PKEY *>(pkey));
  }
  return krvn::evp::not_supported(__func__);
}

int check(EVP_PKEY_CTX *ctx, int selection, int checktype, const LegacyChecks *legacy) {
  // Tested before either route, since both use the key without looking again.
  KRVN_RAISE_RETURN_IF(ctx->pkey == nullptr, ERR_LIB_EVP, EVP_R_NO_KEY_SET, 0);
  // The context's key manager decides, not the key's. Once it is set, a failed export or
  // validation does not fall back to the legacy checks.
  if (ctx->keymgmt != nullptr) return try_provided_check(ctx, selection, checktype);
  return legacy_check(ctx, legacy);
}

constexpr LegacyChecks kPublic = {&evp_pkey_method_st::public_check, &evp_pkey_asn1_method_st::pkey_public_check};
constexpr LegacyChecks kParams = {&evp_pkey_method_st::param_check, &evp_pkey_asn1_method_st::pkey_param_check};
constexpr LegacyChecks kPair = {&evp_pkey_method_st::check, &evp_pkey_asn1_method_st::pkey_check};

// The public and parameter checks, full or quick.
int evp_pkey_public_check_combined(EVP_PKEY_CTX *ctx, int checktype) {
  return check(ctx, KRVN_KEYMGMT_SELECT_PUBLIC_KEY, checktype, &kPublic);
}

int evp_pkey_param_check_combined(EVP_PKEY_CTX *ctx, int checktype) {
  return check(ctx, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, checktype, &kParams);
}

}  // namespace

extern "C" {

int EVP_PKEY_public_check(EVP_PKEY_CTX *ctx) { return evp_pkey_public_check_combined(ctx, kCheckFull); }

int EVP_PKEY_public_check_quick(EVP_PKEY_CTX *ctx) { return evp_pkey_public_check_combined(ctx, kCheckQuick); }

int EVP_PKEY_param_check(EVP_PKEY_CTX *ctx) { return evp_pkey_param_check_combined(ctx, kCheckFull); }

int EVP_PKEY_param_check_quick(EVP_PKEY_CTX *ctx) { return evp_pkey_param_check_combined(ctx, kCheckQuick); }

int EVP_PKEY_private_check(EVP_PKEY_CTX *ctx) {
  // With no legacy table, this check works only for contexts that have a key manager.
  return check(ctx, KRVN_KEYMGMT_SELECT_PRIVATE_KEY, kCheckFull, nullptr);
}

int EVP_PKEY_pairwise_check(EVP_PKEY_CTX *ctx) {
  // Selects both halves, so that the validator can check them against each other; legacy keys use
  // their general check slot.
  return check(ctx, KRVN_KEYMGMT_SELECT_KEYPAIR, kCheckFull, &kPair);
}

// Another name for the pairwise check, with the same results.
int EVP_PKEY_check(EVP_PKEY_CTX *ctx) { return EVP_PKEY_pairwise_check(ctx); }

}  // extern "C"
