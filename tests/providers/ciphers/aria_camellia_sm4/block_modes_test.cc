// ARIA, Camellia and SM4 in their basic modes through the envelope: the
// published block examples in each mode's one-block form, by provider
// cipher and by application-built record copy; SM4's million-fold example;
// names and aliases; the bit-length form of 1-bit CFB; a 128-bit CTR
// counter carry; keystream positions kept across updates.
#include <gtest/gtest.h>

#include "acs_support.h"
#include "include/korvane/core_names.h"
#include "tests/providers/ciphers/frame/prov_cipher.h"

namespace {

using namespace acstest;

// Each mode reduces to one block encryption E(P) for a suitable IV and
// input: CBC with a zero IV over P, the feedback and counter modes with P
// as IV over zeros (8-bit CFB yields E(P)'s first byte).
struct OneBlockForm {
  const char *mode;
  bool iv_is_pt;   // else a zero IV (none for ECB)
  bool in_is_pt;   // else zeros
  size_t len;      // bytes of E(P) the form yields
  bool inverse;    // decryption gives P back from E(P)
};
constexpr OneBlockForm kForms[] = {
    {"ECB", false, true, 16, true},  {"CBC", false, true, 16, true}, {"CFB", true, false, 16, false},
    {"OFB", true, false, 16, false}, {"CTR", true, false, 16, false}, {"CFB8", true, false, 1, false},
};

TEST(AriaCamelliaSm4, BlockExamplesInEveryModesOneBlockForm) {
  for (const Block &b : block_examples()) {
    for (const OneBlockForm &f : kForms) {
      const std::string name = row(b.family, b.key.size(), f.mode);
      if (b.family == "SM4" && std::string(f.mode) == "CFB8") continue;
      SCOPED_TRACE(b.where + " " + name);
      const Bytes iv = std::string(f.mode) == "ECB" ? Bytes{} : (f.iv_is_pt ? b.pt : Bytes(16, 0));
      const Bytes in = f.in_is_pt ? b.pt : Bytes(f.len, 0);
      const Bytes expected(b.ct.begin(), b.ct.begin() + static_cast<long>(f.len));
      Fetched prov = fetch(name);
      ASSERT_NE(prov, nullptr);
      std::vector<const EVP_CIPHER *> ways = {prov.get()};
      Record rec = b.has_records ? record_copy(name) : nullptr;
      if (b.has_records) ways.push_back(rec.get());
      for (const EVP_CIPHER *c : ways) {
        const Pass enc = run(c, 1, b.key, iv, in);
        ASSERT_TRUE(enc.ok);
        EXPECT_EQ(hex(enc.out), hex(expected));
        if (!f.inverse) continue;
        const Pass dec = run(c, 0, b.key, iv, b.ct);
        ASSERT_TRUE(dec.ok);
        EXPECT_EQ(hex(dec.out), hex(b.pt));
      }
    }
  }
}

// Records and provider ciphers agree on longer messages in every mode, cut
// into pieces that do not fall on block bounds, in both directions.
TEST(AriaCamelliaSm4, RecordsAgreeWithProviderCiphersOnLongMessages) {
  for (const char *family : {"ARIA", "CAMELLIA"})
    for (size_t kb : {16, 24, 32})
      for (const char *mode : {"ECB", "CBC", "CFB", "CFB1", "CFB8", "OFB", "CTR"}) {
        const std::string name = row(family, kb, mode);
        SCOPED_TRACE(name);
        const Bytes key = ctest::pattern(kb, 1), iv = ctest::pattern(16, 2), in = ctest::pattern(160, 3);
        Fetched prov = fetch(name);
        Record rec = record_copy(name);
        for (int enc : {1, 0}) {
          const Pass a = run(prov.get(), enc, key, iv, in, 0), b = run(rec.get(), enc, key, iv, in, 7);
          ASSERT_TRUE(a.ok && b.ok);
          EXPECT_EQ(hex(a.out), hex(b.out)) << enc;
        }
      }
}

// The families' rows stand together in the provider's table, each family in
// its own order of modes and key sizes.
TEST(AriaCamelliaSm4, RowsInTableOrder) {
  std::vector<std::string> want;
  for (const char *m : {"GCM", "CCM", "ECB", "CBC", "OFB", "CFB", "CFB1", "CFB8", "CTR"})
    for (const char *k : {"256", "192", "128"}) want.push_back(std::string("ARIA-") + k + "-" + m);
  // The stealing rows alone count upwards.
  const std::vector<std::string> down = {"256", "192", "128"}, up = {"128", "192", "256"};
  for (const std::string m : {"ECB", "CBC", "CBC-CTS", "OFB", "CFB", "CFB1", "CFB8", "CTR"})
    for (const std::string &k : m == "CBC-CTS" ? up : down) want.push_back("CAMELLIA-" + k + "-" + m);
  for (const char *m : {"GCM", "CCM", "ECB", "CBC", "CTR", "OFB", "CFB", "XTS"}) want.push_back(std::string("SM4-") + m);
  const KRVN_ALGORITHM *rows = pctest::exported();
  size_t at = 0;
  while (rows[at].algorithm_names != nullptr && std::string(rows[at].algorithm_names).rfind("ARIA-256-GCM:", 0) != 0) ++at;
  for (const std::string &name : want) {
    ASSERT_NE(rows[at].algorithm_names, nullptr) << name;
    const std::string names = rows[at++].algorithm_names;
    EXPECT_EQ(names.substr(0, names.find(':')), name);
  }
}

TEST(Sm4, MillionFoldExample) {
  for (const auto &v : ctest::vectors("sm4/gbt32907.txt")) {
    if (v["Iterations"] != "1000000") continue;
    Fetched c = fetch("SM4-ECB");
    Ctx ctx(EVP_CIPHER_CTX_new());
    const Bytes key = unhex(v["Key"]);
    ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), c.get(), nullptr, key.data(), nullptr), 1);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    Bytes block = unhex(v["Plaintext"]);
    for (int i = 0; i < 1000000; ++i) {
      int n = 0;
      ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), block.data(), &n, block.data(), 16), 1);
    }
    EXPECT_EQ(hex(block), v["Ciphertext"]);
  }
}

