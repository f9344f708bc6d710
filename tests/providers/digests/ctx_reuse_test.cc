// Freed provider digest contexts are parked for the next new one: what a
// parked context gives back, that no two holders ever share one, and that
// a provider's teardown leaves none behind.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "include/internal/sha.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "prov_digest.h"
#include "providers/implementations/digests/digestcommon.h"

namespace {

using namespace pdtest;

const KRVN_DISPATCH *table_of(const char *name) {
  const KRVN_ALGORITHM *row = find_row(krvn_default_digest_algs, name);
  if (row == nullptr) row = find_row(krvn_legacy_digest_algs, name);
  return row != nullptr ? row->implementation : nullptr;
}

const Bytes kAbc = {'a', 'b', 'c'};

// The digest of "abc" in a context that was never parked.
std::string fresh_abc(const KRVN_DISPATCH *t, size_t outsz) {
  krvn_digest_ctx_drain();
  Ctx c(t);
  EXPECT_EQ(c.init(), 1);
  EXPECT_EQ(c.update(kAbc), 1);
  return c.finish(outsz);
}

// A context left mid-message, mid-squeeze or finished, then parked, serves
// the next holder as a fresh one would: every row, every way of leaving.
TEST(ProvDigestReuse, ParkedContextAnswersAsAFreshOne) {
  for (auto *algs : {krvn_default_digest_algs, krvn_legacy_digest_algs})
    for (auto *row = algs; row->algorithm_names != nullptr; ++row) {
      const std::string name = names_of(*row)[0];
      const KRVN_DISPATCH *t = row->implementation;
      size_t outsz = 0;
      KRVN_PARAM q[] = {size_param(KRVN_DIGEST_PARAM_SIZE, &outsz), KRVN_PARAM_construct_end()};
      ASSERT_EQ(fn<KRVN_FUNC_digest_get_params_fn>(t, KRVN_FUNC_DIGEST_GET_PARAMS)(q), 1) << name;
      const bool xof = fn<void()>(t, KRVN_FUNC_DIGEST_SQUEEZE) != nullptr;
      if (xof && outsz == 0) outsz = 32;
      size_t xoflen = outsz;
      KRVN_PARAM len[] = {size_param(KRVN_DIGEST_PARAM_XOFLEN, &xoflen), KRVN_PARAM_construct_end()};
      const std::string want = [&] {
        krvn_digest_ctx_drain();
        Ctx c(t);
        EXPECT_EQ(c.init(xof ? len : nullptr), 1);
        EXPECT_EQ(c.update(kAbc), 1);
        return c.finish(outsz);
      }();
      for (int leave = 0; leave < 3; ++leave) {
        {
          Ctx old(t);
          ASSERT_EQ(old.init(xof ? len : nullptr), 1) << name;
          const Bytes junk(300, static_cast<unsigned char>(0x5a + leave));
          ASSERT_EQ(old.update(junk), 1) << name;
          if (leave == 1) {
            EXPECT_NE(old.finish(outsz), "final failed") << name;
          }
          if (leave == 2 && xof) {
            unsigned char out[7];
            size_t outl = 0;
            // The KMAC forms refuse to squeeze, which leaves them as they were.
            old.squeeze(out, &outl, sizeof(out));
          }
        }
        Ctx c(t);
        ASSERT_EQ(c.init(xof ? len : nullptr), 1) << name;
        ASSERT_EQ(c.update(kAbc), 1) << name;
        EXPECT_EQ(c.finish(outsz), want) << name << " after leaving a context in way " << leave;
      }
    }
}

// What newctx hands out is all zero, parked or not, and a parked context
// is what the next newctx of its kind gets.
TEST(ProvDigestReuse, ParkedContextIsZeroAndTakenOnce) {
  const KRVN_DISPATCH *t = table_of("SHA2-256");
  ASSERT_NE(t, nullptr);
  auto newctx = fn<KRVN_FUNC_digest_newctx_fn>(t, KRVN_FUNC_DIGEST_NEWCTX);
  auto freectx = fn<KRVN_FUNC_digest_freectx_fn>(t, KRVN_FUNC_DIGEST_FREECTX);
  const Bytes zero(sizeof(SHA256_CTX), 0);
  krvn_digest_ctx_drain();
  void *a = newctx(nullptr);
  ASSERT_NE(a, nullptr);
  Ctx(t, newctx(nullptr)).init();  // a second one, parked at its free
  void *b = newctx(nullptr);
  EXPECT_EQ(Bytes(static_cast<unsigned char *>(b), static_cast<unsigned char *>(b) + zero.size()), zero);
  {
    Ctx used(t, a);
    ASSERT_EQ(used.init(), 1);
    ASSERT_EQ(used.update(Bytes(100, 0xa5)), 1);
  }
  void *again = newctx(nullptr);
  EXPECT_EQ(again, a) << "a freed context is parked for the next";
  EXPECT_EQ(Bytes(static_cast<unsigned char *>(again), static_cast<unsigned char *>(again) + zero.size()), zero);
  void *other = newctx(nullptr);
  EXPECT_NE(other, again) << "a parked context handed out twice";
  for (void *c : {b, again, other}) freectx(c);
  // Three freed, one slot: the rest went back to the allocator.
  EXPECT_EQ(krvn_digest_ctx_drain(), 1u);
  EXPECT_EQ(krvn_digest_ctx_drain(), 0u);
}

// A duplicate takes the parked context as a new one does, and holds the
// source's state, not the parked one's.
TEST(ProvDigestReuse, DuplicateTakesTheParkedContext) {
  const KRVN_DISPATCH *t = table_of("SHA2-256");
  ASSERT_NE(t, nullptr);
  const std::string want = fresh_abc(t, 32);
  Ctx src(t);
  ASSERT_EQ(src.init(), 1);
  ASSERT_EQ(src.update(kAbc), 1);
  void *parked = nullptr;
  {
    Ctx old(t);
    ASSERT_EQ(old.init(), 1);
    ASSERT_EQ(old.update(Bytes(100, 0xa5)), 1);
    parked = old.get();
  }
  Ctx copy(t, src.dup());
  EXPECT_EQ(copy.get(), parked);
  EXPECT_EQ(copy.finish(32), want);
  EXPECT_EQ(src.finish(32), want);
}

// Kinds whose contexts share a slot take only contexts of their own size.
TEST(ProvDigestReuse, KindsOfOtherSizesGetTheirOwn) {
  krvn_digest_ctx_drain();
  for (const char *name : {"SHA1", "SHA2-256", "SHA2-512", "SHA3-256", "MD5", "BLAKE2B-512", "MD5-SHA1", "NULL"}) {
    const KRVN_DISPATCH *t = table_of(name);
    ASSERT_NE(t, nullptr) << name;
    delete new Ctx(t);
  }
  for (const char *name : {"SHA1", "SHA2-256", "SHA2-512", "SHA3-256", "MD5", "BLAKE2B-512", "MD5-SHA1"}) {
    const KRVN_DISPATCH *t = table_of(name);
    size_t outsz = 0;
    KRVN_PARAM q[] = {size_param(KRVN_DIGEST_PARAM_SIZE, &outsz), KRVN_PARAM_construct_end()};
    ASSERT_EQ(fn<KRVN_FUNC_digest_get_params_fn>(t, KRVN_FUNC_DIGEST_GET_PARAMS)(q), 1) << name;
    Ctx c(t);
    ASSERT_EQ(c.init(), 1) << name;
    ASSERT_EQ(c.update(kAbc), 1) << name;
    const std::string got = c.finish(outsz);
    EXPECT_EQ(got, fresh_abc(t, outsz)) << name;
  }
}

// Several tasks make and free contexts of a few kinds at once: no context
// is ever held by two of them, and every digest comes out right.
TEST(ProvDigestReuse, ConcurrentTasksNeverShareAContext) {
  const char *kinds[] = {"SHA2-256", "SHA2-512", "SHA3-256", "SHA1"};
  std::string want[4];
  for (int k = 0; k < 4; ++k) want[k] = fresh_abc(table_of(kinds[k]), k == 1 ? 64 : k == 3 ? 20 : 32);
  std::mutex m;
  std::set<void *> held;
  bool shared = false, wrong = false;
  auto task = [&](int seed) {
    for (int i = 0; i < 2000; ++i) {
      const int k = (seed + i) % 4;
      const KRVN_DISPATCH *t = table_of(kinds[k]);
      Ctx c(t);
      if (c.get() == nullptr) continue;
      {
        std::lock_guard<std::mutex> lock(m);
        if (!held.insert(c.get()).second) shared = true;
      }
      const bool ok = c.init() == 1 && c.update(kAbc) == 1 && c.finish(k == 1 ? 64 : k == 3 ? 20 : 32) == want[k];
      std::lock_guard<std::mutex> lock(m);
      if (!ok) wrong = true;
      held.erase(c.get());
    }
  };
  std::vector<std::thread> tasks;
  for (int s = 0; s < 6; ++s) tasks.emplace_back(task, s);
  for (auto &th : tasks) th.join();
  EXPECT_FALSE(shared) << "one context held by two tasks";
  EXPECT_FALSE(wrong) << "a digest came out wrong";
  EXPECT_LE(krvn_digest_ctx_drain(), 4u);
}

// Unloading a provider frees what is parked.
TEST(ProvDigestReuse, TeardownFreesParkedContexts) {
  for (const char *prov : {"default", "legacy"}) {
    KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
    ASSERT_NE(libctx, nullptr);
    KRVN_PROVIDER *p = KRVN_PROVIDER_load(libctx, prov);
    ASSERT_NE(p, nullptr) << prov;
    delete new Ctx(table_of(prov[0] == 'd' ? "SHA2-256" : "MD4"));
    EXPECT_EQ(KRVN_PROVIDER_unload(p), 1);
    KRVN_LIB_CTX_free(libctx);
    EXPECT_EQ(krvn_digest_ctx_drain(), 0u) << prov;
  }
}

}  // namespace
