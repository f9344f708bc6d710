// The entry points over the generate-or-verify procedures: generation,
// validation from the seed, and the simple and full validations.
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/dherr.h"
#include "include/korvane/dsaerr.h"
#include "include/korvane/err.h"

namespace {

// Wraps two generate-or-verify procedures, FIPS186_4 and FIPS186_2, fixing the mode and, when
// verifying, taking L and N from the bit lengths of p and q. The legacy flag in the parameters
// decides which procedure the simple and full validations use; FIPS186_2 generation sets it, so
// its output is later checked by the matching procedure. Full validation relies on the seed if
// there is one, and otherwise on the simple validation followed by primality tests of q and p.
constexpr int kVerify = 0;
constexpr int kGenerate = 1;

// Verification never changes the record: the procedures only read it
// in verify mode.
FFC_PARAMS *unconst(const FFC_PARAMS *params) { return const_cast<FFC_PARAMS *>(params); }

int validate_legacy_or_not(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int type, int *res) {
  if ((params->flags & FFC_PARAM_FLAG_VALIDATE_LEGACY) != 0) {
    return krvn_ffc_params_FIPS186_2_validate(libctx, params, type, res, nullptr);
  }
  return krvn_ffc_params_FIPS186_4_validate(libctx, params, type, res, nullptr);
}

}  // namespace

extern "C" {

int krvn_ffc_params_FIPS186_4_generate(KRVN_LIB_CTX *libctx, FFC_PARAMS *params, int type,
                                       size_t L, size_t N, int *res, BN_GENCB *cb) {
  return krvn_ffc_params_FIPS186_4_gen_verify(libctx, params, kGenerate, type, L, N, res, cb);
}

int krvn_ffc_params_FIPS186_2_generate(KRVN_LIB_CTX *libctx, FFC_PARAMS *params, int type,
                                       size_t L, size_t N, int *res, BN_GENCB *cb) {
  if (krvn_ffc_params_FIPS186_2_gen_verify(libctx, params, kGenerate, type, L, N, res, cb) == 0) {
    return 0;
  }
  // Reached only after success, so a failed generation leaves the flag as it was; a nonzero status
  // of any value is returned as 1.
  krvn_ffc_params_enable_flags(params, FFC_PARAM_FLAG_VALIDATE_LEGACY, 1);
  return 1;
}

int krvn_ffc_params_FIPS186_4_validate(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int type,
                                       int *res, BN_GENCB *cb) {
  // Missing input returns 0 with *res untouched, whereas the FIPS186_2 counterpart records
  // FFC_CHECK_INVALID_PQ for a missing p or q.
  if (params == nullptr || params->p == nullptr || params->q == nullptr) return 0;
  return krvn_ffc_params_FIPS186_4_gen_verify(
      libctx, unconst(params), kVerify, type, static_cast<size_t>(BN_num_bits(params->p)),
      static_cast<size_t>(BN_num_bits(params->q)), res, cb);
}

int krvn_ffc_params_FIPS186_2_validate(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int type,
                                       int *res, BN_GENCB *cb) {
  if (params == nullptr) return 0;
  if (params->p == nullptr || params->q == nullptr) {
    *res = FFC_CHECK_INVALID_PQ;
    return 0;
  }
  return krvn_ffc_params_FIPS186_2_gen_verify(
      libctx, unconst(params), kVerify, type, static_cast<size_t>(BN_num_bits(params->p)),
      static_cast<size_t>(BN_num_bits(params->q)), res, cb);
}

int krvn_ffc_params_simple_validate(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int type,
                                    int *res) {
  if (params == nullptr) return 0;
  int local = 0;
  if (res == nullptr) res = &local;
  FFC_PARAMS copy;
  krvn_ffc_params_init(&copy);
  int status = 0;
  if (krvn_ffc_params_copy(&copy, params) != 0) {
    // Changing the copy leaves the caller's flags and gindex alone. Of the caller's flags only the
    // legacy choice survives, so other checks it had asked for do not carry over.
    copy.flags = (copy.flags & FFC_PARAM_FLAG_VALIDATE_LEGACY) | FFC_PARAM_FLAG_VALIDATE_G;
    copy.gindex = FFC_UNVERIFIABLE_GINDEX;
    status = validate_legacy_or_not(libctx, &copy, type, res);
    if (status == 0 && (*res & FFC_ERROR_NOT_SUITABLE_GENERATOR) != 0) {
      ERR_raise(ERR_LIB_DH, DH_R_NOT_SUITABLE_GENERATOR);
    }
  }
  krvn_ffc_params_cleanup(&copy);
  // Statuses 1 and 2 both count as a pass and become 1; anything else becomes 0.
  return status == 1 || status == 2 ? 1 : 0;
}

int krvn_ffc_params_full_validate(KRVN_LIB_CTX *libctx, const FFC_PARAMS *params, int type,
                                  int *res) {
  if (params == nullptr) return 0;
  int local = 0;
  if (res == nullptr) res = &local;
  // The procedure's own status goes back here, without the folding to 0 or 1 that the simple
  // validation does.
  if (params->seed != nullptr) return validate_legacy_or_not(libctx, params, type, res);
  // Passing this also means p and q are present, since both validators return 0 without them; the
  // primality tests below depend on that.
  if (krvn_ffc_params_simple_validate(libctx, params, type, res) == 0) return 0;
  BN_CTX *ctx = BN_CTX_new_ex(libctx);
  if (ctx == nullptr) return 0;
  int ok = 0;
  // Comparing with 1 makes a test that could not run fail like a composite. When neither number is
  // prime, only the error for q is raised.
  if (BN_check_prime(params->q, ctx, nullptr) != 1) {
    ERR_raise(ERR_LIB_DSA, DSA_R_Q_NOT_PRIME);
  } else if (BN_check_prime(params->p, ctx, nullptr) != 1) {
    ERR_raise(ERR_LIB_DSA, DSA_R_P_NOT_PRIME);
  } else {
    ok = 1;
  }
  BN_CTX_free(ctx);
  return ok;
}

}  // extern "C"
