// The RFC 3610 packet vectors and the SP 800-38C examples through the
// envelope: the row fetched by its name, its alias and its object
// identifier; the message fed with its length announced, without, and by
// the one-shot call; both directions; portable and vector-permute AES.
#include <gtest/gtest.h>

#include "ccm_support.h"

namespace {

using ccmtest::Cipher;
using ccmtest::Feed;
using ccmtest::Message;
using ctest::Bytes;
using ctest::hex;
using pctest::Caps;
using pctest::CapsScope;

struct Kat {
  Message m;
  Bytes sealed;  // ciphertext and tag
};

std::vector<Kat> kats() {
  std::vector<Kat> out;
  for (auto &c : ctest::vectors("providers_ccm/ccm_kat.txt")) {
    Kat k;
    k.m.key = ctest::unhex(c["Key"]);
    k.m.nonce = ctest::unhex(c["Nonce"]);
    const Bytes aad = ctest::unhex(c["AAD"]);
    const size_t repeat = c.has("AADRepeat") ? std::stoul(c["AADRepeat"]) : 1;
    for (size_t i = 0; i < repeat; ++i) k.m.aad.insert(k.m.aad.end(), aad.begin(), aad.end());
    k.m.payload = ctest::unhex(c["Plaintext"]);
    k.m.taglen = std::stoul(c["TagLen"]);
    k.sealed = ctest::unhex(c["Ciphertext"]);
    out.push_back(std::move(k));
  }
  return out;
}

class CcmKat : public ::testing::TestWithParam<Caps> {};

TEST_P(CcmKat, EveryVectorByEveryNameAndFeed) {
  CapsScope caps(GetParam().word);
  const auto cases = kats();
  ASSERT_EQ(cases.size(), 28u);
  for (const char *name : {"AES-128-CCM", "id-aes128-CCM", "2.16.840.1.101.3.4.1.7"}) {
    Cipher cipher = ccmtest::fetch(name);
    ASSERT_NE(cipher, nullptr) << name;
    EXPECT_STREQ(EVP_CIPHER_get0_name(cipher.get()), "AES-128-CCM") << name;
    for (size_t i = 0; i < cases.size(); ++i) {
      const Kat &k = cases[i];
      SCOPED_TRACE(std::string(name) + " case " + std::to_string(i + 1));
      for (Feed how : {Feed::Announced, Feed::OneShot}) {
        EXPECT_EQ(ccmtest::seal(cipher.get(), k.m, how), hex(k.sealed));
        EXPECT_EQ(ccmtest::open(cipher.get(), k.m, k.sealed, how), hex(k.m.payload));
      }
    }
  }
}

// Without AAD the payload call alone fixes the length; the vectors' own
// AAD then cannot follow, since B0 leads the MAC and needs the length.
TEST_P(CcmKat, PayloadAloneAndAadTooLate) {
  CapsScope caps(GetParam().word);
  Cipher cipher = ccmtest::fetch("AES-128-CCM");
  const Kat k = kats()[0];
  Message bare = k.m;
  bare.aad.clear();
  const auto direct = ccmtest::seal(cipher.get(), bare, Feed::Direct);
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct, ccmtest::seal(cipher.get(), bare, Feed::Announced));
  EXPECT_EQ(ccmtest::open(cipher.get(), bare, ctest::unhex(*direct), Feed::Direct), hex(k.m.payload));
  EXPECT_NE(*direct, hex(k.sealed));

  ccmtest::Ctx ctx = ccmtest::started(cipher.get(), k.m, 1);
  ASSERT_TRUE(ctx);
  int n = 0;
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), nullptr, &n, k.m.aad.data(), static_cast<int>(k.m.aad.size())), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_CIPHER_OPERATION_FAILED);
}

// The payload is one call of exactly the announced length: a first piece
// of it fails in either direction.
TEST_P(CcmKat, PayloadPieceShorterThanAnnouncedFails) {
  CapsScope caps(GetParam().word);
  Cipher cipher = ccmtest::fetch("AES-128-CCM");
  const Kat k = kats()[0];
  for (int enc : {1, 0}) {
    const Bytes tag(k.sealed.end() - static_cast<long>(k.m.taglen), k.sealed.end());
    ccmtest::Ctx ctx = ccmtest::started(cipher.get(), k.m, enc, enc ? nullptr : &tag);
    ASSERT_TRUE(ctx);
    const Bytes &in = enc ? k.m.payload : k.sealed;
    Bytes out(in.size());
    int n = 0;
    ASSERT_EQ(EVP_CipherUpdate(ctx.get(), nullptr, &n, nullptr, static_cast<int>(k.m.payload.size())), 1);
    ASSERT_EQ(EVP_CipherUpdate(ctx.get(), nullptr, &n, k.m.aad.data(), static_cast<int>(k.m.aad.size())), 1);
    EXPECT_EQ(EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), 5), 0) << enc;
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, CcmKat, ::testing::ValuesIn(pctest::capability_settings()), pctest::caps_name);

}  // namespace
