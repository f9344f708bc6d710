// The "file" loader over files and streams: one result per load with its
// type, whatever the encoding; the path and URI forms; the expected type;
// and a passphrase prompt for an encrypted key, an encrypted PVK file and
// PKCS#12 files, ours and certtool's.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/decoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/proverr.h"
#include "include/korvane/krvn_storeerr.h"
#include "include/korvane/store.h"
#include "include/korvane/ui.h"
#include "include/korvane/x509.h"
#include "tests/store/file/store_files.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/legacy_provider.h"

namespace {

using qtest::Bytes;
using qtest::Loaded;

constexpr int kKeyThenCert[] = {KRVN_STORE_INFO_PKEY, KRVN_STORE_INFO_CERT};

class FileStore : public qtest::StoreVolume {
 protected:
  // Opens uri, loads everything and checks that the key and then the
  // certificate of the vectors came out, with nothing left queued.
  void expect_key_then_cert(KRVN_STORE_CTX *ctx) {
    ASSERT_NE(ctx, nullptr);
    Loaded got;
    qtest::load_all(ctx, &got);
    ASSERT_EQ(got.types, std::vector<int>(std::begin(kKeyThenCert), std::end(kKeyThenCert)));
    EXPECT_EQ(EVP_PKEY_is_a(KRVN_STORE_INFO_get0_PKEY(got.infos[0]), "EC"), 1);
    unsigned char *der = nullptr;
    const int len = i2d_X509(KRVN_STORE_INFO_get0_CERT(got.infos[1]), &der);
    ASSERT_GT(len, 0);
    EXPECT_EQ(Bytes(der, der + len), qtest::store_vector("ec_cert.der"));
    KRVN_free(der);
    // A last load may find only the end of the file: it leaves no error.
    if (KRVN_STORE_eof(ctx) == 0) {
      EXPECT_EQ(KRVN_STORE_load(ctx), nullptr);
    }
    EXPECT_EQ(KRVN_STORE_eof(ctx), 1);
    EXPECT_EQ(ERR_peek_error(), 0u) << ERR_GET_REASON(ERR_peek_error());
    EXPECT_EQ(KRVN_STORE_close(ctx), 1);
  }
  KRVN_STORE_CTX *open(const std::string &uri) {
    return KRVN_STORE_open_ex(uri.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(FileStore, DerKeyAndCertificateByVolumePath) { expect_key_then_cert(open("RAM:key_and_cert.der")); }

TEST_F(FileStore, FileUris) {
  expect_key_then_cert(open("file://" + host("key_and_cert.der")));
  expect_key_then_cert(open("file://localhost" + host("key_and_cert.der")));
  expect_key_then_cert(open("FILE:" + host("key_and_cert.der")));
}

TEST_F(FileStore, AttachedMemoryStream) {
  const Bytes b = qtest::store_vector("key_and_cert.der");
  BIO *mem = BIO_new_mem_buf(b.data(), static_cast<int>(b.size()));
  ASSERT_NE(mem, nullptr);
  expect_key_then_cert(KRVN_STORE_attach(mem, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  BIO_free(mem);
}

// PEM needs the providers' PEM-to-DER decoder in the chain.
TEST_F(FileStore, PemKeyAndCertificate) {
  expect_key_then_cert(open("RAM:key_and_cert.pem"));
}

// Expecting certificates, the key is not even tried as one: its load fails
// and the next one gives the certificate.
TEST_F(FileStore, ExpectedCertificateFailsOnTheKey) {
  KRVN_STORE_CTX *ctx = open("RAM:key_and_cert.der");
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(KRVN_STORE_expect(ctx, KRVN_STORE_INFO_CERT), 1);
  EXPECT_EQ(KRVN_STORE_load(ctx), nullptr);
  EXPECT_EQ(KRVN_STORE_error(ctx), 1);
  EXPECT_EQ(KRVN_STORE_eof(ctx), 0);
  ERR_clear_error();
  KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_get_type(info), KRVN_STORE_INFO_CERT);
  EXPECT_EQ(KRVN_STORE_error(ctx), 0);
  KRVN_STORE_INFO_free(info);
  KRVN_STORE_close(ctx);
  ERR_clear_error();
}

TEST_F(FileStore, SearchesAreForDirectories) {
  KRVN_STORE_CTX *ctx = open("RAM:ec_cert.der");
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(KRVN_STORE_supports_search(ctx, KRVN_STORE_SEARCH_BY_NAME), 1);
  EXPECT_EQ(KRVN_STORE_supports_search(ctx, KRVN_STORE_SEARCH_BY_ALIAS), 0);
  const Bytes der = qtest::store_vector("ec_subject.der");
  const unsigned char *p = der.data();
  X509_NAME *subject = d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(subject, nullptr);
  KRVN_STORE_SEARCH *s = KRVN_STORE_SEARCH_by_name(subject);
  EXPECT_EQ(KRVN_STORE_find(ctx, s), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_PROV, PROV_R_SEARCH_ONLY_SUPPORTED_FOR_DIRECTORIES, ""}));
  KRVN_STORE_SEARCH_free(s);
  X509_NAME_free(subject);
  KRVN_STORE_close(ctx);
}

TEST_F(FileStore, UriFormsRefused) {
  EXPECT_EQ(open("file://server/a.pem"), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_PROV, PROV_R_URI_AUTHORITY_UNSUPPORTED, ""}));
  // The whole URI is no file; what follows "file:" is no absolute path.
  EXPECT_EQ(open("file:RAM:keys/a.pem"), nullptr);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_SYS);
  EXPECT_EQ(errs[0].data, "calling stat(file:RAM:keys/a.pem)");
  EXPECT_EQ(ERR_GET_LIB(errs[1].code), ERR_LIB_PROV);
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), PROV_R_PATH_MUST_BE_ABSOLUTE);
  EXPECT_EQ(errs[1].data, "Given path=RAM:keys/a.pem");
}

