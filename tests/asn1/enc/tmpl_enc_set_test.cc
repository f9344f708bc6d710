// SET OF and SEQUENCE OF: member order, the stack's order afterwards,
// indefinite lengths on request, and a sorting pass without memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"
#include "platform/common/fault.h"
#include "enc_items.h"
#include "tests/support/err_records.h"

namespace {

const ASN1_VALUE *as_value(const void *p) { return static_cast<const ASN1_VALUE *>(p); }

// One row is encoded once and checked twice, for the bytes written and for the order the stack is
// left in. In stack_after, position i holds the index of the member expected there: {1, 2, 0} for
// members 03, 01, 02 means the stack ends as 01, 02, 03.
struct SetCase {
  const char *what;
  const ASN1_ITEM *(*item)(void);
  std::vector<const char *> members;  // member contents (whole encodings for enc_SET_OTHER)
  const char *der;
  std::vector<int> stack_after;  // original indexes in the stack's order afterwards
};

// Encodes into a buffer the encoder allocates, copies it out and frees it. A zero result and a
// failure both come back as an empty vector, so a test that has to tell them apart calls the
// encoder directly.
std::vector<unsigned char> encode(const ASN1_VALUE *val, const ASN1_ITEM *it, int ndef) {
  unsigned char *out = nullptr;
  const int len = ndef != 0 ? ASN1_item_ndef_i2d(val, &out, it) : ASN1_item_i2d(val, &out, it);
  if (len <= 0) return {};
  std::vector<unsigned char> v(out, out + len);
  CRYPTO_free(out, nullptr, 0);
  return v;
}

std::string hex_of(const std::vector<unsigned char> &v) { return to_hex(v.data(), v.size()); }

class SetOrder : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetOrder, MembersAndStack) {
  const SetCase &c = GetParam();
  EncValues v;
  std::vector<ASN1_STRING *> members;
  // Members of enc_SET_OTHER are written as they stand, header included. For the other items the
  // encoder adds 04 and a length, so "02" becomes 04 01 02.
  const int type = c.item == enc_SET_OTHER_it ? V_ASN1_OTHER : V_ASN1_OCTET_STRING;
  for (const char *m : c.members) members.push_back(v.str(type, hex(m)));
  KORVANE_STACK *sk = v.stack({});
  for (ASN1_STRING *m : members) KORVANE_sk_push(sk, m);

  // The encoding has to run before the stack is looked at, because it is the call that may reorder
  // the stack.
  EXPECT_EQ(hex_of(encode(as_value(sk), c.item(), 0)), hex_of(hex(c.der)));
  ASSERT_EQ(KORVANE_sk_num(sk), static_cast<int>(c.stack_after.size()));
  // Pointers are compared, not contents, so the row with two equal encodings can still tell its
  // members apart: {0, 1} demands that a tie keeps the pushed order.
  for (size_t i = 0; i < c.stack_after.size(); i++)
    EXPECT_EQ(KORVANE_sk_value(sk, static_cast<int>(i)),
              members[static_cast<size_t>(c.stack_after[i])])
        << "stack position " << i;
}

// Order is decided octet by octet over the whole encoding. 04 01 01 comes before 04 02 01 00
// because 01 < 02 at the length octet. 05 00 is a prefix of 05 00 01 and goes first. 7F goes
// before 80, which a comparison of signed chars would turn round. The explicit tag A2 08 wraps the
// complete 31 06 set, while the implicit A3 takes the place of 31 and keeps the length 06.
INSTANTIATE_TEST_SUITE_P(
    Stacks, SetOrder,
    ::testing::Values(
        SetCase{"set of sorts, stack kept",
                enc_SET_SORTED_it,
                {"02", "01"},
                "31 06 04 01 01 04 01 02",
                {0, 1}},
        SetCase{"set of sorts and reorders",
                enc_SET_REORDER_it,
                {"02", "01"},
                "31 06 04 01 01 04 01 02",
                {1, 0}},
        SetCase{"sequence of keeps order",
                enc_SEQ_OF_it,
                {"02", "01"},
                "30 06 04 01 02 04 01 01",
                {0, 1}},
        SetCase{"implicit set tag on a sequence of keeps order",
                enc_SET_KEEP_it,
                {"02", "01"},
                "31 06 04 01 02 04 01 01",
                {0, 1}},
        SetCase{"length octet decides",
                enc_SET_REORDER_it,
                {"01 00", "01"},
                "31 07 04 01 01 04 02 01 00",
                {1, 0}},
        SetCase{"prefix first",
                enc_SET_OTHER_it,
                {"05 00 01", "05 00"},
                "31 05 05 00 05 00 01",
                {1, 0}},
        SetCase{"bytes compare unsigned", enc_SET_OTHER_it, {"80", "7F"}, "31 02 7F 80", {1, 0}},
        SetCase{
            "equal encodings", enc_SET_OTHER_it, {"05 00", "05 00"}, "31 04 05 00 05 00", {0, 1}},
        SetCase{"three members",
                enc_SET_REORDER_it,
                {"03", "01", "02"},
                "31 09 04 01 01 04 01 02 04 01 03",
                {1, 2, 0}},
        SetCase{"one member", enc_SET_REORDER_it, {"09"}, "31 03 04 01 09", {0}},
        SetCase{"no members", enc_SET_REORDER_it, {}, "31 00", {}},
        SetCase{"explicit tag around the set",
                enc_SET_EXPLICIT_it,
                {"02", "01"},
                "A2 08 31 06 04 01 01 04 01 02",
                {0, 1}},
        SetCase{"implicit tag replaces the set",
                enc_SET_IMPLICIT_it,
                {"02", "01"},
                "A3 06 04 01 01 04 01 02",
                {0, 1}}),
    enc_case_name_of<::testing::TestParamInfo<SetCase>>);

