// Application data: indexes per class, values per object, and the order
// and arguments of the callbacks. Each test runs in an opener of its own,
// so index numbers start afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "include/internal/ex_data.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/lib_ctx.h"
#include "tests/support/fresh_opener.h"

namespace {

// One callback run. A 'd' record has a null obj, because dup callbacks are not given the object,
// and its value is the source's, taken before the callback changes it.
struct Call {
  char kind;  // 'n'ew, 'f'ree, 'd'up
  void *obj;
  void *value;
  int idx;
  int32_t argl;
  void *argp;
};
// The callbacks are plain functions and reach the running test's list through this pointer. It is
// null outside a test, so a recording callback that ran then would crash.
std::vector<Call> *g_calls = nullptr;
// The index at which rec_dup reports failure. Indexes start at 1, so -1 lets each of them succeed.
int g_dup_fail_at = -1;

void rec_new(void *obj, void *ptr, CRYPTO_EX_DATA *, int idx, int32_t argl, void *argp) {
  g_calls->push_back({'n', obj, ptr, idx, argl, argp});
}
void rec_free(void *obj, void *ptr, CRYPTO_EX_DATA *, int idx, int32_t argl, void *argp) {
  g_calls->push_back({'f', obj, ptr, idx, argl, argp});
}
// from_d works both ways: it brings the source's value in and takes the copy's value out. Moving
// the pointer one char on, say from &text[1] to &text[2], makes the two distinguishable. The call
// is recorded before the failure check, so a failing call shows in the list too.
int rec_dup(CRYPTO_EX_DATA *, const CRYPTO_EX_DATA *, void **from_d, int idx, int32_t argl, void *argp) {
  g_calls->push_back({'d', nullptr, *from_d, idx, argl, argp});
  if (idx == g_dup_fail_at) return 0;
  // The copy gets a value of its own.
  *from_d = static_cast<char *>(*from_d) + 1;
  return 1;
}
// Stores its value itself, as a lazily made value does.
void storing_new(void *, void *, CRYPTO_EX_DATA *ad, int idx, int32_t, void *argp) {
  g_calls->push_back({'n', nullptr, nullptr, idx, 0, argp});
  // A new callback returns nothing, so this store is the way its value reaches the object.
  CRYPTO_set_ex_data(ad, idx, argp);
}
// Makes an index of its own while an object is being made.
void nesting_new(void *, void *, CRYPTO_EX_DATA *, int idx, int32_t, void *) {
  g_calls->push_back({'n', nullptr, nullptr, idx, 0, nullptr});
  // The index made here has no callbacks of its own, so the nesting ends after one level.
  CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_APP, 0, nullptr, nullptr, nullptr, nullptr);
}

class ExData : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls;
    g_dup_fail_at = -1;
    ERR_clear_error();
  }
  void TearDown() override {
    ERR_clear_error();
    g_calls = nullptr;
  }
  // Keeps the order of the calls, so one comparison checks which indexes were called, how often
  // and in what order.
  std::vector<int> kinds_and_indexes(char kind) const {
    std::vector<int> out;
    for (const Call &c : calls)
      if (c.kind == kind) out.push_back(c.idx);
    return out;
  }
  // Constructed before SetUp and destroyed after TearDown has nulled g_calls. Tests therefore free
  // their objects themselves, while the recording callbacks still have a list to write to.
  qtest::FreshOpener opener;
  std::vector<Call> calls;
  // Only the address matters: tests pass it as the owner or as a value and compare pointers, and
  // the int is not read.
  int obj = 0;
  void *object = &obj;
};

TEST_F(ExData, IndexesStartAtOneAndCountPerClass) {
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_RSA, 0, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_RSA, 0, nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_BIO, 0, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_EVP_PKEY, 0, nullptr, nullptr, nullptr, nullptr), 1);
  // RSA goes on from 2 to 3 although BIO and EVP_PKEY took numbers in between.
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_RSA, 0, nullptr, nullptr, nullptr, nullptr), 3);
}

