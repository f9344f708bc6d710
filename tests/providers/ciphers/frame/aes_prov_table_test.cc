// The default provider's AES rows: names, properties, what each table
// holds, the fixed answers of every row, and the CBC-HMAC rows that this
// platform does not offer.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "include/korvane/evp.h"
#include "prov_cipher.h"
#include "providers/implementations/ciphers/cipher_aes.h"

namespace {

using namespace pctest;

// The expected answers of one row, with sizes in bytes. The names are separated by colons and the
// first is the primary one. The block size is 1 for the modes that accept any length.
struct RowFacts {
  const char *names;
  size_t keylen, blocksize, ivlen;
  unsigned int mode;
  bool block;  // block update and final, else the stream ones
};

// The order counts: the first test compares it with the exported order and uses the array's size
// to locate later rows in the full table. The CFB1 and CFB8 rows report the same mode as plain
// CFB, so only their names tell them apart.
const RowFacts kRows[] = {
    {"AES-256-ECB:2.16.840.1.101.3.4.1.41", 32, 16, 0, EVP_CIPH_ECB_MODE, true},
    {"AES-192-ECB:2.16.840.1.101.3.4.1.21", 24, 16, 0, EVP_CIPH_ECB_MODE, true},
    {"AES-128-ECB:2.16.840.1.101.3.4.1.1", 16, 16, 0, EVP_CIPH_ECB_MODE, true},
    {"AES-256-CBC:AES256:2.16.840.1.101.3.4.1.42", 32, 16, 16, EVP_CIPH_CBC_MODE, true},
    {"AES-192-CBC:AES192:2.16.840.1.101.3.4.1.22", 24, 16, 16, EVP_CIPH_CBC_MODE, true},
    {"AES-128-CBC:AES128:2.16.840.1.101.3.4.1.2", 16, 16, 16, EVP_CIPH_CBC_MODE, true},
    {"AES-256-OFB:2.16.840.1.101.3.4.1.43", 32, 1, 16, EVP_CIPH_OFB_MODE, false},
    {"AES-192-OFB:2.16.840.1.101.3.4.1.23", 24, 1, 16, EVP_CIPH_OFB_MODE, false},
    {"AES-128-OFB:2.16.840.1.101.3.4.1.3", 16, 1, 16, EVP_CIPH_OFB_MODE, false},
    {"AES-256-CFB:2.16.840.1.101.3.4.1.44", 32, 1, 16, EVP_CIPH_CFB_MODE, false},
    {"AES-192-CFB:2.16.840.1.101.3.4.1.24", 24, 1, 16, EVP_CIPH_CFB_MODE, false},
    {"AES-128-CFB:2.16.840.1.101.3.4.1.4", 16, 1, 16, EVP_CIPH_CFB_MODE, false},
    {"AES-256-CFB1", 32, 1, 16, EVP_CIPH_CFB_MODE, false},
    {"AES-192-CFB1", 24, 1, 16, EVP_CIPH_CFB_MODE, false},
    {"AES-128-CFB1", 16, 1, 16, EVP_CIPH_CFB_MODE, false},
    {"AES-256-CFB8", 32, 1, 16, EVP_CIPH_CFB_MODE, false},
    {"AES-192-CFB8", 24, 1, 16, EVP_CIPH_CFB_MODE, false},
    {"AES-128-CFB8", 16, 1, 16, EVP_CIPH_CFB_MODE, false},
    {"AES-256-CTR", 32, 1, 16, EVP_CIPH_CTR_MODE, false},
    {"AES-192-CTR", 24, 1, 16, EVP_CIPH_CTR_MODE, false},
    {"AES-128-CTR", 16, 1, 16, EVP_CIPH_CTR_MODE, false},
};

// Cuts the name list at the first colon, so "AES-256-CBC:AES256:..." gives "AES-256-CBC". Without
// a colon, find returns npos and substr keeps the whole string, as for "AES-256-CTR".
std::string primary(const RowFacts &r) {
  const std::string names = r.names;
  return names.substr(0, names.find(':'));
}

// The ciphertext-stealing rows follow the CBC rows; the rows of the other
// AES modes come between the basic rows and the CBC-HMAC rows, and the
// other families after the CBC-HMAC rows.
const char *const kCts[] = {"AES-128-CBC-CTS", "AES-192-CBC-CTS", "AES-256-CBC-CTS"};
// The length of this list is part of the index at which the CBC-HMAC rows are looked up, so a row
// added to the table before them has to be added here in the same place.
const char *const kBeforeCbcHmac[] = {
    "AES-256-XTS:1.3.111.2.1619.0.1.2",
    "AES-128-XTS:1.3.111.2.1619.0.1.1",
    "AES-256-OCB",
    "AES-192-OCB",
    "AES-128-OCB",
    "AES-128-SIV",
    "AES-192-SIV",
    "AES-256-SIV",
    "AES-128-GCM-SIV",
    "AES-192-GCM-SIV",
    "AES-256-GCM-SIV",
    "AES-256-GCM:id-aes256-GCM:2.16.840.1.101.3.4.1.46",
    "AES-192-GCM:id-aes192-GCM:2.16.840.1.101.3.4.1.26",
    "AES-128-GCM:id-aes128-GCM:2.16.840.1.101.3.4.1.6",
    "AES-256-CCM:id-aes256-CCM:2.16.840.1.101.3.4.1.47",
    "AES-192-CCM:id-aes192-CCM:2.16.840.1.101.3.4.1.27",
    "AES-128-CCM:id-aes128-CCM:2.16.840.1.101.3.4.1.7",
    "AES-256-WRAP:id-aes256-wrap:AES256-WRAP:2.16.840.1.101.3.4.1.45",
    "AES-192-WRAP:id-aes192-wrap:AES192-WRAP:2.16.840.1.101.3.4.1.25",
    "AES-128-WRAP:id-aes128-wrap:AES128-WRAP:2.16.840.1.101.3.4.1.5",
    "AES-256-WRAP-PAD:id-aes256-wrap-pad:AES256-WRAP-PAD:2.16.840.1.101.3.4.1.48",
    "AES-192-WRAP-PAD:id-aes192-wrap-pad:AES192-WRAP-PAD:2.16.840.1.101.3.4.1.28",
    "AES-128-WRAP-PAD:id-aes128-wrap-pad:AES128-WRAP-PAD:2.16.840.1.101.3.4.1.8",
    "AES-256-WRAP-INV:AES256-WRAP-INV",
    "AES-192-WRAP-INV:AES192-WRAP-INV",
    "AES-128-WRAP-INV:AES128-WRAP-INV",
    "AES-256-WRAP-PAD-INV:AES256-WRAP-PAD-INV",
    "AES-192-WRAP-PAD-INV:AES192-WRAP-PAD-INV",
    "AES-128-WRAP-PAD-INV:AES128-WRAP-PAD-INV",
};
// In the exported list these follow kBeforeCbcHmac directly, because the CBC-HMAC rows between
// them are left out. In the full table they come after those rows.
const char *const kAfterCbcHmac[] = {"DES-EDE3-ECB:DES-EDE3",
                                     "DES-EDE3-CBC:DES3:1.2.840.113549.3.7",
                                     "DES-EDE3-OFB",
                                     "DES-EDE3-CFB",
                                     "DES-EDE3-CFB8",
                                     "DES-EDE3-CFB1",
                                     "DES3-WRAP:id-smime-alg-CMS3DESwrap:1.2.840.113549.1.9.16.3.6",
                                     "DES-EDE-ECB:DES-EDE:1.3.14.3.2.17",
                                     "DES-EDE-CBC",
                                     "DES-EDE-OFB",
                                     "DES-EDE-CFB",
                                     "NULL",
                                     "ChaCha20",
                                     "ChaCha20-Poly1305"};

// These names are expected in the full table only, and the exported list must not contain them.
const char *const kCbcHmac[] = {"AES-128-CBC-HMAC-SHA1", "AES-256-CBC-HMAC-SHA1", "AES-128-CBC-HMAC-SHA256",
                                "AES-256-CBC-HMAC-SHA256"};

// Builds the expected exported list from the arrays above and compares it entry by entry, then
// checks in the full table the rows that the export leaves out.
TEST(AesProvTable, ExportedRowsInOrderWithTheirNames) {
  const KRVN_ALGORITHM *rows = exported();
  std::vector<const char *> want;
  for (const RowFacts &r : kRows) {
    want.push_back(r.names);
    // Searching backwards from position 0 makes rfind a prefix test. AES-128-CBC is the last of
    // the CBC rows, at index 5, so the three ciphertext-stealing rows land at 6 to 8, ahead of the
    // OFB rows.
    if (std::string(r.names).rfind("AES-128-CBC:", 0) == 0) want.insert(want.end(), std::begin(kCts), std::end(kCts));
  }
  want.insert(want.end(), std::begin(kBeforeCbcHmac), std::end(kBeforeCbcHmac));
  want.insert(want.end(), std::begin(kAfterCbcHmac), std::end(kAfterCbcHmac));
  // The other families' rows follow; their own tests check them.
  ASSERT_GE(pdtest::rows(rows), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // The whole string is compared, so the aliases and their order are checked along with the
    // primary name.
    EXPECT_STREQ(rows[i].algorithm_names, want[i]);
    EXPECT_STREQ(rows[i].property_definition, "provider=default");
    EXPECT_EQ(rows[i].algorithm_description, nullptr);
  }
  // The full table holds the CBC-HMAC rows with their capability, which
  // answers 0 here.
  size_t n = 0;
  // Counts up to the entry with a null name. That terminator is included in the size constant,
  // hence the n + 1 below.
  for (; krvn_default_cipher_algs[n].alg.algorithm_names != nullptr; ++n) {
  }
  ASSERT_EQ(n + 1, size_t{KRVN_DEFAULT_CIPHER_ALGS_SIZE});
  for (size_t i = 0; i < std::size(kCbcHmac); ++i) {
    // The basic, ciphertext-stealing and other AES rows come first: 21 + 3 + 29 = 53, so the four
    // CBC-HMAC rows sit at indexes 53 to 56.
    const KRVN_ALGORITHM_CAPABLE &row = krvn_default_cipher_algs[std::size(kRows) + std::size(kCts) + std::size(kBeforeCbcHmac) + i];
    EXPECT_STREQ(row.alg.algorithm_names, kCbcHmac[i]);
    // Fatal, because the next line calls through this pointer.
    ASSERT_NE(row.capable, nullptr);
    EXPECT_EQ(row.capable(), 0);
    // A function number of 0 ends a dispatch table, so finding it in the first entry means the
    // table holds no functions.
    EXPECT_EQ(row.alg.implementation[0].function_id, 0) << "an empty table";
    EXPECT_EQ(pdtest::find_row(rows, kCbcHmac[i]), nullptr);
  }
  EXPECT_EQ(krvn_prov_cipher_hw_aes_cbc_hmac_sha1(), nullptr);
  EXPECT_EQ(krvn_prov_cipher_hw_aes_cbc_hmac_sha256(), nullptr);
  // The rows ahead of the CBC-HMAC ones carry no capability function, so their presence in the
  // exported list does not depend on the platform.
  for (size_t i = 0; i < std::size(kRows) + std::size(kCts) + std::size(kBeforeCbcHmac); ++i)
    EXPECT_EQ(krvn_default_cipher_algs[i].capable, nullptr);
}

// Comparing row pointers, not contents, shows that the alias, its lower-case form and the object
// identifier all lead to one entry, so lookup ignores case.
TEST(AesProvTable, AliasAndIdentifierFindTheSameRow) {
  const KRVN_ALGORITHM *rows = exported();
  const KRVN_ALGORITHM *cbc = pdtest::find_row(rows, "AES-256-CBC");
  ASSERT_NE(cbc, nullptr);
  EXPECT_EQ(pdtest::find_row(rows, "AES256"), cbc);
  EXPECT_EQ(pdtest::find_row(rows, "aes256"), cbc);
  EXPECT_EQ(pdtest::find_row(rows, "2.16.840.1.101.3.4.1.42"), cbc);
}

// Compares the function pointers in each table with the shared generic routines, so a row wired to
// the wrong update or final is caught even where both would give the same output.
TEST(AesProvTable, EveryTableHasTheFrameFunctions) {
  for (const RowFacts &r : kRows) {
    const std::string name = primary(r);
    const KRVN_DISPATCH *t = table(name);
    const auto nums = pdtest::numbers(t);
    // A set drops repeats, so equal sizes prove that each function number occurs once. With a
    // repeated number, one of the two entries could go unnoticed in a lookup.
    EXPECT_EQ(std::set<int>(nums.begin(), nums.end()).size(), nums.size()) << name << ": a number twice";
    EXPECT_EQ(nums.size(), 14u) << name;
    const auto *update = fn<void>(t, KRVN_FUNC_CIPHER_UPDATE);
    const auto *final = fn<void>(t, KRVN_FUNC_CIPHER_FINAL);
    // Update and final must come from the same family: the block pair holds back partial blocks
    // between calls, while the stream pair serves rows whose block size is 1.
    if (r.block) {
      EXPECT_EQ(update, reinterpret_cast<void *>(krvn_cipher_generic_block_update)) << name;
      EXPECT_EQ(final, reinterpret_cast<void *>(krvn_cipher_generic_block_final)) << name;
    } else {
      EXPECT_EQ(update, reinterpret_cast<void *>(krvn_cipher_generic_stream_update)) << name;
      EXPECT_EQ(final, reinterpret_cast<void *>(krvn_cipher_generic_stream_final)) << name;
    }
    EXPECT_EQ(fn<void>(t, KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS),
              reinterpret_cast<void *>(krvn_cipher_generic_settable_ctx_params))
        << name;
  }
}

// Asks each table for its constants without a context, then creates a context and checks that it
// starts from the same values.
TEST(AesProvTable, FixedAnswersOfEveryRow) {
  for (const RowFacts &r : kRows) {
    const std::string name = primary(r);
    const KRVN_DISPATCH *t = table(name);
    // The starting values are ones no row should answer. The IV length begins at 99 because 0 is
    // the right answer for ECB, and the flags begin at 7 because 0 is expected of each. An answer
    // the call never wrote therefore shows up.
    unsigned int mode = 99;
    size_t keylen = 0, blocksize = 0, ivlen = 99;
    int flags[5] = {7, 7, 7, 7, 7};
    KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_MODE, &mode),
                      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &keylen),
                      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_BLOCK_SIZE, &blocksize),
                      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &ivlen),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_AEAD, &flags[0]),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_CUSTOM_IV, &flags[1]),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_CTS, &flags[2]),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK, &flags[3]),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_HAS_RAND_KEY, &flags[4]),
                      KRVN_PARAM_construct_end()};
    ASSERT_EQ(fn<KRVN_FUNC_cipher_get_params_fn>(t, KRVN_FUNC_CIPHER_GET_PARAMS)(p), 1) << name;
    EXPECT_EQ(mode, r.mode) << name;
    EXPECT_EQ(keylen, r.keylen) << name;
    EXPECT_EQ(blocksize, r.blocksize) << name;
    EXPECT_EQ(ivlen, r.ivlen) << name;
    for (int f : flags) EXPECT_EQ(f, 0) << name;
    // And the context agrees with the row.
    Cipher ci(t);
    // The context has not been initialised with a key here, so its sizes and its padding default
    // are set when it is created. Padding starts on for the stream rows too.
    EXPECT_EQ(ci.ctx()->key_length, r.keylen) << name;
    EXPECT_EQ(ci.ctx()->iv_length, r.ivlen) << name;
    EXPECT_EQ(ci.ctx()->block_size, r.blocksize) << name;
    EXPECT_TRUE(ci.ctx()->padding) << name;
  }
}

