// Byte-exact encodings of the test items, each checked in all three output
// modes of ASN1_item_i2d: length only, a given cursor, an allocated buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "enc_items.h"
#include "tests/support/err_records.h"

namespace {

using Build = std::function<const ASN1_VALUE *(EncValues &)>;

// A row is one of two kinds. With der set, result and reason are not read and their zeros only
// fill the row. With der null, reason 0 demands an empty error queue even when result is -1.
struct EncCase {
  const char *what;
  const ASN1_ITEM *(*item)(void);
  // Called with the EncValues of the running check, so the tables hold recipes and no records, and
  // every check gets fresh values.
  Build build;
  const char *der;  // expected encoding; nullptr when `result` is expected
  int result;       // for a failure or nothing written: the result of every mode
  int reason;       // ASN.1 reason recorded, 0 for none
};

const ASN1_VALUE *as_value(const void *p) { return static_cast<const ASN1_VALUE *>(p); }

// Checks one case in the three output modes.
void check_case(const EncCase &c) {
  // Declared first because the value built from it has to last through all the encodings below.
  EncValues v;
  const ASN1_VALUE *val = c.build(v);
  const ASN1_ITEM *it = c.item();
  // Cleared after the value is built, so that only the encoder's own records are counted.
  ERR_clear_error();
  const int measured = ASN1_item_i2d(val, nullptr, it);
  // Rows without an encoding run measuring and allocating, and both must return c.result. The
  // handle must still be null afterwards, for an omitted value as well as for a failure.
  if (c.der == nullptr) {
    EXPECT_EQ(measured, c.result);
    unsigned char *alloc = nullptr;
    EXPECT_EQ(ASN1_item_i2d(val, &alloc, it), c.result);
    EXPECT_EQ(alloc, nullptr);
    const auto errs = qtest::drain_errors();
    if (c.reason == 0) {
      EXPECT_TRUE(errs.empty());
    } else {
      ASSERT_FALSE(errs.empty());
      EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_ASN1);
      EXPECT_EQ(ERR_GET_REASON(errs[0].code), c.reason);
    }
    return;
  }
  const std::vector<unsigned char> want = hex(c.der);
  // This has to stop the check on a mismatch: the buffer and the comparisons below are all sized
  // from want.
  ASSERT_EQ(measured, static_cast<int>(want.size()));

  // Four extra bytes of 0xEE behind the expected end show a write that runs too far.
  std::vector<unsigned char> buf(want.size() + 4, 0xEE);
  unsigned char *p = buf.data();
  EXPECT_EQ(ASN1_item_i2d(val, &p, it), measured);
  // A successful write leaves the cursor one past the last byte, ready for whatever follows.
  EXPECT_EQ(p, buf.data() + want.size());
  EXPECT_EQ(to_hex(buf.data(), want.size()), to_hex(want.data(), want.size()));
  for (size_t i = want.size(); i < buf.size(); i++)
    EXPECT_EQ(buf[i], 0xEE) << "written past the end";

  unsigned char *alloc = nullptr;
  ASSERT_EQ(ASN1_item_i2d(val, &alloc, it), measured);
  // Fatal as well, since the next line reads through the pointer.
  ASSERT_NE(alloc, nullptr);
  EXPECT_EQ(to_hex(alloc, want.size()), to_hex(want.data(), want.size()));
  CRYPTO_free(alloc, nullptr, 0);
  EXPECT_TRUE(qtest::drain_errors().empty());
}

class Encodes : public ::testing::TestWithParam<EncCase> {};

TEST_P(Encodes, InEveryOutputMode) { check_case(GetParam()); }

// Everything is captured by value because the returned function runs long after pair has returned.
// Without with_b the field b stays null, which means absent; an explicit 0 would be encoded as an
// integer.
Build pair(std::vector<unsigned char> a, bool with_b = false, long b = 0) {
  return [=](EncValues &v) {
    auto *r = v.record<EncPair>();
    r->a = v.octet(a);
    if (with_b) r->b = v.integer(b);
    return as_value(r);
  };
}

// A zero-filled record of type T, then filled in.
template <class T>
Build filled(std::function<void(EncValues &, T *)> fill) {
  return [=](EncValues &v) {
    auto *r = v.record<T>();
    fill(v, r);
    return as_value(r);
  };
}

