// The verification context: what init fills in (from the store or the
// defaults), what cleanup and a second init release, the shared
// parameters of a child context, and the purpose and trust settings.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/x509_cert.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"
#include "tests/support/err_records.h"
#include "tests/x509/store/store_fixture.h"

namespace {

using qtest::CertPtr;
using qtest::StorePtr;

// Inspects the context's state directly, without running a verification. Each test initialises the
// fixture's context, with or without a store, and reads back callback slots, parameters and
// reference counts, partly through internal struct fields. Stub callbacks are recognised by
// address, and this counter shows how often the cleanup stub has run. Expected failures are
// matched against the error queue.
int g_cleanups = 0;
int count_cleanup(X509_STORE_CTX *) { return ++g_cleanups; }
// The tests compare only the addresses of this stub and the two below, so their return values play
// no part.
int store_verify(X509_STORE_CTX *) { return 1; }
int store_check_issued(X509_STORE_CTX *, X509 *, X509 *) { return 0; }
int store_get_crl(X509_STORE_CTX *, X509_CRL **, X509 *) { return 0; }

struct CtxFree {
  void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<X509_STORE_CTX, CtxFree>;

class Context : public ::testing::Test {
 protected:
  // The counter is global and outlives a fixture object, so it is reset for each test.
  void SetUp() override { g_cleanups = 0; }
  // Leftover error records would otherwise still be queued when the next test starts.
  void TearDown() override { ERR_clear_error(); }
  CtxPtr ctx_{X509_STORE_CTX_new()};
  CertPtr root_ = qtest::load_cert("root.pem", "x509_verify_sig");
  CertPtr leaf_ = qtest::load_cert("leaf.pem", "x509_verify_sig");
};

TEST_F(Context, NewKeepsTheQuery) {
  CtxPtr c(X509_STORE_CTX_new_ex(nullptr, "provider=default"));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->propq, nullptr);
  EXPECT_STREQ(c->propq, "provider=default");
  // A context that was never initialised must answer with null here.
  EXPECT_EQ(X509_STORE_CTX_get0_built_chain(c.get()), nullptr);
  // Freeing null has to be a harmless no-op.
  X509_STORE_CTX_free(nullptr);
}

TEST_F(Context, WithoutStoreTakesDefaultsOnce) {
  ASSERT_EQ(X509_STORE_CTX_init(ctx_.get(), nullptr, leaf_.get(), nullptr), 1);
  X509_STORE_CTX *c = ctx_.get();
  EXPECT_EQ(X509_STORE_CTX_get_verify(c), &krvn_x509_verify_chain_signatures);
  EXPECT_EQ(X509_STORE_CTX_get_get_issuer(c), &X509_STORE_CTX_get1_issuer);
  // The default issuer test is the likely-issued check.
  X509_STORE_CTX_check_issued_fn issued = X509_STORE_CTX_get_check_issued(c);
  ASSERT_NE(issued, nullptr);
  // The arguments are the context, the certificate and its candidate issuer: the root is refused
  // as the leaf's issuer but accepted as its own.
  EXPECT_EQ(issued(c, leaf_.get(), root_.get()), 0);
  EXPECT_EQ(issued(c, root_.get(), root_.get()), 1);
  EXPECT_EQ(X509_STORE_CTX_get_lookup_certs(c), &X509_STORE_CTX_get1_certs);
  EXPECT_EQ(X509_STORE_CTX_get_lookup_crls(c), &X509_STORE_CTX_get1_crls);
  EXPECT_EQ(X509_STORE_CTX_get_get_crl(c), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get_cleanup(c), nullptr);
  // The default callback hands back its verdict.
  X509_STORE_CTX_verify_cb cb = X509_STORE_CTX_get_verify_callback(c);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb(0, c), 0);
  EXPECT_EQ(cb(1, c), 1);

  const X509_VERIFY_PARAM *p = X509_STORE_CTX_get0_verify_param(c);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(p), 100);
  // Compared for equality rather than masked, so any additional default flag fails the test too.
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(p), static_cast<unsigned long>(X509_V_FLAG_TRUSTED_FIRST));
  // Inheritance flags left behind by init would alter how later settings merge into these
  // parameters.
  EXPECT_EQ(X509_VERIFY_PARAM_get_inh_flags(p), 0u);
  EXPECT_EQ(X509_STORE_CTX_get0_cert(c), leaf_.get());
  EXPECT_EQ(X509_STORE_CTX_get1_built_chain(c), nullptr) << "no chain before verification";
}

