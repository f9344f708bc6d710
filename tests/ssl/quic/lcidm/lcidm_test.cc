// The local connection-ID manager: IDs numbered as NEW_CONNECTION_ID frames
// number them, the client's original destination ID, retirement on the
// peer's request, removal, the tables' hash, and failures of the random
// generator and of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "include/internal/quic_lcidm.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/fresh_opener.h"

namespace {

// Drives one manager of local connection IDs on behalf of several connections, each known to it by
// an opaque owner pointer. The fixture makes a manager of 8-byte IDs for each of its tests, and
// the tests read the tables back after a change through lookups, written as short text such as
// "a:1", and through the count of a connection's IDs. Refused calls are checked as closely as
// successful ones, since they must leave numbering and tables alone. The hash and comparison are
// called directly, and the last test repeats operations while allocations fail.
constexpr size_t kLen = 8;

// The length is recorded whole even when the bytes do not fit the array, where copying stops. That
// is how a test makes an ID that claims 21 bytes.
QUIC_CONN_ID cid_of(const std::vector<unsigned char> &b) {
  QUIC_CONN_ID c{};
  c.id_len = static_cast<uint8_t>(b.size());
  for (size_t i = 0; i < b.size() && i < sizeof c.id; ++i) c.id[i] = b[i];
  return c;
}

QUIC_CONN_ID cid_n(size_t len, unsigned char fill) { return cid_of(std::vector<unsigned char>(len, fill)); }

// Only for IDs whose length fits the array, as it reads that many bytes of each. Two empty IDs are
// the same.
bool same(const QUIC_CONN_ID &a, const QUIC_CONN_ID &b) {
  return a.id_len == b.id_len && std::equal(a.id, a.id + a.id_len, b.id);
}

class LcidmTest : public ::testing::Test {
 protected:
  // When creation fails the test's body is skipped but TearDown still runs, with a null manager,
  // which the free function accepts.
  void SetUp() override { ASSERT_NE(lcidm_ = krvn_quic_lcidm_new(nullptr, kLen), nullptr); }
  void TearDown() override { krvn_quic_lcidm_free(lcidm_); }

  // The sequence number and owner the manager gives for an ID, or "none".
  std::string lookup(const QUIC_CONN_ID &c) {
    uint64_t seq = 0;
    void *o = nullptr;
    if (!krvn_quic_lcidm_lookup(lcidm_, &c, &seq, &o)) return "none";
    // Both outputs are optional, and leaving them out must not change the answer.
    EXPECT_EQ(krvn_quic_lcidm_lookup(lcidm_, &c, nullptr, nullptr), 1);
    const std::string who = o == a_ ? "a" : o == b_ ? "b" : "?";
    // The ODCID has no sequence number of its own and comes back with UINT64_MAX. So number 1 of
    // the first owner reads "a:1", and its ODCID "a:odcid".
    return who + ":" + (seq == UINT64_MAX ? std::string("odcid") : std::to_string(seq));
  }

  // The initial ID and two issued ones, numbered 0, 1 and 2.
  std::vector<QUIC_CONN_ID> three_ids(void *owner) {
    // The owner must have no numbered IDs yet: the initial ID takes 0, so the loop's index is also
    // the number expected of each issued one.
    std::vector<QUIC_CONN_ID> ids(3);
    EXPECT_EQ(krvn_quic_lcidm_new_initial_cid(lcidm_, owner, &ids[0]), 1);
    for (size_t i = 1; i < 3; ++i) {
      KRVN_QUIC_FRAME_NEW_CONN_ID f{};
      EXPECT_EQ(krvn_quic_lcidm_issue_cid(lcidm_, owner, &f), 1);
      EXPECT_EQ(f.seq_num, i);
      ids[i] = f.conn_id;
    }
    return ids;
  }

