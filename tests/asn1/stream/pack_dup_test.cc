// Packing values into OCTET STRING and ANY, and copying them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "stream_items.h"
#include "tests/support/err_records.h"

namespace {

// Reason codes expected in the records: a refused callback step, a failed unpack and a failed
// pack, in this order.
constexpr int kAuxError = 100;
constexpr int kDecodeError = 110;
constexpr int kEncodeError = 112;

// ---- packing into OCTET STRING ----

enum class Slot { None, Empty, Existing };
// None passes a null slot pointer, Empty passes the address of a null pointer, and Existing passes
// the address of a string that already holds "old".
struct PackCase {
  const char *what;
  Slot slot;
};

class ItemPack : public ::testing::TestWithParam<PackCase> {};

// Packs one value through the three kinds of slot and unpacks the result again. Whatever the slot,
// the string's content is the complete encoding of the pair, header included.
TEST_P(ItemPack, EncodingInAStringAndBack) {
  auto *v = new_fields<StreamPair>(stream_PAIR_it(), "hi", 5);
  ASN1_OCTET_STRING *existing = nullptr;
  if (GetParam().slot == Slot::Existing) {
    existing = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(existing, reinterpret_cast<const unsigned char *>("old"), 3);
  }
  // After packing, slot, existing and s may name the same string, which is why s alone is freed at
  // the end.
  ASN1_OCTET_STRING *slot = existing;
  ASN1_OCTET_STRING **pslot = GetParam().slot == Slot::None ? nullptr : &slot;
  ASN1_STRING *s = ASN1_item_pack(v, stream_PAIR_it(), pslot);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(to_hex(s->data, static_cast<size_t>(s->length)), kPairHex);
  if (GetParam().slot != Slot::None) {
    EXPECT_EQ(slot, s);
  }
  if (GetParam().slot == Slot::Existing) {
    EXPECT_EQ(s, existing) << "the caller's string reused";
  } else {
    // Checked for strings made by the call; a reused string already got its type from
    // ASN1_OCTET_STRING_new.
    EXPECT_EQ(s->type, V_ASN1_OCTET_STRING);
  }

  auto *back = static_cast<StreamPair *>(ASN1_item_unpack(s, stream_PAIR_it()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(der_hex(back, stream_PAIR_it()), kPairHex);
  item_free(back, stream_PAIR_it());
  ASN1_STRING_free(s);
  item_free(v, stream_PAIR_it());
}

INSTANTIATE_TEST_SUITE_P(Slots, ItemPack,
                         ::testing::Values(PackCase{"no_slot", Slot::None},
                                           PackCase{"slot_pointing_to_null", Slot::Empty},
                                           PackCase{"slot_with_string", Slot::Existing}),
                         [](const auto &info) { return std::string(info.param.what); });

// The mandatory field of the value is null, so encoding fails after a string has been chosen. A
// string made by the call is dropped and the slot stays null, while a caller's string stays in its
// slot and remains the caller's to free.
TEST(ItemPack, EncodingFailureLeavesTheCallersStringEmpty) {
  ERR_clear_error();
  StreamPair *v = unencodable_pair();
  ASN1_OCTET_STRING *slot = nullptr;
  EXPECT_EQ(ASN1_item_pack(v, stream_PAIR_it(), &slot), nullptr);
  EXPECT_EQ(slot, nullptr) << "the string made here is gone";
  auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  // Deeper layers may record reasons of their own first, so the last record is the one compared.
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), kEncodeError);

  ASN1_OCTET_STRING *mine = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(mine, reinterpret_cast<const unsigned char *>("old"), 3);
  slot = mine;
  EXPECT_EQ(ASN1_item_pack(v, stream_PAIR_it(), &slot), nullptr);
  EXPECT_EQ(slot, mine);
  // The earlier content "old" is gone although packing failed, so a caller cannot count on the
  // previous bytes after a failure.
  EXPECT_EQ(mine->length, 0);
  EXPECT_EQ(mine->data, nullptr);
  ERR_clear_error();
  ASN1_OCTET_STRING_free(mine);
  item_free(v, stream_PAIR_it());
}

struct UnpackCase {
  const char *what;
  const char *bytes;
  const char *decoded;  // hex of the value encoded again; null: fails
};

class ItemUnpack : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(ItemUnpack, DecodesTheStringsBytes) {
  ERR_clear_error();
  const auto bytes = unhex(GetParam().bytes);
  ASN1_OCTET_STRING *s = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(s, bytes.data(), static_cast<int>(bytes.size()));
  // Both entry points run on the same string, which shows that unpacking leaves its bytes usable.
  // Draining the queue in the failing branch keeps the second round's count apart from the first.
  for (bool ex : {false, true}) {
    void *v = ex ? ASN1_item_unpack_ex(s, stream_PAIR_it(), nullptr, kStreamPropq)
                 : ASN1_item_unpack(s, stream_PAIR_it());
    if (GetParam().decoded != nullptr) {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(der_hex(v, stream_PAIR_it()), GetParam().decoded);
      item_free(v, stream_PAIR_it());
    } else {
      EXPECT_EQ(v, nullptr);
      const auto errs = qtest::drain_errors();
      ASSERT_GE(errs.size(), 2u) << "the decoder's own reasons come first";
      EXPECT_EQ(ERR_GET_REASON(errs.back().code), kDecodeError);
    }
  }
  ASN1_OCTET_STRING_free(s);
}

// In trailing_garbage_ignored, 30 04 covers just the four bytes 04 02 68 69; the optional integer
// is absent and FFFF lies behind the value. In truncated, 30 07 announces seven bytes and two
// follow.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ItemUnpack,
    ::testing::Values(UnpackCase{"exact", "3007" "04026869" "020105", kPairHex},
                      UnpackCase{"trailing_garbage_ignored", "3004" "04026869" "FFFF",
                                 "300404026869"},
                      UnpackCase{"not_a_sequence", "04026869", nullptr},
                      UnpackCase{"truncated", "30070402", nullptr},
                      UnpackCase{"empty", "", nullptr}),
    [](const auto &info) { return std::string(info.param.what); });

