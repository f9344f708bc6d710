/*
 * Checks the provider side's stream calls, which reach the core's streams through functions taken
 * from a dispatch table. The first test runs with no table taken and expects each call to report
 * failure. The ProviderStream tests work on a core handle over a memory stream, mem_, whose
 * reference count shows who still holds it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/bio.h"
#include "include/internal/core_bio.h"
#include "include/korvane/bio.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "tests/support/core_table.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/provider_stream.h"

namespace {

TEST(ProviderBio, WithoutTheCoresFunctionsNothingIsCalled) {
  qtest::FreshOpener opener;
  // Any pointer: nothing may touch it.
  auto *cb = reinterpret_cast<KRVN_CORE_BIO *>(&opener);
  char buf[8] = "unread";
  // The 77 and the "unread" text are markers: a failed read must leave both the buffer and the
  // count as they were.
  size_t n = 77;
  EXPECT_EQ(krvn_prov_bio_read_ex(cb, buf, sizeof(buf), &n), 0);
  EXPECT_STREQ(buf, "unread");
  EXPECT_EQ(n, 77u);
  EXPECT_EQ(krvn_prov_bio_write_ex(cb, "x", 1, &n), 0);
  // Failure has two forms here: gets, puts, ctrl and printf answer -1, while the read, write and
  // reference calls answer 0.
  EXPECT_EQ(krvn_prov_bio_gets(cb, buf, sizeof(buf)), -1);
  EXPECT_EQ(krvn_prov_bio_puts(cb, "x"), -1);
  EXPECT_EQ(krvn_prov_bio_ctrl(cb, BIO_CTRL_PENDING, 0, nullptr), -1);
  EXPECT_EQ(krvn_prov_bio_up_ref(cb), 0);
  EXPECT_EQ(krvn_prov_bio_free(cb), 0);
  EXPECT_EQ(krvn_prov_bio_printf(cb, "%d", 1), -1);
  EXPECT_EQ(krvn_prov_bio_new_file("Quorix:none", "r"), nullptr);
  EXPECT_EQ(krvn_prov_bio_new_membuf("abc", 3), nullptr);
}

using qtest::ProviderStream;

TEST_F(ProviderStream, CarriesEveryOperationToTheCoresStream) {
  BIO *b = krvn_bio_new_from_core_bio(pctx_, handle_);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(mem_->references, 2);  // the handle's own
  size_t n = 0;
  ASSERT_EQ(BIO_write_ex(b, "first\n", 6, &n), 1);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(BIO_puts(b, "second\n"), 7);
  // Written through the handle, not through b, yet it lands behind b's two writes, as both lead to
  // the same stream.
  EXPECT_EQ(krvn_prov_bio_printf(handle_, "%s-%d\n", "third", 3), 8);
  // 6 + 7 + 8 bytes from the three writes.
  EXPECT_EQ(BIO_ctrl_pending(b), 21u);

  char line[16];
  EXPECT_EQ(BIO_gets(b, line, sizeof(line)), 6);
  EXPECT_STREQ(line, "first\n");
  char rest[32] = {};
  // Unlike gets, a read does not stop at a line end: it returns the 15 bytes left, 7 + 8.
  ASSERT_EQ(BIO_read_ex(b, rest, sizeof(rest), &n), 1);
  EXPECT_EQ(std::string(rest, n), "second\nthird-3\n");

  // The stream took a reference on the handle and gives it back.
  BIO_free(b);
  EXPECT_EQ(mem_->references, 2);
  EXPECT_EQ(krvn_core_bio_free(handle_), 1);  // ours; the stream's went with it
  handle_ = nullptr;
  EXPECT_EQ(mem_->references, 1);
}

TEST_F(ProviderStream, TheFirstTableToNameAFunctionKeepsIt) {
  // Static, so the lambda can count without a capture; a capturing lambda would not convert to a
  // function pointer.
  static int reads;
  auto counting_read = [](KRVN_CORE_BIO *, void *, size_t, size_t *) { return ++reads, 0; };
  std::vector<KRVN_DISPATCH> again = qtest::CoreTable::with(
      {qtest::entry(KRVN_FUNC_BIO_READ_EX, static_cast<int (*)(KRVN_CORE_BIO *, void *, size_t, size_t *)>(
                                                 counting_read))});
  // The table is accepted although its read function is not taken up: the read below delivers 4
  // bytes and the counter stays 0.
  ASSERT_EQ(krvn_prov_bio_from_dispatch(again.data()), 1);
  BIO_write(mem_, "kept", 4);
  char buf[8];
  size_t n = 0;
  EXPECT_EQ(krvn_prov_bio_read_ex(handle_, buf, sizeof(buf), &n), 1);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(reads, 0);
}

TEST_F(ProviderStream, NeedsTheContextsMethod) {
  PROV_CTX *bare = krvn_prov_ctx_new();
  EXPECT_EQ(krvn_bio_new_from_core_bio(bare, handle_), nullptr);
  krvn_prov_ctx_free(bare);
  // The failed creation must not keep a reference to the handle's stream.
  EXPECT_EQ(mem_->references, 2);
}

TEST_F(ProviderStream, CoreMemoryStreamsGoWithTheirLastHandle) {
  KRVN_CORE_BIO *mb = krvn_prov_bio_new_membuf("line one\nline two\n", -1);
  ASSERT_NE(mb, nullptr);
  char line[16];
  EXPECT_EQ(krvn_prov_bio_gets(mb, line, sizeof(line)), 9);
  EXPECT_STREQ(line, "line one\n");
  // Two references now, so two frees are needed, and each reports 1.
  EXPECT_EQ(krvn_prov_bio_up_ref(mb), 1);
  EXPECT_EQ(krvn_prov_bio_free(mb), 1);
  // The last reference frees the memory stream: the sanitizers see any leak.
  EXPECT_EQ(krvn_prov_bio_free(mb), 1);
}

}  // namespace
