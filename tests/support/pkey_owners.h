// Owners of key objects, key contexts and the digest contexts that sign
// with them, for the tests that hold them.
#ifndef QUORIX_TESTS_SUPPORT_PKEY_OWNERS_H
#define QUORIX_TESTS_SUPPORT_PKEY_OWNERS_H

#include <memory>

#include "include/korvane/evp.h"

namespace qtest {

struct PkeyFree {
  void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
// A digest context, as digest-signing runs on one.
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

}  // namespace qtest

#endif