  QUIC_LCIDM *lcidm_ = nullptr;
  // Only the addresses of these two bytes matter: they stand for two connections.
  char owners_[2] = {};
  void *a_ = &owners_[0], *b_ = &owners_[1];
};

TEST(LcidmNew, LengthAtMostTwenty) {
  // 21 is the first length refused; 0 and 20, the two ends of the range, are accepted below.
  EXPECT_EQ(krvn_quic_lcidm_new(nullptr, 21), nullptr);
  for (size_t len : {size_t{0}, size_t{20}}) {
    QUIC_LCIDM *m = krvn_quic_lcidm_new(nullptr, len);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(krvn_quic_lcidm_get_cid_len(m), len);
    krvn_quic_lcidm_free(m);
  }
  krvn_quic_lcidm_free(nullptr);
}

TEST_F(LcidmTest, InitialThenIssuedIdsAreNumbered) {
  QUIC_CONN_ID initial{};
  ASSERT_EQ(krvn_quic_lcidm_new_initial_cid(lcidm_, a_, &initial), 1);
  EXPECT_EQ(initial.id_len, kLen);
  QUIC_CONN_ID again{};
  EXPECT_EQ(krvn_quic_lcidm_new_initial_cid(lcidm_, a_, &again), 0) << "a second initial ID";
  std::vector<QUIC_CONN_ID> issued;
  for (uint64_t want : {1, 2}) {
    KRVN_QUIC_FRAME_NEW_CONN_ID f{};
    // Values that the manager must overwrite, so that a field left untouched would show.
    f.seq_num = 99;
    f.retire_prior_to = 77;
    ASSERT_EQ(krvn_quic_lcidm_issue_cid(lcidm_, a_, &f), 1);
    EXPECT_EQ(f.seq_num, want);
    EXPECT_EQ(f.retire_prior_to, 0u);
    EXPECT_EQ(f.conn_id.id_len, kLen);
    issued.push_back(f.conn_id);
  }
  EXPECT_FALSE(same(issued[0], issued[1]) || same(initial, issued[0]));
  EXPECT_EQ(lookup(initial), "a:0");
  EXPECT_EQ(lookup(issued[0]), "a:1");
  EXPECT_EQ(lookup(issued[1]), "a:2");
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, a_), 3u);
  // A connection that was issued IDs first gets no initial one.
  KRVN_QUIC_FRAME_NEW_CONN_ID f{};
  ASSERT_EQ(krvn_quic_lcidm_issue_cid(lcidm_, b_, &f), 1);
  EXPECT_EQ(f.seq_num, 0u);
  // The issued ID already took number 0, which an initial ID would need.
  EXPECT_EQ(krvn_quic_lcidm_new_initial_cid(lcidm_, b_, &again), 0);
}

TEST_F(LcidmTest, OriginalDestinationIdOncePerConnection) {
  // The other connection's initial ID, a valid 8 bytes long, so its row is refused for being taken
  // and not for its length.
  const QUIC_CONN_ID initial_b = three_ids(b_)[0];
  struct Row {
    const char *name;
    QUIC_CONN_ID odcid;
    int result;
  };
  const Row refused[] = {
      {"7 bytes", cid_n(7, 0x11), 0},
      {"21 bytes", cid_n(21, 0x11), 0},
      {"already another connection's ID", initial_b, 0},
  };
  // QUIC has a client choose at least 8 bytes for its first destination ID and allows 20 at most,
  // so 7 and 21 fall just outside. These refusals come first: the success after them shows that
  // they did not use up the connection's one ODCID.
  for (const Row &r : refused) EXPECT_EQ(krvn_quic_lcidm_add_odcid(lcidm_, a_, &r.odcid), r.result) << r.name;
  EXPECT_EQ(krvn_quic_lcidm_add_odcid(lcidm_, a_, nullptr), 0);
  const QUIC_CONN_ID odcid = cid_n(8, 0x22), other = cid_n(20, 0x33);
  ASSERT_EQ(krvn_quic_lcidm_add_odcid(lcidm_, a_, &odcid), 1);
  EXPECT_EQ(lookup(odcid), "a:odcid");
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, a_), 1u);
  EXPECT_EQ(krvn_quic_lcidm_add_odcid(lcidm_, a_, &other), 0) << "a second ODCID";
  EXPECT_EQ(krvn_quic_lcidm_drop_odcid(lcidm_, a_), 1);
  EXPECT_EQ(lookup(odcid), "none");
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, a_), 0u);
  EXPECT_EQ(krvn_quic_lcidm_drop_odcid(lcidm_, a_), 0);
  // Dropping the ODCID does not make room for another, nor for the same one again: a connection
  // gets one in its life.
  EXPECT_EQ(krvn_quic_lcidm_add_odcid(lcidm_, a_, &other), 0) << "after the drop";
  EXPECT_EQ(krvn_quic_lcidm_add_odcid(lcidm_, a_, &odcid), 0) << "the same one after the drop";
}

// The ODCID removed as an ID is no longer the connection's to drop.
TEST_F(LcidmTest, OriginalDestinationIdRemovedById) {
  const QUIC_CONN_ID odcid = cid_n(12, 0x44);
  ASSERT_EQ(krvn_quic_lcidm_add_odcid(lcidm_, a_, &odcid), 1);
  EXPECT_EQ(krvn_quic_lcidm_remove_cid(lcidm_, &odcid), 1);
  // The removal by ID also cleared the connection's hold on it, so the drop finds nothing and
  // returns 0.
  EXPECT_EQ(krvn_quic_lcidm_drop_odcid(lcidm_, a_), 0);
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, a_), 0u);
}

