// Legacy EC keys into a key manager and back: a test provider's "EC" key
// manager keeps the selection and the array each import hands it and
// exports that array again, so the tests read exactly what the key method
// sends and rebuild keys from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "key_method_support.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_mock.h"

namespace {

using amtest::kNidP256;
using amtest::Pkey;
using Bytes = std::vector<unsigned char>;

// sect163r2, whose cofactor is 2.
constexpr int kNidB163 = 723;

// The key data behind every key of the test provider: rk_import fills it, rk_export reads it.
// params is the object's own copy and stays null until an import; rk_free releases it. A Received
// built on a test's stack never passes through rk_free, so that test has to free params itself.
struct Received {
  int selection = 0;
  KRVN_PARAM *params = nullptr;
};

// Counts calls of rk_import across all key objects, so a test can tell an export that reached the
// key manager from one answered out of the key object's stored copy.
int imports = 0;

void *rk_new(void *) { return new Received; }
void rk_free(void *k) {
  auto *r = static_cast<Received *>(k);
  if (r == nullptr) return;
  KRVN_PARAM_free(r->params);
  delete r;
}
// The selection asked about is ignored: one stored array counts as having every part.
int rk_has(const void *k, int) { return k != nullptr && static_cast<const Received *>(k)->params != nullptr; }
int rk_import(void *k, int selection, const KRVN_PARAM params[]) {
  ++imports;
  auto *r = static_cast<Received *>(k);
  // A second import into the same object replaces the first, so the old array goes before the new
  // one is stored. The incoming array belongs to the caller, hence the duplicate; if duplicating
  // fails, the import reports failure.
  KRVN_PARAM_free(r->params);
  r->selection = selection;
  r->params = KRVN_PARAM_dup(params);
  return r->params != nullptr;
}
int rk_export(void *k, int, KRVN_CALLBACK *cb, void *cbarg) {
  // Whatever selection is requested, the callback gets the complete array as it was received, so
  // nothing is filtered between export and import.
  return cb(static_cast<Received *>(k)->params, cbarg);
}
void *rk_dup(const void *k, int) {
  const auto *r = static_cast<const Received *>(k);
  // The array is duplicated too, because each object frees its own in rk_free.
  return new Received{r->selection, KRVN_PARAM_dup(r->params)};
}

const KRVN_DISPATCH kRecorder[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, rk_new),
                                   KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, rk_free),
                                   KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, rk_has),
                                   KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, rk_import),
                                   KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, pkeymock::km_types),
                                   KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, rk_export),
                                   KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, pkeymock::km_types),
                                   KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, rk_dup),
                                   KRVN_DISPATCH_END};

constexpr char kProvider[] = "ecamprov";
// Fetches must name the provider, since the default provider is loaded beside it.
constexpr char kQuery[] = "provider=ecamprov";
const KRVN_ALGORITHM kRows[] = {{"EC:id-ecPublicKey", kQuery, kRecorder, "recording EC keys"},
                                {nullptr, nullptr, nullptr, nullptr}};
const pkeymock::OperationRows kOps[] = {{KRVN_OP_KEYMGMT, kRows}, {0, nullptr}};

int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kOps, out, provctx);
}

struct KeymgmtFree {
  void operator()(EVP_KEYMGMT *k) const { EVP_KEYMGMT_free(k); }
};
using Keymgmt = std::unique_ptr<EVP_KEYMGMT, KeymgmtFree>;

class EcKeyTransfer : public ::testing::Test {
 protected:
  // Loading a provider by name ends the default one's loading on first
  // use, and the keys' points need its random numbers.
  static void SetUpTestSuite() { ASSERT_NE(KRVN_PROVIDER_load(nullptr, "default"), nullptr); }
  void SetUp() override {
    ASSERT_TRUE(pkeymock::load(kProvider, provider_init));
    keymgmt_.reset(EVP_KEYMGMT_fetch(nullptr, "EC", kQuery));
    ASSERT_NE(keymgmt_, nullptr);
    // The counter outlives a test, so each one starts it from zero.
    imports = 0;
    ERR_clear_error();
  }
  void TearDown() override { ERR_clear_error(); }

