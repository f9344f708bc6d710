// Distinguished names printed entry by entry through the name view: the
// separator styles, order, field-name forms, alignment and dumps.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "include/internal/asn1_name_print.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "tests/support/bio_sink.h"

namespace {

using qtest::SinkTest;

// One name entry as a test spells it. Neighbouring entries with the same `set` number form one
// multi-valued group, so sets 0, 1, 1 mean a single entry followed by a joined pair.
struct Entry {
  const char *oid;
  int type;
  const char *value;
  int set;
};

// The name behind the view, kept as parallel vectors: index i in each describes the same entry, so
// they must grow together. It has no destructor; the fixture's TearDown frees the objects and
// values.
struct Name {
  std::vector<ASN1_OBJECT *> objects;
  std::vector<ASN1_STRING *> values;
  std::vector<int> sets;
};

int name_count(const void *name) {
  return static_cast<int>(static_cast<const Name *>(name)->objects.size());
}

// Fills the view with borrowed pointers that stay owned by the Name. An index outside the vectors
// returns 0 and leaves `entry` untouched.
int name_entry(const void *name, int i, KRVN_NAME_ENTRY_VIEW *entry) {
  const auto *n = static_cast<const Name *>(name);
  if (i < 0 || i >= static_cast<int>(n->objects.size())) return 0;
  entry->object = n->objects[static_cast<size_t>(i)];
  entry->value = n->values[static_cast<size_t>(i)];
  entry->set = n->sets[static_cast<size_t>(i)];
  return 1;
}

class NamePrint : public SinkTest {
 protected:
  // Frees what name() built before the base class tears down its own state.
  void TearDown() override {
    for (Name &n : names_) {
      for (ASN1_OBJECT *o : n.objects) ASN1_OBJECT_free(o);
      for (ASN1_STRING *s : n.values) ASN1_STRING_free(s);
    }
    SinkTest::TearDown();
  }

  // Returns a pointer into `names_`. Adding to the end of a deque leaves references to its
  // elements valid, so a test can build several names and keep using the first; a vector could
  // move them.
  const Name *name(std::initializer_list<Entry> entries) {
    names_.emplace_back();
    Name &n = names_.back();
    for (const Entry &e : entries) {
      // The 1 restricts parsing to dotted numbers, so an entry can't be matched by a short or long
      // name.
      n.objects.push_back(OBJ_txt2obj(e.oid, 1));
      ASN1_STRING *s = ASN1_STRING_type_new(e.type);
      // Length -1 measures the text with strlen, so an entry value can't contain a zero byte.
      ASN1_STRING_set(s, e.value, -1);
      n.values.push_back(s);
      n.sets.push_back(e.set);
    }
    return &n;
  }

  // Clears the sink first, so `sink_.got` holds this call's output alone.
  int print(const Name *n, int indent, unsigned long flags) {
    reset();
    const KRVN_NAME_VIEW view = {n, name_count, name_entry};
    return krvn_asn1_name_print_ex(bio_, &view, indent, flags);
  }

