// Decoder behaviour that a table of inputs cannot show: limits that need
// generated input, the header cache, callbacks and the cached encoding,
// reuse of existing values, and the entry points' own checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "dec_items.h"
#include "dec_render.h"
#include "tests/support/err_records.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes tlv(unsigned char tag, const Bytes &content) {
  Bytes out;
  out.push_back(tag);
  out.push_back(static_cast<unsigned char>(content.size()));
  for (unsigned char b : content) out.push_back(b);
  return out;
}

// `levels` SEQUENCEs of NEST around an INTEGER: its deepest item lies at
// level levels + 1.
Bytes nest_around_integer(int levels) {
  Bytes v = {0x02, 0x01, 0x05};
  for (int i = 0; i < levels; i++) v = tlv(0x30, v);
  return v;
}

ASN1_VALUE *decode(const Bytes &in, const ASN1_ITEM *it, ASN1_VALUE **slot = nullptr) {
  const unsigned char *p = in.data();
  return ASN1_item_d2i(slot, &p, static_cast<long>(in.size()), it);
}

TEST(DecodeLimits, ItemsNestThirtyDeep) {
  struct Case {
    int levels;
    bool ok;
  };
  for (const Case c : {Case{29, true}, Case{30, false}}) {
    SCOPED_TRACE(c.levels);
    ERR_clear_error();
    ASN1_VALUE *v = decode(nest_around_integer(c.levels), NEST_it());
    EXPECT_EQ(v != nullptr, c.ok);
    // The queue keeps only the newest records of so deep a failure.
    const auto errs = qtest::drain_errors();
    if (c.ok) {
      EXPECT_TRUE(errs.empty());
    } else {
      ASSERT_FALSE(errs.empty());
      EXPECT_EQ(errs.back().data, "Field=inner, Type=NEST");
    }
    ASN1_item_free(v, NEST_it());
  }
  // Thirty SEQUENCEs with nothing inside: the deepest item is at level 30.
  Bytes empty = {0x30, 0x00};
  for (int i = 1; i < 30; i++) empty = tlv(0x30, empty);
  ASN1_VALUE *v = decode(empty, NEST_it());
  EXPECT_NE(v, nullptr);
  ASN1_item_free(v, NEST_it());
}

// The limit itself, at the depth the item is entered with.
TEST(DecodeLimits, ItemBeyondLevelThirtyIsTooDeep) {
  struct Case {
    int depth;
    int ret;
  };
  const Bytes in = {0x02, 0x01, 0x05};
  for (const Case c : {Case{29, 1}, Case{30, 0}}) {
    SCOPED_TRACE(c.depth);
    ERR_clear_error();
    ASN1_VALUE *v = nullptr;
    const unsigned char *p = in.data();
    EXPECT_EQ(asn1_item_embed_d2i(&v, &p, 3, ASN1_INTEGER_it(), -1, 0, 0, nullptr, c.depth,
                                  nullptr, nullptr),
              c.ret);
    const auto errs = qtest::drain_errors();
    if (c.ret == 0) {
      ASSERT_EQ(errs.size(), 1u);
      EXPECT_EQ(ERR_GET_REASON(errs[0].code), 201);
      EXPECT_EQ(errs[0].data, "Type=ASN1_INTEGER");
    } else {
      EXPECT_TRUE(errs.empty());
    }
    ASN1_item_ex_free(&v, ASN1_INTEGER_it());
  }
}

TEST(DecodeLimits, EndMarkerCounterSkipsDeepIndefiniteValues) {
  // An ANY holding indefinite SEQUENCEs nested far beyond the item limit is
  // skipped whole by counting its end markers.
  Bytes in;
  for (int i = 0; i < 200; i++) {
    in.push_back(0x30);
    in.push_back(0x80);
  }
  in.resize(800, 0x00);
  ERR_clear_error();
  ASN1_VALUE *v = decode(in, ASN1_ANY_it());
  ASSERT_NE(v, nullptr);
  const auto *t = reinterpret_cast<ASN1_TYPE *>(v);
  EXPECT_EQ(t->type, V_ASN1_SEQUENCE);
  EXPECT_EQ(t->value.sequence->length, 800);
  ASN1_item_free(v, ASN1_ANY_it());
}

