// Digest contexts on the legacy path (application-built records and the
// no-init flag), the application's record calls, the accessors that need
// no provider and the envelope's reason table.
#include <gtest/gtest.h>

#include <cstring>

#include "evp_digest_support.h"
#include "include/internal/evp_md.h"
#include "include/korvane/err.h"
#include "include/korvane/sha.h"
#include "include/korvane/evperr.h"
#include "tests/support/err_records.h"

namespace {

// An application digest that records what the context asked of it: the
// "digest" is the byte count and the byte sum.
struct Calls {
  int init, update, final, copy, cleanup, ctrl;
};
// The toy functions count here because they are plain function pointers with no argument for test
// data. SetUp zeroes it, so the counts belong to one test.
Calls calls;

// This struct is both the running state and the digest itself, so one size, 8 bytes, serves as
// result size and as state size. After "abc" it holds count 3 and sum 97 + 98 + 99 = 294.
struct ToyState {
  uint32_t count, sum;
};
int toy_init(EVP_MD_CTX *ctx) {
  ++calls.init;
  *static_cast<ToyState *>(EVP_MD_CTX_get0_md_data(ctx)) = {0, 0};
  return 1;
}
// Adds to the state without resetting it, so a message fed in pieces gives the same count and sum
// as one fed whole.
int toy_update(EVP_MD_CTX *ctx, const void *data, size_t n) {
  ++calls.update;
  auto *s = static_cast<ToyState *>(EVP_MD_CTX_get0_md_data(ctx));
  for (size_t i = 0; i < n; ++i) s->sum += static_cast<const unsigned char *>(data)[i];
  s->count += static_cast<uint32_t>(n);
  return 1;
}
int toy_final(EVP_MD_CTX *ctx, unsigned char *md) {
  ++calls.final;
  std::memcpy(md, EVP_MD_CTX_get0_md_data(ctx), sizeof(ToyState));
  return 1;
}
// The comma operator counts the call and then returns 1 for success.
int toy_copy(EVP_MD_CTX *, const EVP_MD_CTX *) { return ++calls.copy, 1; }
int toy_cleanup(EVP_MD_CTX *) { return ++calls.cleanup, 1; }
// Command 99 answers 5 and any other command -2, so a test can tell a result passed through from
// one the context has changed.
int toy_ctrl(EVP_MD_CTX *, int cmd, int, void *) { return ++calls.ctrl, cmd == 99 ? 5 : -2; }

// Gives each test a fresh application record wired to the toy functions and a context that is not
// yet initialised with it. Contexts using the record run these functions directly on state of the
// size set here.
class ToyRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    calls = {};
    md_ = EVP_MD_meth_new(4242, 0);
    ASSERT_NE(md_, nullptr);
    ASSERT_EQ(EVP_MD_meth_set_result_size(md_, sizeof(ToyState)), 1);
    ASSERT_EQ(EVP_MD_meth_set_app_datasize(md_, sizeof(ToyState)), 1);
    ASSERT_EQ(EVP_MD_meth_set_init(md_, toy_init), 1);
    ASSERT_EQ(EVP_MD_meth_set_update(md_, toy_update), 1);
    ASSERT_EQ(EVP_MD_meth_set_final(md_, toy_final), 1);
    ASSERT_EQ(EVP_MD_meth_set_copy(md_, toy_copy), 1);
    ASSERT_EQ(EVP_MD_meth_set_cleanup(md_, toy_cleanup), 1);
    ASSERT_EQ(EVP_MD_meth_set_ctrl(md_, toy_ctrl), 1);
    ctx_ = EVP_MD_CTX_new();
  }
  void TearDown() override {
    // The context may still refer to the record, so it is freed first and the record after it.
    EVP_MD_CTX_free(ctx_);
    EVP_MD_meth_free(md_);
    ERR_clear_error();
  }
  // Reads the digest bytes straight back into a ToyState, which works because toy_final copies the
  // state out unchanged. This also ends the message: the final wipes the state, so a context needs
  // a new initialisation before the next one.
  ToyState finish(EVP_MD_CTX *ctx) {
    ToyState s{};
    unsigned int len = 0;
    EXPECT_EQ(EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char *>(&s), &len), 1);
    EXPECT_EQ(len, sizeof s);
    return s;
  }
  EVP_MD *md_ = nullptr;
  EVP_MD_CTX *ctx_ = nullptr;
};