// The platform lists no directories: opening one says so (and a loader
// for a scheme "RAM" is looked for in vain after the file loader).
TEST_F(FileStore, DirectoryWithPlatformReader) {
  EXPECT_EQ(open("RAM:"), nullptr);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_SYS);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 22);
  EXPECT_EQ(errs[0].data, "Calling KORVANE_DIR_read(\"RAM:\")");
  EXPECT_EQ(ERR_GET_LIB(errs[1].code), ERR_LIB_KRVN_STORE);
}

struct Prompts {
  int count = 0;
  const char *answer;
};

int answer_prompt(char *buf, int size, int, void *u) {
  auto *p = static_cast<Prompts *>(u);
  ++p->count;
  const int n = static_cast<int>(std::strlen(p->answer));
  if (n >= size) return -1;
  std::memcpy(buf, p->answer, static_cast<size_t>(n));
  return n;
}

TEST_F(FileStore, EncryptedKeyAsksOnce) {
  UI_METHOD *ui = UI_UTIL_wrap_read_pem_callback(answer_prompt, 0);
  ASSERT_NE(ui, nullptr);
  Prompts prompts{0, "kor vane"};
  KRVN_STORE_CTX *ctx =
      KRVN_STORE_open_ex("RAM:ec_key_p8enc.der", nullptr, nullptr, ui, &prompts, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
  ASSERT_NE(info, nullptr) << ERR_GET_REASON(ERR_peek_error());
  EXPECT_EQ(KRVN_STORE_INFO_get_type(info), KRVN_STORE_INFO_PKEY);
  EXPECT_EQ(EVP_PKEY_is_a(KRVN_STORE_INFO_get0_PKEY(info), "EC"), 1);
  EXPECT_EQ(prompts.count, 1);
  KRVN_STORE_INFO_free(info);
  KRVN_STORE_close(ctx);
  ERR_clear_error();
  UI_destroy_method(ui);
}

// A wrong passphrase is no key: the load fails and says so.
TEST_F(FileStore, EncryptedKeyWithWrongPassphrase) {
  UI_METHOD *ui = UI_UTIL_wrap_read_pem_callback(answer_prompt, 0);
  ASSERT_NE(ui, nullptr);
  Prompts prompts{0, "wrong"};
  KRVN_STORE_CTX *ctx =
      KRVN_STORE_open_ex("RAM:ec_key_p8enc.der", nullptr, nullptr, ui, &prompts, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(KRVN_STORE_load(ctx), nullptr);
  EXPECT_EQ(KRVN_STORE_error(ctx), 1);
  EXPECT_NE(ERR_peek_error(), 0u);
  KRVN_STORE_close(ctx);
  ERR_clear_error();
  UI_destroy_method(ui);
}

// Encrypted PVK files (RC4 under a key derived from the passphrase, the
// full and the weak form) need the legacy provider beside the default one.
// The key is the one the clear BLOB holds.
TEST_F(FileStore, EncryptedPvkFile) {
  ASSERT_TRUE(qtest::keep_legacy_loaded());
  const auto blobs = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/key_blob/certtool_blobs.txt");
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/key_blob/pvk_files.txt")) {
    SCOPED_TRACE(c.where() + " " + c["Name"] + " weak " + c["Weak"]);
    const Bytes pvk = qtest::unhex(c["Pvk"]);
    std::ofstream(host("key.pvk"), std::ios::binary)
        .write(reinterpret_cast<const char *>(pvk.data()), static_cast<std::streamsize>(pvk.size()));
    Bytes blob;
    for (const qtest::KatCase &b : blobs)
      if (b["Name"] == c["Name"]) blob = qtest::unhex(b["Private"]);
    ASSERT_FALSE(blob.empty());
    const unsigned char *p = blob.data();
    EVP_PKEY *want = b2i_PrivateKey(&p, static_cast<long>(blob.size()));
    ASSERT_NE(want, nullptr);

    UI_METHOD *ui = UI_UTIL_wrap_read_pem_callback(answer_prompt, 0);
    for (const bool right : {false, true}) {
      const std::string answer = right ? c["Pass"] : "wrong";
      Prompts prompts{0, answer.c_str()};
      KRVN_STORE_CTX *ctx = KRVN_STORE_open_ex("RAM:key.pvk", nullptr, nullptr, ui, &prompts, nullptr, nullptr, nullptr);
      ASSERT_NE(ctx, nullptr);
      KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
      EXPECT_EQ(prompts.count, 1) << answer;
      if (right) {
        ASSERT_NE(info, nullptr) << ERR_GET_REASON(ERR_peek_last_error());
        EXPECT_EQ(KRVN_STORE_INFO_get_type(info), KRVN_STORE_INFO_PKEY);
        EXPECT_EQ(EVP_PKEY_eq(KRVN_STORE_INFO_get0_PKEY(info), want), 1);
        EXPECT_EQ(ERR_peek_error(), 0u);
      } else {
        // Undone with the wrong key the BLOB is no key: nothing comes out.
        EXPECT_EQ(info, nullptr);
        ERR_clear_error();
      }
      KRVN_STORE_INFO_free(info);
      KRVN_STORE_close(ctx);
    }
    UI_destroy_method(ui);
    EVP_PKEY_free(want);
  }
}

// A PKCS#12 file of the vectors' key and certificate with two chain
// certificates, written into the volume; pass null for a file without MAC
// or encryption.
void write_pfx(const std::string &path, const char *pass) {
  const Bytes key_der = qtest::store_vector("ec_key.der"), cert_der = qtest::store_vector("ec_cert.der");
  const unsigned char *p = key_der.data();
  EVP_PKEY *pkey = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(key_der.size()));
  p = cert_der.data();
  X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(cert_der.size()));
  KORVANE_STACK_OF(X509) *ca = sk_X509_new_null();
  for (const char *name : {"p256_ca.der", "p384_ca.der"}) {
    std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/x509_sign/" + name, std::ios::binary);
    const Bytes der(std::istreambuf_iterator<char>(in), {});
    p = der.data();
    sk_X509_push(ca, d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  }
  const int nid = pass != nullptr ? 0 : -1;
  PKCS12 *p12 = PKCS12_create(pass, nullptr, pkey, cert, ca, nid, nid, 0, pass != nullptr ? 0 : -1, 0);
  ASSERT_NE(p12, nullptr) << ERR_GET_REASON(ERR_peek_error());
  unsigned char *der = nullptr;
  const int len = i2d_PKCS12(p12, &der);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(der), len);
  KRVN_free(der);
  PKCS12_free(p12);
  sk_X509_pop_free(ca, X509_free);
  X509_free(cert);
  EVP_PKEY_free(pkey);
}

