// A provider context whose core stream method is set, with a core handle on
// a memory stream of the core: what a provider's decoder or stream sees.
#ifndef QUORIX_TESTS_SUPPORT_PROVIDER_STREAM_H
#define QUORIX_TESTS_SUPPORT_PROVIDER_STREAM_H

#include <gtest/gtest.h>

#include <vector>

#include "include/internal/core_bio.h"
#include "include/korvane/bio.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "tests/support/core_table.h"

namespace qtest {

class ProviderStream : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<KRVN_DISPATCH> in = CoreTable::with();
    ASSERT_EQ(krvn_prov_bio_from_dispatch(in.data()), 1);
    method_ = krvn_bio_prov_init_bio_method();
    ASSERT_NE(method_, nullptr);
    pctx_ = krvn_prov_ctx_new();
    krvn_prov_ctx_set0_core_bio_method(pctx_, method_);
    mem_ = BIO_new(BIO_s_mem());
    handle_ = krvn_core_bio_new_from_bio(mem_);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    krvn_core_bio_free(handle_);
    BIO_free(mem_);
    krvn_prov_ctx_free(pctx_);
    BIO_meth_free(method_);
  }
  BIO_METHOD *method_ = nullptr;
  PROV_CTX *pctx_ = nullptr;
  BIO *mem_ = nullptr;
  KRVN_CORE_BIO *handle_ = nullptr;
};

}  // namespace qtest

#endif
