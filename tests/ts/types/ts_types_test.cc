// The time-stamp types against encodings made by two independent schemas:
// each decodes and encodes again byte for byte (also through its copy and
// its stream forms), a response keeps its token information or is refused
// with the reasons of the token rules, the booleans are left out when false
// and written as 0xFF when true, and freeing a response frees what it
// cached.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/ts/ts_local.h"
#include "include/internal/ts.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/fresh_opener.h"
#include "tests/ts/ts_fixture.h"

namespace {

using qtest::Bytes;
using qtest::Value;

const ASN1_ITEM *ts_item(const std::string &name) {
  static const struct {
    const char *name;
    ASN1_ITEM_EXP *getter;
  } kItems[] = {
      {"TS_MSG_IMPRINT", TS_MSG_IMPRINT_it}, {"TS_REQ", TS_REQ_it},
      {"TS_ACCURACY", TS_ACCURACY_it},       {"TS_TST_INFO", TS_TST_INFO_it},
      {"TS_STATUS_INFO", TS_STATUS_INFO_it}, {"TS_RESP", TS_RESP_it},
  };
  for (const auto &row : kItems)
    if (name == row.name) return row.getter();
  ADD_FAILURE() << "no descriptor " << name;
  return nullptr;
}

using qtest::ts_structure;
using qtest::ts_structures;

// The time-stamp reasons on the queue, oldest first; the queue is emptied.
std::vector<int> ts_reasons() {
  std::vector<int> out;
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    if (ERR_GET_LIB(e) == ERR_LIB_TS) out.push_back(ERR_GET_REASON(e));
  return out;
}

std::vector<int> numbers(const std::string &text) {
  std::vector<int> out;
  std::istringstream in(text);
  for (int n; in >> n;) out.push_back(n);
  return out;
}

TEST(TsTypes, IndependentEncodingsRoundTripOrAreRefusedWithTheirReasons) {
  const auto cases = ts_structures();
  ASSERT_GE(cases.size(), 18u);
  for (const auto &c : cases) {
    SCOPED_TRACE(c["Name"]);
    const ASN1_ITEM *it = ts_item(c["Item"]);
    ASSERT_NE(it, nullptr);
    const Bytes der = qtest::unhex(c["Der"]);
    ERR_clear_error();
    Value v = qtest::decode_item(der, it);
    if (c.has("Reasons")) {
      EXPECT_FALSE(v);
      EXPECT_EQ(ts_reasons(), numbers(c["Reasons"]));
      continue;
    }
    ASSERT_TRUE(v) << ERR_reason_error_string(ERR_peek_error());
    EXPECT_EQ(qtest::item_der(v.get(), it), der);
    Value copy(static_cast<ASN1_VALUE *>(ASN1_item_dup(it, v.get())), it);
    ASSERT_TRUE(copy);
    EXPECT_EQ(qtest::item_der(copy.get(), it), der);
  }
}

// The typed copies and stream forms of each type with them.
template <typename T>
void expect_typed_forms(const Bytes &der, T *(*d2i)(T **, const unsigned char **, long),
                        int (*i2d)(const T *, unsigned char **), T *(*dup)(const T *), void (*release)(T *),
                        T *(*d2i_bio)(BIO *, T **), int (*i2d_bio)(BIO *, const T *)) {
  const unsigned char *p = der.data();
  T *v = d2i(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(v, nullptr);
  T *c = dup(v);
  ASSERT_NE(c, nullptr);
  unsigned char *out = nullptr;
  const int n = i2d(c, &out);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Bytes(out, out + n), der);
  KRVN_free(out);
  BIO *mem = BIO_new(BIO_s_mem());
  ASSERT_EQ(i2d_bio(mem, c), 1);
  T *slot = nullptr;
  T *back = d2i_bio(mem, &slot);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back, slot);
  // The stream is empty now: a second read finds nothing.
  EXPECT_EQ(d2i_bio(mem, nullptr), nullptr);
  ERR_clear_error();
  BIO_free(mem);
  release(back);
  release(c);
  release(v);
}

TEST(TsTypes, TypedCopiesAndStreamFormsKeepTheEncoding) {
  expect_typed_forms(ts_structure("imprint"), d2i_TS_MSG_IMPRINT, i2d_TS_MSG_IMPRINT, TS_MSG_IMPRINT_dup,
                     TS_MSG_IMPRINT_free, d2i_TS_MSG_IMPRINT_bio, i2d_TS_MSG_IMPRINT_bio);
  expect_typed_forms(ts_structure("request-full"), d2i_TS_REQ, i2d_TS_REQ, TS_REQ_dup, TS_REQ_free, d2i_TS_REQ_bio,
                     i2d_TS_REQ_bio);
  expect_typed_forms(ts_structure("tst-info-full"), d2i_TS_TST_INFO, i2d_TS_TST_INFO, TS_TST_INFO_dup,
                     TS_TST_INFO_free, d2i_TS_TST_INFO_bio, i2d_TS_TST_INFO_bio);
  expect_typed_forms(ts_structure("response-granted"), d2i_TS_RESP, i2d_TS_RESP, TS_RESP_dup, TS_RESP_free,
                     d2i_TS_RESP_bio, i2d_TS_RESP_bio);
}

