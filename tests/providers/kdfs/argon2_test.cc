// Argon2d, Argon2i and Argon2id through the envelope: the RFC 9106
// examples, the limits of the set call and what the derive checks, the
// tag length following the output, and the forgetting of secrets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;

const Bytes kPass(32, 0x01), kSalt(16, 0x02);

// Small costs: 32 blocks, one pass, one lane.
void key(Kdf &kdf, uint64_t memcost = 32, uint64_t lanes = 1) {
  // The parameters are given the addresses of iter and of the two arguments, so all three must
  // live until the set call below. A failed assertion here leaves only this helper, and the
  // calling test runs on.
  uint64_t iter = 1;
  Params p;
  p.bytes(KRVN_KDF_PARAM_PASSWORD, kPass).bytes(KRVN_KDF_PARAM_SALT, kSalt);
  p.uint64(KRVN_KDF_PARAM_ITER, &iter).uint64(KRVN_KDF_PARAM_ARGON2_MEMCOST, &memcost);
  p.uint64(KRVN_KDF_PARAM_ARGON2_LANES, &lanes);
  ASSERT_EQ(kdf.set(p.get()), 1);
}

// Sends one number as a 64-bit value and hands back the raw result, so that a test can expect
// either acceptance or refusal. Nothing else in the context is touched, which lets it follow key()
// to change a single setting.
int set_u(Kdf &kdf, const char *name, uint64_t v) {
  Params p;
  p.uint64(name, &v);
  return kdf.set(p.get());
}

// The one error left by the failed call: its reason and its text.
std::pair<int, std::string> last_error() {
  const auto errs = qtest::drain_errors();
  // With no error recorded the reason is 0, so a comparison with a real reason fails cleanly
  // instead of reading the back of an empty list.
  if (errs.empty()) return {0, ""};
  return {ERR_GET_REASON(errs.back().code), errs.back().data};
}

// Secret and associated data are set here as well, which the other tests leave out. Tags are
// compared as hex text, so the length to derive is half the number of digits.
TEST(Argon2, RfcExamples) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/argon2_rfc9106.txt")) {
    Kdf kdf(c["Type"].c_str());
    uint64_t mem = std::stoull(c["Memory"]), iter = std::stoull(c["Passes"]), lanes = std::stoull(c["Lanes"]);
    const Bytes pass = qtest::unhex(c["Password"]), salt = qtest::unhex(c["Salt"]);
    const Bytes secret = qtest::unhex(c["Secret"]), ad = qtest::unhex(c["AD"]);
    Params p;
    p.bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt);
    p.bytes(KRVN_KDF_PARAM_SECRET, secret).bytes(KRVN_KDF_PARAM_ARGON2_AD, ad);
    p.uint64(KRVN_KDF_PARAM_ARGON2_MEMCOST, &mem).uint64(KRVN_KDF_PARAM_ITER, &iter);
    p.uint64(KRVN_KDF_PARAM_ARGON2_LANES, &lanes);
    ASSERT_EQ(kdf.set(p.get()), 1) << c.where();
    EXPECT_EQ(kdf.derive(c["Tag"].size() / 2), c["Tag"]) << c.where();
  }
}

