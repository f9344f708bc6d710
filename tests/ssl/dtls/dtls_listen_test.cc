// The cookie exchange of a listening server over a datagram pair: every
// hand-built first datagram of tests/vectors/ssl/dtls and what the server
// makes of it (the HelloVerifyRequest byte for byte, the drop reason, the
// hand-over to the handshake), then the failures that end the call.
#include "tests/ssl/dtls/dtls_fixture.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "include/korvane/sslerr.h"
#include "tests/support/kat_file.h"

namespace qtest {
namespace {

using Event = std::tuple<int, int, int, size_t>;  // direction, version, content type, length
std::vector<Event> &events() {
  static std::vector<Event> v;
  return v;
}
void keep_event(int write_p, int version, int type, const void *, size_t len, SSL *, void *) {
  events().emplace_back(write_p, version, type, len);
}

using Bytes = std::vector<unsigned char>;

class DtlsListen : public DtlsTest {
 protected:
  void SetUp() override {
    DtlsTest::SetUp();
    cookie_answers() = CookieAnswers{};
    events().clear();
  }
  void TearDown() override {
    BIO_free(client_);
    DtlsTest::TearDown();
  }
  // A server of the method over one end of a datagram pair; the test is
  // the client at the other end.
  void serve(const SSL_METHOD *method, bool with_callbacks = true) {
    make(method);
    if (with_callbacks) {
      SSL_CTX_set_cookie_generate_cb(ctx_, generate_cookie);
      SSL_CTX_set_cookie_verify_cb(ctx_, verify_cookie);
    }
    SSL_set_msg_callback(ssl_, keep_event);
    BIO *server = nullptr;
    ASSERT_EQ(BIO_new_bio_dgram_pair(&server, 0, &client_, 0), 1);
    SSL_set_bio(ssl_, server, server);
  }
  void send(const Bytes &datagram) {
    ASSERT_EQ(BIO_write(client_, datagram.data(), static_cast<int>(datagram.size())), static_cast<int>(datagram.size()));
  }
  // The next datagram the server sent; empty when there is none.
  Bytes reply() {
    Bytes b(16397);
    const int n = BIO_read(client_, b.data(), static_cast<int>(b.size()));
    b.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return b;
  }
  BIO *client_ = nullptr;
};

TEST_F(DtlsListen, HandBuiltFirstDatagrams) {
  for (const KatCase &c : read_kat(std::string(QUORIX_VECTORS_DIR) + "/ssl/dtls/listen_client_hellos.txt")) {
    SCOPED_TRACE(c.where() + " " + c["Title"]);
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    BIO_free(client_);
    client_ = nullptr;
    events().clear();
    serve(c["Method"] == "any" ? DTLS_any_version_server_method() : dtlsv1_2_server_method());
    // The listener starts by making the connection a server and resetting
    // it, which makes its unprotected layers; only what it installs beyond
    // those counts.
    SSL_set_accept_state(ssl_);
    record_installs().clear();
    ASSERT_EQ(SSL_clear(ssl_), 1);
    const size_t reset_installs = record_installs().size();
    record_installs().clear();
    const Bytes datagram = unhex(c["Datagram"]);
    send(datagram);
    ERR_clear_error();
    const int result = std::stoi(c["Result"]);
    EXPECT_EQ(DTLSv1_listen(ssl_, nullptr), result);
    EXPECT_EQ(first_reason(), c.has("Reason") ? std::stoi(c["Reason"]) : 0);
    const Bytes sent = reply();
    EXPECT_EQ(hex(sent.data(), sent.size()), c.get("Reply").value_or(""));
    if (c.has("Reply")) {
      ASSERT_EQ(events().size(), 3u);
      EXPECT_EQ(events()[2], Event(1, 0, 256, 13));
    }
    if (result != 1) {
      EXPECT_EQ(sc()->options & SSL_OP_COOKIE_EXCHANGE, 0u);
      EXPECT_EQ(record_installs().size(), reset_installs);
      continue;
    }
    // The handshake goes on where the ClientHello was read, and reads it again.
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0], Event(0, 0, 256, 13));
    EXPECT_EQ(std::get<2>(events()[1]), SSL3_RT_HANDSHAKE);
    EXPECT_EQ(d1()->handshake_read_seq, 1);
    EXPECT_EQ(d1()->handshake_write_seq, 1);
    EXPECT_EQ(d1()->next_handshake_write_seq, 1);
    EXPECT_NE(sc()->options & SSL_OP_COOKIE_EXCHANGE, 0u);
    EXPECT_EQ(sc()->statem.hand_state, KRVN_HS_SR_CLIENT_HELLO);
    EXPECT_EQ(sc()->statem.in_init, 1);
    ASSERT_EQ(record_installs().size(), reset_installs + 1);
    EXPECT_EQ(record_installs().back().version, DTLS_ANY_VERSION);
    EXPECT_EQ(record_installs().back().direction, 0);
    EXPECT_EQ(record_installs().back().level, 0);
    ASSERT_NE(sc()->rlayer.rrlnext, nullptr);
    Bytes again(datagram.size() + 1);
    EXPECT_EQ(BIO_read(sc()->rlayer.rrlnext, again.data(), static_cast<int>(again.size())),
              static_cast<int>(datagram.size()));
    again.resize(datagram.size());
    EXPECT_EQ(again, datagram);
  }
}

