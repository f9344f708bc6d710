// Decoding and encoding through the universal types' functions: exact round
// trips of X.690 encodings, the multi-string type sets, NULL, ANY and the
// SEQUENCE OF / SET OF ANY stacks.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

using Decode = ASN1_STRING *(*)(ASN1_STRING **, const unsigned char **, long);
using Encode = int (*)(const ASN1_STRING *, unsigned char **);
using Release = void (*)(ASN1_STRING *);

// Runs DER bytes through the d2i and i2d functions of the universal types and checks the value,
// the cursor and the bytes written back. The string-like types share one signature, so a table
// keyed by type name lets a vector file drive them all; NULL, ANY and the stacks of ANY have tests
// of their own. Decoded values belong to the test, which releases them with the function of their
// type. Tests that provoke refusals clear the error queue, since it outlives a single call.
struct Funcs {
  Decode decode;
  Encode encode;
  Release release;
};

// The keys are the type names used in the first column of the vector file. A new name there needs
// an entry here.
const std::map<std::string, Funcs> kFuncs = {
    {"OCTET_STRING", {d2i_ASN1_OCTET_STRING, i2d_ASN1_OCTET_STRING, ASN1_OCTET_STRING_free}},
    {"INTEGER", {d2i_ASN1_INTEGER, i2d_ASN1_INTEGER, ASN1_INTEGER_free}},
    {"ENUMERATED", {d2i_ASN1_ENUMERATED, i2d_ASN1_ENUMERATED, ASN1_ENUMERATED_free}},
    {"BIT_STRING", {d2i_ASN1_BIT_STRING, i2d_ASN1_BIT_STRING, ASN1_BIT_STRING_free}},
    {"UTF8STRING", {d2i_ASN1_UTF8STRING, i2d_ASN1_UTF8STRING, ASN1_UTF8STRING_free}},
    {"PRINTABLESTRING",
     {d2i_ASN1_PRINTABLESTRING, i2d_ASN1_PRINTABLESTRING, ASN1_PRINTABLESTRING_free}},
    {"T61STRING", {d2i_ASN1_T61STRING, i2d_ASN1_T61STRING, ASN1_T61STRING_free}},
    {"IA5STRING", {d2i_ASN1_IA5STRING, i2d_ASN1_IA5STRING, ASN1_IA5STRING_free}},
    {"GENERALSTRING", {d2i_ASN1_GENERALSTRING, i2d_ASN1_GENERALSTRING, ASN1_GENERALSTRING_free}},
    {"UTCTIME", {d2i_ASN1_UTCTIME, i2d_ASN1_UTCTIME, ASN1_UTCTIME_free}},
    {"GENERALIZEDTIME",
     {d2i_ASN1_GENERALIZEDTIME, i2d_ASN1_GENERALIZEDTIME, ASN1_GENERALIZEDTIME_free}},
    {"VISIBLESTRING", {d2i_ASN1_VISIBLESTRING, i2d_ASN1_VISIBLESTRING, ASN1_VISIBLESTRING_free}},
    {"UNIVERSALSTRING",
     {d2i_ASN1_UNIVERSALSTRING, i2d_ASN1_UNIVERSALSTRING, ASN1_UNIVERSALSTRING_free}},
    {"BMPSTRING", {d2i_ASN1_BMPSTRING, i2d_ASN1_BMPSTRING, ASN1_BMPSTRING_free}},
    {"PRINTABLE", {d2i_ASN1_PRINTABLE, i2d_ASN1_PRINTABLE, ASN1_PRINTABLE_free}},
    {"DISPLAYTEXT", {d2i_DISPLAYTEXT, i2d_DISPLAYTEXT, DISPLAYTEXT_free}},
    {"DIRECTORYSTRING", {d2i_DIRECTORYSTRING, i2d_DIRECTORYSTRING, DIRECTORYSTRING_free}},
};

// i2d into a buffer it allocates; empty on failure.
template <typename T, typename F>
Bytes encoded(const T *v, F encode) {
  // A null pointer asks the encoder to allocate the output, which is then owned here and freed
  // once it has been copied.
  unsigned char *out = nullptr;
  const int n = encode(v, &out);
  if (n <= 0) return {};
  Bytes b(out, out + n);
  KRVN_free(out);
  return b;
}

