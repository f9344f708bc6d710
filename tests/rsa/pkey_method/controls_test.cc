// The controls of the RSA and RSA-PSS records: which settings each
// operation takes and the reasons for the ones it refuses, the text
// forms, a restricted RSA-PSS key's hold on its context, and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/internal/rsa_backend.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"
#include "include/korvane/rsaerr.h"
#include "tests/rsa/pkey_method/pmeth_support.h"

namespace {

using pmtest::Ctx;
using pmtest::ctx_for;
using pmtest::raised;

// Drives the settings of RSA and RSA-PSS contexts and checks the answers and the reasons that
// refusals leave in the error queue. A test makes a context for a 2048-bit key, starts one
// operation on it, applies controls by number, by wrapper function or by text, and reads the
// settings back. The operation and the padding mode decide what is accepted, so the operation is
// started first and the padding set before whatever depends on it. A restricted RSA-PSS key adds
// its own limits, which hold from the start of the operation and pass to a copied context.
class RsaRecordControls : public ::testing::Test {
 protected:
  // The tests judge refusals by what is in the error queue, so each one starts and ends with it
  // empty.
  void SetUp() override {
    ERR_clear_error();
    key_ = pmtest::fixture_key("two-prime 2048");
  }
  void TearDown() override { ERR_clear_error(); }

  // An operation other than the four named ones starts key generation. A failed start is reported
  // with EXPECT, as ASSERT cannot be used in a function that returns a value, and the context
  // comes back either way.
  Ctx started(int op, const pmtest::Pkey &pk) {
    Ctx c = ctx_for(pk);
    int ret = 0;
    switch (op) {
      case EVP_PKEY_OP_SIGN: ret = EVP_PKEY_sign_init(c.get()); break;
      case EVP_PKEY_OP_VERIFY: ret = EVP_PKEY_verify_init(c.get()); break;
      case EVP_PKEY_OP_ENCRYPT: ret = EVP_PKEY_encrypt_init(c.get()); break;
      case EVP_PKEY_OP_DECRYPT: ret = EVP_PKEY_decrypt_init(c.get()); break;
      default: ret = EVP_PKEY_keygen_init(c.get()); break;
    }
    EXPECT_EQ(ret, 1);
    return c;
  }
  Ctx started(int op) { return started(op, key_); }

