// The shared template utilities: CHOICE selectors, field addresses, ANY
// DEFINED BY resolution, reference counts and the cached encoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/objects.h"
#include "tmpl_fixture.h"

namespace {

using qtest::error_codes;
using qtest::kUnsupportedAdb;

// Calls the krvn_asn1_* helpers directly on small records described by the tq_* items and checks
// their results against record fields, template addresses, queued error codes and the live()
// count. Records that own memory are made by ASN1_item_new and given back through ASN1_item_free,
// while tests that only need an address or a template choice use zeroed records on the stack. The
// ANY DEFINED BY tests run tables of cases in which wanted() turns the expected outcome into a
// template pointer. The last tests follow one counted record through its lock, its reference count
// and its cached bytes.
class Utils : public qtest::TmplTest {};

TEST_F(Utils, TheChoiceSelectorIsReadAndReplacedInTheRecord) {
  ASN1_VALUE *v = ASN1_item_new(tq_CHOICE_it());
  ASSERT_NE(v, nullptr);
  // Setting returns the selector it replaces, and a fresh CHOICE holds -1, so the first call
  // answers -1 and leaves 2 in the type field.
  EXPECT_EQ(krvn_asn1_set_choice_selector(&v, 2, tq_CHOICE_it()), -1);
  EXPECT_EQ(krvn_asn1_get_choice_selector(&v, tq_CHOICE_it()), 2);
  EXPECT_EQ(reinterpret_cast<TqChoice *>(v)->type, 2);
  const ASN1_VALUE *cv = v;
  EXPECT_EQ(krvn_asn1_get_choice_selector_const(&cv, tq_CHOICE_it()), 2);
  // Back to -1 before the release: the selector was moved to 2 without a value being stored for
  // that alternative, and the release should find nothing chosen.
  EXPECT_EQ(krvn_asn1_set_choice_selector(&v, -1, tq_CHOICE_it()), 2);
  ASN1_item_free(v, tq_CHOICE_it());
}

TEST_F(Utils, FieldPointersAreTheFieldsOfTheRecord) {
  // Only addresses are worked out here, so a zeroed record on the stack will do. It must not go to
  // ASN1_item_free.
  TqOuter rec{};
  ASN1_VALUE *v = reinterpret_cast<ASN1_VALUE *>(&rec);
  const ASN1_VALUE *cv = v;
  const ASN1_ITEM *it = tq_OUTER_it();
  struct Case {
    int index;
    const void *field;
  };
  // Each index is a position in the template array of tq_OUTER and is paired by hand with the
  // field it describes. Moving a template in that item means changing the numbers here.
  for (const Case &c : {Case{0, &rec.version}, Case{9, &rec.b_opt_plain},
                        Case{14, &rec.embedded_str}, Case{19, &rec.dirstr}}) {
    SCOPED_TRACE(it->templates[c.index].field_name);
    EXPECT_EQ(static_cast<const void *>(krvn_asn1_get_field_ptr(&v, &it->templates[c.index])),
              c.field);
    EXPECT_EQ(static_cast<const void *>(krvn_asn1_get_const_field_ptr(&cv, &it->templates[c.index])),
              c.field);
  }
}

// ---- ANY DEFINED BY ----

enum class Want { kNullTt, kDefaultTt, kRow0, kRow1, kRow2, kNothing };

// Gives the address of a template inside the table rather than a copy, because the tests compare
// pointers: two rows with equal contents still count as different results. The row is indexed
// without a check, so a case may only name a row its table has.
const ASN1_TEMPLATE *wanted(const ASN1_ADB *adb, Want w) {
  switch (w) {
    case Want::kNullTt: return adb->null_tt;
    case Want::kDefaultTt: return adb->default_tt;
    case Want::kRow0: return &adb->tbl[0].tt;
    case Want::kRow1: return &adb->tbl[1].tt;
    case Want::kRow2: return &adb->tbl[2].tt;
    case Want::kNothing: return nullptr;
  }
  // Reached only for a value outside the enumerators, since each case above returns.
  return nullptr;
}

struct OidCase {
  const char *name;
  bool bare;  // the table without default and null templates
  int nid;    // -1: the selector field is empty
  // Decides whether an unresolved selector is reported, not what is returned: the bare table with
  // nid 19 yields null for both 0 and 1, but queues kUnsupportedAdb only for 1.
  int nullerr;
  Want want;
  bool error;
};

TEST_F(Utils, AnObjectSelectorPicksItsRowOrAFallback) {
  // The rows cover both fallbacks. With the full table an empty selector gives null_tt and an
  // unmatched one gives default_tt; the bare table has neither, so the same two selectors give
  // null.
  const OidCase cases[] = {
      {"absent uses null_tt", false, -1, 1, Want::kNullTt, false},
      {"first of two matching rows", false, NID_rsaEncryption, 1, Want::kRow0, false},
      {"a later row", false, 64, 1, Want::kRow2, false},
      {"no row: default", false, 19, 1, Want::kDefaultTt, false},
      {"unknown identifier is looked up too", false, NID_undef, 1, Want::kDefaultTt, false},
      {"bare absent, quiet", true, -1, 0, Want::kNothing, false},
      {"bare absent, reported", true, -1, 1, Want::kNothing, true},
      {"bare row", true, NID_rsaEncryption, 0, Want::kRow0, false},
      {"bare no row, quiet", true, 19, 0, Want::kNothing, false},
      {"bare no row, reported", true, 19, 1, Want::kNothing, true},
  };
  for (const OidCase &c : cases) {
    SCOPED_TRACE(c.name);
    const ASN1_TEMPLATE *field = c.bare ? tq_adb_bare_field() : tq_adb_oid_field();
    const ASN1_ADB *adb = c.bare ? tq_adb_bare() : tq_adb_oid();
    TqAdbOid rec{};
    // NID_undef is 0 and passes this test, so that case has a selector object present and ends at
    // the default template. Only -1 leaves the field null, which leads to null_tt instead.
    if (c.nid >= 0) {
      rec.type = OBJ_nid2obj(c.nid);
      ASSERT_NE(rec.type, nullptr);
    }
    // The lookup is given the whole record, not the field, since the selector that decides the
    // template is another member of it.
    const ASN1_TEMPLATE *got =
        krvn_asn1_do_adb(reinterpret_cast<ASN1_VALUE *>(&rec), field, c.nullerr);
    EXPECT_EQ(got, wanted(adb, c.want));
    // The "bare row" case expects an empty list right after a case that queued an error, so these
    // checks rely on error_codes() clearing what it reads.
    const std::vector<uint32_t> codes = error_codes();
    if (c.error)
      EXPECT_EQ(codes, std::vector<uint32_t>{kUnsupportedAdb});
    else
      EXPECT_TRUE(codes.empty());
  }
}

struct IntCase {
  const char *name;
  // The marker for an empty field is -1000 rather than -1 because negative numbers are valid
  // selectors here; one case uses -5.
  long value;  // -1000: the selector field is empty
  int nullerr;
  Want want;
  bool error;
  // What the callback was handed, in call order. An empty list means it must not have run at all.
  std::vector<int32_t> seen;
};

TEST_F(Utils, AnIntegerSelectorGoesThroughTheCallback) {
  // The callback can overrule the table. Value 13 is refused with an error even though nullerr is
  // 0, whereas 5 merely finds no row and stays quiet. Value 99 is recorded as 99 and then replaced
  // by one that selects row 0.
  const IntCase cases[] = {
      {"row", 1, 1, Want::kRow0, false, {1}},
      {"first of two", 2, 1, Want::kRow1, false, {2}},
      {"refused even when quiet", 13, 0, Want::kNothing, true, {13}},
      {"rewritten by the callback", 99, 1, Want::kRow0, false, {99}},
      {"no row, quiet", 5, 0, Want::kNothing, false, {5}},
      {"no row, reported", -5, 1, Want::kNothing, true, {-5}},
      {"absent: no callback", -1000, 0, Want::kNothing, false, {}},
  };
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The callback appends to this shared list, so it is emptied for each case; otherwise the
    // second case would see {1, 2} instead of {2}.
    tq_adb_cb_seen.clear();
    TqAdbInt rec{};
    if (c.value != -1000) {
      rec.version = ASN1_STRING_type_new(V_ASN1_INTEGER);
      ASSERT_EQ(ASN1_INTEGER_set(rec.version, c.value), 1);
    }
    const ASN1_TEMPLATE *got =
        krvn_asn1_do_adb(reinterpret_cast<ASN1_VALUE *>(&rec), tq_adb_int_field(), c.nullerr);
    EXPECT_EQ(got, wanted(tq_adb_int(), c.want));
    EXPECT_EQ(tq_adb_cb_seen, c.seen);
    const std::vector<uint32_t> codes = error_codes();
    if (c.error)
      EXPECT_EQ(codes, std::vector<uint32_t>{kUnsupportedAdb});
    else
      EXPECT_TRUE(codes.empty());
    // The record itself is on the stack, so only the integer is released. In the absent case the
    // pointer is still null.
    ASN1_STRING_free(rec.version);
  }
}

