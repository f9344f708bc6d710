// Known answers of the legacy provider's block and stream ciphers through
// their dispatch tables: the designers' and RFC examples of Blowfish,
// CAST5 (keys of 16, 10 and 5 bytes), IDEA, SEED, RC5-32/12, RC2 with its
// effective key sizes, and the RFC 6229 RC4 keystreams.
#include <gtest/gtest.h>

#include "tests/providers/ciphers/des/des_prov.h"

namespace {

using namespace destest;
using pctest::hex;
using pctest::unhex;

struct KatFile {
  const char *file, *row, *plain, *cipher;
};

const KatFile kFiles[] = {
    {"bf/bf_ecb.txt", "BF-ECB", "Plain", "Cipher"},
    {"cast/rfc2144.txt", "CAST5-ECB", "Plain", "Cipher"},
    {"idea/idea_published.txt", "IDEA-ECB", "Plaintext", "Ciphertext"},
    {"seed/rfc4269.txt", "SEED-ECB", "Plaintext", "Ciphertext"},
    {"rc5/rc5_32_12_16.txt", "RC5-ECB", "Plaintext", "Ciphertext"},
    {"rc2/rfc2268.txt", "RC2-ECB", "Plaintext", "Ciphertext"},
};

// RC2's effective key size goes in before the key.
Bytes ecb(const KatFile &f, const qtest::KatCase &c, bool enc, const Bytes &in) {
  Cipher ci(legacy(f.row));
  if (c.has("EffectiveBits")) {
    const size_t bits = std::stoul(c["EffectiveBits"]);
    KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_RC2_KEYBITS, const_cast<size_t *>(&bits)),
                      KRVN_PARAM_construct_end()};
    EXPECT_EQ(ci.init(enc, nullptr, nullptr, p), 1);
  }
  EXPECT_EQ(ci.init(enc, unhex(c["Key"]), Bytes{}), 1);
  EXPECT_EQ(ci.get_uint(KRVN_CIPHER_PARAM_KEYLEN), unhex(c["Key"]).size()) << "the key's own length";
  EXPECT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
  return ci.run(in, 3);
}

TEST(LegacyKat, BlockCiphersBothWays) {
  for (const KatFile &f : kFiles) {
    auto cases = ctest::vectors(f.file);
    ASSERT_FALSE(cases.empty()) << f.file;
    for (auto &c : cases) {
      SCOPED_TRACE(std::string(f.row) + " key " + c["Key"]);
      EXPECT_EQ(hex(ecb(f, c, true, unhex(c[f.plain]))), c[f.cipher]);
      EXPECT_EQ(hex(ecb(f, c, false, unhex(c[f.cipher]))), c[f.plain]);
    }
  }
}

TEST(LegacyKat, Rc4KeystreamsOnBothRows) {
  auto cases = ctest::vectors("providers_legacy_ciphers/rfc6229.txt");
  ASSERT_FALSE(cases.empty());
  for (auto &c : cases) {
    const Bytes key = unhex(c["Key"]), ks = unhex(c["Keystream"]);
    const size_t offset = std::stoul(c["Offset"]);
    for (const char *row : {"RC4", "RC4-40"}) {
      if (std::string(row) == "RC4-40" && key.size() != 5) continue;
      Cipher ci(legacy(row));
      ASSERT_EQ(ci.init(true, key, Bytes{}), 1);
      EXPECT_EQ(ci.get_uint(KRVN_CIPHER_PARAM_KEYLEN), key.size());
      const Bytes out = ci.run(Bytes(offset + ks.size(), 0), 7);
      EXPECT_EQ(hex(Bytes(out.begin() + offset, out.end())), c["Keystream"]) << row << " offset " << offset;
    }
  }
}

}  // namespace
