// SM4 key set-up: one schedule serves both directions. The basic modes
// pick the inverse block function for ECB and CBC decryption; GCM, CCM
// and the XTS tweak always run forwards.
#include <cstring>

#include "include/internal/block_fn_adapter.h"
#include "providers/implementations/ciphers/cipher_aead_keys.h"
#include "providers/implementations/ciphers/cipher_sm4.h"

namespace {

// Supplies the method tables behind the SM4 rows: each getter returns a constant table holding a
// key set-up, a mode routine where there is one, and a context copy. Key set-up expands the key
// into the context and records which block function the mode routine is to call. The contexts hold
// pointers into themselves, so each table carries its own copy function.
constexpr block128_f kSm4Encrypt = krvn::block_fn_of<SM4_KEY, krvn_sm4_encrypt>;
constexpr block128_f kSm4Decrypt = krvn::block_fn_of<SM4_KEY, krvn_sm4_decrypt>;

int cipher_hw_sm4_initkey(PROV_CIPHER_CTX *dat, const unsigned char *key, size_t) {
  SM4_KEY *ks = &reinterpret_cast<PROV_SM4_CTX *>(dat)->ks;
  dat->key_schedule = ks;
  // CTR, OFB and CFB decrypt by generating the same keystream as encryption, so they need the
  // forward function both ways. Decrypting in CBC gives true here, decrypting in CTR gives false.
  const bool backwards = (dat->mode == EVP_CIPH_ECB_MODE || dat->mode == EVP_CIPH_CBC_MODE) && !dat->encrypting;
  dat->block_fn = backwards ? kSm4Decrypt : kSm4Encrypt;
  // No bulk routine is offered, which leaves block_fn as the one way to process data.
  dat->stream_fn.cbc = nullptr;
  krvn_sm4_set_key(key, ks);
  return 1;
}

void cipher_hw_sm4_copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) {
  krvn::prov::copy_family_ctx<krvn::prov::Sm4Family>(dst, src);
}

constexpr PROV_CIPHER_HW table(PROV_CIPHER_HW_FN *mode) { return {cipher_hw_sm4_initkey, mode, cipher_hw_sm4_copyctx}; }

constexpr PROV_CIPHER_HW kEcb = table(krvn_cipher_hw_generic_ecb);
constexpr PROV_CIPHER_HW kCbc = table(krvn_cipher_hw_generic_cbc);
constexpr PROV_CIPHER_HW kCtr = table(krvn_cipher_hw_generic_ctr);
constexpr PROV_CIPHER_HW kOfb128 = table(krvn_cipher_hw_generic_ofb128);
constexpr PROV_CIPHER_HW kCfb128 = table(krvn_cipher_hw_generic_cfb128);

// The SM4 schedule cannot fail.
int sm4_schedule(const unsigned char *key, size_t, void *ks) { return krvn_sm4_set_key(key, static_cast<SM4_KEY *>(ks)); }

using AeadKeys = krvn::prov::AeadKeys<krvn::prov::Sm4CcmFamily, krvn::prov::Sm4GcmFamily, sm4_schedule, kSm4Encrypt>;

// XTS: the data-unit half in the context's direction, the tweak half
// always encrypting. Equal halves are accepted: the conventions this
// cipher serves do not forbid them.
int cipher_hw_sm4_xts_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t) {
  auto *xctx = reinterpret_cast<PROV_SM4_XTS_CTX *>(ctx);
  krvn_sm4_set_key(key, &xctx->ks1.ks);
  xctx->xts.block1 = ctx->encrypting ? kSm4Encrypt : kSm4Decrypt;
  // The key is 32 bytes: bytes 0 to 15 went to the data-unit schedule, and bytes 16 to 31 make the
  // tweak schedule. SM4_BLOCK_SIZE serves as the offset because block and key are both 16 bytes.
  krvn_sm4_set_key(key + SM4_BLOCK_SIZE, &xctx->ks2.ks);
  xctx->xts.block2 = kSm4Encrypt;
  xctx->xts.key1 = &xctx->ks1.ks;
  xctx->xts.key2 = &xctx->ks2.ks;
  // Sm4Xts::run_unit tests these pointers and uses the generic XTS code when they are null.
  xctx->stream_gb = nullptr;
  xctx->stream = nullptr;
  return 1;
}

void cipher_hw_sm4_xts_copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) {
  std::memcpy(static_cast<void *>(dst), src, sizeof(PROV_SM4_XTS_CTX));
  auto *xdst = reinterpret_cast<PROV_SM4_XTS_CTX *>(dst);
  // The byte copy has left both pointers aimed at the schedules inside src. Without this step dst
  // would work with the keys of src, and would read freed memory once src is gone.
  xdst->xts.key1 = &xdst->ks1.ks;
  xdst->xts.key2 = &xdst->ks2.ks;
}

// The mode routine is null because XTS data goes through Sm4Xts::run_unit instead.
constexpr PROV_CIPHER_HW kXts = {cipher_hw_sm4_xts_initkey, nullptr, cipher_hw_sm4_xts_copyctx};

}  // namespace

extern "C" {
// The getters ignore the key size, as SM4 has only one.
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_ecb(size_t) { return &kEcb; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_cbc(size_t) { return &kCbc; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_ctr(size_t) { return &kCtr; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_ofb128(size_t) { return &kOfb128; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_cfb128(size_t) { return &kCfb128; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_sm4_xts(size_t) { return &kXts; }
const PROV_CCM_HW *krvn_prov_sm4_hw_ccm(size_t) { return &AeadKeys::kCcm; }
const PROV_GCM_HW *krvn_prov_sm4_hw_gcm(size_t) { return &AeadKeys::kGcm; }
}
