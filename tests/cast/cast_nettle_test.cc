// CAST-128 against Nettle over random keys of every length.
#include <gtest/gtest.h>
#include <nettle/cast128.h>

#include "tests/support/block64_nettle.h"

namespace {

using qtest::compare;
using qtest::Rng;

TEST(CastAgainstNettle, RandomKeysAndMessages) {
  Rng r;
  for (int n = 0; n < 100; ++n) {
    unsigned char key[CAST5_MAX_KEY_SIZE];
    size_t klen = r.between(CAST5_MIN_KEY_SIZE, CAST5_MAX_KEY_SIZE);
    r.fill(key, klen);
    cast128_ctx ref;
    // Both schedules read the same klen bytes of key, with the length given in bytes.
    cast5_set_key(&ref, klen, key);
    qtest::CastMember ours;
    ours.set_key(key, static_cast<int>(klen));
    // cast128_encrypt takes a typed context where nettle_cipher_func takes a const void pointer,
    // hence the cast.
    compare(r, &ref, reinterpret_cast<nettle_cipher_func *>(cast128_encrypt), ours, n);
  }
}

}  // namespace
