// Random keys and messages against Nettle's HMAC and libsodium's
// HMAC-SHA-256/512, through the classic context and the one-shot.
#include <gtest/gtest.h>

#include <nettle/hmac.h>
#include <sodium.h>

#include <random>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The references want an address even for no bytes.
const unsigned char *at(const Bytes &b) {
  // Static, so the address stays valid after the return. An empty vector's data() may be null; the
  // byte itself must not be read, because callers pass length 0 with it.
  static const unsigned char none = 0;
  return b.empty() ? &none : b.data();
}

Bytes ours_ctx(const EVP_MD *md, const Bytes &key, const Bytes &msg) {
  HMAC_CTX *ctx = HMAC_CTX_new();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // An odd length puts the extra byte in the second piece: 7 splits into 3 and 4. A length of 1
  // gives 0 and 1, so an empty first update is exercised too.
  const size_t half = msg.size() / 2;
  // The chain stops at the first step that fails, and the context is freed either way.
  const bool ok = HMAC_Init_ex(ctx, at(key), static_cast<int>(key.size()), md, nullptr) == 1 &&
                  HMAC_Update(ctx, at(msg), half) == 1 &&
                  HMAC_Update(ctx, at(msg) + half, msg.size() - half) == 1 && HMAC_Final(ctx, out, &len) == 1;
  HMAC_CTX_free(ctx);
  // A failure comes back as an empty vector, which can equal no reference MAC, so the caller's
  // comparison reports it.
  return ok ? Bytes(out, out + len) : Bytes();
}

Bytes ours_oneshot(const EVP_MD *md, const Bytes &key, const Bytes &msg) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (HMAC(md, at(key), static_cast<int>(key.size()), at(msg), msg.size(), out, &len) == nullptr) return {};
  return Bytes(out, out + len);
}

template <class Ctx, size_t Size>
Bytes nettle_mac(void (*set_key)(Ctx *, size_t, const uint8_t *), void (*update)(Ctx *, size_t, const uint8_t *),
                 void (*digest)(Ctx *, size_t, uint8_t *), const Bytes &key, const Bytes &msg) {
  // The three Nettle functions must belong to the same hash as Ctx, and Size must be its digest
  // length, since it sizes the buffer and is also the length asked of digest.
  Ctx ctx;
  set_key(&ctx, key.size(), at(key));
  update(&ctx, msg.size(), at(msg));
  Bytes out(Size);
  digest(&ctx, Size, out.data());
  return out;
}

Bytes sodium_sha256(const Bytes &key, const Bytes &msg) {
  // The streaming interface is used because its init takes a key length; libsodium's one-shot call
  // accepts only 32-byte keys.
  crypto_auth_hmacsha256_state st;
  Bytes out(crypto_auth_hmacsha256_BYTES);
  crypto_auth_hmacsha256_init(&st, at(key), key.size());
  crypto_auth_hmacsha256_update(&st, at(msg), msg.size());
  crypto_auth_hmacsha256_final(&st, out.data());
  return out;
}

Bytes sodium_sha512(const Bytes &key, const Bytes &msg) {
  // This is the full 64-byte HMAC-SHA-512, not libsodium's variant truncated to 256 bits.
  crypto_auth_hmacsha512_state st;
  Bytes out(crypto_auth_hmacsha512_BYTES);
  crypto_auth_hmacsha512_init(&st, at(key), key.size());
  crypto_auth_hmacsha512_update(&st, at(msg), msg.size());
  crypto_auth_hmacsha512_final(&st, out.data());
  return out;
}

TEST(HmacReference, RandomKeysAndMessages) {
  // sodium_init returns 0 the first time, 1 when already initialised and a negative value on
  // failure, so anything from 0 up will do.
  ASSERT_GE(sodium_init(), 0);
  // The constant seed makes each run draw the same inputs, so a failing pair can be reproduced.
  std::mt19937 rng(20231);
  auto random_bytes = [&rng](size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<unsigned char>(rng());
    return b;
  };
  for (int i = 0; i < 200; ++i) {
    // Keys around both block sizes, messages across block boundaries.
    const Bytes key = random_bytes(rng() % 200);
    // Drawn after the key from the same generator, so swapping the two lines changes the inputs.
    // Keys run from 0 to 199 bytes and messages from 0 to 699, so empty ones can occur.
    const Bytes msg = random_bytes(rng() % 700);
    const Bytes sha1 = nettle_mac<hmac_sha1_ctx, SHA1_DIGEST_SIZE>(hmac_sha1_set_key, hmac_sha1_update,
                                                                   hmac_sha1_digest, key, msg);
    const Bytes sha256 = nettle_mac<hmac_sha256_ctx, SHA256_DIGEST_SIZE>(hmac_sha256_set_key, hmac_sha256_update,
                                                                         hmac_sha256_digest, key, msg);
    const Bytes sha512 = nettle_mac<hmac_sha512_ctx, SHA512_DIGEST_SIZE>(hmac_sha512_set_key, hmac_sha512_update,
                                                                         hmac_sha512_digest, key, msg);
    // The two references are held against each other first; if they agree, a mismatch below points
    // at the library under test.
    EXPECT_EQ(sodium_sha256(key, msg), sha256);
    EXPECT_EQ(sodium_sha512(key, msg), sha512);
    // The first pair settles the element type, and the braced ones after it convert to that type.
    for (const auto &[md, expect] : {std::pair{EVP_sha1(), sha1}, {EVP_sha256(), sha256}, {EVP_sha512(), sha512}}) {
      EXPECT_EQ(ours_ctx(md, key, msg), expect) << "key " << key.size() << " msg " << msg.size();
      EXPECT_EQ(ours_oneshot(md, key, msg), expect) << "key " << key.size() << " msg " << msg.size();
    }
  }
}

}  // namespace