TEST_F(ToyRecord, RunsItsOwnFunctionsOnStateOfItsSize) {
  ASSERT_EQ(EVP_DigestInit_ex(ctx_, md_, nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_get0_md(ctx_), md_);
  EXPECT_EQ(EVP_DigestUpdate(ctx_, "abc", 3), 1);
  EXPECT_EQ(EVP_DigestUpdate(ctx_, "", 0), 1);  // no call for no bytes
  ToyState s = finish(ctx_);
  EXPECT_EQ(s.count, 3u);
  EXPECT_EQ(s.sum, 0x61u + 0x62 + 0x63);
  EXPECT_EQ(calls.init, 1);
  EXPECT_EQ(calls.update, 1);
  EXPECT_EQ(calls.cleanup, 1);
  // The final wiped the state; the legacy path sets no finalised flag.
  EXPECT_EQ(static_cast<ToyState *>(EVP_MD_CTX_get0_md_data(ctx_))->count, 0u);
  EXPECT_EQ(EVP_MD_CTX_test_flags(ctx_, EVP_MD_CTX_FLAG_FINALISED), 0);
  EXPECT_EQ(EVP_MD_CTX_test_flags(ctx_, EVP_MD_CTX_FLAG_CLEANED), EVP_MD_CTX_FLAG_CLEANED);
  // The final has already run the cleanup and set the cleaned flag, so this reset must leave the
  // count at 1.
  EVP_MD_CTX_reset(ctx_);
  EXPECT_EQ(calls.cleanup, 1);  // not run twice
}

TEST_F(ToyRecord, CopyDuplicatesStateAndRunsTheCopyHook) {
  ASSERT_EQ(EVP_DigestInit_ex(ctx_, md_, nullptr), 1);
  ASSERT_EQ(EVP_DigestUpdate(ctx_, "ab", 2), 1);
  EVP_MD_CTX *copy = EVP_MD_CTX_dup(ctx_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(calls.copy, 1);
  // The two contexts must not share a buffer. Otherwise the "c" fed to the copy would also reach
  // the source, and the counts below would not be 3 and 2.
  EXPECT_NE(EVP_MD_CTX_get0_md_data(copy), EVP_MD_CTX_get0_md_data(ctx_));
  ASSERT_EQ(EVP_DigestUpdate(copy, "c", 1), 1);
  EXPECT_EQ(finish(copy).count, 3u);
  EXPECT_EQ(finish(ctx_).count, 2u);
  // Copying onto a context of the same digest reuses its state buffer.
  ASSERT_EQ(EVP_DigestInit_ex(ctx_, md_, nullptr), 1);
  ASSERT_EQ(EVP_DigestUpdate(ctx_, "abcd", 4), 1);
  // Taken after the copy's final, so the comparison below also shows that the buffer outlives a
  // final.
  void *buffer = EVP_MD_CTX_get0_md_data(copy);
  ASSERT_EQ(EVP_MD_CTX_copy_ex(copy, ctx_), 1);
  EXPECT_EQ(EVP_MD_CTX_get0_md_data(copy), buffer);
  // A count of 4 means the source's state replaced what was there and was not added to it.
  EXPECT_EQ(finish(copy).count, 4u);
  EVP_MD_CTX_free(copy);
}

TEST_F(ToyRecord, NoInitSkipsInitAndUpdatesThroughTheContextsFunction) {
  // The flag has to be in place before the initialisation, since that is the call it changes: no
  // init function runs, no state is allocated and no update function is installed.
  EVP_MD_CTX_set_flags(ctx_, EVP_MD_CTX_FLAG_NO_INIT);
  ASSERT_EQ(EVP_DigestInit_ex(ctx_, md_, nullptr), 1);
  EXPECT_EQ(calls.init, 0);
  EXPECT_EQ(EVP_MD_CTX_get0_md_data(ctx_), nullptr);
  EXPECT_EQ(EVP_MD_CTX_update_fn(ctx_), nullptr);
  // With no update function in the context, an update that carries bytes fails and does not fall
  // back to the record's function.
  EXPECT_EQ(EVP_DigestUpdate(ctx_, "x", 1), 0);
  // Static, because a lambda converts to a plain function pointer only when it captures nothing,
  // and it can use a static without capturing it.
  static ToyState state;
  EVP_MD_CTX_set_update_fn(ctx_, [](EVP_MD_CTX *, const void *, size_t n) {
    state.count += static_cast<uint32_t>(n);
    return 1;
  });
  EXPECT_EQ(EVP_DigestUpdate(ctx_, "xyz", 3), 1);
  EXPECT_EQ(state.count, 3u);
  EXPECT_EQ(calls.update, 0);
}

TEST_F(ToyRecord, ControlResultsAndMissingPieces) {
  ASSERT_EQ(EVP_DigestInit_ex(ctx_, md_, nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx_, 99, 0, nullptr), 5);
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx_, 7, 0, nullptr), 0);  // -2 becomes 0
  EXPECT_EQ(EVP_MD_CTX_ctrl(nullptr, 7, 0, nullptr), 0);
  EXPECT_EQ(evptest::next_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  // Not an extendable-output digest.
  unsigned char out[8];
  EXPECT_EQ(EVP_DigestFinalXOF(ctx_, out, 8), 0);
  EXPECT_EQ(evptest::next_reason(), EVP_R_NOT_XOF_OR_INVALID_LENGTH);
  EXPECT_EQ(EVP_DigestSqueeze(ctx_, out, 8), 0);
  EXPECT_EQ(evptest::next_reason(), EVP_R_INVALID_OPERATION);

  // This record has no functions at all. Its initialisation fails, yet the context now holds it:
  // the control after it reports that none is implemented, while the toy record would have
  // answered.
  EVP_MD *bare = EVP_MD_meth_new(4243, 0);
  ASSERT_EQ(EVP_DigestInit_ex(ctx_, bare, nullptr), 0);  // no init function
  EXPECT_EQ(EVP_MD_CTX_ctrl(ctx_, 3, 1, nullptr), 0);
  EXPECT_EQ(evptest::next_reason(), EVP_R_CTRL_NOT_IMPLEMENTED);
  // Lets go of the bare record before it is freed; TearDown would otherwise free a context that
  // still refers to it.
  EVP_MD_CTX_reset(ctx_);
  EVP_MD_meth_free(bare);
}

TEST(EvpDigestCtx, EmptyContexts) {
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  ASSERT_NE(ctx, nullptr);
  // An update of no bytes succeeds even when no digest is set, while a single byte is enough to
  // make it fail.
  EXPECT_EQ(EVP_DigestUpdate(ctx, "a", 0), 1);
  EXPECT_EQ(EVP_DigestUpdate(ctx, "a", 1), 0);
  unsigned char out[64];
  // Emptied so that the check after the final shows that it fails without queuing an error, unlike
  // the two extendable-output calls below.
  ERR_clear_error();
  EXPECT_EQ(EVP_DigestFinal_ex(ctx, out, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(EVP_DigestFinalXOF(ctx, out, 8), 0);
  EXPECT_EQ(evptest::next_reason(), EVP_R_INVALID_NULL_ALGORITHM);
  EXPECT_EQ(EVP_DigestSqueeze(ctx, out, 8), 0);
  EXPECT_EQ(evptest::next_reason(), EVP_R_INVALID_NULL_ALGORITHM);
  EXPECT_EQ(EVP_DigestInit_ex(ctx, nullptr, nullptr), 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), EVP_R_NO_DIGEST_SET);
  EXPECT_EQ(errs[0].file, "crypto/evp/digest");
  EXPECT_EQ(errs[0].func, "evp_md_init_internal");
  // An empty context can be duplicated, but a null source is refused.
  EVP_MD_CTX *copy = EVP_MD_CTX_dup(ctx);
  EXPECT_NE(copy, nullptr);
  EXPECT_EQ(EVP_MD_CTX_copy_ex(copy, nullptr), 0);
  EXPECT_EQ(evptest::next_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  EVP_MD_CTX_free(copy);
  EVP_MD_CTX_free(ctx);
  EXPECT_EQ(EVP_MD_CTX_reset(nullptr), 1);
  EVP_MD_CTX_free(nullptr);
}

// A reset leaves nothing of the context behind, on either path: every
// byte of it is zero, as after a free.
TEST(EvpDigestCtx, ResetWipesTheWholeContext) {
  // The duplicate counts as an application record and takes the legacy path, while the built-in
  // record takes the provider path, so the loop covers both.
  EVP_MD *own = EVP_MD_meth_dup(EVP_sha256());
  for (const EVP_MD *md : {EVP_sha256(), static_cast<const EVP_MD *>(own)}) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(EVP_DigestInit_ex(ctx, md, nullptr), 1);
    ASSERT_EQ(EVP_DigestUpdate(ctx, "abc", 3), 1);
    EXPECT_EQ(EVP_MD_CTX_reset(ctx), 1);
    // Compares the raw bytes of the structure, so a field added to the context must also be zeroed
    // by the reset or this fails.
    const evptest::Bytes zero(sizeof(EVP_MD_CTX), 0);
    const auto *p = reinterpret_cast<const unsigned char *>(ctx);
    EXPECT_EQ(evptest::Bytes(p, p + sizeof(EVP_MD_CTX)), zero);
    EVP_MD_CTX_free(ctx);
  }
  EVP_MD_meth_free(own);
}

// A SHAKE record on the legacy path: the length control sets what the
// plain final writes.
TEST(EvpDigestCtx, ShakeLengthControlOnTheLegacyPath) {
  // Duplicated so that contexts run the record's own functions and not a provider's.
  EVP_MD *shake = EVP_MD_meth_dup(EVP_shake128());
  const evptest::Bytes msg = qtest::pseudo_random(50, 9);
  const std::string want = evptest::digest_hex(shake, msg, 100);
  // 100 bytes make 200 hex digits. The check stops the test here if the reference digest was not
  // produced in full.
  ASSERT_EQ(want.size(), 200u);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestInit_ex(ctx, shake, nullptr), 1);
  ASSERT_EQ(EVP_DigestUpdate(ctx, msg.data(), msg.size()), 1);
  // Set after the message and before the final; the length does not disturb what has been
  // absorbed.
  ASSERT_EQ(EVP_MD_CTX_ctrl(ctx, EVP_MD_CTRL_XOF_LEN, 100, nullptr), 1);
  unsigned char out[120];
  // The fill makes an overrun visible: byte 100, the first past the requested length, must still
  // be 0xa5.
  std::memset(out, 0xa5, sizeof out);
  ASSERT_EQ(EVP_DigestFinal_ex(ctx, out, nullptr), 1);
  EXPECT_EQ(qtest::hex(out, 100), want);
  EXPECT_EQ(out[100], 0xa5);
  // The control takes only the length, and needs a context.
  auto ctrl = EVP_MD_meth_get_ctrl(EVP_shake128());
  ASSERT_EQ(EVP_DigestInit_ex(ctx, shake, nullptr), 1);
  EXPECT_EQ(ctrl(ctx, EVP_MD_CTRL_MICALG, 0, nullptr), 0);
  EXPECT_EQ(ctrl(ctx, EVP_MD_CTRL_SSL3_MASTER_SECRET, 48, out), 0);
  EXPECT_EQ(ctrl(nullptr, EVP_MD_CTRL_XOF_LEN, 10, nullptr), 0);
  EVP_MD_CTX_free(ctx);
  EVP_MD_meth_free(shake);
}

TEST(EvpDigestMeth, FieldsAreSetOnceAndSizesAreBounded) {
  EVP_MD *md = EVP_MD_meth_new(4244, 4245);
  EXPECT_EQ(EVP_MD_get_type(md), 4244);
  EXPECT_EQ(EVP_MD_get_pkey_type(md), 4245);
  EXPECT_EQ(EVP_MD_meth_set_flags(md, 0x2), 1);
  // A field that already holds a nonzero value refuses another, so the flags stay 0x2.
  EXPECT_EQ(EVP_MD_meth_set_flags(md, 0x8), 0);
  EXPECT_EQ(EVP_MD_meth_get_flags(md), 0x2u);
  // Zero counts as not yet set, which is why 32 can still follow it.
  EXPECT_EQ(EVP_MD_meth_set_input_blocksize(md, 0), 1);  // zero stays settable
  EXPECT_EQ(EVP_MD_meth_set_input_blocksize(md, 32), 1);
  EXPECT_EQ(EVP_MD_meth_get_input_blocksize(md), 32);
  // A final writes the whole result into a buffer of EVP_MAX_MD_SIZE.
  EXPECT_EQ(EVP_MD_meth_set_result_size(md, EVP_MAX_MD_SIZE + 1), 0);
  // The refused size above left the field unset, so the largest allowed size is still accepted.
  EXPECT_EQ(EVP_MD_meth_set_result_size(md, EVP_MAX_MD_SIZE), 1);
  EXPECT_EQ(EVP_MD_meth_get_result_size(md), EVP_MAX_MD_SIZE);
  EVP_MD_meth_free(md);
  EVP_MD_meth_free(nullptr);
}

TEST(EvpDigestMeth, RecordsAreNeitherCountedNorFreedAndDuplicatesAreTheApplications) {
  const EVP_MD *sha = EVP_sha256();
  EXPECT_EQ(EVP_sha256(), sha);
  // Counting a reference on a built-in record reports success, and neither kind of free releases
  // it: the size is still readable after both. The casts are there because the getters return
  // const records.
  EXPECT_EQ(EVP_MD_up_ref(const_cast<EVP_MD *>(sha)), 1);
  EVP_MD_free(const_cast<EVP_MD *>(sha));
  EVP_MD_meth_free(const_cast<EVP_MD *>(sha));
  EXPECT_EQ(EVP_MD_get_size(sha), 32);
  EVP_MD *dup = EVP_MD_meth_dup(sha);
  EXPECT_EQ(EVP_MD_get_type(dup), EVP_MD_get_type(sha));
  EXPECT_EQ(EVP_MD_meth_get_app_datasize(dup), static_cast<int>(sizeof(SHA256_CTX)));
  EXPECT_STREQ(EVP_MD_get0_name(dup), "SHA256");
  EXPECT_STREQ(EVP_MD_get0_description(dup), "sha256");
  EVP_MD_meth_free(dup);
  // The null digest: identifier 0, size 0, a state of 4 bytes.
  EXPECT_EQ(EVP_MD_get_type(EVP_md_null()), 0);
  EXPECT_EQ(EVP_MD_get_size(EVP_md_null()), 0);
  EXPECT_EQ(EVP_MD_meth_get_app_datasize(EVP_md_null()), 4);
  EXPECT_EQ(EVP_MD_is_xof(EVP_shake256()), 1);
  EXPECT_EQ(EVP_MD_is_xof(sha), 0);
  EXPECT_EQ(EVP_MD_is_xof(nullptr), 0);
  EXPECT_EQ(EVP_MD_get0_name(nullptr), nullptr);
}

TEST(EvpDigestMeth, NullDigestSizes) {
  // Emptied first, because the test expects exactly two errors, one from each call on a null
  // digest.
  ERR_clear_error();
  EXPECT_EQ(EVP_MD_get_size(nullptr), -1);
  EXPECT_EQ(EVP_MD_get_block_size(nullptr), -1);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  for (const auto &e : errs) {
    EXPECT_EQ(ERR_GET_REASON(e.code), EVP_R_MESSAGE_DIGEST_IS_NULL);
    EXPECT_EQ(e.file, "crypto/evp/evp_lib");
  }
}

TEST(EvpDigestMeth, KeyContextAttachmentFlag) {
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  auto *pctx = reinterpret_cast<EVP_PKEY_CTX *>(&calls);  // never touched
  EVP_MD_CTX_set_pkey_ctx(ctx, pctx);
  EXPECT_EQ(EVP_MD_CTX_get_pkey_ctx(ctx), pctx);
  EXPECT_NE(EVP_MD_CTX_test_flags(ctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX), 0);
  // Detaching clears the pointer and the keep flag together, so the made-up address is gone before
  // the context is freed.
  EVP_MD_CTX_set_pkey_ctx(ctx, nullptr);
  EXPECT_EQ(EVP_MD_CTX_test_flags(ctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX), 0);
  EVP_MD_CTX_set_flags(ctx, 0x3);
  EVP_MD_CTX_clear_flags(ctx, 0x1);
  // The test returns the masked bits themselves, not 0 or 1: 0x3 with 0x1 cleared leaves 0x2.
  EXPECT_EQ(EVP_MD_CTX_test_flags(ctx, 0x3), 0x2);
  EVP_MD_CTX_free(ctx);
}

TEST(EvpDigestMeth, DigestAndHmacIdentifiers) {
  // The mapping runs both ways, 672 to 799 and back, and gives 0 when an identifier has no
  // counterpart.
  EXPECT_EQ(krvn_md2hmacnid(672), 799);   // SHA256
  EXPECT_EQ(krvn_hmac2mdnid(799), 672);
  EXPECT_EQ(krvn_md2hmacnid(1095), 1194);  // SHA512-256
  EXPECT_EQ(krvn_md2hmacnid(257), 0);      // MD4
  EXPECT_EQ(krvn_hmac2mdnid(257), 0);
}

TEST(EvpReasons, TableAndLoader) {
  EXPECT_EQ(ERR_load_EVP_strings(), 1);
  // Loading a second time must succeed as well.
  EXPECT_EQ(ERR_load_EVP_strings(), 1);
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_EVP, 0, EVP_R_BAD_DECRYPT)), "bad decrypt");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_EVP, 0, 229)), "getting AlgorithmIdentifier not supported");
  EXPECT_EQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_EVP, 0, 102)), nullptr);
  int known = 0;
  // Walks the 130 codes from 100 to 229, of which 115 have a text and 15, such as 102, have none.
  // Adding or removing a reason in this range changes the count expected below.
  for (int r = 100; r <= 229; ++r) known += ERR_reason_error_string(ERR_PACK(ERR_LIB_EVP, 0, r)) != nullptr;
  EXPECT_EQ(known, 115);
}

}  // namespace
