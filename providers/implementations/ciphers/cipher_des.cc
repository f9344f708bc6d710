// Single DES in the legacy provider: ECB, CBC, OFB, 64-bit, 1-bit and
// 8-bit CFB over the core's own modes. Keys are taken as given (parity and
// weak keys unchecked); random keys come with odd parity.
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/cipher_tdes.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
using PROV_DES_CTX = krvn::prov::LegacyCtx<DES_key_schedule>;

// The value type that LegacyModes and CipherRow work through. CoreFamily would not fit as it
// stands: it passes running_iv without the DES_cblock cast and has no cfbn, which the CFB1 and
// CFB8 rows need.
struct Des {
  using Ctx = PROV_DES_CTX;
  // The address lies inside the context passed in, so asking with a copy yields the copy's own
  // schedule and not the source's.
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
  static const DES_key_schedule *ks(PROV_CIPHER_CTX *ctx) { return &reinterpret_cast<Ctx *>(ctx)->ks.ks; }
  // This is a view of running_iv, not a copy: what the core writes through it is the chaining
  // value the next call starts from.
  static DES_cblock *iv(PROV_CIPHER_CTX *ctx) { return reinterpret_cast<DES_cblock *>(ctx->running_iv); }

  // The length is ignored because a DES key is 8 bytes, as the rows' 64 key bits say. One schedule
  // serves both directions, since the mode calls pass ctx->encrypting themselves, and the
  // unchecked set-up has no failure to report.
  static int initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t) {
    Ctx *d = reinterpret_cast<Ctx *>(ctx);
    ctx->key_schedule = &d->ks.ks;
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(key), &d->ks.ks);
    return 1;
  }
  static void ecb(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out) {
    DES_ecb_encrypt(reinterpret_cast<const_DES_cblock *>(in), reinterpret_cast<DES_cblock *>(out), ks(ctx),
                    ctx->encrypting);
  }
  // The ncbc function writes the last ciphertext block back to the IV, while DES_cbc_encrypt does
  // not. With the latter, a message split over several pieces or updates would chain wrongly.
  static void cbc(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len) {
    DES_ncbc_encrypt(in, out, len, ks(ctx), iv(ctx), ctx->encrypting);
  }
  // No direction is passed, because OFB XORs the same keystream either way. num carries the offset
  // within the current 8-byte keystream block, so a call may stop after 3 bytes and the next goes
  // on from there.
  static void ofb(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len, int32_t *num) {
    DES_ofb64_encrypt(in, out, len, ks(ctx), iv(ctx), num);
  }
  static void cfb(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len, int32_t *num) {
    DES_cfb64_encrypt(in, out, len, ks(ctx), iv(ctx), num, ctx->encrypting);
  }
  // LegacyModes passes numbits 8 with a byte count for CFB8, and 1 with a length of 1 for CFB1,
  // one call per bit. No num is needed, as no unit is left half used.
  static void cfbn(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int numbits, int32_t len) {
    DES_cfb_encrypt(in, out, numbits, len, ks(ctx), iv(ctx), ctx->encrypting);
  }
};

using Modes = krvn::prov::LegacyModes<Des>;
void copy(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) { krvn::prov::copy_family_ctx<Des>(dst, src); }

// The entries are key set-up, bulk cipher and context copy. The tables need static storage because
// their addresses serve as template arguments below.
constexpr PROV_CIPHER_HW kEcb = {Des::initkey, Modes::ecb, copy};
constexpr PROV_CIPHER_HW kCbc = {Des::initkey, Modes::cbc, copy};
constexpr PROV_CIPHER_HW kOfb = {Des::initkey, Modes::ofb, copy};
constexpr PROV_CIPHER_HW kCfb = {Des::initkey, Modes::cfb, copy};
// Unlike triple DES, single DES counts 1-bit CFB lengths in bytes always.
constexpr PROV_CIPHER_HW kCfb1 = {Des::initkey, Modes::cfb1<false>, copy};
constexpr PROV_CIPHER_HW kCfb8 = {Des::initkey, Modes::cfb8, copy};

