// Status information: a table of statuses, failure bits and strings
// rendered as one line from a record and from a context, with the buffer
// one byte short; the readers of a record's parts; and records built here
// read by an independent decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "tests/cmp/cmp_fixture.h"
#include "tests/crmf/crmf_fixture.h"
#include "tests/support/err_records.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::crmf::Own;
using Pkisi = Own<KRVN_CMP_PKISI, KRVN_CMP_PKISI_free>;
using Ctx = Own<KRVN_CMP_CTX, KRVN_CMP_CTX_free>;

constexpr int kBitsInInt = 31;

struct Rendering {
  std::string where;
  int status;
  int bits;
  std::vector<std::string> strings;
  std::string text;
};

std::vector<std::string> split_strings(const std::string &joined) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t bar; (bar = joined.find(" | ", start)) != std::string::npos; start = bar + 3)
    out.push_back(joined.substr(start, bar - start));
  out.push_back(joined.substr(start));
  return out;
}

std::vector<Rendering> renderings() {
  std::vector<Rendering> out;
  for (const auto &c : qtest::cmp_vectors("status_text.txt")) {
    const std::string &quoted = c["Text"];
    EXPECT_TRUE(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"') << c.where();
    const auto strings = c.get("Strings");
    out.push_back({c.where(), std::stoi(c["Status"]), static_cast<int>(std::stol(c["Bits"], nullptr, 0)),
                   strings ? split_strings(*strings) : std::vector<std::string>{},
                   quoted.substr(1, quoted.size() - 2)});
  }
  return out;
}

KRVN_CMP_PKIFREETEXT *free_text(const std::vector<std::string> &strings) {
  if (strings.empty()) return nullptr;
  KRVN_CMP_PKIFREETEXT *text = sk_ASN1_UTF8STRING_new_null();
  for (const auto &s : strings) krvn_cmp_sk_ASN1_UTF8STRING_push_str(text, s.c_str(), -1);
  return text;
}

// A record with every bit of the int set as given, also those above the
// highest the record may name.
Pkisi record_of(const Rendering &r) {
  Pkisi si(KRVN_CMP_PKISI_new());
  ASN1_INTEGER_set(si->status, r.status);
  si->statusString = free_text(r.strings);
  if (r.bits != -1) {
    for (int n = 0; n < kBitsInInt; n++) {
      if ((r.bits >> n & 1) == 0) continue;
      if (si->failInfo == nullptr) si->failInfo = ASN1_BIT_STRING_new();
      ASN1_BIT_STRING_set_bit(si->failInfo, n, 1);
    }
  }
  return si;
}

// Renders with room for exactly the expected text, then with one byte less.
template <class Render>
void check_rendering(const Rendering &r, const std::string &expected, Render render) {
  std::vector<char> buf(expected.size() + 1, '\x7f');
  const char *text = render(buf.data(), buf.size());
  ASSERT_NE(text, nullptr) << r.where;
  EXPECT_EQ(text, buf.data());
  EXPECT_EQ(std::string(text), expected) << r.where;
  EXPECT_EQ(render(buf.data(), buf.size() - 1), nullptr) << r.where;
  EXPECT_EQ(ERR_peek_error(), 0u) << r.where;
}

TEST(CmpStatus, ContextStatusRendersAsOneLine) {
  for (const Rendering &r : renderings()) {
    Ctx ctx(KRVN_CMP_CTX_new(nullptr, nullptr));
    krvn_cmp_ctx_set_status(ctx.get(), r.status);
    krvn_cmp_ctx_set_failInfoCode(ctx.get(), r.bits);
    krvn_cmp_ctx_set0_statusString(ctx.get(), free_text(r.strings));
    check_rendering(r, r.text, [&](char *buf, size_t size) {
      return KRVN_CMP_CTX_snprint_PKIStatus(ctx.get(), buf, size);
    });
  }
}

// A record names only bits 0..26; one that carries others renders as if
// they were not there.
TEST(CmpStatus, RecordRendersAsTheContextDoes) {
  for (const Rendering &r : renderings()) {
    if (r.bits == -1 || (r.bits >> (KRVN_CMP_PKIFAILUREINFO_MAX + 1)) != 0) continue;
    Pkisi si = record_of(r);
    check_rendering(r, r.text, [&](char *buf, size_t size) {
      return KRVN_CMP_snprint_PKIStatusInfo(si.get(), buf, size);
    });
  }
  const Rendering beyond{"bit 27 received", KRVN_CMP_PKISTATUS_rejection, 1 << 27, {}, ""};
  Pkisi si = record_of(beyond);
  check_rendering(beyond, "PKIStatus: rejection; <no failure info>", [&](char *buf, size_t size) {
    return KRVN_CMP_snprint_PKIStatusInfo(si.get(), buf, size);
  });
}

TEST(CmpStatus, UnrenderableStatusesAndArguments) {
  char buf[256];
  Ctx ctx(KRVN_CMP_CTX_new(nullptr, nullptr));
  // No response yet: nothing to render, and nothing is wrong.
  EXPECT_EQ(KRVN_CMP_CTX_snprint_PKIStatus(ctx.get(), buf, sizeof buf), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  krvn_cmp_ctx_set_status(ctx.get(), 7);
  EXPECT_EQ(KRVN_CMP_CTX_snprint_PKIStatus(ctx.get(), buf, sizeof buf), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_ERROR_PARSING_PKISTATUS, "PKIStatus: invalid=7"}));
  krvn_cmp_ctx_set_status(ctx.get(), KRVN_CMP_PKISTATUS_accepted);
  EXPECT_EQ(KRVN_CMP_CTX_snprint_PKIStatus(ctx.get(), nullptr, sizeof buf), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  EXPECT_EQ(KRVN_CMP_CTX_snprint_PKIStatus(nullptr, buf, sizeof buf), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, ""}));
  EXPECT_EQ(KRVN_CMP_snprint_PKIStatusInfo(nullptr, buf, sizeof buf), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, ""}));

  EXPECT_EQ(krvn_cmp_PKIStatus_to_string(-1), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_ERROR_PARSING_PKISTATUS, "PKIStatus: invalid=-1"}));
  EXPECT_STREQ(krvn_cmp_PKIStatus_to_string(KRVN_CMP_PKISTATUS_waiting), "PKIStatus: waiting");
}

