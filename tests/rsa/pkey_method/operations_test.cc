// Signing, verification, recovery, encryption and decryption through key
// contexts that the built-in RSA record serves: known answers from the
// standards' padding rules, the published PKCS #1 v2.1 PSS and OAEP
// examples, and the sizes the record asks its caller to check.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"
#include "include/korvane/rsaerr.h"
#include "tests/rsa/pkey_method/pmeth_support.h"

namespace {

using pmtest::Bytes;
using pmtest::Ctx;
using pmtest::ctx_for;
using pmtest::raised;

// Tests here look for particular errors in the queue, and one requires the queue to be empty after
// a decryption. Clearing it around each test keeps leftovers from deciding either result.
class RsaRecordOps : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

// Any name other than x931 is taken as PKCS #1 v1.5, so a misspelt padding in the vector file
// would be tested as that.
int padding_of(const std::string &name) { return name == "x931" ? RSA_X931_PADDING : RSA_PKCS1_PADDING; }

// Builds a context ready for one operation. The operation is initialised first because padding and
// digest are settings of that operation. Any op other than sign or verify selects recovery, and a
// null digest leaves the context without one. Failures are recorded by the expectations, and the
// context is returned all the same.
Ctx signing(const pmtest::Pkey &pk, int op, int pad, const EVP_MD *md) {
  Ctx c = ctx_for(pk);
  EXPECT_EQ(op == EVP_PKEY_OP_SIGN     ? EVP_PKEY_sign_init(c.get())
            : op == EVP_PKEY_OP_VERIFY ? EVP_PKEY_verify_init(c.get())
                                       : EVP_PKEY_verify_recover_init(c.get()),
            1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(c.get(), pad), 1);
  if (md != nullptr) {
    EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(c.get(), md), 1);
  }
  return c;
}

// The signatures are deterministic, so signing gives the file's bytes;
// each verifies, recovers its digest, and fails once a bit is flipped.
TEST_F(RsaRecordOps, SignaturesMatchTheStandardsEncodings) {
  for (const qtest::KatCase &v : pmtest::vectors("rsa_pkey_method/signatures.txt")) {
    SCOPED_TRACE(v.where());
    pmtest::Pkey pk = pmtest::fixture_key(v["Key"]);
    const EVP_MD *md = pmtest::md_named(v["Digest"]);
    const int pad = padding_of(v["Padding"]);
    const Bytes hash = qtest::unhex(v["Hash"]);
    const Bytes want = qtest::unhex(v["Sig"]);

    Ctx s = signing(pk, EVP_PKEY_OP_SIGN, pad, md);
    Bytes sig(want.size());
    // The length goes in as the room available and comes back as the bytes written. Trimming the
    // buffer to it makes a short signature fail the comparison.
    size_t siglen = sig.size();
    ASSERT_EQ(EVP_PKEY_sign(s.get(), sig.data(), &siglen, hash.data(), hash.size()), 1);
    sig.resize(siglen);
    EXPECT_EQ(sig, want);

    Ctx ver = signing(pk, EVP_PKEY_OP_VERIFY, pad, md);
    EXPECT_EQ(EVP_PKEY_verify(ver.get(), want.data(), want.size(), hash.data(), hash.size()), 1);
    Bytes bad = want;
    // A single bit in the middle byte changes. The answer must be 0, a signature that does not
    // match, and not a negative error. The context that has just accepted the good signature is
    // used again.
    bad[bad.size() / 2] ^= 0x10;
    EXPECT_EQ(EVP_PKEY_verify(ver.get(), bad.data(), bad.size(), hash.data(), hash.size()), 0);

    Ctx rec = signing(pk, EVP_PKEY_OP_VERIFYRECOVER, pad, md);
    // The buffer is as long as the signature, although only the digest comes back: for SHA-256 the
    // length drops to 32 before the comparison.
    Bytes out(want.size());
    size_t outlen = out.size();
    ASSERT_EQ(EVP_PKEY_verify_recover(rec.get(), out.data(), &outlen, want.data(), want.size()), 1);
    out.resize(outlen);
    EXPECT_EQ(out, hash);
  }
}