// A header that did not match an OPTIONAL field is served again from the
// cache at the same position, and a match or a failure empties the cache.
TEST(DecodeHeaderCache, MismatchKeepsHeaderForTheNextField) {
  Bytes in = {0x81, 0x01, 0x05};
  ASN1_TLC ctx{};
  const unsigned char *p = in.data();
  long len = 0;
  EXPECT_EQ(asn1_check_tlen(&len, nullptr, nullptr, nullptr, nullptr, &p, 3, 0, 0x80, 1, &ctx),
            -1);
  EXPECT_EQ(p, in.data());
  EXPECT_EQ(ctx.valid, 1);

  // The cached header is used even though the byte behind it changed.
  in[0] = 0x82;
  EXPECT_EQ(asn1_check_tlen(&len, nullptr, nullptr, nullptr, nullptr, &p, 3, 1, 0x80, 1, &ctx), 1);
  EXPECT_EQ(p, in.data() + 2);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(ctx.valid, 0);

  // Now read afresh: tag 2 is not the expected 1.
  ERR_clear_error();
  p = in.data();
  EXPECT_EQ(asn1_check_tlen(&len, nullptr, nullptr, nullptr, nullptr, &p, 3, 1, 0x80, 0, &ctx), 0);
  EXPECT_EQ(ctx.valid, 0);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 168);
}

// The template walk itself re-reads a cached header only under the length
// it was read with; a reader of its own (an extern item's decoder) may come
// back to the same position within a narrower bound, and the header must
// fit that bound as a fresh read would have to.
TEST(DecodeHeaderCache, CachedHeaderMustFitTheLengthOfTheNextRead) {
  const Bytes in = {0x81, 0x02, 0x05, 0x06};
  struct Case {
    const char *what;
    long len;
  } cases[] = {
      {"content past the bound", 3},
      {"header past the bound", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    ASN1_TLC ctx{};
    const unsigned char *p = in.data();
    long len = 0;
    ASSERT_EQ(asn1_check_tlen(&len, nullptr, nullptr, nullptr, nullptr, &p, 4, 0, 0x80, 1, &ctx),
              -1);
    ASSERT_EQ(ctx.valid, 1);
    EXPECT_EQ(asn1_check_tlen(&len, nullptr, nullptr, nullptr, nullptr, &p, c.len, 1, 0x80, 1,
                              &ctx),
              0);
    EXPECT_EQ(p, in.data());
    EXPECT_EQ(ctx.valid, 0);
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), 155);
  }
}

TEST(DecodeCallbacks, SequenceCallsPreAndPostAndKeepsItsEncoding) {
  struct Case {
    const char *what;
    Bytes in;
  };
  for (const Case &c : {Case{"definite", {0x30, 0x03, 0x02, 0x01, 0x05}},
                        Case{"indefinite", {0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00}}}) {
    SCOPED_TRACE(c.what);
    dec_logged_ops.clear();
    dec_logged_refuse = -1;
    ASN1_VALUE *v = decode(c.in, LOGGED_it());
    ASSERT_NE(v, nullptr);
    std::vector<int> decode_ops;
    for (int op : dec_logged_ops)
      if (op == ASN1_OP_D2I_PRE || op == ASN1_OP_D2I_POST) decode_ops.push_back(op);
    EXPECT_EQ(decode_ops, (std::vector<int>{ASN1_OP_D2I_PRE, ASN1_OP_D2I_POST}));
    const auto *rec = reinterpret_cast<DecLogged *>(v);
    ASSERT_EQ(rec->enc.len, static_cast<int32_t>(c.in.size()));
    EXPECT_EQ(std::memcmp(rec->enc.enc, c.in.data(), c.in.size()), 0);
    EXPECT_EQ(rec->enc.modified, 0);
    ASN1_item_free(v, LOGGED_it());
  }
}

