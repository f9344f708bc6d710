// RC4 against Nettle's, over random keys and calls split anywhere.
#include <gtest/gtest.h>
#include <nettle/arcfour.h>

#include "include/korvane/rc4.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

// Encrypts 700 bytes in one call with Nettle and in two calls here, so a match needs both the key
// set-up and the state carried between calls to be right.
TEST(Rc4AgainstNettle, RandomKeysAndSplitCalls) {
  for (int trial = 0; trial < 200; ++trial) {
    const size_t klen = 1 + static_cast<size_t>(trial * 11) % 256;
    const Bytes key = pattern(klen, static_cast<uint32_t>(trial) + 1);
    const Bytes pt = pattern(700, static_cast<uint32_t>(trial) + 500);
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, klen, key.data());
    Bytes theirs(700), ours(700);
    arcfour_crypt(&ctx, 700, theirs.data(), pt.data());
    RC4_KEY k;
    RC4_set_key(&k, static_cast<int32_t>(klen), key.data());
    // Trials 0 and 100 cut at 0, which makes the first call empty; trial 199 cuts at 1393 % 700 =
    // 693.
    const uint32_t cut = static_cast<uint32_t>(trial * 7) % 700;
    RC4(&k, cut, pt.data(), ours.data());
    RC4(&k, 700 - cut, pt.data() + cut, ours.data() + cut);
    ASSERT_EQ(hex(ours), hex(theirs)) << klen;
  }
}

}  // namespace
