/*
 * Compares the whole built-in object table with a text file of expected rows, then checks the
 * indexes that the look-ups search. read_rows loads the file, and the tests go from each row to
 * its names and encoding and back again. Keys that several rows share are settled by answers, or
 * by sets of numbers grouped by content. The last test needs no file: it walks the sorted index
 * arrays directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/objects/obj_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

struct Row {
  int nid;
  std::string sn, ln, oid;
};

// Fields are separated by tabs in the order number, short name, long name, dotted number. Blank
// lines and lines starting with # are skipped, and a dash as the last field marks a row without an
// encoding.
std::vector<Row> read_rows() {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/objects/builtin_objects.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row r;
    std::string nid;
    std::getline(fields, nid, '\t');
    std::getline(fields, r.sn, '\t');
    std::getline(fields, r.ln, '\t');
    std::getline(fields, r.oid, '\t');
    r.nid = std::stoi(nid);
    rows.push_back(r);
  }
  return rows;
}

// Where several rows share a key, the lookup answers with one of them.
const std::map<std::string, std::set<int>> kSharedKeys = {{"NULL", {393, 404, 1323}},
                                                          {"1.3", {379, 676}}};

// For a shared key such as "1.3" a result of 379 or 676 passes whichever row is being checked; for
// other keys only the row's own number does.
bool answers(const std::string &key, int nid, int got) {
  auto it = kSharedKeys.find(key);
  return it == kSharedKeys.end() ? got == nid : it->second.count(got) == 1;
}

TEST(ObjTableTest, EveryRowMapsToItsNamesAndEncodingAndBack) {
  const std::vector<Row> rows = read_rows();
  // A file that fails to open yields no rows, and the loop below would then pass without checking
  // anything. The exact count prevents that.
  ASSERT_EQ(rows.size(), 1315u);
  std::set<int> present;
  for (const Row &r : rows) {
    present.insert(r.nid);
    SCOPED_TRACE(r.nid);
    ASN1_OBJECT *o = OBJ_nid2obj(r.nid);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nid, r.nid);
    EXPECT_EQ(o->flags, 0u);
    EXPECT_EQ(std::string(OBJ_nid2sn(r.nid)), r.sn);
    EXPECT_EQ(std::string(OBJ_nid2ln(r.nid)), r.ln);
    EXPECT_TRUE(answers(r.sn, r.nid, OBJ_sn2nid(r.sn.c_str())));
    EXPECT_TRUE(answers(r.ln, r.nid, OBJ_ln2nid(r.ln.c_str())));
    if (r.oid == "-") {
      EXPECT_EQ(o->length, 0);
      EXPECT_EQ(o->data, nullptr);
      continue;
    }
    unsigned char want[64];
    // The expected bytes are encoded afresh from the dotted text, so the stored content is
    // compared with something other than itself. The length -1 means the text ends at its
    // terminator.
    const int n = a2d_ASN1_OBJECT(want, sizeof(want), r.oid.c_str(), -1);
    ASSERT_GT(n, 0);
    ASSERT_EQ(o->length, n);
    EXPECT_EQ(std::memcmp(o->data, want, static_cast<size_t>(n)), 0);
    char text[128];
    EXPECT_EQ(OBJ_obj2txt(text, sizeof(text), o, 1), static_cast<int>(r.oid.size()));
    EXPECT_EQ(std::string(text), r.oid);
    ASN1_OBJECT probe{};
    probe.data = want;
    probe.length = n;
    EXPECT_TRUE(answers(r.oid, r.nid, OBJ_obj2nid(&probe)));
    EXPECT_TRUE(answers(r.oid, r.nid, OBJ_txt2nid(r.oid.c_str())));
  }
  // Numbers below the limit that the file does not list must be gaps in the table too, so an extra
  // row is noticed as well as a missing one.
  for (int nid = 1; nid < kObjNumNids; nid++) {
    if (present.count(nid) == 0) {
      EXPECT_EQ(OBJ_nid2obj(nid), nullptr) << nid;
    }
  }
  // The failed look-ups of the gaps queue errors, which must not leak into a later test.
  ERR_clear_error();
}

// The look-up by content hashes and compares a word at a time: every byte
// of an encoding, the first and the last included, must take part, and a
// prefix is no match. Each row's encoding with one byte changed, and cut
// short by one, answers whichever rows have those bytes, or none.
TEST(ObjTableTest, NearMissesOfAnEncodingFindOnlyTheirOwnRows) {
  // Maps content bytes to the numbers of the rows that have them; the single byte of 1.3, for
  // example, leads to both 379 and 676.
  std::map<std::string, std::set<int>> by_content;
  for (const Row &r : read_rows()) {
    if (r.oid == "-") continue;
    const ASN1_OBJECT *o = OBJ_nid2obj(r.nid);
    by_content[std::string(reinterpret_cast<const char *>(o->data), static_cast<size_t>(o->length))].insert(r.nid);
  }
  ASSERT_GT(by_content.size(), 1000u);
  const auto expect_answer = [&](const std::string &bytes) {
    ASN1_OBJECT probe{};
    probe.data = reinterpret_cast<const unsigned char *>(bytes.data());
    probe.length = static_cast<int>(bytes.size());
    const int got = OBJ_obj2nid(&probe);
    auto it = by_content.find(bytes);
    if (it == by_content.end())
      EXPECT_EQ(got, NID_undef);
    else
      EXPECT_EQ(it->second.count(got), 1u) << got;
  };
  for (const auto &[content, nids] : by_content) {
    SCOPED_TRACE(*nids.begin());
    for (size_t i = 0; i < content.size(); ++i) {
      std::string changed = content;
      // Flipping the lowest bit changes one byte and keeps the length. The result may be the
      // content of another row, which is why the expected answer comes from the map and is not
      // simply none.
      changed[i] = static_cast<char>(changed[i] ^ 0x01);
      expect_answer(changed);
    }
    // Content of one byte becomes empty here. Rows without an encoding were left out of the map,
    // so empty content must answer NID_undef and not one of those rows.
    expect_answer(content.substr(0, content.size() - 1));
  }
  ERR_clear_error();
}

// The look-ups by name and content depend on these orders. Equal keys must be ordered by number,
// so each neighbouring pair has to be strictly increasing.
TEST(ObjTableTest, IndexesAreInOrder) {
  ASSERT_EQ(krvn_obj_by_name_count, 1315);
  for (int i = 1; i < krvn_obj_by_name_count; i++) {
    const ASN1_OBJECT &a = krvn_obj_nid_table[krvn_obj_by_sn[i - 1]];
    const ASN1_OBJECT &b = krvn_obj_nid_table[krvn_obj_by_sn[i]];
    const int c = std::strcmp(a.sn, b.sn);
    EXPECT_TRUE(c < 0 || (c == 0 && a.nid < b.nid)) << a.sn << " / " << b.sn;
    const ASN1_OBJECT &x = krvn_obj_nid_table[krvn_obj_by_ln[i - 1]];
    const ASN1_OBJECT &y = krvn_obj_nid_table[krvn_obj_by_ln[i]];
    const int d = std::strcmp(x.ln, y.ln);
    EXPECT_TRUE(d < 0 || (d == 0 && x.nid < y.nid)) << x.ln << " / " << y.ln;
  }
  ASSERT_EQ(krvn_obj_by_data_count, 1181);
  // Rows without an encoding have length 0 and therefore come first in the content index, ordered
  // among themselves by number.
  const uint32_t bare[] = {0, 181, 393, 404, 645, 646, 1323};
  for (int i = 0; i < 7; i++) EXPECT_EQ(krvn_obj_by_data[i], bare[i]);
  for (int i = 1; i < krvn_obj_by_data_count; i++) {
    const ASN1_OBJECT &a = krvn_obj_nid_table[krvn_obj_by_data[i - 1]];
    const ASN1_OBJECT &b = krvn_obj_nid_table[krvn_obj_by_data[i]];
    // Length is compared before the bytes, so a short encoding precedes a longer one whatever its
    // first byte. Bytes are compared only when there are some, since rows of length 0 have a null
    // data pointer.
    int c = a.length - b.length;
    if (c == 0 && a.length > 0) c = std::memcmp(a.data, b.data, static_cast<size_t>(a.length));
    EXPECT_TRUE(c < 0 || (c == 0 && a.nid < b.nid)) << a.nid << " / " << b.nid;
  }
}

}  // namespace
