// Schemes a provider offers: a test provider with a key manager serves one
// TLS 1.3 scheme, one for TLS 1.2 only (left out) and one whose key
// manager is another provider's (left out). The context keeps the first
// once, however often its text lists walk the providers again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "tests/ssl/sigalgs/sigalgs_support.h"
#include "tests/support/pkey_mock.h"

using namespace qtest::sigalgs;

namespace {

// This code point lies in the range TLS 1.3 leaves for private use, so it cannot clash with a
// registered scheme.
constexpr uint16_t kOffered = 0xFE01;

// The key manager's name is what ties a scheme to this provider: a scheme whose key type is not
// found here is not kept. The row of nulls ends the table.
const KRVN_ALGORITHM kKeymgmtRows[] = {{"TESTSIG", "provider=sigalg-test", pkeymock::kKeymgmt, nullptr},
                                       {nullptr, nullptr, nullptr, nullptr}};

// Only key management is served. There is no signature operation, so these schemes can be listed
// and looked up but could not sign anything. Zero in no_cache lets the library keep the answer.
const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_KEYMGMT ? kKeymgmtRows : nullptr;
}

struct Offer {
  std::string iana, name, oid;
  // Null leaves the key type parameter out, and the scheme's own name then has to name the key
  // manager, as TESTSIG does.
  const char *keytype;
  unsigned int code_point;
  // The lowest version the scheme is for; 0 sets no lower bound.
  int32_t min_tls;
};
using Offers = std::vector<Offer>;

const Offers kOffers = {
    {"testsig_sha256", "TESTSIG", "1.3.6.1.4.1.55555.1.1", nullptr, kOffered, TLS1_3_VERSION},
    {"testsig_tls12", "TESTSIG", "1.3.6.1.4.1.55555.1.2", nullptr, 0xFE02, TLS1_2_VERSION},
    // its key manager is the default provider's
    {"borrowed_rsa", "TESTSIG-RSA", "1.3.6.1.4.1.55555.1.3", "RSA", 0xFE03, TLS1_3_VERSION},
};

// Enough schemes of one key manager to fill a text list past its 62.
Offers many_offers() {
  Offers out;
  for (unsigned int i = 0; i < 40; i++) {
    const std::string n = std::to_string(i);
    // For i = 3 this gives many_3, MANYSIG3 and code point 0xFD03. The names differ from the key
    // manager's, so the key type has to be stated as TESTSIG for these schemes to be kept.
    out.push_back({"many_" + n, "MANYSIG" + n, "1.3.6.1.4.1.55555.2." + n, "TESTSIG", 0xFD00 + i, 0});
  }
  return out;
}

int capabilities(void *provctx, const char *capability, KRVN_CALLBACK *cb, void *arg) {
  // Other capabilities get a success without any entry, since a failure would be taken for an
  // error and not for having nothing to offer.
  if (strcmp(capability, "TLS-SIGALG") != 0) return 1;
  for (const Offer &o : *static_cast<const Offers *>(provctx)) {
    // The parameters hold pointers to these locals and to the offer's strings, not copies. They
    // are good only during the callback, which must copy whatever it wants to keep.
    unsigned int cp = o.code_point, bits = 128;
    int32_t min_tls = o.min_tls, max_tls = 0;
    std::vector<KRVN_PARAM> p = {
        KRVN_PARAM_construct_utf8_string("tls-sigalg-iana-name", const_cast<char *>(o.iana.c_str()), 0),
        KRVN_PARAM_construct_uint("tls-sigalg-code-point", &cp),
        KRVN_PARAM_construct_utf8_string("tls-sigalg-name", const_cast<char *>(o.name.c_str()), 0),
        KRVN_PARAM_construct_utf8_string("tls-sigalg-oid", const_cast<char *>(o.oid.c_str()), 0),
        KRVN_PARAM_construct_utf8_string("tls-sigalg-hash-name", const_cast<char *>("SHA256"), 0),
        KRVN_PARAM_construct_uint("tls-sigalg-sec-bits", &bits),
        KRVN_PARAM_construct_int32("tls-min-tls", &min_tls),
        KRVN_PARAM_construct_int32("tls-max-tls", &max_tls),
    };
    if (o.keytype != nullptr)
      p.push_back(KRVN_PARAM_construct_utf8_string("tls-sigalg-keytype", const_cast<char *>(o.keytype), 0));
    p.push_back(KRVN_PARAM_construct_end());
    // A callback that returns 0 ends the walk, and the failure is passed on to whoever asked for
    // the capability.
    if (!cb(p.data(), arg)) return 0;
  }
  return 1;
}

