// EC keys from input keying material (RFC 9180 DeriveKeyPair) and the
// labelled HKDF steps beneath them: the published key pairs of the KEM
// test vectors, the exact layout of the labelled inputs, the candidate
// mask, the length refusal, and a failed derivation leaving the key empty.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/ec.h"
#include "tests/ec/group/ec_support.h"
#include "include/internal/ec_dhkem.h"
#include "include/internal/hpke_util.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "include/korvane/objects.h"
#include "tests/support/kat_file.h"

namespace {

// Lets the smart pointer release the key on every way out of a test, including the early return a
// failed ASSERT makes.
struct KeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using Key = std::unique_ptr<EC_KEY, KeyFree>;
struct KdfFree {
  void operator()(EVP_KDF_CTX *k) const { EVP_KDF_CTX_free(k); }
};
using Kdf = std::unique_ptr<EVP_KDF_CTX, KdfFree>;
using Bytes = std::vector<unsigned char>;
using ectest::Bn;

int nid_of(const std::string &curve) { return EC_curve_nist_name_to_nid(curve.c_str()); }

// Uncompressed point as upper-case hex, the case the compared vector text must use. The buffer's
// 140 bytes cover the longest form needed, P-521 with 1 + 2 * 66 = 133 bytes. A conversion that
// returns 0 gives an empty string, so the comparison fails instead of reading stale bytes.
std::string point_hex(const EC_KEY *k) {
  unsigned char buf[140];
  const size_t n = EC_POINT_point2oct(EC_KEY_get0_ec_group(k), EC_KEY_get0_public_point(k),
                                      POINT_CONVERSION_UNCOMPRESSED, buf, sizeof buf, nullptr);
  std::string s;
  static const char *digits = "0123456789ABCDEF";
  for (size_t i = 0; i < n; ++i) {
    s += digits[buf[i] >> 4];
    s += digits[buf[i] & 15];
  }
  return s;
}

TEST(EcDhkem, PublishedKeyPairs) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ec_key/dhkem_keypairs.txt")) {
    SCOPED_TRACE(c.where());
    Key k(EC_KEY_new_by_curve_name(nid_of(c["Curve"])));
    ASSERT_NE(k, nullptr);
    const Bytes ikm = qtest::unhex(c["ikm"]);
    // ASSERT, not EXPECT: after a failed derivation the key has no scalar, and the next line would
    // pass a null one to the hex conversion.
    ASSERT_EQ(krvn_ec_generate_key_dhkem(k.get(), ikm.data(), ikm.size()), 1);
    EXPECT_EQ(ectest::to_hex(EC_KEY_get0_private_scalar(k.get())), c["sk"]);
    EXPECT_EQ(point_hex(k.get()), c["pk"]);
    EXPECT_EQ(EC_KEY_check_key(k.get()), 1);
  }
}


// A helper that returns a value cannot use ASSERT, so a context that could not be made is reported
// here and still returned as null.
Kdf hkdf(const char *md) {
  Kdf k(krvn_kdf_ctx_create("HKDF", md, nullptr, nullptr));
  EXPECT_NE(k, nullptr);
  return k;
}

// The terminating NUL is left out, since labels enter the hashed input as bare characters.
Bytes text(const char *s) { return Bytes(s, s + std::strlen(s)); }
// Joins the parts with no separator or length between them, so the order of the list is itself the
// layout under test.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The labelled steps are the plain HKDF steps over exactly the layout of
// RFC 9180: compared with those steps over inputs assembled by hand.
TEST(HpkeLabels, LabelledStepsAreThePlainStepsOverTheLayout) {
  Kdf k = hkdf("sha256");
  const Bytes suite = {0x00, 0x20, 0x00, 0x01, 0x00, 0x01}, info = {0xAA, 0xBB}, ikm = {1, 2, 3, 4, 5};
  Bytes prk(32), want_prk(32), okm(32), want_okm(32);
  ASSERT_EQ(krvn_hpke_labeled_extract(k.get(), prk.data(), prk.size(), nullptr, 0, "HPKE", suite.data(),
                                      suite.size(), "psk_id_hash", ikm.data(), ikm.size()),
            1);
  // 7 + 4 + 6 + 11 + 5 = 33 bytes: version, protocol label, suite, step label and input, in that
  // order.
  const Bytes labeled_ikm = cat({text("HPKE-v1"), text("HPKE"), suite, text("psk_id_hash"), ikm});
  ASSERT_EQ(krvn_hpke_kdf_extract(k.get(), want_prk.data(), want_prk.size(), nullptr, 0, labeled_ikm.data(),
                                  labeled_ikm.size()),
            1);
  EXPECT_EQ(prk, want_prk);

  ASSERT_EQ(krvn_hpke_labeled_expand(k.get(), okm.data(), okm.size(), prk.data(), prk.size(), "HPKE", suite.data(),
                                     suite.size(), "key", info.data(), info.size()),
            1);
  // The leading two bytes are the output length in big-endian order, 0x0020 for the 32 bytes of
  // okm. Resizing okm means changing them too.
  const Bytes labeled_info = cat({{0x00, 0x20}, text("HPKE-v1"), text("HPKE"), suite, text("key"), info});
  // Both expansions start from the same prk, so a fault in the extract step cannot show up here as
  // a difference in the expand step.
  ASSERT_EQ(krvn_hpke_kdf_expand(k.get(), want_okm.data(), want_okm.size(), prk.data(), prk.size(),
                                 labeled_info.data(), labeled_info.size()),
            1);
  EXPECT_EQ(okm, want_okm);
  // An output length that two bytes cannot carry.
  Bytes big(0x10000);
  // 0x10000 is one more than the 0xFFFF that the length prefix can hold; cut to two bytes it would
  // read as 0.
  EXPECT_EQ(krvn_hpke_labeled_expand(k.get(), big.data(), big.size(), prk.data(), prk.size(), "HPKE", suite.data(),
                                     suite.size(), "key", info.data(), info.size()),
            0);
  // The reason matters, because plain HKDF with SHA-256 also stops at 255 * 32 = 8160 bytes and
  // would refuse this length on its own.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  ERR_clear_error();
}

