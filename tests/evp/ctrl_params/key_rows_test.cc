// Every row of the key-parameter table against legacy RSA (three primes),
// DH, DSA and EC keys, and the typed key getters over them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/evp/ctrl_params_local.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"
#include "recorder_support.h"

namespace {

// The P-256 generator, the public point of the EC key whose scalar is 1.
constexpr const char *kGx = "6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296";
constexpr const char *kGy = "4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5";

// Parses hex into a new number that the caller owns; the set0 calls below take it over, so it is
// then freed with its key. A string that does not parse fails the test but still returns, and the
// result may be null.
BIGNUM *bn(const char *hex) {
  BIGNUM *b = nullptr;
  EXPECT_NE(BN_hex2bn(&b, hex), 0);
  return b;
}

// The values index Keys::pk, so their order must match the types and legacy arrays in the Keys
// constructor.
enum Which { kRsa3, kDhSmall, kDhNamed, kDsa, kEc };

// The legacy keys, made once; EVP_PKEY owns none of them (the built-in key
// methods of these tests have no free function), the suite frees them.
struct Keys {
  RSA *rsa = nullptr;
  DH *dh_small = nullptr;
  DH *dh_named = nullptr;
  DSA *dsa = nullptr;
  EC_KEY *ec = nullptr;
  EVP_PKEY *pk[5] = {};

