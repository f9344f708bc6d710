// Ed25519 signatures a strict verifier refuses: scalars not below the group
// order and point encodings that are not canonical, from a file of our own.
// Refusing the public key on import counts as refusing the signature.
#include "eddsa_support.h"

namespace {

using namespace edtest;

TEST(EddsaHostile, Ed25519RefusesUnreducedScalarsAndPoints) {
  for (const qtest::KatCase &c : qtest::read_kat(vectors("/eddsa/ed25519_hostile.txt"))) {
    SCOPED_TRACE(c.where());
    const Bytes sig = qtest::unhex(c["Signature"]), msg = qtest::unhex(c["Message"]);
    ASSERT_EQ(sig.size(), 64u);
    Pkey pub = public_key("ED25519", qtest::unhex(c["Public"]));
    if (pub == nullptr) {
      ERR_clear_error();
      continue;
    }
    EXPECT_EQ(verify(pub.get(), "ED25519", Init::Message, sig, msg), 0);
    EXPECT_EQ(digest_verify(pub.get(), sig, msg), 0);
    EXPECT_EQ(verify(pub.get(), "ED25519ph", Init::Message, sig, msg), 0);
    ERR_clear_error();
  }
}

}  // namespace