TEST(HpkeLabels, KemRowsByCurveAndId) {
  const KRVN_HPKE_KEM_INFO *p384 = krvn_HPKE_KEM_INFO_find_curve("p-384");
  ASSERT_NE(p384, nullptr);
  EXPECT_EQ(p384->kem_id, 0x0011);
  const KRVN_HPKE_KEM_INFO *x448 = krvn_HPKE_KEM_INFO_find_curve("x448");
  ASSERT_NE(x448, nullptr);
  EXPECT_EQ(x448->kem_id, 0x0021);
  const KRVN_HPKE_KEM_INFO *p521 = krvn_HPKE_KEM_INFO_find_id(0x0012);
  ASSERT_NE(p521, nullptr);
  // A 521-bit order needs 66 bytes, as 65 hold only 520 bits. The top byte then carries a single
  // bit, which gives the candidate mask 0x01.
  EXPECT_EQ(p521->Nsk, 66u);
  EXPECT_EQ(p521->Nskmask, 0x01);
  for (uint16_t id : {0x0000, 0x0030}) {
    EXPECT_EQ(krvn_HPKE_KEM_INFO_find_id(id), nullptr) << id;
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_INVALID_CURVE);
    ERR_clear_error();
  }
  EXPECT_EQ(krvn_HPKE_KEM_INFO_find_curve("secp256k1"), nullptr);
  ERR_clear_error();
}

// A failed derivation leaves the key without a scalar and with its point at
// infinity, whatever it held before.
TEST(EcDhkem, ShortInputAndCurvesWithoutAKem) {
  Key k(EC_KEY_new_by_curve_name(415));
  ASSERT_NE(k, nullptr);
  // The key first gets a scalar and a point of its own; on a new key the checks for an empty one
  // below would prove nothing.
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  // One byte under the 32 that P-256 asks for.
  const Bytes ikm(31, 0x5A);
  EXPECT_EQ(krvn_ec_generate_key_dhkem(k.get(), ikm.data(), ikm.size()), 0);
  const char *data = nullptr;
  int flags = 0;
  // The text belongs to the error queue, so it is compared before the queue is cleared.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error_data(&data, &flags)), PROV_R_INVALID_INPUT_LENGTH);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data, "ikm length is :31, should be at least 32");
  ERR_clear_error();
  EXPECT_EQ(EC_KEY_get0_private_scalar(k.get()), nullptr);
  // The point object itself stays and is only moved to infinity, unlike the scalar, which is gone.
  ASSERT_NE(EC_KEY_get0_public_point(k.get()), nullptr);
  EXPECT_EQ(EC_POINT_is_at_infinity(EC_KEY_get0_ec_group(k.get()), EC_KEY_get0_public_point(k.get())), 1);

  // The same key from a full-length input, twice: the same pair.
  const Bytes full(32, 0x5A);
  ASSERT_EQ(krvn_ec_generate_key_dhkem(k.get(), full.data(), full.size()), 1);
  const std::string first = point_hex(k.get());
  ASSERT_EQ(krvn_ec_generate_key_dhkem(k.get(), full.data(), full.size()), 1);
  EXPECT_EQ(point_hex(k.get()), first);

  // A missing result or input is refused before anything is read.
  EXPECT_EQ(krvn_ec_dhkem_derive_private(k.get(), nullptr, full.data(), full.size()), 0);
  Bn unused(BN_new());
  // The length is a valid 32 and the result is a real number, which leaves the null input as the
  // one ground for refusal.
  EXPECT_EQ(krvn_ec_dhkem_derive_private(k.get(), unused.get(), nullptr, 32), 0);
  ERR_clear_error();

  Key other(EC_KEY_new_by_curve_name(OBJ_sn2nid("secp256k1")));
  ASSERT_NE(other, nullptr);
  Bn out(BN_new());
  // The input is long enough, so it is the curve that is refused. The derive step reports this as
  // -2, while key generation turns it into a plain 0.
  EXPECT_EQ(krvn_ec_dhkem_derive_private(other.get(), out.get(), full.data(), full.size()), -2);
  EXPECT_EQ(krvn_ec_generate_key_dhkem(other.get(), full.data(), full.size()), 0);
  ERR_clear_error();
}

}  // namespace