// Init copies the store's settings into the context, so everything is set on the store beforehand.
// Slots left unset there must still receive their defaults.
TEST_F(Context, SlotsAndParametersFromTheStore) {
  StorePtr store(X509_STORE_new());
  X509_STORE_set_verify(store.get(), store_verify);
  X509_STORE_set_check_issued(store.get(), store_check_issued);
  X509_STORE_set_get_crl(store.get(), store_get_crl);
  X509_STORE_set_cleanup(store.get(), count_cleanup);
  X509_STORE_set_depth(store.get(), 5);
  X509_STORE_set_purpose(store.get(), X509_PURPOSE_SSL_CLIENT);
  ASSERT_EQ(X509_STORE_CTX_init(ctx_.get(), store.get(), leaf_.get(), nullptr), 1);
  X509_STORE_CTX *c = ctx_.get();
  EXPECT_EQ(X509_STORE_CTX_get0_store(c), store.get());
  EXPECT_EQ(X509_STORE_CTX_get_verify(c), &store_verify);
  EXPECT_EQ(X509_STORE_CTX_get_check_issued(c), &store_check_issued);
  EXPECT_EQ(X509_STORE_CTX_get_get_crl(c), &store_get_crl);
  EXPECT_EQ(X509_STORE_CTX_get_cleanup(c), &count_cleanup);
  EXPECT_EQ(X509_STORE_CTX_get_get_issuer(c), &X509_STORE_CTX_get1_issuer) << "unset in the store: the default";
  const X509_VERIFY_PARAM *p = X509_STORE_CTX_get0_verify_param(c);
  // The store's 5 wins over the default depth of 100, while the trusted-first flag below still
  // comes from the defaults: merging goes field by field.
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(p), 5) << "the store's depth is not overridden by the default set";
  EXPECT_EQ(p->purpose, X509_PURPOSE_SSL_CLIENT);
  // Only the purpose was set on the store; the trust is derived from it.
  EXPECT_EQ(p->trust, X509_TRUST_SSL_CLIENT) << "the purpose's default trust";
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(p), static_cast<unsigned long>(X509_V_FLAG_TRUSTED_FIRST));

  // The store's cleanup runs once per cleanup, and a second init cleans up.
  ASSERT_EQ(X509_STORE_CTX_init(ctx_.get(), store.get(), root_.get(), nullptr), 1);
  // The first init had nothing to clean up, so the count of 1 comes from the second init alone.
  EXPECT_EQ(g_cleanups, 1);
  X509_STORE_CTX_cleanup(c);
  // The repeated call must find no callback left to run: one cleanup from the second init plus one
  // from the line above makes 2.
  X509_STORE_CTX_cleanup(c);
  EXPECT_EQ(g_cleanups, 2);
}

TEST_F(Context, SecondInitReleasesTheFirstRun) {
  // Static, so that repeating the test in one process reuses the index instead of registering
  // another.
  static int index = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_X509_STORE_CTX, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(X509_STORE_CTX_init(ctx_.get(), nullptr, leaf_.get(), nullptr), 1);
  X509_STORE_CTX *c = ctx_.get();
  // The baseline is read after init, so the later counts show just what the chain and its copy
  // hold.
  const int32_t refs = leaf_->references;
  KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
  X509_add_ref(leaf_.get());
  sk_X509_push(chain, leaf_.get());
  // The context takes over the stack and the reference in it, so neither is freed here.
  X509_STORE_CTX_set0_verified_chain(c, chain);
  KORVANE_STACK_OF(X509) *copy = X509_STORE_CTX_get1_built_chain(c);
  ASSERT_EQ(sk_X509_num(copy), 1);
  // One reference belongs to the stored chain and one to the copy. Freeing the copy leaves refs +
  // 1, and the second init brings the count back to refs.
  EXPECT_EQ(leaf_->references, refs + 2);
  sk_X509_pop_free(copy, X509_free);
  ASSERT_EQ(X509_STORE_CTX_set_ex_data(c, index, leaf_.get()), 1);
  // Error code, depth, flags and ex data are all moved off their initial values, so that the
  // second init's reset can be seen.
  X509_STORE_CTX_set_error_code(c, X509_V_ERR_CERT_HAS_EXPIRED);
  X509_STORE_CTX_set_error_depth(c, 3);
  X509_STORE_CTX_set_flags(c, X509_V_FLAG_PARTIAL_CHAIN);

  ASSERT_EQ(X509_STORE_CTX_init(c, nullptr, root_.get(), nullptr), 1);
  EXPECT_EQ(leaf_->references, refs) << "the first chain's references are dropped";
  EXPECT_EQ(X509_STORE_CTX_get0_built_chain(c), nullptr);
  EXPECT_EQ(X509_STORE_CTX_get0_cert(c), root_.get());
  EXPECT_EQ(X509_STORE_CTX_error_code(c), X509_V_OK);
  EXPECT_EQ(X509_STORE_CTX_get_error_depth(c), 0);
  EXPECT_EQ(X509_STORE_CTX_get_ex_data(c, index), nullptr);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(X509_STORE_CTX_get0_verify_param(c)),
            static_cast<unsigned long>(X509_V_FLAG_TRUSTED_FIRST))
      << "fresh parameters";
}

