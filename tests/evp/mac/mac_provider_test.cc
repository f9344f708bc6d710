// MAC method construction, contexts, the finals and the one-shot over the
// test's own provider.
#include <gtest/gtest.h>

#include "crypto/evp/mac_local.h"
#include "include/internal/namemap.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evperr.h"
#include "test_mac_provider.h"

namespace {

using mactest::counts;
using mactest::fn;

// Drives the public MAC calls over the toy provider and checks each answer against that provider's
// call counters and the last error reason. The fixture's base loads the provider, then zeroes the
// counters and the error queue before each test, so expected counts start from 0 and add up within
// one test. Because the toy MAC is a byte sum, an output byte such as 6 shows which key and data
// bytes reached the context. A counter still at 0 shows that a call was answered or refused before
// it reached the provider.
class MacProvider : public mactest::TestProvider {};

TEST_F(MacProvider, ConstructionCountsEachNumberOnce) {
  // The core entries already hold an update function, so this table carries two. The second
  // returns 0 and counts nothing, so the results further down tell which of them was stored.
  const KRVN_DISPATCH twice[] = {MACTEST_CORE, {KRVN_FUNC_MAC_UPDATE, fn(mactest::t_bad_update)}, {0, nullptr}};
  const KRVN_DISPATCH no_update[] = {{KRVN_FUNC_MAC_NEWCTX, fn(mactest::t_newctx)},
                                     {KRVN_FUNC_MAC_FREECTX, fn(mactest::t_freectx)},
                                     {KRVN_FUNC_MAC_INIT, fn(mactest::t_init)},
                                     {KRVN_FUNC_MAC_FINAL, fn(mactest::t_final)},
                                     {0, nullptr}};
  // This table can make contexts but has no function to free them, while the one above lacks
  // update. Each gap alone must be enough for the method to be refused.
  const KRVN_DISPATCH no_free[] = {{KRVN_FUNC_MAC_NEWCTX, fn(mactest::t_newctx)},
                                   {KRVN_FUNC_MAC_INIT, fn(mactest::t_init)},
                                   {KRVN_FUNC_MAC_UPDATE, fn(mactest::t_update)},
                                   {KRVN_FUNC_MAC_FINAL, fn(mactest::t_final)},
                                   {0, nullptr}};
  EVP_MAC *fetched = fetch("TEST-MAC");  // registers the names
  ASSERT_NE(fetched, nullptr);
  EVP_MAC_free(fetched);
  // The number stays in the name map after the fetched method is freed. Construction is called
  // directly here and needs a number that is already registered.
  const int number = krvn_namemap_name2num(krvn_namemap_stored(nullptr), "TEST-MAC");
  ASSERT_GT(number, 0);

  const KRVN_ALGORITHM row = {"TEST-MAC", "provider=mactest", twice, "twice"};
  // Builds the method straight from a row, without a fetch, so tables that the provider never
  // offers can be tried.
  auto *mac = static_cast<EVP_MAC *>(evp_mac_from_algorithm(number, &row, prov_));
  ASSERT_NE(mac, nullptr);
  EXPECT_STREQ(EVP_MAC_get0_description(mac), "twice");
  // The first update is the one kept.
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  ASSERT_NE(ctx, nullptr);
  // No init is needed for this step: the toy context starts with a sum of 0 and its update just
  // adds to it.
  EXPECT_EQ(EVP_MAC_update(ctx, reinterpret_cast<const unsigned char *>("x"), 1), 1);
  EXPECT_EQ(counts.update, 1);
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);

  for (const KRVN_DISPATCH *fns : {no_update, no_free}) {
    const KRVN_ALGORITHM bad = {"TEST-MAC", "provider=mactest", fns, nullptr};
    // Clears the reason left by the previous table, so the check below can't pass on an old error.
    ERR_clear_error();
    EXPECT_EQ(evp_mac_from_algorithm(number, &bad, prov_), nullptr);
    EXPECT_EQ(mactest::last_reason(), EVP_R_INVALID_PROVIDER_FUNCTIONS);
  }
}