// A digest of the wrong length is refused before any key operation.
TEST_F(RsaRecordOps, DataThatIsNotTheDigestIsRefused) {
  pmtest::Pkey pk = pmtest::fixture_key("two-prime 2048");
  for (int pad : {RSA_PKCS1_PSS_PADDING, RSA_X931_PADDING}) {
    Ctx s = signing(pk, EVP_PKEY_OP_SIGN, pad, EVP_sha256());
    unsigned char sig[256];
    size_t siglen = sizeof sig;
    // One byte short of SHA-256's 32, so the length alone is enough for the refusal under both
    // paddings.
    const Bytes short_hash(31, 0x5a);
    EXPECT_EQ(EVP_PKEY_sign(s.get(), sig, &siglen, short_hash.data(), short_hash.size()), -1);
    EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_INVALID_DIGEST_LENGTH)) << pad;
  }
}

// An X9.31 block names its digest: another digest's context does not
// take it, whatever the length.
TEST_F(RsaRecordOps, X931SignaturesNameTheirDigest) {
  // Counts the vectors that pass the filter. Without the check after the loop, a file with no
  // matching vector would let the test succeed having tested nothing.
  int seen = 0;
  for (const qtest::KatCase &v : pmtest::vectors("rsa_pkey_method/signatures.txt")) {
    if (v["Padding"] != "x931" || v["Digest"] != "SHA256") continue;
    ++seen;
    pmtest::Pkey pk = pmtest::fixture_key(v["Key"]);
    const Bytes sig = qtest::unhex(v["Sig"]);
    Ctx rec = signing(pk, EVP_PKEY_OP_VERIFYRECOVER, RSA_X931_PADDING, EVP_sha1());
    Bytes out(sig.size());
    size_t outlen = out.size();
    EXPECT_EQ(EVP_PKEY_verify_recover(rec.get(), out.data(), &outlen, sig.data(), sig.size()), 0);
    EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_ALGORITHM_MISMATCH));
    Ctx ver = signing(pk, EVP_PKEY_OP_VERIFY, RSA_X931_PADDING, EVP_sha512());
    // The hash has the 64 bytes SHA-512 calls for, so its length cannot be the reason for the
    // refusal. What remains is the digest named inside the block.
    const Bytes hash(64, 0);
    EXPECT_EQ(EVP_PKEY_verify(ver.get(), sig.data(), sig.size(), hash.data(), hash.size()), 0);
    EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_ALGORITHM_MISMATCH));
  }
  EXPECT_EQ(seen, 1);
}

// Without a digest the record runs the raw private and public operations
// with the context's padding.
TEST_F(RsaRecordOps, WithoutADigestTheDataIsSignedAsItIs) {
  pmtest::Pkey pk = pmtest::fixture_key("two-prime 2048");
  // Ten bytes, a length no digest has to agree with because the context has none.
  const Bytes data = qtest::unhex("00112233445566778899");
  Ctx s = signing(pk, EVP_PKEY_OP_SIGN, RSA_PKCS1_PADDING, nullptr);
  Bytes sig(256);
  size_t siglen = sig.size();
  ASSERT_EQ(EVP_PKEY_sign(s.get(), sig.data(), &siglen, data.data(), data.size()), 1);
  Ctx v = signing(pk, EVP_PKEY_OP_VERIFY, RSA_PKCS1_PADDING, nullptr);
  EXPECT_EQ(EVP_PKEY_verify(v.get(), sig.data(), siglen, data.data(), data.size()), 1);
  // The first nine of the ten signed bytes are not enough: the comparison covers the length as
  // well as the content.
  EXPECT_EQ(EVP_PKEY_verify(v.get(), sig.data(), siglen, data.data(), data.size() - 1), 0);
}

