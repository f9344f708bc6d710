// DH, X9.42 DH and DSA keys through their key-method records to and from
// key managers: what an export hands over, a key imported back from it,
// the change count that makes a changed key export again, copies of key
// objects, and the release of the key with its object.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "crypto/dh/dh_local.h"
#include "crypto/dsa/dsa_local.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "ffc_keys.h"
#include "keymgmt_recorder.h"

namespace {

using ffckeys::Pkey;

// Gives back the one reference that recorder::fetch hands out.
struct KeymgmtFree {
  void operator()(EVP_KEYMGMT *km) const { EVP_KEYMGMT_free(km); }
};
using Keymgmt = std::unique_ptr<EVP_KEYMGMT, KeymgmtFree>;

// What one export must produce: the exact set of parameter names, and the exact selection bits the
// import is called with.
struct Case {
  const char *name;
  Pkey (*make)();
  const char *keymgmt;
  std::set<std::string> sent;
  int selection;
};

Pkey dh_parameters() { return ffckeys::wrap(EVP_PKEY_DH, ffckeys::dh_on_ffdhe2048(false)); }

// The selections follow the names sent: 0x84 for DH parameters becomes 0x87 once pub and priv go
// along, which adds 0x03. The rows without priv_len also lack 0x80.
const Case kCases[] = {
    {"DH", ffckeys::dh_key, "DH", {"p", "g", "q", "priv_len", "pub", "priv"}, 0x87},
    {"DH parameters", dh_parameters, "DH", {"p", "g", "q", "priv_len"}, 0x84},
    {"X9.42 DH", ffckeys::dhx_key, "DHX", {"p", "g", "q", "pub", "priv"}, 0x07},
    {"DSA", ffckeys::dsa_key, "DSA", {"p", "q", "g", "pub", "priv"}, 0x07},
};

// The parts of a DH or DSA key in one record, whatever the key type.
struct Parts {
  // Borrowed from the key, so they are valid only while that key lives and keeps its numbers.
  const BIGNUM *p, *q, *g, *pub, *priv;
  int length;
};

// Whatever is not DSA is read as a DH structure, so only DH, DHX and DSA objects that hold a key
// may come here. DSA has no length field and reports 0, which lets callers compare lengths without
// asking for the type.
Parts parts_of(const EVP_PKEY *pk) {
  if (EVP_PKEY_get_id(pk) == EVP_PKEY_DSA) {
    const auto *d = static_cast<const DSA *>(EVP_PKEY_get0(pk));
    return {d->params.p, d->params.q, d->params.g, d->pub_key, d->priv_key, 0};
  }
  const auto *d = static_cast<const DH *>(EVP_PKEY_get0(pk));
  return {d->params.p, d->params.q, d->params.g, d->pub_key, d->priv_key, d->length};
}

// Walks to the element with the null key that ends the array. The set forgets order, so a
// comparison says which names were sent and not in what sequence.
std::set<std::string> names_of(const KRVN_PARAM *params) {
  std::set<std::string> names;
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) names.insert(p->key);
  return names;
}

// Starting from a null pointer makes the getter allocate the number, which the caller then has to
// free. A missing parameter is reported here and gives null.
BIGNUM *number(const KRVN_PARAM *params, const char *name) {
  BIGNUM *bn = nullptr;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, name);
  EXPECT_TRUE(p != nullptr && KRVN_PARAM_get_BN(p, &bn)) << name;
  return bn;
}

// A part the key lacks is skipped, as pub and priv are for bare DH parameters. That such a part
// was not sent either is for the comparison of names to show.
void expect_number(const KRVN_PARAM *params, const char *name, const BIGNUM *want) {
  if (want == nullptr) return;
  BIGNUM *got = number(params, name);
  EXPECT_EQ(BN_cmp(got, want), 0) << name;
  BN_free(got);
}

class Transfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { recorder::load(); }
  void SetUp() override { ERR_clear_error(); }
};

