// Signature operations of key contexts on the provider path: methods
// found by the key manager's name or given by the caller, the provider's
// answers passed through, refusals that leave no operation behind, and
// the streamed message forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "sig_mock_support.h"
#include "tests/support/err_records.h"

namespace {

using sigmock::Bytes;
using sigmock::seen;

// Fits in one byte, so the xor in the mock's recover function uses the whole value.
constexpr int kValue = 0x5a;
const Bytes kData = {'a', 'b', 'c'};

// A context for a fresh "SIGKEY" key of kValue; the query, when given, is
// the context's.
class KeyCtx {
 public:
  explicit KeyCtx(const char *keymgmt = "SIGKEY", const char *propquery = nullptr)
      : pkey_(sigmock::make_key(keymgmt, kValue)), ctx_(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey_, propquery)) {}
  ~KeyCtx() {
    // The context is released before the key it was made from.
    EVP_PKEY_CTX_free(ctx_);
    EVP_PKEY_free(pkey_);
  }
  KeyCtx(const KeyCtx &) = delete;
  KeyCtx &operator=(const KeyCtx &) = delete;
  EVP_PKEY_CTX *get() const { return ctx_; }

 private:
  // Declared before ctx_ because members are initialized in this order and the context is built
  // from the key.
  EVP_PKEY *pkey_;
  EVP_PKEY_CTX *ctx_;
};

// The caller's reference on a fetched method.
struct Method {
  explicit Method(const char *name, const char *properties = "provider=sigprov")
      : m(sigmock::fetch(name, properties)) {}
  // Gives back the caller's reference only; a context started with the method has to live on its
  // own one.
  ~Method() { EVP_SIGNATURE_free(m); }
  Method(const Method &) = delete;
  Method &operator=(const Method &) = delete;
  // May be null when the fetch finds nothing.
  EVP_SIGNATURE *m;
};

class ProviderSign : public testing::Test {
 protected:
  void SetUp() override {
    sigmock::load();
    // Clears the counters and also the forced answers, so a test that made newctx or init fail
    // does not affect the next one.
    seen = sigmock::Seen{};
    ERR_clear_error();
  }
  void TearDown() override { EXPECT_EQ(ERR_peek_error(), 0u) << "unread errors"; }
};

// The one error a refusal leaves, with its reason and the entry it
// carries.
void expect_only_error(int reason, const char *func) {
  const auto errs = qtest::drain_errors();
  // Stops before errs[0] is read from an empty list. The return leaves this helper only, and the
  // calling test goes on.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), reason);
  EXPECT_EQ(errs[0].func, func);
}

// Follows one context through a size query, a real sign, a sign with too little room and a verify,
// with no method named by the caller.
TEST_F(ProviderSign, SignsAndVerifiesThroughTheMethodOfTheKeyManagersName) {
  KeyCtx k;
  ASSERT_EQ(EVP_PKEY_sign_init(k.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), EVP_PKEY_OP_SIGN);
  EXPECT_EQ(qtest::drain_errors().size(), 0u) << "the fetch attempts' errors are removed";

  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_sign(k.get(), nullptr, &len, kData.data(), kData.size()), 1);
  EXPECT_EQ(seen.capacity, 0u) << "a size query gives the provider no room";
  EXPECT_EQ(len, sigmock::kSigLen);

  Bytes sig(16);
  len = sig.size();
  ASSERT_EQ(EVP_PKEY_sign(k.get(), sig.data(), &len, kData.data(), kData.size()), 1);
  // The provider gets the buffer's full 16 bytes as room, not the 4 it needs.
  EXPECT_EQ(seen.capacity, 16u);
  sig.resize(len);
  EXPECT_EQ(sig, sigmock::mock_signature(kValue, kData));

  // One init serves several runs.
  len = sigmock::kSigLen - 1;
  // With room for 3 of 4 bytes the mock returns before copying, so sig still holds the good
  // signature that the verify below needs. The 0 comes back without an error added by the library,
  // as TearDown confirms.
  EXPECT_EQ(EVP_PKEY_sign(k.get(), sig.data(), &len, kData.data(), kData.size()), 0) << "the provider's answer";

  ASSERT_EQ(EVP_PKEY_verify_init_ex(k.get(), nullptr), 1);
  EXPECT_EQ(EVP_PKEY_verify(k.get(), sig.data(), sig.size(), kData.data(), kData.size()), 1);
  // One changed bit is enough for a mismatch, which is answered with 0 and no error.
  sig[0] ^= 1;
  EXPECT_EQ(EVP_PKEY_verify(k.get(), sig.data(), sig.size(), kData.data(), kData.size()), 0);
}

