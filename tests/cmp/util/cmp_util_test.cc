// The log line written to a stream, the error queue drained into a
// callback (what each entry is reported under, with which text, and where
// draining stops), the metadata prefix of a log line, the setters and the
// store adder the message code shares; and the clean-up of an opener that
// used the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/internal/str_util.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509_vfy.h"
#include "tests/support/fresh_opener.h"
#include "tests/x509/cert/cert_fixture.h"

namespace {

std::string printed(int level, const char *msg) {
  BIO *mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(KRVN_CMP_print_to_bio(mem, "comp", "file.c", 7, level, msg), 1);
  char *data = nullptr;
  const long len = BIO_get_mem_data(mem, &data);
  std::string out(data, static_cast<size_t>(len));
  BIO_free(mem);
  return out;
}

TEST(CmpLog, PrintsTheLevelWordAndMessage) {
  EXPECT_EQ(printed(KRVN_CMP_LOG_ERR, "went wrong"), "CMP error: went wrong\n");
  EXPECT_EQ(printed(KRVN_CMP_LOG_WARNING, "m"), "CMP warning: m\n");
  EXPECT_EQ(printed(KRVN_CMP_LOG_INFO, "m"), "CMP info: m\n");
  EXPECT_EQ(printed(KRVN_CMP_LOG_NOTICE, "m"), "CMP NOTE: m\n");
  EXPECT_EQ(printed(9, "m"), "CMP (unknown level): m\n");
  EXPECT_EQ(printed(-1, "m"), "CMP (unknown level): m\n");
  EXPECT_EQ(KRVN_CMP_log_open(), 1);
}

struct Logged {
  std::string component, file, msg;
  int line, level;
};
std::vector<Logged> g_logged;
int g_answer = 1;

int collect(const char *func, const char *file, int line, int level, const char *msg) {
  g_logged.push_back({func, file != nullptr ? file : "", msg, line, level});
  return g_answer;
}

void record(int lib, int reason, const char *func, const char *data = nullptr) {
  ERR_new();
  ERR_set_debug("tests/cmp/util/here", 42, func);
  if (data != nullptr)
    ERR_set_error(lib, reason, "%s", data);
  else
    ERR_set_error(lib, reason, nullptr);
}

TEST(CmpLog, DrainsTheQueueIntoTheCallback) {
  char sys_text[256] = {};
  ASSERT_EQ(krvn_strerror_r(2, sys_text, sizeof sys_text), 1);
  const struct {
    int lib;
    int reason;
    const char *func;
    const char *data;
    const char *component;
    std::string msg;
  } cases[] = {
      {ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, "caller", "extra", "caller", "null argument:extra"},
      {ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, "(unknown function)", nullptr, "CMP routines", "null argument"},
      {ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, "", nullptr, "CMP routines", "null argument"},
      {ERR_LIB_CMP, 999, "caller", nullptr, "caller", "reason(999)"},
      // The queue keeps a missing function name as an empty one.
      {120, 5, nullptr, nullptr, "", "reason(5)"},
      {120, 5, "caller", nullptr, "caller", "reason(5)"},
      {ERR_LIB_SYS, 2, "caller", nullptr, "caller", sys_text},
  };
  ERR_clear_error();
  for (const auto &c : cases) record(c.lib, c.reason, c.func, c.data);
  g_logged.clear();
  g_answer = 1;
  KRVN_CMP_print_errors_cb(collect);
  EXPECT_EQ(ERR_peek_error(), 0u);
  ASSERT_EQ(g_logged.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < g_logged.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_logged[i].component, cases[i].component);
    EXPECT_EQ(g_logged[i].msg, cases[i].msg);
    EXPECT_EQ(g_logged[i].file, "tests/cmp/util/here");
    EXPECT_EQ(g_logged[i].line, 42);
    EXPECT_EQ(g_logged[i].level, KRVN_CMP_LOG_ERR);
  }
}

