// Construction and release of values through their item descriptors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"
#include "tmpl_fixture.h"

namespace {

using qtest::error_codes;
using qtest::ends_with;
using qtest::kAsn1Lib;
using qtest::kAuxError;
using qtest::kCryptoLib;

// Builds and releases values through the item functions and checks three things: the state of a
// new value, what a release frees, and what remains after a failure. Where leaks matter, live() is
// taken before building and compared after the release. Since live() empties the error queue, a
// test that looks at codes calls error_codes() first. Faults are switched on just around the
// constructor and off again before the checks. Later tests replace parts of the codec's work with
// callbacks, extern functions and emulated routines, and read their logs to see which were called
// and in what order.
class NewFree : public qtest::TmplTest {};

// The caller owns the result until a stack or a record takes it over.
ASN1_INTEGER *integer(long v) {
  ASN1_INTEGER *i = ASN1_STRING_type_new(V_ASN1_INTEGER);
  EXPECT_NE(i, nullptr);
  EXPECT_EQ(ASN1_INTEGER_set(i, v), 1);
  return i;
}

ASN1_OCTET_STRING *octets(const char *text) {
  ASN1_OCTET_STRING *s = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(ASN1_STRING_set(s, text, -1), 1);
  return s;
}

TEST_F(NewFree, EveryFieldOfANewSequenceStartsInItsOwnState) {
  TqOuter *v = reinterpret_cast<TqOuter *>(ASN1_item_new(tq_OUTER_it()));
  ASSERT_NE(v, nullptr);

  ASSERT_NE(v->version, nullptr);
  EXPECT_EQ(v->version->type, V_ASN1_INTEGER);
  EXPECT_EQ(v->opt_inner, nullptr) << "an OPTIONAL SEQUENCE is not created";
  ASSERT_NE(v->req_inner, nullptr) << "a mandatory SEQUENCE is";
  ASSERT_NE(v->req_inner->num, nullptr);
  ASSERT_NE(v->set_req, nullptr) << "a mandatory SET OF is an empty stack";
  EXPECT_EQ(KORVANE_sk_num(v->set_req), 0);
  EXPECT_EQ(v->set_opt, nullptr);

  // The start value is the last argument of each BOOLEAN item: -1, 1 or 0. OPTIONAL fields get
  // theirs too, because a number in the record cannot be null to show that it is absent.
  EXPECT_EQ(v->b_plain, -1);
  EXPECT_EQ(v->b_true, 1);
  EXPECT_EQ(v->b_false, 0);
  EXPECT_EQ(v->b_opt_false, 0) << "an OPTIONAL BOOLEAN starts at its default";
  EXPECT_EQ(v->b_opt_plain, -1);

  EXPECT_EQ(v->oid, OBJ_nid2obj(0));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(v->null_field), 1u) << "NULL is a marker, not a record";
  ASSERT_NE(v->any, nullptr);
  EXPECT_EQ(v->any->type, -1);
  EXPECT_EQ(v->any->value.ptr, nullptr);
  EXPECT_EQ(v->opt_oct, nullptr);

  EXPECT_EQ(v->embedded_str.type, V_ASN1_OCTET_STRING);
  // The flag tells the release that this ASN1_STRING is part of the TqOuter: its bytes may be
  // freed, the record itself may not.
  EXPECT_EQ(v->embedded_str.flags, static_cast<uint32_t>(ASN1_STRING_FLAG_EMBED));
  EXPECT_EQ(v->embedded_str.data, nullptr);
  ASSERT_NE(v->embedded_inner.num, nullptr) << "an embedded SEQUENCE gets its fields";

