// The Kerberos key derivation DK(key, constant) of RFC 3961: the constant
// n-folded to the cipher's block and encrypted over and over with the base
// key; Triple-DES keys then get their parity bits from the 168 raw bits.
#include "providers/implementations/kdfs/krb5kdf.h"

#include <cstdint>
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/core_names.h"
#include "include/korvane/des.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_cipher.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace krvn::prov {

// The constant is repeated up to the least common multiple of n and k, each copy rotated right 13
// bits more than the one before, and the n-byte pieces are added as big-endian numbers with
// end-around carry. For n = 8 and k = 5 that is 40 bytes: eight copies, five pieces. Equal lengths
// need no folding and are copied. An empty constant gives a multiple of 0, so block stays zero.
void krb5_n_fold(unsigned char *block, size_t n, const unsigned char *constant, size_t k) {
  if (n == k) {
    std::memcpy(block, constant, n);
    return;
  }
  // Euclid's algorithm leaves the greatest common divisor in a.
  size_t a = n, b = k;
  while (b != 0) {
    const size_t r = a % b;
    a = b;
    b = r;
  }
  const size_t lcm = n * k / a;
  std::memset(block, 0, n);
  unsigned carry = 0;
  // The walk runs from the last byte to the first, so a carry out of block[0] passes into block[n
  // - 1] of the next piece.
  for (size_t l = lcm; l-- > 0;) {
    const size_t bi = l % n;
    const size_t rotbits = 13 * (l / k);
    const uint32_t rbyte = static_cast<uint32_t>(l - rotbits / 8);
    const unsigned rshift = rotbits % 8;
    // With l = 39, n = 8 and k = 5 the rotation is 91 bits: rbyte is 28, rshift is 3, and the byte
    // joins the low bits of constant[2] to the high bits of constant[3]. At l = 0 the index rbyte
    // - 1 wraps, but the shift by 8 moves that byte out of the mask.
    unsigned t = ((static_cast<unsigned>(constant[(rbyte - 1) % k]) << (8 - rshift)) |
                  (static_cast<unsigned>(constant[rbyte % k]) >> rshift)) &
                 0xFF;
    t += carry + block[bi];
    block[bi] = static_cast<unsigned char>(t);
    carry = t >> 8;
  }
  // A carry left after the first piece re-enters at the last byte and moves left until it is
  // absorbed.
  for (size_t bi = n; carry != 0 && bi-- > 0;) {
    const unsigned t = block[bi] + carry;
    block[bi] = static_cast<unsigned char>(t);
    carry = t >> 8;
  }
}

}  // namespace krvn::prov

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

constexpr int kNidDesEde3Cbc = 44;
constexpr size_t kDes3RawLen = 21;
constexpr size_t kDes3KeyLen = 24;
// Largest cipher block accepted; the work buffer in KRB5KDF holds two of them.
constexpr size_t kMaxBlock = 32;
// The size answered while no cipher is loaded.
constexpr int kNoCipherSize = 64;

// A null key or constant counts as not set, and krb5kdf_derive then refuses to run.
struct KRB5KDF_CTX {
  void *provctx;
  PROV_CIPHER cipher;
  unsigned char *key;
  size_t key_len;
  unsigned char *constant;
  size_t constant_len;
};

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KRB5KDF_CTX, kdf::Provider<&KRB5KDF_CTX::provctx>,
                             kdf::Secret<&KRB5KDF_CTX::key, &KRB5KDF_CTX::key_len>,
                             kdf::Secret<&KRB5KDF_CTX::constant, &KRB5KDF_CTX::constant_len>,
                             kdf::Cipher<&KRB5KDF_CTX::cipher>>;

// Inputs are taken in the order cipher, key, constant; when one fails, those before it stay
// replaced. A null array changes nothing.
int krb5kdf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KRB5KDF_CTX *>(vctx);
  if (params == nullptr) return 1;
  if (krvn_prov_cipher_load_from_params(&ctx->cipher, params, krvn::prov::libctx_of(ctx)) == 0) return 0;
  const KRVN_PARAM *p;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_KEY)) != nullptr &&
      krvn::prov::take_bytes(p, ctx->key, ctx->key_len) == 0)
    return 0;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_CONSTANT)) != nullptr &&
      krvn::prov::take_bytes(p, ctx->constant, ctx->constant_len) == 0)
    return 0;
  return 1;
}

