// Public-key encryption and private-key decryption on a key context: the
// provider's asymmetric cipher where a provider can hold the key, the
// context's legacy method otherwise.
#include <cstdint>

#include "runtime/runtime.h"
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/owned.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

namespace ev = krvn::evp;

// The init's errors are recorded against it wherever its steps raise them.
constexpr char kInit[] = "evp_pkey_asym_cipher_init";

using LegacyCipher = int (*)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in,
                             size_t inlen);

// What one direction uses of each path.
struct Direction {
  // The value ctx->operation must hold for a run in this direction to be accepted.
  int operation;
  // Pointers to members, so one init body and one run body serve both directions; the object is
  // supplied at the point of use, as in cipher->*d->init.
  KRVN_FUNC_asym_cipher_init_fn *evp_asym_cipher_st::*init;
  KRVN_FUNC_asym_cipher_cipher_fn *evp_asym_cipher_st::*run;
  int (*evp_pkey_method_st::*legacy_init)(EVP_PKEY_CTX *ctx);
  LegacyCipher evp_pkey_method_st::*legacy_run;
};

constexpr Direction kEncrypt = {EVP_PKEY_OP_ENCRYPT, &evp_asym_cipher_st::encrypt_init, &evp_asym_cipher_st::encrypt,
                                &evp_pkey_method_st::encrypt_init, &evp_pkey_method_st::encrypt};
constexpr Direction kDecrypt = {EVP_PKEY_OP_DECRYPT, &evp_asym_cipher_st::decrypt_init, &evp_asym_cipher_st::decrypt,
                                &evp_pkey_method_st::decrypt_init, &evp_pkey_method_st::decrypt};

// Null for an operation other than these two; both init paths turn that into
// EVP_R_INITIALIZATION_ERROR.
const Direction *direction_of(int operation) {
  if (operation == EVP_PKEY_OP_ENCRYPT) return &kEncrypt;
  if (operation == EVP_PKEY_OP_DECRYPT) return &kDecrypt;
  return nullptr;
}

// A legacy method serves a direction only when it can run it; without an
// initialiser of its own it needs none.
int legacy_start(EVP_PKEY_CTX *ctx, int operation) {
  const EVP_PKEY_METHOD *pmeth = ctx->pmeth;
  if (pmeth == nullptr) return ev::not_supported(kInit);
  const Direction *d = direction_of(operation);
  if (d == nullptr) {
    KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
    return -1;
  }
  // Checked before the initialiser is called, so that an init cannot succeed for a direction that
  // has nothing to run.
  if (pmeth->*d->legacy_run == nullptr) return ev::not_supported(kInit);
  if (pmeth->*d->legacy_init == nullptr) return 1;
  return krvn_call(pmeth->*d->legacy_init, ctx);
}

// Whatever refused, the context is left without operation.
int legacy_init(EVP_PKEY_CTX *ctx, int operation) {
  const int ret = legacy_start(ctx, operation);
  return ret > 0 ? ret : ev::abandon_operation(ctx, ret);
}

// Tries the provider first and turns to the legacy method in two cases: the context has no
// keymgmt, or bind_method ends in anything but bound. Once a method is bound there is no way back,
// and a later failure abandons the operation. The params reach only the provider's init; the
// legacy path does not receive them.
int evp_pkey_asym_cipher_init(EVP_PKEY_CTX *ctx, int operation, const KRVN_PARAM params[]) {
  if (ctx == nullptr) return ev::not_supported(kInit);
  evp_pkey_ctx_free_old_ops(ctx);
  ctx->operation = operation;
  // Errors raised while a provider is being tried sit above this mark, so a fallback can discard
  // them. Every way out from here to the successful binding has to settle the mark exactly once.
  ERR_set_mark();
  ev::TempKeymgmt tmp;
  if (ctx->keymgmt == nullptr) {
    ERR_pop_to_mark();
    return legacy_init(ctx, operation);
  }
  const char *name = ev::usable_operation_name(ctx, KRVN_OP_ASYM_CIPHER, kInit);
  if (name == nullptr) {
    // Clearing the mark, rather than popping to it, keeps the errors raised about the name for the
    // caller.
    ERR_clear_last_mark();
    return ev::abandon_operation(ctx, 0);
  }
  EVP_ASYM_CIPHER *cipher = nullptr;
  void *provkey = nullptr;
  if (ev::bind_method(ctx, name, EVP_ASYM_CIPHER_fetch, evp_asym_cipher_fetch_from_prov, &cipher, &provkey, tmp) !=
      ev::BindEnd::bound) {
    ERR_pop_to_mark();
    tmp.reset();
    return legacy_init(ctx, operation);
  }
  // Errors from attempts made on the way to the binding are dropped as well; whatever fails after
  // this stays on record.
  ERR_pop_to_mark();
  if (!ev::start_op_state(ctx, cipher, kInit)) return ev::abandon_operation(ctx, 0);
  const Direction *d = direction_of(operation);
  if (d == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
    return ev::abandon_operation(ctx, 0);
  }
  // A cipher that only decrypts is a valid method object, since one complete pair is enough, so
  // the direction asked for can be missing here.
  if (cipher->*d->init == nullptr) return ev::abandon_operation(ctx, ev::not_supported(kInit));
  const int ret = krvn_call(cipher->*d->init, ctx->algctx, provkey, params);
  return ret > 0 ? 1 : ev::abandon_operation(ctx, ret);
}