TEST_F(Context, ChildSharesItsParentsParameters) {
  StorePtr store(X509_STORE_new());
  ASSERT_EQ(X509_STORE_CTX_init(ctx_.get(), store.get(), leaf_.get(), nullptr), 1);
  CtxPtr child(X509_STORE_CTX_new());
  ASSERT_EQ(X509_STORE_CTX_init(child.get(), store.get(), root_.get(), nullptr), 1);
  // What CRL issuer validation does: the child takes the parent's parameters.
  X509_STORE_CTX_set0_param(child.get(), X509_STORE_CTX_get0_verify_param(ctx_.get()));
  // The parent link marks the parameters as borrowed. Without it, the child's cleanup would
  // release an object that the parent still uses.
  child->parent = ctx_.get();
  EXPECT_EQ(X509_STORE_CTX_get0_parent_ctx(child.get()), ctx_.get());
  X509_STORE_CTX_cleanup(child.get());
  // Cleanup drops the child's pointer without freeing what it points to.
  EXPECT_EQ(X509_STORE_CTX_get0_verify_param(child.get()), nullptr);
  // Still the parent's, and alive (the sanitizer would see a freed one).
  X509_STORE_CTX_set_depth(ctx_.get(), 7);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(X509_STORE_CTX_get0_verify_param(ctx_.get())), 7);

  // Linked first and given the parent's parameters after: the child's own
  // are released, the parent's again left alone.
  ASSERT_EQ(X509_STORE_CTX_init(child.get(), store.get(), root_.get(), nullptr), 1);
  child->parent = ctx_.get();
  X509_STORE_CTX_set0_param(child.get(), X509_STORE_CTX_get0_verify_param(ctx_.get()));
  // Passing the pointer already installed must not release it, since it would then be stored after
  // being freed.
  X509_STORE_CTX_set0_param(child.get(), X509_STORE_CTX_get0_verify_param(ctx_.get()));
  // Ownership is taken out of the smart pointer so that the child is freed here, ahead of the last
  // look at the parent's parameters.
  X509_STORE_CTX_free(child.release());
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(X509_STORE_CTX_get0_verify_param(ctx_.get())), 7);
}

TEST_F(Context, InitFailuresAndRawKeys) {
  EXPECT_EQ(X509_STORE_CTX_init(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, ""}));
  // Only the pointer's identity is compared.
  auto *key = reinterpret_cast<EVP_PKEY *>(leaf_.get());  // borrowed, never read
  ASSERT_EQ(X509_STORE_CTX_init_rpk(ctx_.get(), nullptr, key), 1);
  EXPECT_EQ(X509_STORE_CTX_get0_rpk(ctx_.get()), key);
  EXPECT_EQ(X509_STORE_CTX_get0_cert(ctx_.get()), nullptr);
  // A context has either a raw key or a certificate as its target, so each kind of init must clear
  // the other.
  ASSERT_EQ(X509_STORE_CTX_init(ctx_.get(), nullptr, leaf_.get(), nullptr), 1);
  EXPECT_EQ(X509_STORE_CTX_get0_rpk(ctx_.get()), nullptr);

  EXPECT_EQ(X509_STORE_CTX_set_default(ctx_.get(), "no such set"), 0);
  // The record's data carries the name that was not found, which tells this failure apart from an
  // unknown numeric purpose.
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_UNKNOWN_PURPOSE_ID, "name=no such set"}));
  EXPECT_EQ(X509_STORE_CTX_set_default(ctx_.get(), "ssl_client"), 1);
}