TEST(TsTypes, DecodedResponseCarriesTheTokenInformation) {
  const Bytes der = ts_structure("response-granted");
  const unsigned char *p = der.data();
  TS_RESP *r = d2i_TS_RESP(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->tst_info, nullptr);
  EXPECT_EQ(qtest::item_der(r->tst_info, TS_TST_INFO_it()), ts_structure("tst-info-full"));
  // The copy decodes its own.
  TS_RESP *c = TS_RESP_dup(r);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->tst_info, nullptr);
  EXPECT_NE(c->tst_info, r->tst_info);
  TS_RESP_free(c);
  // The information of a token read by itself is the same.
  TS_TST_INFO *info = PKCS7_to_TS_TST_INFO(r->token);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(qtest::item_der(info, TS_TST_INFO_it()), ts_structure("tst-info-full"));
  TS_TST_INFO_free(info);
  TS_RESP_free(r);
  TS_RESP *fresh = TS_RESP_new();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->tst_info, nullptr);
  EXPECT_EQ(fresh->token, nullptr);
  TS_RESP_free(fresh);
}

TEST(TsTypes, TokenOfAnotherTypeIsRefused) {
  PKCS7 *data = PKCS7_new();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(PKCS7_set_type(data, 21), 1);
  ERR_clear_error();
  EXPECT_EQ(PKCS7_to_TS_TST_INFO(data), nullptr);
  EXPECT_EQ(ts_reasons(), std::vector<int>{TS_R_BAD_PKCS7_TYPE});
  PKCS7_free(data);
}

TEST(TsTypes, BooleansAreLeftOutWhenFalseAndWrittenAsFFWhenTrue) {
  Value req = qtest::decode_item(ts_structure("request-minimal"), TS_REQ_it());
  ASSERT_TRUE(req);
  TS_REQ *r = req.as<TS_REQ>();
  EXPECT_EQ(r->cert_req, 0);
  const Bytes plain = qtest::item_der(r, TS_REQ_it());
  r->cert_req = 0xFF;
  const Bytes with = qtest::item_der(r, TS_REQ_it());
  // The boolean closes the sequence, after the imprint.
  ASSERT_EQ(with.size(), plain.size() + 3);
  EXPECT_EQ(Bytes(with.end() - 3, with.end()), (Bytes{0x01, 0x01, 0xFF}));
  Value back = qtest::decode_item(with, TS_REQ_it());
  ASSERT_TRUE(back);
  EXPECT_NE(back.as<TS_REQ>()->cert_req, 0);
  EXPECT_EQ(qtest::item_der(back.get(), TS_REQ_it()), with);

  Value info = qtest::decode_item(ts_structure("tst-info-full"), TS_TST_INFO_it());
  ASSERT_TRUE(info);
  EXPECT_NE(info.as<TS_TST_INFO>()->ordering, 0);
  info.as<TS_TST_INFO>()->ordering = 0;
  const Bytes unordered = qtest::item_der(info.get(), TS_TST_INFO_it());
  EXPECT_EQ(unordered.size() + 3, ts_structure("tst-info-full").size());
}

// Blocks handed out and not yet given back while the counting functions
// are installed.
std::atomic<long> g_live{0};
void *counting_malloc(uint32_t n, const char *, int) {
  void *p = std::malloc(n);
  if (p != nullptr) ++g_live;
  return p;
}
void *counting_realloc(void *p, uint32_t n, const char *, int) {
  void *q = std::realloc(p, n);
  if (p == nullptr && q != nullptr) ++g_live;
  return q;
}
void counting_free(void *p, const char *, int) {
  if (p != nullptr) --g_live;
  std::free(p);
}

TEST(TsTypes, FreeingADecodedResponseFreesItsTokenInformation) {
  qtest::FreshOpener opener;
  ASSERT_EQ(CRYPTO_set_mem_functions(counting_malloc, counting_realloc, counting_free), 1);
  const Bytes der = ts_structure("response-granted");
  // A first round settles what the toolkit keeps for good (object tables).
  for (int round = 0; round < 2; ++round) {
    const long before = g_live.load();
    const unsigned char *p = der.data();
    TS_RESP *r = d2i_TS_RESP(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->tst_info, nullptr);
    EXPECT_GT(g_live.load(), before);
    TS_RESP_free(r);
    if (round == 1) {
      EXPECT_EQ(g_live.load(), before);
    }
  }
}

}  // namespace