// The shared fixed-answer reply over flag words no AES row has.
TEST(AesProvTable, FlagWordBecomesTheFlagAnswers) {
  // One flag word and the five answers it must produce, in the order the parameters are requested
  // below.
  struct Case {
    uint64_t flags;
    int aead, custom_iv, cts, multi, randkey;
  };
  // The first five cases each set one flag and expect exactly one answer of 1, which catches two
  // flags being swapped. The word 0x1f turns on all five together. The variable-length flag has no
  // answer among these five, so all of them stay 0.
  const Case cases[] = {
      {PROV_CIPHER_FLAG_AEAD, 1, 0, 0, 0, 0},          {PROV_CIPHER_FLAG_CUSTOM_IV, 0, 1, 0, 0, 0},
      {PROV_CIPHER_FLAG_CTS, 0, 0, 1, 0, 0},           {PROV_CIPHER_FLAG_TLS1_MULTIBLOCK, 0, 0, 0, 1, 0},
      {PROV_CIPHER_FLAG_RAND_KEY, 0, 0, 0, 0, 1},      {0x1f, 1, 1, 1, 1, 1},
      {PROV_CIPHER_FLAG_VARIABLE_LENGTH, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // Starting from 7 tells a written 0 apart from an answer that was left untouched.
    int got[5] = {7, 7, 7, 7, 7};
    KRVN_PARAM p[] = {KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_AEAD, &got[0]),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_CUSTOM_IV, &got[1]),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_CTS, &got[2]),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK, &got[3]),
                      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_HAS_RAND_KEY, &got[4]),
                      KRVN_PARAM_construct_end()};
    // The mode and the three sizes have to be passed but are not requested in p, so only the flag
    // word affects what is checked.
    ASSERT_EQ(krvn_cipher_generic_get_params(p, 2, c.flags, 128, 128, 128), 1);
    EXPECT_EQ(got[0], c.aead) << c.flags;
    EXPECT_EQ(got[1], c.custom_iv) << c.flags;
    EXPECT_EQ(got[2], c.cts) << c.flags;
    EXPECT_EQ(got[3], c.multi) << c.flags;
    EXPECT_EQ(got[4], c.randkey) << c.flags;
  }
  char text[4];
  // Mode is an unsigned integer, and here it is requested into a string parameter. The value
  // cannot be stored in that type, so the call must return 0 and give the reason instead of
  // reporting success with text unset.
  KRVN_PARAM bad[] = {KRVN_PARAM_construct_utf8_string(KRVN_CIPHER_PARAM_MODE, text, sizeof text),
                      KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_cipher_generic_get_params(bad, 2, 0, 128, 128, 128), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
}