TEST_F(ProviderSign, VerifyRecoverPassesTheCallersRoom) {
  KeyCtx k;
  ASSERT_EQ(EVP_PKEY_verify_recover_init(k.get()), 1);
  // Three arbitrary bytes will do, because the mock's recover function does not check what it is
  // given.
  const Bytes sig = {1, 2, 3};
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_verify_recover(k.get(), nullptr, &len, sig.data(), sig.size()), 1);
  EXPECT_EQ(seen.capacity, 0u);
  EXPECT_EQ(len, sig.size());
  Bytes out(8);
  len = out.size();
  ASSERT_EQ(EVP_PKEY_verify_recover(k.get(), out.data(), &len, sig.data(), sig.size()), 1);
  EXPECT_EQ(seen.capacity, 8u);
  out.resize(len);
  EXPECT_EQ(out, (Bytes{1 ^ kValue, 2 ^ kValue, 3 ^ kValue}));
}

TEST_F(ProviderSign, InitParametersReachTheProvider) {
  KeyCtx k;
  int marker = 77;
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_int("marker", &marker), KRVN_PARAM_construct_end()};
  // These three inits share one signature and can follow each other on the same context, each
  // replacing the operation before it.
  for (auto init : {EVP_PKEY_sign_init_ex, EVP_PKEY_verify_init_ex, EVP_PKEY_verify_recover_init_ex}) {
    seen.init_marker = 0;
    ASSERT_EQ(init(k.get(), params), 1);
    EXPECT_EQ(seen.init_marker, 77);
  }
}

TEST_F(ProviderSign, DistinguishingIdSetBeforeInitReachesTheProviderDuringInit) {
  KeyCtx k;
  const std::string id = "alice@example";
  ASSERT_EQ(EVP_PKEY_CTX_set1_id(k.get(), id.data(), static_cast<int>(id.size())), 1);
  // The id sits in the context until an init creates a state to receive it.
  EXPECT_EQ(seen.distid, "") << "no provider state exists before an init";
  ASSERT_EQ(EVP_PKEY_sign_init(k.get()), 1);
  EXPECT_EQ(seen.distid, id);
  // Every later init applies it again.
  seen.distid.clear();
  // This init makes a new provider state that knows nothing of the id, so the context must have
  // kept its copy after the first use.
  ASSERT_EQ(EVP_PKEY_verify_init(k.get()), 1);
  EXPECT_EQ(seen.distid, id);
}

// A run call and the operation it needs.
struct RunCase {
  const char *func;
  int needs;  // the init that makes the call run
  std::function<int(EVP_PKEY_CTX *)> call;
};

// The calls only have to get past the operation check. Their data is not meaningful; the verify
// entry, for instance, passes kData as its own signature.
const RunCase kRunCases[] = {
    {"EVP_PKEY_sign", EVP_PKEY_OP_SIGN,
     [](EVP_PKEY_CTX *c) {
       unsigned char sig[8];
       size_t len = sizeof sig;
       return EVP_PKEY_sign(c, sig, &len, kData.data(), kData.size());
     }},
    {"EVP_PKEY_verify", EVP_PKEY_OP_VERIFY,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_verify(c, kData.data(), kData.size(), kData.data(), kData.size()); }},
    {"EVP_PKEY_verify_recover", EVP_PKEY_OP_VERIFYRECOVER,
     [](EVP_PKEY_CTX *c) {
       size_t len = 0;
       return EVP_PKEY_verify_recover(c, nullptr, &len, kData.data(), kData.size());
     }},
    {"EVP_PKEY_sign_message_update", EVP_PKEY_OP_SIGNMSG,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_sign_message_update(c, kData.data(), kData.size()); }},
    {"EVP_PKEY_sign_message_final", EVP_PKEY_OP_SIGNMSG,
     [](EVP_PKEY_CTX *c) {
       size_t len = 0;
       return EVP_PKEY_sign_message_final(c, nullptr, &len);
     }},
    {"EVP_PKEY_verify_message_update", EVP_PKEY_OP_VERIFYMSG,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_verify_message_update(c, kData.data(), kData.size()); }},
    {"EVP_PKEY_verify_message_final", EVP_PKEY_OP_VERIFYMSG,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_verify_message_final(c); }},
};