TEST_F(Utils, ATemplateWithoutAnyDefinedByIsItsOwnResult) {
  const ASN1_TEMPLATE *tt = &tq_OUTER_it()->templates[0];
  // A null record is enough because a template without the ANY DEFINED BY flag is handed back
  // before any selector is read.
  EXPECT_EQ(krvn_asn1_do_adb(nullptr, tt, 1), tt);
  EXPECT_TRUE(error_codes().empty());
}

struct AdbFreeCase {
  const char *name;
  int nid;  // -1: no selector
  // Builds a value of the type that the selector's template describes. The two have to agree,
  // because the release relies on the selector to know how to free the value.
  ASN1_VALUE *(*make)();
};

TEST_F(Utils, ReleaseFreesADefinedByFieldWithTheTemplateItsSelectorChose) {
  // The last row stores the pointer value 1, which marks a NULL and is no allocation. Releasing it
  // as a string would follow that address, so the case depends on an empty selector leading to
  // null_tt.
  const AdbFreeCase cases[] = {
      {"INTEGER row", NID_rsaEncryption,
       [] { return reinterpret_cast<ASN1_VALUE *>(ASN1_STRING_type_new(V_ASN1_INTEGER)); }},
      {"default OCTET STRING", 19,
       [] { return reinterpret_cast<ASN1_VALUE *>(ASN1_STRING_type_new(V_ASN1_OCTET_STRING)); }},
      {"null_tt NULL marker", -1,
       [] { return reinterpret_cast<ASN1_VALUE *>(static_cast<uintptr_t>(1)); }},
  };
  for (const AdbFreeCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the record exists, so an equal count after the release accounts for the record,
    // its selector and its value together.
    const long before = live();
    TqAdbOid *v = reinterpret_cast<TqAdbOid *>(ASN1_item_new(tq_ADB_OID_it()));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->value, nullptr) << "an ANY DEFINED BY field starts empty";
    // The record owns its selector and the release frees it, hence the duplicate instead of the
    // object that OBJ_nid2obj returns.
    v->type = c.nid >= 0 ? OBJ_dup(OBJ_nid2obj(c.nid)) : nullptr;
    v->value = c.make();
    ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(v), tq_ADB_OID_it());
    EXPECT_EQ(live(), before);
    EXPECT_TRUE(error_codes().empty()) << "release reports nothing";
  }
}

