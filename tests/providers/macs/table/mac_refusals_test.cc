// Finals the envelope refuses for HMAC, with the whole error queue each
// refusal leaves: every reason recorded once, whichever layer finds it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "tests/support/err_records.h"

namespace {

using Reason = std::pair<int, int>;  // library, reason

struct Refusal {
  const char *what;
  bool keyed;        // digest "SHA256" and a key given at init
  bool out;          // a buffer to finish into
  bool outl;         // a written-length pointer
  size_t outsize;
  std::vector<Reason> queued;
};

const Refusal kRefusals[] = {
    // The size query finds no digest; the final then fails on its own, quietly.
    {"final before init", false, true, true, 64, {{ERR_LIB_EVP, EVP_R_MESSAGE_DIGEST_IS_NULL}}},
    {"final into a buffer one byte short", true, true, true, 31, {{ERR_LIB_EVP, EVP_R_BUFFER_TOO_SMALL}}},
    {"final with neither buffer nor length", true, false, false, 64, {{ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER}}},
};

TEST(HmacFinalRefusals, EachQueuesItsReasonOnce) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    ASSERT_NE(mac, nullptr);
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    ASSERT_NE(ctx, nullptr);
    if (r.keyed) {
      static const unsigned char key[20] = {0x0b};
      char sha256[] = "SHA256";
      const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, sha256, 0),
                                   KRVN_PARAM_construct_end()};
      ASSERT_EQ(EVP_MAC_init(ctx, key, sizeof key, params), 1);
    }
    ERR_clear_error();
    unsigned char out[64];
    size_t outl = 0;
    EXPECT_EQ(EVP_MAC_final(ctx, r.out ? out : nullptr, r.outl ? &outl : nullptr, r.outsize), 0);
    std::vector<Reason> queued;
    for (const qtest::ErrRecord &e : qtest::drain_errors())
      queued.emplace_back(ERR_GET_LIB(e.code), ERR_GET_REASON(e.code));
    EXPECT_EQ(queued, r.queued);
    EVP_MAC_CTX_free(ctx);
  }
}

}  // namespace
