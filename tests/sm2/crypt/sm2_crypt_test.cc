// SM2 encryption: the standard's example exact with its k, round trips on
// the SM2 curve, the size bounds, and the refusals of damaged ciphertexts
// with their reasons, each leaving the plaintext buffer zeroed.
#include <cstring>

#include "tests/ec/group/ec_support.h"
#include "include/korvane/sm2err.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"
#include "sm2_crypt_support.h"
#include "tests/support/err_records.h"
#include "tests/support/fixed_nonce.h"

namespace {

using namespace sm2test;

constexpr int kNidSm2 = 1172;

using ectest::Bn;
using ectest::Group;
using ectest::Point;

Bn bn(const std::string &h) { return ectest::hex(h); }

Bytes unhex(const std::string &h) { return qtest::unhex(h); }

Point affine(const EC_GROUP *g, const std::string &x, const std::string &y) {
  Point pt(EC_POINT_new(g));
  // A temporary from bn lives until the end of the full call, so its raw pointer stays valid
  // throughout. The check is an EXPECT because gtest's ASSERT macros return without a value and
  // cannot stand in a function that returns one.
  EXPECT_EQ(EC_POINT_set_affine_coordinates(g, pt.get(), bn(x).get(), bn(y).get(), nullptr), 1);
  return pt;
}

bool same_point(const EC_GROUP *g, const EC_POINT *a, const EC_POINT *b) {
  // Only 0 means equal, so a failed comparison counts as different too.
  return EC_POINT_cmp(g, a, b, nullptr) == 0;
}

// The example's key on its own curve, its public point made from d.
Key example_key(const qtest::KatCase &c) {
  // The curve comes from the case's own parameters, not from kNidSm2. The group must exist before
  // its generator, which is a point made on it, can be set.
  Group g(EC_GROUP_new_curve_GFp(bn(c["p"]).get(), bn(c["a"]).get(), bn(c["b"]).get(), nullptr));
  EXPECT_NE(g, nullptr);
  Point gen = affine(g.get(), c["Gx"], c["Gy"]);
  EXPECT_EQ(EC_GROUP_set_generator(g.get(), gen.get(), bn(c["n"]).get(), nullptr), 1);
  Key key(EC_KEY_new());
  EXPECT_EQ(EC_KEY_set_ec_group(key.get(), g.get()), 1);
  // The group is read back from the key, so the public point is made on the very group the key
  // holds.
  const EC_GROUP *kg = EC_KEY_get0_ec_group(key.get());
  Point pub(EC_POINT_new(kg));
  // The scalar stands in the generator's place and the point pair is null, so this computes d·G.
  EXPECT_EQ(EC_POINT_mul(kg, pub.get(), bn(c["d"]).get(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EC_KEY_set_private_scalar(key.get(), bn(c["d"]).get()), 1);
  EXPECT_EQ(EC_KEY_set_public_point(key.get(), pub.get()), 1);
  return key;
}

Key sm2_key() {
  // The key is random on each call, so tests that use it can check round trips, sizes and refusals
  // but no exact ciphertext.
  Key key(EC_KEY_new_by_curve_name(kNidSm2));
  EXPECT_NE(key, nullptr);
  EXPECT_EQ(EC_KEY_generate_key(key.get()), 1);
  return key;
}

// The newest error as its one-line text after the function that recorded
// it, the queue emptied.
std::string last_error() {
  const std::vector<qtest::ErrRecord> all = qtest::drain_errors();
  if (all.empty()) return "<none>";
  char buf[256];
  // The code's text does not carry the function's name, so the name is put in front. A test can
  // then check who recorded the error and its code in a single comparison.
  ERR_error_string_n(all.back().code, buf, sizeof buf);
  return all.back().func + " " + buf;
}

TEST(Sm2Crypt, StandardExampleGivesThePublishedCiphertext) {
  const qtest::KatCase c = example();
  Key key = example_key(c);
  const EC_GROUP *g = EC_KEY_get0_ec_group(key.get());
  // The typed values hold together: P = d·G, C1 = k·G, d·C1 = (x2, y2).
  Point published_p = affine(g, c["Px"], c["Py"]);
  EXPECT_TRUE(same_point(g, EC_KEY_get0_public_point(key.get()), published_p.get()));
  Point c1 = affine(g, c["C1x"], c["C1y"]), kg(EC_POINT_new(g)), dc1(EC_POINT_new(g));
  ASSERT_EQ(EC_POINT_mul(g, kg.get(), bn(c["k"]).get(), nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(same_point(g, kg.get(), c1.get()));
  // Here the generator's scalar is null and the point pair is given, so this is d·C1, the
  // decrypting side's way to the shared point. The encrypting side reaches the same point as k·P,
  // since both are k·d·G.
  ASSERT_EQ(EC_POINT_mul(g, dc1.get(), nullptr, c1.get(), bn(c["d"]).get(), nullptr), 1);
  Point shared = affine(g, c["x2"], c["y2"]);
  EXPECT_TRUE(same_point(g, dc1.get(), shared.get()));

  const Bytes msg = unhex(c["Msg"]);
  Bytes ct;
  {
    // The inner block ends the life of the fixed nonce right after this one encryption.
    qtest::FixedNonce fixed(unhex(c["k"]));
    ct = encrypt(key.get(), EVP_sm3(), msg);
  }
  EXPECT_EQ(ct, unhex(c["Ciphertext"]));

  // The decoder moves the pointer it is given past what it has read, so it gets a copy of the
  // start address.
  const unsigned char *p = ct.data();
  Ciphertext fields(d2i_SM2_Ciphertext(nullptr, &p, static_cast<long>(ct.size())));
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(Bytes(ASN1_STRING_get0_data(fields->C3),
                  ASN1_STRING_get0_data(fields->C3) + ASN1_STRING_length(fields->C3)),
            unhex(c["C3"]));
  EXPECT_EQ(Bytes(ASN1_STRING_get0_data(fields->C2),
                  ASN1_STRING_get0_data(fields->C2) + ASN1_STRING_length(fields->C2)),
            unhex(c["C2"]));

  // Decryption starts from the published bytes and not from ct, so it is checked on its own even
  // if encryption went wrong. The room given is exactly the message's length.
  const Decrypted back = decrypt(key.get(), EVP_sm3(), unhex(c["Ciphertext"]), msg.size());
  EXPECT_EQ(back.ok, 1);
  EXPECT_EQ(back.text, msg);
}

TEST(Sm2Crypt, RoundTripsOnTheSm2Curve) {
  Key key = sm2_key();
  // The key stream for C2 comes in blocks of the digest's size, so the lengths vary how many are
  // needed: 1 byte uses part of one block, 33 bytes with SHA256 run one byte into a second, and
  // 10000 bytes with SM3 take 313. SHA512 also makes C3 64 bytes long instead of 32.
  const struct {
    const char *digest;
    size_t len;
  } cases[] = {{"SM3", 1}, {"SM3", 100}, {"SM3", 10000}, {"SHA256", 33}, {"SHA512", 100}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.digest) + " " + std::to_string(c.len));
    EVP_MD *md = EVP_MD_fetch(nullptr, c.digest, nullptr);
    ASSERT_NE(md, nullptr);
    Bytes msg(c.len);
    ASSERT_EQ(RAND_bytes(msg.data(), static_cast<int>(msg.size())), 1);
    size_t bound = 0;
    ASSERT_EQ(krvn_sm2_ciphertext_size(key.get(), md, msg.size(), &bound), 1);
    const Bytes one = encrypt(key.get(), md, msg), two = encrypt(key.get(), md, msg);
    ASSERT_FALSE(one.empty());
    // The size function gives an upper bound. A coordinate with a clear top bit or leading zero
    // bytes has a shorter INTEGER, so the real ciphertext may be smaller, and differ in length
    // from one run to the next.
    EXPECT_LE(one.size(), bound);
    EXPECT_NE(one, two);  // a fresh k each time
    size_t pt_size = 0;
    // No key is passed: the plaintext length is read from the encoding alone, as C2 is as long as
    // the message.
    EXPECT_EQ(krvn_sm2_plaintext_size(one.data(), one.size(), &pt_size), 1);
    EXPECT_EQ(pt_size, msg.size());
    for (const Bytes &ct : {one, two}) {
      const Decrypted back = decrypt(key.get(), md, ct, msg.size());
      EXPECT_EQ(back.ok, 1);
      EXPECT_EQ(back.text, msg);
    }
    EVP_MD_free(md);
  }
}

TEST(Sm2Crypt, SizeBounds) {
  Key key = sm2_key();
  size_t size = 0;
  // 2 × INTEGER of 33 bytes, C3 of 32 bytes and C2 of 1 byte in a SEQUENCE.
  ASSERT_EQ(krvn_sm2_ciphertext_size(key.get(), EVP_sm3(), 1, &size), 1);
  // Each part has a 2-byte header: 2 × (2 + 33) + (2 + 32) + (2 + 1) = 107, and 2 more for the
  // SEQUENCE give 109.
  EXPECT_EQ(size, 109u);
  ASSERT_EQ(krvn_sm2_ciphertext_size(key.get(), EVP_sm3(), 200, &size), 1);
  // A 200-byte C2 needs a 3-byte header, as lengths above 127 take an extra byte. The content is
  // then 70 + 34 + 203 = 307 bytes, which is above 255, so the SEQUENCE header grows to 4 bytes.
  EXPECT_EQ(size, 2u * 35 + 34 + 203 + 4);
  Key no_group(EC_KEY_new());
  EXPECT_EQ(krvn_sm2_ciphertext_size(no_group.get(), EVP_sm3(), 1, &size), 0);
  EXPECT_EQ(krvn_sm2_ciphertext_size(key.get(), nullptr, 1, &size), 0);
  // This is well-formed DER, a SEQUENCE holding the single INTEGER 1, but it lacks the other
  // fields of a ciphertext.
  const unsigned char junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
  EXPECT_EQ(krvn_sm2_plaintext_size(junk, sizeof junk, &size), 0);
  EXPECT_EQ(qtest::take_last_reason(), SM2_R_INVALID_ENCODING);
}

TEST(Sm2Crypt, EncryptionRefusesAnEmptyMessageAndASmallBuffer) {
  Key key = sm2_key();
  unsigned char out[200];
  size_t len = sizeof out;
  const unsigned char m = 'x';
  // The pointer is valid and the room ample, so the zero length alone causes the refusal.
  EXPECT_EQ(krvn_sm2_encrypt(key.get(), EVP_sm3(), &m, 0, out, &len), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_SM2);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));

  // The whole ciphertext of a 1-byte message is about 107 bytes: 100 are
  // too few, and nothing of it may reach the buffer.
  std::memset(out, 0x5A, sizeof out);
  len = 100;
  EXPECT_EQ(krvn_sm2_encrypt(key.get(), EVP_sm3(), &m, 1, out, &len), 0);
  // The last digits of the code are the reason in hexadecimal: 6B is 107.
  EXPECT_EQ(last_error(), "krvn_sm2_encrypt error:1A80006B:SM2 routines::reason(107)");
  // The 0x5A fill tells the two halves apart: the 100 bytes offered must have been zeroed, and
  // those past them must be untouched although the array goes on.
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[i], 0) << i;
  for (size_t i = 100; i < sizeof out; ++i) ASSERT_EQ(out[i], 0x5A) << i;
  EXPECT_EQ(len, 100u);
}

