#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/bio.h"
#include "include/internal/core_bio.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/lib_ctx.h"
#include "tests/support/core_table.h"

namespace {

using qtest::entry;

TEST(CoreBioHandle, HoldsOneReferenceOnItsStream) {
  BIO *mem = BIO_new(BIO_s_mem());
  KRVN_CORE_BIO *cb = krvn_core_bio_new_from_bio(mem);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(mem->references, 2);
  EXPECT_EQ(krvn_core_bio_up_ref(cb), 1);
  EXPECT_EQ(krvn_core_bio_free(cb), 1);
  EXPECT_EQ(mem->references, 2);
  size_t n = 0;
  ASSERT_EQ(krvn_core_bio_write_ex(cb, "abc", 3, &n), 1);
  EXPECT_EQ(krvn_core_bio_free(cb), 1);
  EXPECT_EQ(mem->references, 1);
  // The stream lives on with what was written through the handle.
  char buf[4] = {};
  EXPECT_EQ(BIO_read(mem, buf, 3), 3);
  EXPECT_STREQ(buf, "abc");
  BIO_free(mem);
  EXPECT_EQ(krvn_core_bio_free(nullptr), 1);
}

// Handles made on one stream at once are each their own, in whichever
// order they go; the stream lasts while any of them holds it, and makes
// fresh ones after.
TEST(CoreBioHandle, SeveralOnOneStreamComeAndGoInAnyOrder) {
  for (bool first_goes_first : {true, false}) {
    BIO *mem = BIO_new(BIO_s_mem());
    ASSERT_NE(mem, nullptr);
    KRVN_CORE_BIO *a = krvn_core_bio_new_from_bio(mem);
    KRVN_CORE_BIO *b = krvn_core_bio_new_from_bio(mem);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(mem->references, 3);
    BIO_free(mem);
    size_t n = 0;
    ASSERT_EQ(krvn_core_bio_write_ex(a, "ab", 2, &n), 1);
    EXPECT_EQ(krvn_core_bio_free(first_goes_first ? a : b), 1);
    KRVN_CORE_BIO *c = krvn_core_bio_new_from_bio(mem);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, first_goes_first ? b : a);
    EXPECT_EQ(krvn_core_bio_free(first_goes_first ? b : a), 1);
    char buf[3] = {};
    EXPECT_EQ(krvn_core_bio_read_ex(c, buf, 2, &n), 1);
    EXPECT_STREQ(buf, "ab") << first_goes_first;
    EXPECT_EQ(mem->references, 1);
    EXPECT_EQ(krvn_core_bio_free(c), 1);  // the last: the stream goes too
  }
}

TEST(CoreBioHandle, OwnsTheStreamItMade) {
  KRVN_CORE_BIO *cb = krvn_core_bio_new_mem_buf("one\ntwo", -1);
  ASSERT_NE(cb, nullptr);
  char line[8];
  EXPECT_EQ(krvn_core_bio_gets(cb, line, sizeof(line)), 4);
  EXPECT_STREQ(line, "one\n");
  EXPECT_EQ(krvn_core_bio_ctrl(cb, BIO_CTRL_PENDING, 0, nullptr), 3);
  EXPECT_EQ(krvn_core_bio_puts(cb, "x"), -1);  // a read-only buffer
  // The last reference frees the memory stream; the sanitizers see a leak.
  EXPECT_EQ(krvn_core_bio_free(cb), 1);
  EXPECT_EQ(krvn_core_bio_new_file("Quorix:no/such/file", "r"), nullptr);
}

// A context's upcalls; each test fills a context from a table of its own.
int first_read(KRVN_CORE_BIO *, void *, size_t, size_t *readbytes) {
  *readbytes = 1;
  return 11;
}
int second_read(KRVN_CORE_BIO *, void *, size_t, size_t *) { return 22; }
int take_ref(KRVN_CORE_BIO *) { return 1; }

class CoreBioContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override { KRVN_LIB_CTX_free(ctx_); }
  void fill(std::vector<KRVN_DISPATCH> t) {
    t.push_back({0, nullptr});
    ASSERT_EQ(krvn_core_bio_init_from_dispatch(ctx_, t.data()), 1);
  }
  KRVN_LIB_CTX *ctx_ = nullptr;
};

