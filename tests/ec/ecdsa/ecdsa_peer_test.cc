// ECDSA against python3-ecdsa on every short Weierstrass curve it carries:
// its RFC 6979 signatures (tests/vectors/ecdsa/ecdsa_peer.txt, printed by
// ecdsa_peer.py) are exactly ours and verify here, and, where the host has
// the peer to run, ours over random keys and digests verify there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "crypto/ec/ec_local.h"
#include "ecdsa_support.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"

using namespace ecdsatest;

namespace {

std::vector<qtest::KatCase> peer_signatures() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ecdsa/ecdsa_peer.txt");
}

int nid_of_oid(const std::string &oid) {
  const int nid = OBJ_txt2nid(oid.c_str());
  EXPECT_NE(nid, 0) << oid;
  return nid;
}

// The key from its scalar, its public point the peer's, and the
// deterministic signature with HMAC-SHA-256 the peer's to the bit; the peer's
// (R, S) verifies, and not over a digest with its first bit turned.
TEST(EcdsaPeer, ItsDeterministicSignaturesAreOurs) {
  for (const qtest::KatCase &c : peer_signatures()) {
    SCOPED_TRACE(c.where());
    Key k = key_with(nid_of_oid(c["Oid"]), c["d"]);
    const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
    const auto q = ectest::affine(g, EC_KEY_get0_public_point(k.get()), nullptr);
    EXPECT_EQ(BN_cmp(hex(q.first).get(), hex(c["Qx"]).get()), 0);
    EXPECT_EQ(BN_cmp(hex(q.second).get(), hex(c["Qy"]).get()), 0);
    Bytes h = qtest::unhex(c["Digest"]);
    Sig sig = sig_of(hex(c["R"]).get(), hex(c["S"]).get());
    EXPECT_EQ(sign_der(k.get(), h, KRVN_ECDSA_NONCE_RFC6979, "SHA256"), der_of(sig.get()));
    EXPECT_EQ(ECDSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), k.get()), 1);
    h[0] ^= 0x80;
    EXPECT_EQ(ECDSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), k.get()), 0);
  }
}

#ifdef QUORIX_ECDSA_PEER_SCRIPT
// Each signature goes to the peer twice, as made and over a digest with its
// first bit turned; the peer must answer 1 and then 0.
TEST(EcdsaPeer, OurSignaturesVerifyThere) {
  char path[] = "/tmp/ecdsa_peer_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE *out = fdopen(fd, "w");
  std::string want;
  std::set<std::string> oids;
  for (const qtest::KatCase &c : peer_signatures()) oids.insert(c["Oid"]);
  for (const std::string &oid : oids) {
    for (size_t len : {1u, 20u, 32u, 48u, 64u, 80u}) {
      Key k(EC_KEY_new_by_curve_name(nid_of_oid(oid)));
      ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
      Bytes h(len);
      ASSERT_EQ(RAND_bytes(h.data(), static_cast<int>(len)), 1);
      Sig sig(ECDSA_do_sign(h.data(), static_cast<int>(len), k.get()));
      ASSERT_NE(sig, nullptr);
      const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
      const auto q = ectest::affine(g, EC_KEY_get0_public_point(k.get()), nullptr);
      for (const char *verdict : {"1", "0"}) {
        std::fprintf(out, "%s %s %s %s %s %s\n", oid.c_str(), q.first.c_str(), q.second.c_str(),
                     qtest::hex(h.data(), len).c_str(), ectest::to_hex(ECDSA_SIG_get0_r(sig.get())).c_str(),
                     ectest::to_hex(ECDSA_SIG_get0_s(sig.get())).c_str());
        want += verdict;
        h[0] ^= 0x80;
      }
    }
  }
  std::fclose(out);
  const std::string cmd = std::string("/usr/bin/python3 ") + QUORIX_ECDSA_PEER_SCRIPT + " verify " + path;
  FILE *peer = popen(cmd.c_str(), "r");
  ASSERT_NE(peer, nullptr);
  std::string got;
  for (int ch; (ch = std::fgetc(peer)) != EOF;)
    if (ch != '\n') got += static_cast<char>(ch);
  EXPECT_EQ(pclose(peer), 0);
  unlink(path);
  EXPECT_EQ(got, want);
}
#endif

}  // namespace