// T can't be deduced from a lambda, so these two name the record type and let the tables pass bare
// lambdas.
Build tagged(std::function<void(EncValues &, EncTagged *)> fill) { return filled<EncTagged>(fill); }
Build misc(std::function<void(EncValues &, EncMisc *)> fill) { return filled<EncMisc>(fill); }

// -1 means absent, 0 false and anything else true. The rows show f defaulting to false and t to
// true, so bools(0xFF, 0xFF, 0xFF) leaves out t and writes the other two. plain has no default, so
// its 0 is written. A true value goes out with the octet it holds: 1 gives 01 01 01, not 01 01 FF.
Build bools(int32_t f, int32_t t, int32_t plain) {
  return [=](EncValues &v) {
    auto *r = v.record<EncBools>();
    r->f = f;
    r->t = t;
    r->plain = plain;
    return as_value(r);
  };
}

// Selectors 0 to 2 fill the matching union member. With any other value, such as -1 or 3, the
// union stays zero-filled, and the encoder must go by the selector alone.
Build choice(int32_t sel) {
  return [=](EncValues &v) {
    auto *r = v.record<EncChoice>();
    r->type = sel;
    if (sel == 0) r->d.os = v.octet({0xAA});
    if (sel == 1) r->d.i = v.integer(3);
    if (sel == 2) {
      r->d.pair = v.record<EncPair>();
      r->d.pair->a = v.octet({0x01});
    }
    return as_value(r);
  };
}

// The value is cast, so the compiler can't check it against sel. The caller has to supply what the
// selected row encodes: an octet string for 1, an integer for 2, and an ASN1_TYPE for a selector
// that falls to the default, such as 9.
Build defined(long sel, std::function<ASN1_VALUE *(EncValues &)> value) {
  return [=](EncValues &v) {
    auto *r = v.record<EncDefined>();
    r->sel = v.integer(sel);
    r->value = value(v);
    return as_value(r);
  };
}

ASN1_VALUE *any_value(EncValues &v, int type, void *value) {
  return reinterpret_cast<ASN1_VALUE *>(v.any(type, value));
}

const std::vector<unsigned char> kCommonName = {0x55, 0x04, 0x03};

