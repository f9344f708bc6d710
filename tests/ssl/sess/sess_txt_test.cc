// A session as text and as a key-log line, over sessions decoded from the
// known encodings.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/x509_vfy.h"
#include "tests/ssl/sess/sess_der.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

using qtest::decode_session;
using qtest::session_der;

// Spells n rising byte values as upper-case hex, wrapping after 0xFF: hex_run(0x10, 3) gives
// 101112. The fixture sessions use such runs for the id (from 0x10) and the master key (from
// 0x80).
std::string hex_run(unsigned first, unsigned n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    const unsigned b = (first + i) & 0xFF;
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// What the printer wrote, or "(failed)" when it returned 0.
std::string printed(int (*print)(BIO *, const SSL_SESSION *), const SSL_SESSION *s) {
  BIO *mem = BIO_new(BIO_s_mem());
  const int ok = print(mem, s);
  char *data = nullptr;
  // The text is not terminated and belongs to the BIO, so it is copied by length before the BIO is
  // freed. On failure partial output is kept after the marker, so a bare "(failed) " proves that
  // nothing was written.
  const long n = BIO_get_mem_data(mem, &data);
  std::string out = ok == 1 ? std::string(data, static_cast<size_t>(n)) : "(failed) " + std::string(data, n);
  BIO_free(mem);
  return out;
}

TEST(SessionPrint, Tls12SessionWithTimes) {
  SSL_SESSION *s = decode_session(session_der("the fields always written"));
  ASSERT_NE(s, nullptr);
  // Compares the whole text, so the order, the spacing and any extra line count. The start time is
  // the number stored in the encoding, not the current time.
  EXPECT_EQ(printed(SSL_SESSION_print, s),
            "SSL-Session:\n"
            "    Protocol  : TLSv1.2\n"
            "    Cipher    : ECDHE-RSA-AES128-GCM-SHA256\n"
            "    Session-ID: " + hex_run(0x10, 32) + "\n"
            "    Session-ID-ctx: \n"
            "    Master-Key: " + hex_run(0x80, 48) + "\n"
            "    PSK identity: None\n"
            "    PSK identity hint: None\n"
            "    SRP username: None\n"
            "    Start Time: 1700000000\n"
            "    Timeout   : 7200 (sec)\n"
            "    Verify return code: 0 (ok)\n"
            "    Extended master secret: no\n");
  SSL_SESSION_free(s);
}

TEST(SessionPrint, CipherWithoutRow) {
  struct Case {
    uint32_t id;
    const char *line;
  };
  // With the high byte 0x03 the printer shows the low two bytes, so 0x0300C02F becomes C02F. With
  // another high byte it shows the low three, so 0x02010080 becomes 010080.
  const Case cases[] = {
      {0x0300C02F, "    Cipher    : C02F\n"},
      {0x02010080, "    Cipher    : 010080\n"},
  };
  SSL_SESSION *s = decode_session(session_der("the fields always written"));
  ASSERT_NE(s, nullptr);
  // Without a cipher row the printer has only cipher_id to go by, which the loop then changes.
  s->cipher = nullptr;
  for (const Case &c : cases) {
    s->cipher_id = c.id;
    EXPECT_NE(printed(SSL_SESSION_print, s).find(c.line), std::string::npos) << c.line;
  }
  SSL_SESSION_free(s);
}

TEST(SessionPrint, Tls13SessionWithEveryField) {
  SSL_SESSION *s = decode_session(session_der("every field"));
  ASSERT_NE(s, nullptr);
  const std::string text = printed(SSL_SESSION_print, s);
  // Each piece is searched for on its own, so the order is checked only within a piece. A leading
  // newline ties the piece to the start of a line.
  const std::string lines[] = {
      "    Protocol  : TLSv1.3\n",
      "\n    Resumption PSK: " + hex_run(0x80, 48) + "\n",
      "\n    PSK identity: client one\n    PSK identity hint: hint\n    SRP username: srp user\n",
      "\n    TLS session ticket lifetime hint: 86400 (seconds)\n    TLS session ticket:\n    0000 - 40 41 42",
      "\n    Compression: 1\n",
      std::string("    Verify return code: 18 (") + X509_verify_error_text(18) + ")\n",
      "    Extended master secret: yes\n    Max Early Data: 16384\n",
  };
  for (const std::string &line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  // In TLS 1.3 the secret is printed under the resumption label instead.
  EXPECT_EQ(text.find("Master-Key"), std::string::npos);
  SSL_SESSION_free(s);
  EXPECT_EQ(SSL_SESSION_print(nullptr, nullptr), 0);
}

TEST(SessionKeylog, OneLineForIdAndMasterKey) {
  SSL_SESSION *s = decode_session(session_der("the fields always written"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(printed(SSL_SESSION_print_keylog, s),
            "RSA Session-ID:" + hex_run(0x10, 32) + " Master-Key:" + hex_run(0x80, 48) + "\n");
  // Only the lengths change; the id and key bytes stay in place. That is why setting the length
  // back to 32 restores the id, and the second failure is due to the empty master key alone.
  s->session_id_length = 0;
  EXPECT_EQ(printed(SSL_SESSION_print_keylog, s), "(failed) ") << "nothing is written";
  s->session_id_length = 32;
  s->master_key_length = 0;
  EXPECT_EQ(printed(SSL_SESSION_print_keylog, s), "(failed) ");
  SSL_SESSION_free(s);
  EXPECT_EQ(SSL_SESSION_print_keylog(nullptr, nullptr), 0);
}

}  // namespace
