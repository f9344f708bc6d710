// A test provider "genprov" whose key managers generate, import and
// validate, recording what the envelope hands them:
//   "GEN-KEY" (provider-only), "OTHER-KEY" (another provider-only type),
//   "RSA", "EC", "CMAC" and "SipHash" (legacy types), and "NOVALIDATE"
//   (no validator) share one table over an integer key;
//   "X25519" and "ED25519" keep the toolkit's own curve key record, so raw
//   keys go in and out of it as the curve code derives them.
// Beside it, a legacy SipHash key method (an octet string with raw private
// key bytes) and key-operation method that the tests fill with their own
// checks and generators; SipHash contexts therefore run the legacy path.
#ifndef QUORIX_TESTS_EVP_PKEY_GEN_GEN_MOCK_SUPPORT_H
#define QUORIX_TESTS_EVP_PKEY_GEN_GEN_MOCK_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "tests/support/pkey_owners.h"

namespace genmock {

// What the integer key managers saw, and how they answer.
struct Record {
  int gen_selection = -1;
  int template_value = -1;  // the template key data's value, -1 for none
  std::string group;        // "group" of the generation
  size_t bits = 0;          // "bits" of the generation
  std::vector<unsigned char> algid_params;  // "algorithm-id-params" given
  bool answer_algor = false;                // answer "algorithm-id"
  bool gen_init_fails = false;
  bool report_iteration = true;  // progress reports carry "iteration"
  int progress_reports = 0;      // reports the generator made
  int validate_calls = 0;
  int validate_selection = -1;
  int validate_checktype = -1;
  int validate_answer = 1;
  bool import_fails = false;
  std::string cipher, engine;  // "cipher" and "engine" of an import
  std::vector<unsigned char> priv;  // "priv" of an import
};
extern Record rec;

// The integer key's value.
int value_of(const EVP_PKEY *pkey);
// A key of one of the integer key managers.
EVP_PKEY *make_key(const char *type, int value);

// The AlgorithmIdentifier DER the generation context answers.
extern const std::vector<unsigned char> kAlgorDer;

// Loads the provider, the legacy SipHash key method and the legacy SipHash
// key-operation method once.
void load();
// The SipHash key-operation method, emptied of every operation: each test
// fills what it uses.
EVP_PKEY_METHOD *siphash_method();

using Ctx = qtest::PkeyCtx;
using Pkey = qtest::Pkey;

// Every test starts from the provider loaded, a fresh record, an empty
// legacy method and an empty error queue.
class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    load();
    rec = Record{};
    siphash_method();
    ERR_clear_error();
  }
  void TearDown() override { ERR_clear_error(); }
};

}  // namespace genmock

#endif