  pmtest::Pkey key_;
};

// -1 for the key type and the operation leaves both unrestricted, so a command that does not suit
// the context still reaches the record and gets its answer there.
int ctrl(EVP_PKEY_CTX *c, int cmd, int p1, void *p2 = nullptr) { return EVP_PKEY_CTX_ctrl(c, -1, -1, cmd, p1, p2); }

// Each refusal with its answer and the RSA reason it records.
TEST_F(RsaRecordControls, RefusedSettingsGiveTheirReasons) {
  struct Case {
    const char *what;
    int op;
    int pad;  // set first; 0 leaves the default
    int cmd;
    int p1;
    const EVP_MD *md;
    // -2 marks a setting that does not suit the operation, the mode or the range; 0 is the answer
    // to a digest refused through EVP_PKEY_CTRL_MD.
    int want;
    int reason;
  } cases[] = {
      {"PSS for decryption", EVP_PKEY_OP_DECRYPT, 0, EVP_PKEY_CTRL_RSA_PADDING, RSA_PKCS1_PSS_PADDING, nullptr, -2,
       RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE},
      {"OAEP for signing", EVP_PKEY_OP_SIGN, 0, EVP_PKEY_CTRL_RSA_PADDING, RSA_PKCS1_OAEP_PADDING, nullptr, -2,
       RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE},
      {"mode 7", EVP_PKEY_OP_SIGN, 0, EVP_PKEY_CTRL_RSA_PADDING, 7, nullptr, -2,
       RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE},
      {"digest without padding", EVP_PKEY_OP_SIGN, RSA_NO_PADDING, EVP_PKEY_CTRL_MD, 0, EVP_sha256(), 0,
       RSA_R_INVALID_PADDING_MODE},
      {"X9.31 without its identifier", EVP_PKEY_OP_SIGN, RSA_X931_PADDING, EVP_PKEY_CTRL_MD, 0, EVP_sha224(), 0,
       RSA_R_INVALID_X931_DIGEST},
      {"digest outside the list", EVP_PKEY_OP_SIGN, 0, EVP_PKEY_CTRL_MD, 0, EVP_sm3(), 0, RSA_R_INVALID_DIGEST},
      {"salt length without PSS", EVP_PKEY_OP_SIGN, 0, EVP_PKEY_CTRL_RSA_PSS_SALTLEN, 20, nullptr, -2,
       RSA_R_INVALID_PSS_SALTLEN},
      {"MGF1 digest without PSS or OAEP", EVP_PKEY_OP_SIGN, 0, EVP_PKEY_CTRL_RSA_MGF1_MD, 0, EVP_sha256(), -2,
       RSA_R_INVALID_MGF1_MD},
      {"OAEP digest without OAEP", EVP_PKEY_OP_ENCRYPT, 0, EVP_PKEY_CTRL_RSA_OAEP_MD, 0, EVP_sha256(), -2,
       RSA_R_INVALID_PADDING_MODE},
      {"OAEP label without OAEP", EVP_PKEY_OP_ENCRYPT, 0, EVP_PKEY_CTRL_RSA_OAEP_LABEL, 0, nullptr, -2,
       RSA_R_INVALID_PADDING_MODE},
      {"implicit rejection with OAEP", EVP_PKEY_OP_DECRYPT, RSA_PKCS1_OAEP_PADDING,
       EVP_PKEY_CTRL_RSA_IMPLICIT_REJECTION, 0, nullptr, -2, RSA_R_INVALID_PADDING_MODE},
      {"511 bits", EVP_PKEY_OP_KEYGEN, 0, EVP_PKEY_CTRL_RSA_KEYGEN_BITS, 511, nullptr, -2,
       RSA_R_KEY_SIZE_TOO_SMALL},
      {"6 primes", EVP_PKEY_OP_KEYGEN, 0, EVP_PKEY_CTRL_RSA_KEYGEN_PRIMES, 6, nullptr, -2,
       RSA_R_KEY_PRIME_NUM_INVALID},
      {"1 prime", EVP_PKEY_OP_KEYGEN, 0, EVP_PKEY_CTRL_RSA_KEYGEN_PRIMES, 1, nullptr, -2,
       RSA_R_KEY_PRIME_NUM_INVALID},
      {"a peer key", EVP_PKEY_OP_SIGN, 0, EVP_PKEY_CTRL_PEER_KEY, 0, nullptr, -2,
       RSA_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new context for each row keeps the padding chosen in one from deciding the next.
    Ctx ctx = started(c.op);
    if (c.pad != 0) {
      ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(ctx.get(), c.pad), 1);
    }
    // Cleared after the padding is set, so the reason found below can only come from the control
    // under test.
    ERR_clear_error();
    EXPECT_EQ(ctrl(ctx.get(), c.cmd, c.p1, const_cast<EVP_MD *>(c.md)), c.want);
    EXPECT_TRUE(raised(ERR_LIB_RSA, c.reason));
  }
}

TEST_F(RsaRecordControls, AcceptedSettingsReadBack) {
  Ctx s = started(EVP_PKEY_OP_SIGN);
  // This comes first because the MGF1 digest and the salt length are refused under the default
  // padding, as the table above shows.
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(s.get(), RSA_PKCS1_PSS_PADDING), 1);
  const EVP_MD *md = nullptr;
  // PSS and OAEP start from SHA-1 when no digest is set.
  ASSERT_EQ(ctrl(s.get(), EVP_PKEY_CTRL_GET_MD, 0, &md), 1);
  EXPECT_EQ(md, EVP_sha1());
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_mgf1_md(s.get(), &md), 1);
  EXPECT_EQ(md, EVP_sha1());
  // Up to here MGF1 has reported the same SHA-1 as the signature; now it gets a digest of its own.
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md(s.get(), EVP_sha384()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_mgf1_md(s.get(), &md), 1);
  EXPECT_EQ(md, EVP_sha384());
  int saltlen = 0;
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_pss_saltlen(s.get(), &saltlen), 1);
  EXPECT_EQ(saltlen, RSA_PSS_SALTLEN_AUTO);
  // Refused even under PSS. Only the answer is checked, so the queue is emptied for the checks
  // that follow.
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(s.get(), -4), -2);
  ERR_clear_error();
  // The protocols' notices are taken without a change.
  for (int cmd : {EVP_PKEY_CTRL_PKCS7_SIGN, EVP_PKEY_CTRL_CMS_SIGN, EVP_PKEY_CTRL_PKCS7_ENCRYPT,
                  EVP_PKEY_CTRL_CMS_DECRYPT, EVP_PKEY_CTRL_DIGESTINIT})
    EXPECT_EQ(ctrl(s.get(), cmd, 0), 1) << cmd;
  // An unknown number gets -2, unlike the notices above, which are known and ignored.
  EXPECT_EQ(ctrl(s.get(), 4242, 0), -2);
  ERR_clear_error();

  Ctx g = started(EVP_PKEY_OP_KEYGEN);
  // 4 primes lies between the refused 1 and 6, and 512 bits is the smallest size, as 511 was
  // refused above. Nothing is generated, so this says nothing about the two settings working
  // together.
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_primes(g.get(), 4), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(g.get(), 512), 1);
  BIGNUM *even = BN_new();
  // 65536 is even and so cannot be a public exponent. A refused number remains the caller's, which
  // is why the test frees it.
  ASSERT_EQ(BN_set_word(even, 65536), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_pubexp(g.get(), even), -2);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_BAD_E_VALUE));
  BN_free(even);
}

