// Key contexts made, duplicated and freed on both paths, their accessors
// and their parameter calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/engine/eng_local.h"
#include "ctx_mock_support.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "legacy_method_support.h"
#include "tests/support/err_records.h"
#include "include/internal/engine.h"

namespace {

// The newest error's reason, compared without its flags; the queue is
// emptied.
int last_reason() { return qtest::take_last_reason(); }
// Masks a packed ERR_R_ constant down to its bare reason, because last_reason drops the flags too;
// the EVP_R_ codes are compared as they are.
int reason_of(int r) { return ERR_GET_REASON(static_cast<uint32_t>(r)); }

// The mock provider is loaded once for the suite, while the error queue and the mock's counters
// start fresh before each test, so exact counts such as gen_cleanups == 1 do not depend on what
// ran before. legacy::calls is not reset here.
class PkeyCtx : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ctxmock::load(); }
  void SetUp() override {
    ERR_clear_error();
    // Assigning a whole new Counters also clears switches such as dupctx_fails, which the
    // duplication test turns on and leaves on.
    ctxmock::counters = ctxmock::Counters{};
  }
  void TearDown() override { ERR_clear_error(); }
};

// A numeric id given without an engine leads to a key manager, and the context keeps both the
// manager and the number it came from. No legacy method is attached.
TEST_F(PkeyCtx, LegacyIdentifierOfABuiltInTypeTakesTheProviderPath) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
  ASSERT_NE(ctx, nullptr);
  ASSERT_NE(ctx->keymgmt, nullptr);
  EXPECT_STREQ(EVP_KEYMGMT_get0_name(ctx->keymgmt), "RSA");
  EXPECT_EQ(ctx->pmeth, nullptr);
  EXPECT_EQ(ctx->legacy_keytype, EVP_PKEY_RSA);
  EXPECT_STREQ(ctx->keytype, OBJ_nid2sn(EVP_PKEY_RSA));
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_UNDEFINED);
  // With no operation started the state is unknown, which differs from the legacy state reported
  // for an operation that has no provider state behind it.
  EXPECT_EQ(evp_pkey_ctx_state(ctx), KRVN_PKEY_STATE_UNKNOWN);
  // The manager's own name is RSA, yet it answers to its alias as well, so a type check goes
  // through is_a and not through a comparison of names.
  EXPECT_EQ(EVP_PKEY_CTX_is_a(ctx, "rsaEncryption"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_is_a(ctx, "CTX-KEY"), 0);
  EVP_PKEY_CTX_free(ctx);
}

TEST_F(PkeyCtx, CreationFailures) {
  ENGINE *e = ENGINE_new();
  ASSERT_NE(e, nullptr);
  // An engine is given but the type is -1, so there is nothing to ask that engine for.
  EXPECT_EQ(EVP_PKEY_CTX_new_id(-1, e), nullptr);
  EXPECT_EQ(last_reason(), EVP_R_UNSUPPORTED_ALGORITHM);
  ENGINE_free(e);

  // Nothing to go by: no type, no name, no key.
  EXPECT_EQ(EVP_PKEY_CTX_new_id(-1, nullptr), nullptr);
  EXPECT_EQ(last_reason(), EVP_R_UNSUPPORTED_ALGORITHM);

  // An unknown name must leave something in the error queue; which reason it is stays open here.
  EXPECT_EQ(EVP_PKEY_CTX_new_from_name(nullptr, "NO-SUCH-KEY", nullptr), nullptr);
  EXPECT_NE(ERR_peek_last_error(), 0u);
}

// A manager's recorded legacy type has to agree with the type its name stands for. Here the RSA
// manager claims DH, so creation must fail instead of returning a context whose two types
// disagree.
TEST_F(PkeyCtx, KeyManagerOfAnotherLegacyTypeIsAnInternalError) {
  EVP_KEYMGMT *km = ctxmock::fetch("RSA");
  ASSERT_NE(km, nullptr);
  // The fetched record is the one the store hands out again.
  const int32_t recorded = km->legacy_alg;
  km->legacy_alg = EVP_PKEY_DH;
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", "provider=ctxprov");
  // Put back at once, before anything is checked, because later fetches of RSA would otherwise
  // meet the altered type.
  km->legacy_alg = recorded;
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(last_reason(), reason_of(ERR_R_INTERNAL_ERROR));
  EVP_KEYMGMT_free(km);
}

