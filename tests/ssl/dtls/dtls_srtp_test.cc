// SRTP profile lists: the texts a context takes and refuses (a refused one
// leaves the old list, and frees what it had built: the leak check holds
// every failure exit), the twelve names in table order, and a connection's
// own list in front of its context's.
#include "tests/ssl/dtls/dtls_fixture.h"

#include <vector>

#include "include/korvane/sslerr.h"

namespace qtest {
namespace {

// Sets SRTP profile lists from text on a context or a connection and reads them back through
// SSL_get_srtp_profiles. The ids helper flattens a list into its numeric ids, so one comparison
// checks both content and order. One test runs a table of texts against a context; the other puts
// a connection's own list over its context's and then looks at the selected profile.
std::vector<unsigned long> ids(const KORVANE_STACK_OF(SRTP_PROTECTION_PROFILE) *list) {
  std::vector<unsigned long> v;
  for (int i = 0; i < sk_SRTP_PROTECTION_PROFILE_num(list); ++i) v.push_back(sk_SRTP_PROTECTION_PROFILE_value(list, i)->id);
  return v;
}

TEST_F(DtlsTest, ProfileTexts) {
  make(DTLS_any_version_method());
  const struct {
    const char *text;
    int reason;
    std::vector<unsigned long> ids;
  } cases[] = {
      {"SRTP_AES128_CM_SHA1_80:SRTP_AEAD_AES_128_GCM", 0, {0x0001, 0x0007}},
      {"SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32:SRTP_AEAD_AES_128_GCM:SRTP_AEAD_AES_256_GCM:"
       "SRTP_DOUBLE_AEAD_AES_128_GCM_AEAD_AES_128_GCM:SRTP_DOUBLE_AEAD_AES_256_GCM_AEAD_AES_256_GCM:"
       "SRTP_ARIA_128_CTR_HMAC_SHA1_80:SRTP_ARIA_128_CTR_HMAC_SHA1_32:SRTP_ARIA_256_CTR_HMAC_SHA1_80:"
       "SRTP_ARIA_256_CTR_HMAC_SHA1_32:SRTP_AEAD_ARIA_128_GCM:SRTP_AEAD_ARIA_256_GCM",
       0,
       {0x0001, 0x0002, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010}},
      {"SRTP_AEAD_AES_256_GCM", 0, {0x0008}},
      {"SRTP_AES128_CM_SHA1_80:SRTP_AEAD_AES_128_GCM:SRTP_AES128_CM_SHA1_80", SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST, {}},
      {"srtp_aes128_cm_sha1_80", SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE, {}},
      {"SRTP_AES128_CM_SHA1_8", SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE, {}},
      {"SRTP_AES128_CM_SHA1_800", SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE, {}},
      {"", SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE, {}},
      {"SRTP_AES128_CM_SHA1_80:", SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE, {}},
      {":SRTP_AES128_CM_SHA1_80", SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE, {}},
  };
  // 0x000F is the id of SRTP_AEAD_ARIA_128_GCM, the profile set before each text, so a refused
  // text must read back as this one entry.
  const std::vector<unsigned long> before = {0x000F};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // A known list goes in first, which tells a refused text that leaves the list alone from one
    // that empties it. The connection has no list of its own here, so reading through it shows the
    // context's.
    ASSERT_EQ(SSL_CTX_set_tlsext_use_srtp(ctx_, "SRTP_AEAD_ARIA_128_GCM"), 0);
    ERR_clear_error();
    // These setters return 0 for success and 1 for failure, the reverse of most calls in this
    // library's interface.
    EXPECT_EQ(SSL_CTX_set_tlsext_use_srtp(ctx_, c.text), c.reason != 0 ? 1 : 0);
    EXPECT_EQ(first_reason(), c.reason);
    EXPECT_EQ(ids(SSL_get_srtp_profiles(ssl_)), c.reason != 0 ? before : c.ids);
  }
}

TEST_F(DtlsTest, ConnectionListComesBeforeTheContexts) {
  make(DTLS_any_version_method());
  EXPECT_EQ(SSL_get_srtp_profiles(ssl_), nullptr);
  ASSERT_EQ(SSL_CTX_set_tlsext_use_srtp(ctx_, "SRTP_AES128_CM_SHA1_32"), 0);
  EXPECT_EQ(ids(SSL_get_srtp_profiles(ssl_)), std::vector<unsigned long>{0x0002});
  EXPECT_EQ(SSL_set_tlsext_use_srtp(ssl_, "SRTP_AEAD_AES_128_GCM:SRTP_AES128_CM_SHA1_80"), 0);
  EXPECT_EQ(ids(SSL_get_srtp_profiles(ssl_)), (std::vector<unsigned long>{0x0007, 0x0001}));
  // The repeated profile refuses the whole text, and the list of 0x0007 then 0x0001 set just
  // before must survive it.
  EXPECT_EQ(SSL_set_tlsext_use_srtp(ssl_, "SRTP_AEAD_AES_128_GCM:SRTP_AEAD_AES_128_GCM"), 1);
  EXPECT_EQ(ids(SSL_get_srtp_profiles(ssl_)), (std::vector<unsigned long>{0x0007, 0x0001}));
  EXPECT_EQ(SSL_get_selected_srtp_profile(ssl_), nullptr) << "nothing negotiated";
  const SRTP_PROTECTION_PROFILE *first = sk_SRTP_PROTECTION_PROFILE_value(SSL_get_srtp_profiles(ssl_), 0);
  EXPECT_STREQ(first->name, "SRTP_AEAD_AES_128_GCM");
  // No handshake runs here, so the choice is stored by hand; the getter must hand back that same
  // pointer.
  sc()->srtp_profile = first;
  EXPECT_EQ(SSL_get_selected_srtp_profile(ssl_), first);
  EXPECT_EQ(SSL_set_tlsext_use_srtp(nullptr, "SRTP_AES128_CM_SHA1_80"), 1);
  EXPECT_EQ(SSL_get_srtp_profiles(nullptr), nullptr);
  EXPECT_EQ(SSL_get_selected_srtp_profile(nullptr), nullptr);
}

}  // namespace
}  // namespace qtest