TEST_F(RsaRecordControls, TheLabelIsTheContextsOwn) {
  Ctx e = started(EVP_PKEY_OP_ENCRYPT);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(e.get(), RSA_PKCS1_OAEP_PADDING), 1);
  // The set0 call hands the buffer over to the context, so it comes from the library's allocator
  // and the test does not free it.
  auto *label = static_cast<unsigned char *>(KRVN_malloc(3));
  std::memcpy(label, "abc", 3);
  ASSERT_EQ(EVP_PKEY_CTX_set0_rsa_oaep_label(e.get(), label, 3), 1);
  unsigned char *got = nullptr;
  // The return value is the length, and got points at the context's label, so it must not be used
  // once that label is replaced.
  ASSERT_EQ(EVP_PKEY_CTX_get0_rsa_oaep_label(e.get(), &got), 3);
  EXPECT_EQ(std::memcmp(got, "abc", 3), 0);
  // A null destination is reported under the EVP library, while the other refusals checked in
  // these tests come from the RSA one.
  EXPECT_EQ(ctrl(e.get(), EVP_PKEY_CTRL_GET_RSA_OAEP_LABEL, 0, nullptr), 0);
  EXPECT_TRUE(raised(ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER));
  // Numbered, with the label copied rather than taken.
  unsigned char mine[2] = {0xde, 0xad};
  // mine is on the stack and could not be owned by the context; a different address with the same
  // bytes shows the copy.
  ASSERT_EQ(ctrl(e.get(), EVP_PKEY_CTRL_RSA_OAEP_LABEL, 2, mine), 1);
  ASSERT_EQ(EVP_PKEY_CTX_get0_rsa_oaep_label(e.get(), &got), 2);
  EXPECT_NE(got, mine);
  EXPECT_EQ(got[1], 0xad);
  // Length 0 removes the label even when the pointer is not null. The getter then returns 0 and
  // sets got to null, so the earlier address does not linger.
  ASSERT_EQ(ctrl(e.get(), EVP_PKEY_CTRL_RSA_OAEP_LABEL, 0, mine), 1);
  EXPECT_EQ(ctrl(e.get(), EVP_PKEY_CTRL_GET_RSA_OAEP_LABEL, 0, &got), 0);
  EXPECT_EQ(got, nullptr);
}