  ASSERT_NE(v->choice, nullptr);
  EXPECT_EQ(v->choice->type, -1);
  EXPECT_EQ(v->opt_choice, nullptr);
  ASSERT_NE(v->ints, nullptr) << "an item template is its single SEQUENCE OF";
  EXPECT_EQ(KORVANE_sk_num(v->ints), 0);
  ASSERT_NE(v->dirstr, nullptr);
  // The item allows several string types, so none is set yet and -1 stands there until one is
  // chosen.
  EXPECT_EQ(v->dirstr->type, -1);
  EXPECT_EQ(v->dirstr->flags, static_cast<uint32_t>(ASN1_STRING_FLAG_MSTRING));

  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(v), tq_OUTER_it());
}

TEST_F(NewFree, ReleasingAFilledSequenceFreesEverythingItOwns) {
  const long before = live();
  TqOuter *v = reinterpret_cast<TqOuter *>(ASN1_item_new(tq_OUTER_it()));
  ASSERT_NE(v, nullptr);

  v->opt_inner = reinterpret_cast<TqInner *>(ASN1_item_new(tq_INNER_it()));
  ASSERT_NE(v->opt_inner, nullptr);
  // The stack owns each INTEGER after the push, so releasing the SET OF has to free the elements
  // as well as the stack.
  for (long n : {3L, 1L, 2L}) ASSERT_GT(KORVANE_sk_push(v->set_req, integer(n)), 0);
  v->set_opt = KORVANE_sk_new_null();
  ASSERT_GT(KORVANE_sk_push(v->set_opt, integer(9)), 0);
  ASSERT_GT(KORVANE_sk_push(v->ints, integer(-4)), 0);
  ASN1_TYPE_set(v->any, V_ASN1_OCTET_STRING, octets("any"));
  v->opt_oct = octets("optional");
  // The record lies inside v but its bytes are allocated separately, so this string leaks unless
  // the release looks into embedded fields.
  ASSERT_EQ(ASN1_STRING_set(&v->embedded_str, "inside", -1), 1);
  // A new record's oid points at the shared object for NID 0, so overwriting the pointer loses
  // nothing.
  v->oid = OBJ_dup(OBJ_nid2obj(NID_rsaEncryption));
  ASSERT_EQ(ASN1_STRING_set(v->dirstr, "name", -1), 1);
  // The selector must be set along with the pointer: 2 is the index of inner in tq_choice_tt. Left
  // at -1, the release would pass over the value and the count would not match.
  v->choice->type = 2;
  v->choice->d.inner = reinterpret_cast<TqInner *>(ASN1_item_new(tq_INNER_it()));
  v->opt_choice = reinterpret_cast<TqChoice *>(ASN1_item_new(tq_CHOICE_it()));
  ASSERT_NE(v->opt_choice, nullptr);
  v->opt_choice->type = 1;
  v->opt_choice->d.oct = octets("alt");

  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(v), tq_OUTER_it());
  EXPECT_EQ(live(), before);
}

TEST_F(NewFree, ExFreeEmptiesTheSlotAndANullValueIsNothingToFree) {
  ASN1_VALUE *v = ASN1_item_new(tq_INNER_it());
  ASSERT_NE(v, nullptr);
  ASN1_item_ex_free(&v, tq_INNER_it());
  EXPECT_EQ(v, nullptr);
  // The slot is now empty, so a second release has nothing to do. The next two calls try a null
  // value and a null slot address on an item with mandatory fields, which could not be walked
  // without a record.
  ASN1_item_ex_free(&v, tq_INNER_it());
  ASN1_item_free(nullptr, tq_OUTER_it());
  ASN1_item_ex_free(nullptr, tq_OUTER_it());
  EXPECT_TRUE(error_codes().empty());
}

