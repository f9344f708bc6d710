// What the signature tests share: owners of signature methods and digest
// contexts, and the operations of a dispatch table as the types they are
// called with.
#ifndef QUORIX_TESTS_PROVIDERS_SIGNATURE_SIG_TEST_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_SIGNATURE_SIG_TEST_SUPPORT_H

#include <cstddef>
#include <memory>

#include "include/korvane/core.h"
#include "include/korvane/evp.h"
#include "tests/support/core_table.h"
#include "tests/support/pkey_owners.h"

namespace sigtest {

struct SigFree {
  void operator()(EVP_SIGNATURE *s) const { EVP_SIGNATURE_free(s); }
};
using Signature = std::unique_ptr<EVP_SIGNATURE, SigFree>;
using qtest::MdCtx;

template <class F>
F *entry(const KRVN_DISPATCH *table, int id) {
  return qtest::provider_fn<F>(table, id);
}
using NewCtx = void *(void *, const char *);
using FreeCtx = void(void *);
using DupCtx = void *(void *);
using Init = int(void *, void *, const KRVN_PARAM *);
using DigestInit = int(void *, const char *, void *, const KRVN_PARAM *);
using SignFinal = int(void *, unsigned char *, size_t *, size_t);
using VerifyFinal = int(void *, const unsigned char *, size_t);
using Update = int(void *, const unsigned char *, size_t);
using MsgVerifyFinal = int(void *);
using SetParams = int(void *, const KRVN_PARAM *);
using Settable = const KRVN_PARAM *(void *, void *);
using KeyTypes = const char **();

}  // namespace sigtest

#endif
