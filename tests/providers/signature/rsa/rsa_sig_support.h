// What the RSA signature tests share: provider keys from the fixture keys
// and from vector cases, the key API's digest-sign and digest-verify over
// one message, and a random method that hands out a given salt.
#ifndef QUORIX_TESTS_PROVIDERS_SIGNATURE_RSA_RSA_SIG_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_SIGNATURE_RSA_RSA_SIG_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rand.h"
#include "include/korvane/rsa.h"
#include "tests/providers/keymgmt/rsa/rsa_kmgmt_support.h"
#include "tests/support/err_records.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"

namespace rsasig {

using Bytes = std::vector<unsigned char>;
using qtest::Pkey;
using qtest::PkeyCtx;

using qtest::MdCtx;

inline Pkey fromdata(const char *type, KRVN_PARAM *params, bool with_private) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY *pkey = nullptr;
  if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &pkey, with_private ? KRVN_KEYMGMT_SELECT_KEYPAIR : KRVN_KEYMGMT_SELECT_PUBLIC_KEY,
                        params) != 1)
    ADD_FAILURE() << "fromdata " << type;
  return Pkey(pkey);
}

// A fixture key of tests/vectors/rsa/keys.txt held by the default provider.
inline Pkey fixture_key(const std::string &name, const char *type = "RSA", bool with_private = true) {
  rsatest::Params p;
  rsakm::add_key(p, rsatest::fixture(name), with_private);
  return fromdata(type, p.get(), with_private);
}

// A vector case's key, from N, E and (when present) D.
inline Pkey vector_key(const qtest::KatCase &c) {
  rsatest::Params p;
  p.bn("n", c["N"]).bn("e", c["E"]);
  if (c.has("D")) p.bn("d", c["D"]);
  return fromdata("RSA", p.get(), c.has("D"));
}

// An RSA-PSS key made by an independent tool, restricted or not.
inline Pkey certtool_pss_key(const std::string &name) {
  for (const qtest::KatCase &c : rsakm::certtool_pss_keys()) {
    if (c["Name"] != name) continue;
    RSA *r = rsakm::key_from_pkcs8(c["Pkcs8"]).release();
    Pkey pk(EVP_PKEY_new());
    EXPECT_EQ(EVP_PKEY_assign(pk.get(), EVP_PKEY_RSA_PSS, r), 1);
    return pk;
  }
  ADD_FAILURE() << "no key " << name;
  return nullptr;
}

inline Bytes bytes_of(const std::string &s) { return Bytes(s.begin(), s.end()); }

inline Bytes digest_of(const char *md, const Bytes &msg) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), &len, EVP_get_digestbyname(md), nullptr), 1) << md;
  out.resize(len);
  return out;
}

// One message through EVP_DigestSign with the given parameters; empty on
// failure.
inline Bytes digest_sign(EVP_PKEY *key, const char *md, const Bytes &msg, const KRVN_PARAM *params = nullptr) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (EVP_DigestSignInit_ex(ctx.get(), nullptr, md, nullptr, nullptr, key, params) != 1) return {};
  size_t len = 0;
  if (EVP_DigestSign(ctx.get(), nullptr, &len, msg.data(), msg.size()) != 1) return {};
  Bytes sig(len);
  if (EVP_DigestSign(ctx.get(), sig.data(), &len, msg.data(), msg.size()) != 1) return {};
  sig.resize(len);
  return sig;
}

inline int digest_verify(EVP_PKEY *key, const char *md, const Bytes &msg, const Bytes &sig,
                         const KRVN_PARAM *params = nullptr) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (EVP_DigestVerifyInit_ex(ctx.get(), nullptr, md, nullptr, nullptr, key, params) != 1) return -100;
  return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), msg.data(), msg.size());
}

// "pad-mode" and "saltlen" as texts, as a caller of the parameter API
// writes them.
struct PssParams {
  explicit PssParams(const char *saltlen, const char *mgf1 = nullptr) {
    p[n++] = KRVN_PARAM_construct_utf8_string("pad-mode", const_cast<char *>("pss"), 0);
    p[n++] = KRVN_PARAM_construct_utf8_string("saltlen", const_cast<char *>(saltlen), 0);
    if (mgf1 != nullptr) p[n++] = KRVN_PARAM_construct_utf8_string("mgf1-digest", const_cast<char *>(mgf1), 0);
    p[n] = KRVN_PARAM_construct_end();
  }
  KRVN_PARAM p[4];
  int n = 0;
};

// The last error's reason and text; the queue is emptied.
inline std::pair<int, std::string> last_record() {
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  if (errs.empty()) return {0, ""};
  return {ERR_GET_REASON(errs.back().code), errs.back().data};
}

// A random method that hands out one salt, for signatures with the salt
// of a published example; draws of other lengths (the blinding) come from
// the fixed sequence.
namespace salt_rand {
inline Bytes g_salt;
inline int bytes(unsigned char *buf, int num) {
  if (num < 0 || static_cast<size_t>(num) != g_salt.size()) return qtest::fixed_rand::bytes(buf, num);
  std::memcpy(buf, g_salt.data(), g_salt.size());
  return 1;
}
inline int status() { return 1; }
inline const RAND_METHOD kMethod = {nullptr, bytes, nullptr, nullptr, bytes, status};
}  // namespace salt_rand

class FixedSalt {
 public:
  explicit FixedSalt(const Bytes &salt) {
    salt_rand::g_salt = salt;
    RAND_set_rand_method(&salt_rand::kMethod);
  }
  ~FixedSalt() { RAND_set_rand_method(nullptr); }
  FixedSalt(const FixedSalt &) = delete;
  FixedSalt &operator=(const FixedSalt &) = delete;
};

}  // namespace rsasig

#endif
