// The group of a generation context by name, and keys generated in one
// call from a key type and its one size or group argument.
#include <cstdarg>

#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

// The one parameter name shared by the group setter, the group getter and the EC branch of the
// one-call generator, so all three address the same setting.
constexpr const char kGroup[] = "group";

// Tests for null before reading the operation, so the two group calls answer a null context and
// one not set up for generation alike, with -2; a null name gives -1.
bool is_gen_ctx(const EVP_PKEY_CTX *ctx) { return ctx != nullptr && krvn_pkey_op_is_gen(ctx->operation); }

// The key types that take no argument.
constexpr const char *const kNoArgument[] = {"ED25519", "X25519", "ED448", "X448", "SM2"};

// The match ignores case, so "x25519" passes too. A type that is neither RSA, EC nor listed here
// is refused before a context is made.
bool takes_no_argument(const char *type) {
  for (const char *name : kNoArgument)
    if (KORVANE_strcasecmp(type, name) == 0) return true;
  return false;
}

}  // namespace

extern "C" {

int EVP_PKEY_CTX_set_group_name(EVP_PKEY_CTX *ctx, const char *name) {
  KRVN_RAISE_RETURN_IF(!is_gen_ctx(ctx), ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (name == nullptr) return -1;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(kGroup, const_cast<char *>(name), 0),
                         KRVN_PARAM_construct_end()};
  return EVP_PKEY_CTX_set_params(ctx, params);
}

int EVP_PKEY_CTX_get_group_name(EVP_PKEY_CTX *ctx, char *name, size_t namelen) {
  KRVN_RAISE_RETURN_IF(!is_gen_ctx(ctx), ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (name == nullptr) return -1;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(kGroup, name, namelen), KRVN_PARAM_construct_end()};
  // A context that cannot answer (-2) has not filled the buffer either.
  return EVP_PKEY_CTX_get_params(ctx, params) > 0 ? 1 : -1;
}

// Takes at most one variadic argument, and its type must match exactly: a size_t for RSA, a char *
// for EC. A bare 2048 is an int, so callers write static_cast<size_t>(2048).
EVP_PKEY *EVP_PKEY_Q_vkeygen(KRVN_LIB_CTX *libctx, const char *propq, const char *type, va_list args) {
  KRVN_RAISE_RETURN_IF(type == nullptr, ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  // Kept at function scope because the RSA record holds its address, which must still be valid
  // when the parameters are set further down.
  size_t bits = 0;
  // Both entries start as end records: types without an argument pass an empty list, and a list
  // whose first entry is replaced below stays terminated.
  KRVN_PARAM params[] = {KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  if (KORVANE_strcasecmp(type, "RSA") == 0) {
    bits = va_arg(args, size_t);
    params[0] = KRVN_PARAM_construct_size_t("bits", &bits);
  } else if (KORVANE_strcasecmp(type, "EC") == 0) {
    char *group = va_arg(args, char *);
    KRVN_RAISE_RETURN_IF(group == nullptr, ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
    params[0] = KRVN_PARAM_construct_utf8_string(kGroup, group, 0);
  } else {
    KRVN_RAISE_RETURN_IF(!takes_no_argument(type), ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  }
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(libctx, type, propq);
  EVP_PKEY *pkey = nullptr;
  // The size or group is a setting of the generation operation, so the init has to come first. If
  // a step before generation fails, pkey is still null and that is the answer.
  if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_CTX_set_params(ctx, params) > 0)
    EVP_PKEY_generate(ctx, &pkey);
  EVP_PKEY_CTX_free(ctx);
  return pkey;
}

EVP_PKEY *EVP_PKEY_Q_keygen(KRVN_LIB_CTX *libctx, const char *propq, const char *type, ...) {
  va_list args;
  va_start(args, type);
  EVP_PKEY *pkey = EVP_PKEY_Q_vkeygen(libctx, propq, type, args);
  va_end(args);
  return pkey;
}

}  // extern "C"
