// Whole files: certtool's files open here and ours open in certtool;
// the layout PKCS12_create writes; parsing picks the matching certificate
// and the first key; the callback drops or aborts; a new password takes
// and a failed change leaves the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "crypto/pkcs12/p12_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/provider.h"
#include "include/korvane/x509.h"
#include "tests/pkcs12/pfx/pfx_support.h"
#include "tests/support/err_records.h"
#include "tests/support/pkey_owners.h"
#include "tests/support/legacy_provider.h"

namespace {

using qtest::Pkey;
using qtest::p12::Pfx;

// Builds, opens, alters and re-keys whole PKCS#12 files around one key, its certificate and a CA
// certificate held by the fixture. parse gathers the raw outputs of PKCS12_parse into an owning
// Parsed, whose key, certificate and chain the tests then compare with what went in. Where that
// view is too coarse, tests unpack the safes and bags themselves or edit the DER and decode it
// again. Refusals are judged by the error queue, so records from an earlier step have to be
// cleared or drained before the next one is read.
struct X509Free {
  void operator()(X509 *x) const { X509_free(x); }
};
using Cert = std::unique_ptr<X509, X509Free>;

void free_certs(KORVANE_STACK_OF(X509) *s) { sk_X509_pop_free(s, X509_free); }

// Owns what one PKCS12_parse call handed out. The unique_ptr member rules out copies and the
// declared destructor suppresses the implicit move, so chain has one owner and is freed once;
// parse therefore returns the struct by pointer.
struct Parsed {
  bool ok = false;
  Pkey key;
  Cert cert;
  KORVANE_STACK_OF(X509) *chain = nullptr;
  ~Parsed() { free_certs(chain); }
};

std::unique_ptr<Parsed> parse(PKCS12 *p12, const char *pass) {
  auto r = std::make_unique<Parsed>();
  // Both start as null so that a failed parse leaves the owners empty and not holding garbage.
  EVP_PKEY *k = nullptr;
  X509 *c = nullptr;
  r->ok = PKCS12_parse(p12, pass, &k, &c, &r->chain) == 1;
  r->key.reset(k);
  r->cert.reset(c);
  return r;
}

std::string subject_cn(X509 *x) {
  // The buffer is zeroed so that a name without the entry gives an empty string.
  char buf[128] = {0};
  X509_NAME_get_text_by_nid(X509_get0_subject_name(x), 13, buf, sizeof(buf));
  return buf;
}

class Pkcs12Files : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qtest::keep_legacy_loaded());
    key_.reset(qtest::p12::pem_key("key.pem"));
    cert_.reset(qtest::p12::pem_cert("cert.pem"));
    ca_.reset(qtest::p12::pem_cert("ca.pem"));
    ASSERT_TRUE(key_ && cert_ && ca_);
    chain_ = sk_X509_new_null();
    // The push takes no reference: ca_ still owns the certificate. TearDown therefore frees only
    // the stack; sk_X509_pop_free there would free the certificate a second time when ca_ is
    // destroyed.
    sk_X509_push(chain_, ca_.get());
  }
  void TearDown() override {
    sk_X509_free(chain_);
  }
  Pkey key_;
  Cert cert_, ca_;
  KORVANE_STACK_OF(X509) *chain_ = nullptr;
};

TEST_F(Pkcs12Files, CerttoolFilesOpen) {
  for (const char *name : {"certtool_aes256.p12", "certtool_3des.p12", "certtool_rc2_40.p12"}) {
    SCOPED_TRACE(name);
    Pfx p12(qtest::p12::from_der(qtest::p12::vector_file(name)));
    ASSERT_TRUE(p12);
    auto r = parse(p12.get(), "quorix-pass");
    ASSERT_TRUE(r->ok);
    ASSERT_TRUE(r->key && r->cert);
    EXPECT_EQ(X509_check_private_key(r->cert.get(), r->key.get()), 1);
    EXPECT_EQ(subject_cn(r->cert.get()), "Quorix Test");
    // This has to be fatal, as the next line reads element 0.
    ASSERT_EQ(sk_X509_num(r->chain), 1);
    EXPECT_EQ(subject_cn(sk_X509_value(r->chain, 0)), "Quorix CA");
    int len = 0;
    // The friendly name stored in the file comes back as the certificate's alias. It is counted
    // bytes, so the string is built with len and does not rely on a terminator.
    const unsigned char *alias = X509_alias_get0(r->cert.get(), &len);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(alias), len), "quorix");
  }
  // A wrong password stops at the MAC, before any decryption. (certtool's
  // counts are 600000: one file shows it.)
  Pfx p12(qtest::p12::from_der(qtest::p12::vector_file("certtool_aes256.p12")));
  EXPECT_FALSE(parse(p12.get(), "quorix-pasS")->ok);
  EXPECT_EQ(qtest::one_error().reason, PKCS12_R_MAC_VERIFY_FAILURE);
}

