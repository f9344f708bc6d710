// scrypt through the envelope and its one-call form: the RFC 7914
// examples, the cost rules of the set call, the memory checks (the
// 2^(16 r) bound on N, the ceiling), copies, and the one-call form's own
// rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "include/korvane/evperr.h"
#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

struct Costs {
  uint64_t n, r, p, maxmem;
};

// A context keyed with password, salt and costs (maxmem 0 leaves the
// default ceiling).
void key(Kdf &kdf, const Bytes &pass, const Bytes &salt, Costs c) {
  Params p;
  p.bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt);
  p.uint64(KRVN_KDF_PARAM_SCRYPT_N, &c.n).uint64(KRVN_KDF_PARAM_SCRYPT_R, &c.r).uint64(KRVN_KDF_PARAM_SCRYPT_P, &c.p);
  if (c.maxmem != 0) p.uint64(KRVN_KDF_PARAM_SCRYPT_MAXMEM, &c.maxmem);
  ASSERT_EQ(kdf.set(p.get()), 1);
}

TEST(Scrypt, RfcExamplesThroughBothForms) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/scrypt_rfc7914.txt")) {
    const uint64_t n = std::stoull(c["N"]), r = std::stoull(c["r"]), p = std::stoull(c["p"]);
#if defined(__powerpc__)
    if (n > 1024) continue;  // the emulated target keeps to the small costs
#endif
    const Bytes pass = text(c["Password"]), salt = text(c["Salt"]);
    Kdf kdf("SCRYPT");
    key(kdf, pass, salt, {n, r, p, 0});
    EXPECT_EQ(kdf.derive(64), c["Key"]) << c.where();
    Bytes out(64);
    ASSERT_EQ(EVP_PBE_scrypt(reinterpret_cast<const char *>(pass.data()), pass.size(), salt.data(), salt.size(), n, r,
                             p, 0, out.data(), out.size()),
              1)
        << c.where();
    EXPECT_EQ(qtest::hex(out.data(), out.size()), c["Key"]) << c.where();
  }
}

TEST(Scrypt, NamesAndCopies) {
  const Bytes pass = text("password"), salt = text("NaCl");
  Kdf by_name("SCRYPT"), by_alias("id-scrypt"), by_oid("1.3.6.1.4.1.11591.4.11");
  key(by_name, pass, salt, {16, 1, 1, 0});
  key(by_alias, pass, salt, {16, 1, 1, 0});
  key(by_oid, pass, salt, {16, 1, 1, 0});
  const std::string want = by_name.derive(32);
  ASSERT_EQ(want.size(), 64u);
  EXPECT_EQ(by_alias.derive(32), want);
  EXPECT_EQ(by_oid.derive(32), want);
  EXPECT_EQ(by_name.derive_from_copy(32), want);
  // A reset forgets the password and salt.
  EVP_KDF_CTX_reset(by_name.get());
  ERR_clear_error();
  EXPECT_EQ(by_name.derive(32), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_PASS);
}

TEST(Scrypt, CostRulesOfTheSetCall) {
  Kdf kdf("SCRYPT");
  for (uint64_t n : {uint64_t{0}, uint64_t{1}, uint64_t{3}, uint64_t{1000}}) {
    Params p;
    p.uint64(KRVN_KDF_PARAM_SCRYPT_N, &n);
    EXPECT_EQ(kdf.set(p.get()), 0) << n;
  }
  uint64_t two = 2, zero = 0;
  Params ok;
  ok.uint64(KRVN_KDF_PARAM_SCRYPT_N, &two);
  EXPECT_EQ(kdf.set(ok.get()), 1);
  for (const char *name : {KRVN_KDF_PARAM_SCRYPT_R, KRVN_KDF_PARAM_SCRYPT_P, KRVN_KDF_PARAM_SCRYPT_MAXMEM}) {
    Params p;
    p.uint64(name, &zero);
    EXPECT_EQ(kdf.set(p.get()), 0) << name;
  }
  ERR_clear_error();
  Params props;
  props.text(KRVN_KDF_PARAM_PROPERTIES, "provider=nowhere");
  EXPECT_EQ(kdf.set(props.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_UNABLE_TO_LOAD_SHA256);
}

// Without an output the derivation only checks the costs.
int check_only(Costs c) {
  Kdf kdf("SCRYPT");
  const Bytes pass = text("p"), salt = text("s");
  key(kdf, pass, salt, c);
  ERR_clear_error();
  return EVP_KDF_derive(kdf.get(), nullptr, 32, nullptr);
}

TEST(Scrypt, MemoryChecks) {
  // N must stay below 2^(16 r).
  EXPECT_EQ(check_only({uint64_t{1} << 16, 1, 1, 0}), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_MEMORY_LIMIT_EXCEEDED);
  EXPECT_EQ(check_only({uint64_t{1} << 15, 1, 1, 0}), 1);
  // B is 128 r p bytes and V, X, T 128 r (N + 2): 1024 + 128 * 8 * 1026.
  const uint64_t need = 128 * 8 * 1 + 128 * 8 * (1024 + 2);
  EXPECT_EQ(check_only({1024, 8, 1, need - 1}), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_MEMORY_LIMIT_EXCEEDED);
  EXPECT_EQ(check_only({1024, 8, 1, need}), 1);
  // p r above 2^30 - 1.
  EXPECT_EQ(check_only({2, 1u << 15, 1u << 15, 0}), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_MEMORY_LIMIT_EXCEEDED);
}

TEST(Scrypt, OneCallRules) {
  unsigned char a[32], b[32];
  // r and p are 32-bit quantities for the one-call form.
  ERR_clear_error();
  EXPECT_EQ(EVP_PBE_scrypt("p", 1, nullptr, 0, 16, uint64_t{1} << 32, 1, 0, a, sizeof a), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_PARAMETER_TOO_LARGE);
  // Null password and salt are the empty ones.
  ASSERT_EQ(EVP_PBE_scrypt(nullptr, 7, nullptr, 3, 16, 1, 1, 0, a, sizeof a), 1);
  ASSERT_EQ(EVP_PBE_scrypt("", 0, reinterpret_cast<const unsigned char *>(""), 0, 16, 1, 1, 0, b, sizeof b), 1);
  EXPECT_EQ(qtest::hex(a, sizeof a), qtest::hex(b, sizeof b));
  // No key: the costs alone are checked. A ceiling of 0 is 32 MiB, which
  // N = 2^15 with r = 8 (32 MiB and more) exceeds and 2^14 does not.
  EXPECT_EQ(EVP_PBE_scrypt(nullptr, 0, nullptr, 0, 1u << 14, 8, 1, 0, nullptr, 0), 1);
  EXPECT_EQ(EVP_PBE_scrypt(nullptr, 0, nullptr, 0, 1u << 15, 8, 1, 0, nullptr, 0), 0);
  EXPECT_EQ(EVP_PBE_scrypt(nullptr, 0, nullptr, 0, 3, 8, 1, 0, nullptr, 0), 0);
}

}  // namespace
