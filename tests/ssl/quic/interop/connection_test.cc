// Our QUIC client's connection against the HTTP/3 example server: each
// TLS 1.3 suite and key-exchange group forced on both sides, address
// validation by Retry, a key update of ours in the middle of a transfer,
// our shutdown as the server logs it, the server's idle timeout in our
// close information, and the same fetch driven blocking over a socket,
// non-blocking over that socket's poll descriptor, and over the shuttle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ssl/quic/interop/quic_client.h"
#include "tests/support/socket_task.h"

namespace qtest::interop {
namespace {

class QuicInterop : public qtest::SocketTaskTest {};

// The server's suite and group lists (GnuTLS priority strings) beside
// ours for the same single choice. Each suite a QUIC connection offers
// (not AES-128-CCM, which it leaves out), each group.
struct CryptoRow {
  const char *suite;
  const char *server_ciphers;
  const char *group;
  const char *server_groups;
};

constexpr const char *kTls13 = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:";

TEST_F(QuicInterop, EachSuiteAndGroup) {
  QUORIX_NEED_QUIC_PEERS();
  const CryptoRow rows[] = {
      {"TLS_AES_128_GCM_SHA256", "+AES-128-GCM", "X25519", "-GROUP-ALL:+GROUP-X25519"},
      {"TLS_AES_256_GCM_SHA384", "+AES-256-GCM", "P-256", "-GROUP-ALL:+GROUP-SECP256R1"},
      {"TLS_CHACHA20_POLY1305_SHA256", "+CHACHA20-POLY1305", "X25519", "-GROUP-ALL:+GROUP-X25519"},
      {"TLS_AES_128_GCM_SHA256", "+AES-128-GCM", "P-256", "-GROUP-ALL:+GROUP-SECP256R1"},
  };
  for (const CryptoRow &row : rows) {
    SCOPED_TRACE(std::string(row.suite) + ", " + row.group);
    QuicServer server;
    ASSERT_TRUE(server.start(std::string("--ciphers=") + kTls13 + row.server_ciphers +
                             " --groups=" + row.server_groups))
        << server.output();
    ClientOptions options;
    options.suites = row.suite;
    options.groups = row.group;
    QuicClient client(server, options);
    ASSERT_TRUE(client.connect()) << server.output();
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(client.conn())), row.suite);
    EXPECT_STREQ(SSL_get_version(client.conn()), "QUICv1");
    h3::Response response;
    ASSERT_TRUE(client.fetch("/100", response)) << client.describe() << server.output();
    EXPECT_EQ(response.status(), 200);
    EXPECT_EQ(response.body(), std::vector<unsigned char>(100, 0));
    EXPECT_EQ(client.drain_server_streams(), 3u);
  }
}

// With address validation the server answers our first Initial with a
// Retry, and the handshake goes on with its token.
TEST_F(QuicInterop, RetryThenFetch) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  const std::vector<unsigned char> file = server.add_file("f.bin", 20000, 2);
  ASSERT_TRUE(server.start("-V", true)) << server.output();
  QuicClient client(server, {});
  ASSERT_TRUE(client.connect()) << server.output();
  h3::Response response;
  ASSERT_TRUE(client.fetch("/f.bin", response)) << client.describe();
  EXPECT_EQ(response.status(), 200);
  EXPECT_EQ(response.body(), file);
  EXPECT_NE(server.output().find("Token was successfully validated"), std::string::npos);
}

// Our key update while the server sends: the transfer goes on whole, and
// the server took packets of the next key phase.
TEST_F(QuicInterop, KeyUpdateMidTransfer) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  const std::vector<unsigned char> file = server.add_file("f.bin", 2000000, 4);
  ASSERT_TRUE(server.start("", true)) << server.output();
  QuicClient client(server, {});
  ASSERT_TRUE(client.connect()) << server.output();
  SSL *s = client.request("/f.bin");
  ASSERT_NE(s, nullptr);
  // Read a part, update, read the rest.
  h3::Response response;
  ASSERT_TRUE(client.read_some(s, file.size() / 2, &response)) << client.describe();
  ASSERT_EQ(SSL_key_update(client.conn(), SSL_KEY_UPDATE_NOT_REQUESTED), 1) << client.describe();
  std::vector<h3::Response> rest = {response};
  ASSERT_TRUE(client.read_responses({s}, rest)) << client.describe();
  EXPECT_TRUE(rest[0].body() == file) << rest[0].body().size() << " bytes of " << file.size();
  const std::string log = server.output();
  EXPECT_NE(log.find("con rotate keys"), std::string::npos);
  EXPECT_NE(log.find("type=1RTT k=1"), std::string::npos);
}

