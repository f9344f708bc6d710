// Keys whose method comes from an engine: named on creation or the default
// RSA engine, the functional reference they hold, and the way back to the
// built-in method.
#include <gtest/gtest.h>

#include <memory>

#include "crypto/rsa/rsa_local.h"
#include "crypto/engine/eng_local.h"
#include "include/internal/rsa.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"
#include "tests/support/fresh_opener.h"
#include "include/internal/engine.h"

namespace {

// Gives an engine an RSA method whose hooks count their calls, then creates, shares, switches and
// frees keys while watching those counts and the engine's functional reference count. A key takes
// one functional reference when it is made with the engine and gives it back when it is freed or
// gets another method. The counters are global because the hooks carry no context, so the fixture
// resets them before each test. Refusals are provoked at the engine, at its missing method and at
// the method's init hook.
struct Calls {
  int init = 0, finish = 0, pub_enc = 0;
};
Calls calls;

int count_init(RSA *) { return ++calls.init, 1; }
// Counts the call before refusing, so a test can tell a refusal from a hook that never ran.
int refuse_init(RSA *) { return ++calls.init, 0; }
int count_finish(RSA *) { return ++calls.finish, 1; }
int marker_pub_enc(int flen, const unsigned char *, unsigned char *to, RSA *, int) {
  ++calls.pub_enc;
  // The marker differs from the first input byte, 1, and from the zeroed output, so it can only
  // come from this hook.
  to[0] = 0x5A;
  return flen;
}

// 0x400 is the built-in record's marker, which a key must never copy.
RSA_METHOD engine_method() {
  // Value initialisation leaves the slots not set below null.
  RSA_METHOD m{};
  m.name = "test engine RSA";
  m.rsa_pub_enc = marker_pub_enc;
  m.init = count_init;
  m.finish = count_finish;
  m.flags = RSA_FLAG_NO_BLINDING | 0x400;
  return m;
}

int refuse_engine(ENGINE *) { return 0; }

struct RsaEngine : ::testing::Test {
  // Declared ahead of the engine so that it is built first; TearDown likewise resets it only after
  // the engine is freed.
  std::unique_ptr<qtest::FreshOpener> opener = std::make_unique<qtest::FreshOpener>();
  RSA_METHOD meth = engine_method();
  ENGINE *e = ENGINE_new();
  void SetUp() override {
    calls = {};
    ERR_clear_error();
    ASSERT_EQ(ENGINE_set_id(e, "rsa-test"), 1);
    ASSERT_EQ(ENGINE_set_name(e, "rsa test engine"), 1);
  }
  void TearDown() override {
    // Harmless for a test that never registered the engine or has already unregistered it. It goes
    // before ENGINE_free because the table can hold a reference of its own.
    ENGINE_unregister_RSA(e);
    ENGINE_free(e);
    opener.reset();
  }
};

void expect_engine_lib_error() {
  // Takes the oldest queued error and removes it, so callers clear the queue before the failing
  // call.
  const unsigned long err = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(err), ERR_LIB_RSA);
  EXPECT_EQ(ERR_GET_REASON(err), ERR_R_ENGINE_LIB);
}

