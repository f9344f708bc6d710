// MGF1 and OAEP: the published examples with their seeds, the length
// limits, and one reason for every way a block can be wrong.
#include <cstring>

#include "include/internal/rsa_padding.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "pad_support.h"

namespace {

using padtest::Bytes;
using padtest::QueuedRand;
using padtest::reasons;
using qtest::unhex;

// Checks MGF1 against digests computed block by block, then OAEP against example vectors, at its
// length limits and on damaged blocks. Seeds come from QueuedRand, so encodings are repeatable.
// Expected failures are read with reasons(), which also empties the error queue, so a check that
// expects errors must collect them before the next one. The OaepBlock fixture supplies a 128-byte
// length and a label to encode() and decode(); its tests need no key, as the padding functions
// work on bare blocks.
TEST(Mgf1, CountedDigestBlocksCutToTheLengthAsked) {
  const Bytes seed = {'s', 'e', 'e', 'd'};
  // One spare byte after each output shows a write past the requested length.
  Bytes whole(60 + 1, 0xEE), part(50 + 1, 0xEE);
  ASSERT_EQ(PKCS1_MGF1(whole.data(), 60, seed.data(), 4, EVP_sha1()), 0);
  ASSERT_EQ(PKCS1_MGF1(part.data(), 50, seed.data(), 4, EVP_sha1()), 0);
  EXPECT_EQ(whole[60], 0xEE);
  EXPECT_EQ(part[50], 0xEE);
  EXPECT_TRUE(std::equal(part.begin(), part.begin() + 50, whole.begin()));
  for (int i = 0; i < 3; ++i) {
    Bytes in = seed;
    // The counter is appended to the seed as four big-endian bytes.
    in.insert(in.end(), {0, 0, 0, static_cast<unsigned char>(i)});
    unsigned char block[20];
    ASSERT_EQ(EVP_Digest(in.data(), in.size(), block, nullptr, EVP_sha1(), nullptr), 1);
    EXPECT_TRUE(std::equal(block, block + std::min(20, 60 - 20 * i), whole.begin() + 20 * i)) << i;
  }
  EXPECT_EQ(PKCS1_MGF1(whole.data(), 0, seed.data(), 4, EVP_sha1()), 0);
}

// The examples' ciphertexts come from our encoding under the seed they
// give, and decrypt back to their messages.
TEST(OaepVectors, EncodeWithTheGivenSeedAndDecode) {
  for (const qtest::KatCase &c : padtest::vectors("oaep_sha1.txt")) {
    padtest::Key key(unhex(c["N"]), unhex(c["E"]), unhex(c["D"]));
    const int num = key.bytes();
    const Bytes msg = unhex(c["Msg"]);
    Bytes em(static_cast<size_t>(num));
    {
      // The scope ends with the encoding, and the destructor then takes the queued generator out
      // of use.
      QueuedRand rand(unhex(c["Seed"]));
      ASSERT_EQ(RSA_padding_add_PKCS1_OAEP(em.data(), num, msg.data(), static_cast<int>(msg.size()), nullptr, 0), 1)
          << c.where();
      // Nothing left over means that the encoder drew exactly the seed.
      EXPECT_EQ(rand.left(), 0u) << c.where();
    }
    // raw_rsa gives an empty vector when it fails, so a failed exponentiation shows up as a
    // mismatch here.
    EXPECT_EQ(padtest::raw_rsa(em, key.r.e, key.r.n), unhex(c["Ct"])) << c.where();

    // Comes back padded to the modulus length, so the block keeps its leading zero byte.
    const Bytes decrypted = padtest::raw_rsa(unhex(c["Ct"]), key.r.d, key.r.n);
    Bytes out(static_cast<size_t>(num));
    const int len = RSA_padding_check_PKCS1_OAEP(out.data(), num, decrypted.data(), num, num, nullptr, 0);
    ASSERT_EQ(len, static_cast<int>(msg.size())) << c.where();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + len), msg) << c.where();
    EXPECT_TRUE(reasons().empty()) << c.where();
  }
}