// The pieces of a file: its safes' types, bag lists and schemes.
struct Layout {
  int safe_types[2] = {0, 0};
  int nsafes = 0;
};

TEST_F(Pkcs12Files, CreateWritesTheDefaultLayout) {
  // The zeros for schemes and counts ask for the defaults, which the checks below pin down: 2048
  // rounds for both encryption and MAC, a 16-byte encryption salt and an 8-byte MAC salt.
  Pfx p12(PKCS12_create("new-pass", "mine", key_.get(), cert_.get(), chain_, 0, 0, 0, 0, 0));
  ASSERT_TRUE(p12);
  KORVANE_STACK_OF(PKCS7) *safes = PKCS12_unpack_authsafes(p12.get());
  ASSERT_EQ(sk_PKCS7_num(safes), 2);
  PKCS7 *certs = sk_PKCS7_value(safes, 0), *keys = sk_PKCS7_value(safes, 1);
  // The certificates' safe is encrypted as a whole, while the key's safe is plain data whose bag
  // carries its own encryption. The types are asserted first because d is a union, and reading
  // d.encrypted from another type would be meaningless.
  ASSERT_EQ(OBJ_obj2nid(certs->type), 26);
  ASSERT_EQ(OBJ_obj2nid(keys->type), 21);
  int nid = 0, iter = 0, saltlen = 0, cipher = 0;
  ASSERT_EQ(pkcs12_alg_get(certs->d.encrypted->enc_data->algorithm, &nid, &iter, &saltlen, &cipher), 1);
  EXPECT_EQ(cipher, 427);
  EXPECT_EQ(iter, 2048);
  EXPECT_EQ(saltlen, 16);
  KORVANE_STACK_OF(PKCS12_SAFEBAG) *cbags = PKCS12_unpack_p7encdata(certs, "new-pass", -1);
  KORVANE_STACK_OF(PKCS12_SAFEBAG) *kbags = PKCS12_unpack_p7data(keys);
  ASSERT_EQ(sk_PKCS12_SAFEBAG_num(cbags), 2);
  ASSERT_EQ(sk_PKCS12_SAFEBAG_num(kbags), 1);
  PKCS12_SAFEBAG *kbag = sk_PKCS12_SAFEBAG_value(kbags, 0);
  // The bag's type is settled before PKCS12_SAFEBAG_get0_pkcs8 reads the encrypted key from it.
  ASSERT_EQ(PKCS12_SAFEBAG_get_nid(kbag), 151);
  ASSERT_EQ(pkcs12_alg_get(PKCS12_SAFEBAG_get0_pkcs8(kbag)->algor, &nid, &iter, &saltlen, &cipher), 1);
  EXPECT_EQ(cipher, 427);
  // The key bag and the first certificate bag carry the same 20-byte identifier, which ties the
  // key to its certificate. This also fixes the order: the key's own certificate at index 0, the
  // chain after it.
  const ASN1_TYPE *kid = PKCS12_SAFEBAG_get0_attr(kbag, 157);
  const ASN1_TYPE *cid = PKCS12_SAFEBAG_get0_attr(sk_PKCS12_SAFEBAG_value(cbags, 0), 157);
  ASSERT_TRUE(kid && cid);
  EXPECT_EQ(kid->value.octet_string->length, 20);
  EXPECT_EQ(ASN1_STRING_cmp(kid->value.octet_string, cid->value.octet_string), 0);
  sk_PKCS12_SAFEBAG_pop_free(cbags, PKCS12_SAFEBAG_free);
  sk_PKCS12_SAFEBAG_pop_free(kbags, PKCS12_SAFEBAG_free);
  sk_PKCS7_pop_free(safes, PKCS7_free);
  const X509_ALGOR *macalg = nullptr;
  const ASN1_OCTET_STRING *salt = nullptr;
  const ASN1_INTEGER *miter = nullptr;
  PKCS12_get0_mac(nullptr, &macalg, &salt, &miter, p12.get());
  EXPECT_EQ(OBJ_obj2nid(macalg->algorithm), 672);
  EXPECT_EQ(ASN1_INTEGER_get(miter), 2048);
  EXPECT_EQ(salt->length, 8);

  // Going through DER shows that the written bytes hold everything, not just the object in memory.
  Pfx reread(qtest::p12::from_der(qtest::p12::to_der(p12.get())));
  auto r = parse(reread.get(), "new-pass");
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(EVP_PKEY_eq(r->key.get(), key_.get()), 1);
  int len = 0;
  const unsigned char *alias = X509_alias_get0(r->cert.get(), &len);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(alias), len), "mine");
  EXPECT_EQ(sk_X509_num(r->chain), 1);
}