TEST_F(MacProvider, MethodQuestions) {
  EVP_MAC *mac = fetch("TEST-MAC-ALIAS");
  ASSERT_NE(mac, nullptr);
  // Fetched by its second name, the method still reports the first name in the provider's row.
  EXPECT_STREQ(EVP_MAC_get0_name(mac), "TEST-MAC");
  EXPECT_STREQ(EVP_MAC_get0_description(mac), "a counting test MAC");
  EXPECT_EQ(EVP_MAC_get0_provider(mac), prov_);
  EXPECT_EQ(EVP_MAC_is_a(mac, "TEST-MAC-ALIAS"), 1);
  EXPECT_EQ(EVP_MAC_is_a(mac, "TEST-PLAIN"), 0);
  EXPECT_EQ(EVP_MAC_is_a(nullptr, "TEST-MAC"), 0);
  // The callback has no captures, so the count travels through the void pointer. The row
  // "TEST-MAC:TEST-MAC-ALIAS" gives 2.
  int names = 0;
  EXPECT_EQ(EVP_MAC_names_do_all(
                mac, [](const char *, void *n) { ++*static_cast<int *>(n); }, &names),
            1);
  EXPECT_EQ(names, 2);
  EXPECT_EQ(EVP_MAC_get_params(mac, nullptr), 1);  // no get-parameters function
  EXPECT_EQ(EVP_MAC_gettable_params(mac), nullptr);
  ASSERT_NE(EVP_MAC_settable_ctx_params(mac), nullptr);
  EXPECT_STREQ(EVP_MAC_settable_ctx_params(mac)->key, KRVN_MAC_PARAM_DIGEST);

  // The walk may also meet MACs of other providers in the default context, so just those of the
  // test's provider are counted. The provider has two rows, and the alias adds no method of its
  // own.
  int seen = 0;
  EVP_MAC_do_all_provided(
      nullptr,
      [](EVP_MAC *m, void *n) {
        if (EVP_MAC_get0_provider(m) == prov_) ++*static_cast<int *>(n);
      },
      &seen);
  EXPECT_EQ(seen, 2);

  // A method without a provider has no names to walk.
  EVP_MAC bare{};
  // This object lives on the stack and must not be given to EVP_MAC_free.
  bare.refcnt = 1;
  names = 0;
  EXPECT_EQ(EVP_MAC_names_do_all(
                &bare, [](const char *, void *n) { ++*static_cast<int *>(n); }, &names),
            1);
  EXPECT_EQ(names, 0);
  EVP_MAC_free(mac);
}

