/*
 * Decodes and encodes C integers and BIGNUMs through ASN.1 items and compares octets, values and
 * error reasons. A small record with one OPTIONAL field stands behind every item, tied to it by a
 * template, and tests get the item from its _it function. The helpers wrap content octets into a
 * SEQUENCE, run the decoder or encoder, and read the number back out of the record. Failures are
 * read from the shared error queue, so the number table clears it before each decode. A record
 * must be freed with the same item that made it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One OPTIONAL field of each kind inside a SEQUENCE, so that a field left
// out of the encoding decodes back as absent.
struct BnRec { BIGNUM *v; };
// The field points to a separate block, four bytes for the 32-bit kinds and eight for the 64-bit
// ones. A null pointer means the field is absent.
struct PtrRec { void *v; };
// The number sits in the record itself, so there is no pointer to be null. Absence is marked by a
// reserved value instead: 0x7fffffff for LONG and 0 for ZLONG.
struct LongRec { long v; };

const ASN1_TEMPLATE kBnTT[] = {KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, BnRec, v, BIGNUM)};
const ASN1_TEMPLATE kCbnTT[] = {KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, BnRec, v, CBIGNUM)};
// PTR_TT(INT32) defines kINT32TT, the name the matching item below refers to. The LONG kinds are
// written out because they use the other record.
#define PTR_TT(name) const ASN1_TEMPLATE k##name##TT[] = {KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, PtrRec, v, name)};
PTR_TT(INT32)
PTR_TT(UINT32)
PTR_TT(ZINT32)
PTR_TT(INT64)
PTR_TT(UINT64)
PTR_TT(ZUINT64)
const ASN1_TEMPLATE kLONGTT[] = {KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, LongRec, v, LONG)};
const ASN1_TEMPLATE kZLONGTT[] = {KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, LongRec, v, ZLONG)};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(T_BN, BnRec, kBnTT, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(T_CBN, BnRec, kCbnTT, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(T_INT32, PtrRec, kINT32TT, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(T_UINT32, PtrRec, kUINT32TT, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(T_ZINT32, PtrRec, kZINT32TT, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(T_INT64, PtrRec, kINT64TT, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(T_UINT64, PtrRec, kUINT64TT, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(T_ZUINT64, PtrRec, kZUINT64TT, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(T_LONG, LongRec, kLONGTT, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(T_ZLONG, LongRec, kZLONGTT, nullptr)

namespace {

// SEQUENCE { INTEGER content }
Bytes wrap(const Bytes &content) {
  // Both lengths are single short-form octets, so content may have at most 125 bytes. For example
  // {0xff} becomes 30 03 02 01 ff, and empty content becomes 30 02 02 00.
  Bytes der = {0x30, static_cast<unsigned char>(content.size() + 2), 0x02,
               static_cast<unsigned char>(content.size())};
  for (unsigned char c : content) der.push_back(c);
  return der;
}

ASN1_VALUE *decode(const ASN1_ITEM *it, const Bytes &der) {
  // The decoder moves the pointer it is given, so it gets a copy. The null first argument makes it
  // allocate a new record, which the caller frees.
  const unsigned char *p = der.data();
  return ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
}

Bytes encode(const ASN1_VALUE *v, const ASN1_ITEM *it) {
  // A null out makes the encoder allocate the buffer, which is released here after copying. A
  // failed encode returns no bytes, distinct from the 30 00 of an absent field.
  unsigned char *out = nullptr;
  const int n = ASN1_item_i2d(v, &out, it);
  Bytes b;
  if (n > 0) b.assign(out, out + n);
  KRVN_free(out);
  return b;
}

// The decoder adds its own records on the way out: the handler's reason is
// the first one.
int first_reason() {
  const auto errs = qtest::drain_errors();
  return errs.empty() ? 0 : ERR_GET_REASON(errs.front().code);
}

struct NumCase {
  const char *what;
  const ASN1_ITEM *(*item)(void);
  Bytes content;
  int64_t value;  // when decoded
  int reason;     // 0: decodes
};

// The rows sit at the edges of each range. ff 7f ff ff ff is -2147483649, one below the int32
// minimum, and the unsigned maximum needs its leading 00 because a set top bit means negative. The
// LONG row 7f ff ff ff is refused although it fits, since it equals the mark for absence, and
// ZLONG refuses zero for the same reason.
const NumCase kNumCases[] = {
    {"uint32 max", T_UINT32_it, {0x00, 0xff, 0xff, 0xff, 0xff}, 4294967295LL, 0},
    {"uint32 too large", T_UINT32_it, {0x01, 0x00, 0x00, 0x00, 0x00}, 0, 223},
    {"uint32 negative", T_UINT32_it, {0xff}, 0, 226},
    {"int32 min", T_INT32_it, {0x80, 0x00, 0x00, 0x00}, INT32_MIN, 0},
    {"int32 too small", T_INT32_it, {0xff, 0x7f, 0xff, 0xff, 0xff}, 0, 224},
    {"int32 too large", T_INT32_it, {0x00, 0x80, 0x00, 0x00, 0x00}, 0, 223},
    {"int32 empty", T_INT32_it, {}, 0, 0},
    {"int64 min", T_INT64_it, {0x80, 0, 0, 0, 0, 0, 0, 0}, INT64_MIN, 0},
    {"int64 below min", T_INT64_it, {0xff, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 0, 224},
    {"int64 empty", T_INT64_it, {}, 0, 0},
    {"uint64 negative", T_UINT64_it, {0x80}, 0, 226},
    {"long -129", T_LONG_it, {0xff, 0x7f}, -129, 0},
    {"long 128", T_LONG_it, {0x00, 0x80}, 128, 0},
    {"long empty", T_LONG_it, {}, 0, 0},
    {"long absent value", T_LONG_it, {0x7f, 0xff, 0xff, 0xff}, 0, 128},
    {"long five bytes", T_LONG_it, {0x01, 0x00, 0x00, 0x00, 0x00}, 0, 128},
    {"long bad padding", T_LONG_it, {0x00, 0x01}, 0, 221},
    {"zlong zero", T_ZLONG_it, {0x00}, 0, 128},
    {"zlong empty", T_ZLONG_it, {}, 0, 128},
};

int64_t stored(const ASN1_ITEM *it, const ASN1_VALUE *v) {
  // These two must be handled first: their field is the number, not an address to copy from.
  if (it == T_LONG_it() || it == T_ZLONG_it()) return reinterpret_cast<const LongRec *>(v)->v;
  const void *blk = reinterpret_cast<const PtrRec *>(v)->v;
  if (it == T_INT32_it() || it == T_UINT32_it()) {
    int32_t s;
    uint32_t u;
    memcpy(&s, blk, 4);
    memcpy(&u, blk, 4);
    // The same four octets are read both ways and the item decides. ff ff ff ff is -1 for INT32
    // and 4294967295 for UINT32, and int64_t holds either one.
    return it == T_INT32_it() ? s : static_cast<int64_t>(u);
  }
  int64_t s;
  // Unsigned 64-bit values come back through a signed type, so a T_UINT64 row that decodes must
  // stay below 2^63 to compare as positive.
  memcpy(&s, blk, 8);
  return s;
}

TEST(Asn1NativeTest, DecodeNumbers) {
  for (const NumCase &c : kNumCases) {
    ERR_clear_error();
    const ASN1_ITEM *it = c.item();
    ASN1_VALUE *v = decode(it, wrap(c.content));
    if (c.reason != 0) {
      EXPECT_EQ(v, nullptr) << c.what;
      EXPECT_EQ(first_reason(), c.reason) << c.what;
      // A refused decode gave no record, so there is nothing to compare or free.
      continue;
    }
    ASSERT_NE(v, nullptr) << c.what;
    EXPECT_EQ(stored(it, v), c.value) << c.what;
    ASN1_item_free(v, it);
  }
}

TEST(Asn1NativeTest, EncodeNumbersAndDefaults) {
  // Zero defaults are left out; plain items write zero as one octet.
  ASN1_VALUE *z = ASN1_item_new(T_ZINT32_it());
  ASN1_VALUE *p = ASN1_item_new(T_INT32_it());
  ASSERT_NE(z, nullptr);
  ASSERT_NE(p, nullptr);
  auto *zr = reinterpret_cast<PtrRec *>(z);
  auto *pr = reinterpret_cast<PtrRec *>(p);
  // OPTIONAL fields start empty: give them their blocks.
  zr->v = KRVN_zalloc(4);
  // Nothing frees these blocks separately; they go with the records in ASN1_item_free below.
  pr->v = KRVN_zalloc(4);
  // Both blocks hold zero, yet ZINT32 gives 30 00 while INT32 gives 30 03 02 01 00.
  EXPECT_EQ(encode(z, T_ZINT32_it()), (Bytes{0x30, 0x00}));
  EXPECT_EQ(encode(p, T_INT32_it()), wrap({0x00}));
  const int32_t neg = -2;
  memcpy(pr->v, &neg, 4);
  EXPECT_EQ(encode(p, T_INT32_it()), wrap({0xfe}));
  ASN1_item_free(z, T_ZINT32_it());
  ASN1_item_free(p, T_INT32_it());

  ASN1_VALUE *l = ASN1_item_new(T_LONG_it());
  ASSERT_NE(l, nullptr);
  auto *lr = reinterpret_cast<LongRec *>(l);
  // A new record already holds the mark for absence, which is why it encodes to an empty SEQUENCE
  // without any field being set.
  EXPECT_EQ(lr->v, 0x7fffffffL);
  EXPECT_EQ(encode(l, T_LONG_it()), (Bytes{0x30, 0x00}));
  const struct {
    long v;
    Bytes content;
  } kLongs[] = {{0, {0x00}}, {-1, {0xff}}, {128, {0x00, 0x80}}, {-129, {0xff, 0x7f}}, {127, {0x7f}}, {-128, {0x80}}};
  // The shortest two's complement form is expected: 128 needs a leading 00 because 80 alone is
  // -128, and -129 needs ff before 7f.
  for (const auto &c : kLongs) {
    lr->v = c.v;
    EXPECT_EQ(encode(l, T_LONG_it()), wrap(c.content)) << c.v;
  }
  ASN1_item_free(l, T_LONG_it());
}

// The native-number handlers keep a field's value in a block of their own;
// an OPTIONAL field has none until a value arrives, and must stay that way
// through creation and a decode that finds the field missing, and encode
// as left out rather than be read through the missing block.
TEST(Asn1NativeTest, OptionalFieldWithoutBlockStaysAbsent) {
  const ASN1_ITEM *(*const items[])(void) = {T_INT32_it, T_UINT32_it, T_ZINT32_it,
                                             T_INT64_it, T_UINT64_it, T_ZUINT64_it};
  // A complete SEQUENCE with no field in it, used both as input to the decoder and as the expected
  // output.
  const Bytes empty_seq = {0x30, 0x00};
  for (auto item : items) {
    const ASN1_ITEM *it = item();
    SCOPED_TRACE(it->sname);
    ASN1_VALUE *made = ASN1_item_new(it);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(reinterpret_cast<PtrRec *>(made)->v, nullptr);
    EXPECT_EQ(encode(made, it), empty_seq);
    ASN1_item_free(made, it);

    // The second route to an absent field: the decoder creates the record and then finds nothing
    // to fill it with.
    ASN1_VALUE *read = decode(it, empty_seq);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(reinterpret_cast<PtrRec *>(read)->v, nullptr);
    EXPECT_EQ(encode(read, it), empty_seq);
    ASN1_item_free(read, it);
  }
}

TEST(Asn1NativeTest, Bignums) {
  // The BIGNUM field takes the content as unsigned: ff is 255, where UINT32 refuses it as
  // negative. Encoding adds the 00 that keeps it positive, so the output is one octet longer than
  // the input.
  ASN1_VALUE *v = decode(T_BN_it(), wrap({0xff}));
  ASSERT_NE(v, nullptr);
  BIGNUM *bn = reinterpret_cast<BnRec *>(v)->v;
  EXPECT_EQ(BN_get_word(bn), 255u);
  EXPECT_EQ(encode(v, T_BN_it()), wrap({0x00, 0xff}));
  // bn belongs to the record. Changing it in place changes the next encoding, and it is freed with
  // v.
  BN_set_word(bn, 0);
  EXPECT_EQ(encode(v, T_BN_it()), wrap({0x00}));
  BN_set_word(bn, 0x7f);
  EXPECT_EQ(encode(v, T_BN_it()), wrap({0x7f}));
  ASN1_item_free(v, T_BN_it());

  ASN1_VALUE *c = decode(T_CBN_it(), wrap({0x01, 0x02}));
  ASSERT_NE(c, nullptr);
  // CBIGNUM decodes to the same kind of number but marks it for constant-time arithmetic.
  EXPECT_NE(BN_get_flags(reinterpret_cast<BnRec *>(c)->v, BN_FLG_CONSTTIME), 0);
  EXPECT_EQ(BN_get_word(reinterpret_cast<BnRec *>(c)->v), 0x102u);
  ASN1_item_free(c, T_CBN_it());
}

}  // namespace
