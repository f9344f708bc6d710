// Triple-DES key set-up and the mode entries of its method tables. Keys
// are taken as given: parity bits are ignored and weak keys accepted, as
// the standards' test keys and existing key stores need. A two-key
// schedule repeats K1 as the third key, so every mode runs as EDE3.
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/cipher_tdes.h"

namespace {

// Fills ks1, ks2 and ks3 of a PROV_TDES_CTX from raw key bytes and runs the DES library's modes
// over them. A method table pairs one key set-up with one mode function and the shared copy, and
// the accessors at the end hand the tables out. The key set-up must come before the mode function,
// which takes the three slots and the running IV as it finds them. Ede3 and Desx adapt the library
// calls to the form LegacyModes is built on, and TdesFamily tells the copy where the schedule
// lies.
struct TdesFamily {
  using Ctx = PROV_TDES_CTX;
  // Gives the same address that the key set-ups store in key_schedule, but within the context
  // passed in: after a copy that pointer has to lead into the new context, not the source.
  static void *schedule(Ctx *ctx) { return &ctx->ks1.ks; }
};

// Goes from the generic context back to the whole one, so ctx must have been allocated as a
// PROV_TDES_CTX.
PROV_TDES_CTX *tdes(PROV_CIPHER_CTX *ctx) { return reinterpret_cast<PROV_TDES_CTX *>(ctx); }
// The library updates this block in place, which is how a chain carries on from one call to the
// next.
DES_cblock *iv(PROV_CIPHER_CTX *ctx) { return reinterpret_cast<DES_cblock *>(ctx->running_iv); }
const_DES_cblock *key8(const unsigned char *key) { return reinterpret_cast<const_DES_cblock *>(key); }

// Bytes 0-7, 8-15 and 16-23 become the three schedules. The length argument is not looked at, so
// the caller must have checked it, as krvn_des_family_init does against key_length.
int ede3_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t) {
  PROV_TDES_CTX *t = tdes(ctx);
  ctx->key_schedule = &t->ks1.ks;
  DES_set_key_unchecked(key8(key), &t->ks1.ks);
  DES_set_key_unchecked(key8(key + 8), &t->ks2.ks);
  DES_set_key_unchecked(key8(key + 16), &t->ks3.ks);
  return 1;
}

int ede2_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t) {
  PROV_TDES_CTX *t = tdes(ctx);
  ctx->key_schedule = &t->ks1.ks;
  DES_set_key_unchecked(key8(key), &t->ks1.ks);
  DES_set_key_unchecked(key8(key + 8), &t->ks2.ks);
  // Copies the finished schedule instead of expanding the first key again, so it has to follow the
  // ks1 set-up. A 16-byte key is enough here.
  t->ks3 = t->ks1;
  return 1;
}

// The schedules are passed in the same order for both directions and encrypting picks the
// direction, so one key set-up serves both.
struct Ede3 {
  static void ecb(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out) {
    PROV_TDES_CTX *t = tdes(ctx);
    DES_ecb3_encrypt(key8(in), reinterpret_cast<DES_cblock *>(out), &t->ks1.ks, &t->ks2.ks, &t->ks3.ks,
                     ctx->encrypting);
  }
  static void cbc(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len) {
    PROV_TDES_CTX *t = tdes(ctx);
    DES_ede3_cbc_encrypt(in, out, len, &t->ks1.ks, &t->ks2.ks, &t->ks3.ks, iv(ctx), ctx->encrypting);
  }
  // No direction is passed, since both directions XOR the same key stream. num counts the bytes
  // used of the current 8-byte block: 13 bytes from a fresh start leave it at 5, and the next call
  // goes on there.
  static void ofb(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len, int32_t *num) {
    PROV_TDES_CTX *t = tdes(ctx);
    DES_ede3_ofb64_encrypt(in, out, len, &t->ks1.ks, &t->ks2.ks, &t->ks3.ks, iv(ctx), num);
  }
  // Unlike OFB this needs the direction: the ciphertext is fed back, which is the output when
  // encrypting and the input when decrypting.
  static void cfb(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len, int32_t *num) {
    PROV_TDES_CTX *t = tdes(ctx);
    DES_ede3_cfb64_encrypt(in, out, len, &t->ks1.ks, &t->ks2.ks, &t->ks3.ks, iv(ctx), num, ctx->encrypting);
  }
  // numbits is the feedback width of a step. No offset is carried between calls, unlike in cfb.
  static void cfbn(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int numbits, int32_t len) {
    PROV_TDES_CTX *t = tdes(ctx);
    DES_ede3_cfb_encrypt(in, out, numbits, len, &t->ks1.ks, &t->ks2.ks, &t->ks3.ks, iv(ctx), ctx->encrypting);
  }
};