TEST_F(Transfer, ExportSendsTheKeyAndImportRebuildsIt) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    Pkey pk = c.make();
    Keymgmt km(recorder::fetch(c.keymgmt));
    ASSERT_NE(km, nullptr);
    // The export takes the key manager by address. A separate raw pointer is passed, so km keeps
    // its reference whatever the call writes there.
    EVP_KEYMGMT *slot = km.get();
    auto *got = static_cast<recorder::Received *>(evp_pkey_export_to_provider(pk.get(), nullptr, &slot, nullptr));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->selection, c.selection);
    EXPECT_EQ(names_of(got->params), c.sent);
    const Parts want = parts_of(pk.get());
    expect_number(got->params, "p", want.p);
    expect_number(got->params, "q", want.q);
    expect_number(got->params, "g", want.g);
    expect_number(got->params, "pub", want.pub);
    expect_number(got->params, "priv", want.priv);
    if (c.sent.count("priv_len") != 0) {
      int priv_len = 0;
      EXPECT_TRUE(KRVN_PARAM_get_int(KRVN_PARAM_locate_const(got->params, "priv_len"), &priv_len));
      EXPECT_EQ(priv_len, 225);
    }

    // A key held by that key manager comes back as a legacy key of the
    // same type, through the record's import.
    Pkey provided(EVP_PKEY_new());
    // Feeds the recorded array and selection back in, so provided holds its key in the recorder
    // and not as a DH or DSA structure. The downgraded copy then has to build such a structure
    // from an export.
    ASSERT_NE(evp_keymgmt_util_fromdata(provided.get(), km.get(), got->selection, got->params), nullptr);
    EXPECT_EQ(EVP_PKEY_get_id(provided.get()), EVP_PKEY_get_id(pk.get()));
    EVP_PKEY *down = nullptr;
    ASSERT_EQ(evp_pkey_copy_downgraded(&down, provided.get()), 1);
    Pkey back(down);
    EXPECT_EQ(EVP_PKEY_get_id(back.get()), EVP_PKEY_get_id(pk.get()));
    EXPECT_EQ(EVP_PKEY_parameters_eq(back.get(), pk.get()), 1);
    EXPECT_EQ(EVP_PKEY_eq(back.get(), pk.get()), 1);
    const Parts again = parts_of(back.get());
    // For bare DH parameters both private values are null, and the comparison has to count two
    // nulls as equal.
    EXPECT_EQ(BN_cmp(again.priv, want.priv), 0);
    EXPECT_EQ(again.length, want.length);
    if (EVP_PKEY_get_id(pk.get()) != EVP_PKEY_DSA) {
      // DH and X9.42 DH share one C structure, so the type flag inside it is what tells them
      // apart. An import that left it unset would pass the number comparisons above.
      const int flags = DH_test_flags(static_cast<const DH *>(EVP_PKEY_get0(back.get())), DH_FLAG_TYPE_MASK);
      EXPECT_EQ(flags, EVP_PKEY_get_id(pk.get()) == EVP_PKEY_DHX ? DH_FLAG_TYPE_DHX : DH_FLAG_TYPE_DH);
    }
  }
}

TEST_F(Transfer, ExportNeedsTheDomainParameters) {
  // DSA keys need q as well, DH keys only p and g.
  DSA *no_q = ffckeys::certtool_dsa();
  BN_free(no_q->params.q);
  // Cleared after the free, or releasing the DSA key at the end of the test would free q a second
  // time.
  no_q->params.q = nullptr;
  Pkey dsa = ffckeys::wrap(EVP_PKEY_DSA, no_q);
  Pkey empty = ffckeys::typed_empty(EVP_PKEY_DH);
  Keymgmt km(recorder::fetch("DSA"));
  EVP_KEYMGMT *slot = km.get();
  EXPECT_EQ(evp_pkey_export_to_provider(dsa.get(), nullptr, &slot, nullptr), nullptr);
  KRVN_PARAM *params = nullptr;
  EXPECT_EQ(EVP_PKEY_todata(empty.get(), KRVN_KEYMGMT_SELECT_KEYPAIR, &params), 0);
  EXPECT_EQ(params, nullptr);
}

