// Derivations the KDFs refuse, through the envelope, with the whole error
// queue each refusal leaves: the reasons recorded, each once, and nothing
// where the refusal has no reason of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"
#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using Reason = std::pair<int, int>;  // library, reason

struct Refusal {
  const char *what;
  const char *kdf;
  size_t length;
  std::function<void(Params &)> params;
  std::vector<Reason> queued;
};

const Bytes kKey(22, 0x0b), kPass{'p', 'a', 's', 's'}, kSalt{'N', 'a', 'C', 'l'};
uint64_t n_three = 3, n_two_16 = uint64_t{1} << 16, n_sixteen = 16, r_one = 1, r_zero = 0;

void hkdf_sha256(Params &p) { p.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes(KRVN_KDF_PARAM_KEY, kKey); }

const Refusal kRefusals[] = {
    // RFC 5869 stops at 255 blocks.
    {"HKDF one byte past 255 blocks", "HKDF", 255 * 32 + 1, hkdf_sha256, {{ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH}}},
    {"HKDF extract-only into a buffer other than the hash size", "HKDF", 31,
     [](Params &p) {
       hkdf_sha256(p);
       p.text(KRVN_KDF_PARAM_MODE, "EXTRACT_ONLY");
     },
     {{ERR_LIB_PROV, PROV_R_WRONG_OUTPUT_BUFFER_SIZE}}},
    {"HKDF without a key", "HKDF", 32, [](Params &p) { p.text(KRVN_KDF_PARAM_DIGEST, "SHA256"); },
     {{ERR_LIB_PROV, PROV_R_MISSING_KEY}}},
    // A cost the parameter step refuses: an N that is no power of two, an r of 0.
    {"scrypt with N = 3", "SCRYPT", 64,
     [](Params &p) {
       p.bytes(KRVN_KDF_PARAM_PASSWORD, kPass).bytes(KRVN_KDF_PARAM_SALT, kSalt).uint64(KRVN_KDF_PARAM_SCRYPT_N,
                                                                                          &n_three);
     },
     {{ERR_LIB_EVP, EVP_R_ILLEGAL_SCRYPT_PARAMETERS}}},
    {"scrypt with r = 0", "SCRYPT", 64,
     [](Params &p) {
       p.bytes(KRVN_KDF_PARAM_PASSWORD, kPass).bytes(KRVN_KDF_PARAM_SALT, kSalt).uint64(KRVN_KDF_PARAM_SCRYPT_R,
                                                                                          &r_zero);
     },
     {{ERR_LIB_EVP, EVP_R_ILLEGAL_SCRYPT_PARAMETERS}}},
    {"scrypt with r = 1 and N = 2^16", "SCRYPT", 64,
     [](Params &p) {
       p.bytes(KRVN_KDF_PARAM_PASSWORD, kPass)
           .bytes(KRVN_KDF_PARAM_SALT, kSalt)
           .uint64(KRVN_KDF_PARAM_SCRYPT_N, &n_two_16)
           .uint64(KRVN_KDF_PARAM_SCRYPT_R, &r_one);
     },
     {{ERR_LIB_EVP, EVP_R_MEMORY_LIMIT_EXCEEDED}}},
    {"scrypt without a salt", "SCRYPT", 64,
     [](Params &p) { p.bytes(KRVN_KDF_PARAM_PASSWORD, kPass).uint64(KRVN_KDF_PARAM_SCRYPT_N, &n_sixteen); },
     {{ERR_LIB_PROV, PROV_R_MISSING_SALT}}},
};

TEST(KdfRefusals, EachQueuesItsReasonsOnce) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    Kdf kdf(r.kdf);
    Params params;
    r.params(params);
    ERR_clear_error();
    Bytes out(r.length);
    EXPECT_EQ(EVP_KDF_derive(kdf.get(), out.data(), out.size(), params.get()), 0);
    std::vector<Reason> queued;
    for (const qtest::ErrRecord &e : qtest::drain_errors())
      queued.emplace_back(ERR_GET_LIB(e.code), ERR_GET_REASON(e.code));
    EXPECT_EQ(queued, r.queued);
  }
}

}  // namespace