TEST(UniversalCodec, EncodingsRoundTripByteExact) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/asn1_types/universal_der.txt");
  // Without this check a missing file would read as no rows.
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ++rows;
    std::istringstream fields(line);
    std::string type, der_hex;
    int want_type = 0;
    // The columns are the type name, the encoding in hex and the type number the decoded string
    // must carry. The number is given separately because a multi-string such as DIRECTORYSTRING
    // takes the type of whatever it met.
    fields >> type >> der_hex >> want_type;
    SCOPED_TRACE(line);
    // at() throws for a name that is not in the table, so a misspelt row fails the test instead of
    // being skipped.
    const Funcs &f = kFuncs.at(type);
    const Bytes der = qtest::unhex(der_hex);
    const unsigned char *p = der.data();
    ASN1_STRING *s = f.decode(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(s, nullptr);
    // The cursor has to stop exactly at the end: the decoder consumed the whole encoding and
    // nothing beyond it.
    EXPECT_EQ(p, der.data() + der.size());
    EXPECT_EQ(s->type, want_type);
    // With no output pointer the encoder only measures; the same length must come back when it
    // writes.
    EXPECT_EQ(f.encode(s, nullptr), static_cast<int>(der.size()));
    EXPECT_EQ(encoded(s, f.encode), der);
    // Into a caller's buffer: written there and the cursor advanced.
    Bytes area(der.size());
    unsigned char *q = area.data();
    EXPECT_EQ(f.encode(s, &q), static_cast<int>(der.size()));
    EXPECT_EQ(q, area.data() + area.size());
    EXPECT_EQ(area, der);
    f.release(s);
  }
  // A file of nothing but comments and blank lines would otherwise pass without testing anything.
  EXPECT_GT(rows, 0);
}

TEST(UniversalCodec, DecodingIntoASlotReplacesItsValue) {
  const Bytes der = qtest::unhex("0403010203");
  ASN1_OCTET_STRING *slot = ASN1_OCTET_STRING_new();
  const unsigned char *p = der.data();
  ASN1_OCTET_STRING *got = d2i_ASN1_OCTET_STRING(&slot, &p, static_cast<long>(der.size()));
  ASSERT_NE(got, nullptr);
  // The object in the slot is filled again rather than exchanged, so both names refer to one
  // string and it is freed once.
  EXPECT_EQ(got, slot);
  EXPECT_EQ(got->length, 3);
  ASN1_OCTET_STRING_free(slot);
}

uint32_t reason_of_last_error() { return ERR_GET_REASON(ERR_peek_last_error()); }

