// Chains for policy processing: certtool-made certificates of
// tests/vectors/x509_vfy_policy by name, and certificates built here from
// the extension values of exts.txt, signed with that folder's keys.
#ifndef QUORIX_TESTS_X509V3_POLICY_TREE_POLICY_FIXTURE_H
#define QUORIX_TESTS_X509V3_POLICY_TREE_POLICY_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "tests/support/kat_file.h"
#include "tests/x509/verify/chain/chain_fixture.h"

namespace qtest {

// Supplies named certificates and a ready verification context for policy tests. PolicyChains
// loads certificates from PEM files or builds and signs them from stored extension values, keeping
// all of them in one map by name. PolicyRun takes its trusted, untrusted and target certificates
// from that map, so the PolicyChains object should outlive the run. Unknown names throw KatError.
// The check time lies inside the validity from 2020 to 2049 that built certificates get.
constexpr time_t kPolicyCheckTime = 1811808000;  // 2027-06-01

inline std::string policy_vector(const std::string &name) {
  return std::string(QUORIX_VECTORS_DIR) + "/x509_vfy_policy/" + name;
}

// One deleter serves both pointer types through overloading. The stack version frees the elements
// as well, so a list held in OidsPtr must own its objects.
struct PolicyFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
  void operator()(KORVANE_STACK_OF(ASN1_OBJECT) *sk) const { sk_ASN1_OBJECT_pop_free(sk, ASN1_OBJECT_free); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, PolicyFree>;
using OidsPtr = std::unique_ptr<KORVANE_STACK_OF(ASN1_OBJECT), PolicyFree>;

// The short names the case files give policies.
inline std::string policy_oid(const std::string &name) {
  static const std::map<std::string, std::string> kNames = {
      {"A", "2.16.840.1.101.3.2.1.48.1"},
      {"B", "2.16.840.1.101.3.2.1.48.2"},
      {"C", "2.16.840.1.101.3.2.1.48.3"},
      {"ANY", "2.5.29.32.0"},
  };
  auto it = kNames.find(name);
  // Throwing here keeps a misspelt name in a case file from quietly changing the policy set under
  // test.
  if (it == kNames.end()) throw KatError("unknown policy name " + name);
  return it->second;
}

// Each object is newly made from its dotted form and belongs to the returned list.
inline OidsPtr policy_oids(const std::string &names) {
  OidsPtr out(sk_ASN1_OBJECT_new_null());
  for (const auto &n : split_names(names)) sk_ASN1_OBJECT_push(out.get(), OBJ_txt2obj(policy_oid(n).c_str(), 1));
  return out;
}

// The last argument asks for the dotted number even where the object has a name, so the result can
// be compared with policy_oid.
inline std::string oid_text(const ASN1_OBJECT *o) {
  char buf[80] = {0};
  OBJ_obj2txt(buf, sizeof buf, o, 1);
  return buf;
}

struct ExtValue {
  int nid;
  int critical;
  std::vector<unsigned char> der;
};

// Builds certificates named in the case files and keeps them with the
// certtool-made ones it loads, so that chains can mix both.
class PolicyChains {
 public:
  // Reads all extension values and both signing keys up front, so a missing file throws here and
  // not in the middle of a chain. When a name occurs twice, the later value replaces the earlier
  // one.
  PolicyChains() {
    (void)krvn::data::implicit_base();
    for (const auto &c : read_kat(policy_vector("exts.txt")))
      exts_[c["Name"]] = ExtValue{std::stoi(c["Nid"]), std::stoi(c["Critical"]), unhex(c["Der"])};
    root_key_ = load_key("root");
    sub_key_ = load_key("sub");
  }

  // A certificate by name: built earlier, else read from its PEM file.
  X509 *get(const std::string &name) {
    // The pointer returned stays owned by certs_, and asking again for the same name gives the
    // same certificate.
    auto it = certs_.find(name);
    if (it != certs_.end()) return it->second.get();
    BIO *in = BIO_new_file(policy_vector(name + ".pem").c_str(), "r");
    if (in == nullptr) throw KatError("no certificate " + name);
    X509 *x = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    if (x == nullptr) throw KatError("unreadable certificate " + name);
    certs_[name] = CertPtr(x);
    return x;
  }

  // "name issuer ext...": CN=name under the "sub" key, issued and signed
  // by issuer (the root's key for the root, else "sub"), with the named
  // extension values in order.
  void build(const std::string &line) {
    // For "leaf_map ca_map cpols_b", the subject is leaf_map, the issuer is ca_map and the
    // extensions start at index 2.
    const auto words = split_names(line);
    if (words.size() < 2) throw KatError("bad certificate line " + line);
    // The issuer must already be built or have a PEM file. Looking it up also puts it in certs_,
    // which the serial number below counts.
    X509 *issuer = get(words[1]);
    CertPtr x(X509_new());
    X509_NAME *subject = X509_NAME_new();
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(words[0].c_str()),
                               -1, -1, 0);
    ASN1_INTEGER *serial = ASN1_INTEGER_new();
    // In a fresh object, building ca_map under root finds one certificate held and gives serial
    // 101; leaf_map under ca_map then gets 102.
    ASN1_INTEGER_set(serial, static_cast<long>(100 + certs_.size()));
    ASN1_TIME *from = ASN1_TIME_new();
    ASN1_TIME *until = ASN1_TIME_new();
    ASN1_TIME_set_string(from, "200101000000Z");
    ASN1_TIME_set_string(until, "491231235959Z");
    // Version value 2 stands for X.509 v3, which extensions require. The setters copy what they
    // are given, so the local name, serial and times can be freed whatever the outcome.
    bool ok = X509_set_version(x.get(), 2) == 1 && X509_set_serial_number(x.get(), serial) == 1 &&
              X509_set_issuer_name(x.get(), X509_get0_subject_name(issuer)) == 1 &&
              X509_set_subject_name(x.get(), subject) == 1 && X509_set1_notBefore(x.get(), from) == 1 &&
              X509_set1_notAfter(x.get(), until) == 1 && X509_set_public_key(x.get(), sub_key_.get()) == 1;
    X509_NAME_free(subject);
    ASN1_INTEGER_free(serial);
    ASN1_TIME_free(from);
    ASN1_TIME_free(until);
    // Extensions have to be in place before signing, since the signature covers them.
    for (size_t i = 2; ok && i < words.size(); i++) ok = add_ext(x.get(), words[i]);
    // Only the name "root" selects the root key, so any other issuer must carry the sub key, as
    // certificates built here do.
    EVP_PKEY *key = words[1] == "root" ? root_key_.get() : sub_key_.get();
    if (!ok || X509_sign(x.get(), key, EVP_sha256()) <= 0) throw KatError("cannot build " + line);
    // Building a name again frees the certificate held under it, and pointers that get returned
    // for it earlier become invalid.
    certs_[words[0]] = std::move(x);
  }

 private:
  static KeyPtr load_key(const std::string &name) {
    BIO *in = BIO_new_file(policy_vector(name + ".key").c_str(), "r");
    if (in == nullptr) throw KatError("no key " + name);
    EVP_PKEY *k = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    if (k == nullptr) throw KatError("unreadable key " + name);
    return KeyPtr(k);
  }

  // The extension copies the value and the certificate copies the extension, so both local objects
  // are freed here. An unknown name throws, while a library failure returns false and lets build
  // report the whole line.
  bool add_ext(X509 *x, const std::string &name) {
    auto it = exts_.find(name);
    if (it == exts_.end()) throw KatError("no extension value " + name);
    ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(value, it->second.der.data(), static_cast<int>(it->second.der.size()));
    X509_EXTENSION *ex = X509_EXTENSION_create_by_NID(nullptr, it->second.nid, it->second.critical, value);
    ASN1_OCTET_STRING_free(value);
    const bool ok = ex != nullptr && X509_add_ext(x, ex, -1) > 0;
    X509_EXTENSION_free(ex);
    return ok;
  }

  std::map<std::string, ExtValue> exts_;
  std::map<std::string, CertPtr> certs_;
  KeyPtr root_key_;
  KeyPtr sub_key_;
};

// A verification context over trusted certificates and a chain (target
// first), all named in chains, for policy checking at the fixed time.
struct PolicyRun {
  // Members are destroyed in reverse order, so ctx goes before the store and the untrusted list it
  // refers to.
  StorePtr store{X509_STORE_new()};
  CertsPtr untrusted{sk_X509_new_null()};
  CtxPtr ctx{X509_STORE_CTX_new()};

