// The built-in ARIA records of the classic modes: ECB, CBC, OFB, CFB with
// 128-, 8- and 1-bit feedback and CTR, with 128-, 192- and 256-bit keys.
// ARIA's one block routine runs whichever way its schedule was built, so
// only ECB and CBC decryption build the decryption schedule. The ARIA
// mode routines are fed at most 2^30 bytes a call (2^27 for 1-bit CFB).
#include <climits>

#include "crypto/evp/legacy_block_modes.h"
#include "include/internal/aria.h"
#include "include/internal/block_fn_adapter.h"
#include "include/internal/err.h"
#include "include/korvane/evperr.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

// Only the schedule is kept here; the running IV lives in the context.
struct EVP_ARIA_KEY {
  ARIA_KEY ks;
};

// This puts krvn_aria_encrypt behind the block128_f signature that the mode routines call; the
// schedule it is handed decides whether it enciphers or deciphers.
constexpr block128_f kAriaBlock = krvn::block_fn_of<ARIA_KEY, krvn_aria_encrypt>;

// What ClassicModes needs to know of ARIA: where the schedule lies, which block routine to call,
// how CBC runs and how much to pass at once. In return it supplies the cipher routines that the
// records below name.
struct AriaModes {
  static const void *schedule(const EVP_CIPHER_CTX *ctx) { return &legacy_state<EVP_ARIA_KEY>(ctx)->ks; }
  static block128_f block(const EVP_CIPHER_CTX *) { return kAriaBlock; }
  // Both branches pass the same block routine; decrypting works because aria_init_key built the
  // decryption schedule for this mode. The CBC routine leaves the last ciphertext block in
  // ctx->iv, so the next call carries on the chain.
  static void cbc(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    if (ctx->encrypt != 0)
      CRYPTO_cbc128_encrypt(in, out, len, schedule(ctx), ctx->iv, kAriaBlock);
    else
      CRYPTO_cbc128_decrypt(in, out, len, schedule(ctx), ctx->iv, kAriaBlock);
  }
  static constexpr size_t kChunk = size_t{1} << 30;
  // 1-bit CFB counts its length in bits, and 2^27 bytes are 2^30 bits, the same number as the byte
  // limit above.
  static constexpr size_t kCfb1Chunk = size_t{1} << 27;
};
using Modes = krvn::evp::ClassicModes<AriaModes>;

// Builds the schedule and nothing else. The IV argument goes unnamed because these records do not
// set the custom-IV flag, which leaves storing the IV to the general cipher layer.
int aria_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int enc) {
  ARIA_KEY *ks = &legacy_state<EVP_ARIA_KEY>(ctx)->ks;
  // A length no schedule takes is refused by the schedule routine.
  const int bits = ctx->key_len > INT_MAX / 8 ? 0 : ctx->key_len * 8;
  const unsigned long mode = ctx->cipher->flags & EVP_CIPH_MODE;
  // ECB and CBC decryption run the inverse cipher. CFB, OFB and CTR make their keystream by
  // enciphering in both directions, so a CTR decryption also gets the encryption schedule.
  const bool backwards = enc == 0 && (mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE);
  const int r = backwards ? krvn_aria_set_decrypt_key(key, bits, ks) : krvn_aria_set_encrypt_key(key, bits, ks);
  if (r < 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_ARIA_KEY_SETUP_FAILED);
    return 0;
  }
  return 1;
}

// ECB, CBC, 128-bit CFB and OFB carry their IV as the algorithm parameter.
constexpr EVP_CIPHER classic(int nid, int key_len, uint32_t mode, krvn_cipher_legacy_do_cipher_fn do_cipher,
                             bool asn1_iv) {
  // The other modes work as streams and report a block size of 1, so they need no padding. CBC
  // thus gets block 16 and IV 16, ECB block 16 and IV 0, CTR block 1 and IV 16.
  const bool block_mode = mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE;
  EVP_CIPHER c = legacy_cipher_record(nid, block_mode ? 16 : 1, key_len, mode == EVP_CIPH_ECB_MODE ? 0 : 16, mode,
                                      {aria_init_key, do_cipher, nullptr, nullptr}, sizeof(EVP_ARIA_KEY));
  if (asn1_iv) {
    c.set_asn1_parameters = EVP_CIPHER_set_asn1_iv;
    c.get_asn1_parameters = EVP_CIPHER_get_asn1_iv;
  }
  return c;
}

