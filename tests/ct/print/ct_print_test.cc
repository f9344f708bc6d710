// Timestamps printed against stored texts: a v1 timestamp with and without
// its log's name, a later version, an unknown signature algorithm, a
// timestamp past any printable date, and a list from a certificate
// extension; the status texts; the extension methods' other operations.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "include/internal/ct.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ct.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A deleter made from a free function. The function is part of the type, so the unique_ptr stores
// only its pointer and no caller has to pass a deleter.
template <class T, void (*Free)(T *)>
struct FreeWith {
  void operator()(T *p) const { Free(p); }
};
template <class T, void (*Free)(T *)>
using OwnedBy = std::unique_ptr<T, FreeWith<T, Free>>;
using SctPtr = OwnedBy<SCT, SCT_free>;
using ListPtr = OwnedBy<KORVANE_STACK_OF(SCT), SCT_LIST_free>;
using StorePtr = OwnedBy<CTLOG_STORE, CTLOG_STORE_free>;
using BioPtr = OwnedBy<BIO, BIO_free_all>;

constexpr int kNidCtPrecertScts = 951;
constexpr int kNidCtPrecertPoison = 952;
constexpr int kNidCtCertScts = 954;

// Returns a copy, because the list read from the file is gone after the loop. A missing name fails
// the test but still returns an empty case, so the caller goes on.
qtest::KatCase find(const std::string &file, const std::string &name) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ct/" + file))
    if (c["Name"] == name) return c;
  ADD_FAILURE() << "no case " << name << " in " << file;
  return {};
}

