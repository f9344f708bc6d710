// PSS: the published examples with their salts, the salt-length
// conventions on both sides, the verifier's faults, and the restriction
// record.
#include <memory>

#include "include/internal/rsa_padding.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "pad_support.h"

namespace {

using padtest::Bytes;
using padtest::QueuedRand;
using padtest::reasons;
using qtest::unhex;

// Checks the PSS encoder and verifier against each other and against published signatures. A test
// queues known random bytes, encodes a message hash into a block as long as the modulus, and hands
// that block to the verifier, either intact or after damaging it. The vector test adds the raw RSA
// step in both directions. Tests on the 2048-bit key share a fixture in which signing leaves the
// block and hash that verification then reads, so signing has to come first. The last test leaves
// blocks aside and exercises the record of PSS restrictions.
Bytes digest(const EVP_MD *md, const Bytes &msg) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), out, &len, md, nullptr), 1);
  return Bytes(out, out + len);
}

TEST(PssVectors, SignWithTheGivenSaltAndVerify) {
  for (const qtest::KatCase &c : padtest::vectors("pss_sha1.txt")) {
    padtest::Key key(unhex(c["N"]), unhex(c["E"]), unhex(c["D"]));
    const Bytes mhash = digest(EVP_sha1(), unhex(c["Msg"]));
    Bytes em(static_cast<size_t>(key.bytes()));
    {
      QueuedRand rand(unhex(c["Salt"]));
      ASSERT_EQ(RSA_padding_add_PKCS1_PSS(key.get(), em.data(), mhash.data(), EVP_sha1(), 20), 1) << c.where();
      // An empty queue shows that the encoder drew the whole salt and left none of its 20 bytes
      // behind.
      EXPECT_EQ(rand.left(), 0u) << c.where();
    }
    // With the salt fixed the block is fully determined, so the private-key operation must
    // reproduce the published signature byte for byte.
    EXPECT_EQ(padtest::raw_rsa(em, key.r.d, key.r.n), unhex(c["Sig"])) << c.where();

    const Bytes opened = padtest::raw_rsa(unhex(c["Sig"]), key.r.e, key.r.n);
    EXPECT_EQ(RSA_verify_PKCS1_PSS(key.get(), mhash.data(), EVP_sha1(), opened.data(), 20), 1) << c.where();
    // With the automatic convention the verifier finds the salt length in the block and writes it
    // back through the pointer, here 20.
    int slen = RSA_PSS_SALTLEN_AUTO;
    EXPECT_EQ(krvn_rsa_verify_PKCS1_PSS_mgf1(key.get(), mhash.data(), EVP_sha1(), nullptr, opened.data(), &slen), 1);
    EXPECT_EQ(slen, 20) << c.where();
    EXPECT_TRUE(reasons().empty()) << c.where();
  }
}

// The vectors' keys by size; each test borrows the one it needs.
std::unique_ptr<padtest::Key> vector_key(int bits) {
  for (const qtest::KatCase &c : padtest::vectors("pss_sha1.txt")) {
    auto key = std::make_unique<padtest::Key>(unhex(c["N"]), unhex(c["E"]), unhex(c["D"]));
    // The first vector with a modulus of exactly this many bits wins. Null means there is none,
    // which callers must test before using the key.
    if (BN_num_bits(key->r.n) == bits) return key;
  }
  return nullptr;
}

class Pss2048 : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = vector_key(2048);
    ASSERT_NE(key_, nullptr);
  }
  // Signs with the given salt length; returns the length used, or -100.
  int sign(int slen, const EVP_MD *md = EVP_sha256()) {
    // 512 queued bytes exceed the largest salt that fits, 222. Both members are overwritten on
    // each call, so verify sees only the latest block, and a failed call has already discarded the
    // earlier one.
    QueuedRand rand(Bytes(512, 0x5E));
    em_.assign(256, 0);
    mhash_ = digest(md, {'m'});
    // slen goes in as a convention or a length and comes back as the length used. -100 cannot be
    // mistaken for a length.
    return krvn_rsa_padding_add_PKCS1_PSS_mgf1(key_->get(), em_.data(), mhash_.data(), md, nullptr, &slen) == 1
               ? slen
               : -100;
  }
  // Works on the block and hash of the last sign, so md must be the digest that call used. On
  // success the caller's slen becomes the length found.
  int verify(int *slen, const EVP_MD *md = EVP_sha256()) {
    return krvn_rsa_verify_PKCS1_PSS_mgf1(key_->get(), mhash_.data(), md, nullptr, em_.data(), slen);
  }
  std::unique_ptr<padtest::Key> key_;
  Bytes em_, mhash_;
};