TEST_F(CoreBioContext, AContextMadeWithoutATableGetsNoStream) {
  int any;
  EXPECT_EQ(BIO_new_from_core_bio(ctx_, reinterpret_cast<KRVN_CORE_BIO *>(&any)), nullptr);
  // Another table's entries are not a stream's either.
  fill({entry(KRVN_FUNC_BIO_UP_REF, take_ref), entry(KRVN_FUNC_BIO_VPRINTF, krvn_core_bio_vprintf)});
  EXPECT_EQ(BIO_new_from_core_bio(ctx_, reinterpret_cast<KRVN_CORE_BIO *>(&any)), nullptr);
}

TEST_F(CoreBioContext, TheFirstEntryForANumberWins) {
  fill({entry(KRVN_FUNC_BIO_READ_EX, first_read), entry(KRVN_FUNC_BIO_READ_EX, second_read),
        entry(KRVN_FUNC_BIO_UP_REF, take_ref)});
  fill({entry(KRVN_FUNC_BIO_READ_EX, second_read)});
  int any;
  BIO *b = BIO_new_from_core_bio(ctx_, reinterpret_cast<KRVN_CORE_BIO *>(&any));
  ASSERT_NE(b, nullptr);
  char c;
  size_t n = 0;
  EXPECT_EQ(b->method->bread(b, &c, 1, &n), 11);
  // What the table lacks answers as missing: no write, text, control or free.
  EXPECT_EQ(b->method->bwrite(b, "x", 1, &n), 0);
  EXPECT_EQ(b->method->bputs(b, "x"), -1);
  EXPECT_EQ(b->method->bgets(b, &c, 1), -1);
  EXPECT_EQ(b->method->ctrl(b, BIO_CTRL_FLUSH, 0, nullptr), -1);
  EXPECT_EQ(BIO_free(b), 1);
}

TEST_F(CoreBioContext, AStreamIsRefusedWhenTheHandleIsNot) {
  auto refuse = [](KRVN_CORE_BIO *) { return 0; };
  fill({entry(KRVN_FUNC_BIO_READ_EX, first_read), entry(KRVN_FUNC_BIO_UP_REF, +refuse)});
  int any;
  EXPECT_EQ(BIO_new_from_core_bio(ctx_, reinterpret_cast<KRVN_CORE_BIO *>(&any)), nullptr);
}

TEST_F(CoreBioContext, CarriesAProvidersStreamToTheCore) {
  fill(qtest::CoreTable::bio_entries());
  BIO *mem = BIO_new(BIO_s_mem());
  KRVN_CORE_BIO *cb = krvn_core_bio_new_from_bio(mem);
  BIO *b = BIO_new_from_core_bio(ctx_, cb);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->method, BIO_s_core());
  EXPECT_EQ(b->method->type, BIO_TYPE_CORE_TO_PROV);
  EXPECT_STREQ(b->method->name, "BIO to Core filter");

  EXPECT_EQ(BIO_puts(b, "line\n"), 5);
  size_t n = 0;
  ASSERT_EQ(BIO_write_ex(b, "tail", 4, &n), 1);
  EXPECT_EQ(BIO_ctrl_pending(b), 9u);
  char buf[16] = {};
  EXPECT_EQ(BIO_gets(b, buf, sizeof(buf)), 5);
  EXPECT_STREQ(buf, "line\n");
  ASSERT_EQ(BIO_read_ex(b, buf, sizeof(buf), &n), 1);
  EXPECT_EQ(std::string(buf, n), "tail");

  // The stream's reference on the handle goes with it; the handle's on the
  // core's stream with the last handle reference.
  EXPECT_EQ(BIO_free(b), 1);
  EXPECT_EQ(mem->references, 2);
  EXPECT_EQ(krvn_core_bio_free(cb), 1);
  EXPECT_EQ(mem->references, 1);
  BIO_free(mem);
}

}  // namespace
