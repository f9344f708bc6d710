// A TLS 1.3 handshake over a key-encapsulation group: a test provider
// offers the group "x25519-dhkem" through its "TLS-GROUP" capability, with
// the default provider's X25519 key manager and X25519 DHKEM behind it, so
// that the server encapsulates to the client's share and the client
// decapsulates the server's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "ssl/t1_groups.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/handshake/stepped_pair.h"
#include "tests/ssl/tls_group_offer.h"
#include "tests/support/lent_algorithms.h"

namespace {

using namespace qtest::hs;
namespace c = krvn::ssl::ctrl;

constexpr unsigned int kKemGroup = 0xFE32;
constexpr const char *kAlgorithm = "X25519-DHKEM";

// The provider behind the test's, and the rows it lends.
namespace kemtest {

KRVN_PROVIDER *lender = nullptr;

// The lender's KEM needs its operation named; TLS names none.
KRVN_FUNC_kem_init_fn *lent_encapsulate_init = nullptr, *lent_decapsulate_init = nullptr;
template <KRVN_FUNC_kem_init_fn **Lent>
int init_as_dhkem(void *ctx, void *key, const KRVN_PARAM *params) {
  char op[] = "DHKEM";
  const KRVN_PARAM dhkem[] = {KRVN_PARAM_construct_utf8_string("operation", op, 0), KRVN_PARAM_construct_end()};
  (void)params;
  return (*Lent)(ctx, key, dhkem);
}

std::vector<KRVN_DISPATCH> kem_rows, keymgmt_rows;
KRVN_ALGORITHM kem_algs[2], keymgmt_algs[2];

const KRVN_ALGORITHM *query(void *, int operation, int *no_cache) {
  *no_cache = 0;
  if (operation == KRVN_OP_KEM) return kem_algs;
  if (operation == KRVN_OP_KEYMGMT) return keymgmt_algs;
  return nullptr;
}

int capabilities(void *, const char *capability, KRVN_CALLBACK *cb, void *arg) {
  if (strcmp(capability, "TLS-GROUP") != 0) return 1;
  // The key manager's own name for its curve, which its key generation
  // checks; TLS 1.3 only.
  qtest::TlsGroupOffer offer{"x25519-dhkem", "x25519", kAlgorithm, kKemGroup, 128, 0x0304, 0, -1, -1, 1, true};
  const std::vector<KRVN_PARAM> set = offer.params();
  return cb(set.data(), arg);
}

const KRVN_DISPATCH kDispatch[] = {
    {KRVN_FUNC_PROVIDER_QUERY_OPERATION, reinterpret_cast<void (*)(void)>(query)},
    {KRVN_FUNC_PROVIDER_GET_CAPABILITIES, reinterpret_cast<void (*)(void)>(capabilities)},
    {0, nullptr}};

// The lender's rows copied, its two KEM inits wrapped; the provider's
// context is the lender's, which its functions expect.
int init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  const KRVN_DISPATCH *kem = qtest::lent::table(lender, KRVN_OP_KEM, "X25519");
  const KRVN_DISPATCH *keymgmt = qtest::lent::table(lender, KRVN_OP_KEYMGMT, "X25519");
  if (kem == nullptr || keymgmt == nullptr) return 0;
  lent_encapsulate_init = qtest::lent::function<KRVN_FUNC_kem_init_fn>(kem, KRVN_FUNC_KEM_ENCAPSULATE_INIT);
  lent_decapsulate_init = qtest::lent::function<KRVN_FUNC_kem_init_fn>(kem, KRVN_FUNC_KEM_DECAPSULATE_INIT);
  kem_rows = qtest::lent::copy(
      kem, {{KRVN_FUNC_KEM_ENCAPSULATE_INIT, reinterpret_cast<void (*)(void)>(init_as_dhkem<&lent_encapsulate_init>)},
            {KRVN_FUNC_KEM_DECAPSULATE_INIT, reinterpret_cast<void (*)(void)>(init_as_dhkem<&lent_decapsulate_init>)}});
  keymgmt_rows = qtest::lent::copy(keymgmt);
  kem_algs[0] = {kAlgorithm, "provider=kemtest", kem_rows.data(), nullptr};
  keymgmt_algs[0] = {kAlgorithm, "provider=kemtest", keymgmt_rows.data(), nullptr};
  kem_algs[1] = keymgmt_algs[1] = {nullptr, nullptr, nullptr, nullptr};
  *out = kDispatch;
  *provctx = KRVN_PROVIDER_get0_provider_ctx(lender);
  return 1;
}

}  // namespace kemtest

class KemGroup : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
    libctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(libctx_, nullptr);
    default_ = KRVN_PROVIDER_load(libctx_, "default");
    ASSERT_NE(default_, nullptr);
    kemtest::lender = default_;
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(libctx_, "kemtest", kemtest::init), 1);
    kemtest_ = KRVN_PROVIDER_load(libctx_, "kemtest");
    ASSERT_NE(kemtest_, nullptr) << drain_errors();
  }
  void TearDown() override {
    KRVN_PROVIDER_unload(kemtest_);
    KRVN_PROVIDER_unload(default_);
    KRVN_LIB_CTX_free(libctx_);
    kemtest::lender = nullptr;
    RuntimeTest::TearDown();
  }
  KRVN_LIB_CTX *libctx_ = nullptr;
  KRVN_PROVIDER *default_ = nullptr, *kemtest_ = nullptr;
};

TEST_F(KemGroup, ServerEncapsulatesAndClientDecapsulates) {
  CtxPtr client(SSL_CTX_new_ex(libctx_, nullptr, TLS_any_version_client_method()));
  CtxPtr server(SSL_CTX_new_ex(libctx_, nullptr, TLS_any_version_server_method()));
  ASSERT_TRUE(client && server) << drain_errors();
  ASSERT_TRUE(use_cert(server.get(), kRsaCert, kRsaKey));
  for (SSL_CTX *ctx : {client.get(), server.get()}) {
    ASSERT_TRUE(set_version(ctx, TLS1_3_VERSION));
    ASSERT_TRUE(set_groups(ctx, "x25519-dhkem")) << drain_errors();
  }
  Pair p(client.get(), server.get());
  // The provider offers no key exchange for the group's keys: a handshake
  // that derived instead of encapsulating would fail.
  ASSERT_TRUE(p.handshake());
  for (SSL *s : {p.client(), p.server()})
    EXPECT_EQ(SSL_control(s, c::GET_NEGOTIATED_GROUP, 0, nullptr), static_cast<long>(TLSEXT_nid_unknown | kKemGroup));
  EXPECT_TRUE(p.exchange());
}

}  // namespace
