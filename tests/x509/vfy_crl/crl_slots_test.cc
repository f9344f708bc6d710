// The revocation slots and the callback: a CRL source of the caller's own
// whose CRL has no known issuer, the CRL the callback sees, and a CRL
// check installed on the store.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/x509/vfy_crl/vfy_crl_fixture.h"

namespace {

std::vector<std::pair<int, int>> g_reports;  // (code, depth) in order
int g_refused = -1;
X509_CRL *g_crl = nullptr;
X509_CRL *g_seen_crl = nullptr;

int recording_cb(int ok, X509_STORE_CTX *ctx) {
  if (ok != 0) return ok;
  const int code = X509_STORE_CTX_error_code(ctx);
  g_reports.emplace_back(code, X509_STORE_CTX_get_error_depth(ctx));
  if (code == X509_V_ERR_CERT_REVOKED) g_seen_crl = X509_STORE_CTX_get0_current_crl(ctx);
  return code == g_refused ? 0 : 1;
}

// Hands out the one CRL for every certificate and claims every reason,
// as a caller's own CRL source would.
int fixed_crl(X509_STORE_CTX *ctx, X509_CRL **crl, X509 *) {
  X509_CRL_add_ref(g_crl);
  *crl = g_crl;
  X509_STORE_CTX_set_current_reasons(ctx, 0x807F);
  return 1;
}

int accept_any_crl(X509_STORE_CTX *, X509_CRL *) { return 1; }

struct Reset {
  Reset() {
    g_reports.clear();
    g_refused = -1;
    g_seen_crl = nullptr;
  }
};

// A partial chain ends at an intermediate whose issuer is not at hand:
// its CRL cannot be checked, and that is reported once for it and
// refused unless the callback accepts it.
TEST(VerifyCrlSlots, CrlWithoutKnownIssuer) {
  qtest::CrlPtr crl = qtest::crl_list("int_full");
  ASSERT_NE(crl, nullptr);
  g_crl = crl.get();
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "refused" : "accepted");
    Reset reset;
    qtest::CrlSetup s("int", "leaf", "");
    X509_VERIFY_PARAM_set_flags(s.param(),
                                X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
    X509_STORE_CTX_set_get_crl(s.ctx.get(), fixed_crl);
    X509_STORE_CTX_set_verify_callback(s.ctx.get(), recording_cb);
    if (refuse) g_refused = X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER;
    const int result = X509_verify_cert(s.ctx.get());
    int at_top = 0;
    for (const auto &[code, depth] : g_reports) at_top += code == X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER && depth == 1;
    EXPECT_EQ(at_top, 1);
    if (refuse) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(X509_STORE_CTX_error_code(s.ctx.get()), X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER);
      EXPECT_EQ(X509_STORE_CTX_get_error_depth(s.ctx.get()), 1);
    } else {
      EXPECT_EQ(result, 1);
    }
  }
}

TEST(VerifyCrlSlots, CallbackSeesRevokingCrlAndMayAccept) {
  Reset reset;
  qtest::CrlSetup s("root", "leaf_revoked int", "int_full");
  X509_VERIFY_PARAM_set_flags(s.param(), X509_V_FLAG_CRL_CHECK);
  X509_STORE_CTX_set_verify_callback(s.ctx.get(), recording_cb);
  EXPECT_EQ(X509_verify_cert(s.ctx.get()), 1);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], std::make_pair(X509_V_ERR_CERT_REVOKED, 0));
  EXPECT_EQ(g_seen_crl, sk_X509_CRL_value(s.crls.get(), 0));
  EXPECT_EQ(X509_STORE_CTX_get0_current_crl(s.ctx.get()), nullptr);
}

// The store's CRL check replaces the default one: a badly signed CRL
// then passes.
TEST(VerifyCrlSlots, StoreCheckReplacesDefault) {
  for (const bool installed : {false, true}) {
    qtest::CrlSetup s("root", "leaf int", "", "int_badsig");
    if (installed) {
      X509_STORE_set_check_crl(s.store.get(), accept_any_crl);
      ASSERT_EQ(X509_STORE_CTX_init(s.ctx.get(), s.store.get(), s.target.get(), s.untrusted.get()), 1);
      X509_STORE_CTX_set_time(s.ctx.get(), 0, qtest::kCrlTime);
    }
    X509_VERIFY_PARAM_set_flags(s.param(), X509_V_FLAG_CRL_CHECK);
    EXPECT_EQ(X509_verify_cert(s.ctx.get()), installed ? 1 : 0);
    if (!installed) {
      EXPECT_EQ(X509_STORE_CTX_error_code(s.ctx.get()), X509_V_ERR_CRL_SIGNATURE_FAILURE);
    }
  }
}

}  // namespace