TEST(DecodeCallbacks, RefusingCallbackFailsTheDecode) {
  for (int op : {ASN1_OP_D2I_PRE, ASN1_OP_D2I_POST}) {
    SCOPED_TRACE(op);
    dec_logged_refuse = op;
    ERR_clear_error();
    EXPECT_EQ(decode({0x30, 0x03, 0x02, 0x01, 0x05}, LOGGED_it()), nullptr);
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), 100);
    EXPECT_EQ(errs[0].data, "Type=LOGGED");
  }
  dec_logged_refuse = -1;
}

// Decoding into a value that holds something else: what it held is
// released (the sanitizer sees leaks) and the new contents are in place.
TEST(DecodeReuse, ExistingValuesTakeNewContents) {
  struct Case {
    const char *item;
    Bytes first, second;
    const char *value;
  };
  const Case cases[] = {
      {"CHOICE", {0x80, 0x02, 0x41, 0x42}, {0x02, 0x01, 0x05}, "<d.i=2:05>"},
      {"CHOICE",
       {0xa1, 0x05, 0x30, 0x03, 0x01, 0x01, 0x00},
       {0x80, 0x01, 0x41},
       "<d.os=4:41>"},
      {"SETS",
       {0x30, 0x0b, 0x31, 0x09, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02, 0x02, 0x01, 0x03},
       {0x30, 0x05, 0x31, 0x03, 0x02, 0x01, 0x09},
       "{set=[2:09],seq=-}"},
      // The field an old selector chose is released before the new one is
      // read, so a NULL marker is never taken for an ANY and back.
      {"ALG",
       {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00},
       {0x30, 0x08, 0x06, 0x03, 0x2a, 0x03, 0x04, 0x02, 0x01, 0x05},
       "{algorithm=O:2a0304,parameter=ANY(2:05)}"},
      {"ALG",
       {0x30, 0x08, 0x06, 0x03, 0x2a, 0x03, 0x04, 0x02, 0x01, 0x05},
       {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00},
       "{algorithm=O:2a864886f70d010101,parameter=NULL}"},
      {"ASN1_ANY", {0x04, 0x01, 0x41}, {0x06, 0x03, 0x2a, 0x03, 0x04}, "ANY(O:2a0304)"},
      {"ASN1_ANY", {0x06, 0x03, 0x2a, 0x03, 0x04}, {0x01, 0x01, 0xff}, "ANY(1:255)"},
      {"DIRECTORYSTRING", {0x13, 0x01, 0x41}, {0x1e, 0x02, 0x00, 0x42}, "30:0042"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.value);
    const ASN1_ITEM *it = dec_item(c.item);
    ASN1_VALUE *v = decode(c.first, it);
    ASSERT_NE(v, nullptr);
    ASN1_VALUE *same = v;
    EXPECT_EQ(decode(c.second, it, &v), same);
    EXPECT_EQ(dec_render(&v, it), c.value);
    ASN1_item_free(v, it);
  }
}

TEST(DecodeEntry, MissingArgumentsAreRefused) {
  const unsigned char in[] = {0x02, 0x01, 0x05};
  const unsigned char *p = in;
  const unsigned char *none = nullptr;
  ASN1_VALUE *v = nullptr;
  struct Case {
    const char *what;
    ASN1_VALUE **pval;
    const unsigned char **in;
    const ASN1_ITEM *it;
  };
  const Case cases[] = {
      {"no value slot", nullptr, &p, ASN1_INTEGER_it()},
      {"no item", &v, &p, nullptr},
      {"no cursor", &v, nullptr, ASN1_INTEGER_it()},
      {"empty cursor", &v, &none, ASN1_INTEGER_it()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    EXPECT_EQ(ASN1_item_ex_d2i(c.pval, c.in, 3, c.it, -1, 0, 0, nullptr), 0);
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].code & ERR_REASON_MASK, static_cast<uint32_t>(ERR_R_PASSED_NULL_PARAMETER) & ERR_REASON_MASK);
  }
  EXPECT_EQ(p, in);
}

