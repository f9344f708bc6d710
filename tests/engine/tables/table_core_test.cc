// The tables' generic mechanism over stand-in engines whose reference
// operations count what the table takes and drops.
#include <gtest/gtest.h>

#include <vector>

#include "crypto/engine/eng_table.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"

namespace {

using namespace krvn::engine;

// Stands in for an engine: the count goes up with each reference taken and down with each one
// dropped.
struct Fake {
  int funct = 0;
  bool refuses = false;  // initialisation fails
};

// The table gets a Fake under the type of an engine. This holds only while the table does no more
// than compare these pointers and hand them back to the operations in kRefs.
ENGINE *E(Fake &f) { return reinterpret_cast<ENGINE *>(&f); }
Fake &F(const ENGINE *e) { return *reinterpret_cast<Fake *>(const_cast<ENGINE *>(e)); }

// Shared by all tests in the process, so a test compares it with the value it had at its start.
int cleanups_added = 0;
bool cleanup_add_fails = false;

// The operations take a reference, drop one, list a clean-up and tell whether an engine is in use.
// A refusing engine also raises an error, so that tests can see whether the table hides it.
const TableRefs kRefs = {
    [](ENGINE *e) {
      if (F(e).refuses) {
        ERR_raise(ERR_LIB_ENGINE, ENGINE_R_INIT_FAILED);
        return 0;
      }
      return ++F(e).funct, 1;
    },
    [](ENGINE *e, int) { return --F(e).funct, 1; },
    [](void (*)(void)) { return cleanup_add_fails ? 0 : (++cleanups_added, 1); },
    [](const ENGINE *e) { return F(e).funct > 0 ? 1 : 0; },
};

void no_cleanup() {}

class TableCore : public ::testing::Test {
 protected:
  // Cleaning up must drop what the table holds and null the pointer. A test has to drop the
  // engines it selected itself, or the counts checked here stay above 0.
  void TearDown() override {
    table_cleanup(&table, kRefs);
    EXPECT_EQ(table, nullptr);
    for (Fake *f : {&a, &b}) EXPECT_EQ(f->funct, 0) << "a reference the table took was not dropped";
    ERR_clear_error();
  }
  int reg(Fake &f, std::vector<int> nids, int setdefault = 0) {
    return table_register(&table, kRefs, no_cleanup, E(f), nids.data(), static_cast<int>(nids.size()), setdefault);
  }
  // The pile of nid as (engines in order, default).
  std::pair<std::vector<ENGINE *>, ENGINE *> pile(int nid) {
    struct Out {
      int nid;
      std::pair<std::vector<ENGINE *>, ENGINE *> got;
    } out{nid, {}};
    // The callback has to be a plain function pointer and cannot capture, so the wanted identifier
    // and the result travel through the argument. An identifier without a pile gives an empty list
    // and a null default.
    table_doall(
        table,
        [](int n, KORVANE_STACK *engines, ENGINE *def, void *arg) {
          auto *o = static_cast<Out *>(arg);
          if (n != o->nid) return;
          for (int i = 0; i < KORVANE_sk_num(engines); i++)
            o->got.first.push_back(static_cast<ENGINE *>(KORVANE_sk_value(engines, i)));
          o->got.second = def;
        },
        &out);
    return out.got;
  }
  ENGINE *select(int nid, unsigned flags = 0) { return table_select(table, kRefs, nid, flags); }
  void drop(ENGINE *e) { kRefs.finish(e, 1); }