// DESX: DES under input and output whitening keys, kept as raw bytes.
int desx_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t) {
  PROV_TDES_CTX *t = tdes(ctx);
  ctx->key_schedule = &t->ks1.ks;
  DES_set_key_unchecked(key8(key), &t->ks1.ks);
  // Whitening keys are XORed with the data and not expanded, so the raw bytes go to the start of
  // the slots: key bytes 8-15 for the input, 16-23 for the output. The Ede3 functions would take
  // them for schedules, so this set-up must be paired with Desx.
  std::memcpy(&t->ks2.ks, key + 8, 8);
  std::memcpy(&t->ks3.ks, key + 16, 8);
  return 1;
}

struct Desx {
  static void cbc(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len) {
    PROV_TDES_CTX *t = tdes(ctx);
    DES_xcbc_encrypt(in, out, len, &t->ks1.ks, iv(ctx), reinterpret_cast<const_DES_cblock *>(&t->ks2.ks),
                     reinterpret_cast<const_DES_cblock *>(&t->ks3.ks), ctx->encrypting);
  }
};

using Modes = krvn::prov::LegacyModes<Ede3>;

// A context keeps a pointer to its table, so tables are constant and hold no state of a key.
constexpr PROV_CIPHER_HW kEde3Ecb = {ede3_initkey, Modes::ecb, krvn_cipher_hw_tdes_copyctx};
constexpr PROV_CIPHER_HW kEde3Cbc = {ede3_initkey, Modes::cbc, krvn_cipher_hw_tdes_copyctx};
constexpr PROV_CIPHER_HW kEde3Ofb = {ede3_initkey, Modes::ofb, krvn_cipher_hw_tdes_copyctx};
constexpr PROV_CIPHER_HW kEde3Cfb = {ede3_initkey, Modes::cfb, krvn_cipher_hw_tdes_copyctx};
constexpr PROV_CIPHER_HW kEde3Cfb1 = {ede3_initkey, Modes::cfb1<true>, krvn_cipher_hw_tdes_copyctx};
constexpr PROV_CIPHER_HW kEde3Cfb8 = {ede3_initkey, Modes::cfb8, krvn_cipher_hw_tdes_copyctx};
// The two-key tables differ from those above in their key set-up alone.
constexpr PROV_CIPHER_HW kEde2Ecb = {ede2_initkey, Modes::ecb, krvn_cipher_hw_tdes_copyctx};
constexpr PROV_CIPHER_HW kEde2Cbc = {ede2_initkey, Modes::cbc, krvn_cipher_hw_tdes_copyctx};
constexpr PROV_CIPHER_HW kEde2Ofb = {ede2_initkey, Modes::ofb, krvn_cipher_hw_tdes_copyctx};
constexpr PROV_CIPHER_HW kEde2Cfb = {ede2_initkey, Modes::cfb, krvn_cipher_hw_tdes_copyctx};
constexpr PROV_CIPHER_HW kDesxCbc = {desx_initkey, krvn::prov::LegacyModes<Desx>::cbc, krvn_cipher_hw_tdes_copyctx};

}  // namespace

extern "C" {

// All eleven tables name this as their copyctx, so a context can be copied through its hw without
// knowing its row. dst must have room for a whole PROV_TDES_CTX.
void krvn_cipher_hw_tdes_copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) {
  krvn::prov::copy_family_ctx<TdesFamily>(dst, src);
}

const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_ecb(void) { return &kEde3Ecb; }
// Also serves the key wrap, which uses its key set-up but not its mode function.
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_cbc(void) { return &kEde3Cbc; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_ofb(void) { return &kEde3Ofb; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_cfb(void) { return &kEde3Cfb; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_cfb1(void) { return &kEde3Cfb1; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede3_cfb8(void) { return &kEde3Cfb8; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede2_ecb(void) { return &kEde2Ecb; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede2_cbc(void) { return &kEde2Cbc; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede2_ofb(void) { return &kEde2Ofb; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_ede2_cfb(void) { return &kEde2Cfb; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_tdes_desx_cbc(void) { return &kDesxCbc; }
}
