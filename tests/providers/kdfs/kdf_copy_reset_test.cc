// Copies and resets of every derivation the default and legacy providers
// offer, one row each: a copy taken after the set call and before any
// derivation derives what the original does, and goes on deriving once the
// original is freed; a reset context is a fresh one again, defaults and
// all, whatever it was set to or derived before.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "include/korvane/provider.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Params;

// One parameter of a row: a text, bytes (as hex, as the letters of a text,
// or one byte repeated), or a number.
struct Setting {
  enum Kind { kText, kHex, kLetters, kRepeat, kU64, kInt } kind;
  const char *key;
  const char *value;
  uint64_t n;
  unsigned char byte;
};

Setting text(const char *key, const char *v) { return {Setting::kText, key, v, 0, 0}; }
Setting hex(const char *key, const char *v) { return {Setting::kHex, key, v, 0, 0}; }
Setting letters(const char *key, const char *v) { return {Setting::kLetters, key, v, 0, 0}; }
Setting repeat(const char *key, unsigned char byte, uint64_t count) {
  return {Setting::kRepeat, key, nullptr, count, byte};
}
Setting u64(const char *key, uint64_t v) { return {Setting::kU64, key, nullptr, v, 0}; }
Setting integer(const char *key, int v) { return {Setting::kInt, key, nullptr, static_cast<uint64_t>(v), 0}; }

struct Row {
  const char *name;
  const char *properties;
  std::vector<Setting> set;
  size_t len;
  // The known answer of those parameters, where they are a published
  // example; otherwise a fresh context set alike is the reference.
  const char *want;
  // Settings the row's parameters leave alone and a reset must forget.
  std::vector<Setting> upset;
};

void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

// The settings as one array, set on the context.
int apply(EVP_KDF_CTX *ctx, const std::vector<Setting> &settings) {
  std::deque<Bytes> bytes;  // stay put as they grow, as the array points at them
  std::deque<uint64_t> numbers;
  std::deque<int> ints;
  Params p;
  for (const Setting &s : settings) {
    switch (s.kind) {
      case Setting::kText:
        p.text(s.key, s.value);
        break;
      case Setting::kHex:
        p.bytes(s.key, bytes.emplace_back(qtest::unhex(s.value)));
        break;
      case Setting::kLetters:
        p.bytes(s.key, bytes.emplace_back(s.value, s.value + std::strlen(s.value)));
        break;
      case Setting::kRepeat:
        p.bytes(s.key, bytes.emplace_back(s.n, s.byte));
        break;
      case Setting::kU64:
        p.uint64(s.key, &numbers.emplace_back(s.n));
        break;
      case Setting::kInt:
        p.integer(s.key, &ints.emplace_back(static_cast<int>(s.n)));
        break;
    }
  }
  return EVP_KDF_CTX_set_params(ctx, p.get());
}

// RFC 9106's example inputs, shared by its three variants; two threads
// left behind would be refused.
const std::vector<Setting> kArgon2 = {
    repeat(KRVN_KDF_PARAM_PASSWORD, 0x01, 32), repeat(KRVN_KDF_PARAM_SALT, 0x02, 16),
    repeat(KRVN_KDF_PARAM_SECRET, 0x03, 8),    repeat(KRVN_KDF_PARAM_ARGON2_AD, 0x04, 12),
    u64(KRVN_KDF_PARAM_ARGON2_MEMCOST, 32),    u64(KRVN_KDF_PARAM_ITER, 3),
    u64(KRVN_KDF_PARAM_ARGON2_LANES, 4)};
const std::vector<Setting> kTwoThreads = {u64(KRVN_KDF_PARAM_THREADS, 2)};

