// Timestamps checked against the Go package's log signatures: accepted as
// signed, refused with one byte changed; the evaluation time and the drift
// a fresh context allows; unknown logs and versions; entries without what
// their check needs; certificates whose body cannot be prepared; lists.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "frame/task_entries.h"
#include "include/internal/ct.h"
#include "include/korvane/ct.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Calls the free function named in the type, so each alias below pairs a library type with its own
// release call.
template <class T, void (*Free)(T *)>
struct FreeWith {
  void operator()(T *p) const { Free(p); }
};
template <class T, void (*Free)(T *)>
using OwnedBy = std::unique_ptr<T, FreeWith<T, Free>>;
using SctPtr = OwnedBy<SCT, SCT_free>;
using StorePtr = OwnedBy<CTLOG_STORE, CTLOG_STORE_free>;
using PolicyPtr = OwnedBy<CT_POLICY_EVAL_CTX, CT_POLICY_EVAL_CTX_free>;
using CertPtr = OwnedBy<X509, X509_free>;

// Used only to build test certificates in with_exts, not to look extensions up.
constexpr int kNidCtPrecertScts = 951;
constexpr int kNidCtPrecertPoison = 952;

std::vector<qtest::KatCase> read(const std::string &file) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ct/" + file);
}

// Returns a copy of the first case with that name, since the vector read from the file ends with
// the loop. A missing case records a test failure but does not stop the caller, which goes on with
// an empty case.
qtest::KatCase find(const std::string &file, const std::string &name) {
  for (const auto &c : read(file))
    if (c["Name"] == name) return c;
  ADD_FAILURE() << "no case " << name << " in " << file;
  return {};
}

// Empties the error queue and gives the reason of the last CT error in it, passing over errors of
// other libraries. 0 means there was no CT error, and the tables below use it as an expected
// value.
int last_ct_reason() {
  int reason = 0;
  for (const auto &e : qtest::drain_errors())
    if (ERR_GET_LIB(e.code) == ERR_LIB_CT) reason = ERR_GET_REASON(e.code);
  return reason;
}

