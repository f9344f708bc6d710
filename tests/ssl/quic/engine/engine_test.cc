// The engine over stand-in ports (the test defines the port's constructor
// and tick): its arguments and clock, its one port, and its tick, which
// joins the ports' wishes and deadlines or, inhibited, reports none.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "include/internal/quic_dlist.h"
#include "include/internal/quic_engine.h"
#include "tests/runtime/runtime_fixture.h"

namespace {

// A port that reports a fixed wish and counts its ticks.
struct StandInPort : QUIC_PORT {
  QUIC_PORT_ARGS args{};
  QUIC_TICK_RESULT wish{};
  int ticks = 0;
  // Starts as a value no test passes, so a tick that never came cannot look like one with flags 0
  // or 1.
  uint32_t flags = ~0u;
};
// Owns the ports, in order of creation, for the constructor below and for the tests. They are held
// by pointer so that their addresses, which the engine's list links to, survive the vector's
// growth. The vector outlives a test, so each one has to start by clearing it.
std::vector<std::unique_ptr<StandInPort>> &ports() {
  static std::vector<std::unique_ptr<StandInPort>> p;
  return p;
}

}  // namespace

// Takes the place of the library's constructor at link time. Putting the port on the engine's list
// is what lets the tick find it; the arguments are copied so that a test can inspect them after
// the call.
QUIC_PORT *krvn_quic_port_new(const QUIC_PORT_ARGS *args) {
  ports().push_back(std::make_unique<StandInPort>());
  StandInPort *p = ports().back().get();
  p->engine = args->engine;
  p->next = p->prev = nullptr;
  p->args = *args;
  krvn_quic_dlist_push_tail(&args->engine->port_list, static_cast<QUIC_PORT *>(p));
  return p;
}

void krvn_quic_port_subtick(QUIC_PORT *port, QUIC_TICK_RESULT *res, uint32_t flags) {
  auto *p = static_cast<StandInPort *>(port);
  // Each port must get an empty result of its own; were the joined one passed in, an earlier
  // port's wish would show up here.
  EXPECT_EQ(res->net_read_desired | res->net_write_desired, 0);
  EXPECT_EQ(res->tick_deadline, 0u);
  p->ticks++;
  p->flags = flags;
  *res = p->wish;
}

namespace {

KRVN_TIME test_clock(void *arg) { return *static_cast<KRVN_TIME *>(arg) + 5; }

// The system clock needs a registered task.
class QuicEngine : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ports().clear();
    mutex_ = krvn_crypto_mutex_new();
    ASSERT_NE(mutex_, nullptr);
  }
  void TearDown() override {
    // Engines go first: they were given the mutex and have the ports on their lists.
    for (QUIC_ENGINE *e : engines_) krvn_quic_engine_free(e);
    ports().clear();
    krvn_crypto_mutex_free(&mutex_);
    RuntimeTest::TearDown();
  }
  QUIC_ENGINE *make(KRVN_TIME (*clock)(void *) = nullptr) {
    // With a null clock the engine tells the system's time, and clock_base_ has no effect.
    const QUIC_ENGINE_ARGS args{nullptr, "provider=default", mutex_, clock, &clock_base_};
    QUIC_ENGINE *e = krvn_quic_engine_new(&args);
    EXPECT_NE(e, nullptr);
    engines_.push_back(e);
    return e;
  }
  // A tick as the reactor runs it; its result.
  static QUIC_TICK_RESULT tick(QUIC_ENGINE *e, uint32_t flags = 0) {
    QUIC_REACTOR *r = krvn_quic_engine_get0_reactor(e);
    krvn_quic_reactor_tick(r, flags);
    return {static_cast<unsigned char>(krvn_quic_reactor_net_read_desired(r)),
            static_cast<unsigned char>(krvn_quic_reactor_net_write_desired(r)), krvn_quic_reactor_get_tick_deadline(r)};
  }

  CRYPTO_MUTEX *mutex_ = nullptr;
  KRVN_TIME clock_base_ = 1000;
  std::vector<QUIC_ENGINE *> engines_;
};

TEST_F(QuicEngine, KeepsItsArgumentsAndTellsTimeByItsClockOrTheSystems) {
  QUIC_ENGINE *e = make(test_clock);
  EXPECT_EQ(krvn_quic_engine_get0_mutex(e), mutex_);
  EXPECT_STREQ(e->args.propq, "provider=default");
  EXPECT_EQ(krvn_quic_engine_get_time(e), 1005u);
  clock_base_ = 7;
  EXPECT_EQ(krvn_quic_engine_get_time(e), 12u);
  // A new engine has ticked at no time yet: its first deadline is now.
  EXPECT_EQ(krvn_quic_reactor_get_tick_deadline(krvn_quic_engine_get0_reactor(e)), 0u);

  QUIC_ENGINE *system = make();
  // The engine's reading is bracketed by two direct ones, which holds however long the test is
  // delayed between them.
  const KRVN_TIME before = krvn_time_now();
  const KRVN_TIME t = krvn_quic_engine_get_time(system);
  EXPECT_NE(before, 0u);
  EXPECT_GE(t, before);
  EXPECT_LE(t, krvn_time_now());
  krvn_quic_engine_free(nullptr);
}