// Wraps a fixed table in the function of key bits that a row expects; the size is ignored because
// DES has just one.
template <const PROV_CIPHER_HW *T>
const PROV_CIPHER_HW *hw(size_t) {
  return T;
}

// The table is its own argument because the mode cannot select it: CFB, CFB1 and CFB8 all share
// EVP_CIPH_CFB_MODE. BlockBits is 64 for ECB and CBC but 8 for the stream-like modes, and only ECB
// has an IV length of 0.
template <unsigned int Mode, size_t BlockBits, const PROV_CIPHER_HW *T>
using Row = krvn::prov::CipherRow<Des, 64, BlockBits, Mode == EVP_CIPH_ECB_MODE ? 0 : 64, Mode, TDES_FLAGS, hw<T>>;

using DesEcb = Row<EVP_CIPH_ECB_MODE, 64, &kEcb>;
using DesCbc = Row<EVP_CIPH_CBC_MODE, 64, &kCbc>;
using DesOfb = Row<EVP_CIPH_OFB_MODE, 8, &kOfb>;
using DesCfb = Row<EVP_CIPH_CFB_MODE, 8, &kCfb>;
using DesCfb1 = Row<EVP_CIPH_CFB_MODE, 8, &kCfb1>;
using DesCfb8 = Row<EVP_CIPH_CFB_MODE, 8, &kCfb8>;

// Without a new IV the chain restarts in every mode.
int des_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                     const KRVN_PARAM params[]) {
  return krvn_des_family_init(static_cast<PROV_CIPHER_CTX *>(vctx), key, keylen, iv, ivlen, params, 1, 1);
}

// Differs from des_encrypt_init only in the direction flag, 0 in place of 1.
int des_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                     const KRVN_PARAM params[]) {
  return krvn_des_family_init(static_cast<PROV_CIPHER_CTX *>(vctx), key, keylen, iv, ivlen, params, 0, 1);
}

int des_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
  // The random key step runs only if the generic getter succeeded, and a failure of either gives
  // 0.
  return krvn_cipher_generic_get_ctx_params(ctx, params) && krvn_des_family_random_key(ctx, params);
}

}  // namespace

// Six names in the order the table macro takes them: both initialisations, get, set, gettable,
// settable. They spread into separate arguments only when the variadic macro passes them on.
#define DES_PARAMS                                                                                          \
  des_encrypt_init, des_decrypt_init, des_get_ctx_params, krvn_cipher_generic_set_ctx_params,              \
      krvn_tdes_gettable_ctx_params, krvn_cipher_generic_settable_ctx_params
extern "C" {
const KRVN_DISPATCH krvn_des_ecb_functions[] = KRVN_LEGACY_BLOCK_TABLE(DesEcb, DES_PARAMS);
const KRVN_DISPATCH krvn_des_cbc_functions[] = KRVN_LEGACY_BLOCK_TABLE(DesCbc, DES_PARAMS);
// The stream update and final go with the rows of 8 block bits, the block versions above with
// those of 64; a row and its table macro must agree.
const KRVN_DISPATCH krvn_des_ofb64_functions[] = KRVN_LEGACY_STREAM_TABLE(DesOfb, DES_PARAMS);
const KRVN_DISPATCH krvn_des_cfb64_functions[] = KRVN_LEGACY_STREAM_TABLE(DesCfb, DES_PARAMS);
const KRVN_DISPATCH krvn_des_cfb1_functions[] = KRVN_LEGACY_STREAM_TABLE(DesCfb1, DES_PARAMS);
const KRVN_DISPATCH krvn_des_cfb8_functions[] = KRVN_LEGACY_STREAM_TABLE(DesCfb8, DES_PARAMS);
}
#undef DES_PARAMS
