// The domain-parameter record: copies, comparison, parameter arrays and the
// text form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/ffc.h"
#include "include/korvane/params.h"
#include "tests/support/bio_sink.h"
#include "tests/bn/bn_support.h"
#include "ffc_support.h"

namespace {

using bntest::Bn;
using ffctest::Params;

// Lookups return the same group object, so tests can compare its numbers by address.
const DH_NAMED_GROUP *ffdhe2048() { return krvn_ffc_name_to_dh_named_group("ffdhe2048"); }

struct ParamFree {
  void operator()(KRVN_PARAM *p) const { KRVN_PARAM_free(p); }
};
using ParamArray = std::unique_ptr<KRVN_PARAM, ParamFree>;

// Follows one record from its initial state through setting, resetting and clearing the seed, then
// through the flag switches.
TEST(FfcParams, InitAndSeed) {
  Params rec;
  EXPECT_EQ(rec.v.pcounter, -1);
  EXPECT_EQ(rec.v.gindex, FFC_UNVERIFIABLE_GINDEX);
  EXPECT_EQ(rec.v.flags, 0x03u);
  const unsigned char seed[3] = {1, 2, 3};
  ASSERT_EQ(krvn_ffc_params_set_validate_params(rec.get(), seed, sizeof seed, 9), 1);
  // The record holds its own copy of the seed, so the caller's buffer need not outlive the call.
  EXPECT_NE(rec.v.seed, seed);
  EXPECT_EQ(rec.v.seedlen, 3u);
  EXPECT_EQ(rec.v.pcounter, 9);
  // The held bytes again: nothing moves, the counter still changes.
  unsigned char *held = rec.v.seed;
  ASSERT_EQ(krvn_ffc_params_set_validate_params(rec.get(), held, 3, 4), 1);
  EXPECT_EQ(rec.v.seed, held);
  EXPECT_EQ(rec.v.pcounter, 4);
  // Length 0 clears the seed even though the pointer is not null.
  ASSERT_EQ(krvn_ffc_params_set_seed(rec.get(), seed, 0), 1);
  EXPECT_EQ(rec.v.seed, nullptr);
  EXPECT_EQ(rec.v.seedlen, 0u);
  // The last argument switches a flag off or on: from the initial 0x03, clearing the 0x01 bit and
  // setting the 0x04 bit leaves 0x06.
  krvn_ffc_params_enable_flags(rec.get(), FFC_PARAM_FLAG_VALIDATE_PQ, 0);
  krvn_ffc_params_enable_flags(rec.get(), FFC_PARAM_FLAG_VALIDATE_LEGACY, 1);
  EXPECT_EQ(rec.v.flags, 0x06u);
}

// Two kinds of record are copied: one whose numbers are the static ones of a built-in group, and
// one that owns its numbers, seed and digest names.
TEST(FfcParams, CopySharesStaticNumbersAndOwnsTheRest) {
  Params named, copy;
  ASSERT_EQ(krvn_ffc_named_group_set(named.get(), ffdhe2048()), 1);
  ASSERT_EQ(krvn_ffc_params_copy(copy.get(), named.get()), 1);
  // The same address in both records: static numbers are shared, and cleaning up either record
  // must leave them intact.
  EXPECT_EQ(copy.v.p, named.v.p);
  EXPECT_EQ(copy.v.g, named.v.g);
  EXPECT_EQ(copy.v.keylength, 225);

  Params own, dup;
  krvn_ffc_params_set0_pqg(own.get(), bntest::word(23).release(), bntest::word(11).release(),
                           bntest::word(2).release());
  krvn_ffc_params_set0_j(own.get(), bntest::word(2).release());
  const unsigned char seed[4] = {9, 8, 7, 6};
  ASSERT_EQ(krvn_ffc_params_set_validate_params(own.get(), seed, sizeof seed, 3), 1);
  ASSERT_EQ(krvn_ffc_set_digest(own.get(), "SHA256", "fips=yes"), 1);
  own.v.gindex = 1;
  own.v.h = 2;
  ASSERT_EQ(krvn_ffc_params_copy(dup.get(), own.get()), 1);
  EXPECT_NE(dup.v.p, own.v.p);
  EXPECT_NE(dup.v.seed, own.v.seed);
  EXPECT_NE(dup.v.mdname, own.v.mdname);
  // Cleaning the source first means that a pointer still shared with dup would now be dangling.
  // The destructor of own runs the cleanup a second time, so cleanup must leave a record that can
  // be cleaned again.
  krvn_ffc_params_cleanup(own.get());
  EXPECT_EQ(BN_get_word(dup.v.p), 23u);
  EXPECT_EQ(BN_get_word(dup.v.j), 2u);
  EXPECT_EQ(std::memcmp(dup.v.seed, seed, sizeof seed), 0);
  EXPECT_STREQ(dup.v.mdname, "SHA256");
  EXPECT_STREQ(dup.v.mdprops, "fips=yes");
  EXPECT_EQ(dup.v.pcounter, 3);
  EXPECT_EQ(dup.v.gindex, 1);
  EXPECT_EQ(dup.v.h, 2);
}

TEST(FfcParams, CompareWithAndWithoutQ) {
  Params a, b;
  krvn_ffc_params_set0_pqg(a.get(), bntest::word(23).release(), bntest::word(11).release(),
                           bntest::word(5).release());
  krvn_ffc_params_set0_pqg(b.get(), bntest::word(23).release(), nullptr,
                           bntest::word(5).release());
  // The last argument 1 leaves q out of the comparison. b holds no q, so the same pair is equal
  // here and unequal with 0.
  EXPECT_EQ(krvn_ffc_params_cmp(a.get(), b.get(), 1), 1);
  EXPECT_EQ(krvn_ffc_params_cmp(a.get(), b.get(), 0), 0);
  // Null arguments keep the p and q already held; g alone is replaced, which makes the records
  // differ even with q ignored.
  krvn_ffc_params_set0_pqg(b.get(), nullptr, nullptr, bntest::word(2).release());
  EXPECT_EQ(krvn_ffc_params_cmp(a.get(), b.get(), 1), 0);
}

// One array entry of each kind the import reads.
struct Entry {
  const char *key;  // the builder keeps the pointer
  enum { kText, kOctets, kNumber, kInt } kind;
  std::string value;  // text, raw octets, or hex digits of a number
  int num = 0;
};

// Turns the entries into a parameter array in their given order. A failed push is reported by
// EXPECT and the build goes on, so callers still check the array or the import made from it.
ParamArray build(const std::vector<Entry> &entries) {
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  // Keeps the pushed numbers alive until the array has been built from the builder.
  std::vector<Bn> numbers;
  for (const Entry &e : entries) {
    switch (e.kind) {
      case Entry::kText:
        EXPECT_EQ(KRVN_PARAM_BLD_push_utf8_string(bld, e.key, e.value.c_str(), 0), 1);
        break;
      case Entry::kOctets:
        EXPECT_EQ(KRVN_PARAM_BLD_push_octet_string(bld, e.key, e.value.data(),
                                                  e.value.size()),
                  1);
        break;
      case Entry::kNumber:
        numbers.push_back(bntest::hex(e.value));
        EXPECT_EQ(KRVN_PARAM_BLD_push_BN(bld, e.key, numbers.back().get()), 1);
        break;
      case Entry::kInt:
        EXPECT_EQ(KRVN_PARAM_BLD_push_int(bld, e.key, e.num), 1);
        break;
    }
  }
  // The array is made before the builder is freed, and from here on ParamArray owns it.
  ParamArray out(KRVN_PARAM_BLD_to_param(bld));
  KRVN_PARAM_BLD_free(bld);
  return out;
}

// A group entry has to be text with a known name; the record then points at the built-in p and q,
// and a separate g entry replaces the group's generator.
TEST(FfcParams, FromDataGroups) {
  // These addresses stay good after ref is cleaned up because the group's numbers are static data,
  // not owned by the record.
  const BIGNUM *p2048 = nullptr, *q2048 = nullptr;
  {
    Params ref;
    ASSERT_EQ(krvn_ffc_named_group_set(ref.get(), ffdhe2048()), 1);
    p2048 = ref.v.p;
    q2048 = ref.v.q;
  }
  struct Case {
    const char *what;
    std::vector<Entry> entries;
    int ok;
  };
  const std::vector<Case> cases = {
      {"capital name", {{"group", Entry::kText, "FFDHE2048"}}, 1},
      {"group and g", {{"group", Entry::kText, "ffdhe2048"}, {"g", Entry::kNumber, "5"}}, 1},
      {"unknown name", {{"group", Entry::kText, "ffdhe1024"}}, 0},
      {"name as octets", {{"group", Entry::kOctets, "ffdhe2048"}}, 0},
      {"seed as text", {{"group", Entry::kText, "ffdhe2048"}, {"seed", Entry::kText, "ab"}}, 0},
      {"number as text", {{"p", Entry::kText, "17"}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Params rec;
    // A stale nid, set so that the 0 expected after a successful import shows that the import
    // resets it.
    rec.v.nid = 7;
    ParamArray arr = build(c.entries);
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(krvn_ffc_params_fromdata(rec.get(), arr.get()), c.ok);
    // After a refused import the contents of the record are not examined.
    if (c.ok == 0) continue;
    EXPECT_EQ(rec.v.p, p2048);
    EXPECT_EQ(rec.v.q, q2048);
    EXPECT_EQ(rec.v.keylength, 225);
    EXPECT_EQ(rec.v.nid, 0);
    // Of the rows that succeed, the one with two entries carries g = 5; the other keeps the
    // group's generator 2.
    EXPECT_EQ(BN_get_word(rec.v.g), c.entries.size() == 2 ? 5u : 2u);
  }
}

// The array an import came from is freed right after; the record keeps its
// own digest names for the generation and validation that come later.
TEST(FfcParams, DigestNamesOutliveTheArray) {
  // The inner scope frees the array before the names are read, so a record that had kept pointers
  // into it would fail here.
  Params rec;
  {
    ParamArray arr = build({{"digest", Entry::kText, "SHA384"},
                            {"properties", Entry::kText, "provider=default"}});
    ASSERT_EQ(krvn_ffc_params_fromdata(rec.get(), arr.get()), 1);
  }
  EXPECT_STREQ(rec.v.mdname, "SHA384");
  EXPECT_STREQ(rec.v.mdprops, "provider=default");
  // Properties without a digest are ignored, and the names held from the first import stay.
  ParamArray only_props = build({{"properties", Entry::kText, "x"}});
  ASSERT_EQ(krvn_ffc_params_fromdata(rec.get(), only_props.get()), 1);
  EXPECT_STREQ(rec.v.mdprops, "provider=default");
  // A digest without properties replaces both names: the old properties belonged to the old digest
  // and are cleared.
  ParamArray no_props = build({{"digest", Entry::kText, "SHA1"}});
  ASSERT_EQ(krvn_ffc_params_fromdata(rec.get(), no_props.get()), 1);
  EXPECT_STREQ(rec.v.mdname, "SHA1");
  EXPECT_EQ(rec.v.mdprops, nullptr);
}

// Fills nearly every field with a value unlike the initial one, exports the record, imports the
// result into a fresh record and compares field by field.
TEST(FfcParams, ToDataAndBackKeepsEverything) {
  Params src;
  krvn_ffc_params_set0_pqg(src.get(), bntest::word(23).release(), bntest::word(11).release(),
                           bntest::word(4).release());
  krvn_ffc_params_set0_j(src.get(), bntest::word(2).release());
  const unsigned char seed[5] = {0, 1, 2, 3, 4};
  ASSERT_EQ(krvn_ffc_params_set_validate_params(src.get(), seed, sizeof seed, 12), 1);
  krvn_ffc_params_set_gindex(src.get(), 3);
  krvn_ffc_params_set_h(src.get(), 2);
  krvn_ffc_params_set_flags(src.get(), FFC_PARAM_FLAG_VALIDATE_G | FFC_PARAM_FLAG_VALIDATE_LEGACY);
  ASSERT_EQ(krvn_ffc_set_digest(src.get(), "SHA224", nullptr), 1);
  // The exported group name comes from the nid alone: 1127 gives "ffdhe3072" although the numbers
  // are 23, 11 and 4.
  src.v.nid = 1127;

  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_EQ(krvn_ffc_params_todata(src.get(), bld, nullptr), 1);
  ParamArray arr(KRVN_PARAM_BLD_to_param(bld));
  KRVN_PARAM_BLD_free(bld);
  const KRVN_PARAM *group = KRVN_PARAM_locate_const(arr.get(), "group");
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(static_cast<const char *>(group->data), "ffdhe3072");
  // No properties were set with the digest, so the export leaves the entry out.
  EXPECT_EQ(KRVN_PARAM_locate_const(arr.get(), "properties"), nullptr);

  // Without the group entry the numbers come back as they were.
  Params dst;
  // The entries are copied as structs whose data pointers still lead into arr, so arr has to
  // outlive this vector.
  std::vector<KRVN_PARAM> plain;
  for (const KRVN_PARAM *p = arr.get(); p->key != nullptr; ++p) {
    if (std::strcmp(p->key, "group") != 0) plain.push_back(*p);
  }
  // The import finds the end of an array by its closing entry, which the loop above did not copy.
  plain.push_back(KRVN_PARAM_construct_end());
  ASSERT_EQ(krvn_ffc_params_fromdata(dst.get(), plain.data()), 1);
  EXPECT_EQ(krvn_ffc_params_cmp(dst.get(), src.get(), 0), 1);
  EXPECT_EQ(BN_get_word(dst.v.j), 2u);
  ASSERT_EQ(dst.v.seedlen, sizeof seed);
  EXPECT_EQ(std::memcmp(dst.v.seed, seed, sizeof seed), 0);
  EXPECT_EQ(dst.v.pcounter, 12);
  EXPECT_EQ(dst.v.gindex, 3);
  EXPECT_EQ(dst.v.h, 2);
  EXPECT_EQ(dst.v.flags, src.v.flags);
  EXPECT_STREQ(dst.v.mdname, "SHA224");

  // An absent "j" clears the held one.
  ParamArray none = build({{"gindex", Entry::kInt, "", 0}});
  ASSERT_EQ(krvn_ffc_params_fromdata(dst.get(), none.get()), 1);
  EXPECT_EQ(dst.v.j, nullptr);

  // No group answers to nid 5, so the export fails instead of leaving the name out.
  src.v.nid = 5;
  KRVN_PARAM_BLD *bad = KRVN_PARAM_BLD_new();
  EXPECT_EQ(krvn_ffc_params_todata(src.get(), bad, nullptr), 0);
  KRVN_PARAM_BLD_free(bad);
}

class FfcPrint : public qtest::SinkTest {};

// Checks the exact text twice: first with a seed and neither q nor counter, then with q, j and a
// counter but no seed.
TEST_F(FfcPrint, SeedLinesAndCounter) {
  Params rec;
  krvn_ffc_params_set0_pqg(rec.get(), bntest::word(23).release(), nullptr,
                           bntest::word(5).release());
  unsigned char seed[20];
  for (int i = 0; i < 20; i++) seed[i] = static_cast<unsigned char>(i);
  // Sets the seed without a counter, which stays at its initial -1 and is therefore not printed.
  // The 20 bytes go 15 to a line, indented by the given 2 plus 4, and the colon stays at the end
  // of a broken line.
  ASSERT_EQ(krvn_ffc_params_set_seed(rec.get(), seed, sizeof seed), 1);
  ASSERT_EQ(krvn_ffc_params_print(bio_, rec.get(), 2), 1);
  EXPECT_EQ(sink_.got,
            "  prime P: 23 (0x17)\n"
            "  generator G: 5 (0x5)\n"
            "  seed:\n"
            "      00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:\n"
            "      0f:10:11:12:13\n");
  reset();
  rec.v.pcounter = 7;
  // Adds q to the held p and g; the output prints it after the generator, whatever the order of
  // setting.
  krvn_ffc_params_set0_pqg(rec.get(), nullptr, bntest::word(11).release(), nullptr);
  krvn_ffc_params_set0_j(rec.get(), bntest::word(2).release());
  ASSERT_EQ(krvn_ffc_params_set_seed(rec.get(), nullptr, 0), 1);
  ASSERT_EQ(krvn_ffc_params_print(bio_, rec.get(), 0), 1);
  EXPECT_EQ(sink_.got,
            "prime P: 23 (0x17)\n"
            "generator G: 5 (0x5)\n"
            "subgroup order Q: 11 (0xb)\n"
            "subgroup factor: 2 (0x2)\n"
            "counter: 7\n");
  // Every failed write is a failure.
  for (int budget = 0; budget < writes_taken(); budget++) {
    reset(budget);
    EXPECT_EQ(krvn_ffc_params_print(bio_, rec.get(), 0), 0) << budget;
  }
}

}  // namespace
