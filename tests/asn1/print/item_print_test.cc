// The item printer over descriptors of its own: every kind of item, the
// print-context flags, callbacks and print functions, and a stream that
// fails part way through.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"
#include "tests/support/bio_sink.h"

namespace {

// Builds small C records with hand-written ASN.1 descriptors, prints them through ASN1_item_print
// and compares the text and the result code. Records come from ASN1_item_new or from DER that
// tlv(), cat() and sample_der() put together, and ItemPrint::keep() notes each with its descriptor
// so that TearDown can free it. ItemPrint::print() empties the sink, prints and returns whatever
// was written, even after a failure. The watched callback takes its answers from globals that a
// test sets before printing. The last tests cover the print and scan contexts alone.
struct Algor {
  ASN1_OBJECT *algorithm;
  ASN1_TYPE *parameter;
};

// critical is held by value, so its absence is the value -1 in the slot; the other members are
// pointers, and null means absent.
struct Sample {
  ASN1_INTEGER *version;
  ASN1_BOOLEAN critical;
  ASN1_OCTET_STRING *data;
  ASN1_BIT_STRING *bits;
  ASN1_UTF8STRING *label;
  KORVANE_STACK *numbers;
  KORVANE_STACK *names;
  ASN1_UTCTIME *when;
  ASN1_INTEGER *big;
  ASN1_ENUMERATED *neg;
};

// type is an index into kPickAlternatives, 0 for number and 1 for text, and value is the one slot
// both alternatives share.
struct Pick {
  int32_t type;
  ASN1_STRING *value;
};

struct Holder {
  ASN1_STRING inner;
};

// What value points to depends on the OID in type, so type has to be right whenever the record is
// printed or freed.
struct Typed {
  ASN1_OBJECT *type;
  ASN1_VALUE *value;
};

struct Watched {
  ASN1_INTEGER *n;
};

const ASN1_TEMPLATE kAlgorFields[] = {
    KRVN_ASN1_TT(0, 0, Algor, algorithm, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, Algor, parameter, ASN1_ANY),
};

// The order is that of the encoding and of the printed lines, so sample_der() has to write its
// elements in the same order.
const ASN1_TEMPLATE kSampleFields[] = {
    KRVN_ASN1_TT(0, 0, Sample, version, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, Sample, critical, ASN1_BOOLEAN),
    KRVN_ASN1_TT(0, 0, Sample, data, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, Sample, bits, ASN1_BIT_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, Sample, label, ASN1_UTF8STRING),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, Sample, numbers, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 0, Sample, names, ASN1_UTF8STRING),
    KRVN_ASN1_TT(0, 0, Sample, when, ASN1_UTCTIME),
    KRVN_ASN1_TT(0, 0, Sample, big, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, Sample, neg, ASN1_ENUMERATED),
};

const ASN1_TEMPLATE kPickAlternatives[] = {
    {0, 0, static_cast<uint32_t>(offsetof(Pick, value)), "number", ASN1_INTEGER_it},
    {0, 0, static_cast<uint32_t>(offsetof(Pick, value)), "text", ASN1_UTF8STRING_it},
};

// inner is the string record itself and not a pointer to one, which ASN1_TFLG_EMBED tells the
// library.
const ASN1_TEMPLATE kHolderFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, Holder, inner, ASN1_INTEGER),
};

const ASN1_ADB_TABLE kTypedTable[] = {
    {NID_rsaEncryption, {0, 0, static_cast<uint32_t>(offsetof(Typed, value)), "value", ASN1_NULL_it}},
};
// The offset says where the record keeps the deciding OID. The two null pointers at the end leave
// no fallback, so an OID outside the table gives value no description.
const ASN1_ADB kTypedAdb = {0, static_cast<uint32_t>(offsetof(Typed, type)), nullptr, kTypedTable, 1,
                            nullptr, nullptr};

// 1 lets the print go on and 0 makes it fail; 2 from the first call ends it early as a success.
int g_callback_pre = 1;
int g_callback_post = 1;
std::vector<int> g_callback_indents;

// The library also calls this for operations other than printing, such as making and freeing a
// record, and those get 1 so that they go ahead. They return before the cast because exarg is an
// ASN1_PRINT_ARG only for the two print operations.
int watched_callback(int op, ASN1_VALUE **, const ASN1_ITEM *, void *exarg) {
  if (op != ASN1_OP_PRINT_PRE && op != ASN1_OP_PRINT_POST) return 1;
  const auto *arg = static_cast<const ASN1_PRINT_ARG *>(exarg);
  g_callback_indents.push_back(arg->indent);
  return op == ASN1_OP_PRINT_PRE ? g_callback_pre : g_callback_post;
}

