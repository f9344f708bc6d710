// Known answers through the dispatch tables: the SP 800-20 single-DES
// tables and the FIPS 81 mode examples on the DES rows and on the
// triple-DES rows with three equal keys, and the SP 800-67 three-key
// example.
#include <gtest/gtest.h>

#include "des_prov.h"

namespace {

using namespace destest;
using pctest::hex;
using pctest::unhex;

TEST(DesProvKat, Sp80020TablesOnDesAndOnTripleDesWithEqualKeys) {
  auto cases = ctest::vectors("des/des_ecb.txt");
  // A short or empty vector file would otherwise let the loop pass with few or no comparisons.
  ASSERT_GT(cases.size(), 10u);
  for (auto &c : cases) {
    const Bytes key = unhex(c["Key"]), pt = unhex(c["Plain"]), ct = unhex(c["Cipher"]);
    SCOPED_TRACE(c["Key"] + " " + c["Plain"]);
    EXPECT_EQ(hex(run("DES-ECB", true, key, {}, pt)), c["Cipher"]);
    EXPECT_EQ(hex(run("DES-ECB", false, key, {}, ct)), c["Plain"]);
    // Triple DES encrypts with K1, decrypts with K2 and encrypts with K3. With all keys equal the
    // first two steps cancel, so the 24-byte key must give the single-DES answer.
    EXPECT_EQ(hex(run("DES-EDE3-ECB", true, cat(cat(key, key), key), {}, pt)), c["Cipher"]);
    EXPECT_EQ(hex(run("DES-EDE-ECB", false, cat(key, key), {}, ct)), c["Plain"]);
  }
}

TEST(DesProvKat, Fips81ModesOnEveryRowInPieces) {
  const Bytes key = unhex("0123456789abcdef"), iv = unhex("1234567890abcdef");
  auto cases = ctest::vectors("providers_des/fips81_modes.txt");
  ASSERT_EQ(cases.size(), 5u);
  for (auto &c : cases) {
    const std::string mode = c["Row"];
    const Bytes pt = unhex(c["Plain"]), ct = unhex(c["Cipher"]);
    // ECB rows have no chaining value and refuse an 8-byte IV, so they get an empty one.
    const Bytes row_iv = mode == "ECB" ? Bytes{} : iv;
    std::vector<std::pair<std::string, Bytes>> rows = {{"DES-" + mode, key},
                                                       {"DES-EDE3-" + mode, cat(cat(key, key), key)}};
    // CFB8 is tried with one and three keys only; the two-key row is added for the other modes.
    if (mode != "CFB8") rows.push_back({"DES-EDE-" + mode, cat(key, key)});
    // Pieces of 1, 7 and 9 bytes end off the 8-byte block boundary, so a row must carry a partial
    // block, or its place in the keystream, from one update to the next.
    for (auto &[name, k] : rows)
      for (size_t piece : {0, 1, 7, 9}) {
        SCOPED_TRACE(name + " piece " + std::to_string(piece));
        EXPECT_EQ(hex(run(name, true, k, row_iv, pt, piece)), c["Cipher"]);
        EXPECT_EQ(hex(run(name, false, k, row_iv, ct, piece)), c["Plain"]);
      }
  }
}

TEST(DesProvKat, Sp80067ThreeKeyExample) {
  for (auto &c : ctest::vectors("des/des_modes.txt")) {
    if (c["Mode"] != "ede3-ecb") continue;
    EXPECT_EQ(hex(run("DES-EDE3-ECB", true, unhex(c["Key"]), {}, unhex(c["Plain"]))), c["Cipher"]);
    // Decrypting under the shorter name also shows that DES-EDE3 acts as the ECB row.
    EXPECT_EQ(hex(run("DES-EDE3", false, unhex(c["Key"]), {}, unhex(c["Cipher"]))), c["Plain"]);
  }
}

}  // namespace