TEST(CmpLog, DrainingStopsOrDrops) {
  ERR_clear_error();
  for (int i = 0; i < 3; i++) record(ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, "caller");
  g_logged.clear();
  g_answer = 0;
  KRVN_CMP_print_errors_cb(collect);
  EXPECT_EQ(g_logged.size(), 1u);
  int left = 0;
  while (ERR_get_error() != 0) left++;
  EXPECT_EQ(left, 2);

  for (int i = 0; i < 3; i++) record(ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, "caller");
  KRVN_CMP_print_errors_cb(nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  g_answer = 1;
}

TEST(CmpLog, ParsesLineMetadata) {
  const struct {
    const char *line;
    int level;
    const char *func, *file;
    int number;
    int rest;  // offset of the returned text; -1: null
  } cases[] = {
      {"CMP WARN: careful", 4, nullptr, nullptr, 0, 0},
      {"ERROR: bad", 3, nullptr, nullptr, 0, 0},
      {"DEBUG:x", 7, nullptr, nullptr, 0, 0},
      {"do_it:cmp_client.c:12:INFO: message", 6, "do_it", "cmp_client.c", 12, 28},
      {"do_it:cmp_client.c:12:INFO:message", 6, "do_it", "cmp_client.c", 12, 27},
      {"do_it:cmp_client.c:12:INFO message", -1, nullptr, nullptr, 0, 0},
      {"do_it:cmp_client.c:xii:INFO: message", -1, nullptr, nullptr, 0, 0},
      {"do_it:cmp_client.c:12 :INFO: message", -1, nullptr, nullptr, 0, 0},
      {"do_it:cmp_client.c:12:NOTICE: message", -1, nullptr, nullptr, 0, 0},
      {"CMP NOISE: loud", -1, nullptr, nullptr, 0, 0},
      {"WARNING: too long a word", -1, nullptr, nullptr, 0, 0},
      {"no colon at all", -1, nullptr, nullptr, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    int level = 99, number = 99;
    char *func = nullptr, *file = nullptr;
    const char *rest = krvn_cmp_log_parse_metadata(c.line, &level, &func, &file, &number);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(number, c.number);
    if (c.func == nullptr) {
      EXPECT_EQ(func, nullptr);
      EXPECT_EQ(file, nullptr);
    } else {
      EXPECT_STREQ(func, c.func);
      EXPECT_STREQ(file, c.file);
    }
    EXPECT_EQ(rest, c.rest < 0 ? nullptr : c.line + c.rest);
    CRYPTO_free(func, __FILE__, __LINE__);
    CRYPTO_free(file, __FILE__, __LINE__);
  }
  int level = 0, number = 5;
  char *func = nullptr, *file = nullptr;
  EXPECT_EQ(krvn_cmp_log_parse_metadata(nullptr, &level, &func, &file, &number), nullptr);
  EXPECT_EQ(level, -1);
  EXPECT_EQ(number, 0);
}

TEST(CmpUtil, OctetStringSetters) {
  ERR_clear_error();
  ASN1_OCTET_STRING *slot = ASN1_OCTET_STRING_new();
  ASSERT_EQ(ASN1_OCTET_STRING_set(slot, reinterpret_cast<const unsigned char *>("abc"), 3), 1);
  ASN1_OCTET_STRING *held = slot;
  EXPECT_EQ(krvn_cmp_asn1_octet_string_set1(&slot, held), 1);
  EXPECT_EQ(slot, held);
  EXPECT_EQ(ASN1_STRING_length(slot), 3);

  ASN1_OCTET_STRING *other = ASN1_OCTET_STRING_new();
  ASSERT_EQ(ASN1_OCTET_STRING_set(other, reinterpret_cast<const unsigned char *>("xy"), 2), 1);
  EXPECT_EQ(krvn_cmp_asn1_octet_string_set1(&slot, other), 1);
  EXPECT_NE(slot, other);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(slot, other), 0);
  EXPECT_EQ(krvn_cmp_asn1_octet_string_set1(&slot, nullptr), 1);
  EXPECT_EQ(slot, nullptr);

  EXPECT_EQ(krvn_cmp_asn1_octet_string_set1_bytes(&slot, reinterpret_cast<const unsigned char *>("nonce"), 5), 1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(ASN1_STRING_length(slot), 5);
  EXPECT_EQ(krvn_cmp_asn1_octet_string_set1_bytes(&slot, nullptr, 0), 1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  EXPECT_EQ(krvn_cmp_asn1_octet_string_set1(nullptr, other), 0);
  EXPECT_EQ(krvn_cmp_asn1_octet_string_set1_bytes(nullptr, nullptr, 0), 0);
  for (int i = 0; i < 2; i++) {
    const uint32_t e = ERR_get_error();
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_CMP);
    EXPECT_EQ(ERR_GET_REASON(e), CMP_R_NULL_ARGUMENT);
  }
  ASN1_OCTET_STRING_free(other);
}

TEST(CmpUtil, PushesTexts) {
  KORVANE_STACK_OF(ASN1_UTF8STRING) *sk = sk_ASN1_UTF8STRING_new_null();
  ASSERT_NE(sk, nullptr);
  EXPECT_EQ(krvn_cmp_sk_ASN1_UTF8STRING_push_str(sk, "hello", -1), 1);
  EXPECT_EQ(krvn_cmp_sk_ASN1_UTF8STRING_push_str(sk, "hello", 3), 1);
  EXPECT_EQ(krvn_cmp_sk_ASN1_UTF8STRING_push_str(sk, nullptr, -1), 0);
  EXPECT_EQ(krvn_cmp_sk_ASN1_UTF8STRING_push_str(nullptr, "x", -1), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  ASSERT_EQ(sk_ASN1_UTF8STRING_num(sk), 2);
  EXPECT_EQ(ASN1_STRING_length(sk_ASN1_UTF8STRING_value(sk, 0)), 5);
  EXPECT_EQ(ASN1_STRING_type(sk_ASN1_UTF8STRING_value(sk, 0)), V_ASN1_UTF8STRING);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(sk_ASN1_UTF8STRING_value(sk, 1)))),
            "hel");
  sk_ASN1_UTF8STRING_pop_free(sk, ASN1_UTF8STRING_free);
}

