// The result conversion of provider loaders' objects, driven directly:
// names with their descriptions, what a name must carry, and untyped
// bytes that only the certificate step understands.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/store.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/store.h"
#include "tests/store/file/store_files.h"

namespace {

// Feeds hand-built parameter arrays to the load-result conversion, with no loader in between, and
// checks which store object or error comes out. The context is attached to an empty memory BIO and
// serves only as the ctx half of data_. handle() starts from an empty result, and whatever the
// conversion makes is left in data_.v for the test to read and for TearDown to free.
class LoadResult : public ::testing::Test {
 protected:
  void SetUp() override {
    mem_ = BIO_new(BIO_s_mem());
    ctx_ = KRVN_STORE_attach(mem_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    // The result goes first, then the context, then the BIO it was attached to. After a refused
    // conversion data_.v is null here.
    KRVN_STORE_INFO_free(data_.v);
    KRVN_STORE_close(ctx_);
    BIO_free(mem_);
    ERR_clear_error();
  }
  int handle(const KRVN_PARAM *params) {
    // This drops any earlier pointer without freeing it, so a test should call handle() once.
    data_ = {nullptr, ctx_};
    return krvn_store_handle_load_result(params, &data_);
  }
  BIO *mem_ = nullptr;
  KRVN_STORE_CTX *ctx_ = nullptr;
  krvn_store_load_data data_ = {nullptr, nullptr};
};

TEST_F(LoadResult, NameWithDescription) {
  // Type 1 marks the data as a name, which is why the name getters below find it.
  int type = 1;
  char uri[] = "RAM:certs/4b44ef51.0";
  char desc[] = "the CA";
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_int("type", &type),
                               KRVN_PARAM_construct_utf8_string("data", uri, 0),
                               KRVN_PARAM_construct_utf8_string("desc", desc, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(handle(params), 1);
  EXPECT_STREQ(KRVN_STORE_INFO_get0_NAME(data_.v), uri);
  EXPECT_STREQ(KRVN_STORE_INFO_get0_NAME_description(data_.v), desc);
}

TEST_F(LoadResult, NameNeedsText) {
  int type = 1;
  // The type is 1 again, but the data is an octet string instead of UTF-8 text, so no object is
  // made and an error is queued.
  unsigned char bytes[] = {'a'};
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_int("type", &type),
                               KRVN_PARAM_construct_octet_string("data", bytes, sizeof bytes),
                               KRVN_PARAM_construct_end()};
  EXPECT_EQ(handle(params), 0);
  EXPECT_EQ(data_.v, nullptr);
  EXPECT_NE(ERR_peek_error(), 0u);
}

TEST_F(LoadResult, WronglyTypedParameterEndsAtOnce) {
  // The type is the text "1" here, not the integer 1. The array has no data entry either, and only
  // the return value is checked.
  char type[] = "1";
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("type", type, 0), KRVN_PARAM_construct_end()};
  EXPECT_EQ(handle(params), 0);
}

// The key step finds nothing in a certificate and leaves no trace of
// looking; the certificate step takes it.
TEST_F(LoadResult, UntypedCertificateBytes) {
  qtest::Bytes cert = qtest::store_vector("ec_cert.der");
  // Type 0 names no kind of object, so the kind has to be found from the bytes themselves.
  int type = 0;
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_int("type", &type),
                               KRVN_PARAM_construct_octet_string("data", cert.data(), cert.size()),
                               KRVN_PARAM_construct_end()};
  ASSERT_EQ(handle(params), 1);
  EXPECT_EQ(KRVN_STORE_INFO_get_type(data_.v), KRVN_STORE_INFO_CERT);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(LoadResult, UnknownBytesAreUnsupported) {
  // This array leaves the type out altogether, unlike the explicit 0 of the certificate test.
  unsigned char junk[] = {0x04, 0x01, 0x00};
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("data", junk, sizeof junk),
                               KRVN_PARAM_construct_end()};
  EXPECT_EQ(handle(params), 0);
  // Taking the oldest error off the queue lets the last check prove that it was the only one.
  const uint32_t e = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_KRVN_STORE);
  EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(ERR_R_UNSUPPORTED));
  EXPECT_EQ(ERR_peek_error(), 0u) << "only the verdict is left";
}

}  // namespace
