// The DSA signature tests' keys and calls: a key of the default provider
// from a case's P, Q, G, Y and X, and one-shot signing and verifying
// through the key API.
#ifndef QUORIX_TESTS_PROVIDERS_SIGNATURE_DSA_DSA_SIG_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_SIGNATURE_DSA_DSA_SIG_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/dsa.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "tests/providers/signature/sig_test_support.h"
#include "tests/support/bn_hex.h"
#include "tests/support/kat_file.h"
#include "tests/support/message_digest.h"
#include "tests/support/pkey_owners.h"

namespace dsasig {

using Bytes = std::vector<unsigned char>;
using qtest::Pkey;
using qtest::PkeyCtx;

using sigtest::MdCtx;
using sigtest::Signature;

inline std::string vectors(const std::string &file) { return std::string(QUORIX_VECTORS_DIR) + file; }

// The key of a case with P, Q, G, Y and, when priv, X.
inline Pkey key_of(const qtest::KatCase &c, bool priv = true) {
  const std::pair<const char *, const char *> fields[] = {
      {"P", "p"}, {"Q", "q"}, {"G", "g"}, {"Y", "pub"}, {"X", "priv"}};
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  std::vector<qtest::Bn> keep;
  for (const auto &[field, name] : fields) {
    if (!priv && std::string(field) == "X") continue;
    keep.emplace_back(qtest::bn(c[field]));
    EXPECT_EQ(KRVN_PARAM_BLD_push_BN(bld, name, keep.back().get()), 1) << name;
  }
  KRVN_PARAM *params = KRVN_PARAM_BLD_to_param(bld);
  KRVN_PARAM_BLD_free(bld);
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr));
  EVP_PKEY *pk = nullptr;
  const int sel = priv ? KRVN_KEYMGMT_SELECT_ALL
                        : KRVN_KEYMGMT_SELECT_PUBLIC_KEY | KRVN_KEYMGMT_SELECT_ALL_PARAMETERS;
  EXPECT_EQ(EVP_PKEY_fromdata_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(ctx.get(), &pk, sel, params), 1);
  KRVN_PARAM_free(params);
  return Pkey(pk);
}

// A signature by EVP_DigestSign with the digest and the nonce type.
inline Bytes digest_sign(EVP_PKEY *key, const char *md, const Bytes &msg, unsigned int nonce = 0) {
  MdCtx ctx(EVP_MD_CTX_new());
  KRVN_PARAM set[] = {KRVN_PARAM_construct_uint("nonce-type", &nonce), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_DigestSignInit_ex(ctx.get(), nullptr, md, nullptr, nullptr, key, set), 1) << md;
  size_t len = 0;
  EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &len, msg.data(), msg.size()), 1);
  Bytes sig(len);
  EXPECT_EQ(EVP_DigestSign(ctx.get(), sig.data(), &len, msg.data(), msg.size()), 1);
  sig.resize(len);
  return sig;
}

inline int digest_verify(EVP_PKEY *key, const char *md, const Bytes &msg, const Bytes &sig) {
  MdCtx ctx(EVP_MD_CTX_new());
  EXPECT_EQ(EVP_DigestVerifyInit_ex(ctx.get(), nullptr, md, nullptr, nullptr, key, nullptr), 1) << md;
  return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), msg.data(), msg.size());
}

inline Bytes bytes_of(const std::string &s) { return Bytes(s.begin(), s.end()); }

}  // namespace dsasig

#endif
