// The DSA key-operation record through key contexts on the legacy road:
// RFC 6979 signatures verified, signatures made and checked with the
// automatic output length, parameter and key generation, and the controls'
// answers and errors.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/dsa.h"
#include "include/internal/dsa_pmeth.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/dsa.h"
#include "include/korvane/dsaerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "tests/dsa/dsa_support.h"
#include "tests/dsa/pkey_method/dsa_pmeth_support.h"
#include "tests/support/message_digest.h"

namespace {

using dsapm::Bytes;
using dsapm::Ctx;
using dsapm::Pkey;
using dsapm::Registered;

// The error queue outlives a single test, so it is cleared on both sides: a leftover error can
// neither satisfy a check for a raised one here nor reach whatever runs next.
class DsaPkeyMethod : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

// Makes a context for signing or verifying with pk. The record check holds because the keys passed
// in carry a DSA method of their own, so a key that skipped DSA_set_method may fail here. The
// digest is set after the init call, since it belongs to the operation that call selects. A null
// md leaves the digest unset, which also leaves the data's length unchecked against it.
Ctx op_ctx(EVP_PKEY *pk, bool sign, const EVP_MD *md) {
  Ctx ctx(EVP_PKEY_CTX_new(pk, nullptr));
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->pmeth, krvn_dsa_pkey_method());
  EXPECT_EQ(sign ? EVP_PKEY_sign_init(ctx.get()) : EVP_PKEY_verify_init(ctx.get()), 1);
  if (md != nullptr) {
    EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), md), 1);
  }
  return ctx;
}

// Passes -1 as key type and as operation so that neither narrows the command. This is why
// parameter generation controls can be tried on a signing context.
int ctrl(EVP_PKEY_CTX *ctx, int cmd, int p1, void *p2 = nullptr) {
  return EVP_PKEY_CTX_ctrl(ctx, -1, -1, cmd, p1, p2);
}

TEST_F(DsaPkeyMethod, VerifiesRfc6979SignaturesAndRefusesAlteredDigests) {
  int checked = 0;
  for (const qtest::KatCase &c : dsatest::rfc6979_cases()) {
    // Cases with a P define the keys. The rest are signatures that name their key, which rfc_key
    // looks up.
    if (c.has("P")) continue;
    SCOPED_TRACE(c.where());
    Pkey pk = dsapm::rfc_key(c["Key"], false);
    Ctx ctx = op_ctx(pk.get(), false, EVP_get_digestbyname(c["Digest"].c_str()));
    // The handles own r and s for this round; der_of duplicates both, so nothing is freed twice.
    const dsatest::Bn r = dsatest::Bn(dsatest::bn(c["R"])), s = dsatest::Bn(dsatest::bn(c["S"]));
    const Bytes sig = dsatest::der_of(r.get(), s.get());
    Bytes dgst = qtest::digest(c["Digest"].c_str(), c["Message"]);
    EXPECT_EQ(EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), dgst.data(), dgst.size()), 1);
    // The leading bytes: a long digest is cut to the size of q.
    dgst.front() ^= 1;
    // For A.2.1, with a 160-bit q, a 64-byte SHA512 digest counts by its first 20 bytes, so a flip
    // in its last byte would still verify. The expected 0 means a well-formed signature that does
    // not match, as opposed to a negative error.
    EXPECT_EQ(EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), dgst.data(), dgst.size()), 0);
    ++checked;
  }
  // The fixed count keeps an empty or shortened vector file from passing with little or nothing
  // verified. It must change along with the file.
  EXPECT_EQ(checked, 20);
}