TEST(CmpUtil, AddsCertificatesToAStore) {
  qtest::CertPtr ca = qtest::load_cert("x509_crl/ca.der");
  qtest::CertPtr leaf = qtest::load_cert("x509_crl/leaf10.der");
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(leaf, nullptr);
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  sk_X509_push(certs, leaf.get());
  sk_X509_push(certs, ca.get());
  for (int only_self_signed : {1, 0}) {
    SCOPED_TRACE(only_self_signed);
    X509_STORE *store = X509_STORE_new();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(krvn_cmp_X509_STORE_add1_certs(store, certs, only_self_signed), 1);
    EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), only_self_signed != 0 ? 1 : 2);
    EXPECT_EQ(krvn_cmp_X509_STORE_add1_certs(store, nullptr, only_self_signed), 1);
    X509_STORE_free(store);
  }
  sk_X509_free(certs);
  ERR_clear_error();
  EXPECT_EQ(krvn_cmp_X509_STORE_add1_certs(nullptr, nullptr, 0), 0);
  const uint32_t e = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(e), CMP_R_NULL_ARGUMENT);
}

// An opener that used the log and the message types ends through the
// toolkit's clean-up, which closes the log, without a leak or a fault.
TEST(CmpLog, OpenerUsingTheLogClosesCleanly) {
  qtest::FreshOpener opener;
  EXPECT_EQ(KRVN_CMP_log_open(), 1);
  KRVN_CMP_PKISI *si = KRVN_CMP_PKISI_new();
  ASSERT_NE(si, nullptr);
  KRVN_CMP_PKISI_free(si);
  record(ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, "caller");
  KRVN_CMP_print_errors_cb(nullptr);
  KRVN_CMP_log_close();
}

}  // namespace