const ASN1_AUX kWatchedAux = {nullptr, 0, 0, 0, watched_callback, 0, nullptr};
const ASN1_TEMPLATE kWatchedFields[] = {
    KRVN_ASN1_TT(0, 0, Watched, n, ASN1_INTEGER),
};

// Returning 2 asks the printer to end the line itself: ExternTypes expects a newline that is not
// written here. Returning 0 reports a failed write.
int ext_print(BIO *out, const ASN1_VALUE **, int indent, const char *fname, const ASN1_PCTX *) {
  return BIO_printf(out, "EXT(%d,%s)", indent, fname) > 0 ? 2 : 0;
}
const ASN1_EXTERN_FUNCS kExtWithPrint = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         ext_print, nullptr, nullptr};
const ASN1_EXTERN_FUNCS kExtWithoutPrint = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr};

int prim_print_fails(BIO *, const ASN1_VALUE **, const ASN1_ITEM *, int, const ASN1_PCTX *) {
  return -1;
}
const ASN1_PRIMITIVE_FUNCS kFailingPrint = {nullptr, 0, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, prim_print_fails};

}  // namespace

// The general macro is used because the printed name, X509_ALGOR, differs from the item's own
// name; the expected texts begin with it.
KRVN_ASN1_ITEM_DEF(w1p_ALGOR, ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kAlgorFields,
                   KRVN_ASN1_COUNT(kAlgorFields), nullptr, (int32_t)sizeof(Algor), "X509_ALGOR")
