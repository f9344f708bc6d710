// The "file" loader over a directory, listed by a test reader standing in
// for the platform's: every entry's name, the hashed-name search, and the
// store-URI certificate lookup over such a directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "include/internal/store.h"
#include "include/korvane/err.h"
#include "include/korvane/store.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "tests/store/file/store_files.h"
#include "tests/support/err_records.h"

namespace {

using Strings = std::vector<std::string>;

// The subject-name hash of the vectors' certificate (see the README).
constexpr const char *kHash = "4b44ef51";

// Hands out the entries of g_entries in order; the handle counts them.
Strings g_entries;
int g_ended = 0;

const char *test_read(KORVANE_DIR_CTX **ctx, const char *) {
  auto i = reinterpret_cast<uintptr_t>(*ctx);
  if (i >= g_entries.size()) return nullptr;
  *ctx = reinterpret_cast<KORVANE_DIR_CTX *>(i + 1);
  return g_entries[i].c_str();
}

int test_end(KORVANE_DIR_CTX **ctx) {
  ++g_ended;
  *ctx = nullptr;
  return 1;
}

constexpr krvn_dir_reader kTestReader = {test_read, test_end};

class DirStore : public qtest::StoreVolume {
 protected:
  void SetUp() override {
    qtest::StoreVolume::SetUp();
    std::filesystem::create_directory(folder_.path() / "certs");
    previous_ = krvn_dir_reader_set(&kTestReader);
    g_ended = 0;
  }
  void TearDown() override {
    krvn_dir_reader_set(previous_ == &kTestReader ? nullptr : previous_);
    qtest::StoreVolume::TearDown();
  }

  // The names a listing of RAM:certs gives, with the expected type and,
  // when search is set, a search by the certificate's subject.
  Strings names(int expected, bool search) {
    KRVN_STORE_CTX *ctx =
        KRVN_STORE_open_ex("RAM:certs", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(ctx, nullptr);
    if (ctx == nullptr) return {};
    if (expected != 0) {
      EXPECT_EQ(KRVN_STORE_expect(ctx, expected), 1);
    }
    if (search) {
      const qtest::Bytes der = qtest::store_vector("ec_subject.der");
      const unsigned char *p = der.data();
      X509_NAME *subject = d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size()));
      KRVN_STORE_SEARCH *s = KRVN_STORE_SEARCH_by_name(subject);
      EXPECT_EQ(KRVN_STORE_find(ctx, s), 1);
      KRVN_STORE_SEARCH_free(s);
      X509_NAME_free(subject);
    }
    Strings out;
    qtest::Loaded got;
    qtest::load_all(ctx, &got);
    for (KRVN_STORE_INFO *info : got.infos) {
      EXPECT_EQ(KRVN_STORE_INFO_get_type(info), KRVN_STORE_INFO_NAME);
      out.push_back(KRVN_STORE_INFO_get0_NAME(info));
    }
    EXPECT_EQ(KRVN_STORE_eof(ctx), 1);
    EXPECT_EQ(ERR_peek_error(), 0u);
    KRVN_STORE_close(ctx);
    return out;
  }

  const krvn_dir_reader *previous_ = nullptr;
};

TEST_F(DirStore, EveryEntryButHiddenOnes) {
  g_entries = {".", "..", "a.pem", ".hidden", "b.der"};
  EXPECT_EQ(names(0, false), (Strings{"RAM:certs/a.pem", "RAM:certs/b.der"}));
  EXPECT_EQ(g_ended, 1);
}

TEST_F(DirStore, EmptyDirectoryEndsAtOnce) {
  g_entries = {};
  EXPECT_EQ(names(0, false), Strings{});
}

TEST_F(DirStore, HashedNamesBySearch) {
  const std::string h = kHash;
  std::string upper = h;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  g_entries = {h + ".0", upper + ".12", h + ".r0", h + ".0a", h + ".r1", h + ".1", h + ".", "other.0", h + "0.0"};
  EXPECT_EQ(names(KRVN_STORE_INFO_CERT, true), (Strings{"RAM:certs/" + h + ".0", "RAM:certs/" + upper + ".12", "RAM:certs/" + h + ".1"}));
  EXPECT_EQ(names(KRVN_STORE_INFO_CRL, true),
            (Strings{"RAM:certs/" + h + ".r0", "RAM:certs/" + h + ".r1"}));
  EXPECT_EQ(names(0, true).size(), 5u);
  // A search for keys takes no entry of a hashed directory.
  EXPECT_EQ(names(KRVN_STORE_INFO_PKEY, true), Strings{});
}

// A directory URI on the store-URI lookup: a search by subject lists the
// directory, opens the entries of the name's hash and finds the
// certificate there; a name nothing in the directory has finds nothing.
TEST_F(DirStore, StoreLookupFindsCertificatesByHashedName) {
  const qtest::Bytes cert_der = qtest::store_vector("ec_cert.der");
  std::ofstream(folder_.path() / "certs" / (std::string(kHash) + ".0"), std::ios::binary)
      .write(reinterpret_cast<const char *>(cert_der.data()), static_cast<std::streamsize>(cert_der.size()));
  const qtest::Bytes name_der = qtest::store_vector("ec_subject.der");
  const unsigned char *p = name_der.data();
  X509_NAME *subject = d2i_X509_NAME(nullptr, &p, static_cast<long>(name_der.size()));
  ASSERT_NE(subject, nullptr);
  X509_NAME *stranger = X509_NAME_new();
  ASSERT_EQ(X509_NAME_add_entry_by_txt(stranger, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("nobody"),
                                       -1, -1, 0),
            1);

  for (const std::string &uri : {std::string("RAM:certs"), "file://" + host("certs")}) {
    SCOPED_TRACE(uri);
    g_entries = {"other.pem", std::string(kHash) + ".0"};
    g_ended = 0;
    X509_STORE *store = X509_STORE_new();
    ASSERT_NE(store, nullptr);
    X509_LOOKUP *lookup = X509_STORE_add_lookup(store, X509_LOOKUP_store());
    ASSERT_NE(lookup, nullptr);
    ASSERT_EQ(X509_LOOKUP_add_store(lookup, uri.c_str()), 1);
    X509_STORE_CTX *ctx = X509_STORE_CTX_new();
    ASSERT_EQ(X509_STORE_CTX_init(ctx, store, nullptr, nullptr), 1);

    X509_OBJECT *found = X509_STORE_CTX_get_obj_by_subject(ctx, X509_LU_X509, subject);
    ASSERT_NE(found, nullptr) << ERR_GET_REASON(ERR_peek_last_error());
    unsigned char *der = nullptr;
    const int len = i2d_X509(X509_OBJECT_get0_X509(found), &der);
    ASSERT_GT(len, 0);
    EXPECT_EQ(qtest::Bytes(der, der + len), cert_der);
    KRVN_free(der);
    X509_OBJECT_free(found);
    EXPECT_GE(g_ended, 1) << "the directory was listed";

    EXPECT_EQ(X509_STORE_CTX_get_obj_by_subject(ctx, X509_LU_X509, stranger), nullptr);
    ERR_clear_error();
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
  }
  X509_NAME_free(stranger);
  X509_NAME_free(subject);
}

}  // namespace
