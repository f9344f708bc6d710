// Our MD2, MD4, MD5, RIPEMD-160 and SM3 against Nettle's, over random
// lengths and every feeding pattern.
#include <gtest/gtest.h>
#include <nettle/md2.h>
#include <nettle/md4.h>
#include <nettle/md5.h>
#include <nettle/ripemd160.h>
#include <nettle/sm3.h>

#include "md_digests.h"

namespace {

using qtest::nettle_hex;

TEST(MdAgainstNettle, RandomLengthsInEveryFeedingPattern) {
  // Keyed by the same names as mdtest::digests(): a digest added there needs an entry here, or
  // at() below throws.
  const std::map<std::string, std::string (*)(const qtest::Bytes &)> theirs = {
      {"MD2", [](const qtest::Bytes &m) { return nettle_hex<md2_ctx, md2_init, md2_update, md2_digest>(m, 16); }},
      {"MD4", [](const qtest::Bytes &m) { return nettle_hex<md4_ctx, md4_init, md4_update, md4_digest>(m, 16); }},
      {"MD5", [](const qtest::Bytes &m) { return nettle_hex<md5_ctx, md5_init, md5_update, md5_digest>(m, 16); }},
      {"RIPEMD160",
       [](const qtest::Bytes &m) { return nettle_hex<ripemd160_ctx, ripemd160_init, ripemd160_update, ripemd160_digest>(m, 20); }},
      {"SM3", [](const qtest::Bytes &m) { return nettle_hex<sm3_ctx, sm3_init, sm3_update, sm3_digest>(m, 32); }},
  };
  uint32_t x = 2024;
  for (int round = 0; round < 40; ++round) {
    // The 32-bit product wraps, and the remainder gives lengths from 0 to 10000. From the fixed
    // start 2024 the first x is 87935527 and the first length 6735, so each run repeats the same
    // messages. The full x also seeds the contents.
    size_t n = (x = x * 1664525 + 1013904223) % 10001;
    qtest::Bytes m = qtest::pseudo_random(n, x);
    for (auto &[name, d] : mdtest::digests()) {
      // One reference value serves all feeding patterns of the same message.
      std::string want = theirs.at(name)(m);
      for (auto &[how, md] : qtest::feed_patterns(d.run, m)) EXPECT_EQ(md, want) << name << " " << n << " " << how;
    }
  }
}

}  // namespace