// Some of the less obvious bytes: -129 needs two octets, FF 7F, and 128 needs a leading 00 to stay
// positive. An application tag 5 is 40 + 05 = 45. A tag number above 30 moves to further octets:
// 9F announces them, and 81 48 is 1 * 128 + 72 = 200. E7 is the private class, constructed, number
// 7.
const EncCase kFieldCases[] = {
    {"optional field absent", enc_PAIR_it, pair({1, 2}), "30 04 04 02 01 02", 0, 0},
    {"optional field present", enc_PAIR_it, pair({1, 2}, true, 5), "30 07 04 02 01 02 02 01 05", 0,
     0},
    {"negative integer", enc_PAIR_it, pair({1, 2}, true, -129), "30 08 04 02 01 02 02 02 FF 7F", 0,
     0},
    {"integer needing a sign octet", enc_PAIR_it, pair({1, 2}, true, 128),
     "30 08 04 02 01 02 02 02 00 80", 0, 0},
    {"empty octet string", enc_PAIR_it, pair({}), "30 02 04 00", 0, 0},
    {"mandatory field absent", enc_PAIR_it,
     [](EncValues &v) { return as_value(v.record<EncPair>()); }, nullptr, -1, 222},
    {"all tagged fields absent", enc_TAGGED_it, tagged([](EncValues &, EncTagged *) {}), "30 00", 0,
     0},
    {"implicit context tag", enc_TAGGED_it,
     tagged([](EncValues &v, EncTagged *r) { r->imp = v.octet({0xAA}); }), "30 03 80 01 AA", 0, 0},
    {"explicit context tag", enc_TAGGED_it,
     tagged([](EncValues &v, EncTagged *r) { r->exp = v.octet({0xAA}); }), "30 05 A1 03 04 01 AA",
     0, 0},
    {"implicit application tag", enc_TAGGED_it,
     tagged([](EncValues &v, EncTagged *r) { r->app = v.octet({0xAA}); }), "30 03 45 01 AA", 0, 0},
    {"high tag number", enc_TAGGED_it,
     tagged([](EncValues &v, EncTagged *r) { r->high = v.octet({0xAA}); }), "30 05 9F 81 48 01 AA",
     0, 0},
    {"explicit private tag around a sequence", enc_TAGGED_it,
     tagged([](EncValues &v, EncTagged *r) {
       r->pair = v.record<EncPair>();
       // a is mandatory in the inner sequence. The next row leaves it null, and then the failure
       // inside the tag fails the whole record.
       r->pair->a = v.octet({0x01});
     }),
     "30 07 E7 05 30 03 04 01 01", 0, 0},
    {"explicit tag around an empty mandatory sequence", enc_TAGGED_it,
     tagged([](EncValues &v, EncTagged *r) { r->pair = v.record<EncPair>(); }), nullptr, -1, 222},
    {"every tagged field", enc_TAGGED_it, tagged([](EncValues &v, EncTagged *r) {
       // pair stays absent, so the length is 3 + 5 + 3 + 5 = 16, or 0x10.
       r->imp = v.octet({0x01});
       r->exp = v.octet({0x02});
       r->app = v.octet({0x03});
       r->high = v.octet({0x04});
     }),
     "30 10 80 01 01 A1 03 04 01 02 45 01 03 9F 81 48 01 04", 0, 0},
    {"booleans at their defaults or absent", enc_BOOLS_it, bools(0, 1, -1), "30 00", 0, 0},
    {"booleans against their defaults", enc_BOOLS_it, bools(1, 0, 0),
     "30 09 01 01 01 01 01 00 01 01 00", 0, 0},
    {"decoded true keeps its octet", enc_BOOLS_it, bools(0xFF, 0xFF, 0xFF),
     "30 06 01 01 FF 01 01 FF", 0, 0},
    {"choice first alternative", enc_CHOICE_it, choice(0), "80 01 AA", 0, 0},
    {"choice second alternative", enc_CHOICE_it, choice(1), "02 01 03", 0, 0},
    {"choice explicit alternative", enc_CHOICE_it, choice(2), "A2 05 30 03 04 01 01", 0, 0},
    {"choice with nothing selected", enc_CHOICE_it, choice(-1), nullptr, 0, 0},
    {"choice selector beyond the alternatives", enc_CHOICE_it, choice(3), nullptr, 0, 0},
    {"tag handed to a choice", enc_TAGGED_CHOICE_it,
     [](EncValues &v) {
       auto *r = v.record<EncTaggedChoice>();
       r->c = v.record<EncChoice>();
       // The choice itself is complete and could be encoded, so the tag is all that can fail here.
       // A choice has no tag of its own that an implicit one could replace.
       r->c->type = 1;
       r->c->d.i = v.integer(1);
       return as_value(r);
     },
     nullptr, -1, 230},
    {"tag handed to a multi-string", enc_TAGGED_TEXT_it,
     [](EncValues &v) {
       auto *r = v.record<EncTaggedText>();
       // The tag of a multi-string is the only sign of which string type was chosen, so it can't
       // be replaced either.
       r->s = v.str(V_ASN1_PRINTABLESTRING, {'h', 'i'});
       return as_value(r);
     },
     nullptr, -1, 230},
    {"tag handed to a template with its own tag", enc_IMPLICIT_ON_TAGGED_it,
     [](EncValues &v) { return as_value(v.stack({v.octet({1})})); }, nullptr, -1, 0},
    {"multi-string printable", enc_TEXT_it,
     [](EncValues &v) {
       // The tag follows the type stored in the string: the same two bytes give 13 here and 0C in
       // the next row.
       return as_value(v.str(V_ASN1_PRINTABLESTRING, {'h', 'i'}));
     },
     "13 02 68 69", 0, 0},
    {"multi-string utf8", enc_TEXT_it,
     [](EncValues &v) {
       return as_value(v.str(V_ASN1_UTF8STRING, {'h', 'i'}));
     },
     "0C 02 68 69", 0, 0},
    {"bit string with unused bits", enc_BITS_it,
     [](EncValues &v) {
       ASN1_STRING *s = v.str(V_ASN1_BIT_STRING, {0xA0});
       // The low bits of flags carry the number of unused bits, which becomes the first content
       // octet. A0 is 101 followed by five unused zeros, hence 05 A0.
       s->flags = ASN1_STRING_FLAG_BITS_LEFT | 5;
       return as_value(s);
     },
     "03 02 05 A0", 0, 0},
    {"object identifier", enc_OBJECT_it,
     [](EncValues &v) { return as_value(v.object(kCommonName, 13)); }, "06 03 55 04 03", 0, 0},
    {"object without bytes is left out", enc_OBJECT_it,
     [](EncValues &v) { return as_value(v.object({}, 0)); }, nullptr, 0, 0},
    {"embedded fields", enc_EMBEDDED_it,
     [](EncValues &v) {
       auto *r = v.record<EncEmbedded>();
       // These fields are structs inside the record, not pointers. The assignment copies the
       // struct only, so the data pointer still refers to bytes held through v.
       r->s = *v.octet({0xAA});
       r->n = *v.integer(5);
       return as_value(r);
     },
     "30 06 04 01 AA 02 01 05", 0, 0},
    {"defined by integer, first matching row", enc_DEFINED_it,
     defined(1, [](EncValues &v) { return reinterpret_cast<ASN1_VALUE *>(v.octet({0xAA})); }),
     "30 06 02 01 01 04 01 AA", 0, 0},
    {"defined by integer, second row", enc_DEFINED_it,
     defined(2, [](EncValues &v) { return reinterpret_cast<ASN1_VALUE *>(v.integer(7)); }),
     "30 06 02 01 02 02 01 07", 0, 0},
    {"defined by integer, default template", enc_DEFINED_it,
     defined(9, [](EncValues &v) { return any_value(v, V_ASN1_NULL, nullptr); }),
     "30 05 02 01 09 05 00", 0, 0},
    {"defined by object", enc_DEFINED_BY_OID_it,
     [](EncValues &v) {
       auto *r = v.record<EncDefinedByOid>();
       r->type = v.object(kCommonName, 13);
       r->value = reinterpret_cast<ASN1_VALUE *>(v.octet({0xAA}));
       return as_value(r);
     },
     "30 08 06 03 55 04 03 04 01 AA", 0, 0},
    {"defined by an unknown object", enc_DEFINED_BY_OID_it,
     [](EncValues &v) {
       auto *r = v.record<EncDefinedByOid>();
       r->type = v.object({0x2A, 0x03, 0x7F}, 0);
       // The result is 0 and not -1, the same as for a value left out. Only the recorded reason
       // tells the two apart.
       r->value = reinterpret_cast<ASN1_VALUE *>(v.octet({0xAA}));
       return as_value(r);
     },
     nullptr, 0, 164},
};
INSTANTIATE_TEST_SUITE_P(Fields, Encodes, ::testing::ValuesIn(kFieldCases),
                         enc_case_name_of<::testing::TestParamInfo<EncCase>>);