// Two calls give two records, one from either entry point.
TEST(ItemUnpack, NullStringIsRecorded) {
  ERR_clear_error();
  EXPECT_EQ(ASN1_item_unpack(nullptr, stream_PAIR_it()), nullptr);
  EXPECT_EQ(ASN1_item_unpack_ex(nullptr, stream_PAIR_it(), nullptr, kStreamPropq), nullptr);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u) << "nothing was decoded, so no decode error follows";
  for (const auto &e : errs) {
    EXPECT_EQ(ERR_GET_LIB(e.code), ERR_LIB_ASN1);
    // Both sides go through ERR_GET_REASON, so the library's constant and the recorded code are
    // reduced to the same form before they are compared.
    EXPECT_EQ(ERR_GET_REASON(e.code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  }
}

// ---- packing into ANY ----

TEST(TypePack, SequenceInAnyAndBack) {
  // Walks one ANY through packing, encoding and unpacking, then through both kinds of slot.
  auto *v = new_fields<StreamPair>(stream_PAIR_it(), "hi", 5);
  ASN1_TYPE *t = ASN1_TYPE_pack_sequence(stream_PAIR_it(), v, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ASN1_TYPE_get(t), V_ASN1_SEQUENCE);
  unsigned char *der = nullptr;
  // The ANY keeps the sequence as its finished encoding, so writing it out adds no second header:
  // the bytes equal those of the pair itself.
  const int n = i2d_ASN1_TYPE(t, &der);
  ASSERT_GT(n, 0);
  EXPECT_EQ(to_hex(der, static_cast<size_t>(n)), kPairHex) << "written as stored";
  KRVN_free(der);
  auto *back = ASN1_TYPE_unpack_sequence(stream_PAIR_it(), t);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(der_hex(back, stream_PAIR_it()), kPairHex);
  item_free(back, stream_PAIR_it());

  // Into a slot: a null slot gets the new ANY, an existing ANY is reused
  // and its earlier value released.
  ASN1_TYPE *slot = nullptr;
  // The comparison takes its arguments by reference, so slot is read after the call has filled it,
  // not as the null it was before.
  ASSERT_EQ(ASN1_TYPE_pack_sequence(stream_PAIR_it(), v, &slot), slot);
  ASSERT_NE(slot, nullptr);
  ASN1_INTEGER *i = ASN1_INTEGER_new();
  ASN1_INTEGER_set(i, 9);
  // The ANY takes over the integer here, so the test does not free it. The next pack has to
  // release it when it puts the sequence back in.
  ASN1_TYPE_set(t, V_ASN1_INTEGER, i);
  ASN1_TYPE *same = t;
  EXPECT_EQ(ASN1_TYPE_pack_sequence(stream_PAIR_it(), v, &same), t);
  EXPECT_EQ(ASN1_TYPE_get(t), V_ASN1_SEQUENCE);
  ASN1_TYPE_free(slot);
  ASN1_TYPE_free(t);
  item_free(v, stream_PAIR_it());
}

// The first string holds a valid encoding of the pair, so the type alone causes that refusal. The
// second ANY has the right type but no string to decode.
TEST(TypePack, UnpackNeedsASequenceWithBytes) {
  EXPECT_EQ(ASN1_TYPE_unpack_sequence(stream_PAIR_it(), nullptr), nullptr);
  ASN1_TYPE *t = ASN1_TYPE_new();
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  const auto der = unhex(kPairHex);
  ASN1_OCTET_STRING_set(os, der.data(), static_cast<int>(der.size()));
  // The string now belongs to the ANY, so it goes with the next ASN1_TYPE_set and is not freed
  // here.
  ASN1_TYPE_set(t, V_ASN1_OCTET_STRING, os);
  EXPECT_EQ(ASN1_TYPE_unpack_sequence(stream_PAIR_it(), t), nullptr) << "not type 16";
  ASN1_TYPE_set(t, V_ASN1_SEQUENCE, nullptr);
  EXPECT_EQ(ASN1_TYPE_unpack_sequence(stream_PAIR_it(), t), nullptr) << "no string";
  ASN1_TYPE_free(t);
}

// No ANY is left behind when the value cannot be encoded: the slot that started as null is still
// null.
TEST(TypePack, EncodingFailureGivesNull) {
  ERR_clear_error();
  StreamPair *v = unencodable_pair();
  ASN1_TYPE *slot = nullptr;
  EXPECT_EQ(ASN1_TYPE_pack_sequence(stream_PAIR_it(), v, &slot), nullptr);
  EXPECT_EQ(slot, nullptr);
  ERR_clear_error();
  item_free(v, stream_PAIR_it());
}

// ---- copies ----

TEST(ItemDup, CopyIsIndependentAndEncodesTheSame) {
  // Besides comparing pointers, this rewrites the original's string to "zz" and encodes the copy
  // again; a shared string would change the copy's bytes. A null value gives a null copy.
  auto *v = new_fields<StreamPair>(stream_PAIR_it(), "hi", 5);
  auto *c = static_cast<StreamPair *>(ASN1_item_dup(stream_PAIR_it(), v));
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->a, v->a);
  EXPECT_EQ(der_hex(c, stream_PAIR_it()), kPairHex);
  ASN1_OCTET_STRING_set(v->a, reinterpret_cast<const unsigned char *>("zz"), 2);
  EXPECT_EQ(der_hex(c, stream_PAIR_it()), kPairHex);
  item_free(c, stream_PAIR_it());
  item_free(v, stream_PAIR_it());
  EXPECT_EQ(ASN1_item_dup(stream_PAIR_it(), nullptr), nullptr);
}

