// X9.31: the signature block for every header length, its refusals, the
// hash identifiers, and keys derived and generated from auxiliary values.
#include <algorithm>

#include "crypto/rsa/rsa_local.h"
#include "include/korvane/rsa.h"
#include "pad_support.h"
#include "tests/support/fixed_rand.h"

namespace {

using padtest::Bytes;
using padtest::reasons;

// Checks X9.31 padding and the key derivation that goes with it. The padding tests build a block,
// compare it byte by byte, and send it or a malformed one through the check, which returns the
// data length, or -1 with a queued reason. The key tests run on a fixture that holds a random
// source and a BN_CTX for each test and owns the numbers created on the way. They derive p from
// published values, complete the key in a second call or generate one whole, and then test the
// arithmetic that ties its parts together.
TEST(X931Padding, HeaderForEveryLengthAndBackThroughTheCheck) {
  // The SHA-1 hash with its identifier byte.
  Bytes data(20, 0xD1);
  data.push_back(0x33);
  // The header takes what is left after 21 data bytes and the trailer: 23 - 22 = 1 byte is 0x6A
  // alone, while 24 gives two, 0x6B and 0xBA. At 128 there are 106, so 104 bytes of 0xBB stand
  // between the two ends.
  struct Case {
    int tlen;
    Bytes header;  // what precedes the data
  } cases[] = {
      {23, {0x6A}},
      {24, {0x6B, 0xBA}},
      {25, {0x6B, 0xBB, 0xBA}},
      {128, [] {
         Bytes h = {0x6B};
         h.insert(h.end(), 104, 0xBB);
         h.push_back(0xBA);
         return h;
       }()},
  };
  for (const Case &c : cases) {
    Bytes block(static_cast<size_t>(c.tlen));
    ASSERT_EQ(RSA_padding_add_X931(block.data(), c.tlen, data.data(), 21), 1) << c.tlen;
    Bytes want = c.header;
    want.insert(want.end(), data.begin(), data.end());
    want.push_back(0xCC);
    EXPECT_EQ(block, want) << c.tlen;
    Bytes out(static_cast<size_t>(c.tlen));
    EXPECT_EQ(RSA_padding_check_X931(out.data(), c.tlen, block.data(), c.tlen, c.tlen), 21) << c.tlen;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 21), data) << c.tlen;
  }
  // 22 bytes hold the data and the trailer but no header, so the smallest block is one byte
  // longer.
  Bytes block(22);
  EXPECT_EQ(RSA_padding_add_X931(block.data(), 22, data.data(), 21), -1);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE});
}

TEST(X931Padding, MalformedBlocksAndTheirReasons) {
  // Header, two padding bytes, the 0xBA end marker, three data bytes and the trailer.
  const Bytes good = {0x6B, 0xBB, 0xBB, 0xBA, 0x01, 0x02, 0x33, 0xCC};
  // num is the modulus length and must equal the block's; tlen is the room for the data, so 2 is
  // too small for the three bytes of the good block. In the row without an end of padding 0xBA
  // does occur, but straight before the trailer with no data between.
  struct Case {
    const char *what;
    Bytes block;
    int num, tlen, reason;
  } cases[] = {
      {"unknown header", {0x6C, 0xBB, 0xBB, 0xBA, 0x01, 0x02, 0x33, 0xCC}, 8, 8, RSA_R_INVALID_HEADER},
      {"block shorter than the modulus", good, 9, 8, RSA_R_INVALID_HEADER},
      {"odd padding byte", {0x6B, 0xBB, 0xBC, 0xBA, 0x01, 0x02, 0x33, 0xCC}, 8, 8, RSA_R_INVALID_PADDING},
      {"no end of padding", {0x6B, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBA, 0xCC}, 8, 8, RSA_R_INVALID_PADDING},
      {"trailer", {0x6B, 0xBB, 0xBB, 0xBA, 0x01, 0x02, 0x33, 0xCD}, 8, 8, RSA_R_INVALID_TRAILER},
      {"short header trailer", {0x6A, 0x01, 0x02, 0x33, 0xCB}, 5, 5, RSA_R_INVALID_TRAILER},
      {"data beyond the output", good, 8, 2, RSA_R_DATA_TOO_LARGE},
  };
  for (const Case &c : cases) {
    Bytes out(8, 0);
    EXPECT_EQ(RSA_padding_check_X931(out.data(), c.tlen, c.block.data(),
                                     static_cast<int>(c.block.size()), c.num),
              -1)
        << c.what;
    EXPECT_EQ(reasons(), std::vector<int>{c.reason}) << c.what;
  }
}