TEST_F(Pkcs12Files, CreateRefusesAKeyOfAnotherCertificate) {
  // The temporary Pfx frees the file should creation succeed against expectation.
  EXPECT_FALSE(Pfx(PKCS12_create("p", nullptr, key_.get(), ca_.get(), nullptr, 0, 0, 0, 0, 0)));
  // Clears what the mismatch queued, so that the next check sees only the error of the call with
  // nothing to store.
  ERR_clear_error();
  EXPECT_FALSE(Pfx(PKCS12_create("p", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0)));
  EXPECT_EQ(qtest::one_error().reason, PKCS12_R_INVALID_NULL_ARGUMENT);
}

TEST_F(Pkcs12Files, UnprotectedFilesAndTheEmptyPassword) {
  // Minus one for both schemes leaves key and certificate unencrypted, and minus one for the MAC
  // count leaves the MAC out. With nothing that depends on a password, null and empty must both
  // open the file.
  Pfx open(PKCS12_create(nullptr, nullptr, key_.get(), cert_.get(), nullptr, -1, -1, 0, -1, 0));
  ASSERT_TRUE(open);
  EXPECT_EQ(PKCS12_mac_present(open.get()), 0);
  EXPECT_TRUE(parse(open.get(), nullptr)->ok);
  EXPECT_TRUE(parse(open.get(), "")->ok);
  // A MAC made with the empty password, and one made with none, both open
  // with the empty password.
  for (const char *pass : {"", static_cast<const char *>(nullptr)}) {
    Pfx p12(PKCS12_create(pass, nullptr, key_.get(), cert_.get(), nullptr, 0, 0, 1, 1, 0));
    ASSERT_TRUE(p12);
    // Null and empty passwords derive different MAC keys, so parsing with "" has to accept either
    // form.
    auto r = parse(p12.get(), "");
    EXPECT_TRUE(r->ok);
    EXPECT_TRUE(r->key && r->cert);
  }
}

// A failed walk adds "parse error" after what failed, unless the envelope
// said the algorithm is one it cannot run: that error is the answer.
TEST_F(Pkcs12Files, ParseErrorUnlessTheAlgorithmIsUnknown) {
  // The MAC count of minus one leaves the MAC out, so a wrong password or altered bytes get as far
  // as the safes and do not stop at the MAC check.
  Pfx made(PKCS12_create("p", nullptr, key_.get(), cert_.get(), nullptr, 0, 0, 0, -1, 0));
  ASSERT_TRUE(made);
  unsigned char *out = nullptr;
  const int n = i2d_PKCS12(made.get(), &out);
  ASSERT_GT(n, 0);
  std::vector<unsigned char> der(out, out + n);
  KRVN_free(out);
  // Without a MAC, the first safe's PBES2 (1.2.840.113549.1.5.13) becomes
  // an arc no one knows.
  std::vector<unsigned char> unknown = der;
  // The encoded arcs: 2a is 1.2, 86 48 is 840, 86 f7 0d is 113549, and 01 05 0d are the last
  // three.
  const unsigned char pbes2[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x05, 0x0d};
  auto at = std::search(unknown.begin(), unknown.end(), std::begin(pbes2), std::end(pbes2));
  // Fatal, because the next line writes through the iterator.
  ASSERT_NE(at, unknown.end());
  // Changes the last arc from 13 to 127. It still takes one byte, so the enclosing DER lengths
  // hold and the file still decodes; only the lookup of the algorithm fails.
  at[8] = 0x7f;
  const struct {
    const char *what;
    const std::vector<unsigned char> &der;
    const char *pass;
    int lib, reason;  // of the last error
  } cases[] = {
      {"wrong password", der, "q", ERR_LIB_PKCS12, PKCS12_R_PARSE_ERROR},
      {"unknown encryption", unknown, "p", ERR_LIB_EVP, EVP_R_UNKNOWN_PBE_ALGORITHM},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const unsigned char *p = c.der.data();
    Pfx p12(d2i_PKCS12(nullptr, &p, static_cast<long>(c.der.size())));
    ASSERT_TRUE(p12);
    // Leaves the last error to come from the parse alone.
    ERR_clear_error();
    EXPECT_FALSE(parse(p12.get(), c.pass)->ok);
    const uint32_t e = ERR_peek_last_error();
    EXPECT_EQ(ERR_GET_LIB(e), c.lib);
    EXPECT_EQ(ERR_GET_REASON(e), c.reason);
    ERR_clear_error();
  }
}