const Row kRows[] = {
    // RFC 5869 A.1; extract only would refuse 42 bytes of SHA-256.
    {"HKDF",
     "provider=default",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA256"), repeat(KRVN_KDF_PARAM_KEY, 0x0b, 22),
      hex(KRVN_KDF_PARAM_SALT, "000102030405060708090a0b0c"), hex(KRVN_KDF_PARAM_INFO, "f0f1f2f3f4f5f6f7f8f9")},
     42,
     "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865",
     {text(KRVN_KDF_PARAM_MODE, "EXTRACT_ONLY")}},
    {"TLS13-KDF",
     "provider=default",
     {text(KRVN_KDF_PARAM_MODE, "EXPAND_ONLY"), text(KRVN_KDF_PARAM_DIGEST, "SHA256"),
      repeat(KRVN_KDF_PARAM_KEY, 0x11, 32), letters(KRVN_KDF_PARAM_PREFIX, "tls13 "),
      letters(KRVN_KDF_PARAM_LABEL, "key"), repeat(KRVN_KDF_PARAM_DATA, 0x22, 32)},
     16,
     nullptr,
     {}},
    // The hash form; a MAC left behind would switch it to the MAC form.
    {"SSKDF",
     "provider=default",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA256"), repeat(KRVN_KDF_PARAM_SECRET, 0x33, 16),
      letters(KRVN_KDF_PARAM_INFO, "fixed info")},
     40,
     nullptr,
     {text(KRVN_KDF_PARAM_MAC, "HMAC")}},
    // A MAC left behind would make it refuse.
    {"X963KDF",
     "provider=default",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA512"), repeat(KRVN_KDF_PARAM_SECRET, 0x44, 24),
      letters(KRVN_KDF_PARAM_INFO, "shared info")},
     80,
     nullptr,
     {text(KRVN_KDF_PARAM_MAC, "HMAC")}},
    // RFC 6070, two iterations, on the default SHA-1.
    {"PBKDF2",
     "provider=default",
     {letters(KRVN_KDF_PARAM_PASSWORD, "password"), letters(KRVN_KDF_PARAM_SALT, "salt"), u64(KRVN_KDF_PARAM_ITER, 2)},
     20,
     "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA256")}},
    // RFC 7292's classic "smeg" inputs, id 1.
    {"PKCS12KDF",
     "provider=default",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA1"), hex(KRVN_KDF_PARAM_PASSWORD, "0073006d006500670000"),
      hex(KRVN_KDF_PARAM_SALT, "0a58cf64530d823f"), integer("id", 1), u64(KRVN_KDF_PARAM_ITER, 1)},
     24,
     "8aaae6297b6cb04642ab5b077851284eb7128f1a2a7fbca3",
     {}},
    {"SSHKDF",
     "provider=default",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA256"), repeat(KRVN_KDF_PARAM_KEY, 0x55, 40),
      repeat(KRVN_KDF_PARAM_SSHKDF_XCGHASH, 0x66, 32), repeat(KRVN_KDF_PARAM_SSHKDF_SESSION_ID, 0x77, 32),
      text(KRVN_KDF_PARAM_SSHKDF_TYPE, "C")},
     48,
     nullptr,
     {}},
    // Seeds add up over set calls, so one left behind would lengthen it.
    {"TLS1-PRF",
     "provider=default",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA256"), repeat(KRVN_KDF_PARAM_SECRET, 0x88, 48),
      letters(KRVN_KDF_PARAM_SEED, "key expansion"), repeat(KRVN_KDF_PARAM_SEED, 0x99, 64)},
     40,
     nullptr,
     {}},
    // The counter is 32 bits wide and L is there unless told otherwise.
    {"KBKDF",
     "provider=default",
     {text(KRVN_KDF_PARAM_MAC, "HMAC"), text(KRVN_KDF_PARAM_DIGEST, "SHA256"), repeat(KRVN_KDF_PARAM_KEY, 0xaa, 32),
      letters(KRVN_KDF_PARAM_SALT, "label"), letters(KRVN_KDF_PARAM_INFO, "context")},
     40,
     nullptr,
     {integer(KRVN_KDF_PARAM_KBKDF_R, 8), integer(KRVN_KDF_PARAM_KBKDF_USE_L, 0)}},
    // The key bits are in the OtherInfo unless told otherwise.
    {"X942KDF-ASN1",
     "provider=default",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA256"), repeat(KRVN_KDF_PARAM_SECRET, 0xbb, 32),
      text(KRVN_KDF_PARAM_CEK_ALG, "AES-128-WRAP")},
     16,
     nullptr,
     {integer(KRVN_KDF_PARAM_X942_USE_KEYBITS, 0)}},
    // RFC 7914's first example; a one-byte memory ceiling left behind
    // would refuse it.
    {"SCRYPT",
     "provider=default",
     {letters(KRVN_KDF_PARAM_PASSWORD, ""), letters(KRVN_KDF_PARAM_SALT, ""), u64(KRVN_KDF_PARAM_SCRYPT_N, 16),
      u64(KRVN_KDF_PARAM_SCRYPT_R, 1), u64(KRVN_KDF_PARAM_SCRYPT_P, 1)},
     64,
     "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
     "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906",
     {u64(KRVN_KDF_PARAM_SCRYPT_MAXMEM, 1)}},
    // RFC 3961 A.3: DK of a Triple-DES key, parity fixed.
    {"KRB5KDF",
     "provider=default",
     {text(KRVN_KDF_PARAM_CIPHER, "DES-EDE3-CBC"),
      hex(KRVN_KDF_PARAM_KEY, "dce06b1f64c857a11c3db57c51899b2cc1791008ce973b92"),
      hex(KRVN_KDF_PARAM_CONSTANT, "0000000155")},
     24,
     "925179d04591a79b5d3192c4a7e9c289b049c71f6ee604cd",
     {}},
    // A generator: each derivation goes on from the last.
    {"HMAC-DRBG-KDF",
     "provider=default",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA256"), repeat("entropy", 0xcc, 32), repeat("nonce", 0xdd, 16)},
     32,
     nullptr,
     {}},
    {"ARGON2D", "provider=default", kArgon2, 32, "512b391b6f1162975371d30919734294f868e3be3984f3c1a13a4db9fabe4acb",
     kTwoThreads},
    {"ARGON2I", "provider=default", kArgon2, 32, "c814d9d1dc7f37aa13f0d77f2494bda1c8de6b016dd388d29952a4c4672b6ce8",
     kTwoThreads},
    {"ARGON2ID", "provider=default", kArgon2, 32, "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659",
     kTwoThreads},
    {"PBKDF1",
     "provider=legacy",
     {text(KRVN_KDF_PARAM_DIGEST, "SHA1"), letters(KRVN_KDF_PARAM_PASSWORD, "password"),
      hex(KRVN_KDF_PARAM_SALT, "78578e5a5d63cb06"), u64(KRVN_KDF_PARAM_ITER, 10)},
     16,
     nullptr,
     {}},
    // SHA-1 unless told otherwise: SHA-256 would not fit in 20 bytes.
    {"PVKKDF",
     "provider=legacy",
     {letters(KRVN_KDF_PARAM_PASSWORD, "password"), repeat(KRVN_KDF_PARAM_SALT, 0xee, 16)},
     20,
     nullptr,
     {text(KRVN_KDF_PARAM_DIGEST, "SHA256")}},
};