// The offers travel as the provider context, which is how one capability function serves both
// providers. The cast drops const only to fit the signature; capabilities() puts it back.
int init_with(const Offers *offers, const KRVN_DISPATCH **out, void **provctx) {
  static const KRVN_DISPATCH table[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query),
                                        KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GET_CAPABILITIES, capabilities),
                                        KRVN_DISPATCH_END};
  *out = table;
  *provctx = const_cast<Offers *>(offers);
  return 1;
}
int init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return init_with(&kOffers, out, provctx);
}
int init_many(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  // Built once and kept until the process ends, so the provider context stays valid for as long as
  // the provider is loaded.
  static const Offers many = many_offers();
  return init_with(&many, out, provctx);
}

class ProviderSigalg : public ::testing::Test {
 protected:
  void SetUp() override { start(init); }
  void start(KRVN_provider_init_fn *fn) {
    libctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(libctx_, nullptr);
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(libctx_, "sigalg-test", fn), 1);
    test_ = KRVN_PROVIDER_load(libctx_, "sigalg-test");
    // The default provider is loaded by name because loading another one explicitly stops the
    // automatic fallback to it, and the contexts need its algorithms.
    default_ = KRVN_PROVIDER_load(libctx_, "default");
    ASSERT_TRUE(test_ != nullptr && default_ != nullptr);
    ERR_clear_error();
  }
  // Providers are unloaded before the library context they belong to is freed. Contexts made in a
  // test body are local to it, so they are already gone by now.
  void TearDown() override {
    KRVN_PROVIDER_unload(test_);
    KRVN_PROVIDER_unload(default_);
    KRVN_LIB_CTX_free(libctx_);
    ERR_clear_error();
  }
  KRVN_LIB_CTX *libctx_ = nullptr;
  KRVN_PROVIDER *test_ = nullptr, *default_ = nullptr;
};

class ManyProviderSigalgs : public ProviderSigalg {
 protected:
  void SetUp() override { start(init_many); }
};

