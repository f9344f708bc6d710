// Texts of handshake states and alerts, and the TLS reason texts.
#include <gtest/gtest.h>

#include <string>

#include "crypto/err/reasons.h"
#include "include/internal/err_texts.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::Connection;

// The vector file must have as many rows as KRVN_HS_COUNT, so raising that count needs a new row
// as well. Each row sets the state of one shared connection directly, without running a handshake.
TEST(StateTexts, EveryStateHasItsLongAndShortText) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/state_texts.txt");
  ASSERT_EQ(cases.size(), static_cast<size_t>(KRVN_HS_COUNT));
  Connection c(TLS_any_version_method());
  for (const auto &k : cases) {
    c->statem.hand_state = std::stoi(k["State"]);
    EXPECT_STREQ(SSL_state_string_long(c.ssl()), k["Long"].c_str()) << k.where();
    EXPECT_STREQ(SSL_state_string(c.ssl()), k["Short"].c_str()) << k.where();
  }
}

TEST(StateTexts, ANewConnectionANullObjectAnErrorAndAStateOutOfRange) {
  Connection c(TLS_any_version_method());
  EXPECT_STREQ(SSL_state_string_long(c.ssl()), "before SSL initialization");
  c->statem.hand_state = KRVN_HS_COUNT;
  EXPECT_STREQ(SSL_state_string_long(c.ssl()), "unknown state");
  EXPECT_STREQ(SSL_state_string(c.ssl()), "UNKWN");
  // The out-of-range handshake state is still set here, so this shows that a flow error takes
  // precedence over it.
  c->statem.state = KRVN_FLOW_ERROR;
  EXPECT_STREQ(SSL_state_string_long(c.ssl()), "error");
  EXPECT_STREQ(SSL_state_string(c.ssl()), "SSLERR");
  EXPECT_STREQ(SSL_state_string_long(nullptr), "error");
  EXPECT_STREQ(SSL_state_string(nullptr), "SSLERR");
  // Only the type field is filled in, and it alone must lead to the error text, as for a null
  // object.
  SSL stream{};
  stream.type = KRVN_SSL_TYPE_QUIC_XSO;
  EXPECT_STREQ(SSL_state_string(&stream), "SSLERR");
}

TEST(AlertTexts, EveryDescriptionHasItsTexts) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/alert_texts.txt");
  ASSERT_EQ(cases.size(), 31u);
  for (const auto &k : cases) {
    // The level byte does not change the description.
    const int value = 0x0200 | std::stoi(k["Desc"]);
    EXPECT_STREQ(SSL_alert_desc_string_long(value), k["Long"].c_str()) << k.where();
    EXPECT_STREQ(SSL_alert_desc_string(value), k["Short"].c_str()) << k.where();
  }
}

// The high byte is the level and the low byte the description: 0x0228 is level 2, fatal, and 0x28
// = 40, handshake failure. Level 3 falls back to unknown. Long and short texts fall back
// independently: 120 has a long text but only UK as its short one, while 116 has neither.
TEST(AlertTexts, LevelsAndFallbacks) {
  EXPECT_STREQ(SSL_alert_desc_string_long(0x0228), "handshake failure");
  EXPECT_STREQ(SSL_alert_type_string(0x0228), "F");
  EXPECT_STREQ(SSL_alert_type_string_long(0x0228), "fatal");
  EXPECT_STREQ(SSL_alert_type_string(0x0100), "W");
  EXPECT_STREQ(SSL_alert_type_string_long(0x0100), "warning");
  EXPECT_STREQ(SSL_alert_type_string_long(0x0300), "unknown");
  EXPECT_STREQ(SSL_alert_type_string(0x0300), "U");
  EXPECT_STREQ(SSL_alert_desc_string(120), "UK");
  EXPECT_STREQ(SSL_alert_desc_string_long(120), "no application protocol");
  EXPECT_STREQ(SSL_alert_desc_string(116), "UK");
  EXPECT_STREQ(SSL_alert_desc_string_long(116), "unknown");
}

// Gives null when no text is loaded for the reason, which the check after the removal below relies
// on.
const char *ssl_reason(int reason) { return ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, reason)); }

TEST(ReasonTexts, TheTlsInitialisationLoadsThemOnce) {
  ASSERT_EQ(KORVANE_init_ssl(KORVANE_INIT_LOAD_SSL_STRINGS, nullptr), 1);
  EXPECT_STREQ(ssl_reason(SSL_R_NO_CIPHER_MATCH), "no cipher match");
  // 1040 is 1000 plus the alert description 40.
  EXPECT_STREQ(ssl_reason(1040), "ssl/tls alert handshake failure");
  EXPECT_STREQ(ssl_reason(SSL_R_APPLICATION_DATA_AFTER_CLOSE_NOTIFY), "application data after close notify");
  EXPECT_EQ(ERR_load_SSL_strings(), 1);
  EXPECT_EQ(krvn_err_load_SSL_strings(), 1);
  // One removal leaves no second set behind.
  ASSERT_EQ(ERR_unload_strings(0, const_cast<ERR_STRING_DATA *>(krvn_err_SSL_reasons)), 1);
  EXPECT_EQ(ssl_reason(SSL_R_NO_CIPHER_MATCH), nullptr);
  // Loading after a removal must register the texts again, which a plain run-once guard would not
  // do.
  EXPECT_EQ(ERR_load_SSL_strings(), 1);
  EXPECT_STREQ(ssl_reason(SSL_R_NO_CIPHER_MATCH), "no cipher match");
}

}  // namespace