TEST_F(NewFree, ExNewFillsTheCallersSlot) {
  ASN1_VALUE *v = nullptr;
  ASSERT_EQ(ASN1_item_ex_new(&v, tq_CHOICE_it()), 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(reinterpret_cast<TqChoice *>(v)->type, -1);
  ASN1_item_ex_free(&v, tq_CHOICE_it());
  EXPECT_EQ(v, nullptr);
}

TEST_F(NewFree, PrimitiveItemsStartAsTheirHandles) {
  // The value is the word 1 and not an address, so the release must not hand it to the allocator.
  ASN1_VALUE *null_value = ASN1_item_new(tq_NULL_it());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(null_value), 1u);
  ASN1_item_free(null_value, tq_NULL_it());

  ASN1_VALUE *oid = ASN1_item_new(tq_OBJECT_it());
  EXPECT_EQ(reinterpret_cast<ASN1_OBJECT *>(oid), OBJ_nid2obj(0));
  ASN1_item_free(oid, tq_OBJECT_it());

  const long before = live();
  ASN1_TYPE *any = reinterpret_cast<ASN1_TYPE *>(ASN1_item_new(tq_ANY_it()));
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->type, -1);
  EXPECT_EQ(any->value.ptr, nullptr);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(any), tq_ANY_it());

  ASN1_STRING *oct = reinterpret_cast<ASN1_STRING *>(ASN1_item_new(tq_OCTET_STRING_it()));
  ASSERT_NE(oct, nullptr);
  EXPECT_EQ(oct->type, V_ASN1_OCTET_STRING);
  // Neither embedded nor a multi-type string, so the release frees the record as well as its
  // bytes.
  EXPECT_EQ(oct->flags, 0u);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(oct), tq_OCTET_STRING_it());
  EXPECT_EQ(live(), before);
}

TEST_F(NewFree, BooleanSlotsAreThirtyTwoBitValues) {
  struct Case {
    const ASN1_ITEM *(*item)(void);
    int32_t start;
  };
  for (const Case &c : {Case{tq_BOOLEAN_it, -1}, Case{tq_TBOOLEAN_it, 1}, Case{tq_FBOOLEAN_it, 0}}) {
    SCOPED_TRACE(c.item()->sname);
    // The slot of a BOOLEAN is the 32-bit field; its neighbour must survive.
    int32_t field[2] = {0x55555555, 0x66666666};
    // Where pointers take 8 bytes, storing a whole pointer through this slot would overwrite
    // field[1] too.
    ASN1_VALUE **slot = reinterpret_cast<ASN1_VALUE **>(&field[0]);
    ASSERT_EQ(ASN1_item_ex_new(slot, c.item()), 1);
    EXPECT_EQ(field[0], c.start);
    EXPECT_EQ(field[1], 0x66666666);
    // 0xff differs from all three start values, so the reset on release is visible for every item.
    field[0] = 0xff;
    ASN1_item_ex_free(slot, c.item());
    EXPECT_EQ(field[0], c.start) << "release puts the default back";
    EXPECT_EQ(field[1], 0x66666666);
  }
}

TEST_F(NewFree, ANewChoiceHasNoAlternativeAndReleasesOnlyWhatItsSelectorNames) {
  const long before = live();
  TqChoice *c = reinterpret_cast<TqChoice *>(ASN1_item_new(tq_CHOICE_it()));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type, -1);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(c), tq_CHOICE_it());
  EXPECT_EQ(live(), before);

  // A selector outside the alternatives leaves the shared slot alone.
  ASN1_OCTET_STRING *kept = octets("kept");
  c = reinterpret_cast<TqChoice *>(ASN1_item_new(tq_CHOICE_it()));
  ASSERT_NE(c, nullptr);
  // The alternatives are 0 to 2, so 3 is the first index past the end. The release must free the
  // record without touching d, and kept stays with the test.
  c->type = 3;
  c->d.oct = kept;
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(c), tq_CHOICE_it());
  // Reading the contents shows that the string outlived the choice. The conversion stops at the
  // zero byte after the contents.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(kept->data)), "kept");
  ASN1_STRING_free(kept);

  c = reinterpret_cast<TqChoice *>(ASN1_item_new(tq_CHOICE_it()));
  ASSERT_NE(c, nullptr);
  // Index 1 is oct, so this time the string goes with the record and needs no free of its own.
  c->type = 1;
  c->d.oct = octets("chosen");
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(c), tq_CHOICE_it());
  EXPECT_EQ(live(), before);
}

