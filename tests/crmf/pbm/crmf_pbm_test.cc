// The password-based MAC against an independent computation, both on
// parameters received (decoded from pyasn1's encoding) and on parameters
// made here; the iteration limits on both sides; the salt's freshness.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/internal/crmf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crmf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/asn1_item_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// These numbers go into KRVN_CRMF_pbmp_new and come back through OBJ_obj2nid, so the tests also
// pin the numbering of the object table.
constexpr int kNidSha1 = 64;
constexpr int kNidSha256 = 672;
constexpr int kNidHmacSha1 = 781;
constexpr int kNidHmacWithSha256 = 799;

// Owns one parameter object and frees it at scope end. p stays null when making or decoding
// failed, so a test checks it before use. A Params must not be copied, since both copies would
// free the same pointer; decode() needs no copy because its returned temporary is built in place.
struct Params {
  KRVN_CRMF_PBMPARAMETER *p;
  explicit Params(KRVN_CRMF_PBMPARAMETER *q) : p(q) {}
  ~Params() { KRVN_CRMF_PBMPARAMETER_free(p); }
};

Params decode(const Bytes &der) {
  // The decoder moves the pointer it is given, so it gets a local one and the vector stays as it
  // was.
  const unsigned char *in = der.data();
  return Params(d2i_KRVN_CRMF_PBMPARAMETER(nullptr, &in, static_cast<long>(der.size())));
}

// Present but empty: a vector's data() may be null when it is empty.
const unsigned char *bytes_of(const Bytes &b) {
  // Static, so the address outlives the call. A null pointer is refused as a missing argument even
  // when a length comes with it, so an empty secret or message has to arrive as a real address
  // with length 0.
  static const unsigned char kNone = 0;
  return b.empty() ? &kNone : b.data();
}

// The MAC, or empty with the reason's text in *why.
Bytes mac_of(const KRVN_CRMF_PBMPARAMETER *p, const Bytes &secret, const Bytes &msg, std::string *why = nullptr) {
  unsigned char *out = nullptr;
  size_t outlen = 0;
  // Old errors are dropped first, so the reason read after a failure belongs to this call.
  ERR_clear_error();
  if (KRVN_CRMF_pbm_new(nullptr, nullptr, p, bytes_of(msg), msg.size(), bytes_of(secret), secret.size(), &out,
                        &outlen) == 0) {
    // A refused call must leave no buffer behind, because nothing here would free it.
    EXPECT_EQ(out, nullptr);
    if (why != nullptr) *why = ERR_reason_error_string(ERR_peek_last_error());
    return {};
  }
  // The MAC arrives in a buffer that the caller has to free, so it is copied before KRVN_free.
  Bytes mac(out, out + outlen);
  KRVN_free(out);
  return mac;
}

// Takes the salt by its length and not as a C string, since a salt may hold zero bytes.
std::string salt_of(const KRVN_CRMF_PBMPARAMETER *p) {
  return std::string(reinterpret_cast<const char *>(p->salt->data), static_cast<size_t>(p->salt->length));
}

TEST(CrmfPbm, ReceivedParametersGiveTheIndependentMac) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/crmf/pbm.txt")) {
    SCOPED_TRACE(c["Name"]);
    Params p = decode(qtest::unhex(c["Params"]));
    ASSERT_NE(p.p, nullptr);
    std::string why;
    const Bytes mac = mac_of(p.p, qtest::unhex(c["Secret"]), qtest::unhex(c["Msg"]), &why);
    // A vector carries either Refused, the exact reason text expected, or Mac. An unexpected
    // refusal in the second kind also fails, because mac_of() then returns no bytes.
    if (c.has("Refused")) {
      EXPECT_TRUE(mac.empty());
      EXPECT_EQ(why, c["Refused"]);
    } else {
      EXPECT_EQ(mac, qtest::unhex(c["Mac"]));
    }
  }
}

// The text of the MAC that failed goes with the error, so a log names it.
TEST(CrmfPbm, UnsupportedMacNamesItsObject) {
  // Making the parameters succeeds although a plain digest stands where the MAC belongs; the
  // algorithm is first refused when a MAC is computed.
  Params p(KRVN_CRMF_pbmp_new(nullptr, 16, kNidSha256, 100, kNidSha256));
  ASSERT_NE(p.p, nullptr);
  unsigned char *out = nullptr;
  size_t outlen = 0;
  const unsigned char sec[] = "secret";
  // The length 6 leaves out the literal's terminating zero.
  ERR_clear_error();
  EXPECT_EQ(KRVN_CRMF_pbm_new(nullptr, nullptr, p.p, sec, 6, sec, 6, &out, &outlen), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  // The newest error is the one looked at; others may have been queued before it.
  EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_CRMF);
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), CRMF_R_UNSUPPORTED_ALGORITHM);
  EXPECT_EQ(errs.back().data, "sha256");
}

