// A context's session cache as a table of cases: what each add, lookup,
// removal and flush leaves in the table, in the expiry list, in the
// counters and in the sessions' reference counts, and what the
// application's callbacks are told.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/internal/time.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

using qtest::Endpoint;
using qtest::session_with_id;

// Counter commands of the context.
constexpr int kNumber = 20, kHits = 27, kCbHits = 28, kMisses = 29, kCacheFull = 31;

long counter(SSL_CTX *ctx, int cmd) { return SSL_CTX_control(ctx, cmd, 0, nullptr); }

// Holds bare pointers and no references; the fixture's own references keep the sessions alive
// while a test compares them. It outlives a single test, so SetUp empties it.
std::vector<SSL_SESSION *> g_removed;
void note_removed(SSL_CTX *, SSL_SESSION *s) { g_removed.push_back(s); }

// The list from head to tail, checked link by link against the sentinels.
std::vector<SSL_SESSION *> expiry_list(SSL_CTX *ctx) {
  // The list ends in the addresses of the context's own head and tail fields, cast to sessions.
  // These are markers to compare with and must never be read as sessions.
  std::vector<SSL_SESSION *> out;
  auto *head = reinterpret_cast<SSL_SESSION *>(&ctx->session_cache_head);
  auto *tail = reinterpret_cast<SSL_SESSION *>(&ctx->session_cache_tail);
  SSL_SESSION *prev = head;
  // An empty list has a null head rather than the tail marker, so both ends are tested for.
  for (SSL_SESSION *s = ctx->session_cache_head; s != nullptr && s != tail; s = s->next) {
    EXPECT_EQ(s->prev, prev);
    EXPECT_EQ(s->owner, ctx);
    out.push_back(s);
    prev = s;
  }
  if (!out.empty()) {
    EXPECT_EQ(ctx->session_cache_tail, out.back());
  }
  return out;
}

// Gives each test a server context with a removal callback and keeps a reference on every session
// made, so that sessions the cache has dropped can still be examined.
class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    g_removed.clear();
    SSL_CTX_sess_set_remove_cb(e.ctx, note_removed);
  }
  void TearDown() override {
    // Runs before the endpoint is destroyed, so a session still cached lives on through the
    // cache's reference until the context goes.
    for (SSL_SESSION *s : mine) SSL_SESSION_free(s);
  }
  // A session the test holds one reference on until the end.
  SSL_SESSION *make(unsigned char tag, long timeout = 300) {
    mine.push_back(session_with_id(TLS1_2_VERSION, tag, 32, timeout));
    return mine.back();
  }
  Endpoint e{tlsv1_2_server_method()};
  std::vector<SSL_SESSION *> mine;
};

TEST_F(Cache, AddTwiceHoldsOneCacheReference) {
  SSL_SESSION *s = make(1);
  EXPECT_EQ(SSL_CTX_add_session(e.ctx, s), 1);
  EXPECT_EQ(SSL_CTX_add_session(e.ctx, s), 0);
  // One reference is the test's and one the cache's; the refused second add must not leave a third
  // behind.
  EXPECT_EQ(s->references, 2);
  EXPECT_EQ(counter(e.ctx, kNumber), 1);
  EXPECT_EQ(expiry_list(e.ctx), std::vector<SSL_SESSION *>{s});
}

// Replacing is not removing: the old session leaves the table and the list and loses the cache's
// reference, but it stays resumable and the removal callback is not called.
TEST_F(Cache, SameKeyReplacesWithoutTelling) {
  SSL_SESSION *first = make(1);
  SSL_SESSION *second = make(1);
  ASSERT_EQ(SSL_CTX_add_session(e.ctx, first), 1);
  EXPECT_EQ(SSL_CTX_add_session(e.ctx, second), 1) << "a new entry";
  EXPECT_EQ(first->references, 1) << "the replaced one is released";
  EXPECT_EQ(first->not_resumable, 0);
  EXPECT_EQ(first->owner, nullptr);
  EXPECT_TRUE(g_removed.empty());
  EXPECT_EQ(expiry_list(e.ctx), std::vector<SSL_SESSION *>{second});
}