TEST_F(PkeyCtx, NameIsTheContextsOwnCopy) {
  char name[16];
  std::strcpy(name, "CTX-KEY");
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, name, "provider=ctxprov");
  ASSERT_NE(ctx, nullptr);
  // Overwrites the first 15 bytes, the old terminator among them; a context that had kept the
  // caller's pointer would no longer read CTX-KEY.
  std::memset(name, 'x', sizeof name - 1);
  EXPECT_STREQ(ctx->keytype, "CTX-KEY");
  EXPECT_EQ(ctx->legacy_keytype, -1);
  EXPECT_STREQ(EVP_PKEY_CTX_get0_propq(ctx), "provider=ctxprov");
  EXPECT_EQ(EVP_PKEY_CTX_get0_libctx(ctx), nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_get0_pkey(ctx), nullptr);
  EVP_PKEY_CTX_free(ctx);
}

// Given a key, the context takes its manager and its type name from that key, and no peer key is
// present.
TEST_F(PkeyCtx, ContextForAProviderKey) {
  EVP_PKEY *pk = ctxmock::make_key("CTX-KEY", 5);
  ASSERT_NE(pk, nullptr);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, pk, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->keymgmt, pk->keymgmt);
  EXPECT_STREQ(ctx->keytype, "CTX-KEY");
  EXPECT_EQ(EVP_PKEY_CTX_get0_pkey(ctx), pk);
  EXPECT_EQ(EVP_PKEY_CTX_get0_peerkey(ctx), nullptr);
  EVP_PKEY_free(pk);  // the context holds its own reference
  // The key starts at 1, the context raises it to 2 and the free above brings it back to 1, so
  // from here on the context alone keeps the key alive.
  EXPECT_EQ(EVP_PKEY_CTX_get0_pkey(ctx)->references, 1);
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_CTX_free(nullptr);
}

// A method registered by the application wins over the provider: the kind of call that gave RSA a
// key manager gives DH the registered record and no manager. The method's init runs once at
// creation and its clean-up once at free.
TEST_F(PkeyCtx, ApplicationMethodTakesTheLegacyPath) {
  legacy::Registered reg(EVP_PKEY_DH, true, true);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->pmeth, reg.get());
  EXPECT_EQ(ctx->keymgmt, nullptr);
  EXPECT_EQ(legacy::calls.inits, 1);
  // There is no key manager to ask here, so the answer has to come from the context's legacy type.
  EXPECT_EQ(EVP_PKEY_CTX_is_a(ctx, "DH"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_is_a(ctx, "RSA"), 0);
  EVP_PKEY_CTX_free(ctx);
  EXPECT_EQ(legacy::calls.cleanups, 1);

  // A method that refuses the context is not asked to clean it up.
  legacy::calls.init_result = 0;
  EXPECT_EQ(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr), nullptr);
  // Still 1, from the context freed above; 2 would mean that clean-up had run on a context whose
  // init did not succeed.
  EXPECT_EQ(legacy::calls.cleanups, 1);
}

// An engine offering one legacy method, for DH.
EVP_PKEY_METHOD *engine_method = nullptr;
// The selector has two uses. With a null pmeth it hands out its list of types and returns the
// list's length, here 1. Otherwise it fills *pmeth for nid and returns whether it has one: with
// engine_method set, DH gives 1, while RSA gives 0 and a null method.
int engine_methods(ENGINE *, EVP_PKEY_METHOD **pmeth, const int **nids, int nid) {
  // Static because the caller receives a pointer to it that has to outlive the call.
  static const int kNids[] = {EVP_PKEY_DH};
  if (pmeth == nullptr) {
    *nids = kNids;
    return 1;
  }
  *pmeth = nid == EVP_PKEY_DH ? engine_method : nullptr;
  return *pmeth != nullptr;
}
// Makes starting the engine fail, so that no functional reference can be taken.
int refuse_init(ENGINE *) { return 0; }

