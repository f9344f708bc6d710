// The universal items' descriptors and what their creation functions give.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"

namespace {

// Each row pairs a descriptor getter with the fields it must show. The three boolean items share
// tag 1 and differ only in name and size (-1, 1 and 0), so size is what tells them apart. The last
// three rows, with itype 5, are the ones that expect a structure size.
TEST(UniversalItems, DescriptorsHaveTheirKindTagAndSize) {
  // Taken from the structure itself, so the last three rows follow ASN1_STRING if its layout
  // changes.
  const int32_t string_size = static_cast<int32_t>(sizeof(ASN1_STRING));
  const struct {
    const ASN1_ITEM *(*getter)(void);
    const char *sname;
    uint8_t itype;
    int32_t utype;
    int32_t size;
  } cases[] = {
      {ASN1_OCTET_STRING_it, "ASN1_OCTET_STRING", 0, 4, 0},
      {ASN1_INTEGER_it, "ASN1_INTEGER", 0, 2, 0},
      {ASN1_ENUMERATED_it, "ASN1_ENUMERATED", 0, 10, 0},
      {ASN1_BIT_STRING_it, "ASN1_BIT_STRING", 0, 3, 0},
      {ASN1_UTF8STRING_it, "ASN1_UTF8STRING", 0, 12, 0},
      {ASN1_PRINTABLESTRING_it, "ASN1_PRINTABLESTRING", 0, 19, 0},
      {ASN1_T61STRING_it, "ASN1_T61STRING", 0, 20, 0},
      {ASN1_IA5STRING_it, "ASN1_IA5STRING", 0, 22, 0},
      {ASN1_GENERALSTRING_it, "ASN1_GENERALSTRING", 0, 27, 0},
      {ASN1_UTCTIME_it, "ASN1_UTCTIME", 0, 23, 0},
      {ASN1_GENERALIZEDTIME_it, "ASN1_GENERALIZEDTIME", 0, 24, 0},
      {ASN1_VISIBLESTRING_it, "ASN1_VISIBLESTRING", 0, 26, 0},
      {ASN1_UNIVERSALSTRING_it, "ASN1_UNIVERSALSTRING", 0, 28, 0},
      {ASN1_BMPSTRING_it, "ASN1_BMPSTRING", 0, 30, 0},
      {ASN1_NULL_it, "ASN1_NULL", 0, 5, 0},
      {ASN1_OBJECT_it, "ASN1_OBJECT", 0, 6, 0},
      {ASN1_ANY_it, "ASN1_ANY", 0, -4, 0},
      {ASN1_SEQUENCE_it, "ASN1_SEQUENCE", 0, 16, 0},
      {ASN1_BOOLEAN_it, "ASN1_BOOLEAN", 0, 1, -1},
      {ASN1_TBOOLEAN_it, "ASN1_TBOOLEAN", 0, 1, 1},
      {ASN1_FBOOLEAN_it, "ASN1_FBOOLEAN", 0, 1, 0},
      {ASN1_OCTET_STRING_NDEF_it, "ASN1_OCTET_STRING_NDEF", 0, 4, 0x800},
      {ASN1_PRINTABLE_it, "ASN1_PRINTABLE", 5, 0x13D17, string_size},
      {DISPLAYTEXT_it, "DISPLAYTEXT", 5, 0x2850, string_size},
      {DIRECTORYSTRING_it, "DIRECTORYSTRING", 5, 0x2906, string_size},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sname);
    const ASN1_ITEM *it = c.getter();
    ASSERT_NE(it, nullptr);
    // A second call must give the same address, not merely an equal descriptor; the template check
    // on ASN1_ANY_it in the next test compares addresses and relies on this.
    EXPECT_EQ(it, c.getter());
    EXPECT_STREQ(it->sname, c.sname);
    EXPECT_EQ(it->itype, c.itype);
    EXPECT_EQ(it->utype, c.utype);
    EXPECT_EQ(it->size, c.size);
    // These items have no templates and no function table, so the fields checked above are all
    // that a reader of the descriptor has to go by.
    EXPECT_EQ(it->templates, nullptr);
    EXPECT_EQ(it->tcount, 0);
    EXPECT_EQ(it->funcs, nullptr);
  }
}

