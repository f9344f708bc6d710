// The SSH key derivation through the envelope: the NIST cases for all six
// key letters, how the output grows past one digest, and what it refuses.
#include <gtest/gtest.h>

#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using qtest::unhex;

// Checks SSHKDF against published keys, then against a block computed by hand, and then by leaving
// inputs out. The inputs are a digest, the shared secret K, the exchange hash H, the session id
// and a key letter; a context accepts them in any number of set calls and looks for missing ones
// only when it derives. The known-answer test also derives from a copy of each context, which must
// give the same key.
TEST(SshKdf, NistCasesForEveryKey) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/sshkdf_acvp.txt")) {
    const Bytes k = unhex(c["K"]), h = unhex(c["H"]), sid = unhex(c["SessionID"]);
    // The letter serves twice: as the type parameter and as the name of the field that holds the
    // expected key.
    for (const char *type : {"A", "B", "C", "D", "E", "F"}) {
      Kdf kdf("SSHKDF");
      Params p;
      p.text(KRVN_KDF_PARAM_DIGEST, c["Digest"]).bytes(KRVN_KDF_PARAM_KEY, k);
      p.bytes(KRVN_KDF_PARAM_SSHKDF_XCGHASH, h).bytes(KRVN_KDF_PARAM_SSHKDF_SESSION_ID, sid);
      p.text(KRVN_KDF_PARAM_SSHKDF_TYPE, type);
      ASSERT_EQ(kdf.set(p.get()), 1) << c.where();
      EXPECT_EQ(kdf.derive(c[type].size() / 2), c[type]) << c.where() << " " << type;
      EXPECT_EQ(kdf.derive_from_copy(c[type].size() / 2), c[type]) << c.where() << " " << type;
    }
  }
}

// A context with every input, for SHA-256 and key letter A.
void prime(Kdf &kdf, const Bytes &k, const Bytes &h, const Bytes &sid) {
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, "SHA256").bytes(KRVN_KDF_PARAM_KEY, k);
  p.bytes(KRVN_KDF_PARAM_SSHKDF_XCGHASH, h).bytes(KRVN_KDF_PARAM_SSHKDF_SESSION_ID, sid);
  p.text(KRVN_KDF_PARAM_SSHKDF_TYPE, "A");
  // A fatal assertion in a helper ends only the helper; the calling test would go on with a
  // context that lacks its inputs.
  ASSERT_EQ(kdf.set(p.get()), 1);
}

TEST(SshKdf, LaterBlocksHashTheOutputSoFar) {
  // K is in SSH's mpint form, a four-byte length and then the value: 00000001 says one byte
  // follows, and 01 is that byte. It is hashed with its length.
  const Bytes k = unhex("0000000101"), h(32, 0x11), sid(32, 0x22);
  Kdf kdf("SSHKDF");
  prime(kdf, k, h, sid);
  const std::string one = kdf.derive(32), longer = kdf.derive(33);
  ASSERT_EQ(one.size(), 64u);
  EXPECT_EQ(longer.substr(0, 64), one);
  // The 33rd byte opens SHA-256(K | H | first block).
  Bytes msg = k;
  msg.insert(msg.end(), h.begin(), h.end());
  const Bytes first = unhex(one);
  msg.insert(msg.end(), first.begin(), first.end());
  unsigned char md[32];
  ASSERT_EQ(EVP_Q_digest(nullptr, "SHA256", nullptr, msg.data(), msg.size(), md, nullptr), 1);
  // Digits 64 and 65 of the hex are byte 33, the only byte taken from the second block, so a
  // single byte of the digest is compared.
  EXPECT_EQ(longer.substr(64), qtest::hex(md, 1));
  // Nothing asked, nothing written, and that is no failure.
  EXPECT_EQ(EVP_KDF_derive(kdf.get(), nullptr, 0, nullptr), 1);
  EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 0xFFFFFFFFu);
}

TEST(SshKdf, RefusesBadTypesAndMissingInputs) {
  const Bytes k = unhex("0000000101"), h(32, 0x11), sid(32, 0x22);
  {
    Kdf kdf("SSHKDF");
    ERR_clear_error();
    Params g;
    // The valid letters are A to F, so G is the first one past the end.
    EXPECT_EQ(kdf.set(g.text(KRVN_KDF_PARAM_SSHKDF_TYPE, "G").get()), 0);
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_VALUE_ERROR);
    Params two;
    EXPECT_EQ(kdf.set(two.text(KRVN_KDF_PARAM_SSHKDF_TYPE, "AB").get()), 0);
    // A type longer than one letter fails without an error record. The queue is empty at this
    // point only because the check above took its record out.
    EXPECT_EQ(ERR_peek_last_error(), 0u);
    Params xof;
    EXPECT_EQ(kdf.set(xof.text(KRVN_KDF_PARAM_DIGEST, "SHAKE256").get()), 0);
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_XOF_DIGESTS_NOT_ALLOWED);
  }
  // Each input in turn left out of an otherwise full set.
  struct Case {
    // Each flag says whether that input is given; every row has exactly one false, paired with the
    // reason its absence must raise.
    bool digest, key, hash, sid, type;
    int reason;
  };
  const Case cases[] = {{false, true, true, true, true, PROV_R_MISSING_MESSAGE_DIGEST},
                        {true, false, true, true, true, PROV_R_MISSING_KEY},
                        {true, true, false, true, true, PROV_R_MISSING_XCGHASH},
                        {true, true, true, false, true, PROV_R_MISSING_SESSION_ID},
                        {true, true, true, true, false, PROV_R_MISSING_TYPE}};
  for (const Case &c : cases) {
    // A new context for each row, since inputs set for an earlier row would otherwise fill the gap
    // under test.
    Kdf kdf("SSHKDF");
    Params p;
    if (c.digest) p.text(KRVN_KDF_PARAM_DIGEST, "SHA256");
    if (c.key) p.bytes(KRVN_KDF_PARAM_KEY, k);
    if (c.hash) p.bytes(KRVN_KDF_PARAM_SSHKDF_XCGHASH, h);
    if (c.sid) p.bytes(KRVN_KDF_PARAM_SSHKDF_SESSION_ID, sid);
    if (c.type) p.text(KRVN_KDF_PARAM_SSHKDF_TYPE, "C");
    ERR_clear_error();
    // The array goes in with the derive call, so the inputs are set and checked for gaps in one
    // step.
    EXPECT_EQ(kdf.derive(16, p.get()), "") << c.reason;
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
  }
}

}  // namespace
