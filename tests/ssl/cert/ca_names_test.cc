// CA name lists: the accessors of contexts and connections, copies, and the
// loaders from PEM files, directories and store URIs.
#include <gtest/gtest.h>

#include <string>

#include "frame/task_entries.h"
#include "tests/ssl/cert/cert_support.h"
#include "tests/support/err_records.h"

using namespace qtest::cert;

namespace {

void free_names(KORVANE_STACK_OF(X509_NAME) *sk) { sk_X509_NAME_pop_free(sk, X509_NAME_free); }
using NamesPtr = std::unique_ptr<KORVANE_STACK_OF(X509_NAME), Free<KORVANE_STACK_OF(X509_NAME), free_names>>;

std::string der(const X509_NAME *n) {
  unsigned char *p = nullptr;
  int len = i2d_X509_NAME(n, &p);
  std::string out(len > 0 ? reinterpret_cast<char *>(p) : "", len > 0 ? static_cast<size_t>(len) : 0);
  CRYPTO_free(p, __FILE__, __LINE__);
  return out;
}

class CaNames : public CertTest {
 protected:
  void SetUp() override {
    CertTest::SetUp();
    rsa_root_.reset(read_cert(verify_fixture("rsa_root.pem")));
    ec_root_.reset(read_cert(verify_fixture("ec_root.pem")));
    ASSERT_TRUE(rsa_root_ && ec_root_);
  }
  // The list holds exactly the two roots' subjects, in this order.
  void expect_roots(const KORVANE_STACK_OF(X509_NAME) *sk) const {
    ASSERT_EQ(sk_X509_NAME_num(sk), 2);
    EXPECT_EQ(der(sk_X509_NAME_value(sk, 0)), der(X509_get0_subject_name(rsa_root_.get())));
    EXPECT_EQ(der(sk_X509_NAME_value(sk, 1)), der(X509_get0_subject_name(ec_root_.get())));
  }
  X509Ptr rsa_root_, ec_root_;
};

// ca_dup.pem: the RSA root, the P-256 root, the RSA root again.
TEST_F(CaNames, FileNamesAreDistinct) {
  const std::string dup = cert_fixture("ca_dup.pem"), none = cert_fixture("no_certs.pem");
  NamesPtr names(SSL_load_client_CA_file(dup.c_str()));
  expect_roots(names.get());
  EXPECT_EQ(ERR_peek_error(), 0u);
  // Appending the same file adds nothing.
  EXPECT_EQ(SSL_add_file_cert_subjects_to_stack(names.get(), dup.c_str()), 1);
  expect_roots(names.get());
  // A file without certificates: no list, and nothing appended.
  EXPECT_EQ(SSL_load_client_CA_file_ex(none.c_str(), nullptr, nullptr), nullptr);
  ERR_clear_error();
  NamesPtr empty(sk_X509_NAME_new_null());
  EXPECT_EQ(SSL_add_file_cert_subjects_to_stack(empty.get(), none.c_str()), 1);
  EXPECT_EQ(sk_X509_NAME_num(empty.get()), 0);
  EXPECT_EQ(SSL_add_file_cert_subjects_to_stack(empty.get(), dup.c_str()), 1);
  expect_roots(empty.get());
  EXPECT_EQ(SSL_load_client_CA_file("Vectors:none.pem"), nullptr);
  ERR_clear_error();
}

// The system error carries the task's error number: the task registers,
// as a program does.
TEST_F(CaNames, DirectoriesCannotBeListedHere) {
  ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
  NamesPtr names(sk_X509_NAME_new_null());
  ASSERT_EQ(sk_X509_NAME_push(names.get(), X509_NAME_dup(X509_get0_subject_name(rsa_root_.get()))), 1);
  ERR_clear_error();
  EXPECT_EQ(SSL_add_dir_cert_subjects_to_stack(names.get(), "Vectors:ssl/cert"), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_SYS);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 22);
  EXPECT_EQ(errs[0].data, "calling KORVANE_dir_read(Vectors:ssl/cert)");
  EXPECT_EQ(ERR_GET_LIB(errs[1].code), ERR_LIB_SSL);
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), ERR_GET_REASON(ERR_R_SYS_LIB));
  EXPECT_EQ(sk_X509_NAME_num(names.get()), 1);
  frame_task_cleanup(nullptr);
}

