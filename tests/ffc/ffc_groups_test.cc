// The built-in groups against the published numbers, and the lookups.
#include <gtest/gtest.h>

#include "include/internal/ffc.h"
#include "tests/bn/bn_support.h"
#include "ffc_support.h"

namespace {

using bntest::Bn;

// Takes the cases of the vector file in turn: a group is found by name, set into a record,
// compared with the file's numbers, then found again from those numbers and from its uid.
TEST(FfcGroups, NumbersAreThePublishedOnes) {
  const auto cases = ffctest::named_groups();
  ASSERT_EQ(cases.size(), 14u);
  Bn two = bntest::word(2), one = bntest::word(1);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at("name"));
    const DH_NAMED_GROUP *group = krvn_ffc_name_to_dh_named_group(c.at("name").c_str());
    ASSERT_NE(group, nullptr);
    ffctest::Params rec;
    ASSERT_EQ(krvn_ffc_named_group_set(rec.get(), group), 1);
    Bn p = bntest::hex(c.at("p"));
    Bn q = c.has("q") ? bntest::hex(c.at("q")) : bntest::make();
    // Without a q in the file it is derived: the shift drops the low bit of p, as 23 would give
    // 11.
    if (!c.has("q")) {
      ASSERT_EQ(BN_rshift1(q.get(), p.get()), 1);  // (p - 1) / 2 of an odd p
    }
    const BIGNUM *g = c.has("g") ? nullptr : two.get();
    // Owns the parsed generator, so it has to stay in scope while g points into it.
    Bn given_g = c.has("g") ? bntest::hex(c.at("g")) : nullptr;
    if (g == nullptr) g = given_g.get();
    EXPECT_EQ(BN_cmp(rec.v.p, p.get()), 0);
    EXPECT_EQ(BN_cmp(rec.v.q, q.get()), 0);
    EXPECT_EQ(BN_cmp(rec.v.g, g), 0);
    // Pointer equality: the record shares the group's own q instead of copying it.
    EXPECT_EQ(krvn_ffc_named_group_get_q(group), rec.v.q);
    EXPECT_EQ(rec.v.nid, 0);
    EXPECT_EQ(BN_get_flags(rec.v.p, BN_FLG_STATIC_DATA), BN_FLG_STATIC_DATA);
    // Found again from its numbers, with and without q.
    EXPECT_EQ(krvn_ffc_numbers_to_dh_named_group(p.get(), nullptr, g), group);
    EXPECT_EQ(krvn_ffc_numbers_to_dh_named_group(p.get(), q.get(), g), group);
    // q may be left out, but one that is given has to match.
    EXPECT_EQ(krvn_ffc_numbers_to_dh_named_group(p.get(), one.get(), g), nullptr);
    EXPECT_EQ(krvn_ffc_named_group_by_nid(krvn_ffc_named_group_get_uid(group)), group);
  }
}

TEST(FfcGroups, Lookups) {
  // Lookup ignores case but wants the whole name, so the prefix "ffdhe" further down finds
  // nothing.
  const DH_NAMED_GROUP *ffdhe = krvn_ffc_name_to_dh_named_group("FFDHE2048");
  ASSERT_NE(ffdhe, nullptr);
  EXPECT_STREQ(krvn_ffc_named_group_name(ffdhe), "ffdhe2048");
  EXPECT_EQ(krvn_ffc_named_group_get_keylength(ffdhe), 225);
  EXPECT_EQ(krvn_ffc_named_group_get_uid(ffdhe), 1126);
  EXPECT_EQ(krvn_ffc_named_group_by_nid(2), krvn_ffc_name_to_dh_named_group("dh_2048_224"));
  EXPECT_EQ(krvn_ffc_name_to_dh_named_group("ffdhe"), nullptr);
  EXPECT_EQ(krvn_ffc_named_group_by_nid(5), nullptr);
  EXPECT_EQ(krvn_ffc_named_group_name(nullptr), nullptr);
  EXPECT_EQ(krvn_ffc_named_group_get_uid(nullptr), 0);
  EXPECT_EQ(krvn_ffc_named_group_get_keylength(nullptr), 0);
  EXPECT_EQ(krvn_ffc_named_group_get_q(nullptr), nullptr);
  ffctest::Params rec;
  EXPECT_EQ(krvn_ffc_named_group_set(rec.get(), nullptr), 0);
  // A null on either side makes the call return 0.
  EXPECT_EQ(krvn_ffc_named_group_set(nullptr, ffdhe), 0);
}

}  // namespace