CertPtr cert_of(const Bytes &der) {
  const unsigned char *p = der.data();
  return CertPtr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// The certificate with extra extensions of the given NIDs, each valued NULL.
CertPtr with_exts(const X509 *base, std::initializer_list<int> nids) {
  // Works on a duplicate, so the base certificate keeps its own extensions and can serve again.
  CertPtr c(X509_dup(base));
  for (int nid : nids) {
    OwnedBy<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> value(ASN1_OCTET_STRING_new());
    const unsigned char null_der[] = {0x05, 0x00};
    EXPECT_EQ(ASN1_OCTET_STRING_set(value.get(), null_der, 2), 1);
    // The third argument marks the extension critical.
    X509_EXTENSION *ext = X509_EXTENSION_create_by_NID(nullptr, nid, 1, value.get());
    EXPECT_NE(ext, nullptr);
    // Position -1 appends, so a NID given twice yields two extensions. The certificate keeps its
    // own copy, which is why ext is freed here.
    EXPECT_EQ(X509_add_ext(c.get(), ext, -1), 1);
    X509_EXTENSION_free(ext);
  }
  return c;
}

class Verify : public ::testing::Test {
 protected:
  // The evaluation time of a fresh context comes from the task's clock.
  void SetUp() override {
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    // Has to follow frame_task_init: without a registered task the constructor returns null, as
    // NoContextWithoutAClock shows.
    policy_.reset(CT_POLICY_EVAL_CTX_new());
    // Only these two logs go into the store. go-ec2, also in logs.txt, is left out so that tests
    // can use its id as that of an unknown log.
    for (const char *name : {"go-ec", "go-rsa"}) {
      CTLOG *log = nullptr;
      ASSERT_EQ(CTLOG_new_from_base64(&log, find("logs.txt", name)["Key"].c_str(), name), 1);
      // The push hands the log to the store, so it is not freed here. It returns the new number of
      // entries, hence the check for more than 0.
      ASSERT_GT(sk_CTLOG_push(store_->logs, log), 0);
    }
    // The go-rsa signature is checked against this certificate too, so both cases must have signed
    // the same one.
    cert_ = cert_of(qtest::unhex(find("signatures.txt", "go-ec")["Certificate"]));
    ASSERT_NE(cert_, nullptr);
    ASSERT_EQ(CT_POLICY_EVAL_CTX_set1_cert(policy_.get(), cert_.get()), 1);
    CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(policy_.get(), store_.get());
    ERR_clear_error();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the context goes before the task is cleaned up.
    policy_.reset();
    ERR_clear_error();
    frame_task_cleanup(nullptr);
  }

  // The signed timestamp of a case of signatures.txt.
  static SctPtr signed_sct(const std::string &name) {
    const auto c = find("signatures.txt", name);
    SctPtr s(SCT_new());
    // The id comes from logs.txt through the case's Log field, so it matches the id of the key
    // loaded into the store.
    const Bytes id = qtest::unhex(find("logs.txt", c["Log"])["LogId"]);
    const Bytes part = qtest::unhex(c["SignaturePart"]);
    EXPECT_EQ(SCT_set_version(s.get(), SCT_VERSION_V1), 1);
    EXPECT_EQ(SCT_set1_log_id(s.get(), id.data(), id.size()), 1);
    SCT_set_timestamp(s.get(), std::stoull(c["Timestamp"]));
    EXPECT_EQ(SCT_set_log_entry_type(s.get(), CT_LOG_ENTRY_TYPE_X509), 1);
    const unsigned char *p = part.data();
    // The return value is the number of bytes used, so equality shows that the signature part was
    // read to its end with nothing left over.
    EXPECT_EQ(o2i_SCT_signature(s.get(), &p, part.size()), static_cast<int>(part.size()));
    return s;
  }

  // Declared before policy_, so it is destroyed after it and the context never outlives the store
  // it borrows.
  StorePtr store_{CTLOG_STORE_new()};
  PolicyPtr policy_;
  CertPtr cert_;
};

TEST_F(Verify, TheGoLogsSignaturesVerifyAndOneChangedByteDoesNot) {
  for (const char *name : {"go-ec", "go-rsa"}) {
    SCOPED_TRACE(name);
    SctPtr s = signed_sct(name);
    EXPECT_EQ(SCT_validate(s.get(), policy_.get()), 1);
    EXPECT_EQ(SCT_get_validation_status(s.get()), SCT_VALIDATION_STATUS_VALID);
    // Any change of a field clears the verdict.
    SCT_set_timestamp(s.get(), SCT_get_timestamp(s.get()) + 1);
    EXPECT_EQ(SCT_get_validation_status(s.get()), SCT_VALIDATION_STATUS_NOT_SET);
    // The timestamp is part of the signed data, so moving it by one millisecond is enough to break
    // the signature. The log's timestamp is old, so the time check still passes.
    EXPECT_EQ(SCT_validate(s.get(), policy_.get()), 0);
    EXPECT_EQ(SCT_get_validation_status(s.get()), SCT_VALIDATION_STATUS_INVALID);
    ERR_clear_error();

    // Built anew, because the previous one now carries a changed timestamp that would fail by
    // itself.
    s = signed_sct(name);
    unsigned char *sig = nullptr;
    const size_t sig_len = SCT_get0_signature(s.get(), &sig);
    // The pointer leads into the SCT's own signature, so the change takes effect in place. A
    // signature of 70 bytes, for example, has byte 35 changed.
    sig[sig_len / 2] ^= 0x01;
    EXPECT_EQ(SCT_validate(s.get(), policy_.get()), 0);
    EXPECT_EQ(SCT_get_validation_status(s.get()), SCT_VALIDATION_STATUS_INVALID);
    ERR_clear_error();

    // The signature covers the certificate.
    s = signed_sct(name);
    Bytes der = qtest::unhex(find("signatures.txt", name)["Certificate"]);
    // A byte near the end is changed so that the DER still parses, which the check for null below
    // requires; a broken length or tag would end the test before any signature was checked.
    der[der.size() - 40] ^= 0x01;
    CertPtr other = cert_of(der);
    ASSERT_NE(other, nullptr);
    // A separate context, so that policy_ still holds the unchanged certificate for the next log.
    PolicyPtr ctx(CT_POLICY_EVAL_CTX_new());
    ASSERT_EQ(CT_POLICY_EVAL_CTX_set1_cert(ctx.get(), other.get()), 1);
    CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(ctx.get(), store_.get());
    EXPECT_EQ(SCT_validate(s.get(), ctx.get()), 0);
    EXPECT_EQ(SCT_get_validation_status(s.get()), SCT_VALIDATION_STATUS_INVALID);
    ERR_clear_error();
  }
}

TEST_F(Verify, TimestampsAfterTheEvaluationTimeAreRefused) {
  SctPtr s = signed_sct("go-ec");
  const uint64_t stamp = SCT_get_timestamp(s.get());
  // Replaces the time set at creation. Equal times are accepted and one millisecond less is
  // refused, so the limit is inclusive and no drift is added to a time set explicitly.
  CT_POLICY_EVAL_CTX_set_time(policy_.get(), stamp);
  EXPECT_EQ(CT_POLICY_EVAL_CTX_get_time(policy_.get()), stamp);
  EXPECT_EQ(SCT_validate(s.get(), policy_.get()), 1);
  CT_POLICY_EVAL_CTX_set_time(policy_.get(), stamp - 1);
  EXPECT_EQ(SCT_validate(s.get(), policy_.get()), 0);
  EXPECT_EQ(SCT_get_validation_status(s.get()), SCT_VALIDATION_STATUS_INVALID);
  EXPECT_EQ(last_ct_reason(), CT_R_SCT_FUTURE_TIMESTAMP);
}

TEST_F(Verify, AFreshContextAllowsFiveMinutesOfDrift) {
  // Milliseconds, the unit of SCT timestamps. It is read just before the context is made, so the
  // two clocks should differ by little.
  const uint64_t now_ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  // policy_ took its time in SetUp; a new context keeps the gap to now_ms small. With 300000 ms
  // allowed, the cases at 240000 and 360000 ms each leave a minute for that gap.
  PolicyPtr fresh(CT_POLICY_EVAL_CTX_new());
  ASSERT_EQ(CT_POLICY_EVAL_CTX_set1_cert(fresh.get(), cert_.get()), 1);
  CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(fresh.get(), store_.get());
  // Only the time check tells these apart: 4 minutes ahead gets as far as
  // the signature (which covers the old timestamp), 6 minutes does not.
  struct Case {
    uint64_t ahead_ms;
    int reason;
  } cases[] = {{4 * 60 * 1000, CT_R_SCT_INVALID_SIGNATURE}, {6 * 60 * 1000, CT_R_SCT_FUTURE_TIMESTAMP}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ahead_ms);
    SctPtr s = signed_sct("go-ec");
    SCT_set_timestamp(s.get(), now_ms + c.ahead_ms);
    // Both cases fail, since the changed timestamp no longer fits the signature; the reason alone
    // shows which check refused it.
    EXPECT_EQ(SCT_validate(s.get(), fresh.get()), 0);
    EXPECT_EQ(last_ct_reason(), c.reason);
  }
}