// Raising the original to two references first shows that the count is not carried over: the copy
// starts at 1 and has a lock of its own, while the original stays at 2.
TEST(ItemDup, CountedCopyStartsWithItsOwnReference) {
  auto *v = new_fields<StreamCounted>(stream_COUNTED_it(), "hi", 5);
  ASN1_VALUE *pv = reinterpret_cast<ASN1_VALUE *>(v);
  // The operation 1 adds a reference and the result is the new count, here 1 + 1 = 2.
  ASSERT_EQ(krvn_asn1_do_lock(&pv, 1, stream_COUNTED_it()), 2);
  auto *c = static_cast<StreamCounted *>(ASN1_item_dup(stream_COUNTED_it(), v));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->references, 1);
  EXPECT_NE(c->lock, nullptr);
  EXPECT_NE(c->lock, v->lock);
  EXPECT_EQ(v->references, 2);
  EXPECT_EQ(der_hex(c, stream_COUNTED_it()), kPairHex);
  item_free(c, stream_COUNTED_it());  // its only reference: released
  item_free(v, stream_COUNTED_it());
  // Reading v is still valid at this point, because the first free merely lowered the count from 2
  // to 1. The next free gives up the last reference, so this check must come before it.
  EXPECT_EQ(v->references, 1) << "one reference left";
  item_free(v, stream_COUNTED_it());
}

