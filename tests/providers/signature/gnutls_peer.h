// GnuTLS as the other side of a signature test: a key pair it imports from
// raw parts (DSA, ECDSA and EdDSA) and then signs and verifies with by
// itself, through gnutls_privkey_sign_data2 and gnutls_pubkey_verify_data2.
#ifndef QUORIX_TESTS_PROVIDERS_SIGNATURE_GNUTLS_PEER_H
#define QUORIX_TESTS_PROVIDERS_SIGNATURE_GNUTLS_PEER_H

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gtest/gtest.h>

#include <vector>

namespace gnutlspeer {

using Bytes = std::vector<unsigned char>;

inline gnutls_datum_t datum(const Bytes &b) {
  return {const_cast<unsigned char *>(b.data()), static_cast<unsigned int>(b.size())};
}

class Peer {
 public:
  Peer() {
    EXPECT_EQ(gnutls_privkey_init(&priv_), 0);
    EXPECT_EQ(gnutls_pubkey_init(&pub_), 0);
  }
  ~Peer() {
    gnutls_pubkey_deinit(pub_);
    gnutls_privkey_deinit(priv_);
  }
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;

  // Big-endian parts, as our keys give them.
  bool import_dsa(const Bytes &p, const Bytes &q, const Bytes &g, const Bytes &y, const Bytes &x) {
    const gnutls_datum_t dp = datum(p), dq = datum(q), dg = datum(g), dy = datum(y), dx = datum(x);
    return done(gnutls_privkey_import_dsa_raw(priv_, &dp, &dq, &dg, &dy, &dx));
  }
  // An RSA key from its modulus, exponents and primes; GnuTLS derives the
  // rest.
  bool import_rsa(const Bytes &n, const Bytes &e, const Bytes &d, const Bytes &p, const Bytes &q) {
    const gnutls_datum_t dn = datum(n), de = datum(e), dd = datum(d), dp = datum(p), dq = datum(q);
    return done(gnutls_privkey_import_rsa_raw(priv_, &dn, &de, &dd, &dp, &dq, nullptr, nullptr, nullptr));
  }
  // A prime curve's point (x, y) and scalar k; an Edwards curve's public
  // key as x, no y, and its private key as k.
  bool import_ecc(gnutls_ecc_curve_t curve, const Bytes &x, const Bytes &y, const Bytes &k) {
    const gnutls_datum_t dx = datum(x), dy = datum(y), dk = datum(k);
    return done(gnutls_privkey_import_ecc_raw(priv_, curve, &dx, y.empty() ? nullptr : &dy, &dk));
  }

  gnutls_privkey_t priv() const { return priv_; }
  gnutls_pubkey_t pub() const { return pub_; }

  // GnuTLS's signature of the message; empty when it refuses.
  Bytes sign(gnutls_sign_algorithm_t algo, const Bytes &msg) {
    const gnutls_datum_t d = datum(msg);
    gnutls_datum_t sig = {nullptr, 0};
    Bytes out;
    if (gnutls_privkey_sign_data2(priv_, algo, 0, &d, &sig) == 0) out.assign(sig.data, sig.data + sig.size);
    gnutls_free(sig.data);
    return out;
  }
  // 1 when GnuTLS accepts the signature, 0 when it finds it false, else
  // GnuTLS's error. Flags are gnutls_certificate_verify_flags.
  int verify(gnutls_sign_algorithm_t algo, const Bytes &msg, const Bytes &sig, unsigned int flags = 0) {
    const gnutls_datum_t d = datum(msg), s = datum(sig);
    const int rc = gnutls_pubkey_verify_data2(pub_, algo, flags, &d, &s);
    return rc >= 0 ? 1 : rc == GNUTLS_E_PK_SIG_VERIFY_FAILED ? 0 : rc;
  }

 private:
  bool done(int rc) {
    EXPECT_EQ(rc, 0) << gnutls_strerror(rc);
    return rc == 0 && gnutls_pubkey_import_privkey(pub_, priv_, 0, 0) == 0;
  }

  gnutls_privkey_t priv_ = nullptr;
  gnutls_pubkey_t pub_ = nullptr;
};

}  // namespace gnutlspeer

#endif