TEST_F(LcidmTest, RetireBelowOneAtATimeLowestFirst) {
  const std::vector<QUIC_CONN_ID> ids = three_ids(a_);
  const QUIC_CONN_ID odcid = cid_n(8, 0x55);
  ASSERT_EQ(krvn_quic_lcidm_add_odcid(lcidm_, a_, &odcid), 1);
  struct Row {
    int did_retire;
    uint64_t seq;
  };
  // With IDs 0, 1 and 2 and a bound of 2, the first call retires 0 and the second 1. The bound is
  // exclusive, so the later calls succeed but retire nothing.
  const Row rows[] = {{1, 0}, {1, 1}, {0, 0}, {0, 0}};
  for (const Row &r : rows) {
    QUIC_CONN_ID retired{};
    uint64_t seq = 0;
    // Neither 0 nor 1, so an output that was never written fails the comparison.
    int did = -1;
    ASSERT_EQ(krvn_quic_lcidm_retire_below(lcidm_, a_, 2, nullptr, &retired, &seq, &did), 1);
    EXPECT_EQ(did, r.did_retire);
    if (r.did_retire) {
      EXPECT_EQ(seq, r.seq);
      EXPECT_TRUE(same(retired, ids[r.seq]));
      EXPECT_EQ(lookup(ids[r.seq]), "none");
    }
  }
  EXPECT_EQ(lookup(ids[2]), "a:2");
  EXPECT_EQ(lookup(odcid), "a:odcid") << "the ODCID is never retired";
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, a_), 2u);
  int did = -1;
  // ID 2 is the only numbered one left, and the largest bound takes it. The outputs for the ID and
  // its number may be null, but the did-retire output may not, as the next call shows.
  EXPECT_EQ(krvn_quic_lcidm_retire_below(lcidm_, a_, UINT64_MAX, nullptr, nullptr, nullptr, &did), 1);
  EXPECT_EQ(did, 1);
  EXPECT_EQ(krvn_quic_lcidm_retire_below(lcidm_, a_, 2, nullptr, nullptr, nullptr, nullptr), 0)
      << "without the did-retire output";
  EXPECT_EQ(krvn_quic_lcidm_retire_below(lcidm_, b_, 5, nullptr, nullptr, nullptr, &did), 1);
  EXPECT_EQ(did, 0) << "an unknown connection";
}

TEST_F(LcidmTest, RetiringTheIdThatCarriedTheRequestIsRefused) {
  const std::vector<QUIC_CONN_ID> ids = three_ids(a_);
  int did = -1;
  // The lowest ID below 3 is number 0, the one the request came on. QUIC forbids a peer to retire
  // the ID its own packet was sent to, so the call fails, reports nothing retired and keeps all
  // three.
  EXPECT_EQ(krvn_quic_lcidm_retire_below(lcidm_, a_, 3, &ids[0], nullptr, nullptr, &did), 0);
  EXPECT_EQ(did, 0);
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, a_), 3u);
  EXPECT_EQ(lookup(ids[0]), "a:0");
  // Carried by a later ID, the lowest goes.
  EXPECT_EQ(krvn_quic_lcidm_retire_below(lcidm_, a_, 3, &ids[2], nullptr, nullptr, &did), 1);
  EXPECT_EQ(did, 1);
  EXPECT_EQ(lookup(ids[0]), "none");
}

TEST_F(LcidmTest, RemovingConnectionsAndIds) {
  // Both connections have IDs numbered 0 to 2, as numbering is kept per connection; removing one
  // must not touch the other's equal numbers.
  const std::vector<QUIC_CONN_ID> ids_a = three_ids(a_), ids_b = three_ids(b_);
  ASSERT_EQ(krvn_quic_lcidm_remove_conn(lcidm_, a_), 1);
  for (const QUIC_CONN_ID &c : ids_a) EXPECT_EQ(lookup(c), "none");
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, a_), 0u);
  EXPECT_EQ(krvn_quic_lcidm_remove_conn(lcidm_, a_), 0);
  EXPECT_EQ(lookup(ids_b[1]), "b:1");

  EXPECT_EQ(krvn_quic_lcidm_remove_cid(lcidm_, &ids_b[1]), 1);
  // The ID is already gone, so a second removal reports 0.
  EXPECT_EQ(krvn_quic_lcidm_remove_cid(lcidm_, &ids_b[1]), 0);
  EXPECT_EQ(lookup(ids_b[1]), "none");
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, b_), 2u);
  // Over-long and null IDs are turned away by removal and lookup alike.
  const QUIC_CONN_ID too_long = cid_n(21, 0);
  EXPECT_EQ(krvn_quic_lcidm_remove_cid(lcidm_, &too_long), 0);
  EXPECT_EQ(krvn_quic_lcidm_remove_cid(lcidm_, nullptr), 0);
  EXPECT_EQ(krvn_quic_lcidm_lookup(lcidm_, &too_long, nullptr, nullptr), 0);
  EXPECT_EQ(krvn_quic_lcidm_lookup(lcidm_, nullptr, nullptr, nullptr), 0);
}