// Our shutdown with an application code and reason, right after the
// handshake and after a fetch: the server logs the CONNECTION_CLOSE it
// received, and the shutdown ends terminated. Right after the handshake
// the client still has Handshake keys the server has already dropped, so
// the close must go in a 1-RTT packet as well.
TEST_F(QuicInterop, ShutdownReachesServer) {
  QUORIX_NEED_QUIC_PEERS();
  for (const bool fetch_first : {false, true}) {
    SCOPED_TRACE(fetch_first ? "after a fetch" : "right after the handshake");
    QuicServer server;
    ASSERT_TRUE(server.start("", true)) << server.output();
    QuicClient client(server, {});
    ASSERT_TRUE(client.connect()) << server.output();
    if (fetch_first) {
      h3::Response response;
      ASSERT_TRUE(client.fetch("/100", response)) << client.describe();
    }
    SSL_SHUTDOWN_EX_ARGS args{};
    args.quic_error_code = 0x100;  // H3_NO_ERROR
    args.quic_reason = "done here";
    ASSERT_EQ(client.shutdown(0, &args), 1) << client.describe();
    SSL_CONN_CLOSE_INFO info{};
    ASSERT_EQ(SSL_get_conn_close_info(client.conn(), &info, sizeof info), 1);
    EXPECT_EQ(info.error_code, 0x100u);
    EXPECT_EQ(info.flags, 2u);  // an application close, ours
    const std::string line = server.wait_for_frame("CONNECTION_CLOSE");
    EXPECT_NE(line.find("error_code=(unknown)(0x100)"), std::string::npos) << line;
    EXPECT_NE(line.find("reason=[done here]"), std::string::npos) << line;
  }
}

// The server's idle timeout of 2 s is the shorter, so it is the
// connection's. A connection that is ticked keeps itself alive with a
// PING at half that period; one whose application leaves it alone for
// longer than the period (here until our idle deadline has passed, as
// the channel keeps it) ends at the next tick without a word sent, and
// our close information says idle timeout. The server, which heard
// nothing either, logs no CONNECTION_CLOSE.
TEST_F(QuicInterop, IdleTimeoutEndsSilently) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  ASSERT_TRUE(server.start("--timeout=2s", true)) << server.output();
  QuicClient client(server, {});
  ASSERT_TRUE(client.connect()) << server.output();
  h3::Response response;
  ASSERT_TRUE(client.fetch("/100", response)) << client.describe();
  const QUIC_CHANNEL *ch = reinterpret_cast<QUIC_CONNECTION *>(client.conn())->ch;
  EXPECT_EQ(ch->max_idle_timeout, 2000u);
  while (krvn_time_now() <= ch->idle_deadline && client.in_time()) usleep(100000);
  const int sent = client.shuttle()->sent;
  SSL_CONN_CLOSE_INFO info{};
  SSL_handle_events(client.conn());
  ASSERT_EQ(SSL_get_conn_close_info(client.conn(), &info, sizeof info), 1);
  EXPECT_EQ(info.error_code, UINT64_MAX);  // the idle timeout's code
  EXPECT_EQ(info.flags, 3u);               // not an application close, ours
  client.shuttle()->pump(0);
  EXPECT_EQ(client.shuttle()->sent, sent);
  EXPECT_EQ(server.frames_received("CONNECTION_CLOSE"), 0u);
}

// The same fetch, each way of driving the connection.
TEST_F(QuicInterop, EachDrive) {
  QUORIX_NEED_QUIC_PEERS();
  for (const Drive drive : {Drive::kBlockingSocket, Drive::kPolledSocket, Drive::kShuttle}) {
    SCOPED_TRACE(drive == Drive::kBlockingSocket ? "blocking" : drive == Drive::kPolledSocket ? "polled" : "shuttle");
    QuicServer server;
    const std::vector<unsigned char> file = server.add_file("f.bin", 300000, 5);
    ASSERT_TRUE(server.start()) << server.output();
    ClientOptions options;
    options.drive = drive;
    QuicClient client(server, options);
    ASSERT_TRUE(client.connect()) << server.output();
    EXPECT_EQ(SSL_get_blocking_mode(client.conn()), drive == Drive::kBlockingSocket ? 1 : 0);
    h3::Response response;
    ASSERT_TRUE(client.fetch("/f.bin", response)) << client.describe();
    EXPECT_EQ(response.status(), 200);
    EXPECT_TRUE(response.body() == file);
    EXPECT_GE(SSL_shutdown(client.conn()), 0) << client.describe();
  }
}

}  // namespace
}  // namespace qtest::interop