TEST_F(Transfer, ChangedLegacyKeyExportsAgain) {
  Pkey pk = ffckeys::dh_key();
  Keymgmt km(recorder::fetch("DH"));
  EVP_KEYMGMT *slot = km.get();
  auto *first = static_cast<recorder::Received *>(evp_pkey_export_to_provider(pk.get(), nullptr, &slot, nullptr));
  ASSERT_NE(first, nullptr);
  // The same pointer and an import count still at 1 show that the second export was answered from
  // the first one's result.
  EXPECT_EQ(evp_pkey_export_to_provider(pk.get(), nullptr, &slot, nullptr), first);
  EXPECT_EQ(first->imports, 1);

  // Setting the length changes the key behind the key object's back, and only the key's change
  // count can reveal it. The renewed export may release what first points to, so from here on only
  // second is read.
  DH_set_length(static_cast<DH *>(EVP_PKEY_get0(pk.get())), 300);
  auto *second = static_cast<recorder::Received *>(evp_pkey_export_to_provider(pk.get(), nullptr, &slot, nullptr));
  ASSERT_NE(second, nullptr);
  int priv_len = 0;
  EXPECT_TRUE(KRVN_PARAM_get_int(KRVN_PARAM_locate_const(second->params, "priv_len"), &priv_len));
  EXPECT_EQ(priv_len, 300);
}

TEST_F(Transfer, DuplicatesAreEqualAndSeparate) {
  for (Pkey (*make)() : {ffckeys::dh_key, ffckeys::dhx_key, ffckeys::dsa_key}) {
    Pkey pk = make();
    Pkey dup(EVP_PKEY_dup(pk.get()));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(EVP_PKEY_get_id(dup.get()), EVP_PKEY_get_id(pk.get()));
    // Different addresses rule out a duplicate that merely took another reference to the same key.
    EXPECT_NE(EVP_PKEY_get0(dup.get()), EVP_PKEY_get0(pk.get()));
    EXPECT_EQ(EVP_PKEY_eq(dup.get(), pk.get()), 1);
    EXPECT_EQ(BN_cmp(parts_of(dup.get()).priv, parts_of(pk.get()).priv), 0);
  }
  // A typed key object without a key is copied as such.
  for (int type : {EVP_PKEY_DH, EVP_PKEY_DHX, EVP_PKEY_DSA}) {
    Pkey empty = ffckeys::typed_empty(type);
    Pkey dup(EVP_PKEY_dup(empty.get()));
    ASSERT_NE(dup, nullptr) << type;
    EXPECT_EQ(EVP_PKEY_get_id(dup.get()), type);
    EXPECT_EQ(EVP_PKEY_get0(dup.get()), nullptr);
  }
}

TEST_F(Transfer, FreeingTheKeyObjectReleasesTheKey) {
  DH *dh = ffckeys::dh_on_ffdhe2048();
  DH *dhx = ffckeys::dhx_on_rfc5114();
  DSA *dsa = ffckeys::certtool_dsa();
  // The extra reference keeps each key readable after its key object is gone. The count goes from
  // 1 to 2 here and must be back at 1 after the free; a key object that failed to release its key
  // would leave 2.
  ASSERT_EQ(DH_add_ref(dh), 1);
  ASSERT_EQ(DH_add_ref(dhx), 1);
  ASSERT_EQ(DSA_add_ref(dsa), 1);
  // wrap takes over the original reference, and release() gives up the smart pointer's hold so
  // that the key object is freed exactly once, here.
  EVP_PKEY_free(ffckeys::wrap(EVP_PKEY_DH, dh).release());
  EVP_PKEY_free(ffckeys::wrap(EVP_PKEY_DHX, dhx).release());
  EVP_PKEY_free(ffckeys::wrap(EVP_PKEY_DSA, dsa).release());
  EXPECT_EQ(dh->references, 1);
  EXPECT_EQ(dhx->references, 1);
  EXPECT_EQ(dsa->references, 1);
  DH_free(dh);
  DH_free(dhx);
  DSA_free(dsa);
}

}  // namespace
