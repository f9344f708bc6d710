// Timestamps and their lists read and written against the Go package's
// bytes; the readers' length rules; raw timestamps of a later version kept
// and passed on; the setters' rules; and base64 fields.
#include "include/internal/ct.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/ct.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct SctFree {
  void operator()(SCT *s) const { SCT_free(s); }
};
// Frees the list together with the timestamps in it, so a timestamp pushed onto an owned list must
// not keep another owner.
struct ListFree {
  void operator()(KORVANE_STACK_OF(SCT) * l) const { SCT_LIST_free(l); }
};
using SctPtr = std::unique_ptr<SCT, SctFree>;
using ListPtr = std::unique_ptr<KORVANE_STACK_OF(SCT), ListFree>;

qtest::KatCase vector_case(const std::string &name) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ct/sct.txt"))
    if (c["Name"] == name) return c;
  ADD_FAILURE() << "no case " << name;
  return {};
}

// The newest reason of the CT library, or 0; the queue is emptied.
int last_ct_reason() {
  // Overwritten by each later CT error, so the newest remains. Errors of other libraries are
  // skipped, and 0 means that no CT error was queued.
  int reason = 0;
  for (const auto &e : qtest::drain_errors())
    if (ERR_GET_LIB(e.code) == ERR_LIB_CT) reason = ERR_GET_REASON(e.code);
  return reason;
}

SctPtr read_sct(const Bytes &b) {
  const unsigned char *p = b.data();
  return SctPtr(o2i_SCT(nullptr, &p, b.size()));
}

// Runs a writer in its allocating mode: given a pointer that is null, the writer makes the buffer
// and this function frees it after copying. A negative result becomes an empty vector, so a
// refused write cannot equal a real encoding.
template <class T>
Bytes written(int (*write)(const T *, unsigned char **), const T *v) {
  unsigned char *buf = nullptr;
  const int n = write(v, &buf);
  if (n < 0) return {};
  Bytes out(buf, buf + n);
  CRYPTO_free(buf, __FILE__, __LINE__);
  return out;
}

// A complete v1 timestamp whose encoding is `size` bytes long.
SctPtr v1_of_size(size_t size) {
  SctPtr s(SCT_new());
  const Bytes id(32, 0xA5);
  // The fixed parts take 47 bytes: version 1, log ID 32, timestamp 8, extension length 2, two
  // algorithm bytes and signature length 2. The signature fills the rest, 13 bytes for a size of
  // 60. The size must be above 47, since the subtraction is unsigned and would wrap.
  const Bytes sig(size - 47, 0x5A);
  // Set before the ID, so the v1 rule of 32 bytes is applied to it.
  EXPECT_EQ(SCT_set_version(s.get(), SCT_VERSION_V1), 1);
  EXPECT_EQ(SCT_set1_log_id(s.get(), id.data(), id.size()), 1);
  EXPECT_EQ(SCT_set_signature_nid(s.get(), 794), 1);
  // The signature is filler. These tests measure and encode it but do not verify it.
  EXPECT_EQ(SCT_set1_signature(s.get(), sig.data(), sig.size()), 1);
  return s;
}

