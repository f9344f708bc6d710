// Two tasks on one context's cache at the same moment: each adds its own
// sessions, looks up its own and the other's, removes some and flushes
// the cache, while the other does the same. The table, the list and every
// reference count must come out as if the calls had taken turns.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ssl/sess/sess_fixture.h"
#include "tests/support/tasks_at_once.h"

namespace {

constexpr int kTasks = 2;
constexpr int kPerTask = 64;
constexpr int kRounds = 20;

TEST(CacheTasks, AddLookUpAndFlushTogether) {
  qtest::Endpoint e(tlsv1_2_server_method());
  SSL_CTX_control(e.ctx, 42, kPerTask, nullptr);  // evictions too
  std::vector<SSL_SESSION *> sessions[kTasks];
  for (int t = 0; t < kTasks; ++t)
    for (int i = 0; i < kPerTask; ++i) {
      SSL_SESSION *s = qtest::session_with_id(TLS1_2_VERSION, static_cast<unsigned char>(t * kPerTask + i));
      ASSERT_NE(s, nullptr);
      sessions[t].push_back(s);
    }
  // A lookup needs a connection of its own per task.
  SSL *lookers[kTasks];
  for (SSL *&l : lookers) l = SSL_new(e.ctx);

  qtest::run_tasks_at_once(kTasks, [&](int t) {
    SSL_CONNECTION *sc = qtest::conn(lookers[t]);
    const std::vector<SSL_SESSION *> &other = sessions[1 - t];
    for (int round = 0; round < kRounds; ++round) {
      for (SSL_SESSION *s : sessions[t]) SSL_CTX_add_session(e.ctx, s);
      for (int i = 0; i < kPerTask; ++i) {
        SSL_SESSION_free(lookup_sess_in_cache(sc, sessions[t][i]->session_id, 32));
        SSL_SESSION_free(lookup_sess_in_cache(sc, other[i]->session_id, 32));
        if (i % 8 == 0) SSL_CTX_remove_session(e.ctx, sessions[t][i]);
        if (i % 16 == 0) SSL_SESSION_set_timeout(sessions[t][i], 100 + round);
      }
      if (round % 4 == t) SSL_CTX_flush_sessions_ex(e.ctx, 0);
    }
  });

  EXPECT_LE(SSL_CTX_control(e.ctx, 20, 0, nullptr), kPerTask);
  SSL_CTX_flush_sessions(e.ctx, 0);
  EXPECT_EQ(SSL_CTX_control(e.ctx, 20, 0, nullptr), 0);
  for (SSL *l : lookers) SSL_free(l);
  for (auto &list : sessions)
    for (SSL_SESSION *s : list) {
      EXPECT_EQ(s->references, 1) << "only the test's own reference is left";
      EXPECT_EQ(s->owner, nullptr);
      SSL_SESSION_free(s);
    }
}

}  // namespace