// The key comes first, then the certificate and the chain from the
// context's cache, one per load; the password is asked once.
TEST_F(FileStore, Pkcs12KeyThenItsCertificates) {
  write_pfx(host("both.p12"), "kor vane");
  UI_METHOD *ui = UI_UTIL_wrap_read_pem_callback(answer_prompt, 0);
  Prompts prompts{0, "kor vane"};
  KRVN_STORE_CTX *ctx = KRVN_STORE_open_ex("RAM:both.p12", nullptr, nullptr, ui, &prompts, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  Loaded got;
  qtest::load_all(ctx, &got);
  EXPECT_EQ(got.types, (std::vector<int>{KRVN_STORE_INFO_PKEY, KRVN_STORE_INFO_CERT, KRVN_STORE_INFO_CERT,
                                         KRVN_STORE_INFO_CERT}));
  EXPECT_EQ(prompts.count, 1);
  EXPECT_EQ(ERR_peek_error(), 0u) << ERR_GET_REASON(ERR_peek_error());
  KRVN_STORE_close(ctx);
  UI_destroy_method(ui);

  // Without MAC nothing is asked.
  write_pfx(host("open.p12"), nullptr);
  prompts = Prompts{0, "unused"};
  ui = UI_UTIL_wrap_read_pem_callback(answer_prompt, 0);
  ctx = KRVN_STORE_open_ex("RAM:open.p12", nullptr, nullptr, ui, &prompts, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  Loaded open;
  qtest::load_all(ctx, &open);
  EXPECT_EQ(open.types.size(), 4u);
  EXPECT_EQ(prompts.count, 0);
  KRVN_STORE_close(ctx);
  UI_destroy_method(ui);
  ERR_clear_error();
}

// certtool's --to-p12 file (AES-256 bags, a SHA-256 MAC, 600000
// iterations): its key, its certificate, then the CA certificate.
TEST_F(FileStore, CerttoolPkcs12File) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/pkcs12/certtool_aes256.p12", std::ios::binary);
  const Bytes p12((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(p12.empty());
  std::ofstream(host("certtool.p12"), std::ios::binary)
      .write(reinterpret_cast<const char *>(p12.data()), static_cast<std::streamsize>(p12.size()));
  UI_METHOD *ui = UI_UTIL_wrap_read_pem_callback(answer_prompt, 0);
  Prompts prompts{0, "quorix-pass"};
  KRVN_STORE_CTX *ctx =
      KRVN_STORE_open_ex("RAM:certtool.p12", nullptr, nullptr, ui, &prompts, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  Loaded got;
  qtest::load_all(ctx, &got);
  ASSERT_EQ(got.types, (std::vector<int>{KRVN_STORE_INFO_PKEY, KRVN_STORE_INFO_CERT, KRVN_STORE_INFO_CERT}));
  EXPECT_EQ(prompts.count, 1);
  EXPECT_EQ(ERR_peek_error(), 0u) << ERR_GET_REASON(ERR_peek_error());
  EXPECT_EQ(X509_check_private_key(KRVN_STORE_INFO_get0_CERT(got.infos[1]), KRVN_STORE_INFO_get0_PKEY(got.infos[0])), 1);
  char cn[64];
  ASSERT_GT(X509_NAME_get_text_by_nid(X509_get0_subject_name(KRVN_STORE_INFO_get0_CERT(got.infos[2])), OBJ_sn2nid("CN"), cn, sizeof cn), 0);
  EXPECT_STREQ(cn, "Quorix CA");
  KRVN_STORE_close(ctx);
  UI_destroy_method(ui);
}

TEST_F(FileStore, Pkcs12WithWrongPassword) {
  write_pfx(host("both.p12"), "kor vane");
  UI_METHOD *ui = UI_UTIL_wrap_read_pem_callback(answer_prompt, 0);
  Prompts prompts{0, "wrong"};
  KRVN_STORE_CTX *ctx = KRVN_STORE_open_ex("RAM:both.p12", nullptr, nullptr, ui, &prompts, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(KRVN_STORE_load(ctx), nullptr);
  EXPECT_EQ(KRVN_STORE_error(ctx), 1);
  bool wrong = false;
  for (const auto &e : qtest::drain_errors())
    wrong |= ERR_GET_REASON(e.code) == KRVN_STORE_R_ERROR_VERIFYING_PKCS12_MAC && e.data == "maybe wrong password";
  EXPECT_TRUE(wrong);
  KRVN_STORE_close(ctx);
  UI_destroy_method(ui);
}

}  // namespace