// What a null pointer inside an ANY means depends on its type: V_ASN1_NULL gives 05 00,
// V_ASN1_BOOLEAN reads as false and gives 01 01 00, and a string type drops the field, leaving 30
// 00.
const EncCase kValueCases[] = {
    {"whole sequence ignores the implicit tag", enc_MISC_it, misc([](EncValues &v, EncMisc *r) {
       // The string holds a complete encoding with its header, so its five bytes are copied
       // unchanged into the outer sequence.
       r->whole = v.str(V_ASN1_SEQUENCE, hex("30 03 02 01 05"));
     }),
     "30 05 30 03 02 01 05", 0, 0},
    {"own content function", enc_MISC_it, misc([](EncValues &v, EncMisc *r) {
       // The answer of the content function is kept outside the record. It is set while the value
       // is being built, just before encoding, and each row using this field must set its own or
       // it would get the previous row's answer.
       enc_prim_set({0x2A}, 0);
       // The string is empty; the 2A in the output comes from the content function.
       r->own = v.str(V_ASN1_INTEGER, {});
     }),
     "30 03 02 01 2A", 0, 0},
    {"own content function omits the field", enc_MISC_it, misc([](EncValues &v, EncMisc *r) {
       enc_prim_set({}, -1);
       r->own = v.str(V_ASN1_INTEGER, {});
     }),
     "30 00", 0, 0},
    {"own content function asks for a placeholder", enc_MISC_it, misc([](EncValues &v, EncMisc *r) {
       // -2 produces a placeholder with the field's own tag: 02 plus the constructed bit 20 is 22,
       // followed by 80 and the closing 00 00.
       enc_prim_set({}, -2);
       r->own = v.str(V_ASN1_INTEGER, {});
     }),
     "30 04 22 80 00 00", 0, 0},
    {"own content function failing otherwise", enc_MISC_it, misc([](EncValues &v, EncMisc *r) {
       // Unlike -1, which only drops the field, this fails the whole encoding, and no reason is
       // recorded.
       enc_prim_set({}, -3);
       r->own = v.str(V_ASN1_INTEGER, {});
     }),
     nullptr, -1, 0},
    {"extern item", enc_MISC_it, misc([](EncValues &v, EncMisc *r) {
       r->ext = reinterpret_cast<ASN1_VALUE *>(v.record<int>());
     }),
     "30 02 05 00", 0, 0},
    {"extern item without an encoder", enc_EXTERN_NONE_it,
     [](EncValues &v) { return as_value(v.record<int>()); }, nullptr, -1, 0},
    {"any holding another value kept whole", enc_MISC_it, misc([](EncValues &v, EncMisc *r) {
       // V_ASN1_OTHER carries header and content together, so no tag is added in front of C1.
       r->any = v.any(V_ASN1_OTHER, v.str(V_ASN1_OTHER, hex("C1 01 FF")));
     }),
     "30 03 C1 01 FF", 0, 0},
    {"any holding a sequence kept whole", enc_MISC_it, misc([](EncValues &v, EncMisc *r) {
       r->any = v.any(V_ASN1_SEQUENCE, v.str(V_ASN1_SEQUENCE, hex("30 00")));
     }),
     "30 02 30 00", 0, 0},
    {"any holding null", enc_MISC_it,
     misc([](EncValues &v, EncMisc *r) { r->any = v.any(V_ASN1_NULL, nullptr); }), "30 02 05 00", 0,
     0},
    {"any holding false", enc_MISC_it,
     misc([](EncValues &v, EncMisc *r) { r->any = v.any(V_ASN1_BOOLEAN, nullptr); }),
     "30 03 01 01 00", 0, 0},
    {"any holding an object", enc_MISC_it, misc([](EncValues &v, EncMisc *r) {
       r->any = v.any(V_ASN1_OBJECT, v.object(kCommonName, 13));
     }),
     "30 05 06 03 55 04 03", 0, 0},
    {"any holding an octet string", enc_MISC_it,
     misc([](EncValues &v, EncMisc *r) { r->any = v.any(V_ASN1_OCTET_STRING, v.octet({0x09})); }),
     "30 03 04 01 09", 0, 0},
    {"any whose string is missing", enc_MISC_it,
     misc([](EncValues &v, EncMisc *r) { r->any = v.any(V_ASN1_OCTET_STRING, nullptr); }), "30 00",
     0, 0},
    {"null marker", enc_MISC_it,
     misc([](EncValues &, EncMisc *r) { r->null = reinterpret_cast<ASN1_NULL *>(1); }),
     "30 02 05 00", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Values, Encodes, ::testing::ValuesIn(kValueCases),
                         enc_case_name_of<::testing::TestParamInfo<EncCase>>);

TEST(EncodeLimits, LengthsBeyond31BitsFail) {
  EncValues v;
  auto *r = v.record<EncTagged>();
  r->imp = v.octet({1});
  r->app = v.octet({2});
  // Only measured: the bytes behind these lengths are never read.
  r->imp->length = 0x7FFFFF00;
  // The huge field adds 6 bytes of header, a tag, 84 and four length octets; app takes 3, and the
  // outer header is 6 again. The sum 0x7FFFFF0F still fits an int. A second field of that size
  // takes it past 0x7FFFFFFF, and the result must be -1 rather than a wrapped number.
  ERR_clear_error();
  EXPECT_EQ(ASN1_item_i2d(as_value(r), nullptr, enc_TAGGED_it()), 0x7FFFFF00 + 6 + 3 + 6);
  r->app->length = 0x7FFFFF00;
  EXPECT_EQ(ASN1_item_i2d(as_value(r), nullptr, enc_TAGGED_it()), -1);
  EXPECT_TRUE(qtest::drain_errors().empty());
}

TEST(EncodeEntry, ExplicitTagAndClassOfTheCaller) {
  EncValues v;
  const ASN1_VALUE *val = as_value(pair({1})(v));
  unsigned char buf[8];
  unsigned char *p = buf;
  // The caller's tag replaces 30 instead of wrapping it: context class 80, constructed bit 20 and
  // number 3 make A3, and the length stays 03.
  ASSERT_EQ(ASN1_item_ex_i2d(&val, &p, enc_PAIR_it(), 3, V_ASN1_CONTEXT_SPECIFIC), 5);
  EXPECT_EQ(to_hex(buf, 5), "A3 03 04 01 01");
  const ASN1_VALUE *none = nullptr;
  // Here the handle exists but the value behind it is null, which counts as absent and writes
  // nothing.
  EXPECT_EQ(ASN1_item_ex_i2d(&none, nullptr, enc_PAIR_it(), -1, 0), 0);
}

// ---- cached encodings ----

TEST(EncodeCache, ReplaysUnmodifiedBytesAndReencodesAfterAChange) {
  EncValues v;
  auto *r = v.record<EncCached>();
  r->a = v.octet({0xAA});
  // As a BER decode with an indefinite length would have left it.
  std::vector<unsigned char> ber = hex("30 80 04 01 AA 00 00");
  // enc only borrows these bytes, so ber has to outlive both encodings.
  r->enc.enc = ber.data();
  r->enc.len = static_cast<int32_t>(ber.size());
  r->enc.modified = 0;
  unsigned char *out = nullptr;
  ASSERT_EQ(ASN1_item_i2d(as_value(r), &out, enc_CACHED_it()), 7);
  EXPECT_EQ(to_hex(out, 7), "30 80 04 01 AA 00 00");
  CRYPTO_free(out, nullptr, 0);

  r->enc.modified = 1;
  // Has to be null again: a pointer left over from the freed buffer would be taken as a cursor to
  // write to.
  out = nullptr;
  // With modified set the cached bytes are passed over and the record is built from a, now with a
  // definite length: 5 bytes instead of 7.
  ASSERT_EQ(ASN1_item_i2d(as_value(r), &out, enc_CACHED_it()), 5);
  EXPECT_EQ(to_hex(out, 5), "30 03 04 01 AA");
  CRYPTO_free(out, nullptr, 0);
}

TEST(EncodeCache, AReplayIgnoresTheRequestedTag) {
  EncValues v;
  auto *r = v.record<EncCached>();
  r->a = v.octet({0xAA});
  std::vector<unsigned char> der = hex("30 03 04 01 AA");
  r->enc = {der.data(), 5, 0};
  const ASN1_VALUE *val = as_value(r);
  unsigned char buf[5];
  unsigned char *p = buf;
  // Encoding afresh would start with A1. The cached bytes are copied whole, so 30 stays.
  EXPECT_EQ(ASN1_item_ex_i2d(&val, &p, enc_CACHED_it(), 1, V_ASN1_CONTEXT_SPECIFIC), 5);
  EXPECT_EQ(to_hex(buf, 5), "30 03 04 01 AA");
}

TEST(EncodeCache, ABerDecodeReencodesAsReadUntilModified) {
  // Two things here differ from DER, the indefinite outer length and the length 1 in its long form
  // 81 01. Both must survive the replay, and both are gone once modified is set.
  const std::vector<unsigned char> ber = hex("30 80 04 81 01 AA 00 00");
  // Decoding advances the pointer it is given, so ber itself is kept for the comparison.
  const unsigned char *p = ber.data();
  ASN1_VALUE *val = ASN1_item_d2i(nullptr, &p, static_cast<long>(ber.size()), enc_CACHED_it());
  ASSERT_NE(val, nullptr);
  unsigned char *out = nullptr;
  ASSERT_EQ(ASN1_item_i2d(val, &out, enc_CACHED_it()), static_cast<int>(ber.size()));
  EXPECT_EQ(to_hex(out, ber.size()), to_hex(ber.data(), ber.size()));
  CRYPTO_free(out, nullptr, 0);

  reinterpret_cast<EncCached *>(val)->enc.modified = 1;
  out = nullptr;
  ASSERT_EQ(ASN1_item_i2d(val, &out, enc_CACHED_it()), 5);
  EXPECT_EQ(to_hex(out, 5), "30 03 04 01 AA");
  CRYPTO_free(out, nullptr, 0);
  // This value was created by the decoder and not by an EncValues, so the test frees it.
  ASN1_item_free(val, enc_CACHED_it());
}

// ---- callbacks ----

struct CallbackCase {
  const char *what;
  const ASN1_ITEM *(*item)(void);
  int32_t selector;     // for the CHOICE item
  int failing_op;       // operation returning 0, -1 for none
  const char *measure;  // operations of the measuring pass, separated by ' '
  const char *write;    // operations of the writing pass (given cursor)
  int result;           // of the writing pass; the measured length when > 0
};

// The operations "6" and "7" become "6 7", and an empty log gives an empty string.
std::string joined(const std::vector<std::string> &ops) {
  std::string s;
  for (const auto &op : ops) s += (s.empty() ? "" : " ") + op;
  return s;
}

class Callbacks : public ::testing::TestWithParam<CallbackCase> {
 protected:
  // The log and the forced results live outside the fixture, so they would carry over into the
  // next test.
  void TearDown() override { enc_callback_reset(); }
};

TEST_P(Callbacks, RunAroundTheEncoding) {
  const CallbackCase &c = GetParam();
  EncValues v;
  const ASN1_VALUE *val;
  if (c.item == enc_CHOICE_it) {
    val = choice(c.selector)(v);
  } else {
    auto *r = v.record<EncCallbacks>();
    r->a = v.octet({0xAA});
    val = as_value(r);
  }
  // The reset comes before the forced result is set; the other way round it would wipe it.
  enc_callback_reset();
  if (c.failing_op >= 0) enc_callback_result(c.failing_op, 0);
  const int measured = ASN1_item_i2d(val, nullptr, c.item());
  EXPECT_EQ(joined(enc_callback_log()), c.measure);
  // Emptied between the passes so that each pass is compared on its own.
  enc_callback_log().clear();
  unsigned char buf[16];
  unsigned char *p = buf;
  EXPECT_EQ(ASN1_item_i2d(val, &p, c.item()), c.result);
  EXPECT_EQ(joined(enc_callback_log()), c.write);
  // When post refuses, the measuring pass has logged only 6. It never reaches the refusal, so its
  // result is not compared with the 0 of the writing pass.
  if (c.result > 0) {
    EXPECT_EQ(measured, c.result);
  }
  enc_callback_log().clear();
  unsigned char *alloc = nullptr;
  EXPECT_EQ(ASN1_item_i2d(val, &alloc, c.item()), c.result);
  // A refusing post runs after the bytes are written, and even then no buffer may be handed to the
  // caller.
  EXPECT_EQ(alloc != nullptr, c.result > 0);
  CRYPTO_free(alloc, nullptr, 0);
}

// In the logs 6 is the pre operation, 7 the post operation, and a leading c marks the constant
// form. Measuring the sequence runs only 6. The choice runs 7 only when nothing is selected, so a
// refusing post can be tried only with selector -1.
INSTANTIATE_TEST_SUITE_P(
    Encoder, Callbacks,
    ::testing::Values(
        CallbackCase{"plain", enc_CALLBACKS_it, 0, -1, "6", "6 7", 5},
        CallbackCase{"constant form", enc_CONST_CALLBACKS_it, 0, -1, "c6", "c6 c7", 5},
        CallbackCase{"pre refuses", enc_CALLBACKS_it, 0, ASN1_OP_I2D_PRE, "6", "6", 0},
        CallbackCase{"post refuses", enc_CALLBACKS_it, 0, ASN1_OP_I2D_POST, "6", "6 7", 0},
        CallbackCase{"choice alternative: no post", enc_CHOICE_it, 1, -1, "6", "6", 3},
        CallbackCase{"choice without selection", enc_CHOICE_it, -1, -1, "6 7", "6 7", 0},
        CallbackCase{"choice pre refuses", enc_CHOICE_it, 1, ASN1_OP_I2D_PRE, "6", "6", 0},
        CallbackCase{"choice post refuses", enc_CHOICE_it, -1, ASN1_OP_I2D_POST, "6 7", "6 7", 0}),
    enc_case_name_of<::testing::TestParamInfo<CallbackCase>>);

}  // namespace