TEST(UniversalCodec, MultiStringsAcceptOnlyTheirTypes) {
  // Each encoding has two content bytes, and only its identifier octet decides the outcome. 0x16
  // is no member of DIRECTORYSTRING and is refused; 0x0C is one and is accepted.
  const struct {
    const char *what;
    Decode decode;
    Release release;
    const char *der;
    const char *reason;  // text of the refusal's reason, null: accepted
  } cases[] = {
      {"IA5String as DIRECTORYSTRING", d2i_DIRECTORYSTRING, DIRECTORYSTRING_free, "16024142",
       "mstring wrong tag"},
      {"PrintableString as DISPLAYTEXT", d2i_DISPLAYTEXT, DISPLAYTEXT_free, "13024142",
       "mstring wrong tag"},
      {"OCTET STRING as ASN1_PRINTABLE", d2i_ASN1_PRINTABLE, ASN1_PRINTABLE_free, "04024142",
       "mstring wrong tag"},
      {"UTF8String as DIRECTORYSTRING", d2i_DIRECTORYSTRING, DIRECTORYSTRING_free, "0C024142",
       nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    const Bytes der = qtest::unhex(c.der);
    const unsigned char *p = der.data();
    ASN1_STRING *s = c.decode(nullptr, &p, static_cast<long>(der.size()));
    if (c.reason == nullptr) {
      ASSERT_NE(s, nullptr);
      // For these primitive universal types the identifier octet equals the type number: 0x0C is
      // 12, the UTF8String type.
      EXPECT_EQ(s->type, der[0]);
      c.release(s);
      continue;
    }
    EXPECT_EQ(s, nullptr);
    // A refusal leaves the cursor at the start, so a caller could try the same bytes as another
    // type.
    EXPECT_EQ(p, der.data());
    ASSERT_NE(ERR_peek_last_error(), 0u);
    // The reason is compared as text, so the table above does not depend on numeric codes.
    const char *text = ERR_reason_error_string(ERR_peek_last_error());
    ASSERT_NE(text, nullptr) << reason_of_last_error();
    EXPECT_STREQ(text, c.reason);
  }
  ERR_clear_error();
}

// A multi-string made by its creation function has no type until one is
// set; no identifier octet exists for it, so there is nothing to write.
TEST(UniversalCodec, MultiStringWithoutATypeIsNotWritten) {
  using New = ASN1_STRING *(*)();
  const struct {
    const char *what;
    New make;
    Encode encode;
    Release release;
  } cases[] = {
      {"ASN1_PRINTABLE", ASN1_PRINTABLE_new, i2d_ASN1_PRINTABLE, ASN1_PRINTABLE_free},
      {"DISPLAYTEXT", DISPLAYTEXT_new, i2d_DISPLAYTEXT, DISPLAYTEXT_free},
      {"DIRECTORYSTRING", DIRECTORYSTRING_new, i2d_DIRECTORYSTRING, DIRECTORYSTRING_free},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASN1_STRING *s = c.make();
    ASSERT_NE(s, nullptr);
    // The value -1 says that no type is set yet. Decoding would have filled it in from the
    // identifier octet.
    ASSERT_EQ(s->type, -1);
    // Either 0 or a negative result counts as not written. Measuring and allocating are tried
    // separately, because both have to notice the missing type.
    EXPECT_LE(c.encode(s, nullptr), 0);
    unsigned char *out = nullptr;
    EXPECT_LE(c.encode(s, &out), 0);
    EXPECT_EQ(out, nullptr);
    // A failed EXPECT does not end the test, so a buffer that was handed out after all is still
    // released.
    KRVN_free(out);
    c.release(s);
  }
  ERR_clear_error();
}

TEST(UniversalCodec, PrintableKeepsAWholeSequence) {
  const Bytes der = qtest::unhex("3006020105020107");
  const unsigned char *p = der.data();
  ASN1_STRING *s = d2i_ASN1_PRINTABLE(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(s, nullptr);
  // ASN1_PRINTABLE also takes a SEQUENCE, and then keeps it undecoded. The data is the full 8
  // bytes including the header 30 06, not just the 6 bytes of content.
  EXPECT_EQ(s->type, V_ASN1_SEQUENCE);
  EXPECT_EQ(Bytes(s->data, s->data + s->length), der);
  ASN1_PRINTABLE_free(s);
}

TEST(UniversalCodec, NullIsTheMarker) {
  // The NULL value is a marker rather than an allocated object, so it is not released here.
  ASN1_NULL *n = ASN1_NULL_new();
  EXPECT_EQ(encoded(n, i2d_ASN1_NULL), qtest::unhex("0500"));
  const struct {
    const char *der;
    // Only an empty NULL is valid: 050100 has the right tag but one content byte, and 0400 is
    // empty but tagged as an OCTET STRING.
    bool ok;
  } cases[] = {{"0500", true}, {"050100", false}, {"0400", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.der);
    const Bytes der = qtest::unhex(c.der);
    const unsigned char *p = der.data();
    ASN1_NULL *got = d2i_ASN1_NULL(nullptr, &p, static_cast<long>(der.size()));
    EXPECT_EQ(got != nullptr, c.ok);
    ASN1_NULL_free(got);
  }
  ERR_clear_error();
}

TEST(UniversalCodec, AnyTakesTheTypeItMeets) {
  const struct {
    const char *der;
    // The type is the tag number without the class and constructed bits, so the SEQUENCE octet
    // 0x30 gives 0x30 & 0x1F = 16.
    int type;
  } cases[] = {{"020105", 2},     {"0500", 5},        {"0101FF", 1},
               {"06032A0304", 6}, {"3003020105", 16}, {"0C0141", 12}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.der);
    const Bytes der = qtest::unhex(c.der);
    const unsigned char *p = der.data();
    ASN1_TYPE *t = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, c.type);
    EXPECT_EQ(encoded(t, i2d_ASN1_TYPE), der);
    ASN1_TYPE_free(t);
  }
}

// A stack of ANY values decoded from the encodings given, in that order.
ASN1_SEQUENCE_ANY *stack_of(const std::vector<std::string> &members) {
  // The caller owns the stack and its members and releases both with KORVANE_sk_pop_free and
  // free_any.
  KORVANE_STACK *sk = KORVANE_sk_new_null();
  for (const std::string &m : members) {
    const Bytes der = qtest::unhex(m);
    const unsigned char *p = der.data();
    ASN1_TYPE *t = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size()));
    // ASSERT_NE needs a function returning void, so a failed decode is only recorded here and a
    // null member is pushed.
    EXPECT_NE(t, nullptr) << m;
    KORVANE_sk_push(sk, t);
  }
  return reinterpret_cast<ASN1_SEQUENCE_ANY *>(sk);
}