// ---- reference counts ----

TEST_F(Utils, ReferenceCountsStepByOneAndDropTheLockAtZero) {
  ASN1_VALUE *v = ASN1_item_new(tq_COUNTED_it());
  ASSERT_NE(v, nullptr);
  TqCounted *c = reinterpret_cast<TqCounted *>(v);
  const ASN1_ITEM *it = tq_COUNTED_it();
  // A fresh record starts with one reference, so taking one gives 2 and dropping it gives 1. The
  // result is the count after the step.
  EXPECT_EQ(krvn_asn1_do_lock(&v, 1, it), 2);
  EXPECT_EQ(krvn_asn1_do_lock(&v, -1, it), 1);
  EXPECT_NE(c->lock, nullptr);
  // An unknown operation leaves the count alone: the drop that follows still goes from 1 to 0.
  EXPECT_EQ(krvn_asn1_do_lock(&v, 7, it), -1) << "an unknown operation";
  // Reaching zero discards the lock but not the record, which is still read on the next line.
  // Freeing the record is left to the caller.
  EXPECT_EQ(krvn_asn1_do_lock(&v, -1, it), 0);
  EXPECT_EQ(c->lock, nullptr);
  // Count and lock are as a fresh record has them, so the release can run.
  EXPECT_EQ(krvn_asn1_do_lock(&v, 0, it), 1);
  EXPECT_EQ(c->references, 1);
  EXPECT_NE(c->lock, nullptr);
  ASN1_item_free(v, it);
}