// Picks the steps that belong to copying out of the log, which also holds the operations of
// decoding and the like. The filter relies on the numbering: the copy and GET0 codes are not below
// ASN1_OP_DUP_PRE, and the other logged codes are.
std::vector<int> dup_ops() {
  std::vector<int> ops;
  for (int op : stream_callback_log())
    if (op >= ASN1_OP_DUP_PRE) ops.push_back(op);
  return ops;
}

TEST(ItemDup, CallbackSeesEveryStepInOrder) {
  auto *v = new_fields<StreamPair>(stream_LOGGED_it(), "hi", 5);
  // Comes after the value is built, so that the operations of its creation do not stand at the
  // front of the log.
  stream_callback_reset();
  auto *c = ASN1_item_dup(stream_LOGGED_it(), v);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(dup_ops(), (std::vector<int>{ASN1_OP_DUP_PRE, ASN1_OP_GET0_LIBCTX, ASN1_OP_GET0_PROPQ,
                                          ASN1_OP_DUP_POST}));
  // This is a reference to the live log, so front and back are checked before the values are
  // freed, which may add further entries.
  const auto &log = stream_callback_log();
  EXPECT_EQ(log.front(), ASN1_OP_DUP_PRE) << "before any encoding";
  EXPECT_EQ(log.back(), ASN1_OP_DUP_POST) << "after the copy is decoded";
  // The decoding step inside the log shows that the copy is made by encoding the original and
  // decoding the result.
  EXPECT_NE(std::find(log.begin(), log.end(), ASN1_OP_D2I_POST), log.end());
  EXPECT_EQ(stream_dup_post_arg(), v) << "the original comes as the argument";
  item_free(c, stream_LOGGED_it());
  item_free(v, stream_LOGGED_it());
}

struct DupFailure {
  const char *what;
  int op;
};

class ItemDupFailure : public ::testing::TestWithParam<DupFailure> {};

// Refuses one step per case. Whichever step it is, the copy fails with a single record that names
// the item in its data, and the later steps are not run.
TEST_P(ItemDupFailure, RecordsAuxErrorWithTheTypeName) {
  auto *v = new_fields<StreamPair>(stream_LOGGED_it(), "hi", 5);
  stream_callback_reset();
  ERR_clear_error();
  // Set after the reset, which would wipe it, and after the value is built.
  stream_callback_result(GetParam().op, 0);
  EXPECT_EQ(ASN1_item_dup(stream_LOGGED_it(), v), nullptr);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_ASN1);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), kAuxError);
  EXPECT_EQ(errs[0].data, "Type=stream_LOGGED");
  EXPECT_EQ(errs[0].func, "ASN1_item_dup");
  EXPECT_EQ(errs[0].file, "crypto/asn1/a_dup");
  EXPECT_EQ(dup_ops().back(), GetParam().op) << "nothing after the failed step";
  // Clears the configured refusal, since it sits in a global that later tests would otherwise
  // inherit.
  stream_callback_reset();
  item_free(v, stream_LOGGED_it());
}