Bytes hello(bool with_cookie) { return listen_datagram(with_cookie ? kVerifiedHello : kAnsweredHello); }

TEST_F(DtlsListen, AnswersAndAcceptsInOneCall) {
  serve(DTLS_any_version_server_method());
  BIO_ADDR *client = BIO_ADDR_new();
  send(hello(false));
  send(hello(true));
  EXPECT_EQ(DTLSv1_listen(ssl_, client), 1);
  EXPECT_FALSE(reply().empty()) << "the first was answered";
  EXPECT_EQ(BIO_ADDR_family(client), 0) << "a pair cannot name its peer";
  BIO_ADDR_free(client);
  EXPECT_EQ(DTLSv1_listen(ssl_, nullptr), 0) << "nothing more to read";
}

TEST_F(DtlsListen, FailuresThatEndTheCall) {
  const struct {
    const char *what;
    const SSL_METHOD *(*method)(void);
    bool callbacks;
    bool streams;
    unsigned int gen_len;
    int gen_result;
    bool cookie;
    int reason;
  } cases[] = {
      {"a cookie of 256 bytes", DTLS_any_version_server_method, true, true, 256, 1, false,
       SSL_R_COOKIE_GEN_CALLBACK_FAILURE},
      {"a cookie that cannot be made", DTLS_any_version_server_method, true, true, 4, 0, false,
       SSL_R_COOKIE_GEN_CALLBACK_FAILURE},
      {"no cookie-generation callback", DTLS_any_version_server_method, false, true, 4, 1, false,
       SSL_R_COOKIE_GEN_CALLBACK_FAILURE},
      {"a cookie and no verification callback", DTLS_any_version_server_method, false, true, 4, 1, true,
       SSL_R_NO_VERIFY_COOKIE_CALLBACK},
      {"the pre-standard version", dtls_bad_ver_client_method, true, true, 4, 1, false, SSL_R_UNSUPPORTED_SSL_VERSION},
      {"no streams", DTLS_any_version_server_method, true, false, 4, 1, false, SSL_R_BIO_NOT_SET},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    BIO_free(client_);
    client_ = nullptr;
    serve(c.method(), c.callbacks);
    if (!c.streams) SSL_set_bio(ssl_, nullptr, nullptr);
    cookie_answers().gen_len = c.gen_len;
    cookie_answers().gen_result = c.gen_result;
    if (c.streams) send(hello(c.cookie));
    ERR_clear_error();
    EXPECT_EQ(DTLSv1_listen(ssl_, nullptr), -1);
    EXPECT_EQ(first_reason(), c.reason);
    if (c.streams) {
      EXPECT_TRUE(reply().empty()) << "nothing is sent";
    }
  }
  EXPECT_EQ(DTLSv1_listen(nullptr, nullptr), -1);
}

}  // namespace
}  // namespace qtest
