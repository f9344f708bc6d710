// gnutls-cli asking for small records: with --recordsize it offers
// record_size_limit, which our server does not implement and passes over,
// beside max_fragment_length, which it takes. Our records then carry at most
// 512 bytes of content, in TLS 1.3 and 1.2.
#include <algorithm>
#include <string>
#include <vector>

#include "ssl/record/methods/recmethod_local.h"
#include "tests/ssl/interop/server_fixture.h"

namespace {

using namespace qtest::interop;

constexpr int kMaxFragmentLengthExt = 1, kRecordSizeLimitExt = 28;
constexpr unsigned char kClientHello = 1;

// The extension types of a ClientHello message, in order.
std::vector<int> extension_types(const unsigned char *m, size_t len) {
  std::vector<int> out;
  size_t at = 4 + 2 + 32;
  if (at < len) at += 1 + m[at];                                       // session id
  if (at + 2 <= len) at += 2 + (size_t(m[at]) << 8 | m[at + 1]);       // suites
  if (at < len) at += 1 + m[at];                                       // compression
  for (at += 2; at + 4 <= len; at += 4 + (size_t(m[at + 2]) << 8 | m[at + 3])) out.push_back(m[at] << 8 | m[at + 1]);
  return out;
}

// What gnutls-cli offered and the largest record we wrote.
struct Seen {
  std::vector<int> extensions;
  size_t largest_written = 0;
  static void on_message(int write_p, int, int content_type, const void *buf, size_t len, SSL *, void *arg) {
    const auto *m = static_cast<const unsigned char *>(buf);
    auto *seen = static_cast<Seen *>(arg);
    if (write_p == 0 && content_type == KRVN_RT_HANDSHAKE && len > 4 && m[0] == kClientHello)
      seen->extensions = extension_types(m, len);
    if (write_p != 0 && content_type == KRVN_RT_HEADER && len >= 5)
      seen->largest_written = std::max(seen->largest_written, static_cast<size_t>(m[3] << 8 | m[4]));
  }
  bool offered(int ext) const { return std::find(extensions.begin(), extensions.end(), ext) != extensions.end(); }
};

TEST_F(ServerInterop, MaxFragmentLengthBesideRecordSizeLimit) {
  struct Row {
    const char *priority;
    int version;
    size_t overhead;  // of a record of ours beyond its content
  } const rows[] = {
      {"NORMAL:-VERS-ALL:+VERS-TLS1.3", TLS1_3_VERSION, 1 + 16},
      {"NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM", TLS1_2_VERSION, 8 + 16},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.priority);
    CtxPtr ctx = server_ctx(kRsaCert, kRsaKey, TLS1_2_VERSION, TLS1_3_VERSION);
    Seen seen;
    SSL_CTX_set_msg_callback(ctx.get(), Seen::on_message);
    ASSERT_EQ(ctx_control(ctx.get(), krvn::ssl::ctrl::SET_MSG_CALLBACK_ARG, 0, &seen), 1);
    Cli cli;
    ASSERT_TRUE(cli.start(cli_args(r.priority, "--recordsize=512")));
    Served s(ctx.get(), cli);
    ASSERT_TRUE(s.connected()) << cli.output();
    ASSERT_TRUE(s.wire->handshake()) << cli.output();
    EXPECT_EQ(SSL_version(s.ssl.get()), r.version);
    EXPECT_TRUE(seen.offered(kRecordSizeLimitExt));
    ASSERT_TRUE(seen.offered(kMaxFragmentLengthExt)) << "gnutls-cli sends record_size_limit alone";
    EXPECT_EQ(SSL_SESSION_get_max_fragment_length(SSL_get0_current_session(s.ssl.get())),
              TLSEXT_max_fragment_length_512);
    // gnutls-cli sends no more of a line than one of its records holds:
    // short lines its way, a long one ours.
    ASSERT_TRUE(s.receive(cli, "short"));
    seen.largest_written = 0;
    EXPECT_TRUE(s.answer(cli, std::string(5000, 'q')));
    EXPECT_GT(seen.largest_written, 0u);
    EXPECT_LE(seen.largest_written, 512 + r.overhead);
  }
}

}  // namespace