  Keys() {
    // Numbers only need to be told apart: the steps read, never compute.
    rsa = RSA_new();
    // 0x3E9 is 1001, that is 7 * 11 * 13, the three primes set here. The ten RSA numbers all
    // differ, so a row that reads the wrong field gives a visibly wrong value.
    EXPECT_EQ(RSA_set0_key(rsa, bn("3E9"), bn("11"), bn("1D")), 1);
    EXPECT_EQ(RSA_set0_factors(rsa, bn("7"), bn("B")), 1);
    EXPECT_EQ(RSA_set0_crt_params(rsa, bn("5"), bn("9"), bn("8")), 1);
    BIGNUM *primes[] = {bn("D")};
    BIGNUM *exps[] = {bn("3")};
    BIGNUM *coeffs[] = {bn("A")};
    // The third prime's exponent is read as rsa-exponent3 but its coefficient as rsa-coefficient2,
    // because the first prime has no coefficient: 8 is number 1 and A is number 2. The arrays end
    // with this constructor; only the numbers in them pass to the key.
    EXPECT_EQ(RSA_set0_multi_prime_params(rsa, primes, exps, coeffs, 1), 1);

    dh_small = DH_new();
    // p is 0x17, which fits in one byte, so the public value 8 comes out as the single octet 08
    // when asked for as octets.
    EXPECT_EQ(DH_set0_pqg(dh_small, bn("17"), bn("B"), bn("2")), 1);
    EXPECT_EQ(DH_set0_key_pair(dh_small, bn("8"), bn("3")), 1);
    // Only the group matters here: no key pair is set, and the one case using this key expects the
    // name ffdhe2048.
    dh_named = DH_new_by_nid(1126);
    EXPECT_NE(dh_named, nullptr);

    dsa = DSA_new();
    EXPECT_EQ(DSA_set0_pqg(dsa, bn("17"), bn("B"), bn("4")), 1);
    EXPECT_EQ(DSA_set0_key(dsa, bn("9"), bn("5")), 1);

    ec = EC_KEY_new_by_curve_name(415);
    BIGNUM *one = bn("1");
    EXPECT_EQ(EC_KEY_set_private_scalar(ec, one), 1);
    // Unlike the set0 calls, this setter leaves the number with the caller, so it is freed here.
    BN_free(one);
    // With the scalar 1 the public point is the generator itself, so the expected coordinates are
    // simply kGx and kGy.
    EXPECT_EQ(EC_KEY_set_public_point(ec, EC_GROUP_get0_generator(EC_KEY_get0_ec_group(ec))), 1);

    const int types[] = {EVP_PKEY_RSA, EVP_PKEY_DH, EVP_PKEY_DH, EVP_PKEY_DSA, EVP_PKEY_EC};
    void *legacy[] = {rsa, dh_small, dh_named, dsa, ec};
    for (int i = 0; i < 5; ++i) {
      pk[i] = EVP_PKEY_new();
      EXPECT_EQ(EVP_PKEY_assign(pk[i], types[i], legacy[i]), 1);
    }
  }
  ~Keys() {
    for (EVP_PKEY *p : pk) {
      // Detaching the legacy key first leaves the typed free calls below as its one release and
      // keeps EVP_PKEY_free from reaching it.
      if (p != nullptr) p->pkey = nullptr;
      EVP_PKEY_free(p);
    }
    RSA_free(rsa);
    DH_free(dh_small);
    DH_free(dh_named);
    DSA_free(dsa);
    EC_KEY_free(ec);
  }
};

// One request and its expected outcome. A ret of 1 with a null value is a valid pair: the request
// succeeds though there is nothing to write.
struct KeyCase {
  const char *key;
  uint32_t type;  // of the caller's record
  Which which;
  int ret;  // of the key request
  const char *value;  // hex for numbers and octets, decimal for integers, text; null: nothing written
};

constexpr uint32_t U = KRVN_PARAM_UNSIGNED_INTEGER;
constexpr uint32_t T = KRVN_PARAM_UTF8_STRING;
constexpr uint32_t O = KRVN_PARAM_OCTET_STRING;
constexpr uint32_t I = KRVN_PARAM_INTEGER;

// The compressed form of the point: the prefix is 03 because kGy ends in F5 and so is odd, and
// with the 32 bytes of x that makes 33 octets. It must stay above the table, which stores its
// c_str() pointer while the file's globals are initialised in order.
const std::string kPubEc = std::string("03") + kGx;

// Three results occur: 1 for success, 0 when a known name does not suit the key or the asked type,
// and -2 for a name the table lacks. The three-prime key has factors and exponents up to 3 and
// coefficients up to 2; higher numbers give 0.
const KeyCase kKeyCases[] = {
    {"group", T, kDhNamed, 1, "ffdhe2048"},
    {"group", T, kEc, 1, "prime256v1"},
    {"group", T, kDhSmall, 1, nullptr},  // unnamed parameters: nothing to give
    {"group", T, kRsa3, 0, nullptr},
    {"priv", U, kDhSmall, 1, "3"},
    {"priv", U, kEc, 1, "1"},
    {"priv", U, kDsa, 0, nullptr},
    {"priv", O, kEc, 0, nullptr},
    {"pub", U, kDhSmall, 1, "8"},
    {"pub", O, kDhSmall, 1, "08"},  // padded to the length of p
    {"pub", U, kDsa, 1, "9"},
    {"pub", O, kDsa, 0, nullptr},
    {"pub", O, kEc, 1, kPubEc.c_str()},
    {"pub", U, kEc, 0, nullptr},
    {"pub", U, kRsa3, 0, nullptr},
    {"qx", U, kEc, 1, kGx},
    {"qy", U, kEc, 1, kGy},
    {"qx", U, kRsa3, 0, nullptr},
    {"p", U, kDsa, 1, "17"},
    {"p", U, kDhSmall, 1, "17"},
    {"p", U, kRsa3, 0, nullptr},
    {"g", U, kDsa, 1, "4"},
    {"g", U, kDhSmall, 1, "2"},
    {"q", U, kDsa, 1, "B"},
    {"q", U, kDhSmall, 1, "B"},
    {"q", U, kEc, 0, nullptr},
    {"n", U, kRsa3, 1, "3E9"},
    {"e", U, kRsa3, 1, "11"},
    {"d", U, kRsa3, 1, "1D"},
    {"n", U, kDsa, 0, nullptr},
    {"rsa-factor1", U, kRsa3, 1, "7"},
    {"rsa-factor2", U, kRsa3, 1, "B"},
    {"rsa-factor3", U, kRsa3, 1, "D"},
    {"rsa-factor4", U, kRsa3, 0, nullptr},
    {"rsa-factor5", U, kRsa3, 0, nullptr},
    {"rsa-factor6", U, kRsa3, 0, nullptr},
    {"rsa-factor7", U, kRsa3, 0, nullptr},
    {"rsa-factor8", U, kRsa3, 0, nullptr},
    {"rsa-factor9", U, kRsa3, 0, nullptr},
    {"rsa-factor10", U, kRsa3, 0, nullptr},
    {"rsa-exponent1", U, kRsa3, 1, "5"},
    {"rsa-exponent2", U, kRsa3, 1, "9"},
    {"rsa-exponent3", U, kRsa3, 1, "3"},
    {"rsa-exponent4", U, kRsa3, 0, nullptr},
    {"rsa-exponent5", U, kRsa3, 0, nullptr},
    {"rsa-exponent6", U, kRsa3, 0, nullptr},
    {"rsa-exponent7", U, kRsa3, 0, nullptr},
    {"rsa-exponent8", U, kRsa3, 0, nullptr},
    {"rsa-exponent9", U, kRsa3, 0, nullptr},
    {"rsa-exponent10", U, kRsa3, 0, nullptr},
    {"rsa-coefficient1", U, kRsa3, 1, "8"},
    {"rsa-coefficient2", U, kRsa3, 1, "A"},
    {"rsa-coefficient3", U, kRsa3, 0, nullptr},
    {"rsa-coefficient4", U, kRsa3, 0, nullptr},
    {"rsa-coefficient5", U, kRsa3, 0, nullptr},
    {"rsa-coefficient6", U, kRsa3, 0, nullptr},
    {"rsa-coefficient7", U, kRsa3, 0, nullptr},
    {"rsa-coefficient8", U, kRsa3, 0, nullptr},
    {"rsa-coefficient9", U, kRsa3, 0, nullptr},
    {"rsa-exponent1", U, kDhSmall, 0, nullptr},
    {"decoded-from-explicit", I, kEc, 1, "0"},
    {"decoded-from-explicit", I, kRsa3, 0, nullptr},
    {"no-such-key", U, kRsa3, -2, nullptr},
};

// The printer works in whole bytes, so 0x3E9 may come back as 03E9 and is cut to 3E9. The last
// digit is kept, so zero stays "0"; a failed conversion gives an empty string.
std::string hex_upper(const BIGNUM *b) {
  char *h = BN_bn2hex(b);
  std::string out = h != nullptr ? h : "";
  KRVN_free(h);
  // Leading zero digits are the printer's, not the value's.
  while (out.size() > 1 && out[0] == '0') out.erase(0, 1);
  return out;
}

// The keys are built once for the suite and shared by its tests, so a test must not change them.
// Clearing the error queue around each test lets a check on the last error see only what that test
// raised.
class KeyRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { keys_ = new Keys; }
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
  static EVP_PKEY *key(Which w) { return keys_->pk[w]; }
  static Keys *keys_;
};
Keys *KeyRows::keys_ = nullptr;

