// The method tables of the seven basic modes (ECB, CBC, OFB, 128-bit CFB,
// CFB1, CFB8, CTR) of a 128-bit block cipher: one key set-up and one
// context copy for all of them, and for each mode the routine the cipher
// picks (the generic one over its block function, or the chunked one over
// its own mode function).
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_BASIC_HW_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_BASIC_HW_H

#include <cstddef>

#include "providers/implementations/ciphers/ciphercommon.h"

namespace krvn::prov {
namespace {

// Only ECB and CBC decryption run the block cipher backwards; every other
// mode encrypts in both directions.
inline bool runs_backwards(const PROV_CIPHER_CTX *ctx) {
  return (ctx->mode == EVP_CIPH_ECB_MODE || ctx->mode == EVP_CIPH_CBC_MODE) && !ctx->encrypting;
}

struct BasicModes {
  PROV_CIPHER_HW_FN *ecb, *cbc, *ofb128, *cfb128, *cfb1, *cfb8, *ctr;
};

constexpr BasicModes kGenericModes = {krvn_cipher_hw_generic_ecb,    krvn_cipher_hw_generic_cbc,
                                      krvn_cipher_hw_generic_ofb128, krvn_cipher_hw_generic_cfb128,
                                      krvn_cipher_hw_generic_cfb1,   krvn_cipher_hw_generic_cfb8,
                                      krvn_cipher_hw_generic_ctr};

// Family gives Ctx and schedule(ctx), as copy_family_ctx takes them.
template <int (*Init)(PROV_CIPHER_CTX *, const unsigned char *, size_t), class Family, const BasicModes &M>
struct BasicHw {
  static void copy(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) { copy_family_ctx<Family>(dst, src); }
  static constexpr PROV_CIPHER_HW kEcb = {Init, M.ecb, copy};
  static constexpr PROV_CIPHER_HW kCbc = {Init, M.cbc, copy};
  static constexpr PROV_CIPHER_HW kOfb128 = {Init, M.ofb128, copy};
  static constexpr PROV_CIPHER_HW kCfb128 = {Init, M.cfb128, copy};
  static constexpr PROV_CIPHER_HW kCfb1 = {Init, M.cfb1, copy};
  static constexpr PROV_CIPHER_HW kCfb8 = {Init, M.cfb8, copy};
  static constexpr PROV_CIPHER_HW kCtr = {Init, M.ctr, copy};
};

}  // namespace
}  // namespace krvn::prov

// The cipher's seven table getters, within extern "C"; each is named in
// full so that it stays findable by its name.
#define KRVN_BASIC_MODE_HW_GETTERS(HW, ECB, CBC, OFB128, CFB128, CFB1, CFB8, CTR) \
  const PROV_CIPHER_HW *ECB(size_t) { return &HW::kEcb; }                         \
  const PROV_CIPHER_HW *CBC(size_t) { return &HW::kCbc; }                         \
  const PROV_CIPHER_HW *OFB128(size_t) { return &HW::kOfb128; }                   \
  const PROV_CIPHER_HW *CFB128(size_t) { return &HW::kCfb128; }                   \
  const PROV_CIPHER_HW *CFB1(size_t) { return &HW::kCfb1; }                       \
  const PROV_CIPHER_HW *CFB8(size_t) { return &HW::kCfb8; }                       \
  const PROV_CIPHER_HW *CTR(size_t) { return &HW::kCtr; }

#endif