// The first record encodes as 30 03 04 01 02 and the second as 30 06 04 01 01 02 01 01. Their
// length octets differ before any content is reached, so the first stays ahead although its a is
// the larger one. The set's length is 5 + 8 = 13, or 0D.
TEST(SetOf, StructuredMembersSortByTheirEncoding) {
  EncValues v;
  auto *first = v.record<EncPair>();
  first->a = v.octet({0x02});
  auto *second = v.record<EncPair>();
  second->a = v.octet({0x01});
  second->b = v.integer(1);
  KORVANE_STACK *sk = v.stack({first, second});
  // 30 03 ... sorts before 30 06 ...
  EXPECT_EQ(hex_of(encode(as_value(sk), enc_SET_OF_PAIR_it(), 0)),
            "31 0D 30 03 04 01 02 30 06 04 01 01 02 01 01");
}

// A null handle counts as an absent value and gives 0 with no error. A stack that exists but has
// no members is different: it is written as 31 00.
TEST(SetOf, AnEmptyStackHandleWritesNothing) {
  EXPECT_EQ(ASN1_item_i2d(nullptr, nullptr, enc_SET_SORTED_it()), 0);
}

TEST(SetOf, AMandatoryMemberWithoutContentFails) {
  EncValues v;
  auto *empty = v.record<EncChoice>();
  // No alternative is selected, so the member yields no bytes. A member of a SET OF can't be left
  // out, so the whole encoding fails with -1.
  empty->type = -1;
  KORVANE_STACK *sk = v.stack({empty});
  // Starting from an empty queue ties the record checked below to this one call.
  ERR_clear_error();
  EXPECT_EQ(ASN1_item_i2d(as_value(sk), nullptr, enc_SET_OF_CHOICE_it()), -1);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 222);
}

// ---- indefinite lengths ----

struct NdefCase {
  const char *what;
  bool placeholder;  // content string marked as a streaming placeholder
  int ndef;          // ASN1_item_ndef_i2d instead of ASN1_item_i2d
  const char *der;
};

class Indefinite : public ::testing::TestWithParam<NdefCase> {};

// In the definite rows the content takes four bytes either way, 04 02 AA BB or the placeholder 24
// 80 00 00. That gives A0 04 and an outer length of 5 + 6 = 11, or 0B. In the indefinite rows 30
// and A0 both carry 80 and are each closed by 00 00; a placeholder adds a third pair of its own.
TEST_P(Indefinite, OnlyWhereAskedAndAllowed) {
  const NdefCase &c = GetParam();
  EncValues v;
  auto *r = v.record<EncStream>();
  r->type = v.object({0x55, 0x04, 0x03}, 13);
  r->content = v.octet({0xAA, 0xBB});
  // The flag replaces the content in the output: AA BB is not written, only an empty constructed
  // string with an indefinite length.
  if (c.placeholder) r->content->flags |= ASN1_STRING_FLAG_NDEF;
  EXPECT_EQ(hex_of(encode(as_value(r), enc_STREAM_it(), c.ndef)), hex_of(hex(c.der)));
}

INSTANTIATE_TEST_SUITE_P(
    Stream, Indefinite,
    ::testing::Values(
        NdefCase{"definite", false, 0, "30 0B 06 03 55 04 03 A0 04 04 02 AA BB"},
        NdefCase{"indefinite", false, 1, "30 80 06 03 55 04 03 A0 80 04 02 AA BB 00 00 00 00"},
        NdefCase{"placeholder definite", true, 0, "30 0B 06 03 55 04 03 A0 04 24 80 00 00"},
        NdefCase{"placeholder indefinite", true, 1,
                 "30 80 06 03 55 04 03 A0 80 24 80 00 00 00 00 00 00"}),
    enc_case_name_of<::testing::TestParamInfo<NdefCase>>);

TEST(Indefinite, APlaceholderPointsAtItsPlaceInTheOutput) {
  EncValues v;
  ASN1_OCTET_STRING *s = v.octet({0xAA});
  s->flags |= ASN1_STRING_FLAG_NDEF;
  unsigned char buf[4];
  unsigned char *p = buf;
  ASSERT_EQ(ASN1_item_i2d(as_value(s), &p, enc_OCTET_NDEF_it()), 4);
  EXPECT_EQ(to_hex(buf, 4), "24 80 00 00");
  // Encoding changes the string it was given: data now points just behind the header 24 80 and in
  // front of the closing 00 00, and the length drops to 0.
  EXPECT_EQ(s->data, buf + 2);
  EXPECT_EQ(s->length, 0);
}

