// C2 and C3 recomputed with Nettle's SM3: for the standard's example from
// its typed x2, y2 and message, and for our own ciphertexts from the
// shared point d·C1, so the mask's counter blocks and the check value's
// order of x2, M, y2 are held to an independent hash.
#include <nettle/sm3.h>

#include <cstdint>
#include <string>

#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"
#include "sm2_crypt_support.h"

namespace {

using namespace sm2test;

constexpr int kNidSm2 = 1172;

// Feeding the parts one after another hashes their concatenation, so the order of the list
// matters.
Bytes sm3(std::initializer_list<Bytes> parts) {
  sm3_ctx ctx;
  sm3_init(&ctx);
  for (const Bytes &p : parts) sm3_update(&ctx, p.size(), p.data());
  Bytes out(SM3_DIGEST_SIZE);
  sm3_digest(&ctx, out.size(), out.data());
  return out;
}

// The X9.63 mask: SM3(x2 || y2 || counter) for counter = 1, 2, ...
Bytes mask(const Bytes &x2, const Bytes &y2, size_t len) {
  Bytes out;
  for (uint32_t counter = 1; out.size() < len; ++counter) {
    // The counter goes in as four bytes, highest first: 1 becomes 00 00 00 01.
    const Bytes ctr = {static_cast<unsigned char>(counter >> 24),
                       static_cast<unsigned char>(counter >> 16),
                       static_cast<unsigned char>(counter >> 8), static_cast<unsigned char>(counter)};
    const Bytes block = sm3({x2, y2, ctr});
    out.insert(out.end(), block.begin(), block.end());
  }
  // Whole 32-byte blocks are appended and the surplus is cut off. For 33 bytes, two blocks give 64
  // and the last 31 are dropped.
  out.resize(len);
  return out;
}

// The mask m must be at least as long as msg. XOR undoes itself, so the same step would turn C2
// back into the message.
Bytes masked(const Bytes &msg, const Bytes &m) {
  Bytes out(msg.size());
  for (size_t i = 0; i < msg.size(); ++i) out[i] = static_cast<unsigned char>(msg[i] ^ m[i]);
  return out;
}

// A BIGNUM does not keep leading zeros, but the hash input needs full-width coordinates.
// BN_bn2binpad fills up on the left and returns len when the value fits.
Bytes padded(const BIGNUM *v, int len) {
  Bytes out(static_cast<size_t>(len));
  EXPECT_EQ(BN_bn2binpad(v, out.data(), len), len);
  return out;
}

Bytes octets(const ASN1_OCTET_STRING *s) {
  return Bytes(ASN1_STRING_get0_data(s), ASN1_STRING_get0_data(s) + ASN1_STRING_length(s));
}

TEST(Sm2CryptNettle, ExampleC2AndC3FollowFromTheSharedPoint) {
  const qtest::KatCase c = example();
  const Bytes x2 = qtest::unhex(c["x2"]), y2 = qtest::unhex(c["y2"]), msg = qtest::unhex(c["Msg"]);
  // This checks the hash side alone, as x2 and y2 come from the file and no curve arithmetic is
  // involved.
  EXPECT_EQ(masked(msg, mask(x2, y2, msg.size())), qtest::unhex(c["C2"]));
  EXPECT_EQ(sm3({x2, msg, y2}), qtest::unhex(c["C3"]));
}

TEST(Sm2CryptNettle, OurCiphertextsAgreeWithNettlesHash) {
  Key key(EC_KEY_new_by_curve_name(kNidSm2));
  ASSERT_EQ(EC_KEY_generate_key(key.get()), 1);
  const EC_GROUP *g = EC_KEY_get0_ec_group(key.get());
  // 32 bytes use exactly one mask block, 33 need a second counter value, and 100 need four.
  for (size_t len : {1u, 32u, 33u, 100u}) {
    SCOPED_TRACE(len);
    Bytes msg(len);
    ASSERT_EQ(RAND_bytes(msg.data(), static_cast<int>(len)), 1);
    const Bytes ct = encrypt(key.get(), EVP_sm3(), msg);
    // d2i moves the pointer it is given past what it has read, so it gets a separate one.
    const unsigned char *p = ct.data();
    Ciphertext v(d2i_SM2_Ciphertext(nullptr, &p, static_cast<long>(ct.size())));
    ASSERT_NE(v, nullptr);
    EC_POINT *c1 = EC_POINT_new(g), *shared = EC_POINT_new(g);
    BIGNUM *x = BN_new(), *y = BN_new();
    ASSERT_EQ(EC_POINT_set_affine_coordinates(g, c1, v->C1x, v->C1y, nullptr), 1);
    // With no generator scalar this computes only d·C1. The sender reached the same point as
    // k·(d·G), where C1 is k·G, so the private key is enough to recover x2 and y2.
    ASSERT_EQ(EC_POINT_mul(g, shared, nullptr, c1, EC_KEY_get0_private_scalar(key.get()), nullptr), 1);
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g, shared, x, y, nullptr), 1);
    const Bytes x2 = padded(x, 32), y2 = padded(y, 32);
    EXPECT_EQ(octets(v->C2), masked(msg, mask(x2, y2, len)));
    EXPECT_EQ(octets(v->C3), sm3({x2, msg, y2}));
    BN_free(x);
    BN_free(y);
    EC_POINT_free(c1);
    EC_POINT_free(shared);
  }
}

}  // namespace