  // What the key manager holds of the key object after its export.
  const Received *exported(EVP_PKEY *pk) {
    // The export takes the address of the key manager pointer and may write to it; a local copy
    // keeps keymgmt_ the unchanged owner. The returned data is borrowed from pk: callers read it
    // while pk lives and do not free it.
    EVP_KEYMGMT *km = keymgmt_.get();
    return static_cast<const Received *>(evp_pkey_export_to_provider(pk, nullptr, &km, nullptr));
  }

  // The key manager's copy as a provider key.
  Pkey provider_key(const Received *r) {
    // The new key object takes over the data it is given, so it gets a copy and r stays with its
    // present owner.
    return Pkey(evp_keymgmt_util_make_pkey(keymgmt_.get(), rk_dup(r, 0)));
  }

  Keymgmt keymgmt_;
};

// A missing parameter gives an empty vector, which is how the tests expect a key without a public
// point to look.
Bytes octets(const Received *r, const char *name) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(r->params, name);
  if (p == nullptr) return {};
  const auto *d = static_cast<const unsigned char *>(p->data);
  return Bytes(d, d + p->data_size);
}

std::string utf8(const Received *r, const char *name) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(r->params, name);
  const char *s = nullptr;
  return p != nullptr && KRVN_PARAM_get_utf8_string_ptr(p, &s) ? s : "<none>";
}

// Missing and unreadable values both give -1, so an expected 0 proves the parameter was sent with
// the value 0.
int integer(const Received *r, const char *name) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(r->params, name);
  int v = -1;
  return p != nullptr && KRVN_PARAM_get_int(p, &v) ? v : -1;
}

Bytes public_octets(const EC_KEY *ec) {
  unsigned char *buf = nullptr;
  // The encoding follows the key's own point form, so the result matches what an export in that
  // form should carry.
  const size_t len = EC_KEY_key2buf(ec, EC_KEY_get_point_conversion_form(ec), &buf, nullptr);
  Bytes b(buf, buf + len);
  KRVN_free(buf);
  return b;
}

TEST_F(EcKeyTransfer, ExportHandsOverEveryPartTheKeyHas) {
  struct Row {
    int nid;
    const char *priv;
    bool with_public, cofactor, compressed;
    int selection;
    const char *group;
  };
  // The selection follows the parts present: leaving out the public point takes bit 0x02 away,
  // 0x87 becoming 0x85. The two sect163r2 rows differ only in the cofactor flag, which must not
  // alter the selection.
  const Row rows[] = {
      {kNidP256, "0f0b72641971339ba66e366adbb91073ca3fde49cdd0862e3bdb4802fdb51183", true, false, false, 0x87,
       "prime256v1"},
      // A one-byte scalar still travels at the order's 32 bytes.
      {kNidP256, "1", true, false, true, 0x87, "prime256v1"},
      {kNidP256, "1", false, false, false, 0x85, "prime256v1"},
      {kNidB163, "2", true, true, false, 0x87, "sect163r2"},
      {kNidB163, "2", true, false, false, 0x87, "sect163r2"},
  };
  for (const Row &r : rows) {
    EC_KEY *ec = amtest::ec_key(r.nid, r.priv, r.with_public);
    if (r.cofactor) EC_KEY_set_flag_bits(ec, EC_FLAG_COFACTOR_ECDH);
    if (r.compressed) EC_KEY_set_point_conversion_form(ec, POINT_CONVERSION_COMPRESSED);
    // pk owns ec from here on; ec is still used below, but only while pk is alive.
    Pkey pk = amtest::wrap(ec);
    const Received *got = exported(pk.get());
    ASSERT_NE(got, nullptr) << r.nid;
    EXPECT_EQ(got->selection, r.selection) << r.nid;
    EXPECT_EQ(utf8(got, "group"), r.group);
    const KRVN_PARAM *priv = KRVN_PARAM_locate_const(got->params, "priv");
    ASSERT_NE(priv, nullptr) << r.nid;
    // The length comes from the order, not the scalar: (256 + 7) / 8 = 32 bytes for P-256 and (163
    // + 7) / 8 = 21 for sect163r2, even for the scalars 1 and 2.
    EXPECT_EQ(priv->data_size, (EC_GROUP_order_bit_length(EC_KEY_get0_ec_group(ec)) + 7) / 8u) << r.nid;
    BIGNUM *d = nullptr;
    ASSERT_EQ(KRVN_PARAM_get_BN(priv, &d), 1);
    EXPECT_EQ(BN_cmp(d, EC_KEY_get0_private_scalar(ec)), 0) << r.nid;
    BN_free(d);
    // The flag has to be sent as 0 when it is off; leaving it out would read as -1.
    EXPECT_EQ(integer(got, "use-cofactor-flag"), r.cofactor ? 1 : 0) << r.nid;
    EXPECT_EQ(octets(got, "pub"), r.with_public ? public_octets(ec) : Bytes{}) << r.nid;
    if (r.compressed) {
      // One form octet and the 32-byte x coordinate.
      EXPECT_EQ(octets(got, "pub").size(), 33u);
    }
  }
}