TEST_F(NewFree, ACountedRecordIsFreedByItsLastRelease) {
  const long before = live();
  TqCounted *c = reinterpret_cast<TqCounted *>(ASN1_item_new(tq_COUNTED_it()));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->references, 1);
  EXPECT_NE(c->lock, nullptr);
  EXPECT_EQ(c->enc.enc, nullptr);
  EXPECT_EQ(c->enc.modified, 1);

  ASN1_VALUE *v = reinterpret_cast<ASN1_VALUE *>(c);
  // Adding 1 to the starting count gives 2. The release below takes it back to 1 and keeps the
  // record, and the last one ends it.
  ASSERT_EQ(krvn_asn1_do_lock(&v, 1, tq_COUNTED_it()), 2);
  ASN1_item_free(v, tq_COUNTED_it());
  EXPECT_EQ(c->references, 1) << "the first release only drops a reference";
  // The fields are checked too, because a release that freed them before looking at the count
  // would leave a record that is only half there.
  ASSERT_NE(c->num, nullptr);
  EXPECT_EQ(c->num->type, V_ASN1_INTEGER);
  EXPECT_NE(c->lock, nullptr);

  // A separate slot is passed so that its clearing can be seen. v keeps the old address and must
  // not be used after this call.
  ASN1_VALUE *slot = v;
  ASN1_item_ex_free(&slot, tq_COUNTED_it());
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(live(), before);
}

TEST_F(NewFree, ALockThatCannotBeMadeFailsTheRecordAndFreesIt) {
  const long before = live();
  qx_fault_set("mutex", 1);
  EXPECT_EQ(ASN1_item_new(tq_COUNTED_it()), nullptr);
  qx_fault_set("mutex", 0);
  // Only the end of the queue is compared, as lower layers may add errors of their own first. The
  // codes run oldest first: the failed lock, then the item that could not be built.
  EXPECT_TRUE(ends_with(error_codes(), {kCryptoLib, kAsn1Lib}));
  EXPECT_EQ(live(), before);
}

TEST_F(NewFree, AStackThatCannotBeMadeIsReportedAtBothLevels) {
  qx_fault_set("alloc", 1);
  EXPECT_EQ(ASN1_item_new(tq_INTS_it()), nullptr);
  qx_fault_set("alloc", 0);
  EXPECT_TRUE(ends_with(error_codes(), {kCryptoLib, kAsn1Lib}));
}

TEST_F(NewFree, ARecordThatCannotBeAllocatedAddsNoCodecError) {
  for (const ASN1_ITEM *(*item)(void) : {tq_INNER_it, tq_CHOICE_it}) {
    SCOPED_TRACE(item()->sname);
    qx_fault_set("alloc", 1);
    EXPECT_EQ(ASN1_item_new(item()), nullptr);
    qx_fault_set("alloc", 0);
    // The allocator may report the failure itself, but the codec must not add to it. An empty
    // queue passes as well.
    for (uint32_t code : error_codes()) EXPECT_NE(ERR_GET_LIB(code), ERR_LIB_ASN1);
  }
}

// Every fallible step in turn fails; nothing may be left behind.
TEST_F(NewFree, EachFailureOnTheWayReleasesWhatWasBuilt) {
  for (const ASN1_ITEM *(*item)(void) :
       {tq_OUTER_it, tq_COUNTED_it, tq_HOLDER_it, tq_ADB_OID_it, tq_INTS_it, tq_WATCHED_it}) {
    SCOPED_TRACE(item()->sname);
    bool built = false;
    // The counter is the number of fallible steps allowed to succeed first: 0 fails the first
    // step, 1 the second. Once it reaches the number of steps the item needs, no fault fires, a
    // value comes back and the loop ends. New steps in the codec are therefore covered without a
    // change here.
    for (long successes = 0; !built; successes++) {
      const long before = live();
      qx_fault_arm(successes);
      ASN1_VALUE *v = ASN1_item_new(item());
      // Read before disarming, and disarmed before the checks, so that nothing but the constructor
      // can meet the fault.
      const bool fired = qx_fault_fired() != 0;
      qx_fault_disarm();
      if (v != nullptr) {
        EXPECT_FALSE(fired) << "a failure was reported as success at step " << successes;
        ASN1_item_free(v, item());
        built = true;
      } else {
        EXPECT_TRUE(fired);
        // Has to come before live() below, which would empty the queue.
        EXPECT_FALSE(error_codes().empty()) << "step " << successes;
      }
      EXPECT_EQ(live(), before) << "step " << successes;
    }
  }
}