TEST_F(Context, TrustedListReplacesTheStoreSearches) {
  ASSERT_EQ(X509_STORE_CTX_init(ctx_.get(), nullptr, leaf_.get(), nullptr), 1);
  KORVANE_STACK_OF(X509) *trusted = sk_X509_new_null();
  X509_STORE_CTX_set0_trusted_stack(ctx_.get(), trusted);
  // The list is borrowed: the context stores the pointer itself, and the test frees the stack.
  // Both searches switch together, so issuers and lookups by subject use the same list.
  EXPECT_EQ(ctx_->other_ctx, trusted);
  EXPECT_EQ(X509_STORE_CTX_get_get_issuer(ctx_.get()), &krvn_x509_get_issuer_from_list);
  EXPECT_EQ(X509_STORE_CTX_get_lookup_certs(ctx_.get()), &krvn_x509_lookup_certs_from_list);
  sk_X509_free(trusted);
}

// In the first three fields 0 means not given; the want fields hold the parameters expected after
// the call, whatever its result.
struct PurposeCase {
  int def_purpose, purpose, trust;
  int ret, want_purpose, want_trust;
  int reason;  // recorded on failure
};

// A purpose of 0 falls back to def_purpose, and a trust of 0 to that of the chosen purpose. With
// SSL_CLIENT as default and 0/0 given, both settings become SSL_CLIENT's. A default of 99 is
// caught in the row with "any" because that purpose needs the default's trust.
TEST_F(Context, PurposeInherit) {
  const PurposeCase cases[] = {
      {0, 0, 0, 1, 0, 0, 0},
      {0, X509_PURPOSE_SSL_CLIENT, 0, 1, X509_PURPOSE_SSL_CLIENT, X509_TRUST_SSL_CLIENT, 0},
      {0, X509_PURPOSE_SSL_CLIENT, X509_TRUST_COMPAT, 1, X509_PURPOSE_SSL_CLIENT, X509_TRUST_COMPAT, 0},
      // "any" has no trust of its own: the default purpose's is taken.
      {X509_PURPOSE_SSL_CLIENT, X509_PURPOSE_ANY, 0, 1, X509_PURPOSE_ANY, X509_TRUST_SSL_CLIENT, 0},
      {X509_PURPOSE_SSL_CLIENT, 0, 0, 1, X509_PURPOSE_SSL_CLIENT, X509_TRUST_SSL_CLIENT, 0},
      {0, 0, X509_TRUST_COMPAT, 1, 0, X509_TRUST_COMPAT, 0},
      {0, 99, 0, 0, 0, 0, X509_R_UNKNOWN_PURPOSE_ID},
      {99, X509_PURPOSE_ANY, 0, 0, 0, 0, X509_R_UNKNOWN_PURPOSE_ID},
      {0, 0, 99, 0, 0, 0, X509_R_UNKNOWN_TRUST_ID},
  };
  for (const PurposeCase &c : cases) {
    ASSERT_EQ(X509_STORE_CTX_init(ctx_.get(), nullptr, leaf_.get(), nullptr), 1);
    // Fetched anew in each pass, since init replaces the parameters and an older pointer would
    // dangle.
    const X509_VERIFY_PARAM *p = X509_STORE_CTX_get0_verify_param(ctx_.get());
    EXPECT_EQ(X509_STORE_CTX_purpose_inherit(ctx_.get(), c.def_purpose, c.purpose, c.trust), c.ret)
        << c.def_purpose << "/" << c.purpose << "/" << c.trust;
    // The failing rows expect 0 and 0: a rejected call must not leave a purpose or trust half set.
    EXPECT_EQ(p->purpose, c.want_purpose) << c.purpose;
    EXPECT_EQ(p->trust, c.want_trust) << c.purpose;
    if (c.ret == 0) {
      EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, c.reason, ""}));
    }
  }
  // Settings already made are kept.
  ASSERT_EQ(X509_STORE_CTX_init(ctx_.get(), nullptr, leaf_.get(), nullptr), 1);
  // The trust is set first on purpose: the SSL client purpose would bring its own trust, and must
  // not replace the one already there.
  ASSERT_EQ(X509_STORE_CTX_set_trust(ctx_.get(), X509_TRUST_COMPAT), 1);
  ASSERT_EQ(X509_STORE_CTX_use_purpose(ctx_.get(), X509_PURPOSE_SSL_CLIENT), 1);
  EXPECT_EQ(X509_STORE_CTX_get0_verify_param(ctx_.get())->trust, X509_TRUST_COMPAT);
  EXPECT_EQ(X509_STORE_CTX_get0_verify_param(ctx_.get())->purpose, X509_PURPOSE_SSL_CLIENT);
}

}  // namespace
