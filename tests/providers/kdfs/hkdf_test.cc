// HKDF through the envelope: the RFC 5869 and NIST cases in each mode, the
// modes' names and numbers, the output limits, and what the context keeps
// between derivations.
#include <gtest/gtest.h>

#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using qtest::unhex;

// Checks each case three ways against the same table: the whole derivation, the extraction alone,
// which must give PRK, and the expansion alone, which starts from PRK and must give the same OKM
// as the whole.
TEST(Hkdf, Rfc5869InEveryMode) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/hkdf_rfc5869.txt")) {
    const std::string digest = c["Digest"];
    const Bytes ikm = unhex(c["IKM"]), info = unhex(c["Info"]), prk = unhex(c["PRK"]);
    // A dash marks a case without a salt. The parameter is then left out altogether instead of
    // being sent empty, so the default salt is what gets tested.
    const bool no_salt = c["Salt"] == "-";
    const Bytes salt = no_salt ? Bytes() : unhex(c["Salt"]);
    const size_t okm_len = c["OKM"].size() / 2;
    const std::string modes[] = {"EXTRACT_AND_EXPAND", "EXTRACT_ONLY", "EXPAND_ONLY"};
    for (const std::string &mode : modes) {
      Kdf kdf("HKDF");
      Params p;
      p.text(KRVN_KDF_PARAM_DIGEST, digest).text(KRVN_KDF_PARAM_MODE, mode).bytes(KRVN_KDF_PARAM_INFO, info);
      // Expansion alone takes the pseudorandom key in the key parameter, where the other modes
      // take the input keying material.
      p.bytes(KRVN_KDF_PARAM_KEY, mode == "EXPAND_ONLY" ? prk : ikm);
      if (!no_salt) p.bytes(KRVN_KDF_PARAM_SALT, salt);
      ASSERT_EQ(kdf.set(p.get()), 1) << c.where();
      // Extraction gives exactly one digest, so its length comes from PRK and not from OKM.
      const size_t len = mode == "EXTRACT_ONLY" ? prk.size() : okm_len;
      EXPECT_EQ(kdf.derive(len), mode == "EXTRACT_ONLY" ? c["PRK"] : c["OKM"]) << c.where() << " " << mode;
      // Deriving does not use the inputs up.
      EXPECT_EQ(kdf.derive(len), mode == "EXTRACT_ONLY" ? c["PRK"] : c["OKM"]) << c.where() << " again";
    }
  }
}

TEST(Hkdf, NistCases) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/hkdf_acvp.txt")) {
    const Bytes ikm = unhex(c["IKM"]), salt = unhex(c["Salt"]), info = unhex(c["Info"]);
    const std::string digest = c["Digest"];
    Kdf kdf("HKDF");
    Params p;
    p.text(KRVN_KDF_PARAM_DIGEST, digest).bytes(KRVN_KDF_PARAM_KEY, ikm).bytes(KRVN_KDF_PARAM_SALT, salt);
    p.bytes(KRVN_KDF_PARAM_INFO, info);
    // The inputs given with the derivation itself, as one call.
    EXPECT_EQ(kdf.derive(c["OKM"].size() / 2, p.get()), c["OKM"]) << c.where();
  }
}

// The two-step derivation: the key is extracted once and every expansion of
// a case is drawn from that one key. A validation case whose keys are wrong
// must not come out as given.
TEST(Hkdf, TwoStepNistCases) {
  // Each case extracts in one context and expands in fresh ones, so the extracted key passes
  // through the test as bytes and no expansion can lean on state left by another.
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/hkdf_two_step_acvp.txt")) {
    const std::string digest = c["Digest"];
    const Bytes z = unhex(c["Z"]), salt = unhex(c["Salt"]);
    Kdf extract("HKDF");
    Params e;
    e.text(KRVN_KDF_PARAM_DIGEST, digest).text(KRVN_KDF_PARAM_MODE, "EXTRACT_ONLY");
    e.bytes(KRVN_KDF_PARAM_KEY, z).bytes(KRVN_KDF_PARAM_SALT, salt);
    ASSERT_EQ(extract.set(e.get()), 1) << c.where();
    // In extract-only mode the context reports the digest's size, which is also the only length it
    // will derive. The test therefore needs no table of digest sizes.
    const std::string prk_hex = extract.derive(EVP_KDF_CTX_get_kdf_size(extract.get()));
    // A refused derive must stop the test here. Otherwise an invalid case would seem to be
    // rejected properly when in fact nothing had been derived.
    ASSERT_NE(prk_hex, "") << c.where();
    const Bytes prk = unhex(prk_hex);

    // One wrong expansion is enough to make the case invalid. Mismatches are therefore collected,
    // and the verdict is compared once with the Valid field after the loop.
    bool all_match = true;
    const int expansions = std::stoi(c["Expansions"]);
    ASSERT_GT(expansions, 0) << c.where();
    for (int i = 1; i <= expansions; ++i) {
      const std::string want = c["DKM" + std::to_string(i)];
      const Bytes info = unhex(c["FixedInfo" + std::to_string(i)]);
      Kdf expand("HKDF");
      Params x;
      x.text(KRVN_KDF_PARAM_DIGEST, digest).text(KRVN_KDF_PARAM_MODE, "EXPAND_ONLY");
      x.bytes(KRVN_KDF_PARAM_KEY, prk).bytes(KRVN_KDF_PARAM_INFO, info);
      ASSERT_EQ(expand.set(x.get()), 1) << c.where();
      const std::string got = expand.derive(want.size() / 2);
      ASSERT_NE(got, "") << c.where() << " expansion " << i;
      if (got != want) all_match = false;
    }
    EXPECT_EQ(all_match, c["Valid"] == "1") << c.where();
  }
}