TEST_F(RsaEngine, NamedEngineSuppliesMethodAndHoldsReference) {
  ASSERT_EQ(ENGINE_set_RSA(e, &meth), 1);
  RSA *r = RSA_new_method(e);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RSA_get0_engine(r), e);
  EXPECT_EQ(RSA_get_method(r), &meth);
  EXPECT_EQ(r->flags, RSA_FLAG_NO_BLINDING);
  EXPECT_EQ(e->funct_ref, 1);
  EXPECT_EQ(calls.init, 1);

  unsigned char in[4] = {1, 2, 3, 4}, out[4] = {};
  EXPECT_EQ(RSA_encrypt_with_public_key(4, in, out, r, RSA_NO_PADDING), 4);
  EXPECT_EQ(calls.pub_enc, 1);
  EXPECT_EQ(out[0], 0x5A);

  // With two owners the first RSA_free only lowers the key's count. The finish hook and the
  // release of the engine wait for the second.
  ASSERT_EQ(RSA_add_ref(r), 1);
  RSA_free(r);
  EXPECT_EQ(e->funct_ref, 1);
  EXPECT_EQ(calls.finish, 0);
  RSA_free(r);
  EXPECT_EQ(calls.finish, 1);
  EXPECT_EQ(e->funct_ref, 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(RsaEngine, RefusalsFailWithEngineLibAndLeaveNoReference) {
  struct Case {
    const char *what;
    bool give_method, engine_refuses;
  };
  // The first engine starts but offers no method, so the reference taken on it must be given back.
  // The second never starts. In both the method's init hook is not reached.
  const Case cases[] = {
      {"engine without an RSA method", false, false},
      {"engine whose initialisation fails", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ENGINE_set_RSA(e, c.give_method ? &meth : nullptr), 1);
    ASSERT_EQ(ENGINE_set_init_function(e, c.engine_refuses ? refuse_engine : nullptr), 1);
    ERR_clear_error();
    EXPECT_EQ(RSA_new_method(e), nullptr);
    expect_engine_lib_error();
    EXPECT_EQ(e->funct_ref, 0);
    EXPECT_EQ(calls.init, 0);
  }
}

TEST_F(RsaEngine, MethodInitRefusalFreesKeyAndReference) {
  // Changes the fixture's own record, which is rebuilt for each test.
  meth.init = refuse_init;
  ASSERT_EQ(ENGINE_set_RSA(e, &meth), 1);
  EXPECT_EQ(RSA_new_method(e), nullptr);
  const unsigned long err = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(err), ERR_LIB_RSA);
  EXPECT_EQ(ERR_GET_REASON(err), ERR_R_INIT_FAIL);
  // The failed key is freed like any other, finish hook included.
  EXPECT_EQ(calls.finish, 1);
  EXPECT_EQ(e->funct_ref, 0);
}

TEST_F(RsaEngine, DefaultEngineServesPlainNewUntilUnregistered) {
  ASSERT_EQ(ENGINE_set_RSA(e, &meth), 1);
  RSA *plain = RSA_new();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(RSA_get0_engine(plain), nullptr);
  EXPECT_EQ(RSA_get_method(plain), RSA_get_default_method());

  ASSERT_EQ(ENGINE_set_default_RSA(e), 1);
  RSA *r = RSA_new();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RSA_get0_engine(r), e);
  EXPECT_EQ(RSA_get_method(r), &meth);
  EXPECT_EQ(e->funct_ref, 2);  // the table's default and the key's

  // Drops the table's reference while r keeps its own, so the engine stays usable until r is
  // freed.
  ENGINE_unregister_RSA(e);
  RSA *after = RSA_new();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(RSA_get0_engine(after), nullptr);
  EXPECT_EQ(RSA_get_method(after), RSA_get_default_method());

  RSA_free(r);
  RSA_free(after);
  RSA_free(plain);
  EXPECT_EQ(e->funct_ref, 0);
}

TEST_F(RsaEngine, SetMethodReleasesTheEngine) {
  ASSERT_EQ(ENGINE_set_RSA(e, &meth), 1);
  RSA *r = RSA_new_method(e);
  ASSERT_NE(r, nullptr);
  // Replacing the method runs the old finish hook and releases the engine at once. The later
  // RSA_free goes through the built-in method, so the count stays at 1.
  ASSERT_EQ(RSA_set_method(r, RSA_PKCS1_Korvane()), 1);
  EXPECT_EQ(calls.finish, 1);
  EXPECT_EQ(RSA_get0_engine(r), nullptr);
  EXPECT_EQ(e->funct_ref, 0);
  RSA_free(r);
  EXPECT_EQ(calls.finish, 1);
}

}  // namespace