// Here the flag is set and indefinite lengths are requested, yet the plain octet string item still
// writes its content AA with a definite length.
TEST(Indefinite, TheFlagAloneNeedsTheStreamableItem) {
  EncValues v;
  ASN1_OCTET_STRING *s = v.octet({0xAA});
  s->flags |= ASN1_STRING_FLAG_NDEF;
  EXPECT_EQ(hex_of(encode(as_value(s), enc_OCTET_it(), 1)), "04 01 AA");
}

TEST(Indefinite, SetOfUnderAnExplicitTag) {
  EncValues v;
  KORVANE_STACK *sk = v.stack({v.octet({0x02}), v.octet({0x01})});
  // Both the explicit tag and the set become indefinite, hence two closing pairs. The members keep
  // definite lengths and are still sorted.
  EXPECT_EQ(hex_of(encode(as_value(sk), enc_SET_NDEF_it(), 1)),
            "A4 80 31 80 04 01 01 04 01 02 00 00 00 00");
  EXPECT_EQ(hex_of(encode(as_value(sk), enc_SET_NDEF_it(), 0)), "A4 08 31 06 04 01 01 04 01 02");
}

// The request for indefinite lengths has no effect on an item that isn't declared for them.
TEST(Indefinite, APlainSequenceStaysDefinite) {
  EncValues v;
  auto *r = v.record<EncPair>();
  r->a = v.octet({0x01, 0x02});
  EXPECT_EQ(hex_of(encode(as_value(r), enc_PAIR_it(), 1)), "30 04 04 02 01 02");
}

// ---- sorting without memory ----

class SortWithoutMemory : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override {
    // Disarming here too keeps an armed fault from reaching the next test when a body ends early.
    qx_fault_disarm();
    ERR_clear_error();
  }
};

struct NestedSetValue {
  // v must stay the first member: fields are initialised in declaration order, and r, m2 and m1
  // are all built from it.
  EncValues v;
  EncNestedSet *r;
  ASN1_OCTET_STRING *m2, *m1;
  NestedSetValue() : r(v.record<EncNestedSet>()), m2(v.octet({0x02})), m1(v.octet({0x01})) {
    r->head = v.octet({0x07});
    // The members go in as 02, 01, so the writing pass has real sorting to do.
    r->inner = v.stack({m2, m1});
  }
  const ASN1_VALUE *val() const { return as_value(r); }
};

// The set takes 2 + 6 = 8 bytes, its explicit tag makes that 10, and the head adds 3, giving 13,
// or 0D. With the outer header the total is 15.
constexpr const char *kNestedSetDer = "30 0D 04 01 07 A1 08 31 06 04 01 01 04 01 02";

// The writing pass allocates the sorting list, then the sorting buffer.
TEST_F(SortWithoutMemory, FailsTheWholeEncodingAndLeavesTheCursor) {
  // With 0 the sorting list can't be allocated; with 1 the list succeeds and the buffer fails.
  for (long successes : {0L, 1L}) {
    NestedSetValue n;
    // Measuring and building the buffer come before arming, so that the count starts with the
    // writing pass.
    const int len = ASN1_item_i2d(n.val(), nullptr, enc_NESTED_SET_it());
    ASSERT_EQ(len, 15);
    std::vector<unsigned char> buf(static_cast<size_t>(len), 0xEE);
    unsigned char *p = buf.data();
    qx_fault_arm(successes);
    EXPECT_EQ(ASN1_item_i2d(n.val(), &p, enc_NESTED_SET_it()), -1) << successes;
    qx_fault_disarm();
    // The head stands in front of the set, so bytes may already be in buf when sorting fails. What
    // must hold is that the cursor has not moved and the stack keeps its order.
    EXPECT_EQ(p, buf.data()) << successes;
    EXPECT_EQ(KORVANE_sk_value(n.r->inner, 0), n.m2);

    // The same cursor is used again, so this also shows that a failed attempt can simply be
    // repeated.
    EXPECT_EQ(ASN1_item_i2d(n.val(), &p, enc_NESTED_SET_it()), len);
    EXPECT_EQ(to_hex(buf.data(), buf.size()), kNestedSetDer);
  }
}

// The output buffer, then the sorting list, then the sorting buffer.
TEST_F(SortWithoutMemory, AllocatesNoOutput) {
  // With 1 or 2 the output buffer has already been allocated when sorting fails, and out must
  // still be null afterwards.
  for (long successes : {0L, 1L, 2L}) {
    NestedSetValue n;
    unsigned char *out = nullptr;
    qx_fault_arm(successes);
    EXPECT_EQ(ASN1_item_i2d(n.val(), &out, enc_NESTED_SET_it()), -1) << successes;
    qx_fault_disarm();
    EXPECT_EQ(out, nullptr) << successes;
  }
}

}  // namespace
