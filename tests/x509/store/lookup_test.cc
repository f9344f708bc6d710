// The hashed-directory and file lookups, the loading functions and the
// default locations, over host folders reached as "Quorix:" and "Work:".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <map>

#include "frame/task_entries.h"
#include "include/korvane/err.h"
#include "include/korvane/pemerr.h"
#include "include/korvane/x509err.h"
#include "platform/dos/dos.h"
#include "runtime/shared_state.h"
#include "tests/support/err_records.h"
#include "tests/support/temp_folder.h"
#include "tests/x509/store/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using qtest::StorePtr;

// Each test gets a fresh fixture, and so its own temporary folder, store and volume mapping. SetUp
// prepares the task and the volumes before a test touches any "Work:" or "Quorix:" path, and
// TearDown undoes this before the members are destroyed.
class Lookups : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    // The host's own settings would reach the task's environment.
    for (const char *name : {"SSL_CERT_DIR", "SSL_CERT_FILE"}) {
      // Only variables that were set are remembered, so TearDown does not create ones the host
      // never had.
      if (const char *v = std::getenv(name)) host_env_[name] = v;
      ::unsetenv(name);
    }
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    fs::create_directories(root_ / "quorix");
    fs::create_directories(root_ / "work");
    // Each entry is Name=folder/, separated by semicolons. With this mapping Work:ca1 is the
    // folder work/ca1 under root_.
    qx_dos_set_volumes(("Quorix=" + (root_ / "quorix").string() + "/;Work=" + (root_ / "work").string() + "/").c_str());
    ERR_clear_error();
    // Each line is a name, a separator token that is dropped, and a hash. The hashes become file
    // names later, where operator[] would quietly give an empty string for an unknown name; the
    // count check catches an incomplete file first.
    std::ifstream in(qtest::store_vector("hashes.txt"));
    std::string key, eq, value;
    while (in >> key >> eq >> value) hashes_[key] = value;
    ASSERT_EQ(hashes_.size(), 2u);
  }
  void TearDown() override {
    // The variables belong to the task, so they are deleted before frame_task_cleanup. The host's
    // own values come back last, once the task is gone.
    for (const char *name : {"SSL_CERT_DIR", "SSL_CERT_FILE"}) IDOS->DeleteVar(IDOS, name, GVF_LOCAL_ONLY);
    qx_dos_set_volumes(nullptr);
    ERR_clear_error();
    frame_task_cleanup(nullptr);
    for (const auto &[name, value] : host_env_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  // A copy of the hashed vectors as Work:<dir>.
  void hashed_dir(const std::string &dir) {
    // copy_file does not create folders and throws when the target exists, so the folder is made
    // first and each dir can be filled only once.
    fs::create_directories(root_ / "work" / dir);
    for (const auto &e : fs::directory_iterator(qtest::store_vector("hashed")))
      fs::copy_file(e.path(), root_ / "work" / dir / e.path().filename());
  }
  // Here as is relative to root_, not a volume path: "work/x" is what the lookups see as Work:x.
  // An existing file is not overwritten; the copy throws instead.
  void publish(const std::string &vector, const std::string &as) {
    fs::copy_file(qtest::store_vector(vector), root_ / as);
  }
  // Sets the variable for the task only; -1 means the value ends at its terminating zero. Inside
  // the class this member hides the C function, which is why the host's environment is reached as
  // ::setenv.
  void setenv(const char *name, const char *value) {
    ASSERT_NE(IDOS->SetVar(IDOS, name, value, -1, GVF_LOCAL_ONLY), DOSFALSE);
  }
  // Counts what store_ holds in memory, which shows what a lookup has actually read and kept.
  int objects() { return sk_X509_OBJECT_num(X509_STORE_get0_objects(store_.get())); }

  qtest::TempFolder folder_{"qx_store"};
  // A reference into folder_, which must therefore be declared, and so constructed, before it.
  const fs::path &root_ = folder_.path();
  std::map<std::string, std::string> hashes_, host_env_;
  StorePtr store_{X509_STORE_new()};
  qtest::CertPtr ca_ = qtest::load_cert("ca_valid.pem");
  qtest::CertPtr other_ = qtest::load_cert("other_a.pem");
};

TEST_F(Lookups, HashedDirectorySearches) {
  hashed_dir("ca1");
  ASSERT_EQ(X509_STORE_load_path(store_.get(), "Work:ca1"), 1);
  qtest::SearchContext sc(store_.get());
  // Raised before the searches, whose misses on absent files are a normal outcome. The check at
  // the end of the test requires this to be the one error left.
  ERR_raise(ERR_LIB_X509, X509_R_AKID_MISMATCH);  // the caller's own error stays

  X509_OBJECT *obj = X509_STORE_CTX_get_obj_by_subject(&sc.ctx, X509_LU_X509, X509_get0_subject_name(ca_.get()));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(X509_compare_certs(X509_OBJECT_get0_X509(obj), ca_.get()), 0);
  // The search hands over a reference of its own, so it is released here; the store keeps its
  // object.
  X509_OBJECT_free(obj);
  // Files 0 and 2 without 1: only 0 is read.
  KORVANE_STACK_OF(X509) *certs = X509_STORE_CTX_get1_certs(&sc.ctx, X509_get0_subject_name(other_.get()));
  ASSERT_EQ(qtest::cert_count(certs), 1);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(certs, 0), other_.get()), 0);
  sk_X509_pop_free(certs, X509_free);

  KORVANE_STACK_OF(X509_CRL) *crls = X509_STORE_CTX_get1_crls(&sc.ctx, X509_get0_subject_name(ca_.get()));
  EXPECT_EQ(sk_X509_CRL_num(crls), 2) << "r0 and r1";
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  // One certificate for each of the two subjects plus the two lists: 1 + 1 + 2 = 4.
  EXPECT_EQ(objects(), 4);
  // A list published later is read by the next list search, alone.
  publish("crl3.pem", "work/ca1/" + hashes_["StoreCA"] + ".r2");
  // With r0 gone, a search that began again at r0 would stop there and miss r2. Getting three
  // lists shows that it goes on from the number after the last one read, with r0 and r1 coming
  // from the store.
  fs::remove(root_ / "work/ca1" / (hashes_["StoreCA"] + ".r0"));
  crls = X509_STORE_CTX_get1_crls(&sc.ctx, X509_get0_subject_name(ca_.get()));
  EXPECT_EQ(sk_X509_CRL_num(crls), 3);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  // 4 + 1: the lists already held were not added a second time.
  EXPECT_EQ(objects(), 5);

  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_AKID_MISMATCH, ""}));
}