// Starts the operation op on ctx with the signature "SIGKEY".
int start(EVP_PKEY_CTX *ctx, int op) {
  // Released on return while ctx stays started, so the run calls that follow depend on the context
  // holding its own reference to the method.
  Method sig("SIGKEY");
  switch (op) {
    case EVP_PKEY_OP_SIGN: return EVP_PKEY_sign_init(ctx);
    case EVP_PKEY_OP_VERIFY: return EVP_PKEY_verify_init(ctx);
    case EVP_PKEY_OP_VERIFYRECOVER: return EVP_PKEY_verify_recover_init(ctx);
    case EVP_PKEY_OP_SIGNMSG: return EVP_PKEY_sign_message_init(ctx, sig.m, nullptr);
    case EVP_PKEY_OP_VERIFYMSG: return EVP_PKEY_verify_message_init(ctx, sig.m, nullptr);
    // Makes the caller's ASSERT_EQ fail for an operation missing from the switch.
    default: return 0;
  }
}

// Takes every run call through a null context, a context never started, and one started for each
// of the five operations in turn. Both kinds of refusal answer -1 and differ in the recorded
// reason.
TEST_F(ProviderSign, RunCallsRefuseAContextNotStartedForThem) {
  constexpr int kOps[] = {EVP_PKEY_OP_SIGN, EVP_PKEY_OP_VERIFY, EVP_PKEY_OP_VERIFYRECOVER, EVP_PKEY_OP_SIGNMSG,
                          EVP_PKEY_OP_VERIFYMSG};
  for (const RunCase &c : kRunCases) {
    SCOPED_TRACE(c.func);
    EXPECT_EQ(c.call(nullptr), -1);
    expect_only_error(ERR_R_PASSED_NULL_PARAMETER, c.func);
    KeyCtx k;
    EXPECT_EQ(c.call(k.get()), -1);
    expect_only_error(EVP_R_OPERATION_NOT_INITIALIZED, c.func);
    for (int op : kOps) {
      ASSERT_EQ(start(k.get(), op), 1);
      // The message operations also permit the matching one-shot call, but not the other way
      // round: EVP_PKEY_sign runs after a sign-message init, while EVP_PKEY_sign_message_update is
      // refused after a plain sign init.
      const bool runs = op == c.needs || (c.needs == EVP_PKEY_OP_SIGN && op == EVP_PKEY_OP_SIGNMSG) ||
                        (c.needs == EVP_PKEY_OP_VERIFY && op == EVP_PKEY_OP_VERIFYMSG);
      if (runs) {
        // The result is ignored because a call that runs may still fail on its made-up data; its
        // errors are dropped so they do not reach the next check.
        c.call(k.get());
        ERR_clear_error();
        continue;
      }
      EXPECT_EQ(c.call(k.get()), -1) << "operation " << op;
      expect_only_error(EVP_R_OPERATION_NOT_INITIALIZED, c.func);
      EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), op) << "a refused run leaves the operation";
    }
  }
}

TEST_F(ProviderSign, NullContextIsRefusedByEveryInit) {
  EXPECT_EQ(EVP_PKEY_sign_init(nullptr), -1);
  expect_only_error(ERR_R_PASSED_NULL_PARAMETER, "evp_pkey_signature_init");
  // Method and parameters are null as well, yet the context is what gets reported.
  EXPECT_EQ(EVP_PKEY_verify_message_init(nullptr, nullptr, nullptr), -1);
  expect_only_error(ERR_R_PASSED_NULL_PARAMETER, "evp_pkey_signature_init");
}

