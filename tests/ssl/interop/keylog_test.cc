// Our key-log lines beside the ones GnuTLS writes to SSLKEYLOGFILE for the
// same handshake: our client against gnutls-serv and our server against
// gnutls-cli, TLS 1.2 and 1.3. Both sides derive the same secrets, so a
// label our callback gives must come with the same secret in GnuTLS's
// file for the same client random, and the two must log the same labels.
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/interop/interop_peer.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qtest::interop;

constexpr const char *kCert = "clnt_kex/rsa_cert.pem";
constexpr const char *kKey = "clnt_kex/rsa_key.pem";

// What our callback was given, one line each.
std::vector<std::string> &our_lines() {
  static std::vector<std::string> lines;
  return lines;
}
void keep_line(const SSL *, const char *line) { our_lines().emplace_back(line); }

// A key-log line: label, client random, secret (all hex lower case).
struct Line {
  std::string label, random, secret;
  bool operator<(const Line &o) const { return std::tie(label, random, secret) < std::tie(o.label, o.random, o.secret); }
  bool operator==(const Line &o) const = default;
};
std::set<Line> parse(const std::vector<std::string> &text) {
  std::set<Line> out;
  for (const std::string &t : text) {
    std::istringstream in(t);
    Line l;
    if (in >> l.label >> l.random >> l.secret) out.insert(l);
  }
  return out;
}
std::vector<std::string> file_lines(const std::filesystem::path &p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') out.push_back(l);
  return out;
}
// The lines of one client random.
std::set<Line> of_random(const std::set<Line> &lines, const std::string &random) {
  std::set<Line> out;
  for (const Line &l : lines)
    if (l.random == random) out.insert(l);
  return out;
}
std::set<std::string> labels_of(const std::set<Line> &lines) {
  std::set<std::string> out;
  for (const Line &l : lines) out.insert(l.label);
  return out;
}
std::string shown(const std::set<Line> &lines) {
  std::string out;
  for (const Line &l : lines) out += l.label + " " + l.random + " " + l.secret + "\n";
  return out;
}

struct Case {
  int version;
  const char *gnutls_priority;
  std::set<std::string> labels;
};

const Case kCases[] = {
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2", {"CLIENT_RANDOM"}},
    {TLS1_3_VERSION,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3",
     {"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "SERVER_HANDSHAKE_TRAFFIC_SECRET", "CLIENT_TRAFFIC_SECRET_0",
      "SERVER_TRAFFIC_SECRET_0", "EXPORTER_SECRET"}},
};

class KeyLog : public qtest::RuntimeTest {
 protected:
  // Before each case: no lines, no errors, no file.
  void fresh() {
    ERR_clear_error();
    our_lines().clear();
    std::filesystem::remove(log_file());
  }
  // Ours and GnuTLS's lines for the handshake just done: GnuTLS's file is
  // read (by bounded polling: the peer writes it as it derives) until it
  // holds as many lines of our client random as our callback gave.
  void compare(const Case &c) {
    const std::set<Line> ours = parse(our_lines());
    ASSERT_FALSE(ours.empty());
    const std::string random = ours.begin()->random;
    EXPECT_EQ(random.size(), 64u);
    for (const Line &l : ours) EXPECT_EQ(l.random, random) << "one client random a handshake";
    EXPECT_EQ(labels_of(ours), c.labels);
    std::set<Line> theirs;
    for (int i = 0; i < 200 && theirs.size() < ours.size(); i++) {
      theirs = of_random(parse(file_lines(log_file())), random);
      if (theirs.size() < ours.size()) usleep(20000);
    }
    EXPECT_EQ(ours, theirs) << "ours:\n" << shown(ours) << "GnuTLS's:\n" << shown(theirs);
  }
  // Our connection from the context, its keys logged.
  static SslPtr connection(SSL_CTX *ctx, bool server) {
    SSL_CTX_set_keylog_callback(ctx, keep_line);
    SslPtr ssl(SSL_new(ctx));
    if (server)
      SSL_set_accept_state(ssl.get());
    else
      SSL_set_connect_state(ssl.get());
    return ssl;
  }
  std::filesystem::path log_file() const { return folder_.path() / "keylog.txt"; }
  std::string with_keylog(const char *tool) const { return "env SSLKEYLOGFILE=" + log_file().string() + " " + tool; }

  qtest::TempFolder folder_{"quorix_keylog"};
};

TEST_F(KeyLog, OurClientAgainstGnutlsServ) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.gnutls_priority);
    fresh();
    const unsigned short port = free_port();
    Peer peer;
    ASSERT_TRUE(peer.start(with_keylog(QUORIX_GNUTLS_SERV) + " --echo -p " + std::to_string(port) +
                               " --priority=" + c.gnutls_priority + " --x509certfile=" + vector_path(kCert) +
                               " --x509keyfile=" + vector_path(kKey),
                           (folder_.path() / "serv.out").string()));
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0) << peer.output();
    CtxPtr ctx(SSL_CTX_new(TLS_any_version_client_method()));
    ASSERT_TRUE(set_version(ctx.get(), c.version));
    SslPtr ssl = connection(ctx.get(), false);
    Wire w(ssl.get(), fd);
    ASSERT_TRUE(w.handshake()) << peer.output();
    // Data both ways: the application keys the lines name are in use.
    const std::string msg = "echo this back\n";
    EXPECT_TRUE(w.write(msg));
    EXPECT_TRUE(w.read_until(msg)) << peer.output() << drain_errors();
    compare(c);
  }
}

TEST_F(KeyLog, OurServerAgainstGnutlsCli) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.gnutls_priority);
    fresh();
    Peer peer;
    const int fd = accept_client(peer, with_keylog(QUORIX_GNUTLS_CLI),
                                 std::string("--priority=") + c.gnutls_priority + " --x509cafile=" +
                                     vector_path(kCert) + " --verify-hostname=server.test 127.0.0.1",
                                 (folder_.path() / "cli.out").string());
    ASSERT_GE(fd, 0) << peer.output();
    CtxPtr ctx(SSL_CTX_new(TLS_any_version_server_method()));
    ASSERT_TRUE(set_version(ctx.get(), c.version));
    ASSERT_TRUE(use_cert(ctx.get(), kCert, kKey));
    SslPtr ssl = connection(ctx.get(), true);
    Wire w(ssl.get(), fd);
    ASSERT_TRUE(w.handshake()) << peer.output();
    const std::string ping = "ping from gnutls-cli\n";
    peer.write_stdin(ping);
    EXPECT_TRUE(w.read_until(ping)) << peer.output() << drain_errors();
    compare(c);
  }
}

}  // namespace
