// SM2 signatures: the GB/T 32918.2 example and fixed-nonce signatures on
// sm2p256v1 exact (Z, e, r, s), the refusals of verification and their
// "reason(%lu)" rendering, the strict DER front end, the identifier's
// bound, the private range, and round trips on random keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ec/group/ec_support.h"
#include "tests/ec/ecdsa/ecdsa_support.h"
#include "include/internal/sm2.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"
#include "include/korvane/sm2err.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/kat_file.h"

namespace {

using ectest::Bn;
using ectest::hex;
using ecdsatest::Bytes;
using ecdsatest::der_of;
using ecdsatest::Key;
using ecdsatest::Sig;
using ecdsatest::sig_of;

constexpr int kNidSm2 = 1172;

struct MdFree {
  void operator()(EVP_MD *m) const { EVP_MD_free(m); }
};
using Md = std::unique_ptr<EVP_MD, MdFree>;

Md sm3() { return Md(EVP_MD_fetch(nullptr, "SM3", nullptr)); }

std::vector<qtest::KatCase> vectors(const char *file) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/sm2/" + file);
}

Bytes bytes_of(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The case's curve: its explicit parameters when it gives them, else
// sm2p256v1 by name.
Key key_for(const qtest::KatCase &c, bool with_private = true) {
  Key key;
  if (c.has("P")) {
    ectest::Curve curve{"example", hex(c["P"]), hex(c["A"]), hex(c["B"]), hex(c["Gx"]),
                        hex(c["Gy"]),  hex(c["N"]), nullptr};
    ectest::Group g = ectest::make_group(curve, EC_GFp_mont_method(), nullptr);
    EXPECT_NE(g, nullptr);
    key.reset(EC_KEY_new());
    EXPECT_EQ(EC_KEY_set_ec_group(key.get(), g.get()), 1);
  } else {
    key.reset(EC_KEY_new_by_curve_name(kNidSm2));
  }
  const EC_GROUP *g = EC_KEY_get0_ec_group(key.get());
  Bn d = hex(c["D"]);
  ectest::Point pub(EC_POINT_new(g));
  EXPECT_EQ(EC_POINT_mul(g, pub.get(), d.get(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EC_KEY_set_public_point(key.get(), pub.get()), 1);
  if (with_private) {
    EXPECT_EQ(EC_KEY_set_private_scalar(key.get(), d.get()), 1);
  }
  return key;
}

// A random method whose queued draws come out first, each exactly as
// given; the nonce is the first draw of signing, taken at bits(n) + 1 bits,
// so 0x00 || k gives k. Later draws (the ladder's blinding) come from the
// fixed stream.
namespace nonce_rand {
inline std::vector<Bytes> queued;
inline int bytes(unsigned char *buf, int num) {
  if (queued.empty()) return qtest::fixed_rand::bytes(buf, num);
  const Bytes next = queued.front();
  queued.erase(queued.begin());
  EXPECT_EQ(static_cast<size_t>(num), next.size());
  std::memcpy(buf, next.data(), std::min(next.size(), static_cast<size_t>(num)));
  return 1;
}
inline const RAND_METHOD kMethod = {nullptr, bytes, nullptr, nullptr, bytes, qtest::fixed_rand::status};
}  // namespace nonce_rand

class FixedNonces {
 public:
  explicit FixedNonces(std::vector<Bytes> draws) {
    nonce_rand::queued = std::move(draws);
    RAND_set_rand_method(&nonce_rand::kMethod);
  }
  ~FixedNonces() {
    nonce_rand::queued.clear();
    RAND_set_rand_method(nullptr);
  }
  bool all_taken() const { return nonce_rand::queued.empty(); }
};

Bytes nonce_draw(const std::string &k_hex) {
  Bn k = hex(k_hex);
  Bytes out(33);
  EXPECT_EQ(BN_bn2binpad(k.get(), out.data(), 33), 33);
  return out;
}

// The newest error as the library renders it; the queue is emptied.
std::string last_error_text() {
  char buf[256];
  ERR_error_string_n(ERR_peek_last_error(), buf, sizeof buf);
  ERR_clear_error();
  return buf;
}

std::string sm2_error(unsigned long reason) {
  char want[64];
  std::snprintf(want, sizeof want, "error:%08lX:SM2 routines::reason(%lu)",
                static_cast<unsigned long>(ERR_PACK(ERR_LIB_SM2, 0, reason)), reason);
  return want;
}

// Z, e and the signature from the case's k, then verification three ways.
// A zero draw ahead of k must be passed over, never used as the nonce.
void check_exact(const qtest::KatCase &c) {
  SCOPED_TRACE(c.where());
  Key key = key_for(c);
  const EC_GROUP *g = EC_KEY_get0_ec_group(key.get());
  EXPECT_EQ(ectest::affine(g, EC_KEY_get0_public_point(key.get()), nullptr),
            std::make_pair(ectest::to_hex(hex(c["Px"]).get()), ectest::to_hex(hex(c["Py"]).get())));
  Md md = sm3();
  const Bytes id = bytes_of(c["Id"]), msg = bytes_of(c["Message"]);
  unsigned char z[32];
  ASSERT_EQ(krvn_sm2_compute_z_digest(z, md.get(), id.data(), id.size(), key.get()), 1);
  EXPECT_EQ(Bytes(z, z + sizeof z), qtest::unhex(c["Z"]));
  Bn e(sm2_compute_msg_hash(md.get(), key.get(), id.data(), id.size(), msg.data(), msg.size()));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(BN_cmp(e.get(), hex(c["E"]).get()), 0);

  Bn r = hex(c["R"]), s = hex(c["S"]);
  {
    FixedNonces nonces({nonce_draw("0"), nonce_draw(c["K"])});
    Sig sig(sm2_sig_gen(key.get(), e.get()));
    ASSERT_NE(sig, nullptr);
    EXPECT_TRUE(nonces.all_taken());
    EXPECT_EQ(BN_cmp(ECDSA_SIG_get0_r(sig.get()), r.get()), 0);
    EXPECT_EQ(BN_cmp(ECDSA_SIG_get0_s(sig.get()), s.get()), 0);
  }
  Bytes dgst(32);
  BN_bn2binpad(e.get(), dgst.data(), 32);
  Bytes der(ECDSA_size(key.get()));
  unsigned int len = 0;
  {
    FixedNonces nonces({nonce_draw(c["K"])});
    ASSERT_EQ(krvn_sm2_internal_sign(dgst.data(), 32, der.data(), &len, key.get()), 1);
  }
  der.resize(len);
  Sig want = sig_of(r.get(), s.get());
  EXPECT_EQ(der, der_of(want.get()));

  Key pub = key_for(c, false);
  EXPECT_EQ(sm2_sig_verify(pub.get(), want.get(), e.get()), 1);
  EXPECT_EQ(krvn_sm2_internal_verify(dgst.data(), 32, der.data(), static_cast<int>(len), pub.get()), 1);
  EXPECT_EQ(krvn_sm2_do_verify(pub.get(), md.get(), want.get(), id.data(), id.size(), msg.data(),
                               msg.size()),
            1);
  // Another message under the same identity no longer verifies, quietly.
  const Bytes other = bytes_of(c["Message"] + ".");
  EXPECT_EQ(krvn_sm2_do_verify(pub.get(), md.get(), want.get(), id.data(), id.size(), other.data(),
                               other.size()),
            0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Sm2Sign, GbT32918ExampleIsExact) {
  for (const qtest::KatCase &c : vectors("sm2_sign_example.txt")) check_exact(c);
}

TEST(Sm2Sign, FixedNonceSignaturesOnSm2p256v1AreExact) {
  for (const qtest::KatCase &c : vectors("sm2_sign_sm2p256v1.txt")) check_exact(c);
}

// Every refused value is a bad signature, reason 101 of the SM2 library,
// which has no texts: the rendering gives the number.
TEST(Sm2Verify, OutOfRangeValuesAreBadSignatures) {
  const qtest::KatCase c = vectors("sm2_sign_example.txt").at(0);
  Key key = key_for(c, false);
  const BIGNUM *n = EC_GROUP_get0_order(EC_KEY_get0_ec_group(key.get()));
  Bn e = hex(c["E"]), r = hex(c["R"]), s = hex(c["S"]);
  Bn zero = ectest::word(0), n_minus_r = ectest::bn(), minus_one = ectest::word(1);
  BN_sub(n_minus_r.get(), n, r.get());
  BN_set_negative(minus_one.get(), 1);
  const struct {
    const char *what;
    const BIGNUM *r, *s;
  } cases[] = {{"r = 0", zero.get(), s.get()},     {"r = n", n, s.get()},
               {"r = -1", minus_one.get(), s.get()}, {"s = 0", r.get(), zero.get()},
               {"s = n", r.get(), n},                {"r + s = n", r.get(), n_minus_r.get()}};
  for (const auto &bad : cases) {
    SCOPED_TRACE(bad.what);
    Sig sig = sig_of(bad.r, bad.s);
    EXPECT_EQ(sm2_sig_verify(key.get(), sig.get(), e.get()), 0);
    EXPECT_EQ(last_error_text(), sm2_error(SM2_R_BAD_SIGNATURE));
  }
}

// Only the one minimal DER form reaches verification; anything else is an
// error (-1, reason 104), not a mismatch.
TEST(Sm2Verify, DerFormIsStrict) {
  const qtest::KatCase c = vectors("sm2_sign_example.txt").at(0);
  Key key = key_for(c, false);
  Sig sig = sig_of(hex(c["R"]).get(), hex(c["S"]).get());
  const Bytes der = der_of(sig.get());
  Bytes dgst(32);
  BN_bn2binpad(hex(c["E"]).get(), dgst.data(), 32);
  auto verify = [&](const Bytes &b) {
    return krvn_sm2_internal_verify(dgst.data(), 32, b.data(), static_cast<int>(b.size()), key.get());
  };
  ASSERT_EQ(verify(der), 1);
  for (const Bytes &b : ecdsatest::second_forms(der)) {
    EXPECT_EQ(verify(b), -1);
    EXPECT_EQ(last_error_text(), sm2_error(SM2_R_INVALID_ENCODING));
  }
}

// ENTL is 16 bits of bit length: 8190 bytes is the longest identifier.
TEST(Sm2Identity, LengthBound) {
  Key key(EC_KEY_new_by_curve_name(kNidSm2));
  ASSERT_EQ(EC_KEY_generate_key(key.get()), 1);
  Md md = sm3();
  const Bytes id(8191, 'A');
  unsigned char z[32];
  EXPECT_EQ(krvn_sm2_compute_z_digest(z, md.get(), id.data(), 8190, key.get()), 1);
  EXPECT_EQ(krvn_sm2_compute_z_digest(z, md.get(), id.data(), 8191, key.get()), 0);
  EXPECT_EQ(last_error_text(), sm2_error(SM2_R_ID_TOO_LARGE));
  const unsigned char msg[] = "m";
  EXPECT_EQ(krvn_sm2_do_sign(key.get(), md.get(), id.data(), 8191, msg, 1), nullptr);
  EXPECT_EQ(last_error_text(), sm2_error(SM2_R_ID_TOO_LARGE));
}

// 1 <= d <= n - 2: signing divides by 1 + d, which vanishes at n - 1.
TEST(Sm2Key, PrivateRange) {
  Key key(EC_KEY_new_by_curve_name(kNidSm2));
  const BIGNUM *n = EC_GROUP_get0_order(EC_KEY_get0_ec_group(key.get()));
  const struct {
    BN_ULONG below_n;  // d = n - below_n, or d = 0 when below_n is 0
    int ok;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}};
  Bn e = ectest::word(12345);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.below_n);
    Bn d = ectest::word(0);
    if (c.below_n != 0) {
      BN_copy(d.get(), n);
      BN_sub_word(d.get(), c.below_n);
    }
    ASSERT_EQ(EC_KEY_set_private_scalar(key.get(), d.get()), 1);
    EXPECT_EQ(krvn_sm2_key_private_check(key.get()), c.ok);
    Sig sig(sm2_sig_gen(key.get(), e.get()));
    EXPECT_EQ(sig != nullptr, c.ok == 1);
    if (c.ok == 0) {
      EXPECT_EQ(last_error_text(), sm2_error(SM2_R_INVALID_PRIVATE_KEY));
    }
  }
}

// Random keys on sm2p256v1: the one-call forms, identifiers and messages
// of several lengths, and a 64-byte digest counted whole as e.
TEST(Sm2Sign, RoundTripsWithRandomKeys) {
  Md md = sm3();
  for (int round = 0; round < 4; ++round) {
    Key key(EC_KEY_new_by_curve_name(kNidSm2));
    ASSERT_EQ(EC_KEY_generate_key(key.get()), 1);
    EXPECT_EQ(krvn_sm2_key_private_check(key.get()), 1);
    const Bytes id(static_cast<size_t>(round * 7), static_cast<unsigned char>('a' + round));
    const Bytes msg(static_cast<size_t>(round * 100 + 1), static_cast<unsigned char>(round));
    Sig sig(krvn_sm2_do_sign(key.get(), md.get(), id.data(), id.size(), msg.data(), msg.size()));
    ASSERT_NE(sig, nullptr);
    EXPECT_EQ(krvn_sm2_do_verify(key.get(), md.get(), sig.get(), id.data(), id.size(), msg.data(),
                                 msg.size()),
              1);
    const Bytes other_id = bytes_of("x");
    EXPECT_EQ(krvn_sm2_do_verify(key.get(), md.get(), sig.get(), other_id.data(), other_id.size(),
                                 msg.data(), msg.size()),
              0);

    Bytes dgst(64);
    ASSERT_EQ(RAND_bytes(dgst.data(), 64), 1);
    Bytes der(ECDSA_size(key.get()));
    unsigned int len = 0;
    ASSERT_EQ(krvn_sm2_internal_sign(dgst.data(), 64, der.data(), &len, key.get()), 1);
    der.resize(len);
    EXPECT_EQ(krvn_sm2_internal_verify(dgst.data(), 64, der.data(), static_cast<int>(len), key.get()), 1);
    EXPECT_EQ(krvn_sm2_internal_verify(dgst.data(), 32, der.data(), static_cast<int>(len), key.get()), 0);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Sm2Sign, NoBufferIsRefused) {
  Key key(EC_KEY_new_by_curve_name(kNidSm2));
  ASSERT_EQ(EC_KEY_generate_key(key.get()), 1);
  const unsigned char dgst[32] = {1};
  unsigned int len = 0;
  EXPECT_EQ(krvn_sm2_internal_sign(dgst, 32, nullptr, &len, key.get()), -1);
  const uint32_t e = ERR_peek_last_error();
  ERR_clear_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_SM2);
  EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

}  // namespace