TEST(CtSct, TheGoPackagesTimestampReadsAndWritesBack) {
  const auto c = vector_case("default-sct");
  const Bytes der = qtest::unhex(c["Sct"]);
  const unsigned char *p = der.data();
  SCT *held = SCT_new();
  SCT *s = o2i_SCT(&held, &p, der.size());
  // After the read, held and s are the same object, so only this owner may free it.
  SctPtr owner(s);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(held, s);
  // The caller's pointer moves past what was read, so several items in a row can be read with it.
  EXPECT_EQ(p, der.data() + der.size());
  EXPECT_EQ(SCT_get_version(s), SCT_VERSION_V1);
  // Borrowed from the timestamp and used again for each field below; it must not be freed.
  unsigned char *field = nullptr;
  const size_t id_len = SCT_get0_log_id(s, &field);
  EXPECT_EQ(Bytes(field, field + id_len), qtest::unhex(c["LogId"]));
  EXPECT_EQ(SCT_get_timestamp(s), std::stoull(c["Timestamp"]));
  EXPECT_EQ(SCT_get0_extensions(s, &field), 0u);
  EXPECT_EQ(SCT_get_signature_nid(s), std::stoi(c["SignatureNid"]));
  const size_t sig_len = SCT_get0_signature(s, &field);
  EXPECT_EQ(Bytes(field, field + sig_len), qtest::unhex(c["Signature"]));
  // The encoding does not carry the entry type, so reading cannot set it, and the timestamp still
  // counts as complete without it.
  EXPECT_EQ(SCT_get_log_entry_type(s), CT_LOG_ENTRY_TYPE_NOT_SET);
  EXPECT_TRUE(SCT_is_complete(s));

  // With no output pointer only the length is computed.
  EXPECT_EQ(i2o_SCT(s, nullptr), static_cast<int>(der.size()));
  EXPECT_EQ(written(i2o_SCT, static_cast<const SCT *>(s)), der);
  EXPECT_EQ(written(i2o_SCT_signature, static_cast<const SCT *>(s)), qtest::unhex(c["SignaturePart"]));
  // Into the caller's buffer, which is passed.
  Bytes buf(der.size() + 3, 0xEE);
  // A pointer that is not null selects the other mode: the writer fills this buffer and moves the
  // pointer to its end, so the start is kept in buf.
  unsigned char *out = buf.data();
  EXPECT_EQ(i2o_SCT(s, &out), static_cast<int>(der.size()));
  EXPECT_EQ(out, buf.data() + der.size());
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<long>(der.size())), der);
  // The three spare bytes began as 0xEE, so a write running to the end of the buffer would show
  // here.
  EXPECT_EQ(buf.back(), 0xEE);
}

TEST(CtSct, TheGoPackagesListReadsAndWritesBackAsDer) {
  const auto c = vector_case("default-list-der");
  const Bytes der = qtest::unhex(c["ListDer"]);
  const Bytes sct = qtest::unhex(vector_case("default-sct")["Sct"]);
  const unsigned char *p = der.data();
  // The DER reader takes the OCTET STRING around the list, while o2i_SCT_LIST below takes only its
  // content.
  ListPtr list(d2i_SCT_LIST(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(p, der.data() + der.size());
  ASSERT_EQ(sk_SCT_num(list.get()), std::stoi(c["Count"]));
  for (int i = 0; i < sk_SCT_num(list.get()); ++i)
    EXPECT_EQ(written(i2o_SCT, static_cast<const SCT *>(sk_SCT_value(list.get(), i))), sct);
  EXPECT_EQ(written(i2d_SCT_LIST, static_cast<const KORVANE_STACK_OF(SCT) *>(list.get())), der);
  // The TLS form is the OCTET STRING's content.
  const Bytes tls(der.begin() + 2, der.end());
  // Skipping two bytes is right only while the DER length fits in one byte. Here the content is 2
  // + 2 * (2 + 56) = 118 bytes, below the limit of 128.
  EXPECT_EQ(written(i2o_SCT_LIST, static_cast<const KORVANE_STACK_OF(SCT) *>(list.get())), tls);
  // A list passed in is emptied and filled again.
  KORVANE_STACK_OF(SCT) *reused = list.get();
  p = tls.data();
  EXPECT_EQ(o2i_SCT_LIST(&reused, &p, tls.size()), list.get());
  // Two and not four: the old entries were removed before the new ones were added.
  EXPECT_EQ(sk_SCT_num(list.get()), 2);
  EXPECT_EQ(p, tls.data() + tls.size());
}

TEST(CtSct, TimestampReadersRefuseBadLengths) {
  const Bytes sct = qtest::unhex(vector_case("default-sct")["Sct"]);
  // 43 bytes are the version, the log ID, the timestamp and the extension length, so the data ends
  // exactly where the signature part should begin.
  Bytes fixed43(sct.begin(), sct.begin() + 43);
  Bytes ext_too_long = sct;
  // Byte 42 is the low byte of the extension length. It now asks for 32 bytes, but only 13 of the
  // 56 follow.
  ext_too_long[42] = 0x20;  // more extension bytes than follow
  Bytes sig_too_long = sct;
  // Byte 46 is the low byte of the signature length. It asks for 10 bytes where 9 are left.
  sig_too_long[46] = 0x0A;  // one more signature byte than follow
  Bytes unknown_hash = sct;
  // Byte 43 is the hash algorithm; the lengths stay right, so only the algorithm can be the cause.
  unknown_hash[43] = 0x02;
  struct Case {
    const char *name;
    Bytes bytes;
    size_t len;
    int reason;
  } cases[] = {
      {"empty", sct, 0, CT_R_SCT_INVALID},
      {"above 65535", Bytes(65536, 0), 65536, CT_R_SCT_INVALID},
      {"42 bytes", sct, 42, CT_R_SCT_INVALID},
      {"43 bytes: no signature part", fixed43, 43, CT_R_SCT_INVALID},
      {"extensions longer than the rest", ext_too_long, ext_too_long.size(), CT_R_SCT_INVALID},
      {"signature longer than the rest", sig_too_long, sig_too_long.size(), CT_R_SCT_INVALID},
      {"hash byte 2", unknown_hash, unknown_hash.size(), CT_R_SCT_INVALID},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ERR_clear_error();
    const unsigned char *p = c.bytes.data();
    SCT *held = SCT_new();
    EXPECT_EQ(o2i_SCT(&held, &p, c.len), nullptr);
    // After a refusal the read position is where it was, so the caller can tell that nothing was
    // consumed.
    EXPECT_EQ(p, c.bytes.data());
    // A failed read leaves the object passed in with the caller, who still has to free it.
    SCT_free(held);
    EXPECT_EQ(last_ct_reason(), c.reason);
  }
  // The 43-byte one fails first in its signature part.
  const unsigned char *p = fixed43.data();
  ERR_clear_error();
  EXPECT_EQ(o2i_SCT(nullptr, &p, fixed43.size()), nullptr);
  const auto errs = qtest::drain_errors();
  // Errors are queued from the inside out: first the signature reader's, then that of the
  // timestamp reader which called it.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), CT_R_SCT_INVALID_SIGNATURE);
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), CT_R_SCT_INVALID);
}