struct CtxFree {
  void operator()(EVP_KDF_CTX *c) const { EVP_KDF_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_KDF_CTX, CtxFree>;

// What one derivation gives: the bytes as hex, or "" and the reason of the
// newest error it left.
struct Outcome {
  std::string hex;
  int reason;
  bool operator==(const Outcome &o) const { return hex == o.hex && reason == o.reason; }
};

std::ostream &operator<<(std::ostream &os, const Outcome &o) {
  return os << (o.hex.empty() ? "failed" : o.hex) << " (reason " << o.reason << ")";
}

Outcome derive(EVP_KDF_CTX *ctx, size_t len) {
  ERR_clear_error();
  Bytes out(len);
  const bool ok = EVP_KDF_derive(ctx, out.data(), len, nullptr) == 1;
  const int reason = qtest::take_last_reason();
  return {ok ? qtest::hex(out.data(), len) : "", reason};
}

// The legacy provider's derivations are fetched from it by property; the
// default provider is loaded for the whole program (default_provider_env).
class KdfCopyReset : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() { legacy_ = KRVN_PROVIDER_load(nullptr, "legacy"); }
  static void TearDownTestSuite() { KRVN_PROVIDER_unload(legacy_); }

  static Ctx fresh() {
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, GetParam().name, GetParam().properties);
    EXPECT_NE(kdf, nullptr);
    Ctx ctx(EVP_KDF_CTX_new(kdf));
    EVP_KDF_free(kdf);
    EXPECT_NE(ctx, nullptr);
    return ctx;
  }
  static Ctx set_up() {
    Ctx ctx = fresh();
    if (ctx != nullptr) {
      EXPECT_EQ(apply(ctx.get(), GetParam().set), 1);
    }
    return ctx;
  }