TEST_F(KeyRows, EveryRowAgainstTheLegacyKeys) {
  for (const KeyCase &c : kKeyCases) {
    const std::string what = std::string(c.key) + " of key " + std::to_string(c.which);
    unsigned char buf[128] = {};
    KRVN_PARAM params[2] = {{c.key, c.type, buf, sizeof buf, KRVN_PARAM_NOT_MODIFIED}, KRVN_PARAM_construct_end()};
    // The buffer is wider than an int, so the record is narrowed to an int's size, the width
    // KRVN_PARAM_get_int is to read back.
    if (c.type == I) params[0].data_size = sizeof(int);
    // The translator is called directly because EVP_PKEY_get_params would turn the -2 of an
    // unknown name into 0.
    EXPECT_EQ(evp_pkey_get_params_to_ctrl(key(c.which), params), c.ret) << what;
    if (c.value == nullptr) {
      // The marker set when the record was built must survive, which shows that nothing was
      // written, even where the call returned 1.
      EXPECT_EQ(params[0].return_size, KRVN_PARAM_NOT_MODIFIED) << what;
      continue;
    }
    std::string got;
    if (c.type == U) {
      BIGNUM *b = nullptr;
      ASSERT_EQ(KRVN_PARAM_get_BN(&params[0], &b), 1) << what;
      got = hex_upper(b);
      BN_free(b);
    } else if (c.type == I) {
      // Starts at -1 so that the expected 0 can only come from the record.
      int v = -1;
      ASSERT_EQ(KRVN_PARAM_get_int(&params[0], &v), 1) << what;
      got = std::to_string(v);
    } else if (c.type == O) {
      got = rec::hex(buf, params[0].return_size);
      for (char &ch : got) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    } else {
      got.assign(reinterpret_cast<const char *>(buf), params[0].return_size);
    }
    std::string want = c.value;
    for (char &ch : want) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Names are compared exactly, so the upper-casing meant for hex digits is undone for text.
    if (c.type == T) want = c.value;
    EXPECT_EQ(got, want) << what;
  }
}

