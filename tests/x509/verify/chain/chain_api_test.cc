// The entries around the chain cases: misuse of a context, a callback
// that accepts every error, raw public keys, the self-signed test and
// chain building on its own.
#include <gtest/gtest.h>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "tests/x509/verify/chain/chain_fixture.h"

namespace {

constexpr time_t kCheckTime = 1811808000;  // 2027-06-01

int accept_all(int, X509_STORE_CTX *) { return 1; }

TEST(VerifyChainApi, MisuseIsAnInternalError) {
  EXPECT_EQ(X509_verify_cert(nullptr), -1);
  ERR_clear_error();

  qtest::ChainSetup s("rsa_root", "rsa_leaf rsa_int");
  s.at(kCheckTime);
  EXPECT_EQ(X509_verify_cert(s.ctx.get()), 1);
  // A second run without a new init must not reuse the chain.
  EXPECT_EQ(X509_verify_cert(s.ctx.get()), -1);
  EXPECT_EQ(X509_STORE_CTX_error_code(s.ctx.get()), X509_V_ERR_INVALID_CALL);
  ERR_clear_error();

  // Init again and it verifies again.
  ASSERT_EQ(X509_STORE_CTX_init(s.ctx.get(), s.store.get(), s.target.get(), s.untrusted.get()), 1);
  s.at(kCheckTime);
  EXPECT_EQ(X509_verify_cert(s.ctx.get()), 1);

  qtest::CtxPtr empty(X509_STORE_CTX_new());
  ASSERT_EQ(X509_STORE_CTX_init(empty.get(), s.store.get(), nullptr, nullptr), 1);
  EXPECT_EQ(X509_verify_cert(empty.get()), -1);
  EXPECT_EQ(X509_STORE_CTX_error_code(empty.get()), X509_V_ERR_INVALID_CALL);
  ERR_clear_error();
}

TEST(VerifyChainApi, AcceptedErrorsLeaveTheLastCode) {
  // An expired leaf with a bad signature: both are accepted, the result
  // is success and the code is the last one reported.
  qtest::ChainSetup s("rsa_root", "expired_leaf rsa_int");
  s.at(kCheckTime);
  X509_STORE_CTX_set_verify_callback(s.ctx.get(), accept_all);
  EXPECT_EQ(X509_verify_cert(s.ctx.get()), 1);
  EXPECT_EQ(X509_STORE_CTX_error_code(s.ctx.get()), X509_V_ERR_CERT_HAS_EXPIRED);

  qtest::ChainSetup u("other_root", "rsa_leaf rsa_int rsa_root");
  u.at(kCheckTime);
  X509_STORE_CTX_set_verify_callback(u.ctx.get(), accept_all);
  EXPECT_EQ(X509_verify_cert(u.ctx.get()), 1);
  EXPECT_EQ(X509_STORE_CTX_error_code(u.ctx.get()), X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN);
}

TEST(VerifyChainApi, TargetFromTheUntrustedList) {
  qtest::ChainSetup s("rsa_root", "rsa_leaf rsa_int");
  qtest::CertsPtr peer(sk_X509_new_null());
  ASSERT_EQ(X509_add_cert(peer.get(), s.target.get(), X509_ADD_FLAG_UP_REF), 1);
  ASSERT_EQ(X509_add_cert(peer.get(), sk_X509_value(s.untrusted.get(), 0), X509_ADD_FLAG_UP_REF), 1);
  ASSERT_EQ(X509_STORE_CTX_init(s.ctx.get(), s.store.get(), nullptr, peer.get()), 1);
  s.at(kCheckTime);
  EXPECT_EQ(X509_STORE_CTX_verify(s.ctx.get()), 1);
  EXPECT_EQ(sk_X509_num(X509_STORE_CTX_get0_built_chain(s.ctx.get())), 3);
}

TEST(VerifyChainApi, RawPublicKeyNeedsTrust) {
  qtest::CertPtr leaf = qtest::load_chain_cert("rsa_leaf");
  qtest::StorePtr store(X509_STORE_new());
  qtest::CtxPtr ctx(X509_STORE_CTX_new());
  ASSERT_EQ(X509_STORE_CTX_init_rpk(ctx.get(), store.get(), X509_get0_public_key(leaf.get())), 1);
  EXPECT_EQ(X509_verify_cert(ctx.get()), 0);
  EXPECT_EQ(X509_STORE_CTX_error_code(ctx.get()), X509_V_ERR_RPK_UNTRUSTED);

  ASSERT_EQ(X509_STORE_CTX_init_rpk(ctx.get(), store.get(), X509_get0_public_key(leaf.get())), 1);
  X509_STORE_CTX_set_verify_callback(ctx.get(), accept_all);
  EXPECT_EQ(X509_verify_cert(ctx.get()), 1);
}

TEST(VerifyChainApi, SelfSigned) {
  struct Row {
    const char *cert;
    int unverified;
    int verified;
  };
  const Row rows[] = {
      {"rsa_root", 1, 1}, {"rsa_root_badsig", 1, 0}, {"ed_root", 1, 1}, {"rsa_int", 0, 0},
      {"pl1_int_new", 0, 0},  // self-issued under a new key, not self-signed
  };
  for (const auto &r : rows) {
    qtest::CertPtr c = qtest::load_chain_cert(r.cert);
    ASSERT_NE(c, nullptr) << r.cert;
    EXPECT_EQ(X509_self_signed(c.get(), 0), r.unverified) << r.cert;
    EXPECT_GE(X509_self_signed(c.get(), 1), 0) << r.cert;
    EXPECT_EQ(X509_self_signed(c.get(), 1) > 0 ? 1 : 0, r.verified) << r.cert;
    ERR_clear_error();
  }
  // Lists that skip self-signed certificates use the same test.
  qtest::CertsPtr list(sk_X509_new_null());
  for (const char *name : {"rsa_root", "rsa_int"}) {
    qtest::CertPtr c = qtest::load_chain_cert(name);
    ASSERT_EQ(X509_add_cert(list.get(), c.get(), X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_SS), 1);
  }
  EXPECT_EQ(sk_X509_num(list.get()), 1);
}

TEST(VerifyChainApi, BuildChainAlone) {
  qtest::CertPtr leaf = qtest::load_chain_cert("rsa_leaf");
  qtest::CertsPtr certs(sk_X509_new_null());
  for (const char *name : {"rsa_root", "rsa_int"}) {
    qtest::CertPtr c = qtest::load_chain_cert(name);
    ASSERT_EQ(X509_add_cert(certs.get(), c.get(), X509_ADD_FLAG_UP_REF), 1);
  }
  EXPECT_EQ(X509_build_chain(nullptr, certs.get(), nullptr, 0, nullptr, nullptr), nullptr);
  ERR_clear_error();

  // Without a store the list is the trust side; the root is left out.
  qtest::CertsPtr without(X509_build_chain(leaf.get(), certs.get(), nullptr, 0, nullptr, nullptr));
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(sk_X509_num(without.get()), 2);
  qtest::CertsPtr with(X509_build_chain(leaf.get(), certs.get(), nullptr, 1, nullptr, nullptr));
  ASSERT_NE(with, nullptr);
  ASSERT_EQ(sk_X509_num(with.get()), 3);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(with.get(), 0), leaf.get()), 0);

  // With a store, an untrusted end gives no chain.
  qtest::StorePtr store(X509_STORE_new());
  qtest::CertPtr other = qtest::load_chain_cert("other_root");
  ASSERT_EQ(X509_STORE_add_cert(store.get(), other.get()), 1);
  EXPECT_EQ(X509_build_chain(leaf.get(), certs.get(), store.get(), 1, nullptr, nullptr), nullptr);
  ERR_clear_error();
}

}  // namespace

