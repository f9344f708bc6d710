// The built-in Camellia records: ECB, CBC, OFB, CFB with 128-, 8- and
// 1-bit feedback and CTR, with 128-, 192- and 256-bit keys. One schedule
// serves both directions; the set-up picks the block function.
#include <climits>

#include "crypto/evp/legacy_block_modes.h"
#include "include/internal/block_fn_adapter.h"
#include "include/internal/err.h"
#include "include/korvane/camellia.h"
#include "include/korvane/evperr.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

// The block function and, for CBC records, the whole-buffer CBC routine.
struct EVP_CAMELLIA_KEY {
  CAMELLIA_KEY ks;
  // Set by camellia_init_key and read by the mode code through CamelliaModes::block. It points to
  // decryption only in ECB and CBC contexts keyed for decryption.
  block128_f block;
  // Null unless the record's mode is CBC, so the other modes must stay away from it.
  cbc128_f cbc;
};

// Takes a const context but returns writable state. The cast is valid because classic() gives each
// record sizeof(EVP_CAMELLIA_KEY) as its state size; change the two together.
EVP_CAMELLIA_KEY *camellia_state(const EVP_CIPHER_CTX *ctx) { return legacy_state<EVP_CAMELLIA_KEY>(ctx); }

// The hooks ClassicModes needs to run the generic modes over Camellia: where the schedule lies,
// which block function to use, how to do CBC and how much to pass in one go.
struct CamelliaModes {
  static const void *schedule(const EVP_CIPHER_CTX *ctx) { return &camellia_state(ctx)->ks; }
  static block128_f block(const EVP_CIPHER_CTX *ctx) { return camellia_state(ctx)->block; }
  // Reached through the CBC records, the ones for which camellia_init_key fills in dat->cbc. The
  // direction is read from the context on each call, while the IV is passed as ctx->iv itself, so
  // chaining carries over from one call to the next.
  static void cbc(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    EVP_CAMELLIA_KEY *dat = camellia_state(ctx);
    krvn_call(dat->cbc, in, out, len, static_cast<const void *>(&dat->ks), ctx->iv, static_cast<int>(ctx->encrypt));
  }
  // The Camellia routines take any length in one call.
  static constexpr size_t kChunk = SIZE_MAX;
  // Smaller than kChunk because 1-bit feedback works on bit counts: 2^28 bytes are 2^31 bits,
  // which still fits a 32-bit size_t, while SIZE_MAX bytes times eight would overflow.
  static constexpr size_t kCfb1Chunk = size_t{1} << 28;
};
using Modes = krvn::evp::ClassicModes<CamelliaModes>;

// Expands the key and then picks the function pointers to match the mode and direction. The IV
// argument is unnamed because nothing here depends on it; a change of direction does need a new
// run, since block is chosen from enc.
int camellia_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int enc) {
  EVP_CAMELLIA_KEY *dat = camellia_state(ctx);
  // A length no schedule takes is refused by the schedule routine.
  const int bits = ctx->key_len > INT_MAX / 8 ? 0 : ctx->key_len * 8;
  // A 24-byte key arrives as 192 bits. A key_len above INT_MAX / 8 was turned into 0 instead of
  // overflowing the product, and 0 is no Camellia key size, so it ends in this error, before
  // either pointer is touched.
  if (Camellia_set_key(key, bits, &dat->ks) < 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_CAMELLIA_KEY_SETUP_FAILED);
    return 0;
  }
  const unsigned long mode = ctx->cipher->flags & EVP_CIPH_MODE;
  // CFB, OFB and CTR produce a keystream with the forward cipher and XOR it in, so they need
  // Camellia_encrypt even when decrypting. With enc 0, a CBC record gets Camellia_decrypt but a
  // CTR record gets Camellia_encrypt.
  const bool backwards = enc == 0 && (mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE);
  dat->block = backwards ? krvn::block_fn_of<CAMELLIA_KEY, Camellia_decrypt>
                         : krvn::block_fn_of<CAMELLIA_KEY, Camellia_encrypt>;
  // Clearing the pointer for other modes keeps a stale CBC routine from surviving in reused state.
  dat->cbc = mode == EVP_CIPH_CBC_MODE ? krvn::cbc_fn_of<CAMELLIA_KEY, Camellia_cbc_encrypt> : nullptr;
  return 1;
}

// Derives block size and IV length from the mode. CBC gives block 16 and IV 16, ECB gives block 16
// and IV 0, and CTR gives block 1 and IV 16, as a stream mode accepts any byte count.
constexpr EVP_CIPHER classic(int nid, int key_len, uint32_t mode, krvn_cipher_legacy_do_cipher_fn do_cipher) {
  const bool block_mode = mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE;
  return legacy_cipher_record(nid, block_mode ? 16 : 1, key_len, mode == EVP_CIPH_ECB_MODE ? 0 : 16, mode,
                              {camellia_init_key, do_cipher, nullptr, nullptr}, sizeof(EVP_CAMELLIA_KEY));
}