std::string expected(const std::string &name) {
  // Opened as binary, so line ends are compared exactly as stored.
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/ct/print/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string mem_text(BIO *b) {
  char *p = nullptr;
  // The pointer leads into the BIO's own buffer, which has no terminating zero. The text is copied
  // by its length and must be taken before the BIO is freed.
  const long n = BIO_get_mem_data(b, &p);
  return std::string(p, static_cast<size_t>(n));
}

// Prints into a memory BIO and returns the text. The result is copied before the BIO goes out of
// scope.
std::string printed(const SCT *sct, int indent, const CTLOG_STORE *store) {
  BioPtr out(BIO_new(BIO_s_mem()));
  SCT_print(sct, out.get(), indent, store);
  return mem_text(out.get());
}

// The result is null when the bytes are refused, so the caller checks it before use.
SctPtr read_sct(const Bytes &b) {
  const unsigned char *p = b.data();
  return SctPtr(o2i_SCT(nullptr, &p, b.size()));
}

// The Go EC log's timestamp of its test certificate.
SctPtr go_ec_sct() {
  // The timestamp and signature come from one vector file and the log ID from another; both use
  // the log's name as the key.
  const auto c = find("signatures.txt", "go-ec");
  SctPtr s(SCT_new());
  const Bytes id = qtest::unhex(find("logs.txt", "go-ec")["LogId"]);
  const Bytes part = qtest::unhex(c["SignaturePart"]);
  // The version goes first: it makes the ID setter insist on 32 bytes, and the signature reader
  // refuses a timestamp whose version is not v1.
  EXPECT_EQ(SCT_set_version(s.get(), SCT_VERSION_V1), 1);
  EXPECT_EQ(SCT_set1_log_id(s.get(), id.data(), id.size()), 1);
  SCT_set_timestamp(s.get(), std::stoull(c["Timestamp"]));
  const unsigned char *p = part.data();
  // This one call fills in the hash algorithm, the signature algorithm and the signature bytes.
  EXPECT_GT(o2i_SCT_signature(s.get(), &p, part.size()), 0);
  return s;
}

TEST(CtPrint, TimestampsPrintAsStored) {
  StorePtr store(CTLOG_STORE_new());
  CTLOG *log = nullptr;
  ASSERT_EQ(CTLOG_new_from_base64(&log, find("logs.txt", "go-ec")["Key"].c_str(), "Go EC test log"), 1);
  // From here the store owns the log and frees it with the others, so log gets no owner of its
  // own.
  ASSERT_GT(sk_CTLOG_push(store->logs, log), 0);
  // Stays empty. A store that does not know the log must give the same text as no store at all,
  // which is why one expected file appears twice below.
  StorePtr other_logs(CTLOG_STORE_new());

  SctPtr v1 = go_ec_sct();
  // The first byte is a version after v1, so the bytes after it are kept raw and not split into
  // fields.
  SctPtr later = read_sct(
      {0x01, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x42});
  ASSERT_NE(later, nullptr);
  // Hash 4 with signature 2 (DSA) names no known algorithm.
  SctPtr unknown_alg(SCT_new());
  const Bytes ext = {0xE1, 0xE2, 0xE3};
  ASSERT_EQ(SCT_set_version(unknown_alg.get(), SCT_VERSION_V1), 1);
  {
    unsigned char *id = nullptr;
    // The ID is only borrowed from v1 here; the setter below makes its own copy.
    const size_t id_len = SCT_get0_log_id(v1.get(), &id);
    ASSERT_EQ(SCT_set1_log_id(unknown_alg.get(), id, id_len), 1);
  }
  ASSERT_EQ(SCT_set1_extensions(unknown_alg.get(), ext.data(), ext.size()), 1);
  // Written straight into the fields, because the setter takes a NID and refuses one it does not
  // recognize as a signature algorithm.
  unknown_alg->hash_alg = 4;
  unknown_alg->sig_alg = 2;
  // Nothing checks this signature, so the three extension bytes serve again; only the printed text
  // matters.
  ASSERT_EQ(SCT_set1_signature(unknown_alg.get(), ext.data(), ext.size()), 1);
  SctPtr far = go_ec_sct();
  // The largest value the 64-bit field can hold.
  SCT_set_timestamp(far.get(), UINT64_MAX);
  // The last millisecond of 9999-12-31 still prints; the next does not.
  constexpr uint64_t kEndOf9999 = (2932896ull + 1) * 86400000 - 1;
  SctPtr last_day = go_ec_sct();
  SCT_set_timestamp(last_day.get(), kEndOf9999);
  SctPtr past_9999 = go_ec_sct();
  SCT_set_timestamp(past_9999.get(), kEndOf9999 + 1);

  struct Case {
    const char *file;
    const SCT *sct;
    // The timestamp of a later version is printed at indent 2, so that file also fixes how the
    // lines are indented.
    int indent;
    const CTLOG_STORE *store;
  } cases[] = {
      {"v1_with_log.txt", v1.get(), 0, store.get()},         {"v1_without_log.txt", v1.get(), 0, nullptr},
      {"v1_without_log.txt", v1.get(), 0, other_logs.get()}, {"unknown_version.txt", later.get(), 2, store.get()},
      {"signature_0402.txt", unknown_alg.get(), 0, nullptr}, {"timestamp_max.txt", far.get(), 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(printed(c.sct, c.indent, c.store), expected(c.file));
  }
}

TEST(CtPrint, StatusTexts) {
  SctPtr s(SCT_new());
  const struct {
    int status;
    const char *text;
  } cases[] = {{0, "not set"},    {1, "unknown log"},     {2, "valid"},         {3, "invalid"},
               {4, "unverified"}, {5, "unknown version"}, {7, "unknown status"}};
  for (const auto &c : cases) {
    // Set directly in the struct. The cast lets in 7, which has no text of its own and must give
    // the fallback.
    s->validation_status = static_cast<sct_validation_status_t>(c.status);
    EXPECT_STREQ(SCT_validation_status_string(s.get()), c.text);
  }
}

// An extension of `nid` holding the Go package's two-timestamp list.
OwnedBy<X509_EXTENSION, X509_EXTENSION_free> list_extension(int nid) {
  // ListDer is itself an OCTET STRING holding the list. It becomes the content of the extension's
  // value, so there are two OCTET STRINGs, one inside the other.
  const Bytes der = qtest::unhex(find("sct.txt", "default-list-der")["ListDer"]);
  OwnedBy<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> value(ASN1_OCTET_STRING_new());
  EXPECT_EQ(ASN1_OCTET_STRING_set(value.get(), der.data(), static_cast<int>(der.size())), 1);
  return OwnedBy<X509_EXTENSION, X509_EXTENSION_free>(X509_EXTENSION_create_by_NID(nullptr, nid, 0, value.get()));
}

TEST(CtPrint, TheListExtensionsPrintTheirBlocksAndMarkTheirSource) {
  // Both extension types are compared with the same stored text, so the printed blocks may not
  // depend on which one carried the list.
  for (int nid : {kNidCtPrecertScts, kNidCtCertScts}) {
    SCOPED_TRACE(nid);
    auto ext = list_extension(nid);
    ASSERT_NE(ext, nullptr);
    BioPtr out(BIO_new(BIO_s_mem()));
    // The last argument is the indent; the stored text includes those four spaces.
    EXPECT_EQ(X509V3_EXT_print_one(out.get(), ext.get(), 0, 4), 1);
    EXPECT_EQ(mem_text(out.get()), expected("list_of_two.txt"));

    // The decoder returns an untyped pointer that the caller owns. The cast is right only because
    // both NIDs decode to a list of timestamps.
    ListPtr list(static_cast<KORVANE_STACK_OF(SCT) *>(X509V3_EXT_d2i(ext.get())));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(sk_SCT_num(list.get()), 2);
    // The encoding names no source, so it is derived from the extension's NID. Timestamps embedded
    // in a certificate were issued for its precertificate; those from an OCSP response cover the
    // final certificate.
    const bool in_cert = nid == kNidCtPrecertScts;
    for (int i = 0; i < 2; ++i) {
      const SCT *s = sk_SCT_value(list.get(), i);
      EXPECT_EQ(SCT_get_source(s), in_cert ? SCT_SOURCE_X509V3_EXTENSION : SCT_SOURCE_OCSP_STAPLED_RESPONSE);
      EXPECT_EQ(SCT_get_log_entry_type(s), in_cert ? CT_LOG_ENTRY_TYPE_PRECERT : CT_LOG_ENTRY_TYPE_X509);
    }
    // Encoded again through the method, the value is the extension's.
    OwnedBy<X509_EXTENSION, X509_EXTENSION_free> again(X509V3_EXT_i2d(nid, 0, list.get()));
    ASSERT_NE(again, nullptr);
    const ASN1_OCTET_STRING *a = X509_EXTENSION_get0_value(again.get());
    const ASN1_OCTET_STRING *b = X509_EXTENSION_get0_value(ext.get());
    // Lengths and bytes of the two values are compared, so the encoding has to be exactly
    // reversible.
    EXPECT_EQ(Bytes(ASN1_STRING_get0_data(a), ASN1_STRING_get0_data(a) + ASN1_STRING_length(a)),
              Bytes(ASN1_STRING_get0_data(b), ASN1_STRING_get0_data(b) + ASN1_STRING_length(b)));
  }
}

TEST(CtPrint, ThePoisonIsANullFromAnyTextAndPrintsAsNull) {
  OwnedBy<X509_EXTENSION, X509_EXTENSION_free> ext(
      X509V3_EXT_nconf_nid(nullptr, nullptr, kNidCtPrecertPoison, "critical,anything at all"));
  ASSERT_NE(ext, nullptr);
  const ASN1_OCTET_STRING *v = X509_EXTENSION_get0_value(ext.get());
  // The word "critical" is taken off as a prefix and the rest of the text has no effect: the value
  // is the DER of NULL, tag 05 and length 00.
  EXPECT_EQ(Bytes(ASN1_STRING_get0_data(v), ASN1_STRING_get0_data(v) + ASN1_STRING_length(v)), (Bytes{0x05, 0x00}));
  BioPtr out(BIO_new(BIO_s_mem()));
  EXPECT_EQ(X509V3_EXT_print_one(out.get(), ext.get(), 0, 2), 1);
  // Two spaces from the indent of 2, and no line end after the word.
  EXPECT_EQ(mem_text(out.get()), "  NULL");
}

}  // namespace
