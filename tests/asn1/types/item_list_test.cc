// The item list: its fixed row order, lookups by exact name, and the rows of
// the items the toolkit has.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"

namespace {

// Compares the toolkit's item list with a text file that has one name per line, where the position
// of a name is its expected row. Rows are fetched by index and by name and both answers have to be
// the same pointer; the universal items are also reached through their own getter functions. A
// file that cannot be opened gives an empty list, which the size check in the first test catches.
std::vector<std::string> row_names() {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/asn1_types/item_list.txt");
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) names.push_back(line);
  return names;
}

TEST(ItemList, RowsAnswerWithTheItemOfTheirName) {
  const std::vector<std::string> names = row_names();
  // The count is fixed on purpose: adding or removing a row means changing both the name file and
  // this number.
  ASSERT_EQ(names.size(), 147u);
  for (size_t i = 0; i < names.size(); i++) {
    SCOPED_TRACE(names[i]);
    const ASN1_ITEM *it = ASN1_ITEM_get(i);
    EXPECT_EQ(ASN1_ITEM_lookup(names[i].c_str()), it);
    // A row may be null, but then the lookup of its name above has to give null too. Only a row
    // with an item has a name to compare.
    if (it != nullptr) {
      EXPECT_EQ(names[i], it->sname);
    }
  }
  // Rows run from 0 to 146, so 147 is the first index past the end.
  EXPECT_EQ(ASN1_ITEM_get(names.size()), nullptr);
  // The largest size_t: a bounds check that added 1 to the index would wrap to 0 and let it
  // through.
  EXPECT_EQ(ASN1_ITEM_get(static_cast<size_t>(-1)), nullptr);
}

TEST(ItemList, UniversalItemsAreListed) {
  const ASN1_ITEM *(*const getters[])(void) = {
      ASN1_ANY_it,
      ASN1_BIT_STRING_it,
      ASN1_BMPSTRING_it,
      ASN1_BOOLEAN_it,
      ASN1_ENUMERATED_it,
      ASN1_FBOOLEAN_it,
      ASN1_GENERALIZEDTIME_it,
      ASN1_GENERALSTRING_it,
      ASN1_IA5STRING_it,
      ASN1_INTEGER_it,
      ASN1_NULL_it,
      ASN1_OBJECT_it,
      ASN1_OCTET_STRING_NDEF_it,
      ASN1_OCTET_STRING_it,
      ASN1_PRINTABLESTRING_it,
      ASN1_PRINTABLE_it,
      ASN1_SEQUENCE_ANY_it,
      ASN1_SEQUENCE_it,
      ASN1_SET_ANY_it,
      ASN1_T61STRING_it,
      ASN1_TBOOLEAN_it,
      ASN1_UNIVERSALSTRING_it,
      ASN1_UTCTIME_it,
      ASN1_UTF8STRING_it,
      ASN1_VISIBLESTRING_it,
      DIRECTORYSTRING_it,
      DISPLAYTEXT_it,
  };
  for (auto getter : getters) {
    const ASN1_ITEM *it = getter();
    SCOPED_TRACE(it->sname);
    // Pointers are compared, so the list must refer to the very item that the getter returns, not
    // to a copy with the same name.
    EXPECT_EQ(ASN1_ITEM_lookup(it->sname), it);
  }
}

TEST(ItemList, NamesMatchExactly) {
  // Names that differ only in case, by a trailing space or by a missing last letter find nothing,
  // which rules out folding, trimming and prefix matches.
  const char *const misses[] = {"asn1_integer", "ASN1_INTEGER ", "ASN1_INTEGE", "", "x509"};
  for (const char *name : misses) EXPECT_EQ(ASN1_ITEM_lookup(name), nullptr) << name;
}

}  // namespace
