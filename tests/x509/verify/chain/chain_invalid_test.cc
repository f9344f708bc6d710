// Certificates the extension cache marks invalid, as the target and as
// the intermediate: a refusal with its code and depth, never the -1 of
// an internal error. Each chain is made here (the rsa chain's names and
// keys) and verifies without the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"
#include "tests/x509/verify/chain/chain_forge.h"

namespace {

constexpr time_t kCheckTime = 1811808000;  // 2027-06-01
constexpr int kBasicConstraints = 87;
constexpr int kKeyUsage = 83;

enum class Fault { kNone, kDuplicateKeyUsage, kKeyUsageNotBitString, kVersion5, kUnknownKeyType };

const char *fault_name(Fault f) {
  switch (f) {
    case Fault::kNone:
      return "no fault";
    case Fault::kDuplicateKeyUsage:
      return "two critical keyUsage";
    case Fault::kKeyUsageNotBitString:
      return "keyUsage a SEQUENCE";
    case Fault::kVersion5:
      return "version 5";
    case Fault::kUnknownKeyType:
      return "key no method reads";
  }
  return "";
}

// The key algorithm rsaEncryption (1.2.840.113549.1.1.1) and an arc
// beside it that names no key type.
const std::vector<unsigned char> kRsaOid = {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};
constexpr unsigned char kUnknownLastArc = 0x7f;

// x with its key algorithm renamed, read back from its bytes; its
// signature no longer holds, which chain building does not look at.
qtest::CertPtr rename_key_type(X509 *x) {
  unsigned char *der = nullptr;
  const int len = i2d_X509(x, &der);
  if (len <= 0) return nullptr;
  std::vector<unsigned char> bytes(der, der + len);
  CRYPTO_free(der, __FILE__, __LINE__);
  const auto at = std::search(bytes.begin(), bytes.end(), kRsaOid.begin(), kRsaOid.end());
  if (at == bytes.end()) return nullptr;
  *(at + static_cast<long>(kRsaOid.size()) - 1) = kUnknownLastArc;
  const unsigned char *p = bytes.data();
  return qtest::CertPtr(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
}

// model's subject and key, issued by issuer_name's holder under
// issuer_key, with key usage (and basic constraints for a CA) and the
// fault asked for.
qtest::CertPtr make(const std::string &model_name, const std::string &issuer_name, bool ca, Fault fault) {
  qtest::CertPtr model = qtest::load_chain_cert(model_name);
  qtest::CertPtr issuer = qtest::load_chain_cert(issuer_name);
  qtest::PkeyPtr key = qtest::load_chain_key(model_name);
  qtest::PkeyPtr issuer_key = qtest::load_chain_key(issuer_name);
  if (!model || !issuer || !key || !issuer_key) return nullptr;
  qtest::CertPtr x = qtest::new_cert(X509_get0_subject_name(model.get()), key.get(),
                                     X509_get0_subject_name(issuer.get()), fault == Fault::kVersion5 ? 5 : 2,
                                     ca ? 98 : 97);
  if (x == nullptr) return nullptr;
  if (ca) qtest::add_conf_ext(x.get(), kBasicConstraints, "critical,CA:TRUE");
  const char *usage = ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment";
  if (fault == Fault::kKeyUsageNotBitString) {
    // SEQUENCE { BIT STRING 0x86 }: the bits, wrapped where they do not
    // belong.
    qtest::add_raw_ext(x.get(), kKeyUsage, true, {0x30, 0x04, 0x03, 0x02, 0x01, 0x86});
  } else {
    qtest::add_conf_ext(x.get(), kKeyUsage, usage);
  }
  if (fault == Fault::kDuplicateKeyUsage) qtest::add_conf_ext(x.get(), kKeyUsage, usage);
  if (!qtest::sign_cert(x.get(), issuer_key.get())) return nullptr;
  return fault == Fault::kUnknownKeyType ? rename_key_type(x.get()) : std::move(x);
}

struct Outcome {
  int result, error, depth;
};

Outcome verify(X509 *leaf, X509 *intermediate) {
  qtest::ChainSetup s("rsa_root", "");
  sk_X509_push(s.untrusted.get(), intermediate);
  X509_add_ref(intermediate);
  EXPECT_EQ(X509_STORE_CTX_init(s.ctx.get(), s.store.get(), leaf, s.untrusted.get()), 1);
  s.at(kCheckTime);
  const int result = X509_verify_cert(s.ctx.get());
  return {result, X509_STORE_CTX_error_code(s.ctx.get()), X509_STORE_CTX_get_error_depth(s.ctx.get())};
}

TEST(VerifyChainInvalid, RefusedWithCodeAndDepth) {
  struct Case {
    Fault fault;
    bool in_target;  // else in the intermediate
    Outcome want;
  };
  // An invalid certificate is issued by nothing and issues nothing: the
  // target finds no issuer (20 at depth 0) wherever the fault sits. A key
  // no method reads does not make the target invalid: the chain is built
  // and the missing key is reported for it.
  const Outcome verified{1, X509_V_OK, 0};
  const Outcome no_issuer{0, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 0};
  const Case cases[] = {
      {Fault::kNone, true, verified},
      {Fault::kDuplicateKeyUsage, true, no_issuer},
      {Fault::kKeyUsageNotBitString, true, no_issuer},
      {Fault::kVersion5, true, no_issuer},
      {Fault::kUnknownKeyType, true, {0, X509_V_ERR_UNSPECIFIED, 0}},
      {Fault::kDuplicateKeyUsage, false, no_issuer},
      {Fault::kKeyUsageNotBitString, false, no_issuer},
      {Fault::kVersion5, false, no_issuer},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(fault_name(c.fault)) + (c.in_target ? " in the target" : " in the intermediate"));
    qtest::CertPtr leaf = make("rsa_leaf", "rsa_int", false, c.in_target ? c.fault : Fault::kNone);
    qtest::CertPtr intermediate = make("rsa_int", "rsa_root", true, c.in_target ? Fault::kNone : c.fault);
    ASSERT_TRUE(leaf && intermediate);
    const Outcome got = verify(leaf.get(), intermediate.get());
    EXPECT_EQ(got.result, c.want.result);
    EXPECT_EQ(got.error, c.want.error);
    EXPECT_EQ(got.depth, c.want.depth);
  }
}

std::vector<std::pair<int, int>> &seen_faults() {
  static std::vector<std::pair<int, int>> v;
  return v;
}

int let_every_fault_pass(int ok, X509_STORE_CTX *ctx) {
  if (ok == 0) seen_faults().emplace_back(X509_STORE_CTX_error_code(ctx), X509_STORE_CTX_get_error_depth(ctx));
  return 1;
}

// With a callback that lets every fault pass, a key no method reads still
// ends in a verdict: the chain has no key to take domain parameters from,
// which is reported for the target as well, not the -1 of an internal
// error.
TEST(VerifyChainInvalid, AKeyNoMethodReadsIsNoInternalErrorWhenFaultsPass) {
  qtest::CertPtr leaf = make("rsa_leaf", "rsa_int", false, Fault::kUnknownKeyType);
  qtest::CertPtr intermediate = make("rsa_int", "rsa_root", true, Fault::kNone);
  ASSERT_TRUE(leaf && intermediate);
  qtest::ChainSetup s("rsa_root", "");
  sk_X509_push(s.untrusted.get(), intermediate.get());
  X509_add_ref(intermediate.get());
  ASSERT_EQ(X509_STORE_CTX_init(s.ctx.get(), s.store.get(), leaf.get(), s.untrusted.get()), 1);
  s.at(kCheckTime);
  X509_STORE_CTX_set_verify_callback(s.ctx.get(), let_every_fault_pass);
  seen_faults().clear();
  EXPECT_EQ(X509_verify_cert(s.ctx.get()), 1);
  const auto unspecified_at_target = std::count(seen_faults().begin(), seen_faults().end(),
                                                std::pair<int, int>(X509_V_ERR_UNSPECIFIED, 0));
  EXPECT_EQ(unspecified_at_target, 2) << "the key check and the parameters";
  ERR_clear_error();
}

// Decoding keeps a certificate of version 5 (printers and stored files
// may hold one); only the extension cache refuses it.
TEST(VerifyChainInvalid, VersionOutOfRangeStillDecodes) {
  qtest::CertPtr x = make("rsa_leaf", "rsa_int", false, Fault::kVersion5);
  ASSERT_NE(x, nullptr);
  unsigned char *der = nullptr;
  const int len = i2d_X509(x.get(), &der);
  ASSERT_GT(len, 0);
  const unsigned char *p = der;
  qtest::CertPtr back(d2i_X509(nullptr, &p, len));
  CRYPTO_free(der, __FILE__, __LINE__);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(X509_get_version(back.get()), 5);
  EXPECT_NE(X509_cached_extension_flags(back.get()) & EXFLAG_INVALID, 0u);
  EXPECT_EQ(X509_check_purpose_by_id(back.get(), -1, 0), -1);
}

}  // namespace