  std::deque<Name> names_;
};

constexpr const char *kCountry = "2.5.4.6";
constexpr const char *kOrganization = "2.5.4.10";
constexpr const char *kUnit = "2.5.4.11";
constexpr const char *kCommonName = "2.5.4.3";

// Checks text and returned count for each layout. In `multi` the set changes between C and OU,
// giving a comma, and stays 1 between OU and CN, giving a plus: "C=GB,OU=a+CN=b".
TEST_F(NamePrint, LayoutOptions) {
  const Name *gb = name({{kCountry, V_ASN1_PRINTABLESTRING, "GB", 0},
                         {kOrganization, V_ASN1_UTF8STRING, "Example", 1}});
  const Name *multi = name({{kCountry, V_ASN1_PRINTABLESTRING, "GB", 0},
                            {kUnit, V_ASN1_UTF8STRING, "a", 1},
                            {kCommonName, V_ASN1_UTF8STRING, "b", 1}});
  const Name *odd = name({{"1.2.3.4", V_ASN1_PRINTABLESTRING, "x", 0}});
  const Name *special = name({{kCommonName, V_ASN1_UTF8STRING, "a,b", 0}});
  struct Case {
    const char *what;
    const Name *n;
    int indent;
    unsigned long flags;
    const char *text;
  };
  // Alignment pads short names to 10 columns and long ones to 25, but leaves numeric names alone.
  // Dumping "x" gives its byte, #78; with DER the tag 13 and length 01 come first, #130178.
  // Reversed multi-line output repeats the indent on each new line, yet keeps entries of one set
  // joined by " + ".
  const Case cases[] = {
      {"one line", gb, 0, XN_FLAG_ONELINE, "C = GB, O = Example"},
      {"reversed", gb, 0, XN_FLAG_DN_REV | XN_FLAG_SEP_COMMA_PLUS, "O=Example,C=GB"},
      {"semicolons", gb, 0, XN_FLAG_SEP_SPLUS_SPC, "C=GB; O=Example"},
      {"multi-line keeps the indent", gb, 2, XN_FLAG_SEP_MULTILINE, "  C=GB\n  O=Example"},
      {"other styles drop it", gb, 2, XN_FLAG_SEP_CPLUS_SPC, "  C=GB, O=Example"},
      {"negative indent", gb, -4, XN_FLAG_SEP_COMMA_PLUS, "C=GB,O=Example"},
      {"long names", gb, 0, XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_LN,
       "countryName=GB, organizationName=Example"},
      {"aligned short names", gb, 0, XN_FLAG_SEP_MULTILINE | XN_FLAG_FN_ALIGN | XN_FLAG_SPC_EQ,
       "C          = GB\nO          = Example"},
      {"aligned long names", gb, 0, XN_FLAG_SEP_MULTILINE | XN_FLAG_FN_ALIGN | XN_FLAG_FN_LN,
       "countryName              =GB\norganizationName         =Example"},
      {"numeric names", gb, 0, XN_FLAG_SEP_COMMA_PLUS | XN_FLAG_FN_OID | XN_FLAG_FN_ALIGN,
       "2.5.4.6=GB,2.5.4.10=Example"},
      {"no names", gb, 0, XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_NONE | XN_FLAG_SPC_EQ, "GB, Example"},
      {"multi-valued", multi, 0, XN_FLAG_SEP_COMMA_PLUS, "C=GB,OU=a+CN=b"},
      {"multi-valued spaced", multi, 0, XN_FLAG_ONELINE, "C = GB, OU = a + CN = b"},
      {"multi-valued reversed", multi, 1, XN_FLAG_SEP_MULTILINE | XN_FLAG_DN_REV,
       " CN=b + OU=a\n C=GB"},
      {"unknown field", odd, 0, XN_FLAG_SEP_COMMA_PLUS, "1.2.3.4=x"},
      {"unknown field dumped", odd, 0, XN_FLAG_SEP_COMMA_PLUS | XN_FLAG_DUMP_UNKNOWN_FIELDS,
       "1.2.3.4=#78"},
      {"unknown field dumped as DER", odd, 0,
       XN_FLAG_SEP_COMMA_PLUS | XN_FLAG_DUMP_UNKNOWN_FIELDS | ASN1_STRFLGS_DUMP_DER,
       "1.2.3.4=#130178"},
      {"values escaped", special, 0, XN_FLAG_SEP_COMMA_PLUS | ASN1_STRFLGS_ESC_2253, "CN=a\\,b"},
      {"values quoted", special, 0, XN_FLAG_ONELINE, "CN = \"a,b\""},
  };
  for (const Case &c : cases) {
    const int n = print(c.n, c.indent, c.flags);
    EXPECT_EQ(sink_.got, c.text) << c.what;
    // The count covers indent and separators as well: "  C=GB\n  O=Example" is 6 + 1 + 11 = 18.
    EXPECT_EQ(n, static_cast<int>(std::string(c.text).size())) << c.what;
  }
}

// The indent is written before the separator style is looked at, so three spaces reach the sink
// although the call returns -1. The added escape bit keeps the flags nonzero even for style 0.
TEST_F(NamePrint, UnknownStyleFailsAfterTheIndent) {
  const Name *gb = name({{kCountry, V_ASN1_PRINTABLESTRING, "GB", 0}});
  for (unsigned long style : {0x50000UL, 0xF0000UL, 0x0UL}) {
    EXPECT_EQ(print(gb, 3, style | ASN1_STRFLGS_ESC_2253), -1) << style;
    EXPECT_EQ(sink_.got, "   ") << style;
  }
}

TEST_F(NamePrint, AFailedWriteOrValueFailsTheName) {
  const Name *gb = name({{kCountry, V_ASN1_PRINTABLESTRING, "GB", 0},
                         {kOrganization, V_ASN1_UTF8STRING, "Example", 1}});
  const std::string full = "  C = GB\n  O = Example";
  ASSERT_EQ(print(gb, 2, XN_FLAG_SEP_MULTILINE | XN_FLAG_SPC_EQ), static_cast<int>(full.size()));
  ASSERT_EQ(sink_.got, full);
  // The successful run shows how many writes the whole name takes; each smaller budget must then
  // cut the output somewhere.
  const int total = writes_taken();
  for (int budget = 0; budget < total; ++budget) {
    // print() can't be used here, because its own reset() would drop the budget.
    reset(budget);
    const KRVN_NAME_VIEW view = {gb, name_count, name_entry};
    EXPECT_EQ(krvn_asn1_name_print_ex(bio_, &view, 2, XN_FLAG_SEP_MULTILINE | XN_FLAG_SPC_EQ), -1)
        << budget;
    // Whatever got out before the failure must be a prefix of the full text, with nothing skipped
    // or reordered.
    EXPECT_EQ(full.compare(0, sink_.got.size(), sink_.got), 0) << budget;
  }

  // "odd" is three bytes, which can't be split into two-byte BMP characters. The value fails only
  // when its turn comes, so the first entry, the separator and "O = " are already out.
  const Name *bad = name({{kCountry, V_ASN1_PRINTABLESTRING, "GB", 0},
                          {kOrganization, V_ASN1_BMPSTRING, "odd", 1}});
  EXPECT_EQ(print(bad, 0, XN_FLAG_ONELINE), -1);
  EXPECT_EQ(sink_.got, "C = GB, O = ");
  ERR_clear_error();
}

}  // namespace