TEST(Argon2, SetCallLimits) {
  struct Case {
    const char *name;
    uint64_t value;
    // Zero means that only the refusal is checked and the reason is left open.
    int reason;
  } cases[] = {
      {KRVN_KDF_PARAM_SIZE, 3, PROV_R_INVALID_OUTPUT_LENGTH},
      {KRVN_KDF_PARAM_ITER, 0, PROV_R_INVALID_ITERATION_COUNT},
      {KRVN_KDF_PARAM_THREADS, 0, PROV_R_INVALID_THREAD_POOL_SIZE},
      {KRVN_KDF_PARAM_THREADS, 16777216, PROV_R_INVALID_THREAD_POOL_SIZE},
      {KRVN_KDF_PARAM_ARGON2_LANES, 0, PROV_R_FAILED_TO_SET_PARAMETER},
      {KRVN_KDF_PARAM_ARGON2_LANES, 16777216, PROV_R_FAILED_TO_SET_PARAMETER},
      {KRVN_KDF_PARAM_ARGON2_MEMCOST, 7, PROV_R_INVALID_MEMORY_SIZE},
      {KRVN_KDF_PARAM_ARGON2_VERSION, 18, PROV_R_INVALID_MODE},
      {KRVN_KDF_PARAM_ITER, uint64_t{1} << 32, 0},  // no 32-bit reading
  };
  // One context serves all the cases. Errors are cleared before each set call so that the reason
  // read afterwards belongs to that case.
  Kdf kdf("ARGON2ID");
  for (const Case &c : cases) {
    ERR_clear_error();
    EXPECT_EQ(set_u(kdf, c.name, c.value), 0) << c.name << " " << c.value;
    if (c.reason != 0) {
      EXPECT_EQ(last_error().first, c.reason) << c.name << " " << c.value;
    }
  }
  // These are the accepted neighbours of the refused values: a tag of 4 bytes where 3 failed, and
  // 16777215, which is 2^24 - 1, where 2^24 failed. Versions 16 and 19 are 0x10 and 0x13, the two
  // that Argon2 defines.
  EXPECT_EQ(set_u(kdf, KRVN_KDF_PARAM_SIZE, 4), 1);
  EXPECT_EQ(set_u(kdf, KRVN_KDF_PARAM_THREADS, 16777215), 1);
  EXPECT_EQ(set_u(kdf, KRVN_KDF_PARAM_ARGON2_LANES, 16777215), 1);
  EXPECT_EQ(set_u(kdf, KRVN_KDF_PARAM_ARGON2_VERSION, 16), 1);
  EXPECT_EQ(set_u(kdf, KRVN_KDF_PARAM_ARGON2_VERSION, 19), 1);
}

TEST(Argon2, DeriveChecks) {
  {
    Kdf kdf("ARGON2I");
    key(kdf);
    // The set call accepts two threads, since its own limits are only zero and 2^24. The refusal
    // comes from the derive, with a text that names the number asked for.
    ASSERT_EQ(set_u(kdf, KRVN_KDF_PARAM_THREADS, 2), 1);
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(32), "");
    EXPECT_EQ(last_error(), std::make_pair(PROV_R_INVALID_THREAD_POOL_SIZE,
                                           std::string("requested 2 threads, single-threaded mode supported only")));
  }
  {
    Kdf kdf("ARGON2D");
    // Argon2 needs eight blocks for each lane, so four lanes need 32 and 16 are too few. The set
    // call still takes 16, because it checks only against the fixed minimum of 8. The relation to
    // the lanes is checked by the derive.
    key(kdf, 16, 4);
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(32), "");
    EXPECT_EQ(last_error().first, PROV_R_INVALID_MEMORY_SIZE);
  }
  {
    // A short salt is refused and none is left.
    Kdf kdf("ARGON2ID");
    key(kdf);
    // Argon2 salts have at least 8 bytes. The context already holds the 16-byte salt from key(),
    // so the missing-salt error below shows that the refused call dropped the old salt too, and
    // that no derive can quietly go on with it.
    const Bytes short_salt(7, 0x02);
    Params p;
    p.bytes(KRVN_KDF_PARAM_SALT, short_salt);
    ERR_clear_error();
    EXPECT_EQ(kdf.set(p.get()), 0);
    EXPECT_EQ(last_error().first, PROV_R_INVALID_SALT_LENGTH);
    EXPECT_EQ(kdf.derive(32), "");
    EXPECT_EQ(last_error().first, PROV_R_MISSING_SALT);
  }
  {
    // The output sets the tag length unless the array names one.
    Kdf kdf("ARGON2ID");
    key(kdf);
    // The array asks for a 64-byte tag but the buffer has 32 bytes, so the derive refuses. The
    // later calls pass no array, and they show that the 64 does not stick: 32 and 4 bytes work
    // again, and 3 is below the minimum of 4.
    uint64_t size = 64;
    Params p;
    p.uint64(KRVN_KDF_PARAM_SIZE, &size);
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(32, p.get()), "");
    EXPECT_EQ(last_error().first, PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    EXPECT_NE(kdf.derive(32), "");
    EXPECT_NE(kdf.derive(4), "");
    EXPECT_EQ(kdf.derive(3), "");
    EXPECT_EQ(last_error().first, PROV_R_INVALID_OUTPUT_LENGTH);
  }
}