// ---- item callbacks ----

struct CallbackCase {
  const char *name;
  const ASN1_ITEM *(*item)(void);
  int op;      // the operation whose result is set
  int result;  // what it returns
  bool made;   // a value comes back
  // The operations expected from construction alone, in order. The release that follows a success
  // is not compared.
  std::vector<int> ops;
  // True when the newest queued error must be kAuxError.
  bool aux_error;
};

TEST_F(NewFree, CallbacksSteerConstruction) {
  using V = std::vector<int>;
  constexpr int kPre = ASN1_OP_NEW_PRE, kPost = ASN1_OP_NEW_POST;
  constexpr int kFreePre = ASN1_OP_FREE_PRE, kFreePost = ASN1_OP_FREE_POST;
  // Only its address matters: a value that the codec did not allocate.
  static int made_elsewhere;
  // A refusal in NEW_PRE comes before there is a record, so no FREE operation follows. A refusal
  // in NEW_POST meets a finished record, which goes through the normal release and logs both FREE
  // operations. A NEW_PRE that returns 2 has supplied the value, so NEW_POST is skipped.
  const CallbackCase cases[] = {
      {"all continue", tq_WATCHED_it, kPre, 1, true, V{kPre, kPost}, false},
      {"pre refuses", tq_WATCHED_it, kPre, 0, false, V{kPre}, true},
      {"pre did it", tq_WATCHED_it, kPre, 2, true, V{kPre}, false},
      {"post refuses", tq_WATCHED_it, kPost, 0, false, V{kPre, kPost, kFreePre, kFreePost}, true},
      {"choice continues", tq_WATCHED_CHOICE_it, kPre, 1, true, V{kPre, kPost}, false},
      {"choice pre refuses", tq_WATCHED_CHOICE_it, kPre, 0, false, V{kPre}, true},
      {"choice pre did it", tq_WATCHED_CHOICE_it, kPre, 2, true, V{kPre}, false},
      {"choice post refuses", tq_WATCHED_CHOICE_it, kPost, 0, false,
       V{kPre, kPost, kFreePre, kFreePost}, true},
  };
  for (const CallbackCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Puts every result back to 1 and drops the previous row's log, so it must come before this
    // row's result is set.
    tq_cb_log.reset();
    tq_cb_log.result[c.op] = c.result;
    tq_cb_log.made = &made_elsewhere;
    const long before = live();
    ASN1_VALUE *v = ASN1_item_new(c.item());
    EXPECT_EQ(v != nullptr, c.made);
    EXPECT_EQ(tq_cb_log.ops, c.ops);
    const std::vector<uint32_t> codes = error_codes();
    EXPECT_EQ(!codes.empty() && codes.back() == kAuxError, c.aux_error);
    // The value is a static int here, so it must not go to ASN1_item_free.
    if (c.result == 2) {
      EXPECT_EQ(v, reinterpret_cast<ASN1_VALUE *>(&made_elsewhere));
      EXPECT_EQ(live(), before) << "the codec allocated nothing";
    } else if (v != nullptr) {
      ASN1_item_free(v, c.item());
    }
    EXPECT_EQ(live(), before);
  }
}