// Adds an engine offering one DH method. The selector is a plain function that cannot see the
// fixture, so the method is handed to it through the global engine_method.
class EngineCtx : public PkeyCtx {
 protected:
  void SetUp() override {
    PkeyCtx::SetUp();
    engine_method = legacy::make(EVP_PKEY_DH, true, true);
    e_ = ENGINE_new();
    ASSERT_NE(e_, nullptr);
    ENGINE_set_id(e_, "ctxeng");
    ENGINE_set_pkey_meths(e_, engine_methods);
  }
  void TearDown() override {
    // The engine frees the methods its selector offers when it goes.
    ENGINE_free(e_);
    // Cleared after ENGINE_free because the selector reads this global; cleared earlier, the
    // engine would be offered null and the method would not be freed.
    engine_method = nullptr;
    PkeyCtx::TearDown();
  }
  ENGINE *e_ = nullptr;
};

// An engine passed by the caller decides alone. DH gets the engine's method with neither a manager
// nor a type name, and a type the engine lacks fails without falling back to the provider path,
// where RSA would have been found.
TEST_F(EngineCtx, CallersEngineSuppliesTheMethod) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, e_);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->engine, e_);
  EXPECT_EQ(ctx->pmeth, engine_method);
  EXPECT_EQ(ctx->keymgmt, nullptr);
  EXPECT_EQ(ctx->keytype, nullptr);
  EXPECT_EQ(legacy::calls.inits, 1);
  EVP_PKEY_CTX *copy = EVP_PKEY_CTX_dup(ctx);
  ASSERT_NE(copy, nullptr);
  // The copy takes a functional reference of its own, which is why both contexts must be freed
  // before the count below can be 0.
  EXPECT_EQ(copy->engine, e_);
  EVP_PKEY_CTX_free(copy);
  EVP_PKEY_CTX_free(ctx);
  // Both functional references went back with the contexts.
  EXPECT_EQ(e_->funct_ref, 0);

  // An engine without a method for the type leaves nothing to run on.
  EXPECT_EQ(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, e_), nullptr);
  EXPECT_EQ(last_reason(), EVP_R_UNSUPPORTED_ALGORITHM);

  // The engine still offers DH but can no longer be started, so the reason changes from an
  // unsupported algorithm to an engine error.
  ENGINE_set_init_function(e_, refuse_init);
  EXPECT_EQ(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, e_), nullptr);
  EXPECT_EQ(last_reason(), reason_of(ERR_R_ENGINE_LIB));
}

TEST_F(EngineCtx, RegisteredEngineServesItsType) {
  ASSERT_EQ(ENGINE_register_pkey_meths(e_), 1);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
  // Unregistered before the first assertion, since a failed ASSERT returns from the test and would
  // leave the engine registered. The context keeps the engine and method it was created with.
  ENGINE_unregister_pkey_meths(e_);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->engine, e_);
  EXPECT_EQ(ctx->pmeth, engine_method);
  EXPECT_EQ(ctx->keymgmt, nullptr);
  EVP_PKEY_CTX_free(ctx);
}

// One key, two contexts: both find the registered method by the key's type, but once the key is
// marked foreign the context gets no type name.
TEST_F(PkeyCtx, LegacyKeyWithAForeignMethodKeepsItsOwnName) {
  legacy::Registered reg(EVP_PKEY_DH, true, true);
  EVP_PKEY *pk = EVP_PKEY_new();
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(EVP_PKEY_set_type(pk, EVP_PKEY_DH), 1);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(pk, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->pmeth, reg.get());
  EXPECT_STREQ(ctx->keytype, OBJ_nid2sn(EVP_PKEY_DH));
  EVP_PKEY_CTX_free(ctx);

  pk->foreign = 1;
  ctx = EVP_PKEY_CTX_new(pk, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->pmeth, reg.get());
  EXPECT_EQ(ctx->keytype, nullptr);
  EXPECT_EQ(ctx->keymgmt, nullptr);
  // The number is still recorded, so the key type is known even without a name or a manager.
  EXPECT_EQ(ctx->legacy_keytype, EVP_PKEY_DH);
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(pk);
}