TEST_F(MacProvider, ContextLifeAndDuplicate) {
  EVP_MAC *mac = fetch("TEST-MAC");
  ASSERT_NE(mac, nullptr);
  EXPECT_EQ(EVP_MAC_CTX_new(nullptr), nullptr);
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  ASSERT_NE(ctx, nullptr);
  EVP_MAC_free(mac);  // the context keeps its own reference
  EXPECT_EQ(EVP_MAC_CTX_get0_mac(ctx), mac);
  EXPECT_EQ(EVP_MAC_CTX_get_mac_size(ctx), 8u);
  EXPECT_EQ(EVP_MAC_CTX_get_block_size(ctx), 64u);
  const unsigned char key[] = {1, 2};
  // The key bytes 1 and 2 start the sum at 3, and the update below adds the same two bytes, which
  // makes 6 before the duplicate is taken.
  ASSERT_EQ(EVP_MAC_init(ctx, key, 2, nullptr), 1);
  ASSERT_EQ(EVP_MAC_update(ctx, key, 2), 1);
  EVP_MAC_CTX *dup = EVP_MAC_CTX_dup(ctx);
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(counts.dupctx, 1);
  // Just the duplicate gets one more byte of value 1. The finals then give 6 for the original and
  // 7 for the copy, which shows that the two contexts share no state.
  ASSERT_EQ(EVP_MAC_update(dup, key, 1), 1);
  unsigned char out[8];
  size_t len = 0;
  ASSERT_EQ(EVP_MAC_final(ctx, out, &len, sizeof out), 1);
  EXPECT_EQ(out[0], 6);
  ASSERT_EQ(EVP_MAC_final(dup, out, &len, sizeof out), 1);
  EXPECT_EQ(out[0], 7);
  EVP_MAC_CTX_free(dup);
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_CTX_free(nullptr);
  // One new context and one duplicate make two frees. The null arguments to new and free reach no
  // provider function and leave the balance as it is.
  EXPECT_EQ(counts.freectx, counts.newctx + counts.dupctx);

  // Without a duplicate function there is no copy, and no error.
  EVP_MAC *plain = fetch("TEST-PLAIN");
  ctx = EVP_MAC_CTX_new(plain);
  // Empties the queue first, so the zero below proves that the failed duplicate itself raised
  // nothing.
  ERR_clear_error();
  EXPECT_EQ(EVP_MAC_CTX_dup(ctx), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(EVP_MAC_CTX_dup(nullptr), nullptr);
  EXPECT_EQ(EVP_MAC_CTX_get_params(ctx, nullptr), 1);  // no get function
  EXPECT_EQ(EVP_MAC_CTX_get_mac_size(ctx), 0u);  // no answer: size 0
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(plain);
}

TEST_F(MacProvider, FinalSizesAndRetries) {
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(fetch("TEST-MAC"));
  // Drops the reference that the nested fetch returned. The context holds its own, so the method
  // stays usable.
  EVP_MAC_free(EVP_MAC_CTX_get0_mac(ctx));
  ASSERT_NE(ctx, nullptr);
  // With a null key the toy sum starts at 0, so the single byte 5 below is the whole MAC value.
  ASSERT_EQ(EVP_MAC_init(ctx, nullptr, 0, nullptr), 1);
  ASSERT_EQ(EVP_MAC_update(ctx, reinterpret_cast<const unsigned char *>("\x05"), 1), 1);
  size_t len = 0;
  // A null output with a length pointer is a size query: it answers 8 and leaves the provider's
  // final uncalled. With both pointers null there is nothing to answer, and the call fails.
  ASSERT_EQ(EVP_MAC_final(ctx, nullptr, &len, 0), 1);
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(counts.final, 0);
  EXPECT_EQ(EVP_MAC_final(ctx, nullptr, nullptr, 0), 0);
  EXPECT_EQ(mactest::last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  unsigned char out[8] = {};
  // One byte short of the 8 needed. The refusal comes before the provider's final runs, so the
  // context is unspoiled and the same final succeeds with a full buffer.
  EXPECT_EQ(EVP_MAC_final(ctx, out, &len, 7), 0);
  EXPECT_EQ(mactest::last_reason(), EVP_R_BUFFER_TOO_SMALL);
  EXPECT_EQ(counts.final, 0);
  ASSERT_EQ(EVP_MAC_final(ctx, out, &len, 8), 1);
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(out[7], 5);

  EXPECT_EQ(EVP_MAC_finalXOF(ctx, nullptr, 8), 0);
  EXPECT_EQ(mactest::last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  // A second final on one context works here because the toy final just reads the sum. The xof
  // value of 1 arrives through the set-parameters function, not through a call count.
  ASSERT_EQ(EVP_MAC_finalXOF(ctx, out, 8), 1);
  EXPECT_EQ(counts.xof, 1);
  EXPECT_EQ(EVP_MAC_final(nullptr, out, &len, 8), 0);
  EXPECT_EQ(mactest::last_reason(), EVP_R_INVALID_NULL_ALGORITHM);
  EVP_MAC_CTX_free(ctx);
}

TEST_F(MacProvider, OneShot) {
  const unsigned char data[] = {1, 2, 3};
  // Starts at a value no call here would return, so a length that was never written shows up.
  size_t len = 99;
  // With a null output buffer the one-shot allocates the result, and the caller must release it
  // with KRVN_free.
  unsigned char *res = EVP_Q_mac(nullptr, "TEST-MAC", "provider=mactest", "SHA256", nullptr, "\x10", 1, data, 3,
                                 nullptr, 0, &len);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(len, 8u);
  // The key byte 0x10 plus the data bytes 1, 2 and 3 gives 0x16.
  EXPECT_EQ(res[7], 0x16);
  EXPECT_EQ(counts.digest, "SHA256");
  KRVN_free(res);

  // A null key of length 0 still runs init, pointing at the data.
  unsigned char out[16];
  // The first one-shot has already counted one init and one context, so the counters restart here.
  counts = {};
  EXPECT_EQ(EVP_Q_mac(nullptr, "TEST-MAC", "provider=mactest", nullptr, nullptr, nullptr, 0, data, 3, out,
                      sizeof out, &len),
            out);
  EXPECT_EQ(counts.init, 1);
  EXPECT_EQ(counts.last_key, data);
  EXPECT_EQ(counts.last_keylen, 0u);
  // The key length of 0 adds nothing to the sum even though the key pointer is not null, which
  // leaves 1 + 2 + 3.
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(counts.freectx, counts.newctx);

  // A sub-algorithm for a MAC that takes neither digest nor cipher.
  len = 99;
  EXPECT_EQ(EVP_Q_mac(nullptr, "TEST-PLAIN", "provider=mactest", "SHA256", nullptr, "k", 1, data, 3, out,
                      sizeof out, &len),
            nullptr);
  // A failed one-shot also sets the length to 0, so a caller never sees the old 99.
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(mactest::last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  len = 99;
  EXPECT_EQ(EVP_Q_mac(nullptr, "NO-SUCH-MAC", nullptr, nullptr, nullptr, "k", 1, data, 3, out, sizeof out, &len),
            nullptr);
  EXPECT_EQ(len, 0u);
  // Too small a buffer fails the one-shot without leaking its context.
  EXPECT_EQ(EVP_Q_mac(nullptr, "TEST-MAC", "provider=mactest", nullptr, nullptr, "k", 1, data, 3, out, 7, &len),
            nullptr);
  // The buffer has 16 bytes, but the call was told 7, one less than the MAC needs.
  EXPECT_EQ(mactest::last_reason(), EVP_R_BUFFER_TOO_SMALL);
}

}  // namespace