TEST_F(CaNames, StoreUriAppendsNewNames) {
  NamesPtr names(sk_X509_NAME_new_null());
  ASSERT_EQ(sk_X509_NAME_push(names.get(), X509_NAME_dup(X509_get0_subject_name(rsa_root_.get()))), 1);
  const std::string dup = cert_fixture("ca_dup.pem");
  EXPECT_EQ(SSL_add_store_cert_subjects_to_stack(names.get(), dup.c_str()), 1);
  expect_roots(names.get());
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(SSL_add_store_cert_subjects_to_stack(names.get(), "Vectors:none.pem"), 0);
  ERR_clear_error();
}

TEST_F(CaNames, CopiesOfLists) {
  NamesPtr empty(sk_X509_NAME_new_null());
  NamesPtr copy(SSL_dup_CA_list(empty.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(sk_X509_NAME_num(copy.get()), 0);
  ASSERT_EQ(SSL_CTX_add1_to_CA_list(ctx_.get(), rsa_root_.get()), 1);
  ASSERT_EQ(SSL_CTX_add1_to_CA_list(ctx_.get(), ec_root_.get()), 1);
  copy.reset(SSL_dup_CA_list(SSL_CTX_get0_CA_list(ctx_.get())));
  expect_roots(copy.get());
  EXPECT_NE(sk_X509_NAME_value(copy.get(), 0), sk_X509_NAME_value(SSL_CTX_get0_CA_list(ctx_.get()), 0));
  // A copied connection takes copies of its own lists.
  SSL_set0_CA_list(ssl_.get(), copy.release());
  SslPtr twin(SSL_dup(ssl_.get()));
  ASSERT_NE(twin, nullptr);
  expect_roots(SSL_get0_CA_list(twin.get()));
  EXPECT_NE(SSL_get0_CA_list(twin.get()), SSL_get0_CA_list(ssl_.get()));
}

TEST_F(CaNames, WhichListAConnectionAnswers) {
  EXPECT_EQ(SSL_CTX_add_client_CA(ctx_.get(), nullptr), 0);
  EXPECT_EQ(SSL_add_client_CA(nullptr, rsa_root_.get()), 0);
  ASSERT_EQ(SSL_CTX_add_client_CA(ctx_.get(), rsa_root_.get()), 1);
  ASSERT_EQ(SSL_CTX_add1_to_CA_list(ctx_.get(), ec_root_.get()), 1);
  // A server without lists of its own answers the context's.
  SSL_set_accept_state(ssl_.get());
  EXPECT_EQ(SSL_get_client_CA_list(ssl_.get()), SSL_CTX_get_client_CA_list(ctx_.get()));
  EXPECT_EQ(SSL_get0_CA_list(ssl_.get()), SSL_CTX_get0_CA_list(ctx_.get()));
  ASSERT_EQ(SSL_add_client_CA(ssl_.get(), ec_root_.get()), 1);
  EXPECT_EQ(SSL_get_client_CA_list(ssl_.get()), sc()->client_ca_names);
  SSL_set_client_CA_list(ssl_.get(), nullptr);
  EXPECT_EQ(SSL_get_client_CA_list(ssl_.get()), SSL_CTX_get_client_CA_list(ctx_.get()));
  // A client answers what the server sent: nothing before its request.
  SSL_set_connect_state(ssl_.get());
  EXPECT_EQ(SSL_get_client_CA_list(ssl_.get()), nullptr);
  EXPECT_EQ(SSL_get0_peer_CA_list(ssl_.get()), nullptr);
  EXPECT_EQ(SSL_get0_CA_list(nullptr), nullptr);
}

}  // namespace