namespace {

// Checks asked for that nothing installed can answer refuse the chain.
TEST(VerifyChainApi, UnansweredChecksRefuse) {
  qtest::ChainSetup crl("rsa_root", "rsa_leaf rsa_int");
  crl.at(kCheckTime);
  X509_VERIFY_PARAM_set_flags(crl.param(), X509_V_FLAG_CRL_CHECK);
  EXPECT_EQ(X509_verify_cert(crl.ctx.get()), 0);
  EXPECT_EQ(X509_STORE_CTX_error_code(crl.ctx.get()), X509_V_ERR_UNABLE_TO_GET_CRL);
  EXPECT_EQ(X509_STORE_CTX_get_error_depth(crl.ctx.get()), 0);
  ERR_clear_error();
}

// Policy checking has a built-in answer: a chain without policies passes
// unless an explicit policy is required.
TEST(VerifyChainApi, PolicyCheckBuiltIn) {
  qtest::ChainSetup policy("rsa_root", "rsa_leaf rsa_int");
  policy.at(kCheckTime);
  X509_VERIFY_PARAM_set_flags(policy.param(), X509_V_FLAG_POLICY_CHECK);
  EXPECT_EQ(X509_verify_cert(policy.ctx.get()), 1);

  qtest::ChainSetup required("rsa_root", "rsa_leaf rsa_int");
  required.at(kCheckTime);
  X509_VERIFY_PARAM_set_flags(required.param(), X509_V_FLAG_POLICY_CHECK | X509_V_FLAG_EXPLICIT_POLICY);
  EXPECT_EQ(X509_verify_cert(required.ctx.get()), 0);
  EXPECT_EQ(X509_STORE_CTX_error_code(required.ctx.get()), X509_V_ERR_NO_EXPLICIT_POLICY);
}

}  // namespace