// One run of a direction, on the provider's state when there is one.
int run(EVP_PKEY_CTX *ctx, const Direction &d, unsigned char *out, size_t *outlen, const unsigned char *in,
        size_t inlen, const char *func) {
  if (ctx == nullptr) return ev::not_supported(func);
  // A decrypt after EVP_PKEY_encrypt_init, for example, stops here with -1 before either path is
  // touched.
  KRVN_RAISE_FOR_RETURN_IF(ctx->operation != d.operation, func, ERR_LIB_EVP, EVP_R_OPERATION_NOT_INITIALIZED, -1);
  if (ctx->algctx != nullptr) {
    // The cast relies on the operation check above: op.method is taken for an asymmetric cipher
    // only while ctx->operation names one of the two directions.
    auto *cipher = static_cast<EVP_ASYM_CIPHER *>(ctx->op.method);
    if (cipher->*d.run == nullptr) return ev::not_supported(func);
    return krvn_call(cipher->*d.run, ctx->algctx, out, outlen, ev::out_capacity(out, outlen), in, inlen);
  }
  if (ctx->pmeth == nullptr || ctx->pmeth->*d.legacy_run == nullptr) return ev::not_supported(func);
  // A filled answer is final and is returned as it stands; the legacy method runs only when the
  // helper gives none.
  if (const auto answer = ev::legacy_output_size_answer(ctx, out, outlen, func)) return *answer;
  return krvn_call(ctx->pmeth->*d.legacy_run, ctx, out, outlen, in, inlen);
}

}  // namespace

extern "C" {

int EVP_PKEY_encrypt_init(EVP_PKEY_CTX *ctx) { return evp_pkey_asym_cipher_init(ctx, EVP_PKEY_OP_ENCRYPT, nullptr); }

int EVP_PKEY_encrypt_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]) {
  return evp_pkey_asym_cipher_init(ctx, EVP_PKEY_OP_ENCRYPT, params);
}

int EVP_PKEY_encrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  return run(ctx, kEncrypt, out, outlen, in, inlen, __func__);
}

int EVP_PKEY_decrypt_init(EVP_PKEY_CTX *ctx) { return evp_pkey_asym_cipher_init(ctx, EVP_PKEY_OP_DECRYPT, nullptr); }

int EVP_PKEY_decrypt_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]) {
  return evp_pkey_asym_cipher_init(ctx, EVP_PKEY_OP_DECRYPT, params);
}

int EVP_PKEY_decrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  return run(ctx, kDecrypt, out, outlen, in, inlen, __func__);
}

// Decrypts twice, first without a buffer to learn the size and then into one of that size. It
// returns -1 for failures before the second decryption and 0 when that one fails, yields nothing
// or misses a nonzero expected_outlen. If the size answer is 256 and 48 bytes come out, an
// expected_outlen of 48 or 0 succeeds and 32 gives 0.
int evp_pkey_decrypt_alloc(EVP_PKEY_CTX *ctx, unsigned char **outp, size_t *outlenp, size_t expected_outlen,
                           const unsigned char *in, size_t inlen) {
  if (EVP_PKEY_decrypt(ctx, nullptr, outlenp, in, inlen) <= 0) return -1;
  // The allocator counts in 32 bits; a larger answer cannot be served.
  if (*outlenp > UINT32_MAX) return -1;
  // Kept apart because the second decryption overwrites *outlenp with the real length, while the
  // owner has to cover the whole allocation.
  const size_t capacity = *outlenp;
  krvn::SecretBytes out(static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(capacity))), capacity);
  if (out.get() == nullptr) return -1;
  *outp = out.get();
  if (EVP_PKEY_decrypt(ctx, out.get(), outlenp, in, inlen) <= 0 || *outlenp == 0 ||
      (expected_outlen != 0 && *outlenp != expected_outlen)) {
    // Whatever was decrypted is wiped with the buffer as the owner goes.
    *outp = nullptr;
    KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_EVP_LIB, 0);
  }
  // From here the caller owns the buffer; on the earlier exits it goes with its owner.
  out.release();
  return 1;
}

}  // extern "C"