// The published RSASSA-PSS examples verify with their 20-byte salts, and
// with the salt length recovered from the block.
TEST_F(RsaRecordOps, PublishedPssSignaturesVerify) {
  for (const qtest::KatCase &v : pmtest::vectors("rsa_padding/pss_sha1.txt")) {
    SCOPED_TRACE(v.where());
    pmtest::Pkey pk = pmtest::vector_key(v);
    // The vectors give whole messages while the key context works on digests, so the message is
    // hashed here first.
    const Bytes hash = pmtest::digest(EVP_sha1(), qtest::unhex(v["Msg"]));
    const Bytes sig = qtest::unhex(v["Sig"]);
    for (int saltlen : {20, RSA_PSS_SALTLEN_AUTO}) {
      Ctx c = signing(pk, EVP_PKEY_OP_VERIFY, RSA_PKCS1_PSS_PADDING, EVP_sha1());
      ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(c.get(), saltlen), 1);
      EXPECT_EQ(EVP_PKEY_verify(c.get(), sig.data(), sig.size(), hash.data(), hash.size()), 1);
    }
    Ctx c = signing(pk, EVP_PKEY_OP_VERIFY, RSA_PKCS1_PSS_PADDING, EVP_sha1());
    // A fixed salt length has to match exactly. The signature holds 20 bytes of salt, so 19 fails
    // even though it is shorter.
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(c.get(), 19), 1);
    EXPECT_EQ(EVP_PKEY_verify(c.get(), sig.data(), sig.size(), hash.data(), hash.size()), 0);
  }
}

// One signature is made with different hash and mask digests and then verified under four
// settings, so that a setting the verifier ignored would show as a wrong result.
TEST_F(RsaRecordOps, PssSignaturesVerifyWithTheirSettings) {
  pmtest::Pkey pk = pmtest::fixture_key("three-prime 3072");
  const Bytes hash = pmtest::digest(EVP_sha256(), qtest::unhex("616263"));
  Ctx s = signing(pk, EVP_PKEY_OP_SIGN, RSA_PKCS1_PSS_PADDING, EVP_sha256());
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md(s.get(), EVP_sha384()), 1);
  // The salt takes the length of the signature digest, 32 bytes for SHA-256, and not the 48 of the
  // SHA-384 mask digest. The first case below confirms it by verifying with a fixed 32.
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(s.get(), RSA_PSS_SALTLEN_DIGEST), 1);
  Bytes sig(384);
  size_t siglen = sig.size();
  ASSERT_EQ(EVP_PKEY_sign(s.get(), sig.data(), &siglen, hash.data(), hash.size()), 1);
  // 3072 bits make 384 bytes.
  ASSERT_EQ(siglen, 384u);

  // The first two rows match the signature, by exact salt length and by recovering it. The third
  // changes only the mask digest and the fourth only the salt length, so each failure has a single
  // cause.
  struct Case {
    const EVP_MD *mgf1;
    int saltlen;
    int want;
  } cases[] = {{EVP_sha384(), 32, 1}, {EVP_sha384(), RSA_PSS_SALTLEN_AUTO, 1}, {EVP_sha256(), 32, 0},
               {EVP_sha384(), 20, 0}};
  for (const Case &c : cases) {
    Ctx v = signing(pk, EVP_PKEY_OP_VERIFY, RSA_PKCS1_PSS_PADDING, EVP_sha256());
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md(v.get(), c.mgf1), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(v.get(), c.saltlen), 1);
    EXPECT_EQ(EVP_PKEY_verify(v.get(), sig.data(), siglen, hash.data(), hash.size()), c.want) << c.saltlen;
  }
}

