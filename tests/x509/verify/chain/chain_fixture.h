// Certificates of tests/vectors/x509_verify by name, and a verification
// context over a store of trusted ones and a list of untrusted ones.
#ifndef QUORIX_TESTS_X509_VERIFY_CHAIN_CHAIN_FIXTURE_H
#define QUORIX_TESTS_X509_VERIFY_CHAIN_CHAIN_FIXTURE_H

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/per_opener.h"
#include "tests/support/kat_file.h"

namespace qtest {

// Turns certificate names into owned objects and joins them into a context ready to verify. Names
// are split on whitespace, each is loaded from its PEM file, and ChainSetup sorts the results into
// the store, the target and the untrusted list before initialising the context over them. The
// context works on pointers to these members, so the setup object must outlive every use of it.
// Problems are reported as test failures while the helpers carry on.
struct VerifyFree {
  void operator()(X509 *x) const { X509_free(x); }
  void operator()(X509_STORE *s) const { X509_STORE_free(s); }
  void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); }
  // Frees the elements along with the stack, so whatever is pushed must bring a reference of its
  // own.
  void operator()(KORVANE_STACK_OF(X509) *sk) const { sk_X509_pop_free(sk, X509_free); }
};
using CertPtr = std::unique_ptr<X509, VerifyFree>;
using StorePtr = std::unique_ptr<X509_STORE, VerifyFree>;
using CtxPtr = std::unique_ptr<X509_STORE_CTX, VerifyFree>;
using CertsPtr = std::unique_ptr<KORVANE_STACK_OF(X509), VerifyFree>;

// Chains of other vector folders use the same layout.
inline std::string verify_vector(const std::string &name, const std::string &dir = "x509_verify") {
  return std::string(QUORIX_VECTORS_DIR) + "/" + dir + "/" + name;
}

// Gives null both for a file that does not open and for one whose PEM does not parse, so callers
// have to test the result.
inline CertPtr load_chain_cert(const std::string &name, const std::string &dir = "x509_verify") {
  (void)krvn::data::implicit_base();
  BIO *in = BIO_new_file(verify_vector(name + ".pem", dir).c_str(), "r");
  if (in == nullptr) return nullptr;
  X509 *x = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return CertPtr(x);
}

// Runs of whitespace count as one separator, and an empty text gives an empty list, which is how a
// store without certificates is asked for.
inline std::vector<std::string> split_names(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Flag names of the case files and the bits they stand for.
struct FlagName {
  const char *name;
  unsigned long flag;
};

// The table's length is deduced from the array. An unknown name fails the test but adds no bit,
// and the names after it are still read.
template <size_t N>
unsigned long flags_of(const std::string &names, const FlagName (&table)[N]) {
  unsigned long out = 0;
  for (const auto &n : split_names(names)) {
    bool known = false;
    for (const auto &f : table)
      if (n == f.name) {
        out |= f.flag;
        known = true;
      }
    if (!known) ADD_FAILURE() << "unknown flag " << n;
  }
  return out;
}

// certtool's verdicts on a folder's chains: "name = verdict" lines.
inline std::map<std::string, std::string> certtool_verdicts(const std::string &dir = "x509_verify") {
  std::map<std::string, std::string> out;
  std::ifstream in(verify_vector("certtool.txt", dir));
  if (!in) ADD_FAILURE() << "no certtool.txt in " << dir;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    // Splits at the first '='; lines without one are skipped, and a repeated name keeps its last
    // verdict.
    if (eq != std::string::npos) out[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return out;
}

// A store of the named trusted certificates, the named chain (target
// first) and a context initialised over them.
struct ChainSetup {
  // Members are destroyed in reverse order, so the context goes before the target, list and store
  // it points to.
  StorePtr store{X509_STORE_new()};
  CertsPtr untrusted{sk_X509_new_null()};
  CertPtr target;
  CtxPtr ctx{X509_STORE_CTX_new()};

  ChainSetup(const std::string &trusted, const std::string &chain, const std::string &dir = "x509_verify") {
    for (const auto &name : split_names(trusted)) {
      CertPtr c = load_chain_cert(name, dir);
      EXPECT_NE(c, nullptr) << name;
      if (c != nullptr) {
        // c drops its reference at the end of each pass, so the store keeps the certificate alive
        // through its own.
        EXPECT_EQ(X509_STORE_add_cert(store.get(), c.get()), 1) << name;
      }
    }
    const auto names = split_names(chain);
    for (size_t i = 0; i < names.size(); i++) {
      CertPtr c = load_chain_cert(names[i], dir);
      EXPECT_NE(c, nullptr) << names[i];
      // For "leaf int" the leaf becomes the target and int goes to the list, which takes over its
      // reference. An empty chain leaves the target null, for callers that init again with their
      // own.
      if (i == 0)
        target = std::move(c);
      else if (c != nullptr)
        sk_X509_push(untrusted.get(), c.release());
    }
    EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), target.get(), untrusted.get()), 1);
  }
  X509_VERIFY_PARAM *param() const { return X509_STORE_CTX_get0_verify_param(ctx.get()); }
  // Sets the time in the current parameters; a repeated init makes fresh ones, so call this after
  // it.
  void at(time_t t) const { X509_STORE_CTX_set_time(ctx.get(), 0, t); }
};

}  // namespace qtest

#endif