TEST_F(Utils, OnlyCountedSequencesAreCounted) {
  ASN1_VALUE *v = ASN1_item_new(tq_INNER_it());
  ASSERT_NE(v, nullptr);
  // The item is checked before the operation, so even 7, which gives -1 on a counted record, gives
  // 0 here. A dropped last reference also returns 0, so an uncounted record looks like one that
  // nobody else holds.
  for (int op : {0, 1, -1, 7}) EXPECT_EQ(krvn_asn1_do_lock(&v, op, tq_INNER_it()), 0) << op;
  ASN1_item_free(v, tq_INNER_it());
  ASN1_VALUE *c = ASN1_item_new(tq_CHOICE_it());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(krvn_asn1_do_lock(&c, 1, tq_CHOICE_it()), 0);
  ASN1_item_free(c, tq_CHOICE_it());
}

TEST_F(Utils, TasksTakeAndDropReferencesConcurrently) {
  ASN1_VALUE *v = ASN1_item_new(tq_COUNTED_it());
  ASSERT_NE(v, nullptr);
  const ASN1_ITEM *it = tq_COUNTED_it();
  constexpr int kRounds = 20000;
  // Each thread has its own pointer variable, as the function takes the address of one, but all
  // three point to the same record.
  auto churn = [v, it] {
    ASN1_VALUE *mine = v;
    for (int i = 0; i < kRounds; i++) {
      // Taking comes before dropping, and the test keeps its own reference throughout, so the
      // count moves between 1 and 4. It must not reach 0 while threads run, since that would
      // discard the lock they share.
      krvn_asn1_do_lock(&mine, 1, it);
      krvn_asn1_do_lock(&mine, -1, it);
    }
  };
  std::thread a(churn), b(churn), c(churn);
  // All threads are joined before the count is read below, because that read goes to the field
  // directly without the lock.
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(reinterpret_cast<TqCounted *>(v)->references, 1);
  ASN1_item_free(v, it);
}

// ---- the cached encoding ----

TEST_F(Utils, ASavedEncodingIsReplayedUntilTheRecordIsModified) {
  ASN1_VALUE *v = ASN1_item_new(tq_COUNTED_it());
  ASSERT_NE(v, nullptr);
  const ASN1_ITEM *it = tq_COUNTED_it();
  TqCounted *c = reinterpret_cast<TqCounted *>(v);
  const ASN1_VALUE *cv = v;
  // A SEQUENCE holding the INTEGER 5, five bytes in all. The record's own fields are never set to
  // match: the cache keeps the bytes as given.
  const unsigned char der[] = {0x30, 0x03, 0x02, 0x01, 0x05};

  ASSERT_EQ(krvn_asn1_enc_save(&v, der, sizeof der, it), 1);
  EXPECT_EQ(c->enc.len, 5);
  EXPECT_EQ(c->enc.modified, 0);
  EXPECT_NE(c->enc.enc, der) << "the cache owns a copy";

  unsigned char out[8] = {0};
  unsigned char *p = out;
  int len = 0;
  // Restoring writes at the cursor and moves it on by the cached length, as an i2d function does,
  // so the room has to be there beforehand. Here 5 of the 8 bytes are used.
  ASSERT_EQ(krvn_asn1_enc_restore(&len, &p, &cv, it), 1);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(p, out + 5);
  EXPECT_EQ(std::memcmp(out, der, sizeof der), 0);

  len = 0;
  EXPECT_EQ(krvn_asn1_enc_restore(&len, nullptr, &cv, it), 1) << "measuring only";
  EXPECT_EQ(len, 5);
  // A cursor that is itself null also means that nothing is written, and the length pointer may be
  // left out as well.
  unsigned char *nowhere = nullptr;
  EXPECT_EQ(krvn_asn1_enc_restore(nullptr, &nowhere, &cv, it), 1);
  EXPECT_EQ(nowhere, nullptr);

  // Once the record is marked modified the cached bytes no longer count. Restore then returns 0
  // and leaves length, cursor and buffer alone, so 77 stays 77 and a caller can tell that it has
  // to encode the fields itself.
  c->enc.modified = 1;
  unsigned char untouched[8] = {0};
  p = untouched;
  len = 77;
  EXPECT_EQ(krvn_asn1_enc_restore(&len, &p, &cv, it), 0);
  EXPECT_EQ(p, untouched);
  EXPECT_EQ(len, 77);
  EXPECT_EQ(untouched[0], 0);

  // A fresh save replaces the old bytes; the release frees the cache.
  ASSERT_EQ(krvn_asn1_enc_save(&v, der + 2, 3, it), 1);
  EXPECT_EQ(c->enc.len, 3);
  // Counted after the second save, so the cached bytes among the four blocks are the 3-byte copy.
  const long before_free = live();
  ASN1_item_free(v, it);
  EXPECT_EQ(live(), before_free - 4) << "record, lock, INTEGER and cached bytes";
}