// The return value decides each bag's fate during creation: 1 keeps it, 0 leaves it out, and a
// negative value, as from abort_all, makes the whole creation fail.
int drop_certs(PKCS12_SAFEBAG *bag, void *) { return PKCS12_SAFEBAG_get_nid(bag) == 152 ? 0 : 1; }
int abort_all(PKCS12_SAFEBAG *, void *) { return -1; }

TEST_F(Pkcs12Files, CallbackDropsOrAborts) {
  Pfx dropped(PKCS12_create_ex2("p", nullptr, key_.get(), cert_.get(), chain_, 0, 0, 1, 1, 0, nullptr, nullptr,
                                drop_certs, nullptr));
  ASSERT_TRUE(dropped);
  auto r = parse(dropped.get(), "p");
  ASSERT_TRUE(r->ok);
  EXPECT_TRUE(r->key);
  // The callback sees the chain's bags as well as the key's own certificate, so both are gone, and
  // chain stays null instead of becoming an empty stack.
  EXPECT_FALSE(r->cert);
  EXPECT_EQ(r->chain, nullptr);
  EXPECT_FALSE(Pfx(PKCS12_create_ex2("p", nullptr, key_.get(), cert_.get(), nullptr, 0, 0, 1, 1, 0, nullptr, nullptr,
                                     abort_all, nullptr)));
  EXPECT_EQ(qtest::take_last_reason(), PKCS12_R_CALLBACK_FAILED);
}

TEST_F(Pkcs12Files, ParseTakesTheFirstKeyAndTheMatchingCertificate) {
  // Chain first, then the certificate, then two keys of which the second
  // is the CA's.
  KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags = nullptr;
  // The stack starts as null and the first add creates it. Bags keep the order of these calls,
  // which is what the parse below is tested against.
  ASSERT_NE(PKCS12_add_cert(&bags, ca_.get()), nullptr);
  ASSERT_NE(PKCS12_add_cert(&bags, cert_.get()), nullptr);
  // Minus one stores this key unencrypted in its bag; the encryption of the enclosing safe covers
  // it.
  ASSERT_NE(PKCS12_add_key(&bags, key_.get(), 0, 1, -1, nullptr), nullptr);
  Pkey other(qtest::p12::pem_key("key.pem"));
  ASSERT_NE(PKCS12_add_key(&bags, other.get(), 0, 1, 146, "p"), nullptr);
  KORVANE_STACK_OF(PKCS7) *safes = nullptr;
  ASSERT_EQ(PKCS12_add_safe(&safes, bags, 0, 1, "p"), 1);
  // Safe number 0 is PBE-SHA1-RC2-40.
  EXPECT_EQ(OBJ_obj2nid(sk_PKCS7_value(safes, 0)->d.encrypted->enc_data->algorithm->algorithm), 149);
  sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  Pfx p12(PKCS12_add_safes(safes, 0));
  sk_PKCS7_pop_free(safes, PKCS7_free);
  ASSERT_TRUE(p12);
  auto r = parse(p12.get(), "p");
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(EVP_PKEY_eq(r->key.get(), key_.get()), 1);
  // The CA's certificate comes first in the safe, so a parse that simply took the first
  // certificate would return "Quorix CA" here.
  EXPECT_EQ(subject_cn(r->cert.get()), "Quorix Test");
  ASSERT_EQ(sk_X509_num(r->chain), 1);
  EXPECT_EQ(subject_cn(sk_X509_value(r->chain, 0)), "Quorix CA");
  // Without a key asked for, every certificate goes to the chain.
  KORVANE_STACK_OF(X509) *all = nullptr;
  ASSERT_EQ(PKCS12_parse(p12.get(), "p", nullptr, nullptr, &all), 1);
  EXPECT_EQ(sk_X509_num(all), 2);
  free_certs(all);
}

