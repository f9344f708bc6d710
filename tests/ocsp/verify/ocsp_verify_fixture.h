// The verification tests' credentials (the CA with its responders, a
// second CA with its leaf and responder), stores made of them, and the
// status-library reasons a call left queued.
#ifndef QUORIX_TESTS_OCSP_VERIFY_OCSP_VERIFY_FIXTURE_H
#define QUORIX_TESTS_OCSP_VERIFY_OCSP_VERIFY_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "include/korvane/objects.h"
#include "include/korvane/x509_vfy.h"
#include "tests/ocsp/ocsp_fixture.h"
#include "tests/support/err_records.h"

namespace qtest {

using StoreOwner = OwnedBy<X509_STORE, X509_STORE_free>;

constexpr int kNidOcspSigning = 180;

inline void free_cert_list(KORVANE_STACK_OF(X509) *sk) { sk_X509_pop_free(sk, X509_free); }
using CertList = OwnedBy<KORVANE_STACK_OF(X509), free_cert_list>;

// The reasons of library 39 among the queued errors, oldest first; the
// queue is emptied.
inline std::vector<int> ocsp_reasons() {
  std::vector<int> out;
  for (const ErrRecord &e : drain_errors())
    if (ERR_GET_LIB(e.code) == ERR_LIB_OCSP) out.push_back(ERR_GET_REASON(e.code));
  return out;
}

class OcspVerifyTest : public ::testing::Test {
 public:
  // The store kinds of the tables: none; the CA; the CA trusted for OCSP
  // signing; the CA with CRL checks asked for; the delegated responder
  // alone.
  enum class Store { kEmpty, kCa, kCaExplicit, kCaCrlCheck, kResponderOnly };

 protected:

  StoreOwner store(Store kind) {
    StoreOwner st(X509_STORE_new());
    EXPECT_NE(st, nullptr);
    CertPtr trusted;
    switch (kind) {
      case Store::kEmpty:
        return st;
      case Store::kResponderOnly:
        trusted = load_ocsp_cert("responder");
        break;
      case Store::kCaExplicit:
        trusted = load_ocsp_cert("ca");
        EXPECT_EQ(X509_add1_trust_object(trusted.get(), OBJ_nid2obj(kNidOcspSigning)), 1);
        break;
      case Store::kCaCrlCheck:
        EXPECT_EQ(X509_STORE_set_flags(st.get(), X509_V_FLAG_CRL_CHECK), 1);
        trusted = load_ocsp_cert("ca");
        break;
      case Store::kCa:
        trusted = load_ocsp_cert("ca");
        break;
    }
    EXPECT_EQ(X509_STORE_add_cert(st.get(), trusted.get()), 1);
    return st;
  }

  // A list of the named credentials' certificates.
  CertList certs(const std::vector<std::string> &names) {
    CertList sk(sk_X509_new_null());
    for (const std::string &n : names) EXPECT_GT(sk_X509_push(sk.get(), load_ocsp_cert(n).release()), 0);
    return sk;
  }

  // The independent responder's basic responses by name.
  BasicPtr response(const std::string &name) {
    static const std::map<std::string, Bytes> responses = [] {
      std::map<std::string, Bytes> m;
      for (const KatCase &c : read_kat(std::string(QUORIX_VECTORS_DIR) + "/ocsp/verify_responses.txt"))
        m[c["Name"]] = unhex(c["Der"]);
      return m;
    }();
    const Bytes &der = responses.at(name);
    const unsigned char *p = der.data();
    BasicPtr bs(d2i_OCSP_BASICRESP(nullptr, &p, static_cast<long>(der.size())));
    EXPECT_NE(bs, nullptr) << name;
    return bs;
  }

  CertPtr ca_ = load_ocsp_cert("ca");
  CertPtr leaf_ = load_ocsp_cert("leaf");
  Pkey leaf_key_ = load_ocsp_key("leaf");
  CertPtr responder_ = load_ocsp_cert("responder");
  Pkey responder_key_ = load_ocsp_key("responder");
};

}  // namespace qtest

#endif