TEST_F(ProviderSigalg, TheOfferedSchemeJoinsTheTableOnce) {
  CtxPtr ctx(SSL_CTX_new_ex(libctx_, nullptr, TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  // One of three offers survives: the second is bound to TLS 1.2, and the third asks for an RSA
  // key manager that this provider lacks.
  ASSERT_EQ(ctx->sigalg_list_len, 1u);
  EXPECT_STREQ(ctx->sigalg_list[0].name, "testsig_sha256");
  ASSERT_EQ(ctx->tls12_sigalgs_len, KRVN_SIGALG_BUILTIN_COUNT + 1);
  EXPECT_EQ(ctx->tls12_sigalgs[KRVN_SIGALG_BUILTIN_COUNT], kOffered);

  const int nid = OBJ_txt2nid("TESTSIG");
  ASSERT_NE(nid, 0) << "the scheme's identifier is registered";
  const SIGALG_LOOKUP *lu = tls1_lookup_sigalg(ctx.get(), kOffered);
  ASSERT_NE(lu, nullptr);
  EXPECT_EQ(lu->sig, nid);
  EXPECT_EQ(lu->hash, 672);
  // Built-in kinds use the indexes below SSL_PKEY_NUM, so the first provider scheme gets exactly
  // that index, and the slot table grows by one.
  EXPECT_EQ(lu->sig_idx, static_cast<int>(SSL_PKEY_NUM));
  // SHA-256 has 32 bytes, and 4 × 32 = 128 bits.
  EXPECT_EQ(krvn_ssl_sigalg_security_bits(ctx.get(), lu), 128) << "4 × the SHA-256 size";
  int dig = 0, key = 0;
  // The object table must also tie the new signature identifier to its digest, not just know its
  // name.
  EXPECT_EQ(OBJ_find_sigid_algs(nid, &dig, &key), 1);
  EXPECT_EQ(dig, 672);

  // Its certificate kind follows the built-in slots.
  const SSL_CERT_LOOKUP *kind = ssl_cert_lookup_by_idx(SSL_PKEY_NUM, ctx.get());
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->nid, nid);
  // No cipher suite authentication bit belongs to this kind; TLS 1.3 suites do not name an
  // authentication method.
  EXPECT_EQ(kind->amask, 0u);
  EXPECT_EQ(ctx->cert->ssl_pkey_num, SSL_PKEY_NUM + 1);

  // Each text list walks the providers again; the scheme stays one row.
  char text[] = "TESTSIG:ed25519";
  for (int i = 0; i < 2; i++)
    ASSERT_EQ(SSL_CTX_control(ctx.get(), krvn::ssl::ctrl::SET_SIGALGS_LIST, 0, text), 1) << i;
  EXPECT_EQ(ctx->sigalg_list_len, 1u);
  EXPECT_EQ(points(ctx->cert->conf_sigalgs, ctx->cert->conf_sigalgslen), (Points{kOffered, 0x0807}));

  SslPtr ssl(SSL_new(ctx.get()));
  ASSERT_NE(ssl, nullptr);
  // The connection takes over the enlarged slot count, so its own tables have room for the
  // provider's kind.
  EXPECT_EQ(krvn::ssl::connection_of(ssl.get())->ssl_pkey_num, SSL_PKEY_NUM + 1);
}

// Text names a provider scheme by its algorithm name; without a context
// only the built-in names are known.
TEST_F(ProviderSigalg, ValidationWithoutAContextKnowsNoProviderNames) {
  char text[] = "TESTSIG";
  EXPECT_EQ(SSL_CTX_control(nullptr, krvn::ssl::ctrl::SET_SIGALGS_LIST, 0, text), 0);
  ERR_clear_error();
}

// A text list holds 62 schemes: the built-in 31 and 31 of the provider's
// fit, one more fails the list.
TEST_F(ManyProviderSigalgs, ATextListHoldsSixtyTwoSchemes) {
  CtxPtr ctx(SSL_CTX_new_ex(libctx_, nullptr, TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(ctx->sigalg_list_len, 40u);
  std::string text;
  const SIGALG_LOOKUP *rows = krvn_ssl_builtin_sigalgs();
  for (size_t i = 0; i < KRVN_SIGALG_BUILTIN_COUNT; i++) {
    // the GOST names come twice; '+' forms stand in for the repeats
    const bool repeat = rows[i].sigalg == 0xEEEE || rows[i].sigalg == 0xEFEF;
    text += std::string(text.empty() ? "" : ":") + (repeat ? "MANYSIG" + std::to_string(32 + i % 2) : rows[i].name);
  }
  for (int i = 0; i < 31; i++) text += ":MANYSIG" + std::to_string(i);
  CERT *cert = ctx->cert;
  ASSERT_EQ(SSL_CTX_control(ctx.get(), krvn::ssl::ctrl::SET_SIGALGS_LIST, 0, const_cast<char *>(text.c_str())), 1);
  EXPECT_EQ(cert->conf_sigalgslen, 62u);
  // MANYSIG34 is a known scheme not yet in the list, so only its place as number 63 can make the
  // call fail.
  const std::string more = text + ":MANYSIG34";
  EXPECT_EQ(SSL_CTX_control(ctx.get(), krvn::ssl::ctrl::SET_SIGALGS_LIST, 0, const_cast<char *>(more.c_str())), 0);
  EXPECT_EQ(cert->conf_sigalgslen, 62u) << "the list before stays";
  ERR_clear_error();
}

}  // namespace
