// What the signature-scheme tests share: a made context and connection on
// one protocol row with a record layer that keeps the alerts sent, the
// certtool-made certificates and keys of the vector folder, and the lists
// of code points a connection holds or writes.
#ifndef QUORIX_TESTS_SSL_SIGALGS_SIGALGS_SUPPORT_H
#define QUORIX_TESTS_SSL_SIGALGS_SIGALGS_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/ssl_ctrl.h"
#include "include/internal/wpacket.h"
#include "ssl/ssl_sigalgs.h"
#include "tests/ssl/cert/cert_support.h"
#include "tests/ssl/ssl_fixture.h"

namespace qtest::sigalgs {

using namespace qtest::cert;

using Points = std::vector<uint16_t>;

inline Points points(const uint16_t *p, size_t n) { return p == nullptr ? Points{} : Points(p, p + n); }

// A context and a connection on a protocol row, alerts kept; the vector
// folder is the volume "Vectors:".
class On {
 public:
  explicit On(const SSL_METHOD *method) {
    qx_dos_set_volumes("Vectors=" QUORIX_VECTORS_DIR "/");
    ctx_.reset(SSL_CTX_new(method));
    EXPECT_NE(ctx_, nullptr);
    ssl_.reset(SSL_new(ctx_.get()));
    EXPECT_NE(ssl_, nullptr);
    layer.install(sc());
  }
  ~On() {
    if (posed_ != nullptr && sc() != nullptr) sc()->ssl.method = posed_;
    ssl_.reset();
    ctx_.reset();
    qx_dos_set_volumes(nullptr);
  }
  On(const On &) = delete;
  On &operator=(const On &) = delete;

  SSL *ssl() const { return ssl_.get(); }
  SSL_CTX *ctx() const { return ctx_.get(); }
  SSL_CONNECTION *sc() const { return krvn::ssl::connection_of(ssl_.get()); }
  SSL_CONNECTION *operator->() const { return sc(); }

  // A certtool pair from tests/vectors/x509_verify into its slot.
  void use(const std::string &name) {
    X509Ptr x(read_cert(verify_fixture(name + ".pem")));
    KeyPtr k(read_key(verify_fixture(name + ".key")));
    ASSERT_TRUE(x && k) << name;
    ASSERT_EQ(SSL_use_certificate(ssl(), x.get()), 1) << name;
    ASSERT_EQ(SSL_use_PrivateKey(ssl(), k.get()), 1) << name;
  }
  // The connection as if made on another row (DTLS connections cannot be
  // made here yet): its method and version; it is freed by its own row.
  void pose_as(const SSL_METHOD *method, int version) {
    if (posed_ == nullptr) posed_ = sc()->ssl.method;
    sc()->ssl.method = method;
    sc()->version = version;
  }
  // The peer's signature_algorithms list as received.
  void peer_sends(const Points &list) { store(sc()->s3.tmp.peer_sigalgs, sc()->s3.tmp.peer_sigalgslen, list); }
  void peer_sends_cert(const Points &list) {
    store(sc()->s3.tmp.peer_cert_sigalgs, sc()->s3.tmp.peer_cert_sigalgslen, list);
  }
  // The negotiated suite, by standard name.
  void negotiate(const char *stdname) { sc()->s3.tmp.new_cipher = ssl3_get_cipher_by_std_name(stdname); }
  // The alert descriptions sent, in order.
  std::vector<int> alerts() const {
    std::vector<int> out;
    for (const Record &r : layer.written)
      if (r.type == SSL3_RT_ALERT && r.data.size() == 2) out.push_back(r.data[1]);
    return out;
  }

  ScriptedLayer layer;

 private:
  static void store(uint16_t *&field, size_t &len, const Points &list) {
    KRVN_free(field);
    field = static_cast<uint16_t *>(CRYPTO_malloc(list.size() * sizeof(uint16_t) + 1, __FILE__, __LINE__));
    std::copy(list.begin(), list.end(), field);
    len = list.size();
  }
  CtxPtr ctx_;
  SslPtr ssl_;
  // the row the connection was made on, back before it is freed
  const SSL_METHOD *posed_ = nullptr;
};

// A connection's own (configured) list from text; 1 or 0.
inline long set_sigalgs(SSL *s, const char *text) {
  return SSL_control(s, krvn::ssl::ctrl::SET_SIGALGS_LIST, 0, const_cast<char *>(text));
}

// The code points a connection writes of its own list (empty when the
// writing fails).
inline Points written(SSL_CONNECTION *s) {
  const uint16_t *list;
  const size_t n = tls12_get_psigalgs(s, 1, &list);
  unsigned char buf[256];
  WPACKET pkt;
  EXPECT_EQ(wpacket_init_static_len(&pkt, buf, sizeof buf, 0), 1);
  const int ok = tls12_copy_sigalgs(s, &pkt, list, n);
  size_t len = 0;
  wpacket_get_total_written(&pkt, &len);
  wpacket_finish(&pkt);
  Points out;
  if (ok == 1)
    for (size_t i = 0; i + 1 < len; i += 2) out.push_back(static_cast<uint16_t>(buf[i] << 8 | buf[i + 1]));
  return out;
}

}  // namespace qtest::sigalgs

#endif