TEST_F(Lookups, DirectoryListFromTheEnvironment) {
  hashed_dir("ca2");
  // The separator is a semicolon because a colon is part of the volume names. The value also has
  // an empty entry and names Work:ca1 twice, neither of which may make add_dir fail.
  setenv("SSL_CERT_DIR", "Work:ca1;Work:ca2;;Work:ca1");
  X509_LOOKUP *lu = X509_STORE_add_lookup(store_.get(), X509_LOOKUP_hash_dir());
  ASSERT_NE(lu, nullptr);
  // A null directory together with the default type takes the list from SSL_CERT_DIR. Work:ca1
  // does not exist yet at this point, so a directory may appear after it was named.
  ASSERT_EQ(X509_LOOKUP_add_dir(lu, nullptr, X509_FILETYPE_DEFAULT), 1);
  // Work:ca2 alone has the other CA; for the store CA, Work:ca1 is asked
  // first and answers with its own certificate of that subject.
  fs::create_directories(root_ / "work/ca1");
  publish("ca_old.pem", "work/ca1/" + hashes_["StoreCA"] + ".0");
  qtest::SearchContext sc(store_.get());
  X509_OBJECT *obj = X509_STORE_CTX_get_obj_by_subject(&sc.ctx, X509_LU_X509, X509_get0_subject_name(ca_.get()));
  ASSERT_NE(obj, nullptr);
  qtest::CertPtr old = qtest::load_cert("ca_old.pem");
  // Both directories have a certificate for this subject, so the older one coming back proves that
  // the order of the list decides.
  EXPECT_EQ(X509_compare_certs(X509_OBJECT_get0_X509(obj), old.get()), 0);
  X509_OBJECT_free(obj);
  // Work:ca1 has no file for this subject, so the search has to move on to Work:ca2.
  obj = X509_STORE_CTX_get_obj_by_subject(&sc.ctx, X509_LU_X509, X509_get0_subject_name(other_.get()));
  EXPECT_NE(obj, nullptr);
  X509_OBJECT_free(obj);
  EXPECT_EQ(X509_LOOKUP_add_dir(lu, "", X509_FILETYPE_PEM), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_INVALID_DIRECTORY, ""}));
}

