// Secrets python3-ecdsa computed on its brainpool r1 curves and secp256k1
// (tests/vectors/ecdh/ecdh_ecdsa_peer.txt, printed by ecdh_ecdsa_peer.py).
#include "ecdh_support.h"

namespace {

using namespace ecdhtest;

TEST(EcdhPeer, EcdsaModuleSecrets) {
  Ctx ctx(BN_CTX_new());
  for (const auto &c :
       qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ecdh/ecdh_ecdsa_peer.txt")) {
    SCOPED_TRACE(c["Name"]);
    Key own = key_with(std::stoi(c["Nid"]), ectest::hex(c["d"]).get());
    const EC_GROUP *g = EC_KEY_get0_ec_group(own.get());
    Point q = ectest::point(g, ectest::hex(c["Qx"]).get(), ectest::hex(c["Qy"]).get(), ctx.get());
    EXPECT_EQ(secret(own.get(), q.get()), lower(c["Z"]));
  }
}

}  // namespace