TEST_F(ExData, ClassesOutsideTheTableAreRefused) {
  // CRYPTO_EX_INDEX__COUNT is the first number past the classes, the value a bound written with <=
  // would let through.
  for (int bad : {CRYPTO_EX_INDEX__COUNT, -1, 1000}) {
    EXPECT_EQ(CRYPTO_get_ex_new_index(bad, 0, nullptr, nullptr, nullptr, nullptr), -1) << bad;
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_PASSED_INVALID_ARGUMENT)) << bad;
    EXPECT_EQ(CRYPTO_free_ex_index(bad, 1), 0);
    CRYPTO_EX_DATA ad{};
    EXPECT_EQ(CRYPTO_new_ex_data(bad, object, &ad), 0);
    // ERR_get_error takes the oldest entry, so anything the two refusals above queued must go
    // before the next round reads its own error.
    ERR_clear_error();
  }
}

TEST_F(ExData, StoringGrowsTheValuesWithNulls) {
  CRYPTO_EX_DATA ad{};
  ASSERT_EQ(CRYPTO_new_ex_data(CRYPTO_EX_INDEX_APP, object, &ad), 1);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, 0), nullptr);
  ASSERT_EQ(CRYPTO_set_ex_data(&ad, 5, object), 1);
  // Storing at 5 makes six slots, 0 to 5, and the five not written hold null.
  EXPECT_EQ(KORVANE_sk_num(ad.sk), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CRYPTO_get_ex_data(&ad, i), nullptr) << i;
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, 5), object);
  // Reading past the end or below zero gives null, just as an empty slot does, so a null result
  // does not tell whether the index exists.
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, 9), nullptr);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, -1), nullptr);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_APP, object, &ad);
  EXPECT_EQ(ad.sk, nullptr);
}

TEST_F(ExData, ANegativeIndexIsRefusedEvenForANullValue) {
  CRYPTO_EX_DATA ad{};
  for (void *value : {static_cast<void *>(nullptr), object}) {
    EXPECT_EQ(CRYPTO_set_ex_data(&ad, -1, value), 0);
    EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_PASSED_INVALID_ARGUMENT));
  }
  // The refused stores did not create the value stack either, so there is nothing to free.
  EXPECT_EQ(ad.sk, nullptr);
}

TEST_F(ExData, CallbacksGetTheirArgumentsAndFreeRunsByPriority) {
  int tag = 0;
  // Neither rising nor falling, so the free order 2, 3, 1 differs from both index order and its
  // reverse. The new callbacks ignore these numbers and run in index order.
  const int priorities[] = {1, 5, 3};
  int idx[3];
  for (int i = 0; i < 3; ++i) {
    idx[i] = krvn_crypto_get_ex_new_index_ex(nullptr, CRYPTO_EX_INDEX_X509, 100 + i, &tag, rec_new,
                                             nullptr, rec_free, priorities[i]);
    ASSERT_EQ(idx[i], i + 1);
  }
  CRYPTO_EX_DATA ad{};
  ASSERT_EQ(CRYPTO_new_ex_data(CRYPTO_EX_INDEX_X509, object, &ad), 1);
  EXPECT_EQ(kinds_and_indexes('n'), (std::vector<int>{1, 2, 3}));
  for (const Call &c : calls) {
    EXPECT_EQ(c.obj, object);
    EXPECT_EQ(c.value, nullptr);
    // Index i + 1 was registered with argl 100 + i, so index 2 must bring 101, which is 99 + 2.
    EXPECT_EQ(c.argl, 99 + c.idx);
    EXPECT_EQ(c.argp, &tag);
  }
  // Left unset on purpose: the addresses serve as values and the ints are not read.
  int values[3];
  for (int i = 0; i < 3; ++i) ASSERT_EQ(CRYPTO_set_ex_data(&ad, idx[i], &values[i]), 1);
  // Drops the 'n' records, whose null values would fail the value check after the free.
  calls.clear();
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509, object, &ad);
  // Priorities 5, 3, 1.
  EXPECT_EQ(kinds_and_indexes('f'), (std::vector<int>{2, 3, 1}));
  for (const Call &c : calls) EXPECT_EQ(c.value, &values[c.idx - 1]);
  EXPECT_EQ(ad.sk, nullptr);
  EXPECT_EQ(ad.ctx, nullptr);
}

// An object made while its class has no index still takes values, and the
// free callback of an index made after it runs for its value.
TEST_F(ExData, AnObjectMadeBeforeItsClassHadAnIndexMeetsTheLaterOne) {
  CRYPTO_EX_DATA ad{};
  ASSERT_EQ(CRYPTO_new_ex_data(CRYPTO_EX_INDEX_UI, object, &ad), 1);
  EXPECT_TRUE(calls.empty());
  const int idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_UI, 7, nullptr, rec_new, nullptr, rec_free);
  ASSERT_EQ(idx, 1);
  int value = 0;
  ASSERT_EQ(CRYPTO_set_ex_data(&ad, idx, &value), 1);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_UI, object, &ad);
  EXPECT_EQ(kinds_and_indexes('f'), std::vector<int>{1});
  // Guards the next line, since back() on an empty vector is undefined.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().value, &value);
  EXPECT_EQ(ad.sk, nullptr);
}