TEST_F(EcKeyTransfer, PublicKeysAndParametersGoWithoutPrivateParts) {
  Pkey pub = amtest::wrap(amtest::certtool_p256(false));
  const Received *got = exported(pub.get());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->selection, 0x06);
  EXPECT_EQ(KRVN_PARAM_locate_const(got->params, "priv"), nullptr);
  // The cofactor setting goes only with a private scalar, so its absence here is as much a rule as
  // the missing scalar.
  EXPECT_EQ(KRVN_PARAM_locate_const(got->params, "use-cofactor-flag"), nullptr);

  EC_KEY *ec = EC_KEY_new_by_curve_name(kNidP256);
  EC_KEY_set_asn1_flag(ec, 0);
  Pkey params = amtest::wrap(ec);
  got = exported(params.get());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->selection, 0x04);
  EXPECT_EQ(utf8(got, "encoding"), "explicit");

  // A key object with no key, and a key without group, have nothing to give.
  Pkey groupless = amtest::wrap(EC_KEY_new());
  EXPECT_EQ(exported(groupless.get()), nullptr);
  // One import each for the public key and the parameters; the groupless key was turned down
  // before rk_import was called.
  EXPECT_EQ(imports, 2);
}

TEST_F(EcKeyTransfer, ImportRebuildsAnEqualLegacyKey) {
  struct Row {
    int nid;
    const char *priv;
    bool with_public, cofactor, explicit_curve;
  };
  const Row rows[] = {{kNidP256, "0f0b72641971339ba66e366adbb91073ca3fde49cdd0862e3bdb4802fdb51183", true, false, false},
                      {kNidP256, "1", true, false, true},
                      {kNidB163, "2", true, true, false}};
  for (const Row &r : rows) {
    EC_KEY *ec = amtest::ec_key(r.nid, r.priv, r.with_public);
    if (r.cofactor) EC_KEY_set_flag_bits(ec, EC_FLAG_COFACTOR_ECDH);
    if (r.explicit_curve) EC_KEY_set_asn1_flag(ec, 0);
    Pkey pk = amtest::wrap(ec);
    const Received *got = exported(pk.get());
    ASSERT_NE(got, nullptr) << r.nid;
    Pkey prov = provider_key(got);
    ASSERT_NE(prov, nullptr) << r.nid;
    // This call turns the provider key back into a legacy one by way of rk_export. The caller gets
    // a reference of its own, which wrap then hands to legacy.
    EC_KEY *back = EVP_PKEY_get1_EC_KEY(prov.get());
    ASSERT_NE(back, nullptr) << r.nid;
    Pkey legacy = amtest::wrap(back);
    EXPECT_EQ(EVP_PKEY_get_id(legacy.get()), EVP_PKEY_get_id(pk.get())) << r.nid;
    EXPECT_EQ(EVP_PKEY_eq(legacy.get(), pk.get()), 1) << r.nid;
    EXPECT_EQ(BN_cmp(EC_KEY_get0_private_scalar(back), EC_KEY_get0_private_scalar(ec)), 0) << r.nid;
    EXPECT_EQ(EC_KEY_get_flag_bits(back) & EC_FLAG_COFACTOR_ECDH, EC_KEY_get_flag_bits(ec) & EC_FLAG_COFACTOR_ECDH)
        << r.nid;
    // The flag is 0 for explicit parameters and 1 for a named curve, and the import has to restore
    // whichever was exported.
    EXPECT_EQ(EC_GROUP_get_asn1_flag(EC_KEY_get0_ec_group(back)), r.explicit_curve ? 0 : 1) << r.nid;
  }
}

