// The test provider "dsignprov": two key managers over the integer key of
// tests/support/pkey_mock.h and, under the same names, two signatures that
// hash as they sign. "MOCK-DS" streams (init, update, final) and signs in
// one shot; "MOCK-DS-ONESHOT" has the init and the one-shots only. A
// signature is the text "sig:<key>:<digest name>:<data>"; a state that
// finished once refuses to finish again, so a final that should have run
// on a copy shows. Beside them the digest "MOCK-BIGMD", longer than
// EVP_MAX_MD_SIZE, whose value depends only on the length of its input.
#ifndef QUORIX_TESTS_EVP_DIGEST_SIGN_MOCK_DSIGN_PROVIDER_SUPPORT_H
#define QUORIX_TESTS_EVP_DIGEST_SIGN_MOCK_DSIGN_PROVIDER_SUPPORT_H

#include <cstddef>
#include <string>
#include <vector>

#include "include/korvane/evp.h"

namespace dsmock {

// The size a size query answers.
constexpr size_t kMaxSig = 64;

// What the provider saw, and what it is to answer.
struct Calls {
  int newctx = 0;
  int inits = 0;
  int init_result = 1;
  bool got_mdname = false;  // the last init was given a digest name
  std::string mdname;       // that name
  int update_result = 1;
  size_t last_capacity = 0;  // of the last final or one-shot sign
  std::vector<std::string> md_params_set;
  std::string default_digest;  // the key managers' answer; empty: none
};
extern Calls calls;

// Loads the provider once.
void load();

// A key of the key manager of that name, with the integer value.
EVP_PKEY *make_key(const char *keymgmt, int value);

// The digest "MOCK-BIGMD": its size, its value over count bytes, and a
// fetched reference to it.
constexpr size_t kBigDigestSize = 100;
std::string big_digest(size_t count);
EVP_MD *fetch_big_digest();

// The signature the provider makes.
std::string expected(int key, const std::string &md, const std::string &data);

// The lists the signatures' digest-parameter calls answer, and the value
// their get answers for "md-got".
extern const KRVN_PARAM kMdSettable[];
extern const KRVN_PARAM kMdGettable[];
constexpr int kMdGot = 7;

}  // namespace dsmock

#endif