// The counterpart of signing for encryption and decryption: the operation is initialised before
// its padding is set. Tests add OAEP digests and labels afterwards.
Ctx crypting(const pmtest::Pkey &pk, bool encrypt, int pad) {
  Ctx c = ctx_for(pk);
  EXPECT_EQ(encrypt ? EVP_PKEY_encrypt_init(c.get()) : EVP_PKEY_decrypt_init(c.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(c.get(), pad), 1);
  return c;
}

// A plaintext is never longer than its ciphertext, so a buffer of that size is enough. When the
// caller expects a failure the result is empty, because the output length then says nothing about
// a message.
Bytes decrypt(EVP_PKEY_CTX *c, const Bytes &ct, int want = 1) {
  Bytes out(ct.size());
  size_t outlen = out.size();
  EXPECT_EQ(EVP_PKEY_decrypt(c, out.data(), &outlen, ct.data(), ct.size()), want);
  out.resize(want == 1 ? outlen : 0);
  return out;
}

// The published RSAES-OAEP ciphertexts decrypt to their messages (SHA-1,
// MGF1 with SHA-1 and the empty label are what OAEP padding sets).
TEST_F(RsaRecordOps, PublishedOaepCiphertextsDecrypt) {
  for (const qtest::KatCase &v : pmtest::vectors("rsa_padding/oaep_sha1.txt")) {
    SCOPED_TRACE(v.where());
    pmtest::Pkey pk = pmtest::vector_key(v);
    Ctx c = crypting(pk, false, RSA_PKCS1_OAEP_PADDING);
    EXPECT_EQ(decrypt(c.get(), qtest::unhex(v["Ct"])), qtest::unhex(v["Msg"]));
  }
}

TEST_F(RsaRecordOps, OaepRoundTripHoldsToDigestsAndLabel) {
  pmtest::Pkey pk = pmtest::fixture_key("two-prime 2048");
  const Bytes msg = qtest::unhex("4b4f52564e45");
  // Both sides must agree on the OAEP digest, the mask digest and the label. One helper sets all
  // three, so the contexts below can differ in the label alone.
  auto set_up = [](EVP_PKEY_CTX *c, const char *label) {
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_oaep_md(c, EVP_sha256()), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md(c, EVP_sha512()), 1);
    EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(c, "rsa_oaep_label", label), 1);
  };
  Ctx e = crypting(pk, true, RSA_PKCS1_OAEP_PADDING);
  set_up(e.get(), "0102a0");
  Bytes ct(256);
  size_t ctlen = ct.size();
  ASSERT_EQ(EVP_PKEY_encrypt(e.get(), ct.data(), &ctlen, msg.data(), msg.size()), 1);
  ASSERT_EQ(ctlen, 256u);

  Ctx d = crypting(pk, false, RSA_PKCS1_OAEP_PADDING);
  set_up(d.get(), "0102a0");
  EXPECT_EQ(decrypt(d.get(), ct), msg);

  Ctx other = crypting(pk, false, RSA_PKCS1_OAEP_PADDING);
  // Only the last digit of the label differs from the one used to encrypt. The digests are the
  // same, so the decoding error comes from the label.
  set_up(other.get(), "0102a1");
  decrypt(other.get(), ct, -1);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_OAEP_DECODING_ERROR));
}

// A bad PKCS #1 v1.5 block: with implicit rejection a message derived
// from the ciphertext, the same every time; without it a failure.
TEST_F(RsaRecordOps, ImplicitRejectionAnswersBadBlocksWithAMessage) {
  pmtest::Pkey pk = pmtest::fixture_key("two-prime 2048");
  const qtest::KatCase &key = rsatest::fixture("two-prime 2048");
  const Bytes raw = rsatest::block(key["Sig"], 256);  // Msg^D: not a type 2 block
  // Nothing is switched on here: implicit rejection is how a decryption context starts.
  Ctx on = crypting(pk, false, RSA_PKCS1_PADDING);
  const Bytes first = decrypt(on.get(), raw);
  EXPECT_EQ(decrypt(on.get(), raw), first);
  // The rejection must also be silent, since a queued error would tell a bad block from a good
  // one. This has to be checked before the context without rejection adds errors of its own.
  EXPECT_EQ(ERR_peek_error(), 0u);

  Ctx off = crypting(pk, false, RSA_PKCS1_PADDING);
  // The value 0 turns the rejection off, and the operation argument of -1 does not tie the control
  // to one operation.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(off.get(), EVP_PKEY_RSA, -1, EVP_PKEY_CTRL_RSA_IMPLICIT_REJECTION, 0, nullptr), 1);
  decrypt(off.get(), raw, -1);
  ERR_clear_error();

  Ctx enc = crypting(pk, true, RSA_PKCS1_PADDING);
  const Bytes msg = qtest::unhex("73656372657421");
  Bytes ct(256);
  size_t ctlen = ct.size();
  ASSERT_EQ(EVP_PKEY_encrypt(enc.get(), ct.data(), &ctlen, msg.data(), msg.size()), 1);
  // A well-formed block gives the real message in both modes, and the context whose last
  // decryption failed can still be used.
  EXPECT_EQ(decrypt(off.get(), ct), msg);
  EXPECT_EQ(decrypt(on.get(), ct), msg);
}