TEST_F(RsaRecordControls, TextControls) {
  // Padding names are case-sensitive: PSS is refused here, while pss works further down. The salt
  // length max fails because the context still has its default padding, and the exponent 4 because
  // it is even. 0 marks text that cannot be read, such as many for a number or 0g for hex.
  struct Case {
    int op;
    const char *name;
    const char *value;
    int want;
  } cases[] = {
      {EVP_PKEY_OP_DECRYPT, "rsa_padding_mode", "oeap", 1},
      {EVP_PKEY_OP_DECRYPT, "rsa_padding_mode", "oaep", 1},
      {EVP_PKEY_OP_SIGN, "rsa_padding_mode", "x931", 1},
      {EVP_PKEY_OP_SIGN, "rsa_padding_mode", "pkcs1", 1},
      {EVP_PKEY_OP_SIGN, "rsa_padding_mode", "PSS", -2},
      {EVP_PKEY_OP_SIGN, "rsa_pss_saltlen", "max", -2},
      {EVP_PKEY_OP_KEYGEN, "rsa_keygen_bits", "1024", 1},
      {EVP_PKEY_OP_KEYGEN, "rsa_keygen_bits", "many", 0},
      {EVP_PKEY_OP_KEYGEN, "rsa_keygen_primes", "3", 1},
      {EVP_PKEY_OP_KEYGEN, "rsa_keygen_pubexp", "0x10001", 1},
      {EVP_PKEY_OP_KEYGEN, "rsa_keygen_pubexp", "4", -2},
      {EVP_PKEY_OP_KEYGEN, "rsa_pss_keygen_md", "SHA256", -2},
      {EVP_PKEY_OP_ENCRYPT, "rsa_oaep_label", "0g", 0},
      {EVP_PKEY_OP_SIGN, "rsa_unknown", "1", -2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    Ctx ctx = started(c.op);
    EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), c.name, c.value), c.want);
    ERR_clear_error();
  }

  Ctx d = started(EVP_PKEY_OP_DECRYPT);
  // The table looks only at return values; here the second spelling is shown to select OAEP
  // itself.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(d.get(), "rsa_padding_mode", "oeap"), 1);
  int pad = 0;
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_pad_mode(d.get(), &pad), 1);
  EXPECT_EQ(pad, RSA_PKCS1_OAEP_PADDING);
  // An unknown name leaves the mode as it was, or the OAEP digest set next would be refused.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(d.get(), "rsa_padding_mode", "rot13"), -2);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_UNKNOWN_PADDING_TYPE));
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(d.get(), "rsa_oaep_md", "SHA384"), 1);
  const EVP_MD *md = nullptr;
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_oaep_md(d.get(), &md), 1);
  EXPECT_EQ(md, EVP_sha384());

  Ctx s = started(EVP_PKEY_OP_SIGN);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(s.get(), "rsa_padding_mode", "pss"), 1);
  // The words map to the conventions and other text is read as a number. x has no digits and gives
  // 0, which is accepted as a salt length of 0 and not reported as an error.
  for (auto [text, want] : {std::pair{"digest", RSA_PSS_SALTLEN_DIGEST}, {"max", RSA_PSS_SALTLEN_MAX},
                            {"auto", RSA_PSS_SALTLEN_AUTO}, {"17", 17}, {"x", 0}}) {
    ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(s.get(), "rsa_pss_saltlen", text), 1) << text;
    // 99 is none of the expected values, so a getter that wrote nothing would be noticed.
    int saltlen = 99;
    ASSERT_EQ(EVP_PKEY_CTX_get_rsa_pss_saltlen(s.get(), &saltlen), 1);
    EXPECT_EQ(saltlen, want) << text;
  }
  // The record itself answers a missing value.
  EXPECT_EQ(s->pmeth->ctrl_str(s.get(), "rsa_pss_saltlen", nullptr), 0);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_VALUE_MISSING));
}

// An RSA-PSS key restricted to SHA-256, MGF1 with SHA-256 and salts of at
// least 20 bytes.
pmtest::Pkey restricted_key(int saltlen) {
  // The named fixture key under the RSA-PSS type. The null MGF1 digest below makes MGF1 follow
  // SHA-256.
  pmtest::Pkey pk = pmtest::fixture_key("two-prime 2048", EVP_PKEY_RSA_PSS);
  RSA_PSS_PARAMS *pss = krvn_rsa_pss_params_create(EVP_sha256(), nullptr, saltlen);
  EXPECT_NE(pss, nullptr);
  // On success the key takes over pss, so nothing here frees it.
  EXPECT_EQ(krvn_rsa_set0_pss_params(pmtest::rsa_of(pk.get()), pss), 1);
  return pk;
}