TEST_F(ExData, AFailingDupStopsAfterTheValuesBeforeIt) {
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, rec_dup, nullptr), i + 1);
  char text[8] = "abcdefg";
  CRYPTO_EX_DATA from{}, to{};
  // The source never went through CRYPTO_new_ex_data; a zeroed structure is enough to store values
  // in.
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(CRYPTO_set_ex_data(&from, i, &text[i]), 1);

  ASSERT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_SSL, &to, &from), 1);
  EXPECT_EQ(kinds_and_indexes('d'), (std::vector<int>{1, 2, 3}));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(CRYPTO_get_ex_data(&to, i), &text[i + 1]);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL, object, &to);

  calls.clear();
  // The callback for index 2 now fails: 1 and 2 are called, 3 is not. The copy keeps the value
  // made for index 1 and reads null at 2.
  g_dup_fail_at = 2;
  CRYPTO_EX_DATA partial{};
  EXPECT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_SSL, &partial, &from), 0);
  EXPECT_EQ(kinds_and_indexes('d'), (std::vector<int>{1, 2}));
  EXPECT_EQ(CRYPTO_get_ex_data(&partial, 1), &text[2]);
  EXPECT_EQ(CRYPTO_get_ex_data(&partial, 2), nullptr);
  // A failed dup leaves a copy that still holds values, so the caller has to free it like a
  // complete one.
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL, object, &partial);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL, object, &from);
}

TEST_F(ExData, DupOfAnObjectWithoutValuesOnlyTakesTheContext) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  CRYPTO_EX_DATA from{ctx, nullptr}, to{};
  EXPECT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_SSL, &to, &from), 1);
  EXPECT_EQ(to.ctx, ctx);
  EXPECT_EQ(to.sk, nullptr);
  // from and to both hold the same context pointer and neither has a value stack, so one free of
  // ctx ends everything.
  KRVN_LIB_CTX_free(ctx);
}

TEST_F(ExData, AFreedIndexIsNeitherCalledNorHandedOutAgain) {
  int a = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_DH, 0, nullptr, rec_new, rec_dup, rec_free);
  int b = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_DH, 0, nullptr, rec_new, rec_dup, rec_free);
  EXPECT_EQ(CRYPTO_free_ex_index(CRYPTO_EX_INDEX_DH, a), 1);
  EXPECT_EQ(CRYPTO_free_ex_index(CRYPTO_EX_INDEX_DH, 0), 0) << "index 0 has no record";
  EXPECT_EQ(CRYPTO_free_ex_index(CRYPTO_EX_INDEX_DH, 7), 0);
  // a is 1 and b is 2, so the next number is 3 although 1 was freed. Reusing 1 would give values
  // already stored in that slot to a new owner.
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_DH, 0, nullptr, nullptr, nullptr, nullptr), b + 1);

  CRYPTO_EX_DATA ad{}, copy{};
  ASSERT_EQ(CRYPTO_new_ex_data(CRYPTO_EX_INDEX_DH, object, &ad), 1);
  char v = 0;
  // The slot of a freed index still takes a value; what ended is its callbacks.
  ASSERT_EQ(CRYPTO_set_ex_data(&ad, a, &v), 1);
  ASSERT_EQ(CRYPTO_set_ex_data(&ad, b, &v), 1);
  ASSERT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_DH, &copy, &ad), 1);
  EXPECT_EQ(CRYPTO_get_ex_data(&copy, a), &v) << "the freed index copies its value unchanged";
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_DH, object, &copy);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_DH, object, &ad);
  for (const Call &c : calls) EXPECT_EQ(c.idx, b) << c.kind;
  // All four calls belong to b, since the third index was registered without callbacks.
  EXPECT_EQ(calls.size(), 4u);  // new, dup, free of the copy, free
}

