/*
 * Compares the error text tables with two sources, the vector files and the reasons data file, and
 * then checks the run-time table that the loaders fill. The static tables are walked row by row up
 * to their zero row; the loaded texts are looked up by packed code. The later tests cover the
 * built-in library names and common reasons, and the loading, removal and numbering of user
 * libraries. Tests that look up texts load them first, so each can run in a process of its own.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/err/reasons.h"
#include "include/internal/err_texts.h"
#include "include/korvane/err.h"

namespace {

// rows must end with a row whose error is 0, as the walks below have no other bound.
struct Table {
  const char *name;
  int lib;
  const ERR_STRING_DATA *rows;
};

const Table kTables[] = {
    {"BN", ERR_LIB_BN, krvn_err_BN_reasons},
    {"RSA", ERR_LIB_RSA, krvn_err_RSA_reasons},
    {"DH", ERR_LIB_DH, krvn_err_DH_reasons},
    {"EVP", ERR_LIB_EVP, krvn_err_EVP_reasons},
    {"BUF", ERR_LIB_BUF, krvn_err_BUF_reasons},
    {"OBJ", ERR_LIB_OBJ, krvn_err_OBJ_reasons},
    {"PEM", ERR_LIB_PEM, krvn_err_PEM_reasons},
    {"DSA", ERR_LIB_DSA, krvn_err_DSA_reasons},
    {"X509", ERR_LIB_X509, krvn_err_X509_reasons},
    {"ASN1", ERR_LIB_ASN1, krvn_err_ASN1_reasons},
    {"CONF", ERR_LIB_CONF, krvn_err_CONF_reasons},
    {"CRYPTO", ERR_LIB_CRYPTO, krvn_err_CRYPTO_reasons},
    {"COMP", ERR_LIB_COMP, krvn_err_COMP_reasons},
    {"EC", ERR_LIB_EC, krvn_err_EC_reasons},
    {"BIO", ERR_LIB_BIO, krvn_err_BIO_reasons},
    {"PKCS7", ERR_LIB_PKCS7, krvn_err_PKCS7_reasons},
    {"X509V3", ERR_LIB_X509V3, krvn_err_X509V3_reasons},
    {"PKCS12", ERR_LIB_PKCS12, krvn_err_PKCS12_reasons},
    {"RAND", ERR_LIB_RAND, krvn_err_RAND_reasons},
    {"DSO", ERR_LIB_DSO, krvn_err_DSO_reasons},
    {"TS", ERR_LIB_TS, krvn_err_TS_reasons},
    {"ENGINE", ERR_LIB_ENGINE, krvn_err_ENGINE_reasons},
    {"HTTP", ERR_LIB_HTTP, krvn_err_HTTP_reasons},
    {"OCSP", ERR_LIB_OCSP, krvn_err_OCSP_reasons},
    {"UI", ERR_LIB_UI, krvn_err_UI_reasons},
    {"CMS", ERR_LIB_CMS, krvn_err_CMS_reasons},
    {"CRMF", ERR_LIB_CRMF, krvn_err_CRMF_reasons},
    {"CMP", ERR_LIB_CMP, krvn_err_CMP_reasons},
    {"CT", ERR_LIB_CT, krvn_err_CT_reasons},
    {"ESS", ERR_LIB_ESS, krvn_err_ESS_reasons},
    {"ASYNC", ERR_LIB_ASYNC, krvn_err_ASYNC_reasons},
    {"KRVN_STORE", ERR_LIB_KRVN_STORE, krvn_err_KRVN_STORE_reasons},
    {"PROP", ERR_LIB_PROP, krvn_err_PROP_reasons},
    {"PROV", ERR_LIB_PROV, krvn_err_PROV_reasons},
    {"SSL", ERR_LIB_SSL, krvn_err_SSL_reasons},
};

struct Expected {
  int lib = 0;
  size_t rows = 0;
  std::vector<std::pair<uint32_t, std::string>> samples;
};

// Reads "table NAME LIB ROWS" lines, each followed by its "row REASON TEXT" samples; blank lines
// and those starting with '#' are skipped. A row before the first table is ignored. A missing file
// is reported as a failure and gives an empty map.
std::map<std::string, Expected> read_expected() {
  std::map<std::string, Expected> out;
  std::ifstream in(QUORIX_VECTORS_DIR "/err/reason_tables.txt");
  EXPECT_TRUE(in) << "reason_tables.txt";
  std::string line;
  Expected *cur = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    std::string kind;
    is >> kind;
    if (kind == "table") {
      std::string name;
      Expected e;
      is >> name >> e.lib >> e.rows;
      // The pointer stays good while more tables are added, because std::map does not move its
      // elements.
      cur = &(out[name] = e);
    } else if (kind == "row" && cur != nullptr) {
      uint32_t reason;
      is >> reason;
      // Eats the one separator after the number, so that getline takes the rest of the line,
      // spaces included, as the text.
      is.get();
      std::string text;
      std::getline(is, text);
      cur->samples.emplace_back(reason, text);
    }
  }
  return out;
}

size_t count_rows(const ERR_STRING_DATA *rows) {
  size_t n = 0;
  while (rows[n].error != 0) ++n;
  return n;
}

TEST(ReasonTables, EveryLibraryHasItsRowsAndTexts) {
  const auto expected = read_expected();
  // Equal sizes together with a hit for each name below, all of them different, mean that no
  // expected library lacks a table.
  ASSERT_EQ(expected.size(), std::size(kTables));
  for (const Table &t : kTables) {
    SCOPED_TRACE(t.name);
    auto it = expected.find(t.name);
    ASSERT_NE(it, expected.end());
    EXPECT_EQ(t.lib, it->second.lib);
    EXPECT_EQ(count_rows(t.rows), it->second.rows);
    for (size_t i = 0; t.rows[i].error != 0; ++i) {
      const ERR_STRING_DATA &r = t.rows[i];
      EXPECT_EQ(ERR_GET_LIB(r.error), t.lib) << i;
      EXPECT_EQ(ERR_GET_RFLAGS(r.error), 0u) << "library reasons carry no flags: " << i;
      // The bound is 99 and not 100 because COMP has a reason 99, "zlib deflate error".
      EXPECT_GE(ERR_GET_REASON(r.error), 99) << i;
      ASSERT_NE(r.string, nullptr);
      EXPECT_NE(r.string[0], '\0');
    }
    for (const auto &[reason, text] : it->second.samples) {
      // Stays null if no row has the code, which the assertion below reports with the reason
      // number.
      const char *found = nullptr;
      for (size_t i = 0; t.rows[i].error != 0; ++i)
        if (t.rows[i].error == ERR_PACK(t.lib, 0, reason)) found = t.rows[i].string;
      ASSERT_NE(found, nullptr) << reason;
      EXPECT_STREQ(found, text.c_str()) << reason;
    }
  }
}

// The rows of crypto/err/reasons.txt by library, in their order; a reason
// without a text ("-") has no row.
std::map<std::string, std::vector<std::pair<uint32_t, std::string>>> read_data_file() {
  std::map<std::string, std::vector<std::pair<uint32_t, std::string>>> out;
  std::ifstream in(QUORIX_REASONS_FILE);
  EXPECT_TRUE(in) << QUORIX_REASONS_FILE;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream is(line);
    // Splits at tabs only, so texts may hold spaces. An empty last field is not delivered by
    // getline; such a line yields three fields and fails the count.
    for (std::string field; std::getline(is, field, '\t');) f.push_back(field);
    EXPECT_EQ(f.size(), 4u) << line;
    // Field 0 is the library, field 2 the decimal reason and field 3 the text. A line with the
    // wrong number of fields is reported above and then left out, which keeps these indexes in
    // range.
    if (f.size() == 4 && f[3] != "-")
      out[f[0]].emplace_back(static_cast<uint32_t>(std::stoul(f[2])), f[3]);
  }
  return out;
}

TEST(ReasonTables, EveryRowIsTheDataFilesRow) {
  auto data = read_data_file();
  for (const Table &t : kTables) {
    SCOPED_TRACE(t.name);
    // operator[] makes an empty entry for a library that the file does not name, so its table is
    // then expected to have no rows.
    const auto &want = data[t.name];
    // Has to be an assertion that stops the test: the loop below indexes t.rows by the size of
    // want.
    ASSERT_EQ(count_rows(t.rows), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(t.rows[i].error, ERR_PACK(t.lib, 0, want[i].first)) << i;
      EXPECT_STREQ(t.rows[i].string, want[i].second.c_str()) << i;
    }
    // Each library checked is taken out, so what remains after the loop has rows in the file but
    // no table here.
    data.erase(t.name);
  }
  for (const auto &[lib, rows] : data) ADD_FAILURE() << "no table for the library " << lib;
}

TEST(ReasonTables, LoadedTextsAreFoundByCode) {
  ASSERT_EQ(krvn_err_load_crypto_strings(), 1);
  // The SSL texts have a loader of their own, and the expected samples cover the SSL table too.
  ASSERT_EQ(krvn_err_load_SSL_strings(), 1);
  const auto expected = read_expected();
  // Without this an unreadable vector file would leave the loops below with nothing to check.
  ASSERT_FALSE(expected.empty());
  for (const auto &[name, e] : expected)
    for (const auto &[reason, text] : e.samples) {
      const char *got = ERR_reason_error_string(ERR_PACK(e.lib, 0, reason));
      ASSERT_NE(got, nullptr) << name << " " << reason;
      EXPECT_STREQ(got, text.c_str()) << name << " " << reason;
    }
}

TEST(ReasonTables, EachLoaderLoadsItsOwnLibrary) {
  struct Case {
    int (*load)(void);
    uint32_t code;
    // Null where the test asks only that some text is found.
    const char *text;
  };
  const Case cases[] = {
      {ERR_load_BN_strings, ERR_PACK(ERR_LIB_BN, 0, 100), "arg2 lt arg3"},
      {ERR_load_X509V3_strings, ERR_PACK(ERR_LIB_X509V3, 0, 100), "bn dec2bn error"},
      {ERR_load_EVP_strings, ERR_PACK(ERR_LIB_EVP, 0, 100), "bad decrypt"},
      {ERR_load_COMP_strings, ERR_PACK(ERR_LIB_COMP, 0, 99), "zlib deflate error"},
      {krvn_err_load_PROP_strings, ERR_PACK(ERR_LIB_PROP, 0, 100), nullptr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.load(), 1);
    EXPECT_EQ(c.load(), 1) << "a second load changes nothing";
    if (c.text != nullptr) EXPECT_STREQ(ERR_reason_error_string(c.code), c.text);
    else EXPECT_NE(ERR_reason_error_string(c.code), nullptr);
  }
  // For these three only the result of the load is checked.
  EXPECT_EQ(ERR_load_BUF_strings(), 1);
  EXPECT_EQ(krvn_err_load_KDF_strings(), 1);
  EXPECT_EQ(ERR_load_ERR_strings(), 1);
}

struct Builtin {
  std::vector<std::pair<int, std::string>> libs;
  std::vector<std::pair<uint32_t, std::string>> common;
};

// Lines read "KIND KEY TEXT". The key of a "lib" line is a decimal library number, that of a
// "common" line a hexadecimal reason.
Builtin read_builtin() {
  Builtin b;
  std::ifstream in(QUORIX_VECTORS_DIR "/err/builtin_texts.txt");
  EXPECT_TRUE(in) << "builtin_texts.txt";
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    std::string kind, key, text;
    is >> kind >> key;
    is.get();
    std::getline(is, text);
    if (kind == "lib") b.libs.emplace_back(std::stoi(key), text);
    if (kind == "common") b.common.emplace_back(static_cast<uint32_t>(std::stoul(key, nullptr, 16)), text);
  }
  return b;
}

TEST(BuiltinTexts, LibraryNamesAndCommonReasons) {
  ASSERT_EQ(krvn_err_load_ERR_strings(), 1);
  const Builtin b = read_builtin();
  // The fixed counts catch a vector file that was cut short, which the loops alone would not
  // notice.
  EXPECT_EQ(b.libs.size(), 43u);
  EXPECT_EQ(b.common.size(), 39u);
  for (const auto &[lib, text] : b.libs) {
    // The reason 123 plays no part: the name is looked up by the library alone.
    const char *got = ERR_lib_error_string(ERR_PACK(lib, 0, 123));
    ASSERT_NE(got, nullptr) << lib;
    EXPECT_STREQ(got, text.c_str()) << lib;
  }
  // These numbers have no name row, so the answer is null; a rendered line shows such a library by
  // number, as lib(41) for COMP.
  for (int lib : {0, ERR_LIB_COMP, ERR_LIB_PROP, 12, ERR_LIB_USER, 255})
    EXPECT_EQ(ERR_lib_error_string(ERR_PACK(lib, 0, 1)), nullptr) << lib;
  // A common reason is found for any library without a row of its own.
  for (const auto &[packed, text] : b.common)
    for (int lib : {ERR_LIB_CRYPTO, ERR_LIB_COMP, ERR_LIB_USER}) {
      // The packed value fills the reason field whole, flag bits included. ERR_R_MALLOC_FAILURE,
      // for one, is C0100: reason 256 plus two flag bits.
      const char *got = ERR_reason_error_string(ERR_PACK(lib, 0, packed));
      ASSERT_NE(got, nullptr) << std::hex << packed;
      EXPECT_STREQ(got, text.c_str()) << std::hex << packed;
    }
  EXPECT_EQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_SYS, 0, ERR_R_MALLOC_FAILURE)), nullptr)
      << "a system error has no reason text in the table";
}

TEST(TextTable, LoadingTwiceKeepsOneRowPerCode) {
  static const ERR_STRING_DATA rows[] = {
      {ERR_PACK(ERR_LIB_USER + 7, 0, 1), "first"}, {ERR_PACK(ERR_LIB_USER + 7, 0, 2), "second"}, {0, nullptr}};
  ASSERT_EQ(ERR_load_strings_const(rows), 1);
  ASSERT_EQ(ERR_load_strings_const(rows), 1);
  EXPECT_STREQ(ERR_reason_error_string(rows[1].error), "second");
  // The rows already carry their library in the code, hence the 0. Had the second load added a
  // second copy, this single removal would leave one to be found below.
  ASSERT_EQ(ERR_unload_strings(0, const_cast<ERR_STRING_DATA *>(rows)), 1);
  EXPECT_EQ(ERR_reason_error_string(rows[0].error), nullptr) << "one removal leaves no second copy";
  EXPECT_EQ(ERR_reason_error_string(rows[1].error), nullptr);
}

TEST(TextTable, UserLibrariesGetFreshNumbersAndTheirRowsTheLibrary) {
  int a = ERR_get_next_error_library();
  int b = ERR_get_next_error_library();
  // Only a lower bound, since another test in the same process may have taken numbers before; the
  // next one must still follow directly.
  EXPECT_GE(a, ERR_LIB_USER);
  EXPECT_EQ(b, a + 1);
  // Not const, because loading writes the library into each code: reason 1 becomes ERR_PACK(b, 0,
  // 1).
  ERR_STRING_DATA rows[] = {{1, "one"}, {2, "two"}, {0, nullptr}};
  ASSERT_EQ(ERR_load_strings(b, rows), 1);
  EXPECT_EQ(rows[0].error, ERR_PACK(b, 0, 1)) << "the library goes into the caller's table";
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(b, 0, 2)), "two");
  // Reason 2 exists for b only; the neighbouring library must not find it.
  EXPECT_EQ(ERR_reason_error_string(ERR_PACK(a, 0, 2)), nullptr);
  // The rows live in this function, so they leave the table before the array goes.
  ERR_unload_strings(b, rows);
}

TEST(TextTable, FunctionNamesAreNeverKnown) {
  // No error, a library error and a code with the system bit set: none of the three forms gives a
  // name.
  for (uint32_t code : {0u, ERR_PACK(ERR_LIB_BN, 0, 100), 0x80000002u})
    EXPECT_EQ(ERR_func_error_string(code), nullptr);
}

}  // namespace