// ASN1_SEQUENCE_ANY is handled through the generic stack functions, so the pointer is merely cast,
// here and in stack_of(). Both names refer to the same stack.
KORVANE_STACK *untyped(ASN1_SEQUENCE_ANY *sk) { return reinterpret_cast<KORVANE_STACK *>(sk); }

// Has the signature that the stack's release function expects for freeing one member.
void free_any(void *t) { ASN1_TYPE_free(static_cast<ASN1_TYPE *>(t)); }

// The member is dereferenced unchecked, so the index must be in range. The decoding test asserts a
// count of 2 before it calls this.
int type_at(ASN1_SEQUENCE_ANY *sk, int i) {
  return static_cast<ASN1_TYPE *>(KORVANE_sk_value(untyped(sk), i))->type;
}

TEST(UniversalCodec, SetOfAnySortsOnOutputAndKeepsTheStack) {
  ASN1_SEQUENCE_ANY *sk = stack_of({"0500", "020105"});
  // DER orders the members of a SET OF by their encoded bytes: 02 01 05 comes before 05 00,
  // although NULL was pushed first.
  EXPECT_EQ(encoded(sk, i2d_ASN1_SET_ANY), qtest::unhex("3105020105"
                                                    "0500"));
  // Sorting applies to the output only. The stack still has NULL first, so the SEQUENCE OF
  // encoding below, which follows stack order, starts with 0500.
  EXPECT_EQ(type_at(sk, 0), V_ASN1_NULL);
  EXPECT_EQ(type_at(sk, 1), V_ASN1_INTEGER);
  EXPECT_EQ(encoded(sk, i2d_ASN1_SEQUENCE_ANY), qtest::unhex("30050500"
                                                         "020105"));
  KORVANE_sk_pop_free(untyped(sk), free_any);
}

TEST(UniversalCodec, StacksOfAnyDecodeInInputOrder) {
  const struct {
    const char *what;
    ASN1_SEQUENCE_ANY *(*decode)(ASN1_SEQUENCE_ANY **, const unsigned char **, long);
    int (*encode)(const ASN1_SEQUENCE_ANY *, unsigned char **);
    const char *der;
    // Differs from the input only for the SET: its members arrive as NULL, INTEGER and are
    // accepted in that order, but are written back sorted as INTEGER, NULL.
    const char *reencoded;
  } cases[] = {
      {"SEQUENCE OF", d2i_ASN1_SEQUENCE_ANY, i2d_ASN1_SEQUENCE_ANY, "30050500020105",
       "30050500020105"},
      {"SET OF, unsorted input", d2i_ASN1_SET_ANY, i2d_ASN1_SET_ANY, "31050500020105",
       "31050201050500"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes der = qtest::unhex(c.der);
    const unsigned char *p = der.data();
    ASN1_SEQUENCE_ANY *sk = c.decode(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(sk, nullptr);
    ASSERT_EQ(KORVANE_sk_num(untyped(sk)), 2);
    EXPECT_EQ(type_at(sk, 0), V_ASN1_NULL);
    EXPECT_EQ(type_at(sk, 1), V_ASN1_INTEGER);
    EXPECT_EQ(encoded(sk, c.encode), qtest::unhex(c.reencoded));
    // Frees the members along with the stack; freeing the stack alone would leave both ANY values
    // behind.
    KORVANE_sk_pop_free(untyped(sk), free_any);
  }
}

TEST(UniversalCodec, TimesAreCheckedOnDecoding) {
  // Twelve content bytes: the zone designator is missing.
  const Bytes der = qtest::unhex("170C393931323331323335393539");
  const unsigned char *p = der.data();
  // Cleared so that the reason looked up below belongs to this decode and not to an earlier one.
  ERR_clear_error();
  // The content is checked while decoding, so a malformed time never becomes a value and there is
  // nothing to release.
  EXPECT_EQ(d2i_ASN1_UTCTIME(nullptr, &p, static_cast<long>(der.size())), nullptr);
  const char *text = ERR_reason_error_string(ERR_peek_last_error());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "utctime is too short");
  ERR_clear_error();
}

}  // namespace