// A ciphertext decoded, changed field by field and encoded again.
Bytes reencoded(const Bytes &ct, void (*change)(SM2_Ciphertext *)) {
  const unsigned char *p = ct.data();
  Ciphertext v(d2i_SM2_Ciphertext(nullptr, &p, static_cast<long>(ct.size())));
  EXPECT_NE(v, nullptr);
  // The change is a plain function pointer, so a lambda passed here cannot capture and must work
  // from the decoded value alone.
  change(v.get());
  unsigned char *der = nullptr;
  // With a null der the encoder allocates the buffer itself; it is copied into out and must then
  // be freed here.
  const int n = i2d_SM2_Ciphertext(v.get(), &der);
  EXPECT_GT(n, 0);
  Bytes out(der, der + n);
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

void set_octets(ASN1_OCTET_STRING *s, const Bytes &b) {
  ASSERT_EQ(ASN1_OCTET_STRING_set(s, b.data(), static_cast<int>(b.size())), 1);
}
Bytes octets(const ASN1_OCTET_STRING *s) {
  return Bytes(ASN1_STRING_get0_data(s), ASN1_STRING_get0_data(s) + ASN1_STRING_length(s));
}

TEST(Sm2Crypt, DamagedCiphertextsAreRefusedWithTheirReasons) {
  Key key = sm2_key();
  const Bytes msg = bytes("sixteen byte msg");
  const Bytes ct = encrypt(key.get(), EVP_sm3(), msg);
  ASSERT_FALSE(ct.empty());
  // C2 is the last field, so its 16 content bytes end the ciphertext. Its header takes the 2 bytes
  // before them, which makes c2_at - 3 the last byte of C3.
  const size_t c2_at = ct.size() - msg.size();

  auto flip = [](const Bytes &b, size_t at) {
    Bytes out = b;
    out[at] ^= 0x01;
    return out;
  };
  Bytes trailing = ct;
  trailing.push_back(0x00);
  const struct {
    const char *name;
    Bytes input;
    size_t room;
    int reason;
  } cases[] = {
      {"first C2 byte changed", flip(ct, c2_at), msg.size(), SM2_R_INVALID_DIGEST},
      {"last C2 byte changed", flip(ct, ct.size() - 1), msg.size(), SM2_R_INVALID_DIGEST},
      {"C3 changed", flip(ct, c2_at - 3), msg.size(), SM2_R_INVALID_DIGEST},
      {"31-byte C3",
       reencoded(ct, [](SM2_Ciphertext *v) {
         Bytes c3 = octets(v->C3);
         c3.pop_back();
         set_octets(v->C3, c3);
       }),
       msg.size(), SM2_R_INVALID_ENCODING},
      {"empty C2", reencoded(ct, [](SM2_Ciphertext *v) { set_octets(v->C2, Bytes{}); }), msg.size(),
       SM2_R_INVALID_ENCODING},
      {"C2 longer than the buffer", ct, msg.size() - 1, SM2_R_BUFFER_TOO_SMALL},
      {"truncated", Bytes(ct.begin(), ct.end() - 1), msg.size(), SM2_R_ASN1_ERROR},
      {"trailing byte", trailing, msg.size(), SM2_R_ASN1_ERROR},
      {"not a SEQUENCE", Bytes{0x04, 0x01, 0x00}, msg.size(), SM2_R_ASN1_ERROR},
      {"C1 off the curve", reencoded(ct, [](SM2_Ciphertext *v) { BN_add_word(v->C1y, 1); }),
       msg.size(), ERR_GET_REASON(ERR_R_EC_LIB)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so that an error left by an earlier one cannot pass for this one's.
    ERR_clear_error();
    const Decrypted back = decrypt(key.get(), EVP_sm3(), c.input, c.room);
    EXPECT_EQ(back.ok, 0);
    // C3 is a hash that covers the plaintext, so it can be checked only after the plaintext has
    // been recovered. A refusal at that point must still leave zeros in the whole room.
    EXPECT_EQ(back.text, Bytes(c.room, 0x00));
    const uint32_t e = ERR_peek_last_error();
    // This holds for the off-curve row too: its reason names the EC library, but the error itself
    // belongs to SM2.
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_SM2);
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
  }
  // The library has no reason texts: its own reasons render by number.
  decrypt(key.get(), EVP_sm3(), flip(ct, c2_at), msg.size());
  EXPECT_EQ(last_error(), "krvn_sm2_decrypt error:1A800066:SM2 routines::reason(102)");
  // Another key's private scalar meets the same refusal as a forgery.
  Key other = sm2_key();
  // The other scalar gives another shared point and so another key stream and hash. The encoding
  // is intact, hence the digest reason.
  EXPECT_EQ(decrypt(other.get(), EVP_sm3(), ct, msg.size()).ok, 0);
  EXPECT_EQ(qtest::take_last_reason(), SM2_R_INVALID_DIGEST);
}

}  // namespace
