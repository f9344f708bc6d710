// Blowfish against Nettle over random keys of the lengths both accept.
#include <gtest/gtest.h>
#include <nettle/blowfish.h>

#include "tests/support/block64_nettle.h"

namespace {

using qtest::compare;
using qtest::Rng;

TEST(BlowfishAgainstNettle, RandomKeysAndMessages) {
  Rng r;
  for (int n = 0; n < 100; ++n) {
    unsigned char key[BLOWFISH_MAX_KEY_SIZE];
    size_t klen = r.between(BLOWFISH_MIN_KEY_SIZE, BLOWFISH_MAX_KEY_SIZE);
    r.fill(key, klen);
    blowfish_ctx ref;
    if (!blowfish_set_key(&ref, klen, key)) continue;  // the reference refuses its weak keys
    qtest::BfMember ours;
    ours.set_key(key, static_cast<int>(klen));
    compare(r, &ref, reinterpret_cast<nettle_cipher_func *>(blowfish_encrypt), ours, n);
  }
}

}  // namespace
