/*
 * Checks MDC2 against stored answers and against relations between its own results. The digest
 * helpers run one Init, Update and Final cycle with a chosen padding type and return hex text,
 * which most of the tests compare. The last two tests call the API directly, to look at context
 * reuse and at where the one-shot function puts its result.
 */
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/mdc2.h"
#include "tests/support/digest_feed.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::Bytes;

// The padding type is set between MDC2_Init, which puts it back to 1, and the updates, so a
// caller's choice lasts for this one digest.
std::string digest(const qtest::Pieces &pieces, uint32_t pad_type) {
  MDC2_CTX c;
  EXPECT_EQ(MDC2_Init(&c), 1);
  c.pad_type = pad_type;
  for (auto &[p, n] : pieces) EXPECT_EQ(MDC2_Update(&c, p, n), 1);
  unsigned char md[MDC2_DIGEST_LENGTH];
  EXPECT_EQ(MDC2_Final(md, &c), 1);
  return qtest::hex(md, sizeof md);
}

std::string digest(const Bytes &m, uint32_t pad_type) { return digest(qtest::Pieces{{m.data(), m.size()}}, pad_type); }

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Mdc2, KnownAnswersInEveryFeedingPattern) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/mdc2/mdc2.txt");
  ASSERT_FALSE(cases.empty());
  for (auto &k : cases) {
    uint32_t pad = static_cast<uint32_t>(std::stoul(k["Pad"]));
    auto run = [pad](const qtest::Pieces &p) { return digest(p, pad); };
    for (auto &[how, md] : qtest::feed_patterns(run, qtest::unhex(k["Msg"])))
      EXPECT_EQ(md, k["MD"]) << k["Msg"] << " pad " << pad << ", " << how;
  }
}

// Each padding rule is the same as hashing the padded message whole
// blocks at a time with type 1, which adds nothing to whole blocks.
TEST(Mdc2, PaddingTypesMatchTheExplicitlyPaddedMessage) {
  const Bytes zeros7(7, 0), zeros5(5, 0);
  const Bytes marker = Bytes{0x80} + zeros7;
  const Bytes eight = qtest::pseudo_random(8, 8), three = qtest::pseudo_random(3, 3);
  struct Case {
    const char *what;
    Bytes msg;
    uint32_t pad;
    Bytes same_as;
  } cases[] = {
      {"empty, type 2: one marker block", {}, 2, marker},
      {"8 bytes, type 2: a second, marker block", eight, 2, eight + marker},
      {"3 bytes, type 1: zero-filled block", three, 1, three + zeros5},
      {"3 bytes, type 2: marker after the data", three, 2, three + Bytes{0x80} + Bytes(4, 0)},
      {"7 bytes, type 2: marker fills the block", Bytes(7, 0xA5), 2, Bytes(7, 0xA5) + Bytes{0x80}},
  };
  // The right side is hashed with type 1 and is a multiple of 8 bytes long: 3 data bytes, 0x80 and
  // four zeros make one block.
  for (auto &c : cases) EXPECT_EQ(digest(c.msg, c.pad), digest(c.same_as, 1)) << c.what;
  // On 8 bytes type 1 hashes one block and type 2 hashes two, so equal digests would mean the type
  // had no effect.
  EXPECT_NE(digest(eight, 1), digest(eight, 2));
}

TEST(Mdc2, InitResetsAUsedContext) {
  MDC2_CTX c;
  MDC2_Init(&c);
  const unsigned char abc[] = {'a', 'b', 'c'};
  MDC2_Update(&c, abc, sizeof abc);
  unsigned char md1[16], md2[16];
  MDC2_Final(md1, &c);
  MDC2_Init(&c);
  EXPECT_EQ(c.pad_type, 1u);
  // After Init h holds eight bytes of 0x52 and hh eight of 0x25, with nothing left of the first
  // message.
  EXPECT_EQ(qtest::hex(c.h, 8) + qtest::hex(c.hh, 8), "52525252525252522525252525252525");
  MDC2_Update(&c, abc, sizeof abc);
  MDC2_Final(md2, &c);
  EXPECT_EQ(qtest::hex(md1, 16), qtest::hex(md2, 16));
}

TEST(Mdc2, OneShotWritesTheCallersBufferOrItsOwn) {
  Bytes m = qtest::pseudo_random(100, 7);
  unsigned char mine[16];
  EXPECT_EQ(MDC2(m.data(), m.size(), mine), mine);
  EXPECT_EQ(qtest::hex(mine, 16), digest(m, 1));
  unsigned char *own = MDC2(m.data(), m.size(), nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(qtest::hex(own, 16), digest(m, 1));
  // This call overwrites what own points to, so the digest of the 100 bytes is gone and the next
  // line expects that of the first five.
  EXPECT_EQ(MDC2(m.data(), 5, nullptr), own) << "the same static buffer each time";
  EXPECT_EQ(qtest::hex(own, 16), digest(Bytes(m.begin(), m.begin() + 5), 1));
}

}  // namespace
