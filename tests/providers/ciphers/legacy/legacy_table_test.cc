// The legacy provider's cipher table and the default provider's triple-DES
// and null rows: order, names, each row's fixed answers, and every name
// fetched through the envelope.
#include <gtest/gtest.h>

#include <sstream>

#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "tests/providers/ciphers/des/des_prov.h"

namespace {

using namespace destest;


// After the colon-separated names, main name first, come mode, key length, block size and IV
// length, the lengths in bytes. Stream ciphers and stream modes have block size 1. The order of
// rows and of names within a row counts, as the table is compared index by index and each name
// list as one string.
const Facts kLegacy[] = {
    {"CAST5-ECB", 1, 16, 8, 0},
    {"CAST5-CBC:CAST-CBC:CAST:1.2.840.113533.7.66.10", 2, 16, 8, 8},
    {"CAST5-OFB", 4, 16, 1, 8},
    {"CAST5-CFB", 3, 16, 1, 8},
    {"BF-ECB", 1, 16, 8, 0},
    {"BF-CBC:BF:BLOWFISH:1.3.6.1.4.1.3029.1.2", 2, 16, 8, 8},
    {"BF-OFB", 4, 16, 1, 8},
    {"BF-CFB", 3, 16, 1, 8},
    {"IDEA-ECB", 1, 16, 8, 0},
    {"IDEA-CBC:IDEA:1.3.6.1.4.1.188.7.1.1.2", 2, 16, 8, 8},
    {"IDEA-OFB:IDEA-OFB64", 4, 16, 1, 8},
    {"IDEA-CFB:IDEA-CFB64", 3, 16, 1, 8},
    {"SEED-ECB:1.2.410.200004.1.3", 1, 16, 16, 0},
    {"SEED-CBC:SEED:1.2.410.200004.1.4", 2, 16, 16, 16},
    {"SEED-OFB:SEED-OFB128:1.2.410.200004.1.6", 4, 16, 1, 16},
    {"SEED-CFB:SEED-CFB128:1.2.410.200004.1.5", 3, 16, 1, 16},
    {"RC2-ECB", 1, 16, 8, 0},
    {"RC2-CBC:RC2:RC2-128:1.2.840.113549.3.2", 2, 16, 8, 8},
    {"RC2-40-CBC:RC2-40", 2, 5, 8, 8},
    {"RC2-64-CBC:RC2-64", 2, 8, 8, 8},
    {"RC2-CFB", 3, 16, 1, 8},
    {"RC2-OFB", 4, 16, 1, 8},
    {"RC4:1.2.840.113549.3.4", 0, 16, 1, 0},
    {"RC4-40", 0, 5, 1, 0},
    {"RC4-HMAC-MD5", 0, 16, 1, 0},
    {"RC5-ECB", 1, 16, 8, 0},
    {"RC5-CBC:RC5:1.2.840.113549.3.8", 2, 16, 8, 8},
    {"RC5-OFB", 4, 16, 1, 8},
    {"RC5-CFB", 3, 16, 1, 8},
    {"DESX-CBC:DESX", 2, 24, 8, 8},
    {"DES-ECB:1.3.14.3.2.6", 1, 8, 8, 0},
    {"DES-CBC:DES:1.3.14.3.2.7", 2, 8, 8, 8},
    {"DES-OFB:1.3.14.3.2.8", 4, 8, 1, 8},
    {"DES-CFB:1.3.14.3.2.9", 3, 8, 1, 8},
    {"DES-CFB1", 3, 8, 1, 8},
    {"DES-CFB8", 3, 8, 1, 8},
};

// Rows here are looked up by their first name, so their order is free and the provider may export
// others besides. The wrap row has no IV length although its block size is 8.
const Facts kDefault[] = {
    {"NULL", 0, 0, 1, 0},
    {"DES-EDE3-ECB:DES-EDE3", 1, 24, 8, 0},
    {"DES-EDE3-CBC:DES3:1.2.840.113549.3.7", 2, 24, 8, 8},
    {"DES-EDE3-OFB", 4, 24, 1, 8},
    {"DES-EDE3-CFB", 3, 24, 1, 8},
    {"DES-EDE3-CFB8", 3, 24, 1, 8},
    {"DES-EDE3-CFB1", 3, 24, 1, 8},
    {"DES3-WRAP:id-smime-alg-CMS3DESwrap:1.2.840.113549.1.9.16.3.6", EVP_CIPH_WRAP_MODE, 24, 8, 0},
    {"DES-EDE-ECB:DES-EDE:1.3.14.3.2.17", 1, 16, 8, 0},
    {"DES-EDE-CBC", 2, 16, 8, 8},
    {"DES-EDE-OFB", 4, 16, 1, 8},
    {"DES-EDE-CFB", 3, 16, 1, 8},
};

// Splits at the colons and keeps the order, so element 0 is the main name: "RC2-40-CBC:RC2-40"
// gives RC2-40-CBC and RC2-40. An empty string gives an empty vector, so callers that read element
// 0 need at least one name.
std::vector<std::string> names_of(const char *names) {
  std::vector<std::string> out;
  std::stringstream ss(names);
  for (std::string n; std::getline(ss, n, ':');) out.push_back(n);
  return out;
}


TEST(LegacyCipherTable, RowsInOrderWithTheirFacts) {
  // Equal counts must be established first, since the loop below indexes both tables with the same
  // i.
  ASSERT_EQ(pdtest::rows(krvn_legacy_cipher_algs), std::size(kLegacy));
  // The declared size counts one entry more than the rows, for the terminator that ends the table:
  // 36 rows, size 37. A new row therefore changes the constant too.
  ASSERT_EQ(std::size(kLegacy) + 1, size_t{KRVN_LEGACY_CIPHER_ALGS_SIZE});
  for (size_t i = 0; i < std::size(kLegacy); ++i) {
    const KRVN_ALGORITHM &row = krvn_legacy_cipher_algs[i];
    EXPECT_STREQ(row.algorithm_names, kLegacy[i].names);
    EXPECT_STREQ(row.property_definition, "provider=legacy");
    expect_facts(row.implementation, kLegacy[i]);
  }
}

TEST(LegacyCipherTable, DefaultRowsWithTheirFacts) {
  for (const Facts &f : kDefault) {
    // Searching by main name alone is enough; the full name string is compared afterwards, so a
    // missing or reordered alias still fails.
    const KRVN_ALGORITHM *row = pdtest::find_row(pctest::exported(), names_of(f.names)[0]);
    ASSERT_NE(row, nullptr) << f.names;
    EXPECT_STREQ(row->algorithm_names, f.names);
    expect_facts(row->implementation, f);
  }
}

// Every name of every row reaches that row through the envelope's fetch.
TEST(LegacyCipherTable, EveryNameFetches) {
  // A library context of its own keeps the two loaded providers apart from the default context
  // that other tests may use.
  KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
  ASSERT_NE(libctx, nullptr);
  KRVN_PROVIDER *deflt = KRVN_PROVIDER_load(libctx, "default");
  KRVN_PROVIDER *legacy_prov = KRVN_PROVIDER_load(libctx, "legacy");
  ASSERT_NE(deflt, nullptr);
  ASSERT_NE(legacy_prov, nullptr);
  // The provider argument is a property query that pins the fetch to one provider. A failed ASSERT
  // in the lambda leaves the lambda alone, so the remaining names of that row are skipped while
  // the loops go on to the next row.
  auto check = [&](const Facts &f, const char *provider) {
    const std::vector<std::string> names = names_of(f.names);
    for (const std::string &n : names) {
      EVP_CIPHER *c = EVP_CIPHER_fetch(libctx, n.c_str(), provider);
      ASSERT_NE(c, nullptr) << n;
      // Asking for the main name shows that an alias leads to the same cipher and not merely to
      // some cipher.
      EXPECT_TRUE(EVP_CIPHER_is_a(c, names[0].c_str())) << n;
      EXPECT_EQ(EVP_CIPHER_get_key_length(c), static_cast<int>(f.keylen)) << n;
      EVP_CIPHER_free(c);
    }
  };
  for (const Facts &f : kLegacy) check(f, "provider=legacy");
  for (const Facts &f : kDefault) check(f, "provider=default");
  // The providers were loaded into libctx, so they are unloaded before it is freed.
  KRVN_PROVIDER_unload(legacy_prov);
  KRVN_PROVIDER_unload(deflt);
  KRVN_LIB_CTX_free(libctx);
}

}  // namespace