TEST(AriaCamelliaSm4, AliasesNameTheirRows) {
  const struct {
    const char *alias, *row;
  } cases[] = {{"SM4", "SM4-CBC"},           {"SM4-OFB128", "SM4-OFB"},    {"SM4-CFB128", "SM4-CFB"},
               {"1.2.156.10197.1.104.10", "SM4-XTS"}, {"ARIA128", "ARIA-128-CBC"}, {"1.2.410.200046.1.1.34", "ARIA-128-GCM"},
               {"CAMELLIA256", "CAMELLIA-256-CBC"}, {"0.3.4401.5.3.1.9.9", "CAMELLIA-128-CTR"}};
  for (const auto &c : cases) {
    Fetched a = fetch(c.alias), b = fetch(c.row);
    ASSERT_NE(a, nullptr) << c.alias;
    ASSERT_NE(b, nullptr) << c.row;
    EXPECT_STREQ(EVP_CIPHER_get0_name(a.get()), EVP_CIPHER_get0_name(b.get())) << c.alias;
    EXPECT_TRUE(EVP_CIPHER_is_a(a.get(), c.row)) << c.alias;
  }
  // The records' aliases, in both cases.
  for (const char *alias : {"aria192", "ARIA192"}) EXPECT_EQ(EVP_get_cipherbyname(alias), EVP_aria_192_cbc());
  for (const char *alias : {"camellia128", "CAMELLIA128"})
    EXPECT_EQ(EVP_get_cipherbyname(alias), EVP_camellia_128_cbc());
}

// With the bit-length flag a length counts bits: 12 bits give the first
// 12 bits of the byte-wise output and leave the rest of the last byte.
TEST(AriaCamelliaSm4, OneBitCfbWithBitLengths) {
  for (const char *name : {"ARIA-128-CFB1", "CAMELLIA-128-CFB1"}) {
    const Bytes key = ctest::pattern(16, 4), iv = ctest::pattern(16, 5), in = ctest::pattern(2, 6);
    Fetched prov = fetch(name);
    Record rec = record_copy(name);
    const Pass bytes = run(prov.get(), 1, key, iv, in);
    ASSERT_TRUE(bytes.ok);
    for (const EVP_CIPHER *c : {static_cast<const EVP_CIPHER *>(prov.get()), static_cast<const EVP_CIPHER *>(rec.get())}) {
      Ctx ctx(EVP_CIPHER_CTX_new());
      ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), c, nullptr, key.data(), iv.data()), 1);
      EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPH_FLAG_LENGTH_BITS);
      Bytes out(2, 0);
      int n = 0;
      ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, in.data(), 12), 1) << name;
      EXPECT_EQ(out[0], bytes.out[0]) << name;
      EXPECT_EQ(out[1] & 0xf0, bytes.out[1] & 0xf0) << name;
      EXPECT_EQ(out[1] & 0x0f, 0) << name << ": bits past the twelfth are not written";
    }
  }
}

// The counter is 128 bits wide: ff ff ff ff in the low word carries into
// byte 11. The second keystream block is E(counter + 1).
TEST(AriaCamelliaSm4, CounterCarriesPastTheLowWord) {
  const Bytes key = ctest::pattern(16, 7);
  Bytes ctr = unhex("0102030405060708090a0b0cffffffff");
  const Bytes next = unhex("0102030405060708090a0b0d00000000");
  for (const char *family : {"ARIA", "CAMELLIA", "SM4"}) {
    const Pass ks = run(fetch(row(family, 16, "CTR")).get(), 1, key, ctr, Bytes(32, 0));
    const Pass e = run(fetch(row(family, 16, "ECB")).get(), 1, key, {}, next);
    ASSERT_TRUE(ks.ok && e.ok) << family;
    EXPECT_EQ(hex(ks.out).substr(32), hex(e.out)) << family;
  }
}

// Updates of any length continue the keystream where the last one left it.
TEST(AriaCamelliaSm4, StreamModesKeepTheirPositionAcrossUpdates) {
  const Bytes key = ctest::pattern(16, 8), iv = ctest::pattern(16, 9), in = ctest::pattern(100, 10);
  for (const char *name : {"SM4-CTR", "SM4-OFB", "SM4-CFB", "ARIA-128-CTR", "CAMELLIA-128-OFB"}) {
    Fetched c = fetch(name);
    const Pass whole = run(c.get(), 1, key, iv, in);
    for (size_t piece : {1, 5, 17}) {
      const Pass cut = run(c.get(), 1, key, iv, in, piece);
      ASSERT_TRUE(whole.ok && cut.ok) << name;
      EXPECT_EQ(hex(cut.out), hex(whole.out)) << name << " in pieces of " << piece;
    }
  }
}

}  // namespace
