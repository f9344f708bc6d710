// BLAKE2BMAC and BLAKE2SMAC: keyed BLAKE2 (RFC 7693) with an output length,
// a salt and a personalisation ("custom") set through parameters. The key,
// zero-padded to one block, is absorbed as the first block at init.
#include <cstring>

#include "include/internal/blake2.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/macs/maccommon.h"
#include "providers/implementations/macs/macs.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// One context holds both the settings (params and key) and the running hash (state). Keeping the
// settings apart lets init start a new MAC from them without being given the key again.
template <class State, class Param, size_t KeyBytes>
struct Blake2MacCtx {
  State state;
  Param params;
  unsigned char key[KeyBytes];  // the key followed by zero bytes
};

// One body serves both variants. The sizes and the BLAKE2 functions are template arguments, so
// they are fixed at compile time and the context needs no function pointers.
template <class State, class Param, size_t KeyBytes, size_t OutBytes, size_t SaltBytes, size_t PersonalBytes,
          size_t BlockBytes, auto ParamInit, auto SetDigestLength, auto SetKeyLength, auto SetPersonal, auto SetSalt,
          auto InitKey, auto CoreUpdate, auto CoreFinal>
struct Blake2Mac : krvn::prov::ContextOf<Blake2MacCtx<State, Param, KeyBytes>> {
  using Ctx = Blake2MacCtx<State, Param, KeyBytes>;

  static void *newctx(void *) {
    if (!krvn_prov_is_running()) return nullptr;
    Ctx *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
    // Zeroed memory is not enough: ParamInit must fill in the parameter block before a size, key,
    // salt or custom string is set on it.
    if (ctx != nullptr) ParamInit(&ctx->params);
    return ctx;
  }

  // Stores the key for init and does not touch the running state. Both ways of supplying a key,
  // the init argument and the key parameter, come through here and so share one length check.
  static int setkey(Ctx *ctx, const unsigned char *key, size_t keylen) {
    // Refusing length 0 lets init read a key_length of 0 as "no key yet". The upper bound keeps
    // the copy inside ctx->key and the length within a uint8_t.
    if (keylen == 0 || keylen > KeyBytes) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    std::memcpy(ctx->key, key, keylen);
    // Clears what a longer earlier key left behind: after a 32-byte key, a 16-byte one would
    // otherwise be followed by 16 old bytes. With a key of full length this clears nothing.
    std::memset(ctx->key + keylen, 0, KeyBytes - keylen);
    SetKeyLength(&ctx->params, static_cast<uint8_t>(keylen));
    return 1;
  }

  // An octet string of at most Max bytes, or a recorded reason.
  static int octets(const KRVN_PARAM *p, size_t max, int reason, const void **data, size_t *len) {
    // The caller gets a pointer and a length, and the bytes are not copied here, so they must be
    // used while the parameter array is still alive.
    if (!KRVN_PARAM_get_octet_string_ptr(p, data, len)) return 0;
    if (*len > max) KRVN_RAISE_RETURN(ERR_LIB_PROV, reason, 0);
    return 1;
  }