TEST(CmpStatus, RecordPartsAreReadBack) {
  Pkisi si(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_rejection,
                                   1 << KRVN_CMP_PKIFAILUREINFO_badPOP | 1 << KRVN_CMP_PKIFAILUREINFO_badRequest |
                                       1 << (KRVN_CMP_PKIFAILUREINFO_MAX + 1),
                                   "refused"));
  ASSERT_TRUE(si);
  EXPECT_EQ(krvn_cmp_pkisi_get_status(si.get()), KRVN_CMP_PKISTATUS_rejection);
  EXPECT_EQ(krvn_cmp_pkisi_get_pkifailureinfo(si.get()),
            1 << KRVN_CMP_PKIFAILUREINFO_badPOP | 1 << KRVN_CMP_PKIFAILUREINFO_badRequest);
  EXPECT_EQ(krvn_cmp_pkisi_check_pkifailureinfo(si.get(), KRVN_CMP_PKIFAILUREINFO_badPOP), 1);
  EXPECT_EQ(krvn_cmp_pkisi_check_pkifailureinfo(si.get(), KRVN_CMP_PKIFAILUREINFO_badAlg), 0);
  EXPECT_EQ(krvn_cmp_pkisi_check_pkifailureinfo(si.get(), KRVN_CMP_PKIFAILUREINFO_MAX + 1), -1);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_INVALID_ARGS, ""}));
  EXPECT_EQ(krvn_cmp_pkisi_check_pkifailureinfo(si.get(), -1), -1);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_INVALID_ARGS, ""}));
  const KRVN_CMP_PKIFREETEXT *text = krvn_cmp_pkisi_get0_statusString(si.get());
  ASSERT_EQ(sk_ASN1_UTF8STRING_num(text), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(sk_ASN1_UTF8STRING_value(text, 0)))),
            "refused");

  // Only bits beyond the named ones make no failure information at all.
  Pkisi bare(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_accepted, 1 << 27, nullptr));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->failInfo, nullptr);
  EXPECT_EQ(bare->statusString, nullptr);
  EXPECT_EQ(krvn_cmp_pkisi_get_pkifailureinfo(bare.get()), 0);
  EXPECT_EQ(krvn_cmp_pkisi_check_pkifailureinfo(bare.get(), 0), -1);
  EXPECT_EQ(krvn_cmp_pkisi_check_pkifailureinfo(bare.get(), 27), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);

  EXPECT_EQ(krvn_cmp_pkisi_get_status(nullptr), -1);
  EXPECT_EQ(krvn_cmp_pkisi_get_pkifailureinfo(nullptr), -1);
  EXPECT_EQ(krvn_cmp_pkisi_get0_statusString(nullptr), nullptr);
  // A status beyond an int reads as none, with the reading's reason.
  ASN1_INTEGER_set_int64(bare->status, int64_t{1} << 40);
  EXPECT_EQ(krvn_cmp_pkisi_get_status(bare.get()), -1);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
}

#ifdef QUORIX_SYSTEM_PYTHON3
// pyasn1's reading of records built here: the status, the text and the
// bits set, and nothing else.
TEST(CmpStatus, BuiltRecordsReadInPyasn1) {
  const struct {
    int status, bits;
    const char *text, *expected;
  } rows[] = {
      {2, 1 << 9 | 1 << 2, "bad proof", "status=2 strings=bad proof bits=2,9"},
      {3, 0, nullptr, "status=3 strings=- bits=-"},
      {0, 1 << 26 | 1 << 27, "", "status=0 strings= bits=26"},
      {6, 0x7ffffff, "all",
       "status=6 strings=all bits=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26"},
  };
  const qtest::TempFolder folder("cmp_status");
  for (const auto &row : rows) {
    Pkisi si(KRVN_CMP_STATUSINFO_new(row.status, row.bits, row.text));
    ASSERT_TRUE(si);
    const auto der = qtest::crmf::der_of(si.get(), i2d_KRVN_CMP_PKISI);
    ASSERT_FALSE(der.empty());
    const std::string path = (folder.path() / "pkisi.der").string();
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(der.data(), 1, der.size(), f);
    std::fclose(f);
    const std::string cmd = std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR +
                            "/cmp/read_status.py " + path + " > " + path + ".out";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << row.expected;
    FILE *o = std::fopen((path + ".out").c_str(), "r");
    ASSERT_NE(o, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, o), nullptr);
    std::fclose(o);
    EXPECT_EQ(std::string(line), std::string(row.expected) + "\n");
  }
}
#endif

}  // namespace
