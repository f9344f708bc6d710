// RSA signatures of the default provider against GnuTLS's, both ways, as a
// TLS peer makes and checks them: PKCS #1 v1.5 and RSASSA-PSS with the salt
// as long as the digest, over random messages.
#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>

#include <random>

#include "tests/providers/signature/rsa/rsa_sig_support.h"

namespace {

using rsasig::Bytes;
using rsasig::Pkey;

// The gnutls_datum_t from get() points into bytes and owns nothing, so the Datum must outlive
// every use of it.
struct Datum {
  // Hex with an odd number of digits gets a leading zero: "10001" becomes "010001", the bytes 01
  // 00 01.
  explicit Datum(const std::string &hex) : bytes(qtest::unhex(hex.size() % 2 != 0 ? "0" + hex : hex)) {}
  explicit Datum(const Bytes &b) : bytes(b) {}
  gnutls_datum_t get() { return {bytes.data(), static_cast<unsigned>(bytes.size())}; }
  Bytes bytes;
};

struct GnutlsKey {
  gnutls_privkey_t priv = nullptr;
  gnutls_pubkey_t pub = nullptr;
  explicit GnutlsKey(const qtest::KatCase &k) {
    // These are named locals because the datums on the next line point into them until both
    // imports are done.
    Datum n(k["N"]), e(k["E"]), d(k["D"]), p(k["P"]), q(k["Q"]);
    gnutls_datum_t dn = n.get(), de = e.get(), dd = d.get(), dp = p.get(), dq = q.get();
    EXPECT_EQ(gnutls_privkey_init(&priv), 0);
    // The three null arguments are the CRT values, which GnuTLS works out from the primes.
    EXPECT_EQ(gnutls_privkey_import_rsa_raw(priv, &dn, &de, &dd, &dp, &dq, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(gnutls_pubkey_init(&pub), 0);
    // The public key is imported from n and e on its own and not taken from the private key.
    EXPECT_EQ(gnutls_pubkey_import_rsa_raw(pub, &dn, &de), 0);
  }
  ~GnutlsKey() {
    gnutls_privkey_deinit(priv);
    gnutls_pubkey_deinit(pub);
  }
  // The handles are released in the destructor, so a copy would release them twice.
  GnutlsKey(const GnutlsKey &) = delete;
  GnutlsKey &operator=(const GnutlsKey &) = delete;
};

// One digest under the name our side takes, with GnuTLS's identifiers for the two paddings.
struct Alg {
  const char *md;
  gnutls_sign_algorithm_t pkcs1, pss;
};

constexpr Alg kAlgs[] = {
    {"SHA2-256", GNUTLS_SIGN_RSA_SHA256, GNUTLS_SIGN_RSA_PSS_RSAE_SHA256},
    {"SHA2-384", GNUTLS_SIGN_RSA_SHA384, GNUTLS_SIGN_RSA_PSS_RSAE_SHA384},
    {"SHA2-512", GNUTLS_SIGN_RSA_SHA512, GNUTLS_SIGN_RSA_PSS_RSAE_SHA512},
};

Bytes theirs_sign(gnutls_privkey_t key, gnutls_sign_algorithm_t alg, const Bytes &msg) {
  Datum m(msg);
  gnutls_datum_t dm = m.get(), sig{nullptr, 0};
  if (gnutls_privkey_sign_data2(key, alg, 0, &dm, &sig) != 0) return {};
  Bytes out(sig.data, sig.data + sig.size);
  // GnuTLS allocated the signature, so its bytes are copied out first and then released with its
  // own free function.
  gnutls_free(sig.data);
  return out;
}

int theirs_verify(gnutls_pubkey_t key, gnutls_sign_algorithm_t alg, const Bytes &msg, const Bytes &sig) {
  Datum m(msg), s(sig);
  gnutls_datum_t dm = m.get(), ds = s.get();
  // Every GnuTLS error counts as a refusal, not only a signature found false.
  return gnutls_pubkey_verify_data2(key, alg, 0, &dm, &ds) >= 0 ? 1 : 0;
}

TEST(RsaSignatureGnutls, BothWays) {
  std::mt19937 rng(0x6e75);
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  GnutlsKey theirs(k);
  Pkey ours = rsasig::fixture_key("two-prime 2048");
  // Nine rounds over three digests use each of them three times; round 4, for example, takes index
  // 1, SHA2-384.
  for (int round = 0; round < 9; ++round) {
    const Alg &a = kAlgs[round % 3];
    SCOPED_TRACE(a.md);
    // Lengths run from 0 to 399, so an empty message can occur.
    Bytes msg(rng() % 400);
    for (auto &c : msg) c = static_cast<unsigned char>(rng());
    Bytes other = msg;
    // One byte is added and none changed, so other differs from msg even when msg is empty.
    other.push_back(0);

    const Bytes their_pkcs1 = theirs_sign(theirs.priv, a.pkcs1, msg);
    // 2048 bits are 256 bytes. theirs_sign returns nothing on failure, so this also stops the test
    // when GnuTLS did not sign.
    ASSERT_EQ(their_pkcs1.size(), 256u);
    // PKCS #1 v1.5 has no random part, so the bytes themselves must match. PSS draws a new salt
    // for each signature, so below the two sides can only verify each other.
    EXPECT_EQ(rsasig::digest_sign(ours.get(), a.md, msg), their_pkcs1);
    EXPECT_EQ(rsasig::digest_verify(ours.get(), a.md, msg, their_pkcs1), 1);
    EXPECT_EQ(theirs_verify(theirs.pub, a.pkcs1, msg, rsasig::digest_sign(ours.get(), a.md, msg)), 1);

    rsasig::PssParams digest("digest");
    const Bytes their_pss = theirs_sign(theirs.priv, a.pss, msg);
    ASSERT_EQ(their_pss.size(), 256u);
    EXPECT_EQ(rsasig::digest_verify(ours.get(), a.md, msg, their_pss, digest.p), 1);
    EXPECT_EQ(rsasig::digest_verify(ours.get(), a.md, other, their_pss, digest.p), 0);
    const Bytes our_pss = rsasig::digest_sign(ours.get(), a.md, msg, digest.p);
    EXPECT_EQ(theirs_verify(theirs.pub, a.pss, msg, our_pss), 1);
    EXPECT_EQ(theirs_verify(theirs.pub, a.pss, other, our_pss), 0);
    // The refused signature above may leave errors in the queue, which must not reach the next
    // round.
    ERR_clear_error();
  }
}

}  // namespace