TEST(CrmfPbm, MadeParametersKeepTheirLimits) {
  struct Row {
    size_t iterations;
    int reason;  // 0: made
  };
  // Both limits are inclusive: 100 and 100000 are made, while 99 and 100001 fail, each with a
  // reason of its own.
  const Row rows[] = {
      {99, CRMF_R_ITERATIONCOUNT_BELOW_100},
      {100, 0},
      {100000, 0},
      {100001, CRMF_R_BAD_PBM_ITERATIONCOUNT},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.iterations);
    ERR_clear_error();
    Params p(KRVN_CRMF_pbmp_new(nullptr, 16, kNidSha1, r.iterations, kNidHmacWithSha256));
    if (r.reason != 0) {
      EXPECT_EQ(p.p, nullptr);
      EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, r.reason, ""}));
      continue;
    }
    ASSERT_NE(p.p, nullptr);
    EXPECT_EQ(p.p->salt->length, 16);
    EXPECT_EQ(OBJ_obj2nid(p.p->owf->algorithm), kNidSha1);
    EXPECT_EQ(OBJ_obj2nid(p.p->mac->algorithm), kNidHmacWithSha256);
    int64_t n = 0;
    ASSERT_EQ(ASN1_INTEGER_get_int64(&n, p.p->iterationCount), 1);
    // The count is read back from its ASN.1 INTEGER, so this checks the stored value and not just
    // the accepted argument.
    EXPECT_EQ(n, static_cast<int64_t>(r.iterations));
    // Absent parameters, as RFC 4211 has them for both identifiers.
    EXPECT_EQ(p.p->owf->parameter, nullptr);
    EXPECT_EQ(p.p->mac->parameter, nullptr);
    // The MAC's length comes from the MAC algorithm and not from the one-way function: HMAC with
    // SHA-256 gives 32 bytes, though SHA-1 as the one-way function gives 20.
    EXPECT_EQ(mac_of(p.p, {'k'}, {'m'}).size(), 32u);
  }
}

// What the receiver computes from made parameters is what the maker
// computes: the parameters survive their encoding.
TEST(CrmfPbm, MadeParametersTravel) {
  Params made(KRVN_CRMF_pbmp_new(nullptr, 16, kNidSha256, 500, kNidHmacSha1));
  ASSERT_NE(made.p, nullptr);
  Params received = decode(qtest::item_der(made.p, KRVN_CRMF_PBMPARAMETER_it()));
  ASSERT_NE(received.p, nullptr);
  const Bytes secret = {'s', 'e', 'c'};
  const Bytes msg = {'m', 's', 'g'};
  const Bytes mac = mac_of(made.p, secret, msg);
  // The reverse pairing: SHA-256 derives the key, and HMAC-SHA1 still gives 20 bytes. The size
  // check also keeps two empty results from passing as equal below.
  EXPECT_EQ(mac.size(), 20u);
  EXPECT_EQ(mac_of(received.p, secret, msg), mac);
}

// Both calls take the same arguments, so a difference between the salts can only come from the
// call itself. Two random 16-byte salts would agree by chance about once in 2^128.
TEST(CrmfPbm, SaltsAreFresh) {
  Params a(KRVN_CRMF_pbmp_new(nullptr, 16, kNidSha256, 500, kNidHmacSha1));
  Params b(KRVN_CRMF_pbmp_new(nullptr, 16, kNidSha256, 500, kNidHmacSha1));
  ASSERT_NE(a.p, nullptr);
  ASSERT_NE(b.p, nullptr);
  EXPECT_NE(salt_of(a.p), salt_of(b.p));
}

TEST(CrmfPbm, MissingInputsAreRefused) {
  Params p(KRVN_CRMF_pbmp_new(nullptr, 16, kNidSha256, 100, kNidHmacSha1));
  ASSERT_NE(p.p, nullptr);
  // One byte serves as secret and as message, and both lengths stay 1, so a row fails for its null
  // pointer and not for a length of zero.
  const unsigned char b[] = {1};
  unsigned char *out = nullptr;
  size_t len = 0;
  struct Row {
    const char *what;
    const KRVN_CRMF_PBMPARAMETER *params;
    const unsigned char *msg;
    const unsigned char *sec;
    unsigned char **out;
    const char *data;  // the MAC named, when there are parameters to name it
  };
  // Each row makes one argument null and keeps the others good. The columns are message first and
  // then secret, so the null of the first row is the secret.
  const Row rows[] = {
      {"secret", p.p, b, nullptr, &out, "hmac-sha1"},
      {"message", p.p, nullptr, b, &out, "hmac-sha1"},
      {"output", p.p, b, b, nullptr, "hmac-sha1"},
      {"parameters", nullptr, b, b, &out, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CRMF_pbm_new(nullptr, nullptr, r.params, r.msg, 1, r.sec, 1, r.out, &len), 0);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, r.data}));
  }
  // The rows share this pointer, so a single write by any refused call would show here.
  EXPECT_EQ(out, nullptr);
}

}  // namespace
