// gnutls-cli's ClientHello as our server's client-hello callback sees it:
// the extension order and list, random, session id and suites against the
// message bytes as they came in, and the order against the hello captured
// from the same tool earlier.
#include "tests/ssl/interop/negotiated_run.h"

namespace {

using namespace qtest::interop;
using Bytes = std::vector<unsigned char>;

class GnutlsHello : public ToolTest {};

// The parts of a ClientHello body (after the 4-byte message header).
struct Hello {
  Bytes random, session_id, ciphers;
  std::vector<uint16_t> extensions;
  std::vector<Bytes> data;  // of each extension, in the same order
};

bool parse_hello(const Bytes &m, Hello *h) {
  size_t at = 4 + 2;
  auto take = [&](size_t n, Bytes *out) {
    if (at + n > m.size()) return false;
    if (out != nullptr) out->assign(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at + n));
    at += n;
    return true;
  };
  auto len = [&](size_t bytes) {
    size_t v = 0;
    for (size_t i = 0; i < bytes && at < m.size(); i++) v = v << 8 | m[at++];
    return v;
  };
  if (m.size() < 4 || m[0] != 1 || !take(32, &h->random) || !take(len(1), &h->session_id) ||
      !take(len(2), &h->ciphers) || !take(len(1), nullptr))
    return false;
  const size_t end = at + len(2);
  while (at + 4 <= end && end <= m.size()) {
    h->extensions.push_back(static_cast<uint16_t>(len(2)));
    h->data.emplace_back();
    if (!take(len(2), &h->data.back())) return false;
  }
  return at == m.size();
}

// What the callback read through the accessors.
struct Seen {
  Bytes message;
  std::vector<uint16_t> order;
  std::vector<int> present;
  Bytes random, session_id, ciphers;
  std::vector<Bytes> data;  // through SSL_client_hello_get0_ext, in `order`
  int calls = 0;

  static void on_message(int write_p, int, int content_type, const void *buf, size_t len, SSL *, void *arg) {
    auto *self = static_cast<Seen *>(arg);
    const auto *p = static_cast<const unsigned char *>(buf);
    if (write_p == 0 && content_type == 22 && len > 0 && p[0] == 1 && self->message.empty()) {
      self->message.assign(p, p + len);
    }
  }
  static int on_hello(SSL *s, int *, void *arg) {
    auto *self = static_cast<Seen *>(arg);
    self->calls++;
    size_t n = 0;
    if (SSL_client_hello_get_extension_order(s, nullptr, &n) != 1) return 0;
    self->order.resize(n);
    if (SSL_client_hello_get_extension_order(s, self->order.data(), &n) != 1 || n != self->order.size()) return 0;
    int *list = nullptr;
    size_t count = 0;
    if (SSL_client_hello_get1_extensions_present(s, &list, &count) != 1) return 0;
    self->present.assign(list, list + count);
    KRVN_free(list);
    const unsigned char *p = nullptr;
    for (uint16_t type : self->order) {
      size_t ext_len = 0;
      if (SSL_client_hello_get0_ext(s, type, &p, &ext_len) != 1) return 0;
      self->data.emplace_back(p, p + ext_len);
    }
    size_t len = SSL_client_hello_get0_random(s, &p);
    self->random.assign(p, p + len);
    len = SSL_client_hello_get0_session_id(s, &p);
    self->session_id.assign(p, p + len);
    len = SSL_client_hello_get0_ciphers(s, &p);
    self->ciphers.assign(p, p + len);
    return 1;
  }
};

struct Case {
  const char *cli_args;
  bool as_captured;  // the tool's default hello, as in the capture
};

const Case kCases[] = {
    {"--insecure", true},
    {"--insecure --priority=NORMAL:-VERS-ALL:+VERS-TLS1.2", false},
    {"--insecure --sni-hostname server.test --alpn h2 --alpn http/1.1", false},
};

TEST_F(GnutlsHello, CallbackSeesGnutlsCliExtensionsInTheirOrder) {
  // The same tool at its default priorities, captured before.
  const auto kat = qtest::read_kat(vectors("ssl/record/gnutls_client_hello.txt"));
  const Bytes record = qtest::unhex(kat.at(0)["Record"]);
  Hello captured;
  ASSERT_TRUE(parse_hello(Bytes(record.begin() + 5, record.end()), &captured));

  for (const Case &c : kCases) {
    SCOPED_TRACE(c.cli_args);
    ServerRun run(c.cli_args);
    ASSERT_TRUE(use_cert(run.ctx.get(), kRsaCert, kRsaKey));
    Seen seen;
    SSL_CTX_set_client_hello_cb(run.ctx.get(), Seen::on_hello, &seen);
    SSL_CTX_set_msg_callback(run.ctx.get(), Seen::on_message);
    ASSERT_EQ(ctx_control(run.ctx.get(), krvn::ssl::ctrl::SET_MSG_CALLBACK_ARG, 0, &seen), 1);
    ASSERT_TRUE(run.handshake());
    EXPECT_EQ(seen.calls, 1);

    Hello live;
    ASSERT_TRUE(parse_hello(seen.message, &live)) << qtest::hex(seen.message.data(), seen.message.size());
    if (c.as_captured) {
      EXPECT_EQ(live.extensions, captured.extensions) << "the tool's order is fixed for its priorities";
    }
    // record_size_limit (28), which this server does not implement, is not
    // collected; every other extension keeps the place it was sent in, and
    // its data.
    std::vector<uint16_t> known;
    std::vector<Bytes> known_data;
    for (size_t i = 0; i < live.extensions.size(); i++) {
      if (live.extensions[i] == 28) continue;
      known.push_back(live.extensions[i]);
      known_data.push_back(live.data[i]);
    }
    ASSERT_LT(known.size(), live.extensions.size()) << "the tool sent record_size_limit";
    EXPECT_EQ(seen.order, known);
    EXPECT_EQ(seen.data, known_data);
    EXPECT_EQ(seen.present, std::vector<int>(known.begin(), known.end())) << "also in the order sent";
    EXPECT_EQ(seen.random, live.random);
    EXPECT_EQ(seen.session_id, live.session_id);
    EXPECT_EQ(seen.ciphers, live.ciphers);
  }
}

}  // namespace
