// Names that differ only in letter case or string type are the same
// name: a leaf whose issuer name is written so, and a CRL whose issuer
// name is, both signed here, still chain to the intermediate and still
// answer for its certificates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/x509v3.h"
#include "tests/x509/verify/chain/chain_forge.h"
#include "tests/x509/vfy_crl/vfy_crl_fixture.h"

namespace {

constexpr const char *kDir = "x509_vfy_crl";
constexpr int kNidCommonName = 13;
constexpr int kKeyUsage = 83;

struct NameFree {
  void operator()(X509_NAME *n) const { X509_NAME_free(n); }
};
using NamePtr = std::unique_ptr<X509_NAME, NameFree>;

enum class Rewrite { kUpperCase, kOtherStringType };

// The intermediate's one-entry subject, written again: upper case in its
// own string type, or as written in the other of UTF8String and
// PrintableString.
NamePtr rewritten(const X509_NAME *name, Rewrite how) {
  const ASN1_STRING *value = X509_NAME_ENTRY_get0_value(X509_NAME_entry_at(name, 0));
  std::string text(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                   static_cast<size_t>(ASN1_STRING_length(value)));
  int type = ASN1_STRING_type(value);
  if (how == Rewrite::kUpperCase) {
    for (char &ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  } else {
    type = type == V_ASN1_UTF8STRING ? V_ASN1_PRINTABLESTRING : V_ASN1_UTF8STRING;
  }
  NamePtr out(X509_NAME_new());
  if (out == nullptr ||
      X509_NAME_add_entry_by_NID(out.get(), kNidCommonName, type, reinterpret_cast<const unsigned char *>(text.data()),
                                 static_cast<int>(text.size()), -1, 0) != 1)
    return nullptr;
  return out;
}

// Names equal as names, different as bytes: otherwise the case shows
// nothing.
void expect_same_name_other_bytes(const X509_NAME *a, const X509_NAME *b) {
  EXPECT_EQ(X509_NAME_compare(a, b), 0);
  unsigned char *da = nullptr;
  unsigned char *db = nullptr;
  const int la = i2d_X509_NAME(a, &da);
  const int lb = i2d_X509_NAME(b, &db);
  EXPECT_FALSE(la == lb && la > 0 && std::equal(da, da + la, db));
  CRYPTO_free(da, __FILE__, __LINE__);
  CRYPTO_free(db, __FILE__, __LINE__);
}

// A leaf under the intermediate, its issuer name as given.
qtest::CertPtr leaf_under(const X509_NAME *issuer_name, long serial) {
  qtest::CertPtr model = qtest::crl_cert("leaf");
  qtest::PkeyPtr key = qtest::load_chain_key("leaf", kDir);
  qtest::PkeyPtr int_key = qtest::load_chain_key("int", kDir);
  if (!model || !key || !int_key) return nullptr;
  qtest::CertPtr x = qtest::new_cert(X509_get0_subject_name(model.get()), key.get(), issuer_name, 2, serial);
  if (x == nullptr) return nullptr;
  qtest::add_conf_ext(x.get(), kKeyUsage, "critical,digitalSignature,keyEncipherment");
  return qtest::sign_cert(x.get(), int_key.get()) ? std::move(x) : nullptr;
}

// int_full (revokes serial 0x11) with its issuer name as given, signed
// again under the intermediate's key.
qtest::CrlPtr full_crl_named(const X509_NAME *issuer_name) {
  qtest::CrlPtr crl(X509_CRL_dup(qtest::crl_list("int_full").get()));
  qtest::KeyPtr key = qtest::crl_key("int");
  if (!crl || !key || X509_CRL_set_issuer_name(crl.get(), issuer_name) != 1 ||
      X509_CRL_sign(crl.get(), key.get(), EVP_sha256()) <= 0)
    return nullptr;
  return crl;
}

struct Outcome {
  int result, error;
};

Outcome verify(X509 *leaf, qtest::CrlPtr crl) {
  qtest::CrlSetup s("root", "leaf int", "");
  EXPECT_EQ(X509_STORE_CTX_init(s.ctx.get(), s.store.get(), leaf, s.untrusted.get()), 1);
  sk_X509_CRL_push(s.crls.get(), crl.release());
  X509_STORE_CTX_set0_crl_list(s.ctx.get(), s.crls.get());
  s.at(qtest::kCrlTime);
  X509_VERIFY_PARAM_set_flags(s.param(), X509_V_FLAG_CRL_CHECK);
  const int result = X509_verify_cert(s.ctx.get());
  EXPECT_EQ(X509_STORE_CTX_get_error_depth(s.ctx.get()), 0);
  return {result, X509_STORE_CTX_error_code(s.ctx.get())};
}

TEST(VerifyCrlNames, ReencodedIssuerNames) {
  qtest::CertPtr intermediate = qtest::crl_cert("int");
  ASSERT_NE(intermediate, nullptr);
  const X509_NAME *own = X509_get0_subject_name(intermediate.get());
  struct Case {
    const char *what;
    Rewrite how;
    bool in_leaf;  // else in the CRL
    long serial;   // the leaf's, for a leaf made here
    const char *leaf;  // certtool's leaf, for a CRL made here
    Outcome want;
  };
  const Outcome revoked{0, X509_V_ERR_CERT_REVOKED};
  const Outcome verified{1, X509_V_OK};
  const Case cases[] = {
      {"leaf's issuer in upper case, revoked", Rewrite::kUpperCase, true, 0x11, "", revoked},
      {"leaf's issuer in upper case, not listed", Rewrite::kUpperCase, true, 0x10, "", verified},
      {"leaf's issuer in another type, revoked", Rewrite::kOtherStringType, true, 0x11, "", revoked},
      {"CRL's issuer in upper case, revoked", Rewrite::kUpperCase, false, 0, "leaf_revoked", revoked},
      {"CRL's issuer in another type, revoked", Rewrite::kOtherStringType, false, 0, "leaf_revoked", revoked},
      {"CRL's issuer in another type, not listed", Rewrite::kOtherStringType, false, 0, "leaf", verified},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    NamePtr name = rewritten(own, c.how);
    ASSERT_NE(name, nullptr);
    expect_same_name_other_bytes(own, name.get());
    qtest::CertPtr leaf = c.in_leaf ? leaf_under(name.get(), c.serial) : qtest::crl_cert(c.leaf);
    qtest::CrlPtr crl = c.in_leaf ? qtest::crl_list("int_full") : full_crl_named(name.get());
    ASSERT_TRUE(leaf && crl);
    const Outcome got = verify(leaf.get(), std::move(crl));
    EXPECT_EQ(got.result, c.want.result);
    EXPECT_EQ(got.error, c.want.error);
  }
}

}  // namespace