int cipher_init(EVP_CIPHER_CTX *c, const EVP_CIPHER *cipher, ENGINE *engine, const unsigned char *key,
                size_t key_len) {
  if (EVP_EncryptInit_ex(c, cipher, engine, key, nullptr) != 1) return 0;
  // The length is set only when it differs from the cipher's own, and one too large for the int
  // argument is refused before the cast.
  if (static_cast<size_t>(EVP_CIPHER_CTX_get_key_length(c)) != key_len &&
      (key_len > INT32_MAX || EVP_CIPHER_CTX_set_key_length(c, static_cast<int>(key_len)) <= 0))
    return 0;
  // Without padding a whole block encrypts to exactly one block, which derive_blocks relies on
  // when it expects no tail.
  return EVP_CIPHER_CTX_set_padding(c, 0) == 1 ? 1 : 0;
}

// Random-to-key of RFC 3961 for Triple-DES: each 7 raw bytes spread to 8,
// the eighth made of their low bits, then odd parity. Keys whose thirds
// repeat would reduce Triple-DES to single DES and are refused.
int fixup_des3_key(unsigned char *key) {
  // The groups are spread from last to first because the eighth byte of a group lands on the first
  // raw byte of the next. Source and target overlap, hence memmove.
  for (int i = 2; i >= 0; --i) {
    unsigned char *cblock = key + 8 * i;
    std::memmove(cblock, key + 7 * i, 7);
    cblock[7] = 0;
    // The low bit of byte j becomes bit j + 1, leaving bit 0 for parity; seven odd bytes give
    // 0xFE. This must come before the parity step, which overwrites those low bits.
    for (int j = 0; j < 7; ++j) cblock[7] |= static_cast<unsigned char>((cblock[j] & 1) << (j + 1));
    DES_set_odd_parity(reinterpret_cast<DES_cblock *>(cblock));
  }
  // Only neighbouring thirds are compared, so a key whose first and third parts match is accepted.
  return CRYPTO_memcmp(key, key + 8, 8) != 0 && CRYPTO_memcmp(key + 8, key + 16, 8) != 0 ? 1 : 0;
}

// The block argument is scratch space of 2 * kMaxBlock bytes, wiped by the caller.
int derive_blocks(EVP_CIPHER_CTX *c, const EVP_CIPHER *cipher, ENGINE *engine, const unsigned char *key,
                  size_t key_len, const unsigned char *constant, size_t constant_len, unsigned char *out,
                  size_t outlen, unsigned char *block) {
  if (cipher_init(c, cipher, engine, key, key_len) == 0) return 0;
  const int bs = EVP_CIPHER_CTX_get_block_size(c);
  KRVN_RAISE_RETURN_IF(bs <= 0, ERR_LIB_PROV, PROV_R_MISSING_CIPHER, 0);
  const size_t blocksize = static_cast<size_t>(bs);
  // This must precede the fold, which writes blocksize bytes into one half of the scratch space.
  KRVN_RAISE_RETURN_IF(blocksize > kMaxBlock || constant_len > blocksize, ERR_LIB_PROV,
                       PROV_R_INVALID_CONSTANT_LENGTH, 0);
  unsigned char *plain = block, *cipherblock = block + kMaxBlock;
  krvn::prov::krb5_n_fold(plain, blocksize, constant, constant_len);
  // Each ciphertext is both output and the next plaintext. A 32-byte key with 16-byte blocks takes
  // two rounds; the 21 bytes of Triple-DES take 8, 8 and then 5.
  for (size_t done = 0;;) {
    int produced = 0, tail = 0;
    if (EVP_EncryptUpdate(c, cipherblock, &produced, plain, bs) != 1 || produced < 0) return 0;
    if (EVP_EncryptFinal_ex(c, cipherblock + produced, &tail) != 1) return 0;
    KRVN_RAISE_RETURN_IF(tail != 0, ERR_LIB_PROV, PROV_R_WRONG_FINAL_BLOCK_LENGTH, 0);
    const size_t take = outlen - done < static_cast<size_t>(produced) ? outlen - done : static_cast<size_t>(produced);
    std::memcpy(out + done, cipherblock, take);
    done += take;
    if (done == outlen) return 1;
    // A cipher that returns nothing would never fill the output, so the loop gives up.
    if (produced == 0) return 0;
    // Starting afresh keeps the chaining state of one block out of the next.
    if (EVP_CIPHER_CTX_reset(c) != 1 || cipher_init(c, cipher, engine, key, key_len) == 0) return 0;
    unsigned char *swap = plain;
    plain = cipherblock;
    cipherblock = swap;
  }
}