  EngineTable *table = nullptr;
  Fake a, b;
};

TEST_F(TableCore, RegisteringAgainMovesTheEngineToTheEnd) {
  const int before = cleanups_added;
  ASSERT_EQ(reg(a, {5, 97}), 1);
  ASSERT_EQ(reg(b, {5}), 1);
  // Pile 5 was a, b. Registering a again takes it out and appends it, giving b, a, while pile 97
  // is left as it was.
  ASSERT_EQ(reg(a, {5}), 1);
  EXPECT_EQ(cleanups_added, before + 1) << "the clean-up goes in once, with the table";
  EXPECT_EQ(pile(5).first, (std::vector<ENGINE *>{E(b), E(a)}));
  EXPECT_EQ(pile(97).first, (std::vector<ENGINE *>{E(a)}));
  EXPECT_EQ(pile(5).second, nullptr);
}

TEST_F(TableCore, TheDefaultComesWithOneMoreReferenceEachTime) {
  ASSERT_EQ(reg(b, {5}), 1);
  ASSERT_EQ(reg(a, {5}, 1), 1);
  EXPECT_EQ(a.funct, 1) << "the pile holds one";
  EXPECT_EQ(select(5), E(a));
  EXPECT_EQ(select(5), E(a));
  // One reference is the pile's and two went to the callers.
  EXPECT_EQ(a.funct, 3);
  EXPECT_EQ(b.funct, 0);
  drop(E(a));
  drop(E(a));
  // A new default replaces the old one and drops its reference.
  ASSERT_EQ(reg(b, {5}, 1), 1);
  EXPECT_EQ(a.funct, 0);
  EXPECT_EQ(pile(5).second, E(b));
}

TEST_F(TableCore, AnEngineThatFailsToInitialiseIsSkippedWithoutError) {
  a.refuses = true;
  ASSERT_EQ(reg(a, {5}), 1);
  ASSERT_EQ(reg(b, {5}), 1);
  ERR_clear_error();
  // The first engine, a, refuses, so b is taken and becomes the pile's default. The error a raised
  // on the way must be gone.
  ENGINE *got = select(5);
  EXPECT_EQ(got, E(b));
  EXPECT_EQ(pile(5).second, E(b));
  EXPECT_EQ(b.funct, 2) << "one for the caller, one for the pile";
  EXPECT_EQ(ERR_peek_error(), 0u);
  drop(got);
}

TEST_F(TableCore, NoInitLeavesUninitialisedEnginesAloneUntilTheListChanges) {
  ASSERT_EQ(reg(a, {5}), 1);
  EXPECT_EQ(select(5, kTableFlagNoInit), nullptr);
  EXPECT_EQ(a.funct, 0);
  // The pile is up to date now: even without the flag it is not retried.
  EXPECT_EQ(select(5), nullptr);
  // A change to the list makes the pile worth searching again, and the search starts at the front,
  // so a wins although b was the one added.
  ASSERT_EQ(reg(b, {5}), 1);
  ENGINE *got = select(5);
  EXPECT_EQ(got, E(a));
  drop(got);
  // An engine already in use is taken under the flag as well.
  ASSERT_EQ(reg(b, {97}), 1);
  // Initialised by hand, b counts as in use. The selection adds one reference for the caller and
  // one for the pile, so both the selected and the manual one are dropped below.
  kRefs.init(E(b));
  got = select(97, kTableFlagNoInit);
  EXPECT_EQ(got, E(b));
  drop(got);
  drop(E(b));
  EXPECT_EQ(select(4), nullptr) << "no pile";
}

TEST_F(TableCore, UnregisteringDropsTheDefaultAndLeavesThePile) {
  ASSERT_EQ(reg(a, {5, 97}, 1), 1);
  // The engine is the default of two piles and each holds its own reference.
  EXPECT_EQ(a.funct, 2);
  table_unregister(table, kRefs, E(a));
  EXPECT_EQ(a.funct, 0);
  EXPECT_EQ(pile(5).first, std::vector<ENGINE *>{});
  EXPECT_EQ(pile(5).second, nullptr);
  EXPECT_EQ(select(5), nullptr);
  // A table that was never created is accepted, and nothing happens.
  table_unregister(nullptr, kRefs, E(a));
}

TEST_F(TableCore, FailuresOfRegistration) {
  a.refuses = true;
  EXPECT_EQ(reg(a, {5}, 1), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ENGINE_R_INIT_FAILED);
  EXPECT_EQ(pile(5).first, (std::vector<ENGINE *>{E(a)})) << "the list keeps what was done";
  // The table has to go first: the clean-up is listed only when a table is created, so the failure
  // below needs a fresh one.
  table_cleanup(&table, kRefs);
  cleanup_add_fails = true;
  EXPECT_EQ(reg(b, {5}), 0);
  cleanup_add_fails = false;
  EXPECT_EQ(table, nullptr) << "a table whose clean-up could not be listed is not kept";
}

}  // namespace