TEST(X931Padding, HashIdentifiers) {
  // -1 means that the digest has no identifier byte. The 0x33 for 64 is the byte the first test
  // appends to its SHA-1 hash.
  const std::pair<int, int> ids[] = {{64, 0x33}, {672, 0x34}, {673, 0x36}, {674, 0x35}, {675, -1}, {4, -1}};
  for (const auto &[nid, id] : ids) EXPECT_EQ(RSA_X931_hash_id(nid), id) << nid;
}

// Numbers from hex and fresh belong to owned_ and are freed with the fixture, so a test must
// neither free them nor give them to a call that takes ownership.
class X931Keys : public ::testing::Test {
 protected:
  qtest::FixedRand fixed_rand_;
  BN_CTX *ctx_ = BN_CTX_new();
  ~X931Keys() override { BN_CTX_free(ctx_); }

  BIGNUM *hex(const char *h) {
    // Starting from null makes BN_hex2bn allocate the number; it returns 0 when it cannot read the
    // text.
    BIGNUM *b = nullptr;
    EXPECT_GT(BN_hex2bn(&b, h), 0);
    owned_.emplace_back(b, BN_free);
    return b;
  }
  BIGNUM *fresh() {
    owned_.emplace_back(BN_new(), BN_free);
    return owned_.back().get();
  }

  // The numbers hang together: n = p q, d e = 1 modulo lcm(p - 1, q - 1)
  // with d below it, the CRT values, and a raw operation round trip.
  void expect_consistent(RSA *rsa) {
    // A failed ASSERT leaves only this helper and not the test that called it.
    ASSERT_NE(rsa->d, nullptr);
    BIGNUM *t = fresh(), *p1 = fresh(), *q1 = fresh(), *g = fresh(), *lcm = fresh();
    ASSERT_EQ(BN_mul(t, rsa->p, rsa->q, ctx_), 1);
    EXPECT_EQ(BN_cmp(t, rsa->n), 0);
    ASSERT_EQ(BN_sub(p1, rsa->p, BN_value_one()), 1);
    ASSERT_EQ(BN_sub(q1, rsa->q, BN_value_one()), 1);
    ASSERT_EQ(BN_gcd(g, p1, q1, ctx_), 1);
    ASSERT_EQ(BN_mul(lcm, p1, q1, ctx_), 1);
    // The least common multiple is the product divided by the gcd. For p = 7 and q = 11 that is 60
    // / 2 = 30, and with e = 7 the only d below 30 is 13, since 91 = 3 * 30 + 1.
    ASSERT_EQ(BN_div(lcm, nullptr, lcm, g, ctx_), 1);
    EXPECT_LT(BN_cmp(rsa->d, lcm), 0);
    ASSERT_EQ(BN_mod_mul(t, rsa->d, rsa->e, lcm, ctx_), 1);
    EXPECT_TRUE(BN_is_one(t));
    ASSERT_EQ(BN_mod(t, rsa->d, p1, ctx_), 1);
    EXPECT_EQ(BN_cmp(t, rsa->dmp1), 0);
    ASSERT_EQ(BN_mod(t, rsa->d, q1, ctx_), 1);
    EXPECT_EQ(BN_cmp(t, rsa->dmq1), 0);
    ASSERT_EQ(BN_mod_mul(t, rsa->iqmp, rsa->q, rsa->p, ctx_), 1);
    EXPECT_TRUE(BN_is_one(t));
    // One byte shorter than the modulus, so the message is below n and survives the round trip.
    // The result has the full length of n, which is why the expected bytes start with a zero.
    const Bytes m(static_cast<size_t>(BN_num_bytes(rsa->n)) - 1, 0x5B);
    Bytes back(m.size() + 1, 0);
    std::copy(m.begin(), m.end(), back.begin() + 1);
    EXPECT_EQ(padtest::raw_rsa(padtest::raw_rsa(m, rsa->e, rsa->n), rsa->d, rsa->n), back);
  }
  std::vector<std::unique_ptr<BIGNUM, void (*)(BIGNUM *)>> owned_;
};