// The output must be as long as the key. The one exception is a 24-byte Triple-DES key with 21
// bytes requested, which returns the raw bytes without spreading or parity.
int KRB5KDF(const EVP_CIPHER *cipher, ENGINE *engine, const unsigned char *key, size_t key_len,
            const unsigned char *constant, size_t constant_len, unsigned char *out, size_t outlen) {
  const bool des3 = EVP_CIPHER_get_nid(cipher) == kNidDesEde3Cbc;
  const bool des3_raw = des3 && key_len == kDes3KeyLen && outlen == kDes3RawLen;
  KRVN_RAISE_RETURN_IF(outlen != key_len && !des3_raw, ERR_LIB_PROV, PROV_R_WRONG_OUTPUT_BUFFER_SIZE, 0);
  EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
  if (c == nullptr) return 0;
  unsigned char block[2 * kMaxBlock];
  // Triple-DES makes 21 raw bytes and spreads them over the 24 of the key.
  int ok = derive_blocks(c, cipher, engine, key, key_len, constant, constant_len, out,
                         des3 && !des3_raw ? kDes3RawLen : outlen, block);
  if (ok == 1 && des3 && !des3_raw) {
    ok = fixup_des3_key(out);
    if (ok == 0) ERR_raise(ERR_LIB_PROV, PROV_R_FAILED_TO_GENERATE_KEY);
  }
  EVP_CIPHER_CTX_free(c);
  // The scratch space holds derived key bytes, so it is wiped whether or not the derivation
  // worked.
  KORVANE_cleanse(block, sizeof block);
  return ok;
}

// The array is applied first, so one call can supply every input, and those values stay in the
// context for later calls.
int krb5kdf_derive(void *vctx, unsigned char *out, size_t outlen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KRB5KDF_CTX *>(vctx);
  if (!krvn_prov_is_running() || krb5kdf_set_ctx_params(ctx, params) == 0) return 0;
  const EVP_CIPHER *cipher = krvn_prov_cipher_cipher(&ctx->cipher);
  KRVN_RAISE_RETURN_IF(cipher == nullptr, ERR_LIB_PROV, PROV_R_MISSING_CIPHER, 0);
  KRVN_RAISE_RETURN_IF(ctx->key == nullptr, ERR_LIB_PROV, PROV_R_MISSING_KEY, 0);
  KRVN_RAISE_RETURN_IF(ctx->constant == nullptr, ERR_LIB_PROV, PROV_R_MISSING_CONSTANT, 0);
  return KRB5KDF(cipher, krvn_prov_cipher_engine(&ctx->cipher), ctx->key, ctx->key_len, ctx->constant,
                 ctx->constant_len, out, outlen);
}

// An array that does not ask for the size gets -2. Otherwise the answer is the cipher's default
// key length, 24 for Triple-DES even though 21 can also be requested.
int krb5kdf_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  const auto *ctx = static_cast<const KRB5KDF_CTX *>(vctx);
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_KDF_PARAM_SIZE);
  if (p == nullptr) return -2;
  const EVP_CIPHER *cipher = krvn_prov_cipher_cipher(&ctx->cipher);
  const int size = cipher != nullptr ? EVP_CIPHER_get_key_length(cipher) : kNoCipherSize;
  return KRVN_PARAM_set_size_t(p, size > 0 ? static_cast<size_t>(size) : 0);
}

const KRVN_PARAM *krb5kdf_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_CIPHER, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_CONSTANT, KRVN_PARAM_OCTET_STRING, 0),
                                     param_end()};
  return known;
}

}  // namespace

extern "C" {

// Creation, copy, release and reset come from Frame.
const KRVN_DISPATCH krvn_kdf_krb5kdf_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, krb5kdf_derive, krvn::prov::size_gettable_ctx_params, krb5kdf_settable_ctx_params,
                             krb5kdf_get_ctx_params, krb5kdf_set_ctx_params)};

}  // extern "C"