// An explicit method and what the init makes of it.
struct GivenCase {
  const char *method;
  const char *properties;
  int result;
  // Minus one marks a refusal whose reason the test does not compare.
  int reason;  // 0: none recorded
};

// A method that does not serve the key type gives -2, and a key that cannot be moved to the
// method's provider gives 0. "UNNAMED-SIG" has no type list, so its name would have to match the
// key manager's, and it does not.
const GivenCase kGivenCases[] = {
    {"SIGKEY", "provider=sigprov", 1, 0},       // answers to the key manager's name
    {"LISTED-SIG", "provider=sigprov", 1, 0},   // lists the key type, not first
    {"OTHER-SIG", "provider=sigprov", -2, EVP_R_SIGNATURE_TYPE_AND_KEY_TYPE_INCOMPATIBLE},
    {"UNNAMED-SIG", "provider=sigprov", -2, EVP_R_SIGNATURE_TYPE_AND_KEY_TYPE_INCOMPATIBLE},
    {"SIGKEY", "provider=sigprov-x", 0, -1},    // its provider has no key manager: the key cannot go there
};

TEST_F(ProviderSign, ExplicitMethodMustHoldAndServeTheKey) {
  using Init = int (*)(EVP_PKEY_CTX *, EVP_SIGNATURE *, const KRVN_PARAM *);
  const std::pair<Init, int> inits[] = {{EVP_PKEY_sign_init_ex2, EVP_PKEY_OP_SIGN},
                                        {EVP_PKEY_verify_init_ex2, EVP_PKEY_OP_VERIFY},
                                        {EVP_PKEY_verify_recover_init_ex2, EVP_PKEY_OP_VERIFYRECOVER},
                                        {EVP_PKEY_sign_message_init, EVP_PKEY_OP_SIGNMSG},
                                        {EVP_PKEY_verify_message_init, EVP_PKEY_OP_VERIFYMSG}};
  for (const GivenCase &c : kGivenCases) {
    // One fetched method serves five contexts in a row, so none of them may use up the caller's
    // reference.
    Method sig(c.method, c.properties);

    ASSERT_NE(sig.m, nullptr) << c.method;
    for (const auto &[init, op] : inits) {
      SCOPED_TRACE(std::string(c.method) + " " + c.properties + " op " + std::to_string(op));
      KeyCtx k;
      // The counter runs on across the loops, so the refusal check below needs the value from just
      // before the init.
      const int inits_before = seen.inits;
      EXPECT_EQ(init(k.get(), sig.m, nullptr), c.result);
      if (c.reason > 0) expect_only_error(c.reason, "evp_pkey_signature_init");
      // Drops whatever was not compared above, or TearDown would report it.
      ERR_clear_error();
      if (c.result == 1) {
        EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), op);
        // The operation runs in the provider of the method that was passed in.
        EXPECT_EQ(EVP_PKEY_CTX_get0_provider(k.get()), EVP_SIGNATURE_get0_provider(sig.m));
      } else {
        EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), EVP_PKEY_OP_UNDEFINED) << "a refused init leaves no operation";
        EXPECT_EQ(seen.inits, inits_before) << "the provider is not asked";
      }
    }
  }
}

