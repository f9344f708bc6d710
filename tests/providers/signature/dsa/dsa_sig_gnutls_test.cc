// DSA signatures of the key API and of GnuTLS check each other through the
// digest-sign calls, on the RFC 6979 2048/256 key and the 2048/224 key of
// our own.
#include "tests/providers/signature/dsa/dsa_sig_support.h"
#include "tests/providers/signature/gnutls_peer.h"

namespace {

using namespace dsasig;

// GnuTLS counts DSA among the algorithms it no longer trusts by default
// and verifies it only when told to.
constexpr unsigned int kAllowDsa = GNUTLS_VERIFY_ALLOW_BROKEN;

qtest::KatCase key_named(const char *file, const char *field, const char *value) {
  for (const qtest::KatCase &c : qtest::read_kat(vectors(file)))
    if (c.has("P") && c[field] == value) return c;
  throw qtest::KatError(std::string("no key in ") + file);
}

TEST(DsaSignatureGnutls, BothWays) {
  const struct {
    qtest::KatCase key;
    const char *md;
    gnutls_sign_algorithm_t algo;
  } cases[] = {
      {key_named("/dsa/rfc6979.txt", "Key", "A.2.2"), "SHA2-256", GNUTLS_SIGN_DSA_SHA256},
      {key_named("/dsa_sig/dsa2048_224_edges.txt", "Name", "key"), "SHA2-224", GNUTLS_SIGN_DSA_SHA224},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key.where());
    Pkey key = key_of(c.key);
    gnutlspeer::Peer peer;
    ASSERT_TRUE(peer.import_dsa(qtest::unhex(c.key["P"]), qtest::unhex(c.key["Q"]), qtest::unhex(c.key["G"]),
                                qtest::unhex(c.key["Y"]), qtest::unhex(c.key["X"])));
    for (size_t n : {0u, 3u, 200u}) {
      const Bytes msg(n, static_cast<unsigned char>(n));
      Bytes other = msg;
      other.push_back(1);
      for (unsigned int nonce : {0u, 1u}) {
        const Bytes ours = digest_sign(key.get(), c.md, msg, nonce);
        EXPECT_EQ(peer.verify(c.algo, msg, ours, kAllowDsa), 1) << nonce;
        EXPECT_EQ(peer.verify(c.algo, other, ours, kAllowDsa), 0) << nonce;
      }
      const Bytes theirs = peer.sign(c.algo, msg);
      ASSERT_FALSE(theirs.empty());
      EXPECT_EQ(digest_verify(key.get(), c.md, msg, theirs), 1);
      EXPECT_EQ(digest_verify(key.get(), c.md, other, theirs), 0);
    }
  }
}

}  // namespace