const EVP_CIPHER kCamellia128Ecb = classic(754, 16, EVP_CIPH_ECB_MODE, Modes::ecb);
const EVP_CIPHER kCamellia192Ecb = classic(755, 24, EVP_CIPH_ECB_MODE, Modes::ecb);
const EVP_CIPHER kCamellia256Ecb = classic(756, 32, EVP_CIPH_ECB_MODE, Modes::ecb);
const EVP_CIPHER kCamellia128Cbc = classic(751, 16, EVP_CIPH_CBC_MODE, Modes::cbc);
const EVP_CIPHER kCamellia192Cbc = classic(752, 24, EVP_CIPH_CBC_MODE, Modes::cbc);
const EVP_CIPHER kCamellia256Cbc = classic(753, 32, EVP_CIPH_CBC_MODE, Modes::cbc);
const EVP_CIPHER kCamellia128Ofb = classic(766, 16, EVP_CIPH_OFB_MODE, Modes::ofb);
const EVP_CIPHER kCamellia192Ofb = classic(767, 24, EVP_CIPH_OFB_MODE, Modes::ofb);
const EVP_CIPHER kCamellia256Ofb = classic(768, 32, EVP_CIPH_OFB_MODE, Modes::ofb);
// The full, 1-bit and 8-bit feedback records share EVP_CIPH_CFB_MODE; the do_cipher function alone
// sets the width, so the mode flag cannot tell them apart.
const EVP_CIPHER kCamellia128Cfb = classic(757, 16, EVP_CIPH_CFB_MODE, Modes::cfb128);
const EVP_CIPHER kCamellia192Cfb = classic(758, 24, EVP_CIPH_CFB_MODE, Modes::cfb128);
const EVP_CIPHER kCamellia256Cfb = classic(759, 32, EVP_CIPH_CFB_MODE, Modes::cfb128);
const EVP_CIPHER kCamellia128Cfb1 = classic(760, 16, EVP_CIPH_CFB_MODE, Modes::cfb1);
const EVP_CIPHER kCamellia192Cfb1 = classic(761, 24, EVP_CIPH_CFB_MODE, Modes::cfb1);
const EVP_CIPHER kCamellia256Cfb1 = classic(762, 32, EVP_CIPH_CFB_MODE, Modes::cfb1);
const EVP_CIPHER kCamellia128Cfb8 = classic(763, 16, EVP_CIPH_CFB_MODE, Modes::cfb8);
const EVP_CIPHER kCamellia192Cfb8 = classic(764, 24, EVP_CIPH_CFB_MODE, Modes::cfb8);
const EVP_CIPHER kCamellia256Cfb8 = classic(765, 32, EVP_CIPH_CFB_MODE, Modes::cfb8);
const EVP_CIPHER kCamellia128Ctr = classic(963, 16, EVP_CIPH_CTR_MODE, Modes::ctr);
const EVP_CIPHER kCamellia192Ctr = classic(967, 24, EVP_CIPH_CTR_MODE, Modes::ctr);
const EVP_CIPHER kCamellia256Ctr = classic(971, 32, EVP_CIPH_CTR_MODE, Modes::ctr);

}  // namespace

extern "C" {

// The accessors return the address of a constant with static storage: the same pointer on every
// call, and nothing for the caller to free.
const EVP_CIPHER *EVP_camellia_128_ecb(void) { return &kCamellia128Ecb; }
const EVP_CIPHER *EVP_camellia_192_ecb(void) { return &kCamellia192Ecb; }
const EVP_CIPHER *EVP_camellia_256_ecb(void) { return &kCamellia256Ecb; }
const EVP_CIPHER *EVP_camellia_128_cbc(void) { return &kCamellia128Cbc; }
const EVP_CIPHER *EVP_camellia_192_cbc(void) { return &kCamellia192Cbc; }
const EVP_CIPHER *EVP_camellia_256_cbc(void) { return &kCamellia256Cbc; }
const EVP_CIPHER *EVP_camellia_128_ofb(void) { return &kCamellia128Ofb; }
const EVP_CIPHER *EVP_camellia_192_ofb(void) { return &kCamellia192Ofb; }
const EVP_CIPHER *EVP_camellia_256_ofb(void) { return &kCamellia256Ofb; }
const EVP_CIPHER *EVP_camellia_128_cfb128(void) { return &kCamellia128Cfb; }
const EVP_CIPHER *EVP_camellia_192_cfb128(void) { return &kCamellia192Cfb; }
const EVP_CIPHER *EVP_camellia_256_cfb128(void) { return &kCamellia256Cfb; }
const EVP_CIPHER *EVP_camellia_128_cfb1(void) { return &kCamellia128Cfb1; }
const EVP_CIPHER *EVP_camellia_192_cfb1(void) { return &kCamellia192Cfb1; }
const EVP_CIPHER *EVP_camellia_256_cfb1(void) { return &kCamellia256Cfb1; }
const EVP_CIPHER *EVP_camellia_128_cfb8(void) { return &kCamellia128Cfb8; }
const EVP_CIPHER *EVP_camellia_192_cfb8(void) { return &kCamellia192Cfb8; }
const EVP_CIPHER *EVP_camellia_256_cfb8(void) { return &kCamellia256Cfb8; }
const EVP_CIPHER *EVP_camellia_128_ctr(void) { return &kCamellia128Ctr; }
const EVP_CIPHER *EVP_camellia_192_ctr(void) { return &kCamellia192Ctr; }
const EVP_CIPHER *EVP_camellia_256_ctr(void) { return &kCamellia256Ctr; }

}  // extern "C"