TEST_F(LcidmTest, CallerChosenIds) {
  // The manager's length of 8 binds only the IDs it generates: a caller may add one of 4 bytes or
  // an empty one, up to 20.
  const QUIC_CONN_ID mine = cid_n(4, 0x66), empty = cid_n(0, 0), too_long = cid_n(21, 0x66);
  ASSERT_EQ(krvn_quic_lcidm_add_cid(lcidm_, a_, &mine, 5), 1);
  EXPECT_EQ(lookup(mine), "a:5");
  // An ID belongs to one connection at most, or a lookup could not name its owner.
  EXPECT_EQ(krvn_quic_lcidm_add_cid(lcidm_, b_, &mine, 6), 0) << "known";
  EXPECT_EQ(krvn_quic_lcidm_add_cid(lcidm_, a_, &too_long, 6), 0);
  EXPECT_EQ(krvn_quic_lcidm_add_cid(lcidm_, a_, nullptr, 6), 0);
  ASSERT_EQ(krvn_quic_lcidm_add_cid(lcidm_, a_, &empty, 6), 1);
  EXPECT_EQ(lookup(empty), "a:6");
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, a_), 2u);
  // The connection's own numbering has not moved.
  QUIC_CONN_ID initial{};
  ASSERT_EQ(krvn_quic_lcidm_new_initial_cid(lcidm_, a_, &initial), 1);
  EXPECT_EQ(lookup(initial), "a:0");
}

TEST(LcidHash, ByteByByte) {
  struct Row {
    std::vector<unsigned char> id;
    uint32_t hash;
  };
  // The expected values are the bytes XORed together by position modulo 4, the first in the lowest
  // bits. For 01 02 03 04 05 the fifth byte meets the first, 01 ^ 05 = 04, giving 0x04030204. In
  // the fifth row the two 0x80 bytes cancel, and in the last an odd five copies of 0xa5 leave 0xa5
  // in each place.
  const Row rows[] = {
      {{}, 0},
      {{0x01, 0x02, 0x03, 0x04, 0x05}, 0x04030204},
      {{0x01, 0x02, 0x03, 0x04}, 0x04030201},
      {{0xff}, 0x000000ff},
      {{0x80, 0, 0, 0, 0x80, 0, 0, 0x01}, 0x01000000},
      {std::vector<unsigned char>(20, 0xa5), 0xa5a5a5a5},
  };
  for (const Row &r : rows) {
    QUIC_LCID l{};
    l.cid = cid_of(r.id);
    EXPECT_EQ(lcid_hash(&l), r.hash) << r.id.size() << " bytes";
  }
  QUIC_LCID a{}, b{};
  a.cid = b.cid = cid_n(21, 1);
  EXPECT_NE(lcid_compare(&a, &b), 0) << "longer than 20 is never equal";
  a.cid = cid_n(3, 1);
  b.cid = cid_n(4, 1);
  // The shorter ID is a prefix of the longer, so only the length tells them apart.
  EXPECT_NE(lcid_compare(&a, &b), 0);
  b.cid = cid_n(3, 1);
  EXPECT_EQ(lcid_compare(&a, &b), 0);
}

