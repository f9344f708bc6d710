// Keys of the three types cross between library contexts and from legacy
// key objects into the key managers without losing a part.
#include <gtest/gtest.h>

#include "include/internal/evp_pkey.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "tests/providers/keymgmt/ffc/ffc_kmgmt_support.h"
#include "tests/support/default_context.h"

namespace {

struct Family {
  const char *name;
  ffckm::Pkey (*legacy)();
  const KRVN_DISPATCH *table;
};
const Family kFamilies[] = {{"DH", ffckeys::dh_key, krvn_dh_keymgmt_functions},
                            {"DHX", ffckeys::dhx_key, krvn_dhx_keymgmt_functions},
                            {"DSA", ffckeys::dsa_key, krvn_dsa_keymgmt_functions}};

// The legacy key's parts, through its export to the key manager, make a
// provider key equal to it; that key's export, imported in another
// library context, is equal again.
TEST(FfcKeymgmtTransfer, LegacyToProviderAndAcrossLibraryContexts) {
  for (const Family &f : kFamilies) {
    SCOPED_TRACE(f.name);
    // Comparing the legacy key with the other contexts' keys caches its
    // export there, so the contexts outlive it.
    qtest::DefaultContext a, b;
    ffckm::Pkey legacy = f.legacy();
    EVP_KEYMGMT *km = nullptr;
    void *keydata = evp_pkey_export_to_provider(legacy.get(), nullptr, &km, nullptr);
    ASSERT_NE(keydata, nullptr);
    ASSERT_NE(km, nullptr);
    auto *match = ffckm::fn<KRVN_FUNC_keymgmt_match_fn>(f.table, 23);
    EXPECT_EQ(match(keydata, legacy->pkey, KRVN_KEYMGMT_SELECT_ALL), 1);
    EXPECT_NE(keydata, legacy->pkey);
    EVP_KEYMGMT_free(km);

    KRVN_PARAM *all = nullptr;
    ASSERT_EQ(EVP_PKEY_todata(legacy.get(), KRVN_KEYMGMT_SELECT_ALL, &all), 1);
    ffckm::Params owned(all);
    ffckm::Pkey here = ffckm::from_data(f.name, KRVN_KEYMGMT_SELECT_ALL, all);
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(here.get(), legacy.get()), 1);

    ASSERT_NE(a.prov, nullptr);
    ASSERT_NE(b.prov, nullptr);
    ffckm::Pkey in_a = ffckm::from_data(f.name, KRVN_KEYMGMT_SELECT_ALL, all, a.ctx);
    ASSERT_NE(in_a, nullptr);
    KRVN_PARAM *out = nullptr;
    ASSERT_EQ(EVP_PKEY_todata(in_a.get(), KRVN_KEYMGMT_SELECT_ALL, &out), 1);
    ffckm::Params owned_out(out);
    ffckm::Pkey in_b = ffckm::from_data(f.name, KRVN_KEYMGMT_SELECT_ALL, out, b.ctx);
    ASSERT_NE(in_b, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(in_a.get(), in_b.get()), 1);
    EXPECT_EQ(EVP_PKEY_eq(in_b.get(), legacy.get()), 1);
    ffckm::Pkey dup(EVP_PKEY_dup(in_b.get()));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(dup.get(), in_b.get()), 1);
  }
}

}  // namespace