TEST_F(ProviderSign, ExplicitMethodForAContextWithoutKeyManagerIsNotSupported) {
  // A context on an application's legacy record has no key manager (and
  // here no key either): nothing to match the method against.
  Method sig("SIGKEY");
  // The record is registered without any functions. It exists so that the lookup by id finds an
  // application's method and the context gets no key manager.
  EVP_PKEY_METHOD *pmeth = EVP_PKEY_meth_new(EVP_PKEY_DH, 0);
  ASSERT_EQ(EVP_PKEY_meth_add0(pmeth), 1);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(ctx->keymgmt, nullptr);
  EXPECT_EQ(EVP_PKEY_verify_init_ex2(ctx, sig.m, nullptr), -2);
  expect_only_error(EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, "evp_pkey_signature_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_UNDEFINED);
  EXPECT_EQ(EVP_PKEY_sign_message_init(ctx, sig.m, nullptr), -2);
  expect_only_error(EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, "evp_pkey_signature_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_UNDEFINED);
  EVP_PKEY_CTX_free(ctx);
  // Left registered, the record would be picked up by later tests that make contexts for the same
  // type.
  EXPECT_EQ(EVP_PKEY_meth_remove(pmeth), 1);
  EVP_PKEY_meth_free(pmeth);
}

// "SIGN-ONLY" lists SIGKEY, so the type match succeeds and the refusal comes from the missing
// verify init.
TEST_F(ProviderSign, MethodWithoutTheOperationsInitIsNotSupported) {
  Method sig("SIGN-ONLY");
  KeyCtx k;
  ASSERT_EQ(EVP_PKEY_sign_init_ex2(k.get(), sig.m, nullptr), 1);
  // Taken after the first init, while its signing state is still alive, so freeing that state
  // counts below.
  const int freed = seen.freectx;
  EXPECT_EQ(EVP_PKEY_verify_init_ex2(k.get(), sig.m, nullptr), -2);
  expect_only_error(EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, "evp_pkey_signature_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), EVP_PKEY_OP_UNDEFINED);
  // The state is created before the missing init slot is noticed, which is why a refused init has
  // one of its own to free.
  EXPECT_EQ(seen.freectx, freed + 2) << "the signing state and the state the refused init made are both freed";
  EXPECT_EQ(k.get()->algctx, nullptr);
}

TEST_F(ProviderSign, ProviderRefusingTheInitLeavesNoOperation) {
  KeyCtx k;
  for (int answer : {0, -1}) {
    seen.init_result = answer;
    // Read anew in each round, so that +1 stands for the state of this one refused init. The round
    // before has left none behind.
    const int freed = seen.freectx;
    EXPECT_EQ(EVP_PKEY_sign_init(k.get()), answer);
    EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), EVP_PKEY_OP_UNDEFINED);
    EXPECT_EQ(seen.freectx, freed + 1);
    EXPECT_EQ(k.get()->algctx, nullptr);
    size_t len = 0;
    // Without an operation even a size query is refused. Its error is already covered by another
    // test and is simply cleared.
    EXPECT_EQ(EVP_PKEY_sign(k.get(), nullptr, &len, kData.data(), kData.size()), -1);
    ERR_clear_error();
  }
}

// Covers the method found by name and the one passed in, since both need a state from newctx
// before they can start.
TEST_F(ProviderSign, InitWithoutProviderStateLeavesNoOperation) {
  KeyCtx k;
  Method sig("SIGKEY");
  seen.newctx_fails = true;
  EXPECT_EQ(EVP_PKEY_sign_init(k.get()), 0);
  expect_only_error(EVP_R_INITIALIZATION_ERROR, "evp_pkey_signature_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), EVP_PKEY_OP_UNDEFINED);
  EXPECT_EQ(EVP_PKEY_verify_init_ex2(k.get(), sig.m, nullptr), 0);
  expect_only_error(EVP_R_INITIALIZATION_ERROR, "evp_pkey_signature_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), EVP_PKEY_OP_UNDEFINED);
  // With no state to work on, the provider's init is never reached.
  EXPECT_EQ(seen.inits, 0);
}

TEST_F(ProviderSign, OperationOutsideTheSignatureKindIsAnInitializationError) {
  KeyCtx k;
  // Calls the shared internal entry directly, to hand it an operation that does not belong to
  // signatures.
  EXPECT_EQ(evp_pkey_signature_init(k.get(), nullptr, EVP_PKEY_OP_ENCRYPT, nullptr), 0);
  expect_only_error(EVP_R_INITIALIZATION_ERROR, "evp_pkey_signature_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), EVP_PKEY_OP_UNDEFINED);
  EXPECT_EQ(k.get()->algctx, nullptr);
}

TEST_F(ProviderSign, ContextWithoutKeyIsRefusedWithAndWithoutMethod) {
  // Made from a name, the context has a key manager but no key. The refusal is the same whether
  // the method is looked up or given.
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "SIGKEY", "provider=sigprov");
  ASSERT_NE(ctx, nullptr);
  Method sig("SIGKEY");
  EXPECT_EQ(EVP_PKEY_sign_init(ctx), 0);
  expect_only_error(EVP_R_NO_KEY_SET, "evp_pkey_signature_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_UNDEFINED);
  EXPECT_EQ(EVP_PKEY_verify_message_init(ctx, sig.m, nullptr), 0);
  expect_only_error(EVP_R_NO_KEY_SET, "evp_pkey_signature_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_UNDEFINED);
  EVP_PKEY_CTX_free(ctx);
}

TEST_F(ProviderSign, MethodFoundOnTheSecondAttemptLeavesNoErrors) {
  // The query prefers "sigprov-x", whose signature is found first but
  // whose provider has no key manager; the key manager's own provider
  // then serves.
  {
    // Confirms the premise: with this query a plain fetch really does end up at "sigprov-x".
    // Without that, the test could pass without ever needing a second attempt.
    Method preferred("SIGKEY", "?sigtest.x=yes");
    ASSERT_NE(preferred.m, nullptr);
    ASSERT_STREQ(KRVN_PROVIDER_get0_name(EVP_SIGNATURE_get0_provider(preferred.m)), "sigprov-x");
  }
  // The leading "?" makes the property a preference, so "sigprov" still qualifies for the key
  // manager although it lacks the property.
  KeyCtx k("SIGKEY", "?sigtest.x=yes");
  ASSERT_NE(k.get(), nullptr);
  ASSERT_EQ(EVP_PKEY_sign_init(k.get()), 1);
  // The failed first attempt must remove its errors when the second one succeeds.
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_STREQ(KRVN_PROVIDER_get0_name(EVP_PKEY_CTX_get0_provider(k.get())), "sigprov");
  Bytes sig(sigmock::kSigLen);
  size_t len = sig.size();
  ASSERT_EQ(EVP_PKEY_sign(k.get(), sig.data(), &len, kData.data(), kData.size()), 1);
  EXPECT_EQ(sig, sigmock::mock_signature(kValue, kData));
}

TEST_F(ProviderSign, KeyNoProviderCanHoldFallsBackWithoutFetchErrorsOrLeakedReferences) {
  // A legacy X9.42 DH key without key data: the context finds the key
  // manager of its name, but no export can fill it, on either attempt.
  EVP_PKEY *pkey = EVP_PKEY_new();
  ASSERT_NE(pkey, nullptr);
  // Only the type is set. It leads to the "dhpublicnumber" key manager, but there is nothing to
  // export into it.
  pkey->type = EVP_PKEY_DHX;
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, "provider=sigprov");
  ASSERT_NE(ctx, nullptr);
  ASSERT_NE(ctx->keymgmt, nullptr);
  // Compared again after the init: a higher count would mean that an attempt kept its reference to
  // the key manager.
  const int refs = ctx->keymgmt->refcnt;
  EXPECT_EQ(EVP_PKEY_sign_init(ctx), -2) << "the legacy path has no method";
  // One error remains, the one from the legacy path; those of the two provider attempts are gone.
  expect_only_error(EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, "evp_pkey_signature_init");
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(ctx), EVP_PKEY_OP_UNDEFINED);
  EXPECT_EQ(ctx->keymgmt->refcnt, refs) << "each attempt's key manager is given back";
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(pkey);
}

TEST_F(ProviderSign, MessageFormsSignWhatTheUpdatesGave) {
  Method method("SIGKEY");
  KeyCtx k;
  const Bytes part1 = {'a'}, part2 = {'b', 'c'};
  ASSERT_EQ(EVP_PKEY_sign_message_init(k.get(), method.m, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(k.get()), EVP_PKEY_OP_SIGNMSG);
  ASSERT_EQ(EVP_PKEY_sign_message_update(k.get(), part1.data(), part1.size()), 1);
  ASSERT_EQ(EVP_PKEY_sign_message_update(k.get(), part2.data(), part2.size()), 1);
  size_t len = 0;
  // The size query must not end the operation or use up the message, since the real final call
  // follows on the same state.
  ASSERT_EQ(EVP_PKEY_sign_message_final(k.get(), nullptr, &len), 1);
  EXPECT_EQ(seen.capacity, 0u);
  Bytes sig(len + 2);
  len = sig.size();
  ASSERT_EQ(EVP_PKEY_sign_message_final(k.get(), sig.data(), &len), 1);
  // Room for 6 bytes is reported although 4 are needed: the caller's length is passed on, not the
  // signature's size.
  EXPECT_EQ(seen.capacity, sigmock::kSigLen + 2);
  sig.resize(len);
  EXPECT_EQ(sig, sigmock::mock_signature(kValue, kData)) << "the same as one sign over all of it";

  ASSERT_EQ(EVP_PKEY_verify_message_init(k.get(), method.m, nullptr), 1);
  // Has to come after the init, because each init makes a new state and the signature is stored in
  // that state.
  ASSERT_EQ(EVP_PKEY_CTX_set_signature(k.get(), sig.data(), sig.size()), 1);
  ASSERT_EQ(EVP_PKEY_verify_message_update(k.get(), part1.data(), part1.size()), 1);
  ASSERT_EQ(EVP_PKEY_verify_message_update(k.get(), part2.data(), part2.size()), 1);
  EXPECT_EQ(EVP_PKEY_verify_message_final(k.get()), 1);

  // A verification starts over with a new init, which also discards the message gathered for the
  // previous one.
  ASSERT_EQ(EVP_PKEY_verify_message_init(k.get(), method.m, nullptr), 1);
  sig[3] ^= 0x80;
  ASSERT_EQ(EVP_PKEY_CTX_set_signature(k.get(), sig.data(), sig.size()), 1);
  // Given in one piece this time. The split makes no difference to the mock, so the changed
  // signature byte alone causes the 0.
  ASSERT_EQ(EVP_PKEY_verify_message_update(k.get(), kData.data(), kData.size()), 1);
  EXPECT_EQ(EVP_PKEY_verify_message_final(k.get()), 0);
}

// No update is sent here: the data comes with the one-shot call itself, after a message init
// instead of a plain one.
TEST_F(ProviderSign, MessageInitAlsoAllowsTheOneShotCalls) {
  Method method("SIGKEY");
  KeyCtx k;
  ASSERT_EQ(EVP_PKEY_sign_message_init(k.get(), method.m, nullptr), 1);
  Bytes sig(sigmock::kSigLen);
  size_t len = sig.size();
  ASSERT_EQ(EVP_PKEY_sign(k.get(), sig.data(), &len, kData.data(), kData.size()), 1);
  ASSERT_EQ(EVP_PKEY_verify_message_init(k.get(), method.m, nullptr), 1);
  // Uses len as the sign call left it, which is the signature's real length.
  EXPECT_EQ(EVP_PKEY_verify(k.get(), sig.data(), len, kData.data(), kData.size()), 1);
}

TEST_F(ProviderSign, StreamingNeedsTheMethodsSlots) {
  Method method("SIGN-ONLY");
  KeyCtx k;
  ASSERT_EQ(EVP_PKEY_sign_init_ex2(k.get(), method.m, nullptr), 1);
  // A sign init does not allow streaming; a method that cannot stream
  // cannot start it.
  EXPECT_EQ(EVP_PKEY_sign_message_update(k.get(), kData.data(), kData.size()), -1);
  expect_only_error(EVP_R_OPERATION_NOT_INITIALIZED, "EVP_PKEY_sign_message_update");
  // The table of "SIGN-ONLY" has no sign-message init, so the method matches the key and is still
  // refused. The earlier sign operation does not help.
  EXPECT_EQ(EVP_PKEY_sign_message_init(k.get(), method.m, nullptr), -2);
  expect_only_error(EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, "evp_pkey_signature_init");
}

TEST_F(ProviderSign, SetSignatureNeedsAContext) {
  const unsigned char sig[] = {1};
  // A null context gives 0 here, whereas the run calls and inits answer -1 for it.
  EXPECT_EQ(EVP_PKEY_CTX_set_signature(nullptr, sig, sizeof sig), 0);
  expect_only_error(ERR_R_PASSED_NULL_PARAMETER, "EVP_PKEY_CTX_set_signature");
}

}  // namespace