// The caller sizes the signature from the key: a null buffer learns the
// size, a buffer below it is refused before the record runs.
TEST_F(DsaPkeyMethod, SignsWithTheAutomaticOutputLengthAndVerifies) {
  Pkey pk = dsapm::rfc_key("A.2.2");
  const Bytes dgst = qtest::digest("SHA256", "sample");
  Ctx ctx = op_ctx(pk.get(), true, EVP_sha256());
  const size_t size = static_cast<size_t>(DSA_size(dsapm::dsa_of(pk.get())));
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_sign(ctx.get(), nullptr, &len, dgst.data(), dgst.size()), 1);
  EXPECT_EQ(len, size);
  Bytes sig(size);
  // One byte less than the maximum is refused even if the signature itself would have come out
  // shorter. The error carries the EVP library's code, which shows that the caller refused it and
  // not the DSA record.
  len = size - 1;
  EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, dgst.data(), dgst.size()), 0);
  EXPECT_TRUE(dsapm::raised(ERR_LIB_EVP, EVP_R_BUFFER_TOO_SMALL));
  // The length goes in as the buffer's capacity and comes out as the bytes written, so it is set
  // again before the real call.
  len = size;
  ASSERT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, dgst.data(), dgst.size()), 1);
  // DER drops leading zeros of r and s, so the length varies. With a 256-bit q, an INTEGER takes
  // at most 2 + 33 bytes and the SEQUENCE header 2 more, 72 in all. The buffer is cut to the
  // written length before verifying.
  ASSERT_LE(len, size);
  sig.resize(len);
  Pkey pub = dsapm::rfc_key("A.2.2", false);
  Ctx vctx = op_ctx(pub.get(), false, EVP_sha256());
  EXPECT_EQ(EVP_PKEY_verify(vctx.get(), sig.data(), sig.size(), dgst.data(), dgst.size()), 1);
}

// With a signing digest set, the data must be one of its digests.
TEST_F(DsaPkeyMethod, DataOfAnotherLengthThanTheDigestFails) {
  Pkey pk = dsapm::rfc_key("A.2.2");
  const Bytes sha1 = qtest::digest("SHA1", "sample");
  Ctx ctx = op_ctx(pk.get(), true, EVP_sha256());
  Bytes sig(static_cast<size_t>(DSA_size(dsapm::dsa_of(pk.get()))));
  size_t len = sig.size();
  // SHA1 data has 20 bytes where the SHA256 set on the context calls for 32.
  EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, sha1.data(), sha1.size()), 0);
  // With no digest set there is no length to compare, and the same 20 bytes are signed. The length
  // is not set again in between, so this call relies on the refusal having left it large enough.
  Ctx unset = op_ctx(pk.get(), true, nullptr);
  EXPECT_EQ(EVP_PKEY_sign(unset.get(), sig.data(), &len, sha1.data(), sha1.size()), 1);
}

TEST_F(DsaPkeyMethod, ControlsAnswerAndNameTheirErrors) {
  Pkey pk = dsapm::rfc_key("A.2.1");
  Ctx ctx = op_ctx(pk.get(), true, nullptr);
  struct Row {
    int cmd, p1, want;
  };
  // The answer depends on the value as well as the command: 4097 answers -2 to 255 but 1 to 1024,
  // and 4098 refuses 192 but takes 160 and 0. All rows run in order on one context.
  const Row rows[] = {{4097, 255, -2}, {4097, 1024, 1}, {4098, 192, -2}, {4098, 160, 1}, {4098, 0, 1},
                      {5, 0, 1},       {7, 0, 1},       {11, 0, 1},      {9, 0, -2},     {4100, 0, -2}};
  for (const Row &r : rows) EXPECT_EQ(ctrl(ctx.get(), r.cmd, r.p1), r.want) << r.cmd << " " << r.p1;
  struct MdRow {
    int cmd;
    const EVP_MD *md;
    int want;
  };
  const MdRow md_rows[] = {{EVP_PKEY_CTRL_MD, EVP_md5(), 0},
                           {EVP_PKEY_CTRL_DSA_PARAMGEN_MD, EVP_sha384(), 0},
                           {EVP_PKEY_CTRL_DSA_PARAMGEN_MD, EVP_sha256(), 1},
                           {EVP_PKEY_CTRL_MD, EVP_sha512(), 1}};
  for (const MdRow &r : md_rows) {
    EXPECT_EQ(ctrl(ctx.get(), r.cmd, 0, const_cast<EVP_MD *>(r.md)), r.want) << r.cmd;
    // Checks both directions: a refused digest must raise this error and an accepted one must not.
    // The third row follows a refusal, so the check relies on the earlier error not being reported
    // again.
    EXPECT_EQ(dsapm::raised(ERR_LIB_DSA, DSA_R_INVALID_DIGEST_TYPE), r.want == 0) << r.cmd;
  }
  const EVP_MD *md = nullptr;
  // The digest comes back through p2. SHA512 is the last signing digest md_rows has set, so adding
  // an accepted one after it changes this answer.
  EXPECT_EQ(ctrl(ctx.get(), EVP_PKEY_CTRL_GET_MD, 0, &md), 1);
  EXPECT_EQ(md, EVP_sha512());
  // A peer key belongs to key agreement, which DSA does not offer; besides the -2, this refusal
  // must leave a reason on the queue.
  EXPECT_EQ(ctrl(ctx.get(), EVP_PKEY_CTRL_PEER_KEY, 0), -2);
  EXPECT_TRUE(dsapm::raised(ERR_LIB_DSA, DSA_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE));
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_DSA, 0, DSA_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE)),
               "operation not supported for this keytype");
}