TEST_F(NewFree, AFreePreOfTwoKeepsTheRecordAndItsFields) {
  for (const ASN1_ITEM *(*item)(void) : {tq_WATCHED_it, tq_WATCHED_CHOICE_it}) {
    SCOPED_TRACE(item()->sname);
    const long before = live();
    ASN1_VALUE *v = ASN1_item_new(item());
    ASSERT_NE(v, nullptr);
    const long built = live();
    // Drops what construction logged, leaving only the operations of the release.
    tq_cb_log.ops.clear();
    // With 2 the callback takes charge of the release and the codec stops at once. v therefore
    // stays valid, and the second release below, with the results reset, really frees it.
    tq_cb_log.result[ASN1_OP_FREE_PRE] = 2;
    ASN1_item_free(v, item());
    EXPECT_EQ(tq_cb_log.ops, std::vector<int>{ASN1_OP_FREE_PRE});
    EXPECT_EQ(live(), built);
    if (item() == tq_WATCHED_it()) {
      ASSERT_NE(reinterpret_cast<TqWatched *>(v)->num, nullptr);
      EXPECT_EQ(reinterpret_cast<TqWatched *>(v)->num->type, V_ASN1_INTEGER);
    }

    // FREE_POST's result does not matter.
    tq_cb_log.reset();
    tq_cb_log.result[ASN1_OP_FREE_POST] = 0;
    ASN1_item_free(v, item());
    EXPECT_EQ((std::vector<int>{ASN1_OP_FREE_PRE, ASN1_OP_FREE_POST}), tq_cb_log.ops);
    EXPECT_EQ(live(), before);
  }
}

// ---- extern items and primitives with their own functions ----

TEST_F(NewFree, ExternAndOwnFunctionPrimitivesAreCalledForTheirFields) {
  const long before = live();
  // The address of the log is only a recognisable pointer to compare with what the constructor
  // received; it is not a real context.
  KRVN_LIB_CTX *ctx = reinterpret_cast<KRVN_LIB_CTX *>(&tq_ext_log);
  TqHolder *h = reinterpret_cast<TqHolder *>(ASN1_item_new_ex(tq_HOLDER_it(), ctx, "fips=yes"));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(tq_ext_log.new_ex_calls, 1) << "the _ex form wins when both exist";
  EXPECT_EQ(tq_ext_log.new_calls, 0);
  EXPECT_EQ(tq_ext_log.libctx, ctx);
  EXPECT_STREQ(tq_ext_log.propq, "fips=yes");
  EXPECT_NE(h->ext, nullptr);
  EXPECT_EQ(tq_ext_log.clear_calls, 1) << "an OPTIONAL extern field is cleared";
  EXPECT_EQ(h->ext_opt, nullptr);
  // 42 comes from tq_prim_clear and the 7 below from tq_prim_new, so the two values show how each
  // field was set up.
  EXPECT_EQ(h->embedded64, 42) << "an embedded value is initialised by prim_clear";
  ASSERT_NE(h->ptr64, nullptr);
  EXPECT_EQ(*h->ptr64, 7);
  EXPECT_EQ(tq_prim_log.new_calls, 1);
  EXPECT_EQ(tq_prim_log.clear_calls, 1);

  h->embedded64 = 0;
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(h), tq_HOLDER_it());
  EXPECT_EQ(tq_ext_log.free_calls, 1) << "the empty OPTIONAL extern is not freed";
  EXPECT_EQ(tq_prim_log.free_calls, 1);
  // One call came from building the embedded field and one from releasing it. The pointer field
  // went through tq_prim_free instead.
  EXPECT_EQ(tq_prim_log.clear_calls, 2) << "an embedded value is released by prim_clear";
  EXPECT_EQ(live(), before);
}

