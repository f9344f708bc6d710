// ChaCha20 against Nettle's, over random keys, nonces and lengths.
#include <gtest/gtest.h>
#include <nettle/chacha.h>

#include "include/internal/byte_order.h"
#include "include/internal/chacha.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

TEST(ChaChaAgainstNettle, RandomKeysNoncesAndLengths) {
  for (int trial = 0; trial < 200; ++trial) {
    const Bytes key = pattern(32, static_cast<uint32_t>(trial) + 3);
    const Bytes nonce = pattern(12, static_cast<uint32_t>(trial) + 4);
    // The largest start is 199 * 1000003 = 199000597, far below 2^32, so the counter does not wrap
    // in this test.
    const uint32_t counter = static_cast<uint32_t>(trial) * 1000003u;
    // Trial 0 gives the empty message, and trial 33 wraps to 1221 - 1200 = 21 bytes.
    const size_t len = static_cast<size_t>(trial * 37) % 1200;
    const Bytes pt = pattern(len, static_cast<uint32_t>(trial) + 5);
    chacha_ctx ctx;
    chacha_set_key(&ctx, key.data());
    chacha_set_nonce96(&ctx, nonce.data());
    unsigned char cb[4];
    krvn::store_le32(cb, counter);
    // Setting the nonce also zeroes Nettle's block counter, so the counter has to be set after it.
    chacha_set_counter32(&ctx, cb);
    Bytes theirs(len), ours(len), twin(len);
    chacha_crypt32(&ctx, len, theirs.data(), pt.data());
    // The core takes state words rather than bytes: the counter in cw[0] and the nonce, read
    // little-endian, in cw[1] to cw[3].
    uint32_t kw[8], cw[4] = {counter, 0, 0, 0};
    for (int i = 0; i < 8; ++i) kw[i] = krvn::load_le32(key.data() + 4 * i);
    for (int i = 0; i < 3; ++i) cw[1 + i] = krvn::load_le32(nonce.data() + 4 * i);
    ChaCha20_ctr32(ours.data(), pt.data(), static_cast<uint32_t>(len), kw, cw);
    krvn_chacha_quad_twin(twin.data(), pt.data(), static_cast<uint32_t>(len), kw, cw);
    ASSERT_EQ(hex(ours), hex(theirs)) << len;
    ASSERT_EQ(hex(twin), hex(theirs)) << len;
  }
}

}  // namespace
