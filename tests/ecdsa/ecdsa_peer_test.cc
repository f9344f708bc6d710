// ECDSA against python3-ecdsa on brainpoolP256r1, P384r1, P512r1 and
// secp256k1: its signatures (tests/vectors/ecdsa/ecdsa_peer.txt, printed by
// ecdsa_peer.py) verify here, and, where the host has the peer to run, ours
// over random keys and digests verify there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ecdsa/ecdsa_support.h"
#include "include/korvane/rand.h"

using namespace ecdsatest;

namespace {

Key public_key(int nid, const std::string &qx, const std::string &qy) {
  Key k(EC_KEY_new_by_curve_name(nid));
  const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
  ectest::Point q = ectest::point(g, hex(qx).get(), hex(qy).get(), nullptr);
  EXPECT_EQ(EC_KEY_set_public_point(k.get(), q.get()), 1);
  return k;
}

TEST(EcdsaPeer, ItsSignaturesVerifyHere) {
  for (const qtest::KatCase &c :
       qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ecdsa/ecdsa_peer.txt")) {
    SCOPED_TRACE(c.where());
    Key k = public_key(std::stoi(c["Nid"]), c["Qx"], c["Qy"]);
    Bytes h = qtest::unhex(c["Digest"]);
    Sig sig = sig_of(hex(c["R"]).get(), hex(c["S"]).get());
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
  for (int nid : {714, 927, 931, 933}) {
    for (size_t len : {1u, 20u, 32u, 48u, 64u, 80u}) {
      Key k(EC_KEY_new_by_curve_name(nid));
      ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
      Bytes h(len);
      ASSERT_EQ(RAND_bytes(h.data(), static_cast<int>(len)), 1);
      Sig sig(ECDSA_do_sign(h.data(), static_cast<int>(len), k.get()));
      ASSERT_NE(sig, nullptr);
      const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
      const auto q = ectest::affine(g, EC_KEY_get0_public_point(k.get()), nullptr);
      for (const char *verdict : {"1", "0"}) {
        std::fprintf(out, "%d %s %s %s %s %s\n", nid, q.first.c_str(), q.second.c_str(),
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