// A context ready to derive with SHA-256 in the given mode.
void prime(Kdf &kdf, const std::string &mode, const Bytes &key) {
  // Only digest, mode and key are set. Salt and info keep whatever the context holds, so tests can
  // add them afterwards or call this again to change the mode.
  const std::string digest = "SHA256";
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, digest).text(KRVN_KDF_PARAM_MODE, mode).bytes(KRVN_KDF_PARAM_KEY, key);
  ASSERT_EQ(kdf.set(p.get()), 1);
}

TEST(Hkdf, OutputLimitsOfEachMode) {
  const Bytes key(32, 0x0b);
  {
    Kdf kdf("HKDF");
    prime(kdf, "EXTRACT_ONLY", key);
    ERR_clear_error();
    // SHA-256 extraction yields 32 bytes, and a buffer of 31 is refused instead of being given a
    // cut key.
    EXPECT_EQ(kdf.derive(31), "");
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_WRONG_OUTPUT_BUFFER_SIZE);
    EXPECT_EQ(kdf.derive(32).size(), 64u);
  }
  for (const char *mode : {"EXTRACT_AND_EXPAND", "EXPAND_ONLY"}) {
    Kdf kdf("HKDF");
    prime(kdf, mode, key);
    // HKDF numbers its blocks with a single byte that starts at 1, so at most 255 blocks exist:
    // 255 * 32 = 8160 bytes with SHA-256. One byte more is refused, and the context still derives
    // normally after that.
    EXPECT_EQ(kdf.derive(255 * 32).size(), 2u * 255 * 32) << mode;
    EXPECT_EQ(kdf.derive(255 * 32 + 1), "") << mode;
    EXPECT_EQ(kdf.derive(1).size(), 2u) << mode;
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(0), "") << mode;
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_KEY_LENGTH);
  }
}

TEST(Hkdf, ModeByNameInAnyCaseOrByNumber) {
  const Bytes key(32, 7);
  Kdf by_name("HKDF"), by_number("HKDF");
  prime(by_name, "expand_only", key);
  // Number 2 stands for the same mode as the name EXPAND_ONLY, which the equal outputs below
  // confirm.
  int two = 2;
  Params n;
  n.text(KRVN_KDF_PARAM_DIGEST, "SHA256").integer(KRVN_KDF_PARAM_MODE, &two).bytes(KRVN_KDF_PARAM_KEY, key);
  ASSERT_EQ(by_number.set(n.get()), 1);
  const std::string expanded = by_name.derive(40);
  EXPECT_EQ(expanded, by_number.derive(40));
  Kdf both("HKDF");
  prime(both, "EXTRACT_AND_EXPAND", key);
  // The key was taken as a pseudorandom key, not extracted.
  EXPECT_NE(expanded, both.derive(40));

  // The valid numbers are 0 to 2, and these two lie just outside at either end.
  for (int bad : {3, -1}) {
    Params p;
    p.integer(KRVN_KDF_PARAM_MODE, &bad);
    ERR_clear_error();
    EXPECT_EQ(by_number.set(p.get()), 0) << bad;
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_MODE) << bad;
  }
  Params text;
  // This is the beginning of a valid name, and names must match in full.
  text.text(KRVN_KDF_PARAM_MODE, "EXPAND");
  EXPECT_EQ(by_number.set(text.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_MODE);
  EXPECT_EQ(by_number.derive(40),
            expanded);  // a refused mode leaves the old one
}