TEST_F(QuicEngine, MakesOnePortWithItselfFilledIn) {
  QUIC_ENGINE *e = make();
  SSL_CTX *ctx = reinterpret_cast<SSL_CTX *>(&clock_base_);  // only passed on
  // The engine is left null for create_port to fill in, which it does on a copy.
  const QUIC_PORT_ARGS args{nullptr, ctx, KRVN_QUIC_PORT_FLAG_MULTI_CONN};
  QUIC_PORT *port = krvn_quic_engine_create_port(e, &args);
  ASSERT_NE(port, nullptr);
  const StandInPort &p = *ports().at(0);
  EXPECT_EQ(p.args.engine, e);
  EXPECT_EQ(p.args.channel_ctx, ctx);
  EXPECT_EQ(p.args.flags, KRVN_QUIC_PORT_FLAG_MULTI_CONN);
  EXPECT_EQ(e->port_list.head, port);
  EXPECT_EQ(args.engine, nullptr);  // the caller's arguments stay

  EXPECT_EQ(krvn_quic_engine_create_port(e, &args), nullptr);
  EXPECT_EQ(ports().size(), 1u);

  // Arguments that already name an engine are refused. Both engines here are new, so the refusal
  // cannot come from the limit of one port.
  const QUIC_PORT_ARGS named{make(), ctx, 0};
  EXPECT_EQ(krvn_quic_engine_create_port(make(), &named), nullptr);
  EXPECT_EQ(ports().size(), 1u);
}

TEST_F(QuicEngine, ATickJoinsThePortsWishesAndKeepsTheEarliestDeadline) {
  QUIC_ENGINE *e = make();
  const QUIC_PORT_ARGS args{nullptr, nullptr, 0};
  ASSERT_NE(krvn_quic_engine_create_port(e, &args), nullptr);
  EXPECT_EQ(tick(e).tick_deadline, 0u);  // the port's wish as it stands: nothing, now
  // A second port on the list, as a port made another way would be.
  const QUIC_PORT_ARGS second{e, nullptr, 0};
  ASSERT_NE(krvn_quic_port_new(&second), nullptr);
  StandInPort &a = *ports().at(0), &b = *ports().at(1);

  const KRVN_TIME never = krvn_time_infinite();
  // Wishes are OR-ed and the smaller deadline wins: {1, 0, 900} with {0, 1, 400} gives {1, 1,
  // 400}. With both ports at never the result stays infinite, so joining cannot start from a
  // deadline of 0.
  const struct {
    QUIC_TICK_RESULT a, b, joined;
  } rows[] = {
      {{0, 0, never}, {0, 0, never}, {0, 0, never}},
      {{1, 0, 500}, {0, 0, never}, {1, 0, 500}},
      {{0, 0, never}, {0, 1, 300}, {0, 1, 300}},
      {{1, 0, 900}, {0, 1, 400}, {1, 1, 400}},
      {{1, 1, 100}, {1, 1, 200}, {1, 1, 100}},
  };
  for (const auto &row : rows) {
    a.wish = row.a;
    b.wish = row.b;
    const QUIC_TICK_RESULT r = tick(e, 1);
    EXPECT_EQ(r.net_read_desired, row.joined.net_read_desired);
    EXPECT_EQ(r.net_write_desired, row.joined.net_write_desired);
    EXPECT_EQ(r.tick_deadline, row.joined.tick_deadline);
  }
  // One tick came before the second port existed, then one for each of the five rows; the second
  // port missed the first.
  EXPECT_EQ(a.ticks, 6);
  EXPECT_EQ(b.ticks, 5);
  EXPECT_EQ(a.flags, 1u);
  EXPECT_EQ(b.flags, 1u);
}

TEST_F(QuicEngine, AnInhibitedTickReportsNothingAndTicksNoPort) {
  QUIC_ENGINE *e = make();
  const QUIC_PORT_ARGS args{nullptr, nullptr, 0};
  ASSERT_NE(krvn_quic_engine_create_port(e, &args), nullptr);
  StandInPort &p = *ports().at(0);
  p.wish = {1, 1, 42};
  krvn_quic_engine_set_inhibit_tick(e, 1);
  const QUIC_TICK_RESULT r = tick(e);
  EXPECT_EQ(r.net_read_desired, 0);
  EXPECT_EQ(r.net_write_desired, 0);
  // Infinite, not 0: a deadline of 0 is already due and would ask for another tick at once.
  EXPECT_TRUE(krvn_time_is_infinite(r.tick_deadline));
  EXPECT_EQ(p.ticks, 0);

  // Inhibiting is not final: the next tick reaches the port again and reports its deadline of 42.
  krvn_quic_engine_set_inhibit_tick(e, 0);
  EXPECT_EQ(tick(e).tick_deadline, 42u);
  EXPECT_EQ(p.ticks, 1);
}

}  // namespace
