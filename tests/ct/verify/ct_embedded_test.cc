// Timestamps from an independent log (tests/vectors/ct/embedded): the list
// embedded in a certificate that certtool's precertificate became, checked
// as precertificate entries with and without the issuer, at and before
// their time, beside a log the store lacks; and a timestamp carried in a
// status response's single-response extension, checked as a certificate
// entry.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "frame/task_entries.h"
#include "include/korvane/ct.h"
#include "include/korvane/err.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"
#include "platform/dos/dos.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The free function is a template argument, so the deleter has no state and a smart pointer can be
// made from the raw pointer alone. unique_ptr skips the deleter for null, so a failed parse can be
// held in one too.
template <class T, void (*Free)(T *)>
struct FreeWith {
  void operator()(T *p) const { Free(p); }
};
template <class T, void (*Free)(T *)>
using OwnedBy = std::unique_ptr<T, FreeWith<T, Free>>;
using ListPtr = OwnedBy<KORVANE_STACK_OF(SCT), SCT_LIST_free>;
using StorePtr = OwnedBy<CTLOG_STORE, CTLOG_STORE_free>;
using PolicyPtr = OwnedBy<CT_POLICY_EVAL_CTX, CT_POLICY_EVAL_CTX_free>;
using CertPtr = OwnedBy<X509, X509_free>;

constexpr int kNidCtPrecertScts = 951;
constexpr int kNidCtCertScts = 954;

// The trailing slash matters: file names are appended to this string directly.
const std::string kFolder = std::string(QUORIX_VECTORS_DIR) + "/ct/embedded/";

// d2i_X509 moves the pointer it is given, hence the local p. A failed parse comes back as a null
// pointer, which the caller has to check.
CertPtr cert_of(const Bytes &der) {
  const unsigned char *p = der.data();
  return CertPtr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// A file that cannot be opened gives an empty vector and no error here; the check of the parsed
// certificates in SetUp is where that would show.
Bytes file_bytes(const std::string &name) {
  std::ifstream in(kFolder + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class Embedded : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    // Maps the volume Work to the vector folder, so this has to come before the load of
    // "Work:log_list.cnf" on the next line.
    qx_dos_set_volumes(("Work=" + kFolder).c_str());
    ASSERT_EQ(CTLOG_STORE_load_file(store_.get(), "Work:log_list.cnf"), 1);
    const auto cases = qtest::read_kat(kFolder + "embedded.txt");
    ASSERT_EQ(cases.size(), 1u);
    vectors_ = cases[0];
    // std::stoull throws when the field does not begin with a number, so a damaged vector file
    // ends the test here.
    time_ = std::stoull(vectors_["Timestamp"]);
    final_ = cert_of(qtest::unhex(vectors_["Final"]));
    ca_ = cert_of(file_bytes("ca_cert.der"));
    precert_ = cert_of(file_bytes("precert.der"));
    ASSERT_TRUE(final_ && ca_ && precert_);
    // Leaves the queue empty, so that a test which reads errors sees only its own.
    ERR_clear_error();
  }
  void TearDown() override {
    qx_dos_set_volumes(nullptr);
    ERR_clear_error();
    frame_task_cleanup(nullptr);
  }

  // A null issuer is left unset, which is how the tests ask for a check without one. The store
  // stays owned by the fixture and is lent to each context made here, so it must outlive them.
  PolicyPtr policy(X509 *cert, X509 *issuer, uint64_t time) {
    PolicyPtr p(CT_POLICY_EVAL_CTX_new());
    EXPECT_EQ(CT_POLICY_EVAL_CTX_set1_cert(p.get(), cert), 1);
    if (issuer != nullptr) {
      EXPECT_EQ(CT_POLICY_EVAL_CTX_set1_issuer(p.get(), issuer), 1);
    }
    CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(p.get(), store_.get());
    CT_POLICY_EVAL_CTX_set_time(p.get(), time);
    return p;
  }

  ListPtr embedded_list() {
    // Starts at -1 so that the check for 0 passes only if the call found the extension and
    // reported it as not critical.
    int crit = -1;
    ListPtr list(
        static_cast<KORVANE_STACK_OF(SCT) *>(X509_get_ext_decoded(final_.get(), kNidCtPrecertScts, &crit, nullptr)));
    EXPECT_EQ(crit, 0);
    return list;
  }

  // Made with the fixture object, before SetUp registers the task, and freed with it after
  // TearDown.
  StorePtr store_{CTLOG_STORE_new()};
  qtest::KatCase vectors_;
  // Equal to the timestamp of the first embedded entry: that entry is accepted at time_ and is in
  // the future at time_ - 1.
  uint64_t time_ = 0;
  CertPtr final_, ca_, precert_;
};

TEST_F(Embedded, TheLogsTimestampsOfThePrecertificateVerifyInTheFinalCertificate) {
  ListPtr list = embedded_list();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(sk_SCT_num(list.get()), 2);
  // The order in the list is fixed by the vector: entry 0 is from the log in log_list.cnf, entry 1
  // from the log the store lacks.
  SCT *ours = sk_SCT_value(list.get(), 0);
  SCT *other = sk_SCT_value(list.get(), 1);
  EXPECT_EQ(SCT_get_source(ours), SCT_SOURCE_X509V3_EXTENSION);
  EXPECT_EQ(SCT_get_log_entry_type(ours), CT_LOG_ENTRY_TYPE_PRECERT);
  unsigned char *id = nullptr;
  // The id still belongs to the SCT; the comparison below copies it into a vector and nothing here
  // frees it.
  const size_t id_len = SCT_get0_log_id(other, &id);
  EXPECT_EQ(Bytes(id, id + id_len), qtest::unhex(vectors_["OtherLogId"]));

  // Evaluated at exactly the entry's own timestamp, so this also shows that the time limit is
  // inclusive.
  PolicyPtr at_time = policy(final_.get(), ca_.get(), time_);
  EXPECT_EQ(SCT_validate(ours, at_time.get()), 1);
  EXPECT_EQ(SCT_get_validation_status(ours), SCT_VALIDATION_STATUS_VALID);
  // The log signed the precertificate's body, which the precertificate
  // itself also yields.
  PolicyPtr on_precert = policy(precert_.get(), ca_.get(), time_);
  EXPECT_EQ(SCT_validate(ours, on_precert.get()), 1);

  // A log the store lacks leaves its timestamp unknown and the list not
  // valid, the other timestamp still checked.
  EXPECT_EQ(SCT_LIST_validate(list.get(), at_time.get()), 0);
  EXPECT_EQ(SCT_get_validation_status(ours), SCT_VALIDATION_STATUS_VALID);
  EXPECT_EQ(SCT_get_validation_status(other), SCT_VALIDATION_STATUS_UNKNOWN_LOG);

  // A precertificate entry includes a hash of the issuer's key, so without an issuer the signed
  // data cannot be built. The status is then UNVERIFIED, not INVALID, since no signature was
  // judged.
  PolicyPtr no_issuer = policy(final_.get(), nullptr, time_);
  EXPECT_EQ(SCT_validate(ours, no_issuer.get()), 0);
  EXPECT_EQ(SCT_get_validation_status(ours), SCT_VALIDATION_STATUS_UNVERIFIED);

  PolicyPtr too_early = policy(final_.get(), ca_.get(), time_ - 1);
  ERR_clear_error();
  EXPECT_EQ(SCT_validate(ours, too_early.get()), 0);
  EXPECT_EQ(SCT_get_validation_status(ours), SCT_VALIDATION_STATUS_INVALID);
  const auto errs = qtest::drain_errors();
  // Checked before errs.back(), which is undefined on an empty vector.
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), CT_R_SCT_FUTURE_TIMESTAMP);

  // Another certificate of the same CA is not what the log signed.
  PolicyPtr on_ca = policy(ca_.get(), ca_.get(), time_);
  // The issuer is the same as in the accepted check, so only the certificate body differs.
  EXPECT_EQ(SCT_validate(ours, on_ca.get()), 0);
  ERR_clear_error();
}