// The record leaves output sizing to its caller: a size query answers the
// modulus size, a shorter buffer is refused before the key is used.
TEST_F(RsaRecordOps, OutputLengthsAreTheModulusSize) {
  pmtest::Pkey pk = pmtest::fixture_key("unbalanced 1536");
  const Bytes hash(32, 0x11);
  Ctx s = signing(pk, EVP_PKEY_OP_SIGN, RSA_PKCS1_PADDING, EVP_sha256());
  Ctx e = crypting(pk, true, RSA_PKCS1_OAEP_PADDING);
  Ctx d = crypting(pk, false, RSA_PKCS1_OAEP_PADDING);
  // 1536 bits make 192 bytes, the size each of the three operations must report.
  Bytes out(192);
  for (EVP_PKEY_CTX *c : {s.get(), e.get(), d.get()}) {
    // Picks the operation that belongs to the context, so one set of checks covers all three. The
    // hash doubles as the message to encrypt. Decryption is handed the output buffer as its
    // ciphertext, whose content does not matter because neither call gets as far as decrypting.
    auto run = [&](unsigned char *o, size_t *len) {
      return c == s.get()   ? EVP_PKEY_sign(c, o, len, hash.data(), hash.size())
             : c == e.get() ? EVP_PKEY_encrypt(c, o, len, hash.data(), hash.size())
                            : EVP_PKEY_decrypt(c, o, len, out.data(), out.size());
    };
    size_t len = 0;
    EXPECT_EQ(run(nullptr, &len), 1);
    EXPECT_EQ(len, 192u);
    // One byte too few. The call fails, leaves the caller's length at 191, and the error comes
    // from the EVP library and not from RSA, as the check is made before the record is reached.
    len = 191;
    EXPECT_EQ(run(out.data(), &len), 0);
    EXPECT_EQ(len, 191u);
    EXPECT_TRUE(raised(ERR_LIB_EVP, EVP_R_BUFFER_TOO_SMALL));
  }
}

// RSA-PSS keys only sign and verify.
TEST_F(RsaRecordOps, PssKeysNeitherEncryptNorRecover) {
  pmtest::Pkey pk = pmtest::fixture_key("two-prime 2048", EVP_PKEY_RSA_PSS);
  Ctx c = ctx_for(pk);
  // The value -2 means the operation is not supported for this key, as distinct from an attempt
  // that failed.
  EXPECT_EQ(EVP_PKEY_encrypt_init(c.get()), -2);
  EXPECT_EQ(EVP_PKEY_decrypt_init(c.get()), -2);
  EXPECT_EQ(EVP_PKEY_verify_recover_init(c.get()), -2);
  ERR_clear_error();
  // The same context can still be set up for signing after three refused operations.
  EXPECT_EQ(EVP_PKEY_sign_init(c.get()), 1);
  int pad = 0;
  EXPECT_EQ(EVP_PKEY_CTX_get_rsa_pad_mode(c.get(), &pad), 1);
  // No padding has been set on this context, so a PSS key starts with PSS padding by itself.
  EXPECT_EQ(pad, RSA_PKCS1_PSS_PADDING);
}

}  // namespace