// A task whose clock cannot be read gets no context, rather than one that
// takes every timestamp for a future one; registered again, it gets one.
TEST_F(Verify, NoContextWithoutAClock) {
  // policy_ was made in SetUp and stays; only new contexts are affected by the missing task.
  ASSERT_EQ(frame_task_cleanup(nullptr), 0);
  ERR_clear_error();
  EXPECT_EQ(CT_POLICY_EVAL_CTX_new(), nullptr);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_SYS);
  ERR_clear_error();
  // Needed for the rest of the test and also for TearDown, which cleans up the task once more.
  ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
  PolicyPtr fresh(CT_POLICY_EVAL_CTX_new());
  ASSERT_NE(fresh, nullptr);
  // The bound is in milliseconds, so a time given in seconds by mistake would be about a thousand
  // times too small and fail.
  EXPECT_GT(CT_POLICY_EVAL_CTX_get_time(fresh.get()), UINT64_C(1700000000000));
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Verify, TimestampsThatCannotBeCheckedGetTheirStatus) {
  // The first byte is the version. Version 1 is encoded as 0, so 0x01 is a later version, whose
  // remaining bytes are kept without being interpreted.
  const Bytes raw = {0x01, 0x02, 0x03};
  const unsigned char *p = raw.data();
  SctPtr later(o2i_SCT(nullptr, &p, raw.size()));
  ASSERT_NE(later, nullptr);

  SctPtr unknown_log = signed_sct("go-ec");
  const Bytes other_id = qtest::unhex(find("logs.txt", "go-ec2")["LogId"]);
  // Only the log id is exchanged. The lookup fails before the signature, which would no longer
  // fit, is looked at.
  ASSERT_EQ(SCT_set1_log_id(unknown_log.get(), other_id.data(), other_id.size()), 1);

  // The store finds a log by the bytes its id begins with, so an id cut
  // short still finds it; the signature check then wants the whole id.
  const Bytes id = qtest::unhex(find("logs.txt", "go-ec")["LogId"]);
  ASSERT_EQ(id.size(), 32u);
  const CTLOG *go_ec = CTLOG_STORE_get0_log_by_id(store_.get(), id.data(), id.size());
  ASSERT_NE(go_ec, nullptr);
  EXPECT_EQ(CTLOG_STORE_get0_log_by_id(store_.get(), id.data(), 31), go_ec);
  Bytes longer = id;
  longer.push_back(0);
  // One byte too many is no match, although the first 32 are right: a stored id has to cover the
  // whole id asked for.
  EXPECT_EQ(CTLOG_STORE_get0_log_by_id(store_.get(), longer.data(), longer.size()), nullptr);
  // A version 1 setter takes only 32 bytes, so the record is cut directly.
  SctPtr cut_id = signed_sct("go-ec");
  cut_id->log_id_len = 31;

  SctPtr no_entry = signed_sct("go-ec");
  // Written straight into the record, like the shortened id above, to get a state that signed_sct
  // does not produce.
  no_entry->entry_type = CT_LOG_ENTRY_TYPE_NOT_SET;

  // Complete except for the issuer, which the fixture's context does not have.
  SctPtr precert_without_issuer = signed_sct("go-ec");
  ASSERT_EQ(SCT_set_log_entry_type(precert_without_issuer.get(), CT_LOG_ENTRY_TYPE_PRECERT), 1);

  // The pointers are borrowed from the SctPtr variables above. Reason 0 expects no CT error at
  // all: an unknown version, an unknown log and a missing issuer are reported by status alone,
  // while the two INVALID cases also queue a reason.
  struct Case {
    const char *name;
    SCT *sct;
    sct_validation_status_t status;
    int reason;
  } cases[] = {
      {"later version", later.get(), SCT_VALIDATION_STATUS_UNKNOWN_VERSION, 0},
      {"log not in the store", unknown_log.get(), SCT_VALIDATION_STATUS_UNKNOWN_LOG, 0},
      {"log id of 31 bytes", cut_id.get(), SCT_VALIDATION_STATUS_INVALID, CT_R_SCT_LOG_ID_MISMATCH},
      {"entry type not set", no_entry.get(), SCT_VALIDATION_STATUS_INVALID, CT_R_SCT_NOT_SET},
      {"precertificate, no issuer", precert_without_issuer.get(), SCT_VALIDATION_STATUS_UNVERIFIED, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ERR_clear_error();
    EXPECT_EQ(SCT_validate(c.sct, policy_.get()), 0);
    EXPECT_EQ(SCT_get_validation_status(c.sct), c.status);
    EXPECT_EQ(last_ct_reason(), c.reason);
  }
}

TEST_F(Verify, CertificatesWhoseSignedBodyCannotBePreparedAreUnverified) {
  // Any issuer will do, so the test certificate stands in for one. Without it each case would end
  // as UNVERIFIED for lack of an issuer and prove nothing about the extensions.
  ASSERT_EQ(CT_POLICY_EVAL_CTX_set1_issuer(policy_.get(), cert_.get()), 1);
  // The status tells how far the check got: INVALID means the body was prepared and the signature
  // did not fit, UNVERIFIED that there was no body to check. A poison marks a precertificate and a
  // timestamp list a final certificate, so having both, or either one twice, is refused.
  struct Case {
    const char *name;
    std::initializer_list<int> nids;
    sct_validation_status_t status;
  } cases[] = {
      // One poison extension: the body is prepared; the Go log never
      // signed it.
      {"one poison", {kNidCtPrecertPoison}, SCT_VALIDATION_STATUS_INVALID},
      {"two poisons", {kNidCtPrecertPoison, kNidCtPrecertPoison}, SCT_VALIDATION_STATUS_UNVERIFIED},
      {"poison and timestamps", {kNidCtPrecertPoison, kNidCtPrecertScts}, SCT_VALIDATION_STATUS_UNVERIFIED},
      {"two timestamp lists", {kNidCtPrecertScts, kNidCtPrecertScts}, SCT_VALIDATION_STATUS_UNVERIFIED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CertPtr cert = with_exts(cert_.get(), c.nids);
    // cert is freed at the end of each turn while policy_ lives on to TearDown, so this relies on
    // the set1 call keeping its own reference.
    ASSERT_EQ(CT_POLICY_EVAL_CTX_set1_cert(policy_.get(), cert.get()), 1);
    SctPtr s = signed_sct("go-ec");
    // The precertificate type is what brings the poison and timestamp extensions into play;
    // signed_sct sets the plain certificate type.
    ASSERT_EQ(SCT_set_log_entry_type(s.get(), CT_LOG_ENTRY_TYPE_PRECERT), 1);
    EXPECT_EQ(SCT_validate(s.get(), policy_.get()), 0);
    EXPECT_EQ(SCT_get_validation_status(s.get()), c.status);
    ERR_clear_error();
  }
}

TEST_F(Verify, AListIsValidOnlyWhenEveryTimestampIs) {
  // No list and an empty list both count as valid, since no entry fails. A caller that wants at
  // least one timestamp has to count them itself.
  EXPECT_EQ(SCT_LIST_validate(nullptr, policy_.get()), 1);
  OwnedBy<KORVANE_STACK_OF(SCT), SCT_LIST_free> list(sk_SCT_new_null());
  EXPECT_EQ(SCT_LIST_validate(list.get(), policy_.get()), 1);
  // release() gives the SCT to the list, whose deleter frees the entries together with the list.
  sk_SCT_push(list.get(), signed_sct("go-ec").release());
  sk_SCT_push(list.get(), signed_sct("go-rsa").release());
  EXPECT_EQ(SCT_LIST_validate(list.get(), policy_.get()), 1);

  // A timestamp of a log the store lacks does not stop the others.
  SctPtr unknown = signed_sct("go-ec");
  const Bytes other_id = qtest::unhex(find("logs.txt", "go-ec2")["LogId"]);
  ASSERT_EQ(SCT_set1_log_id(unknown.get(), other_id.data(), other_id.size()), 1);
  // Put in front on purpose: go-ec moves to index 1 and go-rsa to 2, so their VALID status below
  // shows that checking went on after the first entry failed.
  sk_SCT_insert(list.get(), unknown.release(), 0);
  EXPECT_EQ(SCT_LIST_validate(list.get(), policy_.get()), 0);
  EXPECT_EQ(SCT_get_validation_status(sk_SCT_value(list.get(), 0)), SCT_VALIDATION_STATUS_UNKNOWN_LOG);
  EXPECT_EQ(SCT_get_validation_status(sk_SCT_value(list.get(), 1)), SCT_VALIDATION_STATUS_VALID);
  EXPECT_EQ(SCT_get_validation_status(sk_SCT_value(list.get(), 2)), SCT_VALIDATION_STATUS_VALID);

  // Without a certificate nothing can be checked: an internal failure.
  PolicyPtr empty(CT_POLICY_EVAL_CTX_new());
  CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(empty.get(), store_.get());
  // -1 is distinct from 0, which says that the check ran and some entry was not valid.
  EXPECT_EQ(SCT_LIST_validate(list.get(), empty.get()), -1);
  EXPECT_EQ(CT_POLICY_EVAL_CTX_get0_cert(empty.get()), nullptr);
  EXPECT_EQ(CT_POLICY_EVAL_CTX_get0_log_store(empty.get()), store_.get());
  ERR_clear_error();
}

}  // namespace