// An OPTIONAL value whose tag does not match is absent: -1, nothing
// consumed, nothing recorded, the slot left empty.
TEST(DecodeEntry, AbsentOptionalValues) {
  struct Case {
    const char *item;
    Bytes in;
  };
  const Case cases[] = {
      {"PAIR", {0x02, 0x01, 0x05}},
      {"ASN1_INTEGER", {0x04, 0x01, 0x05}},
      {"CHOICE", {0x01, 0x01, 0xff}},
      {"DIRECTORYSTRING", {0x16, 0x01, 0x41}},
      {"DIRECTORYSTRING", {0x80, 0x01, 0x41}},
      {"EXT", {0x31, 0x00}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    ERR_clear_error();
    ASN1_VALUE *v = nullptr;
    const unsigned char *p = c.in.data();
    ASN1_TLC ctx{};
    EXPECT_EQ(ASN1_item_ex_d2i(&v, &p, static_cast<long>(c.in.size()), dec_item(c.item), -1, 0, 1,
                               &ctx),
              -1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(p, c.in.data());
    EXPECT_TRUE(qtest::drain_errors().empty());
  }
}

TEST(DecodeEntry, ExtendedEntryDecodesLikeThePlainOne) {
  const Bytes in = {0x30, 0x06, 0x81, 0x01, 0x05, 0x01, 0x01, 0xff};
  const unsigned char *p = in.data();
  ASN1_VALUE *v = ASN1_item_d2i_ex(nullptr, &p, static_cast<long>(in.size()), PAIR_it(), nullptr,
                                   "provider=default");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(dec_render(&v, PAIR_it()), "{a=-,b=2:05,flag=B:255}");
  ASN1_item_free(v, PAIR_it());
}

// Extern items decode themselves; the library context and property query
// reach their extended form.
TEST(DecodeEntry, ExternItemsDecodeThemselves) {
  const Bytes in = {0x30, 0x06, 0x81, 0x01, 0x05, 0x01, 0x01, 0xff};
  dec_ext_propq = nullptr;
  const unsigned char *p = in.data();
  ASN1_VALUE *v =
      ASN1_item_d2i_ex(nullptr, &p, static_cast<long>(in.size()), EXT_it(), nullptr, "fips=yes");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(dec_ext_propq, "fips=yes");
  EXPECT_EQ(dec_render(&v, PAIR_it()), "{a=-,b=2:05,flag=B:255}");
  EXPECT_EQ(p, in.data() + in.size());
  ASN1_item_free(v, EXT_it());

  ERR_clear_error();
  p = in.data();
  EXPECT_EQ(ASN1_item_d2i(nullptr, &p, 3, EXT_it()), nullptr);
  EXPECT_EQ(p, in.data());
  EXPECT_FALSE(qtest::drain_errors().empty());
}

TEST(TagBits, UniversalTagsMapToTheirMaskBits) {
  struct Case {
    int tag;
    unsigned long bit;
  };
  const Case cases[] = {
      {-1, 0},      {0, 0},       {1, 0},       {2, 0},       {3, 0x400},   {4, 0x200},
      {5, 0},       {6, 0},       {7, 0x1000},  {8, 0x1000},  {9, 0x1000},  {10, 0},
      {11, 0x1000}, {12, 0x2000}, {13, 0x1000}, {14, 0x1000}, {15, 0x1000}, {16, 0x10000},
      {17, 0},      {18, 0x1},    {19, 0x2},    {20, 0x4},    {21, 0x8},    {22, 0x10},
      {23, 0x4000}, {24, 0x8000}, {25, 0x20},   {26, 0x40},   {27, 0x80},   {28, 0x100},
      {29, 0x1000}, {30, 0x800},  {31, 0},      {0x7fffffff, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(ASN1_tag2bit(c.tag), c.bit) << c.tag;
}

}  // namespace