// The description lists name what the get and set calls handle.
TEST(AesProvTable, ParameterLists) {
  // Collects keys up to the entry with a null key, which ends a parameter array.
  auto names = [](const KRVN_PARAM *p) {
    std::vector<std::string> out;
    for (; p->key != nullptr; ++p) out.push_back(p->key);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(krvn_cipher_generic_gettable_params(nullptr)),
            (V{"mode", "keylen", "ivlen", "blocksize", "aead", "custom-iv", "cts", "tls-multi", "has-randkey"}));
  EXPECT_EQ(names(krvn_cipher_generic_gettable_ctx_params(nullptr, nullptr)),
            (V{"keylen", "ivlen", "padding", "num", "iv", "updated-iv", "tls-mac"}));
  EXPECT_EQ(names(krvn_cipher_generic_settable_ctx_params(nullptr, nullptr)),
            (V{"padding", "num", "use-bits", "tls-version", "tls-mac-size"}));
  // The variable key length list offers keylen as settable and, unlike the generic list above, has
  // no use-bits or TLS entries.
  EXPECT_EQ(names(krvn_cipher_var_keylen_settable_ctx_params(nullptr, nullptr)), (V{"padding", "num", "keylen"}));
  EXPECT_EQ(names(krvn_cipher_aead_gettable_ctx_params(nullptr, nullptr)),
            (V{"keylen", "ivlen", "taglen", "iv", "updated-iv", "tag", "tlsaadpad", "tlsivgen", "iv-generated"}));
  // For the AEAD rows the IV length and the tag can be both read and set, whereas taglen, iv and
  // updated-iv appear only in the readable list.
  EXPECT_EQ(names(krvn_cipher_aead_settable_ctx_params(nullptr, nullptr)),
            (V{"ivlen", "tag", "tlsaad", "tlsivfixed", "tlsivinv"}));
}

}  // namespace
