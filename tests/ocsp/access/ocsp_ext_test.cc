// Nonces added, replaced, compared and copied; the nine extension list
// operations of each of the four records; the status extensions the
// constructors make, against python3-asn1crypto's encodings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/objects.h"
#include "tests/ocsp/ocsp_fixture.h"
#include "tests/support/err_records.h"
#include "tests/ocsp/verify/ocsp_verify_fixture.h"

namespace {

using qtest::BasicPtr;
using qtest::Bytes;
using qtest::RequestPtr;

constexpr int kNidNonce = 366;
constexpr int kNidCrlId = 367;

// The value returned belongs to the request, so it must be copied before a later call replaces the
// nonce. Null means that the request has none.
const ASN1_OCTET_STRING *request_nonce(OCSP_REQUEST *req) {
  const int i = OCSP_REQUEST_get_ext_by_NID(req, kNidNonce, -1);
  return i < 0 ? nullptr : X509_EXTENSION_get0_value(OCSP_REQUEST_get_ext(req, i));
}

TEST(OcspNonce, RandomValueIsAnOctetStringReplacedOnTheSecondCall) {
  RequestPtr req(OCSP_REQUEST_new());
  ASSERT_EQ(OCSP_request_add1_nonce(req.get(), nullptr, 0), 1);
  const Bytes first = qtest::octets(request_nonce(req.get()));
  // Two header octets, tag 0x04 and length 0x10, then 16 random ones.
  ASSERT_EQ(first.size(), 18u);
  EXPECT_EQ(first[0], 0x04);
  EXPECT_EQ(first[1], 0x10);
  // A null value with a negative length asks for the default as well. The count staying at 1 shows
  // that the old nonce was replaced.
  ASSERT_EQ(OCSP_request_add1_nonce(req.get(), nullptr, -3), 1);
  EXPECT_EQ(OCSP_REQUEST_get_ext_count(req.get()), 1);
  const Bytes second = qtest::octets(request_nonce(req.get()));
  ASSERT_EQ(second.size(), 18u);
  EXPECT_NE(first, second);
  EXPECT_EQ(X509_EXTENSION_is_critical(OCSP_REQUEST_get_ext(req.get(), 0)), 0);

  unsigned char given[3] = {1, 2, 3};
  ASSERT_EQ(OCSP_request_add1_nonce(req.get(), given, 3), 1);
  EXPECT_EQ(qtest::octets(request_nonce(req.get())), (Bytes{0x04, 0x03, 1, 2, 3}));
}

// A given value is taken at its given length, from a buffer of exactly that
// size so that a read past it is caught; a given value without a positive
// length is refused, and only a random nonce has a default length.
TEST(OcspNonce, GivenValueAtItsLengthRandomOneAtTheDefault) {
  struct Case {
    bool given;
    int len;
    size_t nonce_len;  // 0: refused
  };
  const Case cases[] = {{true, -1, 0},   {true, 0, 0},    {true, 1, 1},    {true, 16, 16},  {true, 32, 32},
                        {false, -1, 16}, {false, 0, 16},  {false, 1, 1},   {false, 16, 16}, {false, 32, 32}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.given ? "given" : "null") + " length " + std::to_string(c.len));
    RequestPtr req(OCSP_REQUEST_new());
    // Lengths of 0 and below still get a buffer of one octet, so the pointer is not null and the
    // refusal is due to the length.
    const size_t held = c.len > 0 ? static_cast<size_t>(c.len) : 1;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[held]);
    for (size_t i = 0; i < held; ++i) buf[i] = static_cast<unsigned char>(0xa0 + i);
    ERR_clear_error();
    const int rc = OCSP_request_add1_nonce(req.get(), c.given ? buf.get() : nullptr, c.len);
    if (c.nonce_len == 0) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_OCSP, ERR_R_PASSED_INVALID_ARGUMENT, ""}));
      // A refusal must leave no extension behind.
      EXPECT_EQ(OCSP_REQUEST_get_ext_count(req.get()), 0);
      continue;
    }
    ASSERT_EQ(rc, 1);
    const Bytes value = qtest::octets(request_nonce(req.get()));
    // The header is two octets as long as the value is under 128, and the longest here is 32.
    ASSERT_EQ(value.size(), c.nonce_len + 2);
    EXPECT_EQ(value[0], 0x04);
    EXPECT_EQ(value[1], c.nonce_len);
    if (c.given) {
      EXPECT_EQ(Bytes(value.begin() + 2, value.end()), Bytes(buf.get(), buf.get() + held));
    }
  }
}