// Unlike the items above, these two hang a template on a primitive item and leave utype at -1,
// with the tag and offset in the template at zero. Sequence and set differ only in name and in the
// template's flags.
TEST(UniversalItems, AnyStacksAreItemTemplatesOverAny) {
  const struct {
    const ASN1_ITEM *(*getter)(void);
    const char *sname;
    uint32_t flags;
  } cases[] = {
      {ASN1_SEQUENCE_ANY_it, "ASN1_SEQUENCE_ANY", ASN1_TFLG_SEQUENCE_OF},
      {ASN1_SET_ANY_it, "ASN1_SET_ANY", ASN1_TFLG_SET_OF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sname);
    const ASN1_ITEM *it = c.getter();
    EXPECT_STREQ(it->sname, c.sname);
    EXPECT_EQ(it->itype, ASN1_ITYPE_PRIMITIVE);
    EXPECT_EQ(it->utype, -1);
    // The count stays 0 although a template is present, so code must look at the templates
    // pointer, not at tcount, to find it.
    EXPECT_EQ(it->tcount, 0);
    EXPECT_EQ(it->size, 0);
    EXPECT_EQ(it->funcs, nullptr);
    // Fatal on failure, because the lines below read through the pointer.
    ASSERT_NE(it->templates, nullptr);
    EXPECT_EQ(it->templates->flags, c.flags);
    EXPECT_EQ(it->templates->tag, 0);
    EXPECT_EQ(it->templates->offset, 0u);
    EXPECT_STREQ(it->templates->field_name, c.sname);
    // The template stores a getter, not a descriptor, so it has to be called before its address
    // can be compared.
    EXPECT_EQ(it->templates->item(), ASN1_ANY_it());
  }
}

// Each creation function is paired with the release function of its own type. The expected type is
// the same number that the descriptor table gives as utype, for example 4 for an octet string.
TEST(UniversalItems, StringCreationGivesAnEmptyStringOfTheTag) {
  const struct {
    ASN1_STRING *(*make)(void);
    void (*release)(ASN1_STRING *);
    int type;
  } cases[] = {
      {ASN1_OCTET_STRING_new, ASN1_OCTET_STRING_free, 4},
      {ASN1_INTEGER_new, ASN1_INTEGER_free, 2},
      {ASN1_ENUMERATED_new, ASN1_ENUMERATED_free, 10},
      {ASN1_BIT_STRING_new, ASN1_BIT_STRING_free, 3},
      {ASN1_UTF8STRING_new, ASN1_UTF8STRING_free, 12},
      {ASN1_PRINTABLESTRING_new, ASN1_PRINTABLESTRING_free, 19},
      {ASN1_T61STRING_new, ASN1_T61STRING_free, 20},
      {ASN1_IA5STRING_new, ASN1_IA5STRING_free, 22},
      {ASN1_GENERALSTRING_new, ASN1_GENERALSTRING_free, 27},
      {ASN1_UTCTIME_new, ASN1_UTCTIME_free, 23},
      {ASN1_GENERALIZEDTIME_new, ASN1_GENERALIZEDTIME_free, 24},
      {ASN1_VISIBLESTRING_new, ASN1_VISIBLESTRING_free, 26},
      {ASN1_UNIVERSALSTRING_new, ASN1_UNIVERSALSTRING_free, 28},
      {ASN1_BMPSTRING_new, ASN1_BMPSTRING_free, 30},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    ASN1_STRING *s = c.make();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, c.type);
    EXPECT_EQ(s->length, 0);
    // No buffer exists yet, so the data of a new string must not be read before its length is
    // checked.
    EXPECT_EQ(s->data, nullptr);
    EXPECT_EQ(s->flags, 0u);
    c.release(s);
  }
}

// These types admit several string tags, so a new object cannot know which one it will hold: its
// type is -1 and a flag marks it as a multi-string. All rows expect the same values, so the name
// is there just for the trace.
TEST(UniversalItems, CodecCreatedMultiStringsWaitForTheirTag) {
  const struct {
    ASN1_STRING *(*make)(void);
    void (*release)(ASN1_STRING *);
    const char *what;
  } cases[] = {
      {ASN1_PRINTABLE_new, ASN1_PRINTABLE_free, "ASN1_PRINTABLE"},
      {DISPLAYTEXT_new, DISPLAYTEXT_free, "DISPLAYTEXT"},
      {DIRECTORYSTRING_new, DIRECTORYSTRING_free, "DIRECTORYSTRING"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASN1_STRING *s = c.make();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, -1);
    // Tests the one bit, leaving room for other flags to be set.
    EXPECT_NE(s->flags & ASN1_STRING_FLAG_MSTRING, 0u);
    c.release(s);
  }
}

TEST(UniversalItems, NullAndAnyCreation) {
  ASN1_NULL *n = ASN1_NULL_new();
  // The value is the number 1 cast to a pointer, not an object, so it may be compared but never
  // dereferenced.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(n), 1u);
  ASN1_NULL_free(n);  // the marker owns nothing
  ASN1_TYPE *t = ASN1_TYPE_new();
  ASSERT_NE(t, nullptr);
  // Type -1 means that no type has been chosen yet, and the value pointer is null to match.
  EXPECT_EQ(t->type, -1);
  EXPECT_EQ(t->value.ptr, nullptr);
  ASN1_TYPE_free(t);
}

}  // namespace