TEST_F(Embedded, ATimestampInAStatusResponseVerifiesAsACertificateEntry) {
  const Bytes der = qtest::unhex(vectors_["BasicResponse"]);
  const unsigned char *p = der.data();
  OwnedBy<OCSP_BASICRESP, OCSP_BASICRESP_free> basic(d2i_OCSP_BASICRESP(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(basic, nullptr);
  // Points into basic, so it is not freed separately and basic must stay alive while it is used.
  OCSP_SINGLERESP *single = OCSP_resp_get0(basic.get(), 0);
  ASSERT_NE(single, nullptr);
  int crit = -1;
  ListPtr list(
      static_cast<KORVANE_STACK_OF(SCT) *>(OCSP_SINGLERESP_get1_ext_d2i(single, kNidCtCertScts, &crit, nullptr)));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(sk_SCT_num(list.get()), 1);
  SCT *s = sk_SCT_value(list.get(), 0);
  EXPECT_EQ(SCT_get_source(s), SCT_SOURCE_OCSP_STAPLED_RESPONSE);
  EXPECT_EQ(SCT_get_log_entry_type(s), CT_LOG_ENTRY_TYPE_X509);
  // No issuer is given, yet the check succeeds: a certificate entry is signed over the certificate
  // itself and needs no issuer key hash.
  PolicyPtr ctx = policy(final_.get(), nullptr, time_);
  EXPECT_EQ(SCT_LIST_validate(list.get(), ctx.get()), 1);
  EXPECT_EQ(SCT_get_validation_status(s), SCT_VALIDATION_STATUS_VALID);
}

}  // namespace