// A size of 0 sets no limit, so all five stay. With 3, the fourth and the fifth add evict one
// session each, which gives 3 held and 2 evicted.
TEST_F(Cache, SizeIsWhatItHolds) {
  struct Case {
    long size;
    long held, evicted;
  };
  // Five sessions, each expiring later than the one before.
  for (const Case &c : {Case{0, 5, 0}, Case{1, 1, 4}, Case{3, 3, 2}}) {
    SCOPED_TRACE(c.size);
    // Each row gets its own context, so the counters start from zero.
    Endpoint f(tlsv1_2_server_method());
    SSL_CTX_control(f.ctx, 42, c.size, nullptr);
    std::vector<SSL_SESSION *> added;
    for (unsigned char i = 0; i < 5; ++i) {
      // Timeouts run from 100 to 104 seconds, so the first added expires first and is the first to
      // be evicted.
      added.push_back(make(static_cast<unsigned char>(10 + i), 100 + i));
      ASSERT_EQ(SSL_CTX_add_session(f.ctx, added.back()), 1);
    }
    EXPECT_EQ(counter(f.ctx, kNumber), c.held);
    EXPECT_EQ(counter(f.ctx, kCacheFull), c.evicted);
    const std::vector<SSL_SESSION *> list = expiry_list(f.ctx);
    ASSERT_EQ(static_cast<long>(list.size()), c.held);
    EXPECT_EQ(list.front(), added.back()) << "the newest stays";
    // Evicted sessions are marked not resumable, unlike ones replaced under the same key.
    for (long i = 0; i < c.evicted; ++i) EXPECT_EQ(added[static_cast<size_t>(i)]->not_resumable, 1);
  }
}

TEST_F(Cache, ListKeepsExpiryOrderAndFollowsNewTimes) {
  SSL_SESSION *a = make(1, 200), *b = make(2, 100), *c = make(3, 300), *d = make(4, 150);
  for (SSL_SESSION *s : {a, b, c, d}) SSL_CTX_add_session(e.ctx, s);
  // Latest expiry first: 300, 200, 150, 100.
  EXPECT_EQ(expiry_list(e.ctx), (std::vector<SSL_SESSION *>{c, a, d, b}));
  // Equal expiry: the one placed last comes first.
  ASSERT_EQ(SSL_SESSION_set_timeout(b, 200), 1);
  // The sessions were made at slightly different instants, so equal timeouts alone do not make
  // equal expiries. Writing the field moves nothing in the list; the set_timeout after it
  // recomputes the expiry and places b again, now ahead of a.
  b->time = a->time;
  ASSERT_EQ(SSL_SESSION_set_timeout(b, 200), 1);
  EXPECT_EQ(expiry_list(e.ctx), (std::vector<SSL_SESSION *>{c, b, a, d}));
  ASSERT_EQ(SSL_SESSION_set_timeout(c, 1), 1);
  EXPECT_EQ(expiry_list(e.ctx), (std::vector<SSL_SESSION *>{b, a, d, c}));
}

TEST_F(Cache, UpdateTimeModeRefreshesOnAdd) {
  SSL_SESSION *s = make(1);
  // 1000 seconds after the epoch is long past, so a larger time after the add can only come from
  // the refresh.
  SSL_SESSION_set_time(s, 1000);
  SSL_CTX_control(e.ctx, 44, SSL_SESS_CACHE_SERVER | SSL_SESS_CACHE_UPDATE_TIME, nullptr);
  SSL_CTX_add_session(e.ctx, s);
  EXPECT_GT(SSL_SESSION_get_time(s), 1000);
  EXPECT_EQ(s->calc_timeout, s->time + s->timeout);
}

TEST_F(Cache, FlushTakesWhatExpiredBeforeTheTime) {
  constexpr time_t kT = 2000000000;
  SSL_SESSION *on_time = make(1), *before = make(2), *later = make(3);
  for (SSL_SESSION *s : {on_time, before, later}) {
    s->time = 0;
    // With time 0 the expiry equals the timeout, which puts the three sessions exactly at kT, one
    // nanosecond before it and one after. 2000000000 seconds make 2 * 10^18 nanoseconds, which
    // fits in 64 bits.
    s->timeout = static_cast<KRVN_TIME>(kT) * 1000000000;
  }
  before->timeout -= 1;
  later->timeout += 1;
  for (SSL_SESSION *s : {on_time, before, later}) {
    // The fields were written directly, so the stored expiry must be recomputed before the add,
    // which orders the list by it.
    ssl_session_calculate_timeout(s);
    SSL_CTX_add_session(e.ctx, s);
  }
  const uint32_t down_load = lh_SSL_SESSION_get_down_load(e.ctx->sessions);
  SSL_CTX_flush_sessions_ex(e.ctx, kT);
  // The session expiring exactly at kT stays: a flush takes those strictly earlier than its time.
  EXPECT_EQ(g_removed, std::vector<SSL_SESSION *>{before});
  EXPECT_EQ(before->not_resumable, 1);
  EXPECT_EQ(before->references, 1);
  EXPECT_EQ(expiry_list(e.ctx), (std::vector<SSL_SESSION *>{later, on_time}));

  // A time of 0 takes everything, whatever its expiry. The count of 3 shows that the session
  // flushed before is not reported again.
  SSL_CTX_flush_sessions(e.ctx, 0);
  EXPECT_EQ(g_removed.size(), 3u) << "once per session";
  EXPECT_EQ(counter(e.ctx, kNumber), 0);
  EXPECT_EQ(e.ctx->session_cache_head, nullptr);
  EXPECT_EQ(e.ctx->session_cache_tail, nullptr);
  EXPECT_EQ(on_time->references, 1);
  EXPECT_EQ(lh_SSL_SESSION_get_down_load(e.ctx->sessions), down_load) << "the table's limit is back";
}