INSTANTIATE_TEST_SUITE_P(Steps, ItemDupFailure,
                         ::testing::Values(DupFailure{"dup_pre", ASN1_OP_DUP_PRE},
                                           DupFailure{"get0_libctx", ASN1_OP_GET0_LIBCTX},
                                           DupFailure{"get0_propq", ASN1_OP_GET0_PROPQ},
                                           DupFailure{"dup_post", ASN1_OP_DUP_POST}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(ItemDup, ValueWithoutEncodingGivesNull) {
  ERR_clear_error();
  StreamPair *v = unencodable_pair();
  EXPECT_EQ(ASN1_item_dup(stream_PAIR_it(), v), nullptr);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), ERR_GET_REASON(ERR_R_ASN1_LIB));
  item_free(v, stream_PAIR_it());
}

// Stands for an encoder with nothing to write; a length of 0 must give no copy, just as a failure
// does.
int i2d_nothing(const void *, unsigned char **) { return 0; }

// ASN1_dup knows no item, just an encoder and a decoder working on void pointers. A null source
// gives null without a copy.
TEST(Dup, FunctionPairCopies) {
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char *>("abc"), 3);
  auto *c = static_cast<ASN1_OCTET_STRING *>(ASN1_dup(i2d_octet, d2i_octet, os));
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, os);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(c, os), 0);
  EXPECT_EQ(ASN1_dup(i2d_nothing, d2i_octet, os), nullptr) << "an empty encoding";
  EXPECT_EQ(ASN1_dup(i2d_octet, d2i_octet, nullptr), nullptr);
  ASN1_OCTET_STRING_free(c);
  ASN1_OCTET_STRING_free(os);
}

// The copy is decoded from what the writing pass reports, which may run a
// little past the measure; a report far beyond the buffer, or no encoding
// at all, gives no copy.
TEST(Dup, SecondPassOfAnotherLength) {
  // The encoding's three fields are the length given by the measuring pass, the bytes put down by
  // the writing pass, and the length that pass reports.
  struct Case {
    const char *what;
    UnsteadyEncoding enc;
    const char *copy;  // the copy's bytes; null: no copy
  };
  // In the second row the measure is 3 but six bytes are written and reported, and 04 04 61 62 63
  // 64 decodes to "abcd". In the third, six bytes are measured and five written, but 3 is
  // reported: 04 02 61 lacks its second content byte, so decoding fails.
  const Case cases[] = {
      {"passes agree", {3, {0x04, 0x01, 0x61}, 3}, "a"},
      {"writes a little more", {3, {0x04, 0x04, 0x61, 0x62, 0x63, 0x64}, 6}, "abcd"},
      {"reports less than it wrote", {6, {0x04, 0x02, 0x61, 0x62, 0x63}, 3}, nullptr},
      {"reports past the buffer", {3, {0x04, 0x01, 0x61}, 64}, nullptr},
      {"reports nothing", {3, {0x04, 0x01, 0x61}, 0}, nullptr},
      {"reports failure", {3, {}, -1}, nullptr},
  };
  for (const Case &c : cases) {
    auto *copy = static_cast<ASN1_OCTET_STRING *>(ASN1_dup(i2d_unsteady, d2i_octet, &c.enc));
    if (c.copy == nullptr) {
      EXPECT_EQ(copy, nullptr) << c.what;
    } else {
      ASSERT_NE(copy, nullptr) << c.what;
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(copy)),
                            static_cast<size_t>(ASN1_STRING_length(copy))),
                c.copy)
          << c.what;
    }
    ASN1_OCTET_STRING_free(copy);
  }
  // The failing rows may leave records behind, which are dropped so that they do not reach a later
  // test.
  ERR_clear_error();
}

}  // namespace
