// The bulk operations, each over the 16 KiB message: the AES modes over the
// AES routines the capability word picks (as the provider ciphers take
// them), the digests, ChaCha20, Poly1305 and their composition, all at the
// raw primitive layer the host benchmarks measure; and one iteration of the
// password derivation beside one SHA-256 compression.
#include <cstring>

#include "bench/target/target_bench.h"
#include "include/internal/aes_path.h"
#include "include/internal/chacha.h"
#include "include/internal/chacha_aead.h"
#include "include/internal/poly1305.h"
#include "include/internal/sha3.h"
#include "include/korvane/evp.h"
#include "include/korvane/modes.h"
#include "include/korvane/sha.h"

namespace tbench {
namespace {

const uint8_t kKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                          0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                          0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
const uint8_t kIv[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                         0xa8, 0xa9, 0xaa, 0xab, 0x00, 0x00, 0x00, 0x01};

uint8_t out[kBulkLen];

// An AES-128 schedule on the path of this processor, with its routines.
struct AesKey {
  const krvn_aes_path &path = krvn_aes_current_path();
  AES_KEY ks;
  AesKey() { path.set_encrypt_key(kKey, 128, &ks); }
};

uint32_t aes_cbc(unsigned long repeats, bool &) {
  const AesKey k;
  return fold(repeats, [&] {
    uint8_t iv[16];
    std::memcpy(iv, kIv, sizeof iv);
    k.path.cbc(bulk_input(), out, kBulkLen, &k.ks, iv, AES_ENCRYPT);
    return word_of(out + kBulkLen - 16);
  });
}

uint32_t aes_ctr(unsigned long repeats, bool &) {
  const AesKey k;
  return fold(repeats, [&] {
    uint8_t iv[16], ecount[16];
    unsigned int num = 0;
    std::memcpy(iv, kIv, sizeof iv);
    CRYPTO_ctr128_encrypt(bulk_input(), out, kBulkLen, &k.ks, iv, ecount, &num, k.path.encrypt);
    return word_of(out + kBulkLen - 16);
  });
}

// GCM messages under one key: the hash key's tables are the key's, made
// once; each message sets its IV, runs body (false for a refused call) and
// makes the tag.
template <class Body>
uint32_t gcm_messages(unsigned long repeats, bool &ok, Body body) {
  const AesKey k;
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, &k.ks, k.path.encrypt);
  return fold(repeats, [&] {
    uint8_t tag[16];
    CRYPTO_gcm128_setiv(&gcm, kIv, 12);
    if (!body(gcm, k)) ok = false;
    CRYPTO_gcm128_tag(&gcm, tag, sizeof tag);
    return word_of(tag);
  });
}

// The text goes through the path's counter mode where it has one, as the
// provider cipher takes it.
uint32_t aes_gcm(unsigned long repeats, bool &ok) {
  return gcm_messages(repeats, ok, [](GCM128_CONTEXT &gcm, const AesKey &k) {
    return (k.path.ctr32 != nullptr ? CRYPTO_gcm128_encrypt_ctr32(&gcm, bulk_input(), out, kBulkLen, k.path.ctr32)
                                    : CRYPTO_gcm128_encrypt(&gcm, bulk_input(), out, kBulkLen)) == 0;
  });
}

// GHASH alone: the message as additional data, so no block is encrypted
// beyond the IV's and the tag's.
uint32_t ghash(unsigned long repeats, bool &ok) {
  return gcm_messages(repeats, ok, [](GCM128_CONTEXT &gcm, const AesKey &) {
    return CRYPTO_gcm128_aad(&gcm, bulk_input(), kBulkLen) == 0;
  });
}

// One sealed message through the EVP cipher, as the record layer's callers
// reach GCM: the fetched provider cipher, a fresh IV, the text and the tag.
uint32_t aes_gcm_evp_seal(unsigned long repeats, bool &ok) {
  EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (cipher == nullptr || ctx == nullptr || EVP_EncryptInit_ex2(ctx, cipher, kKey, nullptr, nullptr) != 1)
    ok = false;
  const uint32_t r = fold(repeats, [&] {
    uint8_t tag[16] = {0};
    int n = 0, f = 0;
    if (!ok || EVP_EncryptInit_ex2(ctx, nullptr, nullptr, kIv, nullptr) != 1 ||
        EVP_EncryptUpdate(ctx, out, &n, bulk_input(), static_cast<int>(kBulkLen)) != 1 ||
        EVP_EncryptFinal_ex(ctx, out + n, &f) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, sizeof tag, tag) != 1)
      ok = false;
    return word_of(tag);
  });
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  return r;
}