TEST(Oaep, MessageLengthLimits) {
  struct Case {
    const EVP_MD *(*md)();
    // The longest message is num - 2 * digest size - 2: 128 - 40 - 2 = 86 for SHA-1 and 256 - 64 -
    // 2 = 190 for SHA-256. For SHA-512 in 128 bytes the result is negative, and -1 marks that no
    // message fits.
    int num, longest;
  } cases[] = {{EVP_sha1, 128, 86}, {EVP_sha256, 256, 190}, {EVP_sha512, 256, 126}, {EVP_sha512, 128, -1}};
  // One queue serves all the cases; the three encodings that succeed need seeds of 20, 32 and 64
  // bytes.
  QueuedRand rand(Bytes(4096, 0x3C));
  for (const Case &c : cases) {
    Bytes em(static_cast<size_t>(c.num)), msg(static_cast<size_t>(c.num), 0x61);
    if (c.longest >= 0) {
      EXPECT_EQ(RSA_padding_add_PKCS1_OAEP_mgf1(em.data(), c.num, msg.data(), c.longest, nullptr, 0, c.md(),
                                                nullptr),
                1)
          << c.num << " " << c.longest;
    }
    // Too long, and for a key too small for the digest even an empty
    // message is: the length test comes before the key-size test.
    const int over = c.longest >= 0 ? c.longest + 1 : 0;
    EXPECT_EQ(RSA_padding_add_PKCS1_OAEP_mgf1(em.data(), c.num, msg.data(), over, nullptr, 0, c.md(), nullptr), 0);
    EXPECT_EQ(reasons(), std::vector<int>{RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE}) << c.num << " " << c.longest;
  }
}

class OaepBlock : public ::testing::Test {
 protected:
  static constexpr int kNum = 128;
  const Bytes label_ = {'l', 'a', 'b', 'e', 'l'};
  // The label digest and the mask digest differ by default, so mixing them up would show. SHA-256
  // needs a 32-byte seed, which the 64 queued bytes cover.
  Bytes encode(const Bytes &msg, const EVP_MD *md = EVP_sha256(), const EVP_MD *mgf1 = EVP_sha1()) {
    QueuedRand rand(Bytes(64, 0x9D));
    Bytes em(kNum);
    EXPECT_EQ(RSA_padding_add_PKCS1_OAEP_mgf1(em.data(), kNum, msg.data(), static_cast<int>(msg.size()),
                                              label_.data(), static_cast<int>(label_.size()), md, mgf1),
              1);
    return em;
  }
  // Passes the block's own size beside kNum, which lets a test hand in a block that is shorter
  // than the modulus.
  int decode(const Bytes &em, Bytes &out, int tlen, const Bytes &label, const EVP_MD *md = EVP_sha256(),
             const EVP_MD *mgf1 = EVP_sha1()) {
    return RSA_padding_check_PKCS1_OAEP_mgf1(out.data(), tlen, em.data(), static_cast<int>(em.size()), kNum,
                                             label.data(), static_cast<int>(label.size()), md, mgf1);
  }
};

TEST_F(OaepBlock, RoundTripsWithLabelAndSeparateMaskDigest) {
  const Bytes msg = {'h', 'e', 'l', 'l', 'o'};
  Bytes out(kNum);
  EXPECT_EQ(decode(encode(msg), out, kNum, label_), 5);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), msg);
  EXPECT_EQ(decode(encode({}), out, kNum, label_), 0);
  // A number that lost its leading zero byte is aligned back.
  const Bytes em = encode(msg);
  EXPECT_EQ(decode(Bytes(em.begin() + 1, em.end()), out, kNum, label_), 5);
  EXPECT_TRUE(reasons().empty());
}

