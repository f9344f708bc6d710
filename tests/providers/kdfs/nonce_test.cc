// RFC 6979 nonces through the HMAC-DRBG derivation: the P-256 cases of
// appendix A.2.5 and the DSA cases of A.2.1 for every digest and both
// messages, and orders whose length is not a whole number of bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/deterministic_nonce.h"
#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "tests/support/kat_file.h"
#include "tests/support/message_digest.h"

namespace {

struct BnFree {
  void operator()(BIGNUM *b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn from_hex(const std::string &h) {
  BIGNUM *b = nullptr;
  EXPECT_GT(BN_hex2bn(&b, h.c_str()), 0);
  return Bn(b);
}

using qtest::digest;

std::string nonce(const BIGNUM *q, const BIGNUM *x, const char *md, const std::vector<unsigned char> &h) {
  Bn k(BN_new());
  if (krvn_gen_deterministic_nonce_rfc6979(k.get(), q, x, h.data(), h.size(), md, nullptr, nullptr) != 1) return "";
  char *hex = BN_bn2hex(k.get());
  std::string s = hex;
  KRVN_free(hex);
  return s;
}

// ECDSA over P-256 (hashes as long as the order or longer) and DSA with a
// 160-bit order (every hash but SHA-1 longer than it).
TEST(DeterministicNonce, Rfc6979Cases) {
  for (const char *file : {"/kdfs/rfc6979_p256.txt", "/kdfs/rfc6979_dsa.txt"}) {
    for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + file)) {
      Bn q = from_hex(c["Q"]), x = from_hex(c["X"]);
      const std::string md = c["Digest"];
      EXPECT_EQ(nonce(q.get(), x.get(), md.c_str(), digest(md.c_str(), c["Message"])), c["K"]) << c.where();
    }
  }
}

// Orders of 161 and 521 bits: every k has at most qlen bits and lies in
// 1..q-1, and a second call gives the same k.
TEST(DeterministicNonce, OrdersOfAnyBitLength) {
  for (int bits : {161, 255, 521}) {
    Bn q(BN_new()), x(BN_new());
    ASSERT_TRUE(BN_set_bit(q.get(), bits - 1));
    ASSERT_TRUE(BN_add_word(q.get(), 0x1d));
    ASSERT_TRUE(BN_set_word(x.get(), 0xC0FFEE));
    for (const char *msg : {"sample", "test", "another"}) {
      const std::string k = nonce(q.get(), x.get(), "SHA512", digest("SHA512", msg));
      ASSERT_FALSE(k.empty()) << bits;
      Bn kb = from_hex(k);
      EXPECT_LE(BN_num_bits(kb.get()), bits) << bits << " " << msg;
      EXPECT_LT(BN_cmp(kb.get(), q.get()), 0) << bits << " " << msg;
      EXPECT_FALSE(BN_is_zero(kb.get()));
      EXPECT_EQ(nonce(q.get(), x.get(), "SHA512", digest("SHA512", msg)), k);
    }
  }
}

TEST(DeterministicNonce, RefusesWhatItCannotUse) {
  Bn q = from_hex("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551"), zero(BN_new());
  Bn x = from_hex("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721");
  const std::vector<unsigned char> h = digest("SHA256", "sample");
  Bn k(BN_new());
  EXPECT_EQ(krvn_gen_deterministic_nonce_rfc6979(nullptr, q.get(), x.get(), h.data(), h.size(), "SHA256", nullptr,
                                                 nullptr),
            0);
  EXPECT_EQ(krvn_gen_deterministic_nonce_rfc6979(k.get(), zero.get(), x.get(), h.data(), h.size(), "SHA256", nullptr,
                                                 nullptr),
            0);
  // A private value that does not fit the order's length.
  Bn big(BN_new());
  ASSERT_TRUE(BN_set_bit(big.get(), 300));
  EXPECT_EQ(krvn_gen_deterministic_nonce_rfc6979(k.get(), q.get(), big.get(), h.data(), h.size(), "SHA256", nullptr,
                                                 nullptr),
            0);
  EXPECT_EQ(krvn_gen_deterministic_nonce_rfc6979(k.get(), q.get(), x.get(), h.data(), h.size(), "NO-SUCH-DIGEST",
                                                 nullptr, nullptr),
            0);
}

}  // namespace