// Eight random IDs that are all taken fail the issue; so does a generator
// that fails.
TEST_F(LcidmTest, CollidingOrFailingRandomIds) {
  qtest::FixedRand rand;
  // Each draw now gives the same bytes, so the initial ID takes the only value the generator can
  // offer.
  qtest::fixed_rand::set_constant(0xaa);
  QUIC_CONN_ID initial{};
  ASSERT_EQ(krvn_quic_lcidm_new_initial_cid(lcidm_, a_, &initial), 1);
  // Starts the count anew, so that the draw for the initial ID is not among the eight.
  qtest::fixed_rand::reset_draws();
  KRVN_QUIC_FRAME_NEW_CONN_ID f{};
  EXPECT_EQ(krvn_quic_lcidm_issue_cid(lcidm_, a_, &f), 0);
  EXPECT_EQ(qtest::fixed_rand::draws(), 8u);
  // The constant is lifted first, so that the next failure comes from the generator and not from
  // another collision.
  qtest::fixed_rand::set_constant(-1);
  qtest::fixed_rand::fail_call(1);
  EXPECT_EQ(krvn_quic_lcidm_issue_cid(lcidm_, a_, &f), 0);
  EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm_, a_), 1u);
  // The numbering goes on where it was.
  ASSERT_EQ(krvn_quic_lcidm_issue_cid(lcidm_, a_, &f), 1);
  EXPECT_EQ(f.seq_num, 1u);
}

// Each operation, failed at every allocation in turn, leaves the tables as
// they were until it succeeds; nothing made on the way is leaked.
TEST(LcidmMemory, FailuresLeaveTheTablesAsTheyWere) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install(""), 1);
  for (const char *prefix : {"crypto/lhash/", "ssl/quic/"}) {
    SCOPED_TRACE(prefix);
    qtest::failing::prefix = prefix;
    QUIC_LCIDM *lcidm = nullptr;
    // Creation is tried with a later allocation failing each time until one try succeeds; the
    // limit of 20 keeps a creation that never succeeds from looping forever.
    for (int n = 0; lcidm == nullptr && n < 20; ++n) {
      qtest::failing::after = n;
      lcidm = krvn_quic_lcidm_new(nullptr, kLen);
    }
    qtest::failing::after = -1;
    ASSERT_NE(lcidm, nullptr);
    // One owner for each operation: the first already has its initial ID, while the other two are
    // new to the manager, so their operations must also make the connection's entry.
    char owners[3];
    QUIC_CONN_ID initial{};
    ASSERT_EQ(krvn_quic_lcidm_new_initial_cid(lcidm, &owners[0], &initial), 1);
    const QUIC_CONN_ID mine = cid_n(6, 0x77), odcid = cid_n(9, 0x78);
    struct Op {
      const char *name;
      std::function<int()> run;
      const QUIC_CONN_ID *id;  // what a success makes known, or null
      void *owner;
    };
    // The issued ID is not known beforehand, so its row points into this frame and the checks read
    // whatever the latest attempt left there.
    KRVN_QUIC_FRAME_NEW_CONN_ID f{};
    const Op ops[] = {
        {"an issued ID", [&] { return krvn_quic_lcidm_issue_cid(lcidm, &owners[0], &f); }, &f.conn_id, &owners[0]},
        {"a new connection's ID", [&] { return krvn_quic_lcidm_add_cid(lcidm, &owners[1], &mine, 4); }, &mine,
         &owners[1]},
        {"an ODCID", [&] { return krvn_quic_lcidm_add_odcid(lcidm, &owners[2], &odcid); }, &odcid, &owners[2]},
    };
    for (const Op &op : ops) {
      SCOPED_TRACE(op.name);
      const size_t before = krvn_quic_lcidm_count_cids(lcidm, op.owner);
      int r = 0, failures = 0;
      // The failures are counted in the loop's step, after the body: if attempts 0 and 1 fail and
      // attempt 2 succeeds, the count is 2.
      for (int n = 0; r == 0 && n < 20; ++n, failures += r == 0) {
        qtest::failing::after = n;
        r = op.run();
        // Switched off before the checks, so that only the operation itself meets the failure.
        qtest::failing::after = -1;
        if (r == 0) {
          EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm, op.owner), before);
          EXPECT_EQ(krvn_quic_lcidm_lookup(lcidm, op.id, nullptr, nullptr), 0);
        }
      }
      ASSERT_EQ(r, 1);
      // Without one failure the loop would have shown nothing about recovery.
      EXPECT_GE(failures, 1);
      EXPECT_EQ(krvn_quic_lcidm_count_cids(lcidm, op.owner), before + 1);
      void *found = nullptr;
      EXPECT_EQ(krvn_quic_lcidm_lookup(lcidm, op.id, nullptr, &found), 1);
      EXPECT_EQ(found, op.owner);
    }
    // The ID made before the failures is still known after them.
    EXPECT_EQ(krvn_quic_lcidm_lookup(lcidm, &initial, nullptr, nullptr), 1);
    krvn_quic_lcidm_free(lcidm);
  }
}

}  // namespace