TEST_F(NewFree, ExternConstructionFollowsItsFunctionRecord) {
  ASN1_VALUE *v = nullptr;
  // The form with a slot is needed here: it returns 1 and leaves the slot empty, while
  // ASN1_item_new would give a null pointer that looks like a failure.
  ASSERT_EQ(ASN1_item_ex_new(&v, tq_EXT_NONE_it()), 1) << "no functions: nothing to do";
  EXPECT_EQ(v, nullptr);
  ASN1_item_free(v, tq_EXT_NONE_it());

  // This item has only the plain constructor, which takes neither context nor properties, so the
  // _ex call falls back to it and the string goes unused.
  v = ASN1_item_new_ex(tq_EXT_PLAIN_it(), nullptr, "ignored");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(tq_ext_log.new_calls, 1);
  ASN1_item_free(v, tq_EXT_PLAIN_it());
  EXPECT_EQ(tq_ext_log.free_calls, 1);

  const long before = live();
  // ext is the first field of tq_HOLDER, so the refusal comes before either tq_PRIM64 field is
  // reached.
  tq_ext_log.new_result = 0;
  EXPECT_EQ(ASN1_item_new(tq_HOLDER_it()), nullptr);
  EXPECT_EQ(tq_prim_log.new_calls, 0) << "construction stops at the failing field";
  // The whole queue can be compared, since the extern constructor queues nothing itself.
  EXPECT_EQ(error_codes(), (std::vector<uint32_t>{kAsn1Lib, kAsn1Lib}))
      << "once for the extern item, once for the SEQUENCE";
  EXPECT_EQ(live(), before);
}

// ---- the bridge ----

struct EmulSeen {
  int getter_calls = 0;
  std::vector<int> ops;
};

// Stands in for an item getter. user is the EmulSeen given at registration, and the item's address
// goes back as a machine word.
QX_WORD emul_getter(const QX_WORD *, QxEmulRegs *, void *user) {
  static_cast<EmulSeen *>(user)->getter_calls++;
  return reinterpret_cast<QX_WORD>(tq_INTEGER_it());
}

// The first word on the stack is the operation. Returning 1 lets the codec carry on each time.
QX_WORD emul_callback(const QX_WORD *stack, QxEmulRegs *, void *user) {
  static_cast<EmulSeen *>(user)->ops.push_back(static_cast<int>(stack[0]));
  return 1;
}

TEST_F(NewFree, SixtyEightKGettersAndCallbacksRunThroughTheBridge) {
  EmulSeen seen;
  // Both registrations keep a pointer to seen, so it has to outlive them.
  APTR getter = qx_emul_register(emul_getter, &seen);
  APTR callback = qx_emul_register(emul_callback, &seen);
  const ASN1_TEMPLATE tt[] = {
      {0, 0, static_cast<uint32_t>(offsetof(TqInner, num)), "num",
       reinterpret_cast<ASN1_ITEM_EXP *>(getter)},
  };
  // The cast only fits the registered address to the field's type. The log in seen shows at the
  // end whether calls through it reached emul_callback.
  const ASN1_AUX aux = {nullptr, 0, 0, 0, reinterpret_cast<ASN1_aux_cb *>(callback), 0, nullptr};
  const ASN1_ITEM item = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, tt, 1, &aux,
                          static_cast<int32_t>(sizeof(TqInner)), "EMUL"};

  const long before = live();
  TqInner *v = reinterpret_cast<TqInner *>(ASN1_item_new(&item));
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->num, nullptr);
  EXPECT_EQ(v->num->type, V_ASN1_INTEGER);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(v), &item);
  EXPECT_EQ(live(), before);
  // The template's item is looked up once while num is built and once more while it is released.
  EXPECT_EQ(seen.getter_calls, 2);
  EXPECT_EQ(seen.ops, (std::vector<int>{ASN1_OP_NEW_PRE, ASN1_OP_NEW_POST, ASN1_OP_FREE_PRE,
                                        ASN1_OP_FREE_POST}));
  // Unregistered only now, because releasing v still calls both routines.
  qx_emul_unregister(callback);
  qx_emul_unregister(getter);
}

}  // namespace