  // Applies size, key, custom and salt in that order and stops at the first bad one, so values
  // accepted before it stay stored. Only params and key change; init passes them on to the hash
  // state.
  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    Ctx *ctx = static_cast<Ctx *>(vctx);
    // A null array and one whose first entry is the terminator both mean there is nothing to set.
    if (params == nullptr || params->key == nullptr) return 1;
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_SIZE);
    if (p != nullptr) {
      size_t size = 0;
      // A wrong type and a size out of range report the same reason. The range runs from 1 to
      // OutBytes inclusive, so the cast to uint8_t below loses nothing.
      if (!KRVN_PARAM_get_size_t(p, &size) || size < 1 || size > OutBytes)
        KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NOT_XOF_OR_INVALID_LENGTH, 0);
      SetDigestLength(&ctx->params, static_cast<uint8_t>(size));
    }
    const void *data = nullptr;
    size_t len = 0;
    p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_KEY);
    if (p != nullptr && (!KRVN_PARAM_get_octet_string_ptr(p, &data, &len) ||
                         !setkey(ctx, static_cast<const unsigned char *>(data), len)))
      return 0;
    p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_CUSTOM);
    if (p != nullptr) {
      // The check comes before SetPersonal, which takes a length but returns nothing that is
      // looked at here. The salt below follows the same pattern.
      if (!octets(p, PersonalBytes, PROV_R_INVALID_CUSTOM_LENGTH, &data, &len)) return 0;
      SetPersonal(&ctx->params, static_cast<const uint8_t *>(data), len);
    }
    p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_SALT);
    if (p != nullptr) {
      if (!octets(p, SaltBytes, PROV_R_INVALID_SALT_LENGTH, &data, &len)) return 0;
      SetSalt(&ctx->params, static_cast<const uint8_t *>(data), len);
    }
    return 1;
  }

  static int init(void *vctx, const unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
    Ctx *ctx = static_cast<Ctx *>(vctx);
    // Parameters come first because the size, salt and custom string must be in the parameter
    // block before InitKey reads it. It also means an explicit key argument replaces one given as
    // a parameter.
    if (!krvn_prov_is_running() || !set_ctx_params(ctx, params)) return 0;
    // A null key reuses the stored one, so a context can be restarted for another message. It
    // fails only if no key was ever set, by an earlier init or through the parameters.
    if (key != nullptr) {
      if (!setkey(ctx, key, keylen)) return 0;
    } else if (ctx->params.key_length == 0) {
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
    }
    return InitKey(&ctx->state, &ctx->params, ctx->key);
  }

  static int update(void *vctx, const unsigned char *in, size_t inl) {
    // Empty input succeeds without calling the hash, so a null pointer with length 0 is fine.
    return inl == 0 || CoreUpdate(&static_cast<Ctx *>(vctx)->state, in, inl);
  }

  // The length written is the one fixed at init; a buffer with less room
  // is refused.
  static int final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
    Ctx *ctx = static_cast<Ctx *>(vctx);
    if (!krvn_prov_is_running() || outsize < ctx->state.outlen) return 0;
    *outl = ctx->params.digest_length;
    return CoreFinal(out, &ctx->state);
  }

  // Reports only what is asked for. The size comes from the parameter block, while the block size
  // is a constant of the variant.
  static int get_ctx_params(void *vctx, KRVN_PARAM params[]) {
    KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_SIZE);
    if (p != nullptr && !KRVN_PARAM_set_size_t(p, static_cast<Ctx *>(vctx)->params.digest_length)) return 0;
    p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_BLOCK_SIZE);
    if (p != nullptr && !KRVN_PARAM_set_size_t(p, BlockBytes)) return 0;
    return 1;
  }

  static const KRVN_PARAM *settable_ctx_params(void *, void *) {
    // The names here are those set_ctx_params looks up, and the two must be kept in step.
    static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                       param_descr(KRVN_MAC_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
                                       param_descr(KRVN_MAC_PARAM_CUSTOM, KRVN_PARAM_OCTET_STRING, 0),
                                       param_descr(KRVN_MAC_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0), param_end()};
    return known;
  }
};

using Blake2bMac =
    Blake2Mac<BLAKE2B_CTX, BLAKE2B_PARAM, BLAKE2B_KEYBYTES, BLAKE2B_OUTBYTES, BLAKE2B_SALTBYTES, BLAKE2B_PERSONALBYTES,
              BLAKE2B_BLOCKBYTES, krvn_blake2b_param_init, krvn_blake2b_param_set_digest_length,
              krvn_blake2b_param_set_key_length, krvn_blake2b_param_set_personal, krvn_blake2b_param_set_salt,
              krvn_blake2b_init_key, krvn_blake2b_update, krvn_blake2b_final>;
using Blake2sMac =
    Blake2Mac<BLAKE2S_CTX, BLAKE2S_PARAM, BLAKE2S_KEYBYTES, BLAKE2S_OUTBYTES, BLAKE2S_SALTBYTES, BLAKE2S_PERSONALBYTES,
              BLAKE2S_BLOCKBYTES, krvn_blake2s_param_init, krvn_blake2s_param_set_digest_length,
              krvn_blake2s_param_set_key_length, krvn_blake2s_param_set_personal, krvn_blake2s_param_set_salt,
              krvn_blake2s_init_key, krvn_blake2s_update, krvn_blake2s_final>;

}  // namespace

// M has to be a plain name such as Blake2bMac: the commas of a written-out template argument list
// would split it into several macro arguments. dupctx and freectx are not defined in Blake2Mac but
// come from its ContextOf base.
#define KRVN_BLAKE2_MAC_ENTRIES(M)                                                          \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_NEWCTX, &M::newctx),                                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_DUPCTX, &M::dupctx),                                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FREECTX, &M::freectx),                              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_INIT, &M::init),                                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_UPDATE, &M::update),                                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FINAL, &M::final),                                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GETTABLE_CTX_PARAMS, &krvn::prov::size_and_block_size_gettable),      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GET_CTX_PARAMS, &M::get_ctx_params),                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS, &M::settable_ctx_params),      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SET_CTX_PARAMS, &M::set_ctx_params), KRVN_DISPATCH_END

extern "C" {
// Each table's entries are instantiated from the same template, so a change to Blake2Mac affects
// both MACs.
const KRVN_DISPATCH krvn_blake2bmac_functions[] = {KRVN_BLAKE2_MAC_ENTRIES(Blake2bMac)};
const KRVN_DISPATCH krvn_blake2smac_functions[] = {KRVN_BLAKE2_MAC_ENTRIES(Blake2sMac)};
}