#ifdef QUORIX_CERTTOOL
// certtool's reading of a file of ours with a password: its exit status.
int certtool_reads(const PKCS12 *p12, const char *pass) {
  // mkstemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char path[] = "/tmp/quorix-p12-XXXXXX";
  const int fd = mkstemp(path);
  const std::string der = qtest::p12::to_der(p12);
  if (fd < 0 || write(fd, der.data(), der.size()) != static_cast<ssize_t>(der.size())) return -1;
  close(fd);
  const std::string cmd = std::string(QUORIX_CERTTOOL) + " --p12-info --inder --infile " + path + " --password " +
                          pass + " >/dev/null 2>&1";
  // system returns a wait status, not a plain exit code. Zero means that the tool ran and exited
  // with zero, so callers compare only with zero.
  const int rc = system(cmd.c_str());
  unlink(path);
  return rc;
}
#endif

TEST_F(Pkcs12Files, NewPassword) {
  Pfx p12(PKCS12_create("old-pass", nullptr, key_.get(), cert_.get(), chain_, 0, 0, 0, 0, 0));
  ASSERT_TRUE(p12);
  // A snapshot of the encoding: comparing it after the failed call shows that no safe, bag or MAC
  // was changed along the way.
  const std::string before = qtest::p12::to_der(p12.get());
  EXPECT_EQ(PKCS12_newpass(p12.get(), "wrong", "new-pass"), 0);
  EXPECT_EQ(qtest::one_error().reason, PKCS12_R_MAC_VERIFY_FAILURE);
  EXPECT_EQ(qtest::p12::to_der(p12.get()), before);
  ASSERT_EQ(PKCS12_newpass(p12.get(), "old-pass", "new-pass"), 1);
  EXPECT_FALSE(parse(p12.get(), "old-pass")->ok);
  // The failed parse with the old password leaves records behind; they are dropped before the
  // parse that should succeed.
  ERR_clear_error();
  auto r = parse(p12.get(), "new-pass");
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(EVP_PKEY_eq(r->key.get(), key_.get()), 1);
  EXPECT_EQ(sk_X509_num(r->chain), 1);
#ifdef QUORIX_CERTTOOL
  EXPECT_EQ(certtool_reads(p12.get(), "new-pass"), 0);
  EXPECT_NE(certtool_reads(p12.get(), "old-pass"), 0);
#endif
}

TEST_F(Pkcs12Files, NewPasswordKeepsAPbmac1FileUnchanged) {
  Pfx p12(PKCS12_create("pw", nullptr, key_.get(), cert_.get(), nullptr, 0, 0, 1, -1, 0));
  ASSERT_TRUE(p12);
  // Creation left the MAC out, so this PBMAC1 is the only one in the file.
  ASSERT_EQ(PKCS12_set_pbmac1_pbkdf2(p12.get(), "pw", -1, nullptr, 16, 1, nullptr, nullptr), 1);
  const std::string before = qtest::p12::to_der(p12.get());
  EXPECT_EQ(PKCS12_newpass(p12.get(), "pw", "other"), 0);
  bool unknown = false;
  // The file's MAC identifier names PBMAC1 and not a digest, hence this reason. It may have other
  // records around it, so the whole queue is searched.
  for (const auto &e : qtest::drain_errors()) unknown |= ERR_GET_REASON(e.code) == PKCS12_R_UNKNOWN_DIGEST_ALGORITHM;
  EXPECT_TRUE(unknown);
  EXPECT_EQ(qtest::p12::to_der(p12.get()), before);
}

#ifdef QUORIX_CERTTOOL
TEST_F(Pkcs12Files, CerttoolOpensCreatedFiles) {
  // Uses the same zeros as CreateWritesTheDefaultLayout, so it is the default schemes and counts
  // that certtool has to read.
  Pfx p12(PKCS12_create("their-pass", "mine", key_.get(), cert_.get(), chain_, 0, 0, 0, 0, 0));
  ASSERT_TRUE(p12);
  EXPECT_EQ(certtool_reads(p12.get(), "their-pass"), 0);
}
#endif

}  // namespace
