// Whether a key can sign: legacy keys by their algorithm (EC keys by their
// curve), provider keys by the signature their key manager's name for the
// operation finds; and whether a digest-sign init with a digest would
// succeed, asked without leaving errors behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "include/internal/dispatch_fn.h"
#include "include/internal/ecx.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/provider.h"
#include "rsa_legacy_support.h"
#include "tests/support/pkey_mock.h"

namespace {

constexpr int kNidP256 = 415;
constexpr int kNidSm2Curve = 1172;

// A signature state that remembers nothing; digest-sign inits take only
// SHA-256.
int g_state;
void *sig_newctx(void *, const char *) { return &g_state; }
void sig_freectx(void *) {}
int sig_init(void *, void *, const KRVN_PARAM *) { return 1; }
int sig_sign(void *, unsigned char *, size_t *, size_t, const unsigned char *, size_t) { return 0; }
int sig_digest_init(void *, const char *mdname, void *, const KRVN_PARAM *) {
  if (mdname == nullptr) return 0;
  const std::string name(mdname);
  return name == "SHA256" || name == "SHA2-256" ? 1 : 0;
}

const KRVN_DISPATCH kSignature[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, sig_newctx),
                                    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, sig_freectx),
                                    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, sig_init),
                                    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, sig_sign),
                                    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, sig_digest_init),
                                    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN, sig_sign),
                                    KRVN_DISPATCH_END};

// Key manager C calls its signatures "WRAPSIG", a name no key manager has.
const char *c_operation_name(int operation_id) { return operation_id == KRVN_OP_SIGNATURE ? "WRAPSIG" : nullptr; }
const KRVN_DISPATCH kKeymgmtC[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, pkeymock::km_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, pkeymock::km_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, pkeymock::km_has),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, pkeymock::km_import),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, pkeymock::km_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, pkeymock::km_export),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, pkeymock::km_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, pkeymock::km_dup),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME, c_operation_name),
    KRVN_DISPATCH_END};

// A signs under its own name, B has no signature, C signs under WRAPSIG.
const KRVN_ALGORITHM kKeymgmtRows[] = {{"WRAPKEY-A", "provider=wrapprov", pkeymock::kKeymgmt, nullptr},
                                       {"WRAPKEY-B", "provider=wrapprov", pkeymock::kKeymgmt, nullptr},
                                       {"WRAPKEY-C", "provider=wrapprov", kKeymgmtC, nullptr},
                                       {nullptr, nullptr, nullptr, nullptr}};
const KRVN_ALGORITHM kSignatureRows[] = {{"WRAPKEY-A", "provider=wrapprov", kSignature, nullptr},
                                         {"WRAPSIG", "provider=wrapprov", kSignature, nullptr},
                                         {nullptr, nullptr, nullptr, nullptr}};
const pkeymock::OperationRows kOps[] = {
    {KRVN_OP_KEYMGMT, kKeymgmtRows}, {KRVN_OP_SIGNATURE, kSignatureRows}, {0, nullptr}};

int wrapprov_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kOps, out, provctx);
}

class SignQuery : public ::testing::Test {
 protected:
  // Once a provider is loaded by name the default one is no longer loaded
  // on first use; the program's other suites need it.
  static void SetUpTestSuite() {
    ASSERT_NE(KRVN_PROVIDER_load(nullptr, "default"), nullptr);
    ASSERT_TRUE(pkeymock::load("wrapprov", wrapprov_init));
  }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

using wraptest::Pkey;

// A legacy key object holding a legacy key, which the key object frees.
struct LegacyCase {
  const char *name;
  int type;
  std::function<void *()> make;
  int can_sign;
};

void *ec_key(int nid) { return EC_KEY_new_by_curve_name(nid); }
void *ecx_key(ECX_KEY_TYPE t) { return krvn_ecx_key_new(nullptr, t, 0, nullptr); }

TEST_F(SignQuery, LegacyKeysSignByAlgorithm) {
  const LegacyCase cases[] = {
      {"Ed25519", EVP_PKEY_ED25519, [] { return ecx_key(ECX_KEY_TYPE_ED25519); }, 1},
      {"Ed448", EVP_PKEY_ED448, [] { return ecx_key(ECX_KEY_TYPE_ED448); }, 1},
      {"X25519", EVP_PKEY_X25519, [] { return ecx_key(ECX_KEY_TYPE_X25519); }, 0},
      {"X448", EVP_PKEY_X448, [] { return ecx_key(ECX_KEY_TYPE_X448); }, 0},
      {"EC P-256", EVP_PKEY_EC, [] { return ec_key(kNidP256); }, 1},
      // Typed SM2 by the assignment, EC by base type.
      {"EC on the SM2 curve", EVP_PKEY_EC, [] { return ec_key(kNidSm2Curve); }, 1},
  };
  for (const LegacyCase &c : cases) {
    SCOPED_TRACE(c.name);
    void *legacy = c.make();
    ASSERT_NE(legacy, nullptr);
    Pkey pk(EVP_PKEY_new());
    ASSERT_EQ(EVP_PKEY_assign(pk.get(), c.type, legacy), 1);
    EXPECT_EQ(EVP_PKEY_can_sign(pk.get()), c.can_sign);
  }
}

// The algorithm alone decides, so key objects typed without a key answer.
TEST_F(SignQuery, LegacyTypesWithoutKeys) {
  const struct {
    int type, can_sign;
  } cases[] = {{EVP_PKEY_RSA, 1}, {EVP_PKEY_RSA_PSS, 1}, {EVP_PKEY_DSA, 1}, {EVP_PKEY_ED25519, 1},
               {EVP_PKEY_ED448, 1}, {EVP_PKEY_DH, 0}, {EVP_PKEY_DHX, 0}, {EVP_PKEY_X25519, 0},
               {EVP_PKEY_EC, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    Pkey pk(EVP_PKEY_new());
    ASSERT_EQ(EVP_PKEY_set_type(pk.get(), c.type), 1);
    EXPECT_EQ(EVP_PKEY_can_sign(pk.get()), c.can_sign);
  }
  Pkey blank(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_can_sign(blank.get()), 0);
}

TEST_F(SignQuery, ProviderKeysSignWhenTheirSignatureIsFound) {
  const struct {
    const char *keymgmt;
    int can_sign;
  } cases[] = {{"WRAPKEY-A", 1}, {"WRAPKEY-B", 0}, {"WRAPKEY-C", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keymgmt);
    Pkey pk(pkeymock::make_key(c.keymgmt, "provider=wrapprov", 7));
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(EVP_PKEY_can_sign(pk.get()), c.can_sign);
  }
}

TEST_F(SignQuery, DigestSignSupportLeavesTheQueueAsItWas) {
  Pkey pk(pkeymock::make_key("WRAPKEY-A", "provider=wrapprov", 7));
  ASSERT_NE(pk, nullptr);
  const struct {
    const char *digest;
    bool supported;
  } cases[] = {{"SHA256", true}, {"SHA1", false}, {"NO-SUCH-DIGEST", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.digest);
    ERR_raise(ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER);
    const uint32_t before = ERR_peek_last_error();
    const int answer = EVP_PKEY_digestsign_supports_digest(pk.get(), nullptr, c.digest, nullptr);
    EXPECT_EQ(answer > 0, c.supported) << answer;
    EXPECT_EQ(ERR_peek_last_error(), before);
    ERR_get_error();
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
  Pkey unsigned_key(pkeymock::make_key("WRAPKEY-B", "provider=wrapprov", 7));
  EXPECT_LE(EVP_PKEY_digestsign_supports_digest(unsigned_key.get(), nullptr, "SHA256", nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
