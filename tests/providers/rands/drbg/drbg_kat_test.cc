// The SP 800-90A known answers of NIST's validation cases: each generator
// chained under a "TEST-RAND" that hands out exactly the case's entropy
// and nonce, instantiated, reseeded (or reseeding on every generate with
// prediction resistance) and run twice; the second output is the answer.
#include <gtest/gtest.h>

#include "tests/support/kat_file.h"
#include "drbg_support.h"

namespace {

using drbgtest::Bytes;
using drbgtest::Rand;
using drbgtest::TestParent;

// Runs each case of the file on a new parent and instance. ASSERT leaves the whole function, so
// the first case that fails a step ends the file, while a wrong answer only marks its case and the
// loop goes on.
void run_file(const char *file, const KRVN_DISPATCH *table, const char *mech) {
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR "/providers_drbg/") + file)) {
    SCOPED_TRACE(c.where());
    const Bytes entropy = qtest::unhex(c["Entropy"]), nonce = qtest::unhex(c["Nonce"]);
    const Bytes pers = qtest::unhex(c["Pers"]), out = qtest::unhex(c["Out"]);
    const Bytes adin1 = qtest::unhex(c["Addin1"]), adin2 = qtest::unhex(c["Addin2"]);
    const int pr = std::stoi(c["PR"]);
    const std::string prim = c["Primitive"];
    TestParent parent(256, &entropy, &nonce);
    Rand drbg(table, &parent);
    ASSERT_NE(drbg.get(), nullptr);

    // Cases without a DF field run with 0; the value is only passed on for the CTR mechanism.
    int use_df = c.has("DF") ? std::stoi(c["DF"]) : 0;
    std::vector<KRVN_PARAM> params;
    if (std::string(mech) == "CTR") {
      params = {drbgtest::utf8(KRVN_DRBG_PARAM_CIPHER, prim.c_str()),
                KRVN_PARAM_construct_int(KRVN_DRBG_PARAM_USE_DF, &use_df)};
    } else {
      params = {drbgtest::utf8(KRVN_DRBG_PARAM_DIGEST, prim.c_str())};
      if (std::string(mech) == "HMAC") params.push_back(drbgtest::utf8(KRVN_DRBG_PARAM_MAC, "HMAC"));
    }
    // Instantiate gets a bare pointer to the array, so the end entry must come last, after the
    // optional MAC.
    params.push_back(drbgtest::end());
    ASSERT_EQ(drbg.instantiate(0, pr, &pers, params.data()), 1);

    // Without prediction resistance the case has one explicit reseed. The parent must hold the
    // reseed entropy before it, or the instance would be seeded again with the first value.
    if (!pr) {
      parent.entropy(qtest::unhex(c["EntropyReseed"]));
      const Bytes adin = qtest::unhex(c["AddinReseed"]);
      ASSERT_EQ(drbg.reseed(0, nullptr, &adin), 1);
    }
    Bytes got(out.size());
    // With prediction resistance the generate itself reseeds from the parent, so each of the two
    // calls needs its own entropy put in place just before it.
    if (pr) parent.entropy(qtest::unhex(c["Entropy1"]));
    ASSERT_EQ(drbg.generate(got, pr, &adin1), 1);
    if (pr) parent.entropy(qtest::unhex(c["Entropy2"]));
    // Overwrites the first output. That one is not compared, but it must be made at full length
    // with its own additional input, because it moves the state on which the answer depends.
    ASSERT_EQ(drbg.generate(got, pr, &adin2), 1);
    EXPECT_EQ(qtest::hex(got.data(), got.size()), c["Out"]);
  }
}

TEST(DrbgKat, CtrDrbgAesWithAndWithoutDerivationFunction) {
  run_file("ctr_drbg.txt", krvn_drbg_ctr_functions, "CTR");
}
TEST(DrbgKat, HashDrbg) { run_file("hash_drbg.txt", krvn_drbg_hash_functions, "HASH"); }
TEST(DrbgKat, HmacDrbg) { run_file("hmac_drbg.txt", krvn_drbg_hmac_functions, "HMAC"); }

}  // namespace