TEST(CtSct, TheWholeLengthIsConsumedWhateverTheSignatureUsed) {
  // The timestamp needs 56 bytes and gets 57. The reader accepts the extra one and moves the
  // pointer past it, because the length given to it counts as the whole timestamp.
  Bytes sct = qtest::unhex(vector_case("default-sct")["Sct"]);
  sct.push_back(0x77);
  const unsigned char *p = sct.data();
  SctPtr s(o2i_SCT(nullptr, &p, sct.size()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(p, sct.data() + sct.size());
}

TEST(CtSct, ALaterVersionIsKeptRawAndPassedOnUnchanged) {
  const Bytes raw = {0x01, 0xDE, 0xAD, 0xBE, 0xEF};
  SctPtr s = read_sct(raw);
  ASSERT_NE(s, nullptr);
  // Version 1 on the wire is the second version, since v1 is encoded as 0; it is compared as a
  // number.
  EXPECT_EQ(static_cast<int>(SCT_get_version(s.get())), 1);
  // Nothing beyond the raw bytes is needed to write it again, so it counts as complete.
  EXPECT_TRUE(SCT_is_complete(s.get()));
  EXPECT_EQ(written(i2o_SCT, static_cast<const SCT *>(s.get())), raw);
  // The algorithm bytes were never split out, so there is no signature NID to report.
  EXPECT_EQ(SCT_get_signature_nid(s.get()), 0);
  // Its signature part cannot be read.
  const Bytes part = qtest::unhex("040300097369676e6174757265");
  const unsigned char *p = part.data();
  ERR_clear_error();
  EXPECT_EQ(o2i_SCT_signature(s.get(), &p, part.size()), -1);
  EXPECT_EQ(last_ct_reason(), CT_R_UNSUPPORTED_VERSION);
}

TEST(CtSct, ListReadersFollowTheLengthRules) {
  // Each hex text starts with the 2-byte length of the whole list, then a 2-byte length before
  // each timestamp. In 0004000100 the list claims 4 bytes but 3 follow; in 0003000201 the
  // timestamp claims 2 bytes and 1 is left.
  struct Case {
    const char *name;
    const char *hex;
    int count;  // -1: refused with `reason`
    // The last row passes the list's own rules and fails inside the timestamp reader, so its
    // reason is the timestamp's and not the list's.
    int reason;
  } cases[] = {
      {"empty list", "0000", 0, 0},
      {"one byte", "00", -1, CT_R_SCT_LIST_INVALID},
      {"SCT length 0", "00020000", -1, CT_R_SCT_LIST_INVALID},
      {"leading length disagrees", "0004000100", -1, CT_R_SCT_LIST_INVALID},
      {"SCT length past the end", "0003000201", -1, CT_R_SCT_LIST_INVALID},
      {"SCT length field cut", "000100", -1, CT_R_SCT_LIST_INVALID},
      {"a v1 SCT of one byte", "0003000100", -1, CT_R_SCT_INVALID},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ERR_clear_error();
    const Bytes b = qtest::unhex(c.hex);
    // Passed by address: it moves to the end after success and stays put after a refusal.
    const unsigned char *p = b.data();
    ListPtr list(o2i_SCT_LIST(nullptr, &p, b.size()));
    if (c.count < 0) {
      EXPECT_EQ(list, nullptr);
      EXPECT_EQ(p, b.data());
      EXPECT_EQ(last_ct_reason(), c.reason);
    } else {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(sk_SCT_num(list.get()), c.count);
      EXPECT_EQ(p, b.data() + b.size());
    }
  }
}

TEST(CtSct, AFailedListKeepsWhatItReadIntoACallersList) {
  const Bytes sct = qtest::unhex(vector_case("default-sct")["Sct"]);
  // The first two bytes are room for the list length, filled in once the size is known. The next
  // two are the length of the first timestamp.
  Bytes b = {0, 0, 0, static_cast<unsigned char>(sct.size())};
  b.insert(b.end(), sct.begin(), sct.end());
  b.insert(b.end(), {0x00, 0x01, 0x00});  // a second SCT of one byte: version 0, too short
  // The list length leaves out its own two bytes: 63 bytes in all give 61. Writing only the low
  // byte is enough while the result is below 256.
  b[1] = static_cast<unsigned char>(b.size() - 2);
  KORVANE_STACK_OF(SCT) *mine = sk_SCT_new_null();
  // Freeing no list at all must be harmless.
  SCT_LIST_free(nullptr);
  const unsigned char *p = b.data();
  EXPECT_EQ(o2i_SCT_LIST(&mine, &p, b.size()), nullptr);
  // The null result does not mean the list is untouched: the timestamp read before the failure
  // stays in it, and the caller still owns the list.
  EXPECT_EQ(sk_SCT_num(mine), 1);
  SCT_LIST_free(mine);
  ERR_clear_error();
}

TEST(CtSct, ListWritersCountAndRefuseOversizedLists) {
  ListPtr list(sk_SCT_new_null());
  // release() hands each timestamp to the list, which frees it later.
  for (int i = 0; i < 3; ++i) sk_SCT_push(list.get(), v1_of_size(100).release());
  const KORVANE_STACK_OF(SCT) *l = list.get();
  // 2 bytes for the list length, then 3 * (2 + 100) = 306, together 308. The length written at the
  // front is the 306.
  EXPECT_EQ(i2o_SCT_LIST(l, nullptr), 308);
  const Bytes tls = written(i2o_SCT_LIST, l);
  ASSERT_EQ(tls.size(), 308u);
  EXPECT_EQ(tls[0] * 256 + tls[1], 306);
  EXPECT_EQ(tls[2] * 256 + tls[3], 100);

  // 65535 bytes in all still fit; one more does not.
  ListPtr big(sk_SCT_new_null());
  for (int i = 0; i < 3; ++i) sk_SCT_push(big.get(), v1_of_size(21000).release());
  // The last timestamp fills the list exactly: 65535 less 2 for the list length, less 3 * 21002
  // for the first three and less 2 for its own length gives 2525 bytes.
  sk_SCT_push(big.get(), v1_of_size(65535 - 2 - 3 * 21002 - 2).release());
  EXPECT_EQ(i2o_SCT_LIST(big.get(), nullptr), 65535);
  // A popped timestamp belongs to the caller again, so it is freed here before a longer one takes
  // its place.
  SCT_free(sk_SCT_pop(big.get()));
  sk_SCT_push(big.get(), v1_of_size(65535 - 2 - 3 * 21002 - 1).release());
  // One byte more makes 65536. The limit also holds when only the length is asked for.
  EXPECT_EQ(i2o_SCT_LIST(big.get(), nullptr), -1);
  unsigned char *buf = nullptr;
  ERR_clear_error();
  EXPECT_EQ(i2o_SCT_LIST(big.get(), &buf), -1);
  // A refused write must not leave an allocated buffer with the caller.
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(last_ct_reason(), CT_R_SCT_LIST_INVALID);
  // The DER writer refuses the same list, so wrapping it does not get round the limit.
  EXPECT_EQ(i2d_SCT_LIST(big.get(), &buf), -1);
  ERR_clear_error();
}

TEST(CtSct, WritersRefuseIncompleteTimestamps) {
  SctPtr unset(SCT_new());
  ERR_clear_error();
  EXPECT_EQ(i2o_SCT(unset.get(), nullptr), -1);
  EXPECT_EQ(last_ct_reason(), CT_R_SCT_NOT_SET);

  SctPtr no_sig = v1_of_size(100);
  // Setting a null signature takes the old one away; the other fields stay set.
  SCT_set0_signature(no_sig.get(), nullptr, 0);
  EXPECT_EQ(i2o_SCT(no_sig.get(), nullptr), -1);
  EXPECT_EQ(last_ct_reason(), CT_R_SCT_NOT_SET);
  EXPECT_EQ(i2o_SCT_signature(no_sig.get(), nullptr), -1);
  // The same gap has two reasons: the whole writer finds an incomplete timestamp, while the
  // signature writer names the signature.
  EXPECT_EQ(last_ct_reason(), CT_R_SCT_INVALID_SIGNATURE);

  // An ID of another length set before the version would shift the
  // fields after it.
  SctPtr short_id(SCT_new());
  const Bytes id20(20, 1);
  // Accepted because no version is set yet; the length rule belongs to v1.
  EXPECT_EQ(SCT_set1_log_id(short_id.get(), id20.data(), id20.size()), 1);
  // Lends its signature, so it has to live until the setter below has run.
  SctPtr model = v1_of_size(60);
  unsigned char *sig = nullptr;
  const size_t sig_len = SCT_get0_signature(model.get(), &sig);
  // Setting the version does not look again at the ID already stored, which is why the writer has
  // to check the length itself.
  ASSERT_EQ(SCT_set_version(short_id.get(), SCT_VERSION_V1), 1);
  ASSERT_EQ(SCT_set_signature_nid(short_id.get(), 668), 1);
  ASSERT_EQ(SCT_set1_signature(short_id.get(), sig, sig_len), 1);
  // The other fields are in place by now, so the 20-byte ID is the only thing left to refuse.
  EXPECT_EQ(i2o_SCT(short_id.get(), nullptr), -1);
  EXPECT_EQ(last_ct_reason(), CT_R_INVALID_LOG_ID_LENGTH);
}

TEST(CtSct, SettersFollowTheirRules) {
  SctPtr s(SCT_new());
  // A new timestamp starts with nothing set, and the checks before the version is set further down
  // depend on that.
  EXPECT_EQ(SCT_get_version(s.get()), SCT_VERSION_NOT_SET);
  EXPECT_EQ(SCT_get_log_entry_type(s.get()), CT_LOG_ENTRY_TYPE_NOT_SET);
  EXPECT_EQ(SCT_get_validation_status(s.get()), SCT_VALIDATION_STATUS_NOT_SET);
  EXPECT_FALSE(SCT_is_complete(s.get()));
  ERR_clear_error();
  // The reader keeps later versions as raw bytes, but the setter accepts only v1.
  EXPECT_EQ(SCT_set_version(s.get(), static_cast<sct_version_t>(1)), 0);
  EXPECT_EQ(last_ct_reason(), CT_R_UNSUPPORTED_VERSION);
  EXPECT_EQ(SCT_set_log_entry_type(s.get(), CT_LOG_ENTRY_TYPE_NOT_SET), 0);
  EXPECT_EQ(last_ct_reason(), CT_R_UNSUPPORTED_ENTRY_TYPE);
  EXPECT_EQ(SCT_set_signature_nid(s.get(), 672), 0);
  EXPECT_EQ(last_ct_reason(), CT_R_UNRECOGNIZED_SIGNATURE_NID);
  // The signature NID reads back only on a v1 timestamp.
  EXPECT_EQ(SCT_set_signature_nid(s.get(), 668), 1);
  // The algorithm is stored but not shown yet; it reads back as 668 below, once the version is v1.
  EXPECT_EQ(SCT_get_signature_nid(s.get()), 0);

  // Before the version is set any ID length goes; a v1 ID is 32 bytes.
  unsigned char *id20 = static_cast<unsigned char *>(CRYPTO_zalloc(20, __FILE__, __LINE__));
  // The timestamp takes over this buffer and will free it, so it comes from the library's
  // allocator and is not freed here.
  EXPECT_EQ(SCT_set0_log_id(s.get(), id20, 20), 1);
  ASSERT_EQ(SCT_set_version(s.get(), SCT_VERSION_V1), 1);
  EXPECT_EQ(SCT_get_signature_nid(s.get()), 668);
  const Bytes id(20, 3);
  EXPECT_EQ(SCT_set1_log_id(s.get(), id.data(), id.size()), 0);
  EXPECT_EQ(last_ct_reason(), CT_R_INVALID_LOG_ID_LENGTH);
  unsigned char *field = nullptr;
  EXPECT_EQ(SCT_get0_log_id(s.get(), &field), 20u);
  // The same address proves two things: the buffer was taken over without a copy, and the refused
  // ID just before did not replace it.
  EXPECT_EQ(field, id20);
  SctPtr fresh(SCT_new());
  EXPECT_EQ(SCT_set1_log_id(fresh.get(), id.data(), id.size()), 1);
  // A null ID of length 0 is accepted and clears the field.
  EXPECT_EQ(SCT_set1_log_id(fresh.get(), nullptr, 0), 1);
  EXPECT_EQ(SCT_get0_log_id(fresh.get(), &field), 0u);
  EXPECT_EQ(field, nullptr);

  struct SourceCase {
    sct_source_t source;
    ct_log_entry_type_t entry;
  } sources[] = {
      {SCT_SOURCE_TLS_EXTENSION, CT_LOG_ENTRY_TYPE_X509},
      {SCT_SOURCE_X509V3_EXTENSION, CT_LOG_ENTRY_TYPE_PRECERT},
      {SCT_SOURCE_OCSP_STAPLED_RESPONSE, CT_LOG_ENTRY_TYPE_X509},
      {SCT_SOURCE_UNKNOWN, CT_LOG_ENTRY_TYPE_X509},  // left as it was
  };
  // The order of the rows matters, because one timestamp goes through them all. The unknown source
  // comes last and must keep the X509 entry type left by the row before it.
  for (const auto &c : sources) {
    SCOPED_TRACE(static_cast<int>(c.source));
    EXPECT_EQ(SCT_set_source(s.get(), c.source), 1);
    EXPECT_EQ(SCT_get_source(s.get()), c.source);
    EXPECT_EQ(SCT_get_log_entry_type(s.get()), c.entry);
  }
}

TEST(CtSct, EverySetterClearsTheValidationStatus) {
  SctPtr s = v1_of_size(60);
  const Bytes id(32, 7);
  const Bytes bytes = {1, 2, 3};
  // Lambdas without captures turn into plain function pointers, so each one makes the values it
  // needs. Their results are ignored; only the status is checked.
  const std::vector<void (*)(SCT *)> setters = {
      [](SCT *t) { SCT_set_version(t, SCT_VERSION_V1); },
      [](SCT *t) { SCT_set_log_entry_type(t, CT_LOG_ENTRY_TYPE_PRECERT); },
      [](SCT *t) {
        // 32 bytes, because the timestamp is v1 and another length would be refused.
        const Bytes v(32, 7);
        SCT_set1_log_id(t, v.data(), v.size());
      },
      [](SCT *t) { SCT_set_timestamp(t, 99); },
      [](SCT *t) { SCT_set_signature_nid(t, 668); },
      [](SCT *t) {
        const unsigned char v[] = {1};
        SCT_set1_extensions(t, v, 1);
      },
      [](SCT *t) { SCT_set0_extensions(t, nullptr, 0); },
      [](SCT *t) {
        const unsigned char v[] = {1};
        SCT_set1_signature(t, v, 1);
      },
      [](SCT *t) { SCT_set_source(t, SCT_SOURCE_UNKNOWN); },
  };
  for (size_t i = 0; i < setters.size(); ++i) {
    SCOPED_TRACE(i);
    // Set again before each call. Otherwise the first setter would clear it and the others would
    // pass without doing anything.
    s->validation_status = SCT_VALIDATION_STATUS_VALID;
    setters[i](s.get());
    EXPECT_EQ(SCT_get_validation_status(s.get()), SCT_VALIDATION_STATUS_NOT_SET);
  }
}

TEST(CtSct, Base64FieldsBuildACompleteTimestamp) {
  // The Go package's timestamp: its log ID and signature part in base64.
  const std::string id = "aWFtYXB1YmxpY2tleXNoYXR3b2ZpdmVzaXhkaWdlc3Q=";
  const std::string sig = "BAMACXNpZ25hdHVyZQ==";
  SctPtr s(SCT_new_from_base64(0, id.c_str(), CT_LOG_ENTRY_TYPE_X509, 1234, "", sig.c_str()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SCT_get_log_entry_type(s.get()), CT_LOG_ENTRY_TYPE_X509);
  // The entry type given above does not appear in the encoding, so the bytes equal those of the
  // vector, which has none.
  EXPECT_EQ(written(i2o_SCT, static_cast<const SCT *>(s.get())), qtest::unhex(vector_case("default-sct")["Sct"]));

  // Each row spoils one argument of the good call above, so the reason can be traced to it. The
  // empty signature is valid base64 for no bytes, so the signature reader refuses it and not the
  // decoder.
  struct Case {
    const char *name;
    int version;
    const char *id, *ext, *sig;
    // Cast to the entry type enum: 0 is an ordinary certificate and -1 is the value for not set.
    int entry;
    int reason;
  } cases[] = {
      {"version 1", 1, id.c_str(), "", sig.c_str(), 0, CT_R_SCT_UNSUPPORTED_VERSION},
      {"16-byte log ID", 0, "AAAAAAAAAAAAAAAAAAAAAA==", "", sig.c_str(), 0, CT_R_INVALID_LOG_ID_LENGTH},
      {"bad log ID text", 0, "!!!!", "", sig.c_str(), 0, CT_R_BASE64_DECODE_ERROR},
      {"bad extensions", 0, id.c_str(), "A===", sig.c_str(), 0, CT_R_BASE64_DECODE_ERROR},
      {"empty signature", 0, id.c_str(), "", "", 0, CT_R_SCT_INVALID_SIGNATURE},
      {"entry type not set", 0, id.c_str(), "", sig.c_str(), -1, CT_R_UNSUPPORTED_ENTRY_TYPE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ERR_clear_error();
    EXPECT_EQ(SCT_new_from_base64(static_cast<unsigned char>(c.version), c.id,
                                  static_cast<ct_log_entry_type_t>(c.entry), 1, c.ext, c.sig),
              nullptr);
    EXPECT_EQ(last_ct_reason(), c.reason);
  }
}

// Four characters give three bytes, less one for each padding sign: AAE= gives 2 and AA== gives 1.
// Three signs are refused, as is a character outside the alphabet.
TEST(CtSct, Base64DecodingDropsOnlyTheTrailingPadding) {
  struct Case {
    const char *text;
    int len;
    const char *hex;
  } cases[] = {
      {"", 0, ""}, {"AAEC", 3, "000102"}, {"AAE=", 2, "0001"}, {"AA==", 1, "00"}, {"A===", -1, ""}, {"AB!C", -1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ERR_clear_error();
    // A marker that is never read through. It starts out as something other than null, so the
    // check for empty input proves that the decoder stored the null itself.
    unsigned char *out = reinterpret_cast<unsigned char *>(1);
    const int n = ct_base64_decode(c.text, &out);
    ASSERT_EQ(n, c.len);
    if (n > 0) {
      EXPECT_EQ(Bytes(out, out + n), qtest::unhex(c.hex));
      // A result with bytes in it is a buffer the caller owns; for empty text there is nothing to
      // free.
      CRYPTO_free(out, __FILE__, __LINE__);
    } else if (n == 0) {
      EXPECT_EQ(out, nullptr);
    } else {
      EXPECT_EQ(last_ct_reason(), CT_R_BASE64_DECODE_ERROR);
    }
  }
}

}  // namespace