template <class Ctx, int (*Init)(Ctx *), int (*Update)(Ctx *, const void *, size_t),
          int (*Final)(unsigned char *, Ctx *)>
uint32_t digest(unsigned long repeats, bool &ok) {
  return fold(repeats, [&] {
    Ctx c;
    uint8_t md[64];
    if (Init(&c) != 1 || Update(&c, bulk_input(), kBulkLen) != 1 || Final(md, &c) != 1) ok = false;
    return word_of(md);
  });
}

uint32_t sha3_256(unsigned long repeats, bool &ok) {
  return fold(repeats, [&] {
    KECCAK1600_CTX c;
    uint8_t md[32];
    if (krvn_keccak_kmac_init(&c, 0x06, 256, 256) != 1 || krvn_sha3_update(&c, bulk_input(), kBulkLen) != 1 ||
        krvn_sha3_final(&c, md, sizeof md) != 1)
      ok = false;
    return word_of(md);
  });
}

uint32_t chacha20(unsigned long repeats, bool &) {
  KRVN_CHACHA_STREAM st;
  krvn_chacha_stream_set_key(&st, kKey);
  return fold(repeats, [&] {
    const uint32_t counter[4] = {1, 0x03020100u, 0x07060504u, 0x0b0a0908u};
    ChaCha20_ctr32(out, bulk_input(), kBulkLen, st.key_words, counter);
    return word_of(out + kBulkLen - 16);
  });
}

uint32_t poly1305(unsigned long repeats, bool &) {
  return fold(repeats, [&] {
    POLY1305 st;
    uint8_t tag[16];
    Poly1305_Init(&st, kKey);
    Poly1305_Update(&st, bulk_input(), kBulkLen);
    Poly1305_Final(&st, tag);
    return word_of(tag);
  });
}

// One sealed message with no additional data.
uint32_t chacha20_poly1305(unsigned long repeats, bool &) {
  KRVN_CHACHA_STREAM st;
  krvn_chacha_stream_set_key(&st, kKey);
  return fold(repeats, [&] {
    POLY1305 mac;
    uint8_t iv[16] = {0}, tag[16];
    std::memcpy(iv + 4, kIv, 12);
    krvn_chacha_stream_set_iv(&st, iv);
    krvn_chacha_aead_key_mac(&st, &mac);
    krvn_chacha_stream_xor(&st, out, bulk_input(), kBulkLen);
    Poly1305_Update(&mac, out, kBulkLen);
    krvn_chacha_aead_pad16(&mac, kBulkLen);
    krvn_chacha_aead_lengths(&mac, 0, kBulkLen);
    Poly1305_Final(&mac, tag);
    return word_of(tag);
  });
}

// One compression of SHA-256, the unit the password derivation below is
// read against.
uint32_t sha256_block(unsigned long repeats, bool &) {
  SHA256_CTX c;
  SHA256_Init(&c);
  return fold(repeats, [&] {
    SHA256_Transform(&c, bulk_input());
    return c.h[0];
  });
}

// One PBKDF2-HMAC-SHA256 block whose iteration count is the repeat count:
// the set-up (fetches, keying, the first iteration) is the same for every
// count, so two runs' difference is the further iterations' alone.
uint32_t pbkdf2_sha256(unsigned long repeats, bool &ok) {
  static const char kPassword[] = "password";
  uint8_t key[32];
  if (PKCS5_PBKDF2_HMAC(kPassword, sizeof kPassword - 1, kIv, sizeof kIv, static_cast<int>(repeats), EVP_sha256(),
                        sizeof key, key) != 1)
    ok = false;
  return word_of(key);
}

const Operation kOperations[] = {
    {"aes-128-cbc", aes_cbc},
    {"aes-128-gcm", aes_gcm},
    {"aes-128-ctr", aes_ctr},
    {"aes-128-gcm-evp-seal", aes_gcm_evp_seal},
    {"ghash", ghash},
    {"sha-256", digest<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>},
    {"sha-256-block", sha256_block},
    {"sha-512", digest<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>},
    {"sha3-256", sha3_256},
    {"chacha20", chacha20},
    {"poly1305", poly1305},
    {"chacha20-poly1305", chacha20_poly1305},
    {"pbkdf2-sha256-iteration", pbkdf2_sha256},
};

}  // namespace

std::span<const Operation> symmetric_operations() { return kOperations; }

}  // namespace tbench