// Guards the case list itself: a table row whose name has no case fails here by name. Only names
// are compared, so a new type or key kind under an old name goes unnoticed.
TEST_F(KeyRows, EveryRowOfTheTableIsWalked) {
  for (size_t i = 0; i < krvn::xlate::kEvpPkeyTranslationCount; ++i) {
    const char *name = krvn::xlate::kEvpPkeyTranslations[i].param_key;
    bool found = false;
    for (const KeyCase &c : kKeyCases) found = found || std::strcmp(c.key, name) == 0;
    EXPECT_TRUE(found) << name;
  }
}

TEST_F(KeyRows, RequestsAndTheirAnswers) {
  EXPECT_EQ(evp_pkey_get_params_to_ctrl(key(kRsa3), nullptr), 1);
  KRVN_PARAM empty[] = {KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_get_params(key(kRsa3), empty), 1);
  int v = 0;
  KRVN_PARAM unknown[] = {KRVN_PARAM_construct_int("no-such-key", &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_get_params(key(kRsa3), unknown), 0);
  EXPECT_EQ(EVP_PKEY_get_params(nullptr, empty), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_INVALID_KEY);
  EVP_PKEY *blank = EVP_PKEY_new();
  // A key without a type is refused even for an empty request, which the RSA key above answers
  // with 1.
  EXPECT_EQ(EVP_PKEY_get_params(blank, empty), 0);
  EVP_PKEY_free(blank);
}

TEST_F(KeyRows, TypedGetters) {
  BIGNUM *n = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key(kRsa3), "rsa-factor3", &n), 1);
  EXPECT_EQ(hex_upper(n), "D");
  BN_free(n);
  // Reset so that the check below can show that a failed getter leaves the pointer alone.
  n = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key(kRsa3), "rsa-factor4", &n), 0);
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(EVP_PKEY_get_bn_param(key(kRsa3), nullptr, &n), 0);

  unsigned char pub[65] = {};
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_get_octet_string_param(key(kEc), "pub", pub, sizeof pub, &len), 1);
  // The buffer would hold an uncompressed point of 65 bytes, but the compressed one is given: one
  // prefix byte and 32 of x.
  EXPECT_EQ(len, 33u);
  EXPECT_EQ(pub[0], 0x03);

  char name[16] = {};
  ASSERT_EQ(EVP_PKEY_get_utf8_string_param(key(kEc), "group", name, sizeof name, &len), 1);
  EXPECT_STREQ(name, "prime256v1");
  EXPECT_EQ(len, 10u);
  // Exactly as long as the text: no room for its end.
  char tight[10] = {};
  len = 0;
  EXPECT_EQ(EVP_PKEY_get_utf8_string_param(key(kEc), "group", tight, sizeof tight, &len), 0);
  // The length is reported even though the call failed, so a caller can learn how much room the
  // text needs.
  EXPECT_EQ(len, 10u);

  int explicit_params = -1;
  ASSERT_EQ(EVP_PKEY_get_int_param(key(kEc), "decoded-from-explicit", &explicit_params), 1);
  EXPECT_EQ(explicit_params, 0);
  size_t size = 0;
  // The value 0 would fit a size_t; the request is refused all the same, since this name answers
  // only as a signed integer.
  EXPECT_EQ(EVP_PKEY_get_size_t_param(key(kEc), "decoded-from-explicit", &size), 0);
}

TEST_F(KeyRows, BigNumberLargerThanTheLocalBufferIsAskedForAgain) {
  // 16400 bits: 2050 bytes, past the 2048 the getter offers first.
  RSA *big = RSA_new();
  BIGNUM *n = BN_new();
  // Bits count from 0, so setting bit 16399 makes the number 16400 bits long.
  ASSERT_EQ(BN_set_bit(n, 16399), 1);
  ASSERT_EQ(RSA_set0_key(big, n, bn("3"), nullptr), 1);
  EVP_PKEY *pk = EVP_PKEY_new();
  ASSERT_EQ(EVP_PKEY_assign(pk, EVP_PKEY_RSA, big), 1);
  BIGNUM *got = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(pk, "n", &got), 1);
  EXPECT_EQ(BN_num_bits(got), 16400);
  BN_free(got);
  // Same order as in ~Keys: detach, free the wrapper, then free the RSA key, which also frees n.
  pk->pkey = nullptr;
  EVP_PKEY_free(pk);
  RSA_free(big);
}

}  // namespace