  PolicyRun(PolicyChains &chains, const std::string &trusted, const std::string &chain) {
    for (const auto &name : split_names(trusted)) EXPECT_EQ(X509_STORE_add_cert(store.get(), chains.get(name)), 1);
    const auto names = split_names(chain);
    // Starts at 1 because the first name is the target; at(0) below throws if the chain is empty.
    for (size_t i = 1; i < names.size(); i++) X509_add_cert(untrusted.get(), chains.get(names[i]), X509_ADD_FLAG_UP_REF);
    EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), chains.get(names.at(0)), untrusted.get()), 1);
    X509_STORE_CTX_set_time(ctx.get(), 0, kPolicyCheckTime);
    // Comes after the init call, which sets up the parameters that this flag goes into.
    X509_VERIFY_PARAM_set_flags(param(), X509_V_FLAG_POLICY_CHECK);
  }
  X509_VERIFY_PARAM *param() const { return X509_STORE_CTX_get0_verify_param(ctx.get()); }
  // The parameters take their own copy of the list, so oids can be freed on return.
  void set_policies(const std::string &names) const {
    OidsPtr oids = policy_oids(names);
    EXPECT_EQ(X509_VERIFY_PARAM_set1_policies(param(), oids.get()), 1);
  }
  // The tree belongs to ctx: callers must not free it or use it after the run is gone.
  X509_POLICY_TREE *tree() const { return X509_STORE_CTX_get0_policy_tree(ctx.get()); }
};

}  // namespace qtest

#endif