// The first X9.31 prime of the big-number vectors becomes the key's p.
qtest::KatCase first_x931_prime() {
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/bn/rsa_prime_derivations.txt"))
    if (c["Method"] == "X9.31" && c["E"] == "10001") return c;
  // Throwing makes a vector file without such an entry a failure and not a test with nothing to
  // do.
  throw qtest::KatError("no X9.31 prime with e = 10001");
}

TEST_F(X931Keys, PartialDerivationFillsOnlyWhatWasAskedFor) {
  const qtest::KatCase c = first_x931_prime();
  padtest::Key key;
  BIGNUM *p1 = fresh(), *p2 = fresh();
  // Only the inputs for p are given. The answer 2 stands for a key that still lacks a prime,
  // against 1 for a complete one; p1 and p2 receive the auxiliary primes.
  ASSERT_EQ(RSA_X931_derive_ex(key.get(), p1, p2, nullptr, nullptr, hex(c["Xp1"].c_str()), hex(c["Xp2"].c_str()),
                               hex(c["Xp"].c_str()), nullptr, nullptr, nullptr, hex("10001"), nullptr),
            2);
  ASSERT_NE(key.r.p, nullptr);
  EXPECT_EQ(BN_cmp(key.r.p, hex(c["P"].c_str())), 0);
  EXPECT_EQ(BN_cmp(p1, hex(c["P1"].c_str())), 0);
  EXPECT_EQ(BN_cmp(p2, hex(c["P2"].c_str())), 0);
  EXPECT_EQ(BN_cmp(key.r.e, hex("10001")), 0);
  EXPECT_EQ(key.r.q, nullptr);
  EXPECT_EQ(key.r.n, nullptr);
  EXPECT_EQ(key.r.d, nullptr);
  // A partial derivation leaves the change count alone; it moves when the key is completed, as the
  // next test shows.
  EXPECT_EQ(key.r.dirty_cnt, 0);
}

TEST_F(X931Keys, DerivationCompletesAKeyInSteps) {
  const qtest::KatCase c = first_x931_prime();
  padtest::Key key;
  BIGNUM *e = hex("10001");
  ASSERT_EQ(RSA_X931_derive_ex(key.get(), nullptr, nullptr, nullptr, nullptr, hex(c["Xp1"].c_str()),
                               hex(c["Xp2"].c_str()), hex(c["Xp"].c_str()), nullptr, nullptr, nullptr, e, nullptr),
            2);
  // The second call brings q; the key's own e and p stay.
  BIGNUM *xp = fresh(), *xq = fresh(), *xq1 = fresh(), *xq2 = fresh();
  ASSERT_EQ(BN_X931_generate_Xpq(xp, xq, 1024, ctx_), 1);
  ASSERT_EQ(BN_rand(xq1, 101, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY), 1);
  ASSERT_EQ(BN_rand(xq2, 101, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY), 1);
  // The key already has p and e, so the C0FFEE and the 3 passed here must have no effect, which
  // the comparisons below confirm.
  ASSERT_EQ(RSA_X931_derive_ex(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, hex("C0FFEE"),
                               xq1, xq2, xq, hex("3"), nullptr),
            1);
  EXPECT_EQ(BN_cmp(key.r.p, hex(c["P"].c_str())), 0);
  EXPECT_EQ(BN_cmp(key.r.e, e), 0);
  EXPECT_EQ(key.r.dirty_cnt, 1);
  expect_consistent(key.get());
}

TEST_F(X931Keys, GenerationGivesAConsistentKeyOfTheSize) {
  padtest::Key key;
  ASSERT_EQ(RSA_X931_generate_key_ex(key.get(), 1024, hex("10001"), nullptr), 1);
  // The size must be exact: the product of two 512-bit primes can also come to 1023 bits.
  EXPECT_EQ(BN_num_bits(key.r.n), 1024);
  EXPECT_GT(key.r.dirty_cnt, 0);
  expect_consistent(key.get());
}

}  // namespace