// The tag length is hashed into H0, so a shorter tag is no prefix of a longer.
TEST(Argon2, TagLengthsAndMemoryRounding) {
  Kdf kdf("ARGON2ID");
  key(kdf);
  std::string prev;
  // 64 and 65 lie on either side of the point where Argon2's final hash changes from a single
  // BLAKE2b call to a chain of them, and 1000 needs a long chain.
  for (size_t len : {4u, 64u, 65u, 1000u}) {
    const std::string tag = kdf.derive(len);
    // Derived tags come back as hex, two digits a byte. The exact size also rules out an empty
    // result, which would differ from prev and so pass the check below.
    ASSERT_EQ(tag.size(), 2 * len) << len;
    if (!prev.empty()) {
      EXPECT_NE(tag.substr(0, prev.size()), prev) << len;
    }
    prev = tag;
  }
  // 33 blocks over 4 lanes is rounded down to 32 blocks, but m_cost itself
  // is part of H0.
  Kdf a("ARGON2D"), b("ARGON2D");
  // By the formula, 33 blocks over 4 lanes give 16 * (33 / 16) = 32 blocks, the same memory as the
  // second context uses.
  key(a, 33, 4);
  key(b, 32, 4);
  const std::string ta = a.derive(32), tb = b.derive(32);
  // Both sizes are checked first, because a failed derive returns an empty string and would
  // satisfy the inequality by itself.
  EXPECT_EQ(ta.size(), 64u);
  EXPECT_EQ(tb.size(), 64u);
  EXPECT_NE(ta, tb);
}

// Version 16 overwrites a block in the second and later passes, while version 19 XORs the new
// value into the old one. All four contexts start with one pass from key(), and two of them are
// then raised to two.
TEST(Argon2, VersionSixteenOverwritesInLaterPasses) {
  Kdf v13("ARGON2D"), v10("ARGON2D"), v10_one_pass("ARGON2D"), v13_one_pass("ARGON2D");
  for (Kdf *k : {&v13, &v10, &v10_one_pass, &v13_one_pass}) key(*k);
  ASSERT_EQ(set_u(v13, KRVN_KDF_PARAM_ITER, 2), 1);
  ASSERT_EQ(set_u(v10, KRVN_KDF_PARAM_ITER, 2), 1);
  ASSERT_EQ(set_u(v10, KRVN_KDF_PARAM_ARGON2_VERSION, 16), 1);
  ASSERT_EQ(set_u(v10_one_pass, KRVN_KDF_PARAM_ARGON2_VERSION, 16), 1);
  const std::string a = v13.derive(32), b = v10.derive(32);
  ASSERT_EQ(a.size(), 64u);
  ASSERT_EQ(b.size(), 64u);
  EXPECT_NE(a, b);
  // One pass has nothing to overwrite; only the version in H0 differs.
  EXPECT_NE(v10_one_pass.derive(32), v13_one_pass.derive(32));
}

// The uncleaned context shows that repeated derives normally agree. The cleaned one gives the same
// tag once. Its second derive may be refused or may give another tag, and the last check accepts
// both.
TEST(Argon2, EarlyCleanForgetsThePassword) {
  Kdf kept("ARGON2ID"), cleaned("ARGON2ID");
  key(kept);
  key(cleaned);
  ASSERT_EQ(set_u(cleaned, KRVN_KDF_PARAM_EARLY_CLEAN, 1), 1);
  const std::string first = kept.derive(32);
  EXPECT_EQ(kept.derive(32), first);
  EXPECT_EQ(cleaned.derive(32), first);
  EXPECT_NE(cleaned.derive(32), first);
}

TEST(Argon2, SizeResetAndCopy) {
  Kdf kdf("ARGON2I");
  uint32_t size = 0;
  KRVN_PARAM get[] = {KRVN_PARAM_construct_uint32(KRVN_KDF_PARAM_SIZE, &size), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_KDF_CTX_get_params(kdf.get(), get), 1);
  // A new context has no tag length of its own and reports the largest 32-bit value, 2^32 - 1.
  EXPECT_EQ(size, 4294967295u);
  key(kdf);
  const std::string tag = kdf.derive(32);
  EXPECT_EQ(kdf.derive_from_copy(32), tag);
  // The reset drops what key() had set, so the derive stops at the missing salt. Setting the same
  // inputs again must bring back the same tag, which shows that nothing from the first use
  // lingers.
  EVP_KDF_CTX_reset(kdf.get());
  ERR_clear_error();
  EXPECT_EQ(kdf.derive(32), "");
  EXPECT_EQ(last_error().first, PROV_R_MISSING_SALT);
  key(kdf);
  EXPECT_EQ(kdf.derive(32), tag);
}

}  // namespace