TEST_F(OaepBlock, EveryFaultGivesTheOneReasonAndLeavesOutputAlone) {
  const Bytes msg(20, 0x4D);
  const Bytes good = encode(msg);
  struct Case {
    const char *what;
    // Byte 0 is the leading zero, 1 to 32 the masked seed, and 33 to 127 the masked data block,
    // which opens with the 32-byte label hash. Index 36 therefore falls in the hash and 127 on the
    // last message byte.
    int flip_at;  // -1: none
    int tlen;
    bool wrong_label, wrong_mgf1;
  } cases[] = {
      {"leading byte", 0, kNum, false, false},
      {"masked seed", 5, kNum, false, false},
      {"label hash", 1 + 32 + 3, kNum, false, false},
      {"message byte", kNum - 1, kNum, false, false},
      {"wrong label", -1, kNum, true, false},
      {"wrong mask digest", -1, kNum, false, true},
      {"message longer than the output", -1, 19, false, false},
  };
  for (const Case &c : cases) {
    Bytes em = good;
    // The seed is recovered from a mask over the whole data block, so a flip in that block also
    // spoils the seed and with it the unmasking.
    if (c.flip_at >= 0) em[static_cast<size_t>(c.flip_at)] ^= 0x01;
    // The fill value makes a partial write visible in the comparison below.
    Bytes out(kNum, 0xEE);
    const Bytes label = c.wrong_label ? Bytes{'x'} : label_;
    const int len = decode(em, out, c.tlen, label, EVP_sha256(), c.wrong_mgf1 ? EVP_sha256() : EVP_sha1());
    EXPECT_EQ(len, -1) << c.what;
    EXPECT_EQ(reasons(), std::vector<int>{RSA_R_OAEP_DECODING_ERROR}) << c.what;
    EXPECT_EQ(out, Bytes(kNum, 0xEE)) << c.what;
  }
  // Public lengths: a block longer than the modulus, a modulus too small.
  Bytes out(kNum);
  EXPECT_EQ(RSA_padding_check_PKCS1_OAEP_mgf1(out.data(), kNum, good.data(), kNum, kNum - 1, nullptr, 0,
                                              EVP_sha256(), nullptr),
            -1);
  // Two SHA-256 digests and two more bytes need 66, one more than the 65 given as the modulus
  // length.
  EXPECT_EQ(RSA_padding_check_PKCS1_OAEP_mgf1(out.data(), kNum, good.data(), 60, 65, nullptr, 0, EVP_sha256(),
                                              nullptr),
            -1);
  EXPECT_EQ(reasons(), (std::vector<int>{RSA_R_OAEP_DECODING_ERROR, RSA_R_OAEP_DECODING_ERROR}));
}

TEST_F(OaepBlock, ZeroPaddingBeforeTheSeparatorIsRequired) {
  // Blocks built by hand under an all-zero seed: three message bytes, and
  // the same with a stray nonzero byte in the padding.
  const EVP_MD *md = EVP_sha1();
  const int hlen = 20, dblen = kNum - hlen - 1;
  auto block = [&](bool stray) {
    Bytes db(static_cast<size_t>(dblen), 0);
    EXPECT_EQ(EVP_Digest(label_.data(), label_.size(), db.data(), nullptr, md, nullptr), 1);
    // The data block has 128 - 20 - 1 = 107 bytes, so the separator sits at 103 and bytes 104 to
    // 106, still zero, are the message.
    db[dblen - 4] = 0x01;
    // Index 25 lies between the label hash, which ends at 19, and the separator at 103.
    if (stray) db[hlen + 5] = 0x02;
    Bytes seed(hlen, 0), mask(static_cast<size_t>(dblen)), seedmask(hlen);
    EXPECT_EQ(PKCS1_MGF1(mask.data(), dblen, seed.data(), hlen, md), 0);
    for (int i = 0; i < dblen; ++i) db[i] ^= mask[i];
    // Must follow the masking above, because the seed's mask is computed from the data block in
    // its masked form.
    EXPECT_EQ(PKCS1_MGF1(seedmask.data(), hlen, db.data(), dblen, md), 0);
    Bytes em = {0};
    // Masking an all-zero seed by XOR yields the mask itself, so it goes in directly.
    em.insert(em.end(), seedmask.begin(), seedmask.end());
    em.insert(em.end(), db.begin(), db.end());
    return em;
  };
  Bytes out(kNum);
  // The block uses SHA-1 for both the label and the masks, so both defaults of decode() are
  // overridden.
  EXPECT_EQ(decode(block(false), out, kNum, label_, md, md), 3);
  EXPECT_EQ(decode(block(true), out, kNum, label_, md, md), -1);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_OAEP_DECODING_ERROR});
}

}  // namespace