// The check has five results, not two. A nonce in the request alone gives -1, which is nonzero, so
// a caller must compare the result with zero instead of testing it for truth.
TEST(OcspNonce, CheckAndCopy) {
  // b differs from a in its last octet only, so a comparison that stops early would call them
  // equal.
  unsigned char a[4] = {9, 9, 9, 9}, b[4] = {9, 9, 9, 8};
  struct Case {
    const char *what;
    unsigned char *req_nonce;  // null: none
    unsigned char *resp_nonce;
    int result;
  };
  const Case cases[] = {
      {"neither", nullptr, nullptr, 2},
      {"request only", a, nullptr, -1},
      {"response only", nullptr, a, 3},
      {"equal", a, a, 1},
      {"different", a, b, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RequestPtr req(OCSP_REQUEST_new());
    BasicPtr bs(OCSP_BASICRESP_new());
    if (c.req_nonce != nullptr) {
      ASSERT_EQ(OCSP_request_add1_nonce(req.get(), c.req_nonce, 4), 1);
    }
    if (c.resp_nonce != nullptr) {
      ASSERT_EQ(OCSP_basic_add1_nonce(bs.get(), c.resp_nonce, 4), 1);
    }
    EXPECT_EQ(OCSP_check_nonce(req.get(), bs.get()), c.result);
  }
  RequestPtr req(OCSP_REQUEST_new());
  BasicPtr bs(OCSP_BASICRESP_new());
  // A request without a nonce gives 2, distinct from the 1 for a copied nonce, and the response
  // gains no extension.
  EXPECT_EQ(OCSP_copy_nonce(bs.get(), req.get()), 2);
  EXPECT_EQ(OCSP_BASICRESP_get_ext_count(bs.get()), 0);
  ASSERT_EQ(OCSP_request_add1_nonce(req.get(), nullptr, 0), 1);
  EXPECT_EQ(OCSP_copy_nonce(bs.get(), req.get()), 1);
  EXPECT_EQ(OCSP_check_nonce(req.get(), bs.get()), 1);
}

// One row per record: its extension list and its nine operations.
struct Family {
  const char *name;
  // Records are passed as void pointers so that four unrelated types fit one table. Each function
  // casts back to its own type, so a row's functions may be used only on a record that the same
  // row made.
  void *(*make)();
  void (*release)(void *);
  int (*count)(void *);
  int (*by_nid)(void *, int, int);
  int (*by_obj)(void *, const ASN1_OBJECT *, int);
  int (*by_critical)(void *, int, int);
  X509_EXTENSION *(*get)(void *, int);
  X509_EXTENSION *(*remove)(void *, int);
  void *(*get1_d2i)(void *, int, int *, int *);
  int (*add1_i2d)(void *, int, void *, int, unsigned long);
  int (*add)(void *, X509_EXTENSION *, int);
};

// X is pasted into each function name, so OCSP_FAMILY(OCSP_ONEREQ) calls OCSP_ONEREQ_new,
// OCSP_ONEREQ_free and so on. The lambdas capture nothing, which lets them convert to function
// pointers. They fill Family by position, so a field added or moved there must be added or moved
// here too.
#define OCSP_FAMILY(X)                                                                                           \
  Family {                                                                                                       \
    #X, [] { return static_cast<void *>(X##_new()); }, [](void *a) { X##_free(static_cast<X *>(a)); },           \
        [](void *a) { return X##_get_ext_count(static_cast<X *>(a)); },                                          \
        [](void *a, int n, int l) { return X##_get_ext_by_NID(static_cast<X *>(a), n, l); },                     \
        [](void *a, const ASN1_OBJECT *o, int l) { return X##_get_ext_by_OBJ(static_cast<X *>(a), o, l); },      \
        [](void *a, int c, int l) { return X##_get_ext_by_critical(static_cast<X *>(a), c, l); },                \
        [](void *a, int i) { return X##_get_ext(static_cast<X *>(a), i); },                                      \
        [](void *a, int i) { return X##_delete_ext(static_cast<X *>(a), i); },                                   \
        [](void *a, int n, int *c, int *i) { return X##_get1_ext_d2i(static_cast<X *>(a), n, c, i); },           \
        [](void *a, int n, void *v, int c, unsigned long f) { return X##_add1_ext_i2d(static_cast<X *>(a), n, v, c, f); }, \
        [](void *a, X509_EXTENSION *e, int l) { return X##_add_ext(static_cast<X *>(a), e, l); }                 \
  }

TEST(OcspExtensions, NineOperationsOfEachRecord) {
  const Family families[] = {OCSP_FAMILY(OCSP_REQUEST), OCSP_FAMILY(OCSP_ONEREQ), OCSP_FAMILY(OCSP_BASICRESP),
                             OCSP_FAMILY(OCSP_SINGLERESP)};
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    void *rec = f.make();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(f.count(rec), 0);
    EXPECT_EQ(f.by_critical(rec, 0, -1), -1);
    EXPECT_EQ(f.get(rec, 0), nullptr);
    // An unknown NID gives -2, unlike the -1 of a search that finds nothing.
    EXPECT_EQ(f.by_nid(rec, 99999, -1), -2);

    // A critical CRL number, then two critical CrlIDs.
    ASN1_INTEGER *num = ASN1_INTEGER_new();
    ASSERT_EQ(ASN1_INTEGER_set(num, 5), 1);
    EXPECT_EQ(f.add1_i2d(rec, 88, num, 1, X509V3_ADD_APPEND), 1);
    ASN1_INTEGER_free(num);
    long n = 7;
    X509_EXTENSION *crlid = OCSP_crlID_new(nullptr, &n, nullptr);
    ASSERT_NE(crlid, nullptr);
    // Position 0 inserts in front and 99, past the end, appends, giving CrlID, CRL number, CrlID.
    // Each add stores a copy, so one object serves twice and is freed once.
    EXPECT_EQ(f.add(rec, crlid, 0), 1);
    EXPECT_EQ(f.add(rec, crlid, 99), 1);
    X509_EXTENSION_free(crlid);
    EXPECT_EQ(f.count(rec), 3);
    EXPECT_EQ(f.by_nid(rec, kNidCrlId, -1), 0);
    EXPECT_EQ(f.by_nid(rec, kNidCrlId, 0), 2);
    EXPECT_EQ(f.by_obj(rec, X509_EXTENSION_get0_oid(f.get(rec, 1)), -1), 1);
    // Only the CRL number at 1 is critical. A search for a critical extension gives 1; a search
    // for one that is not, starting after 0, passes over it and gives 2.
    EXPECT_EQ(f.by_critical(rec, 1, -1), 1);
    EXPECT_EQ(f.by_critical(rec, 0, 0), 2);

    int crit = 0;
    // A null result is explained by crit: -2 when the extension occurs more than once, -1 when it
    // is absent. When exactly one is found, crit is its critical flag.
    EXPECT_EQ(f.get1_d2i(rec, kNidCrlId, &crit, nullptr), nullptr);
    EXPECT_EQ(crit, -2);
    EXPECT_EQ(f.get1_d2i(rec, kNidNonce, &crit, nullptr), nullptr);
    EXPECT_EQ(crit, -1);
    auto *got = static_cast<ASN1_INTEGER *>(f.get1_d2i(rec, 88, &crit, nullptr));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(ASN1_INTEGER_get(got), 5);
    EXPECT_EQ(crit, 1);
    ASN1_INTEGER_free(got);

    // Removal hands the extension to the caller, who frees it. The CrlID in front goes, leaving
    // two entries.
    X509_EXTENSION *gone = f.remove(rec, 0);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get0_oid(gone)), kNidCrlId);
    X509_EXTENSION_free(gone);
    EXPECT_EQ(f.remove(rec, 5), nullptr);
    EXPECT_EQ(f.count(rec), 2);
    f.release(rec);
  }
}

TEST(OcspExtensions, ConstructorsMatchAnIndependentEncoder) {
  qtest::CertPtr ca = qtest::load_ocsp_cert("ca");
  long seven = 7;
  char url[] = "http://127.0.0.1/crl";
  char when[] = "20261230120000Z";
  // The list made of these ends at a null pointer. One name matches no object, yet the constructor
  // must still return an extension.
  char basic[] = "basicOCSPResponse", unknown[] = "no such object", nonce[] = "1.3.6.1.5.5.7.48.1.2";
  char *oids[] = {basic, unknown, nonce, nullptr};
  const char *urls[] = {"http://127.0.0.1/ocsp", "http://127.0.0.1/other", nullptr};
  // A list with only the terminator and a null list share one expected encoding,
  // service_locator_bare.
  const char *no_urls[] = {nullptr};
  struct Case {
    const char *name;
    X509_EXTENSION *ext;
  };
  const Case cases[] = {
      {"crlid_all", OCSP_crlID_new(url, &seven, when)},
      {"crlid_url", OCSP_crlID_new(url, nullptr, nullptr)},
      {"crlid_none", OCSP_crlID_new(nullptr, nullptr, nullptr)},
      {"archive_cutoff", OCSP_archive_cutoff_new(when)},
      {"acceptable_responses", OCSP_accept_responses_new(oids)},
      {"service_locator", OCSP_url_svcloc_new(X509_get0_subject_name(ca.get()), urls)},
      {"service_locator_bare", OCSP_url_svcloc_new(X509_get0_subject_name(ca.get()), no_urls)},
      {"service_locator_bare", OCSP_url_svcloc_new(X509_get0_subject_name(ca.get()), nullptr)},
  };
  std::map<std::string, Bytes> want;
  for (const qtest::KatCase &k : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ocsp/extensions.txt"))
    want[k["Name"]] = qtest::unhex(k["Der"]);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.ext, nullptr);
    // at throws for a name missing from the vectors, where [] would quietly add an empty entry.
    EXPECT_EQ(qtest::item_der(c.ext, X509_EXTENSION_it()), want.at(c.name));
    X509_EXTENSION_free(c.ext);
  }
  char bad_time[] = "2026-12-30";
  // The url and number are the ones accepted above, so the time alone makes the call fail, and no
  // partly built extension is returned.
  EXPECT_EQ(OCSP_crlID_new(url, &seven, bad_time), nullptr);
  EXPECT_EQ(OCSP_archive_cutoff_new(bad_time), nullptr);
}

}  // namespace
