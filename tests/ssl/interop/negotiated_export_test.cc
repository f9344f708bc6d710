// Exported keying material with and without a context, TLS 1.3 and 1.2,
// against GnuTLS's library in this process (the tools export without a
// context only): both ends of one handshake over a socket pair, our
// SSL_export_keying_material against gnutls_prf_rfc5705, with our end as
// client and as server.
#include <gnutls/gnutls.h>
#include <sys/socket.h>

#include "tests/ssl/interop/negotiated_run.h"

namespace {

using namespace qtest::interop;

// Both ends must derive with the same label, or the outputs differ whatever the context.
constexpr const char *kLabel = "EXPORTER-quorix-compare";

class GnutlsExport : public ToolTest {};

// A GnuTLS session on one end of a socket pair.
class GnutlsEnd {
 public:
  // Takes over `fd`. The && chain stops at the first failure and leaves later handles null, so the
  // destructor releases just what was made; the caller has to check ok() before step().
  GnutlsEnd(bool server, const char *priority, int fd) : fd_(fd) {
    ok_ = gnutls_certificate_allocate_credentials(&cred_) == 0 &&
          gnutls_init(&session_, (server ? GNUTLS_SERVER : GNUTLS_CLIENT) | GNUTLS_NONBLOCK) == 0 &&
          gnutls_priority_set_direct(session_, priority, nullptr) == 0;
    // Only a server needs a certificate of its own. As a client the credentials stay empty, but
    // they are still attached below, since GnuTLS needs them for certificate key exchange.
    if (ok_ && server) {
      ok_ = gnutls_certificate_set_x509_key_file(cred_, vectors("ssl/" + std::string(kRsaCert)).c_str(),
                                                 vectors("ssl/" + std::string(kRsaKey)).c_str(),
                                                 GNUTLS_X509_FMT_PEM) == 0;
    }
    ok_ = ok_ && gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, cred_) == 0;
    if (ok_) gnutls_transport_set_int(session_, fd_);
  }
  ~GnutlsEnd() {
    // The session refers to the credentials without owning them, so it goes first.
    if (session_ != nullptr) gnutls_deinit(session_);
    if (cred_ != nullptr) gnutls_certificate_free_credentials(cred_);
    close(fd_);
  }
  bool ok() const { return ok_; }
  // 1 done, 0 not yet, -1 failed.
  int step() {
    const int r = gnutls_handshake(session_);
    if (r == 0) return 1;
    // A non-fatal code, such as GNUTLS_E_AGAIN when no bytes are waiting, means the handshake
    // should be called again later.
    return gnutls_error_is_fatal(r) != 0 ? -1 : 0;
  }
  std::string exported(const std::string *context, size_t n) {
    std::string out(n, '\0');
    // A null pointer means no context. An empty string still passes a non-null pointer with length
    // 0, which is an empty context; TLS 1.2 keeps the two apart.
    if (gnutls_prf_rfc5705(session_, strlen(kLabel), kLabel, context != nullptr ? context->size() : 0,
                           context != nullptr ? context->data() : nullptr, n, out.data()) != 0)
      return "refused";
    return qtest::hex(reinterpret_cast<const unsigned char *>(out.data()), n);
  }

 private:
  int fd_;
  bool ok_ = false;
  gnutls_certificate_credentials_t cred_ = nullptr;
  gnutls_session_t session_ = nullptr;
};

std::string exported(SSL *s, const std::string *context, size_t n) {
  std::vector<unsigned char> out(n);
  const auto *c = context != nullptr ? reinterpret_cast<const unsigned char *>(context->data()) : nullptr;
  // Our call tells no context from an empty one by its last argument, not by the pointer.
  if (SSL_export_keying_material(s, out.data(), n, kLabel, strlen(kLabel), c, context != nullptr ? context->size() : 0,
                                 context != nullptr ? 1 : 0) != 1)
    return "refused";
  return qtest::hex(out.data(), n);
}