TEST_F(DsaPkeyMethod, TextControlsReachTheGenerationSettings) {
  // A context made from a type alone has no key whose method could steer it to the record, so the
  // record must be in the application's list first. Declared before the context, it is also
  // destroyed after it.
  Registered reg;
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DSA, nullptr));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_md", "no-such-digest"), 0);
  EXPECT_TRUE(dsapm::raised(ERR_LIB_DSA, DSA_R_INVALID_DIGEST_TYPE));
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_md", "SHA256"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_bits", "1024"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_q_bits", "160"), 1);
  // A refused value may answer 0 or a negative number here, while an unknown control name must
  // answer exactly -2.
  EXPECT_LE(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_paramgen_q_bits", "192"), 0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dsa_no_such_control", "1"), -2);
}

// The generation digest set by its control is the one the parameters
// are generated with; keys made over them sign and verify.
TEST_F(DsaPkeyMethod, GeneratesParametersWithTheirDigestAndKeysOverThem) {
  Registered reg;
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DSA, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_dsa_paramgen_bits(ctx.get(), 1024), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_dsa_paramgen_q_bits(ctx.get(), 160), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_dsa_paramgen_md(ctx.get(), EVP_sha256()), 1);
  EVP_PKEY *made = nullptr;
  ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &made), 1);
  // Takes ownership at once, so that a failing assertion further down does not leak the
  // parameters.
  Pkey params(made);
  DSA *dsa = dsapm::dsa_of(made);
  EXPECT_EQ(BN_num_bits(DSA_get0_prime(dsa)), 1024);
  EXPECT_EQ(BN_num_bits(DSA_get0_subprime(dsa)), 160);
  ASSERT_NE(krvn_dsa_ffc_params(dsa)->mdname, nullptr);
  EXPECT_STREQ(krvn_dsa_ffc_params(dsa)->mdname, "SHA256");

  // The generated object does not yet carry the tests' own method. It must be set before the
  // context is made, because that is when the context picks the built-in record over a provider.
  ASSERT_EQ(DSA_set_method(dsa, dsapm::own_method()), 1);
  Ctx kctx(EVP_PKEY_CTX_new(made, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(kctx.get()), 1);
  EVP_PKEY *key = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen(kctx.get(), &key), 1);
  Pkey owned(key);
  // The new key takes its parameters from the key the context was made with, so both have the same
  // prime.
  EXPECT_EQ(BN_cmp(DSA_get0_prime(dsapm::dsa_of(key)), DSA_get0_prime(dsa)), 0);
  // The generated key is a separate object and needs the method too, or the record check in op_ctx
  // may fail.
  ASSERT_EQ(DSA_set_method(dsapm::dsa_of(key), dsapm::own_method()), 1);
  const Bytes dgst = qtest::digest("SHA1", "generated");
  Ctx sctx = op_ctx(key, true, nullptr);
  Bytes sig(static_cast<size_t>(DSA_size(dsapm::dsa_of(key))));
  size_t len = sig.size();
  ASSERT_EQ(EVP_PKEY_sign(sctx.get(), sig.data(), &len, dgst.data(), dgst.size()), 1);
  Ctx vctx = op_ctx(key, false, nullptr);
  EXPECT_EQ(EVP_PKEY_verify(vctx.get(), sig.data(), len, dgst.data(), dgst.size()), 1);
}

TEST_F(DsaPkeyMethod, KeyGenerationWithoutParametersFails) {
  Registered reg;
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DSA, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EVP_PKEY *made = nullptr;
  // The context was made from a type alone and has no key to take parameters from. The output
  // pointer must stay null, as nothing here would free it.
  EXPECT_LE(EVP_PKEY_keygen(ctx.get(), &made), 0);
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(dsapm::raised(ERR_LIB_DSA, DSA_R_NO_PARAMETERS_SET));
}

}  // namespace