TEST_F(EcKeyTransfer, ImportRefusesArraysThatDoNotMakeAKey) {
  // No group; a scalar beyond the order.
  Received no_group{0x87, nullptr};
  unsigned char one = 1;
  // The scalar 1 is in range for a curve, so only the missing group can cause the refusal.
  KRVN_PARAM only_priv[] = {KRVN_PARAM_construct_octet_string("priv", &one, 1), KRVN_PARAM_construct_end()};
  no_group.params = KRVN_PARAM_dup(only_priv);
  Pkey prov = provider_key(&no_group);
  ASSERT_NE(prov, nullptr);
  // Making the provider key succeeds, since the recorder checks nothing; the refusal comes when
  // the legacy key is built from the array.
  EXPECT_EQ(EVP_PKEY_get1_EC_KEY(prov.get()), nullptr);
  KRVN_PARAM_free(no_group.params);

  Received too_big{0x87, nullptr};
  char group[] = "prime256v1";
  // 32 bytes of 0xff have exactly the length of a P-256 scalar but exceed the order, so a check of
  // the length alone would let them through.
  Bytes ff(32, 0xff);
  KRVN_PARAM big[] = {KRVN_PARAM_construct_utf8_string("group", group, 0),
                      KRVN_PARAM_construct_octet_string("priv", ff.data(), ff.size()), KRVN_PARAM_construct_end()};
  too_big.params = KRVN_PARAM_dup(big);
  prov = provider_key(&too_big);
  ASSERT_NE(prov, nullptr);
  EXPECT_EQ(EVP_PKEY_get1_EC_KEY(prov.get()), nullptr);
  KRVN_PARAM_free(too_big.params);
  ERR_clear_error();
}

TEST_F(EcKeyTransfer, AChangedLegacyKeyIsExportedAgain) {
  EC_KEY *ec = amtest::certtool_p256(true);
  Pkey pk = amtest::wrap(ec);
  ASSERT_NE(exported(pk.get()), nullptr);
  ASSERT_NE(exported(pk.get()), nullptr);
  // The second call is answered from the copy kept with the key object.
  EXPECT_EQ(imports, 1);

  // The key changes in place, without a call on pk, so the next export has to notice by itself
  // that the stored copy is out of date.
  ASSERT_EQ(EC_KEY_generate_key(ec), 1);
  // The data is fetched again rather than reusing an earlier pointer, which may have gone with the
  // replaced copy.
  const Received *got = exported(pk.get());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(imports, 2);
  EXPECT_EQ(octets(got, "pub"), public_octets(ec));
  ASSERT_NE(exported(pk.get()), nullptr);
  // The fresh copy is kept in its turn, so the count stays at two.
  EXPECT_EQ(imports, 2);
}

}  // namespace