TEST_F(Pss2048, SaltLengthConventions) {
  // emLen 256, hLen 32: the largest salt is 222.
  struct Case {
    int sign_as, used, verify_as;
  } cases[] = {
      {RSA_PSS_SALTLEN_DIGEST, 32, RSA_PSS_SALTLEN_DIGEST},
      {RSA_PSS_SALTLEN_AUTO, 222, RSA_PSS_SALTLEN_MAX},
      {RSA_PSS_SALTLEN_MAX, 222, RSA_PSS_SALTLEN_AUTO},
      {RSA_PSS_SALTLEN_AUTO_DIGEST_MAX, 32, RSA_PSS_SALTLEN_AUTO_DIGEST_MAX},
      {0, 0, 0},
      {222, 222, 222},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(sign(c.sign_as), c.used) << c.sign_as;
    // Each row needs its own variable because the verifier replaces the convention with the length
    // it found.
    int slen = c.verify_as;
    EXPECT_EQ(verify(&slen), 1) << c.sign_as;
    EXPECT_EQ(slen, c.used) << c.sign_as;
    EXPECT_TRUE(reasons().empty()) << c.sign_as;
  }
  // One byte past the limit: 256 - 32 hash bytes - 1 separator - 1 trailer = 222.
  EXPECT_EQ(sign(223), -100);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE});
}

TEST_F(Pss2048, SaltLengthMismatchesNameBothLengths) {
  ASSERT_EQ(sign(RSA_PSS_SALTLEN_AUTO), 222);
  int slen = RSA_PSS_SALTLEN_DIGEST;
  EXPECT_EQ(verify(&slen), 0);
  // A failed length check leaves the caller's convention as it was.
  EXPECT_EQ(slen, RSA_PSS_SALTLEN_DIGEST);
  const char *data = nullptr;
  int flags = 0;
  const unsigned long e = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags);
  EXPECT_EQ(ERR_GET_REASON(e), RSA_R_SALT_LENGTH_CHECK_FAILED);
  EXPECT_STREQ(data, "expected: 32 retrieved: 222");
  ERR_clear_error();

  // A verifier asking for no salt takes only salt-less signatures.
  ASSERT_EQ(sign(10), 10);
  slen = 0;
  EXPECT_EQ(verify(&slen), 0);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_SALT_LENGTH_CHECK_FAILED});

  // Below the conventions, on both sides.
  EXPECT_EQ(sign(-5), -100);
  // The failed signing above still has its error queued, so the list below holds one entry from
  // each side.
  slen = -5;
  EXPECT_EQ(verify(&slen), 0);
  EXPECT_EQ(reasons(), (std::vector<int>{RSA_R_SALT_LENGTH_CHECK_FAILED, RSA_R_SALT_LENGTH_CHECK_FAILED}));
}

TEST_F(Pss2048, VerifierFaults) {
  ASSERT_EQ(sign(20), 20);
  const Bytes good = em_;
  struct Case {
    const char *what;
    int at, mask, reason;
  } cases[] = {
      {"top bit of the first byte", 0, 0x80, RSA_R_FIRST_OCTET_INVALID},
      {"trailer", 255, 0x01, RSA_R_LAST_OCTET_INVALID},
      {"salt", 256 - 33 - 1, 0x01, RSA_R_BAD_SIGNATURE},
      {"separator", 256 - 33 - 21, 0x01, RSA_R_SALT_LENGTH_RECOVERY_FAILED},
  };
  // Each row starts from the intact block, so one flipped bit is the only fault. With a 20-byte
  // salt the last salt byte is at 222 and the 0x01 separator at 202. The data is masked by XOR, so
  // a flipped bit stays flipped after unmasking: the separator becomes 0 and the scan meets the
  // salt's 0x5E instead of 0x01.
  for (const Case &c : cases) {
    em_ = good;
    em_[static_cast<size_t>(c.at)] ^= static_cast<unsigned char>(c.mask);
    int slen = RSA_PSS_SALTLEN_AUTO;
    EXPECT_EQ(verify(&slen), 0) << c.what;
    EXPECT_EQ(reasons(), std::vector<int>{c.reason}) << c.what;
  }
  em_ = good;
  // Here the block is intact and the hash differs, which gives the same reason as a damaged salt.
  mhash_[0] ^= 1;
  int slen = 20;
  EXPECT_EQ(verify(&slen), 0);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_BAD_SIGNATURE});
}