TEST_F(PkeyCtx, DuplicatingALegacyContextAsksTheMethod) {
  legacy::Registered reg(EVP_PKEY_DH, true, true);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
  ASSERT_NE(ctx, nullptr);
  int dummy = 0;
  EVP_PKEY_CTX_set_app_data(ctx, &dummy);
  EVP_PKEY_CTX *copy = EVP_PKEY_CTX_dup(ctx);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(legacy::calls.copies, 1);
  EXPECT_EQ(copy->pmeth, reg.get());
  // Application data is the caller's and is not carried over to the copy.
  EXPECT_EQ(EVP_PKEY_CTX_get_app_data(copy), nullptr);
  // Different pointers with equal text: each context has its own string, so freeing one leaves the
  // other's name intact.
  EXPECT_NE(copy->keytype, ctx->keytype);
  EXPECT_STREQ(copy->keytype, ctx->keytype);
  EVP_PKEY_CTX_free(copy);
  // One clean-up, for the copy; the original is still alive and is duplicated again below.
  EXPECT_EQ(legacy::calls.cleanups, 1);

  // A failed copy is freed without the method's clean-up.
  legacy::calls.copy_result = 0;
  EXPECT_EQ(EVP_PKEY_CTX_dup(ctx), nullptr);
  EXPECT_EQ(legacy::calls.cleanups, 1);
  EVP_PKEY_CTX_free(ctx);
}

// The false argument leaves out the method's copy function. Without it the duplicate is refused,
// and the count of 0 shows that clean-up did not run for a half-made copy.
TEST_F(PkeyCtx, LegacyMethodWithoutCopyCannotBeDuplicated) {
  legacy::Registered reg(EVP_PKEY_DH, false, true);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_dup(ctx), nullptr);
  EXPECT_EQ(legacy::calls.cleanups, 0);
  EVP_PKEY_CTX_free(ctx);
}

// No operation is running, so there is no operation state to copy: the duplicate shares the key
// manager and the key, and has its own property query string.
TEST_F(PkeyCtx, DuplicateWithoutOperationHoldsTheKeyInItsKeyManager) {
  EVP_PKEY *pk = ctxmock::make_key("CTX-KEY", 9);
  ASSERT_NE(pk, nullptr);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, pk, "provider=ctxprov");
  ASSERT_NE(ctx, nullptr);
  EVP_PKEY_CTX *copy = EVP_PKEY_CTX_dup(ctx);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->keymgmt, ctx->keymgmt);
  EXPECT_EQ(copy->pkey, pk);
  EXPECT_STREQ(EVP_PKEY_CTX_get0_propq(copy), "provider=ctxprov");
  EXPECT_NE(EVP_PKEY_CTX_get0_propq(copy), EVP_PKEY_CTX_get0_propq(ctx));
  // The original goes first, so the copy has to stand on its own references.
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_CTX_free(copy);
  EVP_PKEY_free(pk);

  // Without a key there is nothing to export.
  ctx = EVP_PKEY_CTX_new_from_name(nullptr, "CTX-KEY", nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_dup(ctx), nullptr);
  EVP_PKEY_CTX_free(ctx);
}

TEST_F(PkeyCtx, DuplicateDuringGenerationIsRefused) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "CTX-KEY", nullptr);
  ASSERT_NE(ctx, nullptr);
  ctxmock::start_provider_gen(ctx);
  ASSERT_NE(ctx->op.genctx, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_dup(ctx), nullptr);
  EVP_PKEY_CTX_free(ctx);
  // One clean-up, from freeing the context: the refused duplicate did not release the generation
  // state it was asked to copy.
  EXPECT_EQ(ctxmock::counters.gen_cleanups, 1);
}

// A running operation has two parts that are duplicated differently: the method record is shared
// by reference count, while the state is copied into a new one.
TEST_F(PkeyCtx, DuplicateOfAProviderOperationCopiesItsState) {
  EVP_PKEY *pk = ctxmock::make_key("RSA", 3);
  ASSERT_NE(pk, nullptr);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, pk, nullptr);
  ASSERT_NE(ctx, nullptr);
  ctxmock::start_provider_op(ctx, EVP_PKEY_OP_SIGN);
  // Borrowed from ctx without a reference, so m may be read only while ctx still holds the
  // operation.
  KRVN_PKEY_OP_METHOD *m = ctx->op.method;

  EVP_PKEY_CTX *copy = EVP_PKEY_CTX_dup(ctx);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->op.method, m);
  EXPECT_EQ(m->refcnt, 2);
  ASSERT_NE(copy->algctx, nullptr);
  EXPECT_NE(copy->algctx, ctx->algctx);
  EXPECT_EQ(ctxmock::state_value(copy->algctx), 7);
  EXPECT_EQ(evp_pkey_ctx_state(copy), KRVN_PKEY_STATE_PROVIDER);
  // The copy still answers to its key type.
  EXPECT_EQ(EVP_PKEY_CTX_is_a(copy, "RSA"), 1);
  EVP_PKEY_CTX_free(copy);
  EXPECT_EQ(ctxmock::counters.freectx, 1);
  EXPECT_EQ(m->refcnt, 1);

  // A state the method cannot copy leaves no copy and no reference.
  ctxmock::counters.dupctx_fails = true;
  EXPECT_EQ(EVP_PKEY_CTX_dup(ctx), nullptr);
  // A reference taken for the copy before its state failed has to be given back; otherwise the
  // count would stay at 2.
  EXPECT_EQ(m->refcnt, 1);
  EVP_PKEY_CTX_free(ctx);
  // Two in total, one for the first copy and one for the original. The failed duplicate adds none,
  // as it had no state to free.
  EXPECT_EQ(ctxmock::counters.freectx, 2);
  EVP_PKEY_free(pk);
}