TEST_F(Utils, AnEmptyOrUnallocatedSaveLeavesNoCache) {
  ASN1_VALUE *v = ASN1_item_new(tq_COUNTED_it());
  ASSERT_NE(v, nullptr);
  const ASN1_ITEM *it = tq_COUNTED_it();
  TqCounted *c = reinterpret_cast<TqCounted *>(v);
  const ASN1_VALUE *cv = v;
  const unsigned char der[] = {0x30, 0x00};

  for (bool fail_alloc : {false, true}) {
    SCOPED_TRACE(fail_alloc ? "allocation fails" : "length 0");
    // Each pass starts with a good save, so that there are old bytes for the failing save to
    // discard.
    ASSERT_EQ(krvn_asn1_enc_save(&v, der, 2, it), 1);
    const long cached = live();
    // The fault is armed just before the save and switched off just after it, so that only this
    // call meets it.
    if (fail_alloc) qx_fault_set("alloc", 1);
    EXPECT_EQ(krvn_asn1_enc_save(&v, der, fail_alloc ? 2 : 0, it), 0);
    qx_fault_set("alloc", 0);
    EXPECT_EQ(c->enc.enc, nullptr);
    EXPECT_EQ(c->enc.len, 0);
    // One block fewer than after the good save: the old copy is freed and no new one takes its
    // place. Keeping the old bytes would let a later restore replay an encoding that the caller
    // meant to replace.
    EXPECT_EQ(live(), cached - 1) << "the old bytes are gone";
    int len = -1;
    EXPECT_EQ(krvn_asn1_enc_restore(&len, nullptr, &cv, it), 0);
    EXPECT_EQ(len, -1);
    ERR_clear_error();
  }
  ASN1_item_free(v, it);
}

TEST_F(Utils, ItemsWithoutAnEncodingFlagHaveNoCache) {
  ASN1_VALUE *v = ASN1_item_new(tq_INNER_it());
  ASSERT_NE(v, nullptr);
  const ASN1_VALUE *cv = v;
  const unsigned char der[] = {0x30, 0x00};
  const long before = live();
  // Having nowhere to store the bytes counts as success, so a caller need not know whether an item
  // caches. The unchanged live() count shows that no copy was made.
  EXPECT_EQ(krvn_asn1_enc_save(&v, der, 2, tq_INNER_it()), 1);
  EXPECT_EQ(live(), before);
  int len = -1;
  // Restore answers 0 for such items, the same answer as for a modified record: the fields have to
  // be encoded.
  EXPECT_EQ(krvn_asn1_enc_restore(&len, nullptr, &cv, tq_INNER_it()), 0);
  krvn_asn1_enc_free(&v, tq_INNER_it());
  krvn_asn1_enc_init(&v, tq_INNER_it());
  ASN1_item_free(v, tq_INNER_it());

  ASN1_VALUE *none = nullptr;
  const ASN1_VALUE *cnone = nullptr;
  // A null record is treated like an item without a cache, even though tq_COUNTED has one: saving
  // succeeds and restoring finds nothing.
  EXPECT_EQ(krvn_asn1_enc_save(&none, der, 2, tq_COUNTED_it()), 1);
  EXPECT_EQ(krvn_asn1_enc_restore(&len, nullptr, &cnone, tq_COUNTED_it()), 0);
}

}  // namespace