// A modulus of 8k + 1 bits leaves its first byte out of the encoding.
TEST(Pss, ModulusOneBitPastAByteBoundary) {
  auto key = vector_key(1025);
  ASSERT_NE(key, nullptr);
  const Bytes mhash = digest(EVP_sha256(), {'x'});
  // 1025 = 8 * 128 + 1, so the encoding has 1024 bits and fills 128 of the 129 bytes. The byte in
  // front must be zero.
  Bytes em(129);
  QueuedRand rand(Bytes(128, 0x21));
  ASSERT_EQ(RSA_padding_add_PKCS1_PSS(key->get(), em.data(), mhash.data(), EVP_sha256(), -1), 1);
  EXPECT_EQ(em[0], 0);
  EXPECT_EQ(em[128], 0xBC);
  EXPECT_EQ(RSA_verify_PKCS1_PSS(key->get(), mhash.data(), EVP_sha256(), em.data(), -1), 1);
  em[0] = 1;
  EXPECT_EQ(RSA_verify_PKCS1_PSS(key->get(), mhash.data(), EVP_sha256(), em.data(), -1), 0);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_FIRST_OCTET_INVALID});

  // SHA-512 fits a 1025-bit key only without much salt.
  Bytes big(129);
  const Bytes h512 = digest(EVP_sha512(), {'x'});
  // 128 - 64 - 2 leaves room for 62 salt bytes, so 63 is the first length refused.
  EXPECT_EQ(RSA_padding_add_PKCS1_PSS(key->get(), big.data(), h512.data(), EVP_sha512(), 63), 0);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE});
}

TEST(PssRestrictions, DefaultsAndAnEmptyRecordAreDifferentThings) {
  RSA_PSS_RESTRICTIONS rec{};
  // A zeroed record and a null pointer both count as default. Writing the default values in turns
  // the record into a restriction that is present, so it no longer counts, though its getters
  // answer the same as for null.
  EXPECT_EQ(krvn_rsa_pss_params_30_is_default(&rec), 1);
  EXPECT_EQ(krvn_rsa_pss_params_30_is_default(nullptr), 1);
  ASSERT_EQ(krvn_rsa_pss_params_30_set_defaults(&rec), 1);
  EXPECT_EQ(krvn_rsa_pss_params_30_is_default(&rec), 0);
  const int defaults[] = {64, 911, 64, 20, 1};
  const int from_record[] = {krvn_rsa_pss_params_30_digest_nid(&rec), krvn_rsa_pss_params_30_maskgen_nid(&rec),
                             krvn_rsa_pss_params_30_mgf1_digest_nid(&rec), krvn_rsa_pss_params_30_salt_length(&rec),
                             krvn_rsa_pss_params_30_trailer_field(&rec)};
  const int from_null[] = {krvn_rsa_pss_params_30_digest_nid(nullptr), krvn_rsa_pss_params_30_maskgen_nid(nullptr),
                           krvn_rsa_pss_params_30_mgf1_digest_nid(nullptr),
                           krvn_rsa_pss_params_30_salt_length(nullptr), krvn_rsa_pss_params_30_trailer_field(nullptr)};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(from_record[i], defaults[i]) << i;
    EXPECT_EQ(from_null[i], defaults[i]) << i;
  }

  // The mask function is not set again, so the copy must still carry the 911 that the defaults put
  // in.
  ASSERT_EQ(krvn_rsa_pss_params_30_set_digest_nid(&rec, 672), 1);
  ASSERT_EQ(krvn_rsa_pss_params_30_set_mgf1_digest_nid(&rec, 673), 1);
  ASSERT_EQ(krvn_rsa_pss_params_30_set_salt_length(&rec, 32), 1);
  ASSERT_EQ(krvn_rsa_pss_params_30_set_trailer_field(&rec, 2), 1);
  RSA_PSS_RESTRICTIONS copy{};
  ASSERT_EQ(krvn_rsa_pss_params_30_copy(&copy, &rec), 1);
  EXPECT_EQ(krvn_rsa_pss_params_30_digest_nid(&copy), 672);
  EXPECT_EQ(krvn_rsa_pss_params_30_maskgen_nid(&copy), 911);
  EXPECT_EQ(krvn_rsa_pss_params_30_mgf1_digest_nid(&copy), 673);
  EXPECT_EQ(krvn_rsa_pss_params_30_salt_length(&copy), 32);
  EXPECT_EQ(krvn_rsa_pss_params_30_trailer_field(&copy), 2);
  // Getters accept null and answer the defaults, but setters need a record to write to and return
  // 0.
  EXPECT_EQ(krvn_rsa_pss_params_30_set_defaults(nullptr), 0);
  EXPECT_EQ(krvn_rsa_pss_params_30_set_salt_length(nullptr, 1), 0);
}

}  // namespace