TEST_F(PkeyCtx, StateAndProviderFollowTheOperation) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", "provider=ctxprov");
  ASSERT_NE(ctx, nullptr);
  const KRVN_PROVIDER *prov = EVP_KEYMGMT_get0_provider(ctx->keymgmt);
  // The provider reported is that of the running operation, so it is null here even though the key
  // manager already has one.
  EXPECT_EQ(EVP_PKEY_CTX_get0_provider(ctx), nullptr);

  struct Case {
    int op;
    bool with_state;
    int state;
  };
  // The operation code alone does not put a context on the provider side: rows with a state must
  // read as provider, and the two without one as legacy.
  const Case cases[] = {{EVP_PKEY_OP_SIGN, true, KRVN_PKEY_STATE_PROVIDER},
                        {EVP_PKEY_OP_DERIVE, true, KRVN_PKEY_STATE_PROVIDER},
                        {EVP_PKEY_OP_DECRYPT, true, KRVN_PKEY_STATE_PROVIDER},
                        {EVP_PKEY_OP_ENCAPSULATE, true, KRVN_PKEY_STATE_PROVIDER},
                        {EVP_PKEY_OP_VERIFYMSG, false, KRVN_PKEY_STATE_LEGACY},
                        {EVP_PKEY_OP_FROMDATA, false, KRVN_PKEY_STATE_LEGACY}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    ctxmock::start_provider_op(ctx, c.op);
    if (!c.with_state) {
      // The mock's state is a plain int, dropped by hand to get an operation without state. The
      // pointer must be nulled as well, or releasing the operation would free it again.
      delete static_cast<int *>(ctx->algctx);
      ctx->algctx = nullptr;
    }
    EXPECT_EQ(evp_pkey_ctx_state(ctx), c.state);
    // VERIFYMSG still names its provider after losing its state, so the answer does not depend on
    // algctx.
    if (c.op != EVP_PKEY_OP_FROMDATA) {
      EXPECT_EQ(EVP_PKEY_CTX_get0_provider(ctx), prov);
    } else {
      // No method kind: the record was never the operation's to release.
      krvn_pkey_op_method_free(ctx->op.method);
      ctx->op.method = nullptr;
      EXPECT_EQ(EVP_PKEY_CTX_get0_provider(ctx), nullptr);
    }
  }
  // Generation keeps its state in genctx, which counts as provider state just as algctx does for
  // the rows above.
  ctxmock::start_provider_gen(ctx);
  EXPECT_EQ(evp_pkey_ctx_state(ctx), KRVN_PKEY_STATE_PROVIDER);
  EXPECT_EQ(EVP_PKEY_CTX_get0_provider(ctx), prov);
  // Releasing the operation leaves its code to the caller.
  evp_pkey_ctx_free_old_ops(ctx);
  EXPECT_EQ(ctx->op.genctx, nullptr);
  EXPECT_EQ(ctxmock::counters.gen_cleanups, 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_KEYGEN);
  // The code still says KEYGEN but genctx is gone, so the state drops to legacy, as for the
  // stateless rows of the table.
  EXPECT_EQ(evp_pkey_ctx_state(ctx), KRVN_PKEY_STATE_LEGACY);
  EVP_PKEY_CTX_free(ctx);
}

