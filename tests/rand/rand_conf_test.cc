// The configuration module "random" and the type-choosing calls: what they
// accept, what they refuse, and that the chain is made from what they set.
#include <gtest/gtest.h>

#include <string>

#include "tests/conf/conf_fixture.h"
#include "include/korvane/conf.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/rand.h"
#include "tests/support/err_records.h"

namespace {

// Runs configuration texts through the module and then asks the context for a generator, since a
// bad type name shows only when the chain is made. Each text names a module section, which in turn
// names the section with the random settings. Failures are recognised by the function that raised
// them, and reading them empties the error queue.
class RandomModule : public qtest::ContextConfTest {
 protected:
  // The reason of the newest error raised by `func`, the queue emptied.
  static int reason_from(const char *func) {
    // Stays 0 when the function raised nothing. A second call for the same failure also gives 0,
    // as the first one drained the queue.
    int reason = 0;
    for (const auto &e : qtest::drain_errors())
      if (e.func == func) reason = ERR_GET_REASON(e.code);
    return reason;
  }
};

// Leads to a section "rnd" that each test adds itself.
const char kHead[] = "korvane_conf=mods\n[mods]\nrandom=rnd\n";

TEST_F(RandomModule, KeysIgnoreCaseAndTheChainIsMadeFromThem) {
  ASSERT_EQ(run(std::string(kHead) + "[rnd]\nRANDOM=CTR-DRBG\nCipher=AES-128-CTR\n"), 1);
  EVP_RAND_CTX *primary = RAND_get0_primary(ctx_);
  ASSERT_NE(primary, nullptr);
  // The strength follows the cipher: 128 for AES-128, against 256 for the default AES-256.
  EXPECT_EQ(EVP_RAND_get_strength(primary), 128u) << "the configured cipher is used";
  // A missing primary counts as strength 0, so the check fails instead of passing null on.
  EXPECT_EQ(RAND_get0_primary(nullptr) != nullptr ? EVP_RAND_get_strength(RAND_get0_primary(nullptr)) : 0u, 256u)
      << "the default context keeps its own";
}

TEST_F(RandomModule, AnUnknownKeyIsNamedAndTheOthersStillApply) {
  EXPECT_LE(run(std::string(kHead) + "[rnd]\nqx_colour=blue\nrandom=QX-NO-SUCH-DRBG\n"), 0);
  bool named = false;
  for (const auto &e : qtest::drain_errors())
    if (e.func == "random_conf_init") {
      EXPECT_EQ(e.code, ERR_PACK(ERR_LIB_CRYPTO, 0, CRYPTO_R_UNKNOWN_NAME_IN_RANDOM_SECTION));
      EXPECT_EQ(e.data, "name=qx_colour, value=blue");
      named = true;
    }
  EXPECT_TRUE(named);
  unsigned char b[4];
  // The type stands after the unknown key in the section. That its bogus name now breaks the draw
  // proves it was still stored.
  EXPECT_EQ(RAND_bytes_ex(ctx_, b, sizeof b, 0), 0);
  EXPECT_EQ(reason_from("rand_new_drbg"), RAND_R_UNABLE_TO_FETCH_DRBG);
}

TEST_F(RandomModule, AMissingSectionIsReported) {
  EXPECT_LE(run("korvane_conf=mods\n[mods]\nrandom=nowhere\n"), 0);
  EXPECT_EQ(reason_from("random_conf_init"), CRYPTO_R_RANDOM_SECTION_ERROR);
}

TEST_F(RandomModule, AFailedPrimaryLeavesTheTypeOpenToChange) {
  // Setting a type only stores the name, so even an unknown one is accepted here and fails at the
  // first use.
  ASSERT_EQ(RAND_set_DRBG_type(ctx_, "QX-NO-SUCH-DRBG", nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(RAND_get0_primary(ctx_), nullptr);
  EXPECT_EQ(reason_from("rand_new_drbg"), RAND_R_UNABLE_TO_FETCH_DRBG);
  // Allowed because no primary was made; after a successful one this call would be refused. Null
  // for the name returns to the default type.
  ASSERT_EQ(RAND_set_DRBG_type(ctx_, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_NE(RAND_get0_primary(ctx_), nullptr) << "the default type serves at the next try";
}

}  // namespace
