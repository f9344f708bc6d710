// A MAC fetched through the envelope and one context of it, freed at scope
// end, with the parameter arrays the tests build.
#ifndef QUORIX_TESTS_PROVIDERS_CMAC_MAC_ENV_H
#define QUORIX_TESTS_PROVIDERS_CMAC_MAC_ENV_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace cmacprov {

using Bytes = std::vector<unsigned char>;

// Owns one fetched MAC and one context made from it, and wraps the calls the tests repeat. A
// failed fetch or context creation is recorded as a test failure without ending the test. The set
// method passes cipher, key and IV in one terminated parameter array, so they arrive in a single
// call. Copying is disabled because the destructor frees both handles.
class MacCtx {
 public:
  explicit MacCtx(const char *name) : mac_(EVP_MAC_fetch(nullptr, name, nullptr)) {
    EXPECT_NE(mac_, nullptr) << name;
    ctx_ = mac_ != nullptr ? EVP_MAC_CTX_new(mac_) : nullptr;
    EXPECT_NE(ctx_, nullptr) << name;
  }
  ~MacCtx() {
    EVP_MAC_CTX_free(ctx_);
    EVP_MAC_free(mac_);
  }
  MacCtx(const MacCtx &) = delete;
  MacCtx &operator=(const MacCtx &) = delete;
  EVP_MAC *mac() const { return mac_; }
  EVP_MAC_CTX *get() const { return ctx_; }

  // "cipher" always, "key" and "iv" when not empty.
  int set(const std::string &cipher, const Bytes &key = {}, const Bytes &iv = {}) {
    std::vector<KRVN_PARAM> p;
    // The parameter constructors take non-const pointers, hence the casts.
    p.push_back(KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_CIPHER, const_cast<char *>(cipher.c_str()), 0));
    if (!key.empty())
      p.push_back(KRVN_PARAM_construct_octet_string(KRVN_MAC_PARAM_KEY, const_cast<unsigned char *>(key.data()),
                                                    key.size()));
    if (!iv.empty())
      p.push_back(KRVN_PARAM_construct_octet_string(KRVN_MAC_PARAM_IV, const_cast<unsigned char *>(iv.data()),
                                                    iv.size()));
    p.push_back(KRVN_PARAM_construct_end());
    return EVP_MAC_CTX_set_params(ctx_, p.data());
  }
  Bytes final_tag() {
    // The buffer is larger than a 16-byte tag, and trimming to the reported length makes a wrong
    // length fail the caller's comparison. If the final fails, len stays 0 and an empty tag is
    // returned.
    Bytes tag(32);
    size_t len = 0;
    EXPECT_EQ(EVP_MAC_final(ctx_, tag.data(), &len, tag.size()), 1);
    tag.resize(len);
    return tag;
  }

 private:
  EVP_MAC *mac_;
  EVP_MAC_CTX *ctx_ = nullptr;
};

}  // namespace cmacprov

#endif