// Mode number and cipher routine must agree in each record, because aria_init_key picks the
// schedule by the number alone. Modes::cbc under the CTR number, for example, would decrypt with
// an encryption schedule and give wrong plaintext.
const EVP_CIPHER kAria128Ecb = classic(1065, 16, EVP_CIPH_ECB_MODE, Modes::ecb, true);
const EVP_CIPHER kAria192Ecb = classic(1070, 24, EVP_CIPH_ECB_MODE, Modes::ecb, true);
const EVP_CIPHER kAria256Ecb = classic(1075, 32, EVP_CIPH_ECB_MODE, Modes::ecb, true);
const EVP_CIPHER kAria128Cbc = classic(1066, 16, EVP_CIPH_CBC_MODE, Modes::cbc, true);
const EVP_CIPHER kAria192Cbc = classic(1071, 24, EVP_CIPH_CBC_MODE, Modes::cbc, true);
const EVP_CIPHER kAria256Cbc = classic(1076, 32, EVP_CIPH_CBC_MODE, Modes::cbc, true);
const EVP_CIPHER kAria128Cfb = classic(1067, 16, EVP_CIPH_CFB_MODE, Modes::cfb128, true);
const EVP_CIPHER kAria192Cfb = classic(1072, 24, EVP_CIPH_CFB_MODE, Modes::cfb128, true);
const EVP_CIPHER kAria256Cfb = classic(1077, 32, EVP_CIPH_CFB_MODE, Modes::cfb128, true);
const EVP_CIPHER kAria128Ofb = classic(1068, 16, EVP_CIPH_OFB_MODE, Modes::ofb, true);
const EVP_CIPHER kAria192Ofb = classic(1073, 24, EVP_CIPH_OFB_MODE, Modes::ofb, true);
const EVP_CIPHER kAria256Ofb = classic(1078, 32, EVP_CIPH_OFB_MODE, Modes::ofb, true);
// The CFB widths share one mode number, so the cipher routine alone sets the feedback width here.
// The last argument leaves out the IV parameter hooks.
const EVP_CIPHER kAria128Cfb1 = classic(1080, 16, EVP_CIPH_CFB_MODE, Modes::cfb1, false);
const EVP_CIPHER kAria192Cfb1 = classic(1081, 24, EVP_CIPH_CFB_MODE, Modes::cfb1, false);
const EVP_CIPHER kAria256Cfb1 = classic(1082, 32, EVP_CIPH_CFB_MODE, Modes::cfb1, false);
const EVP_CIPHER kAria128Cfb8 = classic(1083, 16, EVP_CIPH_CFB_MODE, Modes::cfb8, false);
const EVP_CIPHER kAria192Cfb8 = classic(1084, 24, EVP_CIPH_CFB_MODE, Modes::cfb8, false);
const EVP_CIPHER kAria256Cfb8 = classic(1085, 32, EVP_CIPH_CFB_MODE, Modes::cfb8, false);
const EVP_CIPHER kAria128Ctr = classic(1069, 16, EVP_CIPH_CTR_MODE, Modes::ctr, false);
const EVP_CIPHER kAria192Ctr = classic(1074, 24, EVP_CIPH_CTR_MODE, Modes::ctr, false);
const EVP_CIPHER kAria256Ctr = classic(1079, 32, EVP_CIPH_CTR_MODE, Modes::ctr, false);

}  // namespace

extern "C" {

// Each accessor returns the address of a constant record that lasts as long as the program, so
// callers get the same pointer every time and never free it.
const EVP_CIPHER *EVP_aria_128_ecb(void) { return &kAria128Ecb; }
const EVP_CIPHER *EVP_aria_192_ecb(void) { return &kAria192Ecb; }
const EVP_CIPHER *EVP_aria_256_ecb(void) { return &kAria256Ecb; }
const EVP_CIPHER *EVP_aria_128_cbc(void) { return &kAria128Cbc; }
const EVP_CIPHER *EVP_aria_192_cbc(void) { return &kAria192Cbc; }
const EVP_CIPHER *EVP_aria_256_cbc(void) { return &kAria256Cbc; }
const EVP_CIPHER *EVP_aria_128_cfb128(void) { return &kAria128Cfb; }
const EVP_CIPHER *EVP_aria_192_cfb128(void) { return &kAria192Cfb; }
const EVP_CIPHER *EVP_aria_256_cfb128(void) { return &kAria256Cfb; }
const EVP_CIPHER *EVP_aria_128_ofb(void) { return &kAria128Ofb; }
const EVP_CIPHER *EVP_aria_192_ofb(void) { return &kAria192Ofb; }
const EVP_CIPHER *EVP_aria_256_ofb(void) { return &kAria256Ofb; }
const EVP_CIPHER *EVP_aria_128_cfb1(void) { return &kAria128Cfb1; }
const EVP_CIPHER *EVP_aria_192_cfb1(void) { return &kAria192Cfb1; }
const EVP_CIPHER *EVP_aria_256_cfb1(void) { return &kAria256Cfb1; }
const EVP_CIPHER *EVP_aria_128_cfb8(void) { return &kAria128Cfb8; }
const EVP_CIPHER *EVP_aria_192_cfb8(void) { return &kAria192Cfb8; }
const EVP_CIPHER *EVP_aria_256_cfb8(void) { return &kAria256Cfb8; }
const EVP_CIPHER *EVP_aria_128_ctr(void) { return &kAria128Ctr; }
const EVP_CIPHER *EVP_aria_192_ctr(void) { return &kAria192Ctr; }
const EVP_CIPHER *EVP_aria_256_ctr(void) { return &kAria256Ctr; }

}  // extern "C"