TEST_F(ExData, MoreIndexesThanTheLocalCopyHoldsAllGetTheirCallbacks) {
  std::vector<int> expected;
  for (int i = 1; i <= 12; ++i) {
    ASSERT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_UI, 0, nullptr, rec_new, rec_dup, rec_free), i);
    expected.push_back(i);
  }
  CRYPTO_EX_DATA ad{}, copy{};
  ASSERT_EQ(CRYPTO_new_ex_data(CRYPTO_EX_INDEX_UI, object, &ad), 1);
  EXPECT_EQ(kinds_and_indexes('n'), expected);
  // One element more than there are indexes, because rec_dup moves each pointer one on: index 12
  // stores &values[11] and its copy holds &values[12].
  char values[13] = {};
  for (int i = 1; i <= 12; ++i) ASSERT_EQ(CRYPTO_set_ex_data(&ad, i, &values[i - 1]), 1);
  ASSERT_EQ(CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_UI, &copy, &ad), 1);
  EXPECT_EQ(kinds_and_indexes('d'), expected);
  EXPECT_EQ(CRYPTO_get_ex_data(&copy, 12), &values[12]);
  calls.clear();
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_UI, object, &ad);
  std::vector<int> freed = kinds_and_indexes('f');
  // The twelve indexes were registered without a priority, so the test asks for a count and no
  // order.
  EXPECT_EQ(freed.size(), 12u);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_UI, object, &copy);
}

TEST_F(ExData, AllocRunsTheNewCallbackOnlyWhenTheValueIsMissing) {
  int made = 0;
  // made travels as argp, and storing_new stores argp as the value, so &made is what the slot must
  // hold afterwards.
  int lazy = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_ENGINE, 0, &made, storing_new, nullptr, nullptr);
  int plain = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_ENGINE, 0, nullptr, nullptr, nullptr, nullptr);
  CRYPTO_EX_DATA ad{};
  calls.clear();
  EXPECT_EQ(CRYPTO_alloc_ex_data(CRYPTO_EX_INDEX_ENGINE, object, &ad, lazy), 1);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, lazy), &made);
  EXPECT_EQ(CRYPTO_alloc_ex_data(CRYPTO_EX_INDEX_ENGINE, object, &ad, lazy), 1);
  EXPECT_EQ(calls.size(), 1u) << "a present value is not made again";
  // No value is present and the index has no new callback to make one, so the call fails. The
  // unregistered index on the next line fails the same way.
  EXPECT_EQ(CRYPTO_alloc_ex_data(CRYPTO_EX_INDEX_ENGINE, object, &ad, plain), 0);
  EXPECT_EQ(CRYPTO_alloc_ex_data(CRYPTO_EX_INDEX_ENGINE, object, &ad, plain + 5), 0);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_ENGINE, object, &ad);
}

TEST_F(ExData, ACallbackMayMakeAnIndexWhileAnObjectIsMade) {
  ASSERT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_APP, 0, nullptr, nesting_new, nullptr, nullptr), 1);
  CRYPTO_EX_DATA ad{};
  ASSERT_EQ(CRYPTO_new_ex_data(CRYPTO_EX_INDEX_APP, object, &ad), 1);
  EXPECT_EQ(calls.size(), 1u) << "only the records copied before the call run";
  // The test took index 1 and the callback index 2 during the object's creation, so the next is 3.
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_APP, 0, nullptr, nullptr, nullptr, nullptr), 3);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_APP, object, &ad);
}

TEST_F(ExData, EachContextHasItsOwnTables) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  // This index has no callbacks while the one in ctx has them. The single 'n' and 'f' below
  // therefore show that ctx's table was used, though both indexes are number 1.
  EXPECT_EQ(CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_BIO, 0, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(krvn_crypto_get_ex_new_index_ex(ctx, CRYPTO_EX_INDEX_BIO, 0, nullptr, rec_new, nullptr,
                                            rec_free, 0),
            1);
  CRYPTO_EX_DATA ad{};
  ASSERT_EQ(krvn_crypto_new_ex_data_ex(ctx, CRYPTO_EX_INDEX_BIO, object, &ad), 1);
  EXPECT_EQ(krvn_crypto_ex_data_get_lib_ctx(&ad), ctx);
  // The free call takes no context and finds its table through the one stored in ad, so ctx must
  // be freed after it.
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_BIO, object, &ad);
  EXPECT_EQ(kinds_and_indexes('n'), std::vector<int>{1});
  EXPECT_EQ(kinds_and_indexes('f'), std::vector<int>{1});
  KRVN_LIB_CTX_free(ctx);
}

}  // namespace