TEST_F(RsaRecordControls, APssRestrictionHoldsTheContext) {
  pmtest::Pkey pk = restricted_key(20);
  Ctx s = started(EVP_PKEY_OP_SIGN, pk);
  const EVP_MD *md = nullptr;
  // Nothing has been set yet: the digest and the salt length come from the key's restriction when
  // the operation starts.
  ASSERT_EQ(ctrl(s.get(), EVP_PKEY_CTRL_GET_MD, 0, &md), 1);
  EXPECT_EQ(md, EVP_sha256());
  int saltlen = 0;
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_pss_saltlen(s.get(), &saltlen), 1);
  EXPECT_EQ(saltlen, 20);

  // The restricted salt length is a lower bound, so 10 fails and 32 passes, while the two digests
  // must match exactly.
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(s.get(), 10), 0);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_PSS_SALTLEN_TOO_SMALL));
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(s.get(), 32), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(s.get(), EVP_sha1()), 0);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_DIGEST_NOT_ALLOWED));
  EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(s.get(), EVP_sha256()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md(s.get(), EVP_sha1()), 0);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_MGF1_DIGEST_NOT_ALLOWED));
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(s.get(), RSA_PKCS1_PADDING), -2);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE));

  const pmtest::Bytes hash(32, 0x42);
  // A 2048-bit key gives 2048 / 8 = 256 signature bytes. The salt inside is 32 bytes long, the
  // last length accepted above.
  pmtest::Bytes sig(256);
  size_t siglen = sig.size();
  ASSERT_EQ(EVP_PKEY_sign(s.get(), sig.data(), &siglen, hash.data(), hash.size()), 1);

  Ctx v = started(EVP_PKEY_OP_VERIFY, pk);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(v.get(), RSA_PSS_SALTLEN_AUTO), -2);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_INVALID_PSS_SALTLEN));
  // The refused setting leaves the verifier at the restriction's 20, which does not match the
  // 32-byte salt. The minimum does not make verification accept longer salts; the exact length has
  // to be set, as the next lines do.
  EXPECT_EQ(EVP_PKEY_verify(v.get(), sig.data(), siglen, hash.data(), hash.size()), 0);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(v.get(), 32), 1);
  EXPECT_EQ(EVP_PKEY_verify(v.get(), sig.data(), siglen, hash.data(), hash.size()), 1);
}

TEST_F(RsaRecordControls, ARestrictionNoSaltFitsIsRefusedAtInit) {
  pmtest::Pkey pk = restricted_key(225);  // at most 256 - 32 bytes
  Ctx c = ctx_for(pk);
  EXPECT_EQ(EVP_PKEY_sign_init(c.get()), 0);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_INVALID_SALT_LENGTH));
  // 224 is exactly 256 - 32 and passes, so the limit is pinned from both sides.
  pmtest::Pkey fits = restricted_key(224);
  Ctx f = ctx_for(fits);
  EXPECT_EQ(EVP_PKEY_verify_init(f.get()), 1);
}

// A copy keeps every setting and the key's restriction with it.
TEST_F(RsaRecordControls, ACopyKeepsTheSettings) {
  pmtest::Pkey pk = restricted_key(20);
  Ctx s = started(EVP_PKEY_OP_SIGN, pk);
  // 40 differs from the restriction's 20, so finding it in the copy shows that the setting was
  // carried over and not taken afresh from the key.
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(s.get(), 40), 1);
  Ctx copy(EVP_PKEY_CTX_dup(s.get()));
  ASSERT_NE(copy, nullptr);
  int saltlen = 0;
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_pss_saltlen(copy.get(), &saltlen), 1);
  EXPECT_EQ(saltlen, 40);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(copy.get(), 10), 0);
  EXPECT_TRUE(raised(ERR_LIB_RSA, RSA_R_PSS_SALTLEN_TOO_SMALL));
  const EVP_MD *md = nullptr;
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_mgf1_md(copy.get(), &md), 1);
  EXPECT_EQ(md, EVP_sha256());

  Ctx d = started(EVP_PKEY_OP_DECRYPT);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(d.get(), "rsa_padding_mode", "oaep"), 1);
  // The text is hex, so c0ffee becomes the three bytes c0, ff and ee. OAEP has to be selected
  // before the label and its digest.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(d.get(), "rsa_oaep_label", "c0ffee"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_oaep_md(d.get(), EVP_sha512()), 1);
  Ctx dcopy(EVP_PKEY_CTX_dup(d.get()));
  ASSERT_NE(dcopy, nullptr);
  // Freeing the original before reading shows that the copy has a label of its own; a shared
  // pointer would now dangle.
  d.reset();
  unsigned char *label = nullptr;
  ASSERT_EQ(EVP_PKEY_CTX_get0_rsa_oaep_label(dcopy.get(), &label), 3);
  EXPECT_EQ(label[0], 0xc0);
  ASSERT_EQ(EVP_PKEY_CTX_get_rsa_oaep_md(dcopy.get(), &md), 1);
  EXPECT_EQ(md, EVP_sha512());
}

}  // namespace
