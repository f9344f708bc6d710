// X448 against RFC 7748: the function's vectors, the iterated runs, the
// Diffie-Hellman example, and the peers that must give no secret.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "curve448_support.h"
#include "include/internal/curve448.h"

namespace {

using namespace c448test;

std::string x448_hex(const Bytes &k, const Bytes &u, int *ok = nullptr) {
  uint8_t out[56];
  std::memset(out, 0xaa, sizeof out);
  const int r = krvn_x448(out, k.data(), u.data());
  if (ok != nullptr) *ok = r;
  return qtest::hex(out, sizeof out);
}

TEST(X448, Rfc7748FunctionVectors) {
  for (auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/curve448/x448.txt")) {
    int ok = 0;
    EXPECT_EQ(x448_hex(le_bytes(c["Scalar"]), le_bytes(c["U"]), &ok), c["Out"]) << c.where();
    EXPECT_EQ(ok, 1);
  }
}

// The million-round case runs only when QUORIX_LONG_TESTS is set.
TEST(X448, Rfc7748IteratedRuns) {
  const bool long_runs = std::getenv("QUORIX_LONG_TESTS") != nullptr;
  for (auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/curve448/x448_iterated.txt")) {
    if (c.has("Long") && !long_runs) continue;
    const long rounds = std::stol(c["Iterations"]);
    Bytes k = le_small(5), u = le_small(5);
    uint8_t out[56];
    for (long i = 0; i < rounds; i++) {
      krvn_x448(out, k.data(), u.data());
      u = k;
      k.assign(out, out + 56);
    }
    EXPECT_EQ(qtest::hex(k.data(), 56), c["K"]) << c.where();
  }
}

TEST(X448, Rfc7748ExchangeAndPublicKeys) {
  for (auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/curve448/x448_exchange.txt")) {
    const Bytes a = le_bytes(c["PrivA"]), b = le_bytes(c["PrivB"]);
    uint8_t pub[56];
    krvn_x448_public_from_private(pub, a.data());
    EXPECT_EQ(qtest::hex(pub, 56), c["PubA"]);
    krvn_x448_public_from_private(pub, b.data());
    EXPECT_EQ(qtest::hex(pub, 56), c["PubB"]);
    // The comb's public key is the ladder's X448(k, 5).
    EXPECT_EQ(x448_hex(a, le_small(5)), c["PubA"]);
    EXPECT_EQ(x448_hex(a, le_bytes(c["PubB"])), c["Shared"]);
    EXPECT_EQ(x448_hex(b, le_bytes(c["PubA"])), c["Shared"]);
  }
}

TEST(X448, LowOrderPeersGiveNoSecretAndLargeUIsReduced) {
  const Bytes k = le_bytes(qtest::read_kat(QUORIX_VECTORS_DIR "/curve448/x448_exchange.txt")[0]["PrivA"]);
  Bytes p_minus_1 = p_plus(0);
  p_minus_1[0] = 0xfe;
  // 0, 1 and -1 are the points of order dividing 4 on the u-line; p and
  // p + 1 are 0 and 1 unreduced.
  const Bytes low_order[] = {le_small(0), le_small(1), p_minus_1, p_plus(0), p_plus(1)};
  const std::string zeros(112, '0');
  for (auto &u : low_order) {
    int ok = -1;
    EXPECT_EQ(x448_hex(k, u, &ok), zeros) << qtest::hex(u.data(), 56);
    EXPECT_EQ(ok, 0);
  }
  EXPECT_EQ(x448_hex(k, p_plus(5)), x448_hex(k, le_small(5)));
  // The key's bytes are clamped while read, never changed.
  const Bytes before = k;
  uint8_t pub[56];
  krvn_x448_public_from_private(pub, k.data());
  EXPECT_EQ(k, before);
  Bytes unclamped = k;
  unclamped[0] |= 3;
  unclamped[55] &= 0x7f;
  uint8_t pub2[56];
  krvn_x448_public_from_private(pub2, unclamped.data());
  EXPECT_EQ(qtest::hex(pub, 56), qtest::hex(pub2, 56));
  EXPECT_EQ(x448_hex(unclamped, le_small(5)), qtest::hex(pub, 56));
}

}  // namespace
