// Our sponge against Nettle's SHA-3 and SHAKE256 over random lengths.
#include <gtest/gtest.h>
#include <nettle/sha3.h>

#include "sha3_digests.h"

namespace {

using qtest::nettle_hex;

TEST(Sha3AgainstNettle, RandomLengthsInEveryFeedingPattern) {
  using Fn = std::string (*)(const qtest::Bytes &);
  // The lambdas capture nothing and so convert to the plain function pointer Fn. Each one binds
  // Nettle's context type, its three functions and the digest length in bytes.
  const std::map<std::string, Fn> theirs = {
      {"SHA3-224", [](const qtest::Bytes &m) { return nettle_hex<sha3_224_ctx, sha3_224_init, sha3_224_update, sha3_224_digest>(m, 28); }},
      {"SHA3-256", [](const qtest::Bytes &m) { return nettle_hex<sha3_256_ctx, sha3_256_init, sha3_256_update, sha3_256_digest>(m, 32); }},
      {"SHA3-384", [](const qtest::Bytes &m) { return nettle_hex<sha3_384_ctx, sha3_384_init, sha3_384_update, sha3_384_digest>(m, 48); }},
      {"SHA3-512", [](const qtest::Bytes &m) { return nettle_hex<sha3_512_ctx, sha3_512_init, sha3_512_update, sha3_512_digest>(m, 64); }},
  };
  uint32_t x = 77;
  for (int round = 0; round < 30; ++round) {
    // The unsigned arithmetic wraps modulo 2^32, which gives the same sequence on each run.
    // Lengths fall between 0 and 10000, and x then also seeds the message contents.
    size_t n = (x = x * 1664525 + 1013904223) % 10001;
    qtest::Bytes m = qtest::pseudo_random(n, x);
    for (auto &[name, fn] : theirs) {
      std::string want = fn(m);
      for (auto &[how, md] : qtest::feed_patterns(sha3test::runner(sha3test::kinds().at(name)), m))
        EXPECT_EQ(md, want) << name << " " << n << " " << how;
    }
  }
}

TEST(Sha3AgainstNettle, Shake256OutputInOneFinalAndInSqueezes) {
  uint32_t x = 5;
  for (int round = 0; round < 20; ++round) {
    size_t n = (x = x * 1664525 + 1013904223) % 10001;
    // Outputs of 1 to 700 bytes take up to six blocks at SHAKE256's rate of 136 bytes.
    size_t outlen = 1 + x % 700;
    qtest::Bytes m = qtest::pseudo_random(n, x);
    // SHAKE256 has the same rate as SHA3-256, so Nettle's SHA3-256 context and update serve here
    // and only the finishing function differs.
    std::string want = nettle_hex<sha3_256_ctx, sha3_256_init, sha3_256_update, sha3_256_shake>(m, outlen);
    auto d = sha3test::runner(sha3test::kinds().at("SHAKE256"), outlen);
    EXPECT_EQ(d({{m.data(), n}}), want) << n << " " << outlen;
    KECCAK1600_CTX c;
    sha3test::setup(&c, sha3test::kinds().at("SHAKE256"));
    krvn_sha3_update(&c, m.data(), n);
    qtest::Bytes out(outlen);
    // The pieces are 1, 6, 31, 156, 148 and so on, never 0, and the last is cut to what is left.
    // This needs a context without a final, since a finished one refuses to squeeze.
    for (size_t at = 0, step = 1; at < outlen; at += step, step = step * 5 % 211 + 1)
      krvn_shake_squeeze(&c, out.data() + at, std::min(step, outlen - at));
    EXPECT_EQ(qtest::hex(out.data(), outlen), want) << n << " " << outlen << " in squeezes";
  }
}

}  // namespace