// The same parameter calls go to different places: nowhere before an operation, to the operation's
// method while verifying, and to the generation state while generating.
TEST_F(PkeyCtx, ParametersReachTheRunningOperation) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", "provider=ctxprov");
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_settable_params(ctx), nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_gettable_params(ctx), nullptr);

  ctxmock::start_provider_op(ctx, EVP_PKEY_OP_VERIFY);
  ASSERT_NE(KRVN_PARAM_locate_const(EVP_PKEY_CTX_settable_params(ctx), "saltlen"), nullptr);
  ASSERT_NE(KRVN_PARAM_locate_const(EVP_PKEY_CTX_gettable_params(ctx), "pad"), nullptr);
  int pad = 0;
  KRVN_PARAM get[] = {KRVN_PARAM_construct_int("pad", &pad), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_get_params(ctx, get), 1);
  EXPECT_EQ(pad, 7);
  int v = 1;
  KRVN_PARAM set[] = {KRVN_PARAM_construct_int("saltlen", &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx, set), 1);
  EXPECT_EQ(ctxmock::counters.set_ctx_params, 1);
  EXPECT_EQ(ctxmock::counters.last_set_key, "saltlen");

  // A method without the function answers 0.
  ctx->op.method->set_ctx_params = nullptr;
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx, set), 0);

  ctxmock::start_provider_gen(ctx);
  ASSERT_NE(KRVN_PARAM_locate_const(EVP_PKEY_CTX_settable_params(ctx), "bits"), nullptr);
  int bits = 2048;
  KRVN_PARAM gen[] = {KRVN_PARAM_construct_int("bits", &bits), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx, gen), 1);
  EXPECT_EQ(ctxmock::counters.gen_bits, 2048);
  // The parameter holds the address of bits, so one array serves both directions: 2048 goes in,
  // bits is zeroed, and the read has to bring 2048 back.
  bits = 0;
  EXPECT_EQ(EVP_PKEY_CTX_get_params(ctx, gen), 1);
  EXPECT_EQ(bits, 2048);
  EVP_PKEY_CTX_free(ctx);
}

TEST_F(PkeyCtx, StrictSetterSetsNothingWhenOneKeyIsUnknown) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", "provider=ctxprov");
  ASSERT_NE(ctx, nullptr);
  ctxmock::start_provider_op(ctx, EVP_PKEY_OP_SIGN);
  int v = 1;
  // The known key comes first, so a setter working key by key would have set pad before it reached
  // no-such. The count of 0 below rules that out.
  KRVN_PARAM mixed[] = {KRVN_PARAM_construct_int("pad", &v), KRVN_PARAM_construct_int("no-such", &v),
                        KRVN_PARAM_construct_end()};
  EXPECT_EQ(evp_pkey_ctx_set_params_strict(ctx, mixed), -2);
  EXPECT_EQ(ctxmock::counters.set_ctx_params, 0);
  EXPECT_EQ(evp_pkey_ctx_get_params_strict(ctx, mixed), -2);

  KRVN_PARAM known[] = {KRVN_PARAM_construct_int("pad", &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(evp_pkey_ctx_set_params_strict(ctx, known), 1);
  EXPECT_EQ(ctxmock::counters.set_ctx_params, 1);
  // A missing argument answers 0 and not -2, which keeps a bad call apart from an unknown key.
  EXPECT_EQ(evp_pkey_ctx_set_params_strict(ctx, nullptr), 0);
  EXPECT_EQ(evp_pkey_ctx_set_params_strict(nullptr, known), 0);
  EVP_PKEY_CTX_free(ctx);
}

TEST_F(PkeyCtx, SmallAccessors) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "CTX-KEY", nullptr);
  ASSERT_NE(ctx, nullptr);
  int data = 0, app = 0, info[2] = {0, 0};
  EVP_PKEY_CTX_set_data(ctx, &data);
  EVP_PKEY_CTX_set_app_data(ctx, &app);
  // The context stores the pointers as given. info is a local array, so the context must not free
  // it.
  EVP_PKEY_CTX_set0_keygen_info(ctx, info, 2);
  EXPECT_EQ(EVP_PKEY_CTX_get_data(ctx), &data);
  EXPECT_EQ(EVP_PKEY_CTX_get_app_data(ctx), &app);
  EXPECT_EQ(ctx->keygen_info, info);
  EXPECT_EQ(ctx->keygen_info_count, 2);
  EVP_PKEY_CTX_free(ctx);
}

}  // namespace