struct Version {
  int version;
  const char *priority;
};

const Version kVersions[] = {
    {TLS1_3_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.3"},
    {TLS1_2_VERSION, "NORMAL:-VERS-ALL:+VERS-TLS1.2"},
};

TEST_F(GnutlsExport, KeyingMaterialEqualsGnutlsBothWays) {
  // A context longer than one length byte holds, too.
  const std::string with_context = "a context of our own", empty, long_context(300, 'c');
  // The order matters: entries 0 and 1, no context and an empty one, are compared by index at the
  // end. The 300-byte context needs two length bytes, 0x012c.
  const std::string *contexts[] = {nullptr, &empty, &with_context, &long_context};
  for (const Version &v : kVersions) {
    for (const bool ours_is_server : {false, true}) {
      SCOPED_TRACE(std::string(v.priority) + (ours_is_server ? ", our server" : ", our client"));
      int fds[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
      // Both ends run in turn on one thread. A blocking read in the GnuTLS end would wait forever
      // for bytes that our end could not send.
      fcntl(fds[1], F_SETFL, O_NONBLOCK);
      GnutlsEnd peer(!ours_is_server, v.priority, fds[1]);
      ASSERT_TRUE(peer.ok());
      CtxPtr ctx(SSL_CTX_new(ours_is_server ? TLS_any_version_server_method() : TLS_any_version_client_method()));
      ASSERT_TRUE(set_version(ctx.get(), v.version));
      SslPtr ssl;
      if (ours_is_server) {
        ASSERT_TRUE(use_cert(ctx.get(), kRsaCert, kRsaKey));
        ssl.reset(SSL_new(ctx.get()));
        SSL_set_accept_state(ssl.get());
      } else {
        ssl.reset(SSL_new(ctx.get()));
        SSL_set_connect_state(ssl.get());
      }
      Wire wire(ssl.get(), fds[0]);
      bool ours_done = false;
      int theirs = 0;
      // Ends when both sides are done, when the peer fails with -1, or after 200 rounds, so a
      // stalled handshake fails the assertion below instead of hanging.
      for (int i = 0; i < 200 && !(ours_done && theirs == 1) && theirs >= 0; i++) {
        if (!ours_done) {
          const int r = SSL_do_handshake(ssl.get());
          ours_done = r == 1;
          const int e = SSL_get_error_kind(ssl.get(), r);
          ASSERT_TRUE(ours_done || e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) << drain_errors();
        }
        // Pumped even after our side is done, because our last flight may still have to reach the
        // peer. A TLS 1.3 client, for one, finishes as it sends its Finished.
        ASSERT_TRUE(wire.pump());
        if (theirs == 0) theirs = peer.step();
      }
      ASSERT_TRUE(ours_done && theirs == 1) << drain_errors();
      std::vector<std::string> ours;
      for (const std::string *c : contexts) {
        SCOPED_TRACE(c == nullptr ? "no context" : "context of " + std::to_string(c->size()));
        ours.push_back(exported(ssl.get(), c, 48));
        EXPECT_EQ(ours.back(), peer.exported(c, 48));
        // Both helpers return "refused" on failure, so two failures would pass the equality check
        // above; this line catches that.
        EXPECT_NE(ours.back(), "refused");
      }
      // One byte, and an output of many expansion blocks.
      for (const size_t n : {size_t{1}, size_t{1000}}) {
        // With a 32-byte hash, 1000 bytes take 32 blocks, the last cut to 8 bytes, so block
        // counting and truncation are compared as well.
        EXPECT_EQ(exported(ssl.get(), &with_context, n), peer.exported(&with_context, n)) << n;
      }
      // TLS 1.3 exports without a context as with an empty one; TLS 1.2
      // tells them apart.
      EXPECT_EQ(ours[0] == ours[1], v.version == TLS1_3_VERSION);
    }
  }
}

}  // namespace