KRVN_ASN1_SEQUENCE_ITEM(w1p_SAMPLE, Sample, kSampleFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(w1p_PICK, Pick, type, kPickAlternatives, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(w1p_HOLDER, Holder, kHolderFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(w1p_WATCHED, Watched, kWatchedFields, &kWatchedAux)
KRVN_ASN1_EXTERN_ITEM(w1p_EXT, &kExtWithPrint)
KRVN_ASN1_EXTERN_ITEM(w1p_EXT_PLAIN, &kExtWithoutPrint)
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(w1p_FAILING, V_ASN1_INTEGER, &kFailingPrint, 0)
KRVN_ASN1_ITEM_DEF(w1p_ODD, 3, 0, nullptr, 0, nullptr, 0, "w1p_ODD")

extern "C" const ASN1_ITEM *w1p_TYPED_ADB_it(void) {
  // A template can only name a function that returns an ASN1_ITEM, so the table travels under that
  // type. ASN1_TFLG_ADB_OID in kTypedFields tells the library to read it as an ASN1_ADB.
  return reinterpret_cast<const ASN1_ITEM *>(&kTypedAdb);
}

namespace {

const ASN1_TEMPLATE kTypedFields[] = {
    KRVN_ASN1_TT(0, 0, Typed, type, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, static_cast<uint32_t>(offsetof(Typed, value)), "value", w1p_TYPED_ADB_it},
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(w1p_TYPED, Typed, kTypedFields, nullptr)

namespace {

using qtest::SinkTest;

// Content under 0x80 bytes gets one length byte; longer content gets 0x81 and then a single byte
// of length, so content may be at most 255 bytes.
std::vector<unsigned char> tlv(unsigned char tag, const std::vector<unsigned char> &content) {
  std::vector<unsigned char> out{tag};
  if (content.size() < 0x80) {
    out.push_back(static_cast<unsigned char>(content.size()));
  } else {
    out.push_back(0x81);
    out.push_back(static_cast<unsigned char>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

std::vector<unsigned char> cat(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An absent field is an empty piece, which cat() joins in without effect. empty_numbers matters
// only together with with_numbers: it gives 30 00, a stack with no elements, as opposed to no
// stack at all. The BIT STRING content 04 f0 means four unused bits at the end of f0, and the
// ENUMERATED content fe is -2 in two's complement.
std::vector<unsigned char> sample_der(bool with_label, bool with_numbers, bool empty_numbers) {
  // 01 followed by sixteen zero bytes is 2 to the power 128, large enough to be printed in hex
  // where version prints in decimal.
  std::vector<unsigned char> big(17, 0x00);
  big[0] = 0x01;
  std::vector<unsigned char> numbers;
  if (with_numbers)
    numbers = empty_numbers ? tlv(0x30, {}) : tlv(0x30, cat({tlv(0x02, {0x05}), tlv(0x02, {0x07})}));
  return tlv(0x30, cat({tlv(0x02, {0x03}), tlv(0x01, {0xff}), tlv(0x04, {0x01, 0x02, 0x03}),
                        tlv(0x03, {0x04, 0xf0}),
                        with_label ? tlv(0x0c, {'h', 'i'}) : std::vector<unsigned char>{}, numbers,
                        tlv(0x31, tlv(0x0c, {'a'})),
                        tlv(0x17, {'2', '5', '0', '1', '0', '2', '0', '3', '0', '4', '0', '5', 'Z'}),
                        tlv(0x02, big), tlv(0x0a, {0xfe})}));
}

ASN1_VALUE *decode(const std::vector<unsigned char> &der, const ASN1_ITEM *it) {
  const unsigned char *p = der.data();
  return ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
}

class ItemPrint : public SinkTest {
 protected:
  // Each value is freed through the descriptor it was kept with, so a test that puts a record into
  // a broken state has to mend it before it ends. pctx_ is still null if flags() was never called.
  void TearDown() override {
    for (auto &v : values_) ASN1_item_free(v.first, v.second);
    ASN1_PCTX_free(pctx_);
    SinkTest::TearDown();
  }

  ASN1_VALUE *keep(ASN1_VALUE *v, const ASN1_ITEM *it) {
    EXPECT_NE(v, nullptr);
    if (v != nullptr) values_.push_back({v, it});
    return v;
  }

  // One context serves the whole test. Each call overwrites its flags, so a pointer from an
  // earlier call sees the new ones too.
  const ASN1_PCTX *flags(unsigned long f) {
    if (pctx_ == nullptr) pctx_ = ASN1_PCTX_new();
    ASN1_PCTX_set_flags(pctx_, f);
    return pctx_;
  }

  // An X509_ALGOR-shaped value: rsaEncryption with the given parameter.
  ASN1_VALUE *algor(ASN1_TYPE *parameter) {
    // The record owns parameter from here on and frees it in TearDown; null leaves the optional
    // field absent.
    auto *a = reinterpret_cast<Algor *>(keep(ASN1_item_new(w1p_ALGOR_it()), w1p_ALGOR_it()));
    a->algorithm = OBJ_nid2obj(NID_rsaEncryption);
    a->parameter = parameter;
    return reinterpret_cast<ASN1_VALUE *>(a);
  }

  std::string print(const ASN1_VALUE *v, const ASN1_ITEM *it, const ASN1_PCTX *pctx,
                    int indent = 0, int expect = 1) {
    reset();
    EXPECT_EQ(ASN1_item_print(bio_, v, indent, it, pctx), expect);
    return sink_.got;
  }

  std::vector<std::pair<ASN1_VALUE *, const ASN1_ITEM *>> values_;
  ASN1_PCTX *pctx_ = nullptr;
};

ASN1_TYPE *any_null() {
  ASN1_TYPE *t = ASN1_TYPE_new();
  ASN1_TYPE_set(t, V_ASN1_NULL, nullptr);
  return t;
}

ASN1_TYPE *any_integer(long v) {
  ASN1_TYPE *t = ASN1_TYPE_new();
  ASN1_INTEGER *i = ASN1_INTEGER_new();
  ASN1_INTEGER_set(i, v);
  // ASN1_TYPE_set takes over the integer, so it is not freed here.
  ASN1_TYPE_set(t, V_ASN1_INTEGER, i);
  return t;
}

TEST_F(ItemPrint, AlgorithmIdentifierUnderEachContextFlag) {
  struct Case {
    const char *what;
    bool default_context;
    unsigned long flags;
    bool with_parameter;
    const char *text;
  };
  // A null context is not the same as a context with no flags: the default marks a missing
  // parameter as absent, while flags of 0 leave its line out. Dropping the structure name does not
  // move the fields back; they stay at indent 2.
  const Case cases[] = {
      {"default context", true, 0, true,
       "X509_ALGOR: \n"
       "  algorithm: rsaEncryption (1.2.840.113549.1.1.1)\n"
       "  parameter: NULL\n"},
      {"braces", false, ASN1_PCTX_FLAGS_SHOW_SEQUENCE, true,
       "X509_ALGOR:  {\n"
       "  algorithm: rsaEncryption (1.2.840.113549.1.1.1)\n"
       "  parameter: NULL\n"
       "}\n"},
      {"absent shown", true, 0, false,
       "X509_ALGOR: \n"
       "  algorithm: rsaEncryption (1.2.840.113549.1.1.1)\n"
       "  parameter: <ABSENT>\n"},
      {"absent hidden", false, 0, false,
       "X509_ALGOR: \n"
       "  algorithm: rsaEncryption (1.2.840.113549.1.1.1)\n"},
      {"no field names", false, ASN1_PCTX_FLAGS_NO_FIELD_NAME, true,
       "X509_ALGOR: \n"
       "  rsaEncryption (1.2.840.113549.1.1.1)\n"
       "  NULL\n"},
      {"no structure name", false, ASN1_PCTX_FLAGS_NO_STRUCT_NAME, true,
       "  algorithm: rsaEncryption (1.2.840.113549.1.1.1)\n"
       "  parameter: NULL\n"},
      {"field structure names", false, ASN1_PCTX_FLAGS_SHOW_FIELD_STRUCT_NAME, true,
       "X509_ALGOR: \n"
       "  algorithm (ASN1_OBJECT): rsaEncryption (1.2.840.113549.1.1.1)\n"
       "  parameter (ASN1_ANY): NULL\n"},
      {"type names", false, ASN1_PCTX_FLAGS_SHOW_TYPE, true,
       "X509_ALGOR: \n"
       "  algorithm: OBJECT:rsaEncryption (1.2.840.113549.1.1.1)\n"
       "  parameter: NULL\n"},
  };
  for (const Case &c : cases) {
    const ASN1_VALUE *v = algor(c.with_parameter ? any_null() : nullptr);
    EXPECT_EQ(print(v, w1p_ALGOR_it(), c.default_context ? nullptr : flags(c.flags)), c.text)
        << c.what;
  }
}

TEST_F(ItemPrint, AnyShowsItsTypeNameUnlessAsked) {
  const ASN1_VALUE *v = algor(any_integer(5));
  EXPECT_EQ(print(v, w1p_ALGOR_it(), nullptr),
            "X509_ALGOR: \n  algorithm: rsaEncryption (1.2.840.113549.1.1.1)\n"
            "  parameter: INTEGER:5\n");
  EXPECT_EQ(print(v, w1p_ALGOR_it(), flags(ASN1_PCTX_FLAGS_NO_ANY_TYPE)),
            "X509_ALGOR: \n  algorithm: rsaEncryption (1.2.840.113549.1.1.1)\n"
            "  parameter: 5\n");
}

// An ANY can carry a type word with no value behind it; the printer must
// not take the missing value for a string of that type.
TEST_F(ItemPrint, AnyWithTypeButNoValueIsAbsent) {
  struct Case {
    int type;
    const char *type_name;
  };
  const Case cases[] = {
      {V_ASN1_INTEGER, "INTEGER"},
      {V_ASN1_OCTET_STRING, "OCTET STRING"},
      {V_ASN1_OBJECT, "OBJECT"},
      {V_ASN1_UTCTIME, "UTCTIME"},
      {V_ASN1_SEQUENCE, "SEQUENCE"},
  };
  const std::string head = "X509_ALGOR: \n  algorithm: rsaEncryption (1.2.840.113549.1.1.1)\n";
  for (const Case &c : cases) {
    ASN1_TYPE *t = ASN1_TYPE_new();
    // A null value leaves the type word in place with nothing behind it. The types listed differ
    // in how their content is printed, and each has to come out as absent.
    ASN1_TYPE_set(t, c.type, nullptr);
    const ASN1_VALUE *v = algor(t);
    EXPECT_EQ(print(v, w1p_ALGOR_it(), nullptr),
              head + "  parameter: " + c.type_name + ":<ABSENT>\n");
    EXPECT_EQ(print(v, w1p_ALGOR_it(), flags(ASN1_PCTX_FLAGS_NO_ANY_TYPE)),
              head + "  parameter: <ABSENT>\n");
  }
}

TEST_F(ItemPrint, ObjectWithoutNameShowsOnlyItsNumbers) {
  auto *a = reinterpret_cast<Algor *>(algor(nullptr));
  // This OID has no registered name, so the name part is empty and two spaces stand before the
  // brackets.
  a->algorithm = OBJ_txt2obj("1.2.3.4", 1);
  EXPECT_EQ(print(reinterpret_cast<ASN1_VALUE *>(a), w1p_ALGOR_it(), flags(0)),
            "X509_ALGOR: \n  algorithm:  (1.2.3.4)\n");
}

TEST_F(ItemPrint, EveryPrimitiveKindAndStacks) {
  const ASN1_VALUE *v = keep(decode(sample_der(true, true, false), w1p_SAMPLE_it()), w1p_SAMPLE_it());
  ASSERT_NE(v, nullptr);
  // A blank line stands between two stack elements but not after the last. The dumps start on a
  // line of their own, two columns deeper than the field name.
  EXPECT_EQ(print(v, w1p_SAMPLE_it(), nullptr),
            "w1p_SAMPLE: \n"
            "  version: 3\n"
            "  critical: TRUE\n"
            "  data: \n"
            "    0000 - 01 02 03                                          ...\n"
            "  bits:  (4 unused bits)\n"
            "    0000 - f0                                                .\n"
            "  label: hi\n"
            "  numbers:\n"
            "    5\n"
            "\n"
            "    7\n"
            "  names:\n"
            "    a\n"
            "  when: Jan  2 03:04:05 2025 GMT\n"
            "  big: 0x0100000000000000000000000000000000\n"
            "  neg: -2\n");
}

TEST_F(ItemPrint, StackFormsUnderTheContextFlags) {
  struct Case {
    const char *what;
    bool with_numbers, empty_numbers;
    unsigned long flags;
    const char *numbers_text;
  };
  // Absent and empty differ in the encoding: no element at all against 30 00.
  // ASN1_PCTX_FLAGS_SHOW_SSOF writes the kind and an opening brace, and the closing brace is
  // expected when ASN1_PCTX_FLAGS_SHOW_SEQUENCE is set as well.
  const Case cases[] = {
      {"absent stack", false, false, ASN1_PCTX_FLAGS_SHOW_ABSENT, "  numbers:\n    <ABSENT>\n"},
      {"empty stack", true, true, ASN1_PCTX_FLAGS_SHOW_ABSENT, "  numbers:\n    <EMPTY>\n"},
      {"named kind", true, false, ASN1_PCTX_FLAGS_SHOW_SSOF,
       "  SEQUENCE OF numbers {\n    5\n\n    7\n"},
      {"named kind with braces", true, false,
       ASN1_PCTX_FLAGS_SHOW_SSOF | ASN1_PCTX_FLAGS_SHOW_SEQUENCE,
       "  SEQUENCE OF numbers {\n    5\n\n    7\n  }\n"},
  };
  for (const Case &c : cases) {
    const ASN1_VALUE *v = keep(decode(sample_der(false, c.with_numbers, c.empty_numbers), w1p_SAMPLE_it()),
                               w1p_SAMPLE_it());
    ASSERT_NE(v, nullptr) << c.what;
    const std::string text = print(v, w1p_SAMPLE_it(), flags(c.flags));
    EXPECT_NE(text.find(c.numbers_text), std::string::npos) << c.what << "\n" << text;
  }
  const ASN1_VALUE *v = keep(decode(sample_der(false, true, false), w1p_SAMPLE_it()), w1p_SAMPLE_it());
  const std::string text = print(v, w1p_SAMPLE_it(), flags(ASN1_PCTX_FLAGS_SHOW_SSOF));
  EXPECT_NE(text.find("  SET OF names {\n    a\n"), std::string::npos) << text;
  // label is absent here and ASN1_PCTX_FLAGS_SHOW_ABSENT is not set, so not even its name may
  // appear.
  EXPECT_EQ(text.find("label"), std::string::npos) << text;
}

TEST_F(ItemPrint, TypeNamesBeforePrimitives) {
  const ASN1_VALUE *v = keep(decode(sample_der(true, false, false), w1p_SAMPLE_it()), w1p_SAMPLE_it());
  const std::string text = print(v, w1p_SAMPLE_it(), flags(ASN1_PCTX_FLAGS_SHOW_TYPE));
  for (const char *line : {"  version: INTEGER:3\n", "  critical: BOOLEAN:TRUE\n",
                           "  data: OCTET STRING:\n", "  bits: BIT STRING: (4 unused bits)\n",
                           "  label: UTF8STRING:hi\n", "  neg: ENUMERATED:-2\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(ItemPrint, WholeEncodingsAreDumped) {
  ASN1_STRING *seq = ASN1_STRING_type_new(V_ASN1_SEQUENCE);
  const unsigned char der[] = {0x30, 0x03, 0x02, 0x01, 0x05};
  // A string of type SEQUENCE holds the complete encoding, header included, and the dump walks it:
  // 30 03 at offset 0, then the INTEGER 02 01 05 at offset 2.
  ASN1_STRING_set(seq, der, sizeof der);
  EXPECT_EQ(print(reinterpret_cast<ASN1_VALUE *>(seq), ASN1_SEQUENCE_it(), nullptr),
            "ASN1_SEQUENCE: \n"
            "    0:d=0  hl=2 l=   3 cons: SEQUENCE          \n"
            "    2:d=1  hl=2 l=   1 prim: INTEGER           :05\n");
  // A dump that finds no valid encoding fails the print.
  ASN1_STRING_set(seq, der, 3);
  // What is left is 30 03 02: the header promises three bytes and one is there.
  print(reinterpret_cast<ASN1_VALUE *>(seq), ASN1_SEQUENCE_it(), nullptr, 0, 0);
  ASN1_STRING_free(seq);
}

TEST_F(ItemPrint, InvalidTimeFailsThePrint) {
  ASN1_STRING *t = ASN1_STRING_type_new(V_ASN1_UTCTIME);
  ASN1_STRING_set(t, "not a time", -1);
  const std::string text = print(reinterpret_cast<ASN1_VALUE *>(t), ASN1_UTCTIME_it(), nullptr, 0, 0);
  EXPECT_EQ(text.rfind("ASN1_UTCTIME: ", 0), 0u) << text;
  ASN1_STRING_free(t);
}

TEST_F(ItemPrint, BooleanFallsBackToTheItemDefault) {
  struct Case {
    const ASN1_ITEM *it;
    int32_t value;
    const char *text;
  };
  // -1 stands for an absent BOOLEAN. The plain item has no default and says so, while the other
  // two print theirs, TRUE or FALSE. 0xff shows that a nonzero value other than 1 counts as TRUE.
  const Case cases[] = {
      {ASN1_BOOLEAN_it(), -1, "ASN1_BOOLEAN: BOOL ABSENT\n"},
      {ASN1_TBOOLEAN_it(), -1, "ASN1_TBOOLEAN: TRUE\n"},
      {ASN1_FBOOLEAN_it(), -1, "ASN1_FBOOLEAN: FALSE\n"},
      {ASN1_BOOLEAN_it(), 0, "ASN1_BOOLEAN: FALSE\n"},
      {ASN1_BOOLEAN_it(), 0xff, "ASN1_BOOLEAN: TRUE\n"},
  };
  for (const Case &c : cases) {
    // The slot of a BOOLEAN holds the value itself.
    ASN1_VALUE *slot = nullptr;
    // The four bytes go to the start of the pointer variable, where the printer reads them back as
    // a 32-bit value. slot is therefore not a real address and must not be followed.
    std::memcpy(&slot, &c.value, sizeof c.value);
    EXPECT_EQ(print(slot, c.it, nullptr), c.text) << c.value;
  }
}

TEST_F(ItemPrint, ChoiceSelectors) {
  auto *p = reinterpret_cast<Pick *>(keep(ASN1_item_new(w1p_PICK_it()), w1p_PICK_it()));
  p->type = 1;
  p->value = ASN1_UTF8STRING_new();
  ASN1_STRING_set(p->value, "x", 1);
  const ASN1_VALUE *v = reinterpret_cast<ASN1_VALUE *>(p);
  // A CHOICE prints as the alternative it holds, so no w1p_PICK heading comes first.
  EXPECT_EQ(print(v, w1p_PICK_it(), nullptr), "text: x\n");
  // Two alternatives make 0 and 1 valid, so these are the nearest values on either side. The bad
  // selector is reported in the text while the print still returns 1.
  for (int32_t bad : {-1, 2}) {
    p->type = bad;
    EXPECT_EQ(print(v, w1p_PICK_it(), nullptr),
              "ERROR: selector [" + std::to_string(bad) + "] invalid\n");
  }
  // TearDown frees the record by way of type, which has to name the alternative that value really
  // holds.
  p->type = 1;
}

TEST_F(ItemPrint, EmbeddedFieldIsTheRecordItself) {
  auto *h = reinterpret_cast<Holder *>(keep(ASN1_item_new(w1p_HOLDER_it()), w1p_HOLDER_it()));
  ASN1_INTEGER_set(&h->inner, 9);
  EXPECT_EQ(print(reinterpret_cast<ASN1_VALUE *>(h), w1p_HOLDER_it(), nullptr),
            "w1p_HOLDER: \n  inner: 9\n");
}

TEST_F(ItemPrint, ExternTypes) {
  int dummy = 0;
  const auto *v = reinterpret_cast<const ASN1_VALUE *>(&dummy);
  EXPECT_EQ(print(v, w1p_EXT_it(), nullptr, 3), "   w1p_EXT: EXT(3,)\n");
  EXPECT_EQ(print(v, w1p_EXT_PLAIN_it(), nullptr), "w1p_EXT_PLAIN: :EXTERNAL TYPE w1p_EXT_PLAIN\n");
  // The general line for a type without a print function hangs on the structure name, so nothing
  // is printed and the result is still 1.
  EXPECT_EQ(print(v, w1p_EXT_PLAIN_it(), flags(ASN1_PCTX_FLAGS_NO_STRUCT_NAME)), "");
}

TEST_F(ItemPrint, PrintCallbacks) {
  auto *w = reinterpret_cast<Watched *>(keep(ASN1_item_new(w1p_WATCHED_it()), w1p_WATCHED_it()));
  ASSERT_NE(w->n, nullptr) << "a field that is not optional comes with the record";
  ASN1_INTEGER_set(w->n, 1);
  const ASN1_VALUE *v = reinterpret_cast<ASN1_VALUE *>(w);
  struct Case {
    int pre, post, result;
    const char *text;
    std::vector<int> indents;
  };
  // Pre 1 prints the fields and then calls post, so two indents are recorded. Pre 2 stops after
  // the name and succeeds, pre 0 stops there and fails, and in both post is not reached. Post 0
  // fails a print whose text is already complete. The callback sees the record's indent, 2, not
  // the 4 of its fields.
  const Case cases[] = {
      {1, 1, 1, "  w1p_WATCHED: \n    n: 1\n", {2, 2}},
      {2, 1, 1, "  w1p_WATCHED: \n", {2}},
      {0, 1, 0, "  w1p_WATCHED: \n", {2}},
      {1, 0, 0, "  w1p_WATCHED: \n    n: 1\n", {2, 2}},
  };
  for (const Case &c : cases) {
    g_callback_pre = c.pre;
    g_callback_post = c.post;
    g_callback_indents.clear();
    EXPECT_EQ(print(v, w1p_WATCHED_it(), nullptr, 2, c.result), c.text) << c.pre << c.post;
    EXPECT_EQ(g_callback_indents, c.indents) << c.pre << c.post;
  }
  g_callback_pre = g_callback_post = 1;
}

TEST_F(ItemPrint, AnyDefinedBy) {
  auto *t = reinterpret_cast<Typed *>(keep(ASN1_item_new(w1p_TYPED_it()), w1p_TYPED_it()));
  t->type = OBJ_nid2obj(NID_rsaEncryption);
  t->value = reinterpret_cast<ASN1_VALUE *>(ASN1_NULL_new());
  const ASN1_VALUE *v = reinterpret_cast<ASN1_VALUE *>(t);
  EXPECT_EQ(print(v, w1p_TYPED_it(), nullptr),
            "w1p_TYPED: \n  type: rsaEncryption (1.2.840.113549.1.1.1)\n  value: NULL\n");

  // The queue is emptied first so that the reason read below comes from this print.
  ERR_clear_error();
  t->type = OBJ_txt2obj("1.2.3.4", 1);
  EXPECT_EQ(print(v, w1p_TYPED_it(), nullptr, 0, 0), "w1p_TYPED: \n  type:  (1.2.3.4)\n");
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), 164);
  ERR_clear_error();
  ASN1_OBJECT_free(t->type);
  // The record is freed by way of type, and only the listed OID tells the library what value
  // holds.
  t->type = OBJ_nid2obj(NID_rsaEncryption);
}

TEST_F(ItemPrint, UnknownKindAndFailingPrintFunction) {
  int dummy = 0;
  const auto *v = reinterpret_cast<const ASN1_VALUE *>(&dummy);
  // The printer has no case for kind 3, so it says so and fails. The failing print function stops
  // the line after the name, before any newline, and its -1 becomes a result of 0.
  EXPECT_EQ(print(v, w1p_ODD_it(), nullptr, 0, 0), "Unprocessed type 3\n");
  EXPECT_EQ(print(v, w1p_FAILING_it(), nullptr, 0, 0), "w1p_FAILING: ");
}

TEST_F(ItemPrint, IndentIsWrittenInPiecesOfTwenty) {
  ASN1_INTEGER *i = ASN1_INTEGER_new();
  ASN1_INTEGER_set(i, 5);
  // 45 is two full pieces of 20 and a rest of 5, and each piece is a write of its own.
  const std::string text = print(reinterpret_cast<ASN1_VALUE *>(i), ASN1_INTEGER_it(), nullptr, 45);
  EXPECT_EQ(text, std::string(45, ' ') + "ASN1_INTEGER: 5\n");
  ASSERT_GE(sink_.writes.size(), 3u);
  EXPECT_EQ(std::vector<int>(sink_.writes.begin(), sink_.writes.begin() + 3),
            (std::vector<int>{20, 20, 5}));
  ASN1_INTEGER_free(i);
}

TEST_F(ItemPrint, AFailedWriteAnywhereFailsThePrint) {
  const ASN1_VALUE *v = keep(decode(sample_der(true, true, false), w1p_SAMPLE_it()), w1p_SAMPLE_it());
  const std::string full = print(v, w1p_SAMPLE_it(), flags(0x7));
  // The full run tells how many writes a print takes, so the loop can let each of them in turn be
  // the first to fail.
  const int total = writes_taken();
  for (int budget = 0; budget < total; ++budget) {
    reset(budget);
    // print() would call reset() without a budget and lift the limit, so the printer is called
    // directly, with the flags still set in pctx_.
    EXPECT_EQ(ASN1_item_print(bio_, v, 0, w1p_SAMPLE_it(), pctx_), 0) << budget;
    EXPECT_EQ(full.compare(0, sink_.got.size(), sink_.got), 0) << budget;
  }
}

TEST(PrintContext, FlagWordsAreKeptApart) {
  ASN1_PCTX *p = ASN1_PCTX_new();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ASN1_PCTX_get_flags(p), 0u);
  EXPECT_EQ(ASN1_PCTX_get_str_flags(p), 0u);
  // Each word gets a different value, so a setter that wrote to a neighbour's word would show in
  // the getters below.
  ASN1_PCTX_set_flags(p, 1);
  ASN1_PCTX_set_nm_flags(p, 2);
  ASN1_PCTX_set_cert_flags(p, 3);
  ASN1_PCTX_set_oid_flags(p, 4);
  ASN1_PCTX_set_str_flags(p, 0xFFFFFFFFu);
  EXPECT_EQ(ASN1_PCTX_get_flags(p), 1u);
  EXPECT_EQ(ASN1_PCTX_get_nm_flags(p), 2u);
  EXPECT_EQ(ASN1_PCTX_get_cert_flags(p), 3u);
  EXPECT_EQ(ASN1_PCTX_get_oid_flags(p), 4u);
  EXPECT_EQ(ASN1_PCTX_get_str_flags(p), 0xFFFFFFFFu);
  ASN1_PCTX_free(p);
  ASN1_PCTX_free(nullptr);
}

int scan_cb(ASN1_SCTX *) { return 1; }

TEST(ScanContext, HoldsTheCallbackAndApplicationData) {
  ASN1_SCTX *s = ASN1_SCTX_new(scan_cb);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ASN1_SCTX_get_item(s), nullptr);
  EXPECT_EQ(ASN1_SCTX_get_template(s), nullptr);
  EXPECT_EQ(ASN1_SCTX_get_flags(s), 0u);
  EXPECT_EQ(ASN1_SCTX_get_app_data(s), nullptr);
  int data = 0;
  // The context keeps the bare pointer and does not own it: data is a local variable, and
  // ASN1_SCTX_free must leave it alone.
  ASN1_SCTX_set_app_data(s, &data);
  EXPECT_EQ(ASN1_SCTX_get_app_data(s), &data);
  ASN1_SCTX_free(s);
  ASN1_SCTX_free(nullptr);
}

}  // namespace