// The result says whether the session was in the cache, but the mark and the callback do not
// depend on it: the stranger gives 0 and is still marked and reported.
TEST_F(Cache, RemovingMarksAndTellsCachedOrNot) {
  SSL_SESSION *cached = make(1), *stranger = make(2);
  SSL_CTX_add_session(e.ctx, cached);
  EXPECT_EQ(SSL_CTX_remove_session(e.ctx, stranger), 0);
  EXPECT_EQ(stranger->not_resumable, 1);
  EXPECT_EQ(SSL_CTX_remove_session(e.ctx, cached), 1);
  EXPECT_EQ(cached->references, 1);
  EXPECT_EQ(g_removed, (std::vector<SSL_SESSION *>{stranger, cached}));
  EXPECT_EQ(counter(e.ctx, kNumber), 0);
  EXPECT_TRUE(expiry_list(e.ctx).empty());
}

// The external cache: what the get-session callback hands over.
SSL_SESSION *g_offer = nullptr;
int g_copy = 1;
int g_asked = 0;
// Leaving copy at 1 asks the lookup to take its own reference. Setting it to 0 hands over the
// callback's, so one is added first; without it the lookup's caller would free the test's
// reference.
SSL_SESSION *offer(SSL *, const unsigned char *, int len, int *copy) {
  ++g_asked;
  EXPECT_EQ(len, 32);
  EXPECT_EQ(*copy, 1);
  *copy = g_copy;
  if (g_copy == 0 && g_offer != nullptr) SSL_SESSION_up_ref(g_offer);  // handed over
  return g_offer;
}

// In the mode column 2 is the server cache, 0x100 turns off the internal lookup and 0x200 the
// internal store. With 0x100 no miss is counted, and the session added beforehand still counts as
// held.
TEST_F(Cache, LookupAsksTheCallbackAfterAMiss) {
  struct Case {
    const char *what;
    uint32_t mode;
    bool cached, offered, not_resumable;
    int copy;
    bool found, from_callback;
    long misses, cb_hits, number;
  };
  const Case cases[] = {
      {"hit", 2, true, false, false, 1, true, false, 0, 0, 1},
      {"miss, nothing offered", 2, false, false, false, 1, false, true, 1, 0, 0},
      {"offered and kept by the callback", 2, false, true, false, 1, true, true, 1, 1, 1},
      {"offered and handed over", 2, false, true, false, 0, true, true, 1, 1, 1},
      {"offered, not stored", 2 | 0x200, false, true, false, 1, true, true, 1, 1, 0},
      {"not resumable, handed over: released", 2, false, true, true, 0, false, true, 1, 0, 0},
      {"no internal lookup: the table is not asked", 2 | 0x100, true, false, false, 1, false, true, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Endpoint f(tlsv1_2_server_method());
    SSL_CTX_control(f.ctx, 44, c.mode, nullptr);
    SSL_CTX_sess_set_get_cb(f.ctx, offer);
    SSL_SESSION *s = make(7);
    s->not_resumable = c.not_resumable ? 1 : 0;
    if (c.cached) SSL_CTX_add_session(f.ctx, s);
    g_offer = c.offered ? s : nullptr;
    g_copy = c.copy;
    g_asked = 0;
    // Taken after the add, so for a cached session it already includes the cache's reference.
    const int before = s->references;
    SSL_SESSION *got = lookup_sess_in_cache(f.sc, s->session_id, s->session_id_length);
    EXPECT_EQ(got, c.found ? s : nullptr);
    EXPECT_EQ(g_asked, c.from_callback ? 1 : 0);
    EXPECT_EQ(counter(f.ctx, kMisses), c.misses);
    EXPECT_EQ(counter(f.ctx, kCbHits), c.cb_hits);
    EXPECT_EQ(counter(f.ctx, kHits), 0) << "hits are the handshake's";
    EXPECT_EQ(counter(f.ctx, kNumber), c.number);
    // The caller's reference and, for a session newly stored, the cache's.
    const int stored = c.from_callback && c.found && (c.mode & 0x200) == 0 ? 1 : 0;
    // For an offered and stored session the count goes from 1 to 3, whether it was copied or
    // handed over. A handed-over session that is not resumable returns to its starting count, as
    // the lookup releases it.
    EXPECT_EQ(s->references, before + (c.found ? 1 : 0) + stored);
    SSL_SESSION_free(got);
    // Gives up the cache's reference before the next row builds another context.
    SSL_CTX_flush_sessions(f.ctx, 0);
  }
  // Ids have at most 32 bytes, so 33 must be refused on length alone: session_id has no 33rd byte
  // to compare.
  EXPECT_EQ(lookup_sess_in_cache(e.sc, mine[0]->session_id, 33), nullptr) << "longer than an id";
  EXPECT_EQ(SSL_has_matching_session_id(e.ssl, mine[0]->session_id, 33), 0);
}

}  // namespace