  // The first two derivations of a fresh context set with the row's
  // parameters; they differ only for a generator.
  void SetUp() override {
    Ctx ctx = set_up();
    ASSERT_NE(ctx, nullptr);
    first_ = derive(ctx.get(), GetParam().len);
    second_ = derive(ctx.get(), GetParam().len);
    ASSERT_FALSE(first_.hex.empty()) << first_;
    ASSERT_FALSE(second_.hex.empty()) << second_;
    if (GetParam().want != nullptr) {
      EXPECT_EQ(first_.hex, GetParam().want);
    }
  }

  Outcome first_, second_;

 private:
  static KRVN_PROVIDER *legacy_;
};

KRVN_PROVIDER *KdfCopyReset::legacy_ = nullptr;

TEST_P(KdfCopyReset, CopyDerivesAlikeAndOutlivesTheOriginal) {
  Ctx original = set_up();
  ASSERT_NE(original, nullptr);
  Ctx copy(EVP_KDF_CTX_dup(original.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(derive(original.get(), GetParam().len), first_);
  EXPECT_EQ(derive(copy.get(), GetParam().len), first_);
  // Whatever the original held is wiped as it is freed, so a copy that
  // shared any of it derives something else or nothing.
  original.reset();
  EXPECT_EQ(derive(copy.get(), GetParam().len), second_);
}

TEST_P(KdfCopyReset, ResetIsAFreshContext) {
  Ctx ctx = set_up();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(derive(ctx.get(), GetParam().len), first_);
  if (!GetParam().upset.empty()) {
    ASSERT_EQ(apply(ctx.get(), GetParam().upset), 1);
    EXPECT_NE(derive(ctx.get(), GetParam().len).hex, first_.hex) << "the upset setting changes nothing";
  }
  EVP_KDF_CTX_reset(ctx.get());
  Ctx unset = fresh();
  ASSERT_NE(unset, nullptr);
  const Outcome refused = derive(unset.get(), GetParam().len);
  EXPECT_TRUE(refused.hex.empty()) << refused;
  EXPECT_EQ(derive(ctx.get(), GetParam().len), refused);
  ASSERT_EQ(apply(ctx.get(), GetParam().set), 1);
  EXPECT_EQ(derive(ctx.get(), GetParam().len), first_);
  EXPECT_EQ(derive(ctx.get(), GetParam().len), second_);
}

std::string row_name(const ::testing::TestParamInfo<Row> &info) {
  std::string name;
  for (const char *c = info.param.name; *c != '\0'; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryKdf, KdfCopyReset, ::testing::ValuesIn(kRows), row_name);

}  // namespace