TEST_F(Lookups, CertificateFiles) {
  X509_LOOKUP *lu = X509_STORE_add_lookup(store_.get(), X509_LOOKUP_file());
  ASSERT_NE(lu, nullptr);
  // On success the result is the number of certificates loaded, not just 1.
  EXPECT_EQ(X509_load_cert_file(lu, qtest::store_vector("three.pem").c_str(), X509_FILETYPE_PEM), 3);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(objects(), 3);

  // A new store, so that the count after the damaged file starts from zero.
  StorePtr other(X509_STORE_new());
  lu = X509_STORE_add_lookup(other.get(), X509_LOOKUP_file());
  // Loading is not undone on failure: the result is 0, but the certificate read before the damaged
  // part remains in the store.
  EXPECT_EQ(X509_load_cert_file(lu, qtest::store_vector("damaged.pem").c_str(), X509_FILETYPE_PEM), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PEM_LIB));
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(other.get())), 1) << "the first one stays";
  ERR_clear_error();
  // A readable PEM file with nothing of the wanted kind is a failure with its own reason, which
  // sets it apart from a parse error. The CRL loader below is held to the same rule.
  EXPECT_EQ(X509_load_cert_file(lu, qtest::store_vector("crl1.pem").c_str(), X509_FILETYPE_PEM), 0);
  EXPECT_EQ(qtest::take_last_reason(), X509_R_NO_CERTIFICATE_FOUND);
  // 7 is not a file type the loader knows, so the reason is about the type and not about the
  // contents.
  EXPECT_EQ(X509_load_cert_file(lu, qtest::store_vector("crl1.pem").c_str(), 7), 0);
  EXPECT_EQ(qtest::take_last_reason(), X509_R_BAD_X509_FILETYPE);
  EXPECT_EQ(X509_load_crl_file(lu, qtest::store_vector("three.pem").c_str(), X509_FILETYPE_PEM), 0);
  EXPECT_EQ(qtest::take_last_reason(), X509_R_NO_CRL_FOUND);

  // A bundle: certificates and lists together.
  StorePtr third(X509_STORE_new());
  ASSERT_EQ(X509_STORE_load_file(third.get(), qtest::store_vector("bundle.pem").c_str()), 1);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(third.get())), 3);
  // With neither a file nor a directory given there is nothing to load, and that counts as
  // failure.
  EXPECT_EQ(X509_STORE_load_locations(third.get(), nullptr, nullptr), 0);
  EXPECT_EQ(X509_STORE_load_file(third.get(), "Work:missing.pem"), 0);
  ERR_clear_error();
}

TEST_F(Lookups, DefaultPaths) {
  EXPECT_STREQ(X509_get_default_cert_area(), "Quorix:");
  EXPECT_STREQ(X509_get_default_cert_dir(), "Quorix:certs");
  EXPECT_STREQ(X509_get_default_cert_file(), "Quorix:cert.pem");
  EXPECT_STREQ(X509_get_default_private_dir(), "Quorix:private");
  EXPECT_STREQ(X509_get_default_cert_dir_env(), "SSL_CERT_DIR");
  EXPECT_STREQ(X509_get_default_cert_file_env(), "SSL_CERT_FILE");

  ERR_raise(ERR_LIB_X509, X509_R_AKID_MISMATCH);
  // Missing default files are not an error: the call succeeds, adds nothing and leaves the
  // caller's earlier record alone.
  EXPECT_EQ(X509_STORE_set_default_paths(store_.get()), 1) << "nothing at the default places";
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_AKID_MISMATCH, ""}));
  EXPECT_EQ(objects(), 0);

  // This is the place X509_get_default_cert_file names: Quorix:cert.pem maps to quorix/cert.pem
  // under root_.
  publish("bundle.pem", "quorix/cert.pem");
  StorePtr filled(X509_STORE_new());
  EXPECT_EQ(X509_STORE_set_default_paths(filled.get()), 1);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(filled.get())), 3);

  publish("three.pem", "work/mine.pem");
  // From here on the variable names the file to load in place of the default one.
  setenv("SSL_CERT_FILE", "Work:mine.pem");
  StorePtr env(X509_STORE_new());
  EXPECT_EQ(X509_STORE_set_default_paths(env.get()), 1);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(env.get())), 3);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace

namespace {

TEST_F(Lookups, StoreUris) {
  // DER files: reading PEM through the store needs the PEM decoder of the
  // providers, which the file lookup does not.
  publish("two.der", "work/uri.der");
  // Registers the URI without opening it; the file is read when a search first needs it.
  ASSERT_EQ(X509_STORE_load_store(store_.get(), "Work:uri.der"), 1);
  EXPECT_EQ(objects(), 0) << "only the URI is recorded";
  qtest::SearchContext sc(store_.get());
  X509_OBJECT *obj = X509_STORE_CTX_get_obj_by_subject(&sc.ctx, X509_LU_X509, X509_get0_subject_name(ca_.get()));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(X509_compare_certs(X509_OBJECT_get0_X509(obj), ca_.get()), 0);
  X509_OBJECT_free(obj);
  // One subject was asked for, yet both certificates in the file are now in the store.
  EXPECT_EQ(objects(), 2) << "a file has no search: all of it is read";

  StorePtr all(X509_STORE_new());
  X509_LOOKUP *lu = X509_STORE_add_lookup(all.get(), X509_LOOKUP_store());
  ASSERT_NE(lu, nullptr);
  // Loading through the lookup reads the file at once, so both objects are there without any
  // search.
  EXPECT_EQ(X509_LOOKUP_load_store(lu, "Work:uri.der"), 1);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(all.get())), 2);
  // Adding accepts a null URI, while loading one through the store fails.
  EXPECT_EQ(X509_LOOKUP_add_store(lu, nullptr), 1);
  EXPECT_EQ(X509_STORE_load_store(all.get(), nullptr), 0);
  ERR_clear_error();
}

}  // namespace