TEST(Hkdf, InfoPartsJoinInOrderUpToTheLimit) {
  const Bytes key(32, 1), ab = {0xa1, 0xa2}, cd = {0xc3, 0xc4}, abcd = {0xa1, 0xa2, 0xc3, 0xc4};
  Kdf two("HKDF"), one("HKDF");
  prime(two, "EXTRACT_AND_EXPAND", key);
  prime(one, "EXTRACT_AND_EXPAND", key);
  Params parts, whole;
  parts.bytes(KRVN_KDF_PARAM_INFO, ab).bytes(KRVN_KDF_PARAM_INFO, cd);
  whole.bytes(KRVN_KDF_PARAM_INFO, abcd);
  // The two info records arrive in a single set call and are joined as a1 a2 then c3 c4. Equal
  // output from the context given all four bytes at once proves both the joining and the order.
  ASSERT_EQ(two.set(parts.get()), 1);
  ASSERT_EQ(one.set(whole.get()), 1);
  EXPECT_EQ(two.derive(42), one.derive(42));

  // The info reads back whole.
  unsigned char back[8] = {};
  // The buffer is larger than the info on purpose, and return_size tells how many of its bytes
  // were filled.
  KRVN_PARAM get[] = {KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_INFO, back, sizeof back),
                      KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_KDF_CTX_get_params(two.get(), get), 1);
  EXPECT_EQ(qtest::hex(back, get[0].return_size), "a1a2c3c4");

  // Two halves make 32768 bytes, the most that is accepted. The second pair makes 32769 and is
  // refused, so the limit applies to the joined length and not to each record.
  const Bytes half(16384, 0x55), over(16385, 0x55);
  Params at_limit, above;
  at_limit.bytes(KRVN_KDF_PARAM_INFO, half).bytes(KRVN_KDF_PARAM_INFO, half);
  above.bytes(KRVN_KDF_PARAM_INFO, half).bytes(KRVN_KDF_PARAM_INFO, over);
  EXPECT_EQ(one.set(at_limit.get()), 1);
  EXPECT_EQ(one.set(above.get()), 0);
}

TEST(Hkdf, EmptySaltKeepsTheStoredOne) {
  const Bytes key(22, 0x0b), salt = unhex("000102030405060708090a0b0c"), empty;
  Kdf kdf("HKDF"), plain("HKDF");
  prime(kdf, "EXTRACT_ONLY", key);
  prime(plain, "EXTRACT_ONLY", key);
  // Sending a salt of no bytes does not clear the one already set, so the output stays the same.
  // The context that never had a salt must differ, or the equality would also hold if salts were
  // ignored.
  Params with_salt, no_bytes;
  with_salt.bytes(KRVN_KDF_PARAM_SALT, salt);
  no_bytes.bytes(KRVN_KDF_PARAM_SALT, empty);
  ASSERT_EQ(kdf.set(with_salt.get()), 1);
  const std::string salted = kdf.derive(32);
  ASSERT_EQ(kdf.set(no_bytes.get()), 1);
  EXPECT_EQ(kdf.derive(32), salted);
  EXPECT_NE(plain.derive(32), salted);
}

TEST(Hkdf, SizeFollowsTheMode) {
  Kdf kdf("HKDF");
  // A context that has not been given a mode reports no fixed size, as the expanding modes do.
  // Only extraction has one, and it follows the latest mode set.
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 0xFFFFFFFFu);
  prime(kdf, "EXTRACT_ONLY", Bytes(4, 1));
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 32u);
  prime(kdf, "EXPAND_ONLY", Bytes(4, 1));
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 0xFFFFFFFFu);
  Kdf bare("HKDF");
  // Mode 1 is extraction alone. Its size is that of the digest, so without a digest the query
  // returns 0 and leaves an error.
  int one = 1;
  Params p;
  p.integer(KRVN_KDF_PARAM_MODE, &one);
  ASSERT_EQ(bare.set(p.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(bare.get()),
            0u);  // extract size without a digest
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_MESSAGE_DIGEST);
}

TEST(Hkdf, RefusesWhatItCannotUse) {
  Kdf kdf("HKDF");
  ERR_clear_error();
  // The digest is checked before the key, so the first missing input is reported, and the next one
  // only once a digest is set.
  EXPECT_EQ(kdf.derive(16), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_MESSAGE_DIGEST);
  Params d;
  d.text(KRVN_KDF_PARAM_DIGEST, "SHA256");
  ASSERT_EQ(kdf.set(d.get()), 1);
  EXPECT_EQ(kdf.derive(16), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_KEY);
  Params xof;
  // SHAKE256 has no fixed output length, and the set call already refuses it, before any derive.
  xof.text(KRVN_KDF_PARAM_DIGEST, "SHAKE256");
  EXPECT_EQ(kdf.set(xof.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_XOF_DIGESTS_NOT_ALLOWED);
}

TEST(Hkdf, CopyKeepsAndResetForgets) {
  Kdf kdf("HKDF");
  prime(kdf, "EXTRACT_AND_EXPAND", Bytes(20, 3));
  Params info;
  const Bytes i = {1, 2, 3};
  info.bytes(KRVN_KDF_PARAM_INFO, i);
  ASSERT_EQ(kdf.set(info.get()), 1);
  const std::string want = kdf.derive(50);
  // The copy is taken before the reset and must not share state with its source. It still gives
  // the full output after the source has forgotten its key and info.
  EVP_KDF_CTX *copy = EVP_KDF_CTX_dup(kdf.get());
  ASSERT_NE(copy, nullptr);
  EVP_KDF_CTX_reset(kdf.get());
  EXPECT_EQ(kdf.derive(50), "");  // nothing left after the reset
  // The copy is a bare context outside the Kdf helper, so it is derived into a plain buffer and
  // turned into hex by hand.
  unsigned char out[50];
  ASSERT_EQ(EVP_KDF_derive(copy, out, sizeof out, nullptr), 1);
  EXPECT_EQ(qtest::hex(out, sizeof out), want);
  EVP_KDF_CTX_free(copy);
}

}  // namespace
