/*
 * Checks the self-test reporter: a record that tells a callback about the start, the end and a
 * possible corruption of each self-test. Most tests use a fixture whose callback copies the
 * reported texts into a list and returns an answer the test can set. A test then calls the begin,
 * corrupt and end functions in that order and compares the list with the record's own fields.
 * Further tests cover a record without a callback, a callback run by the 68k emulation, and the
 * callback stored in a library context.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/self_test_local.h"
#include "runtime/library_base.h"
#include "runtime/per_opener.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/self_test.h"
#include "platform/exec/exec_control.h"

namespace {

// Holds copies, because the record changes its texts after an event and the parameters point to
// data that need not last.
struct Event {
  std::string phase, type, desc;
};

struct Recorder {
  std::vector<Event> events;
  // Returned to the reporter for every event; 0 during a corrupt event asks for the byte to be
  // changed.
  int answer = 1;
};

std::string text_of(const KRVN_PARAM &p) {
  EXPECT_EQ(p.data_type, static_cast<uint32_t>(KRVN_PARAM_UTF8_STRING));
  // The length comes from data_size, so no closing zero is relied on.
  return std::string(static_cast<const char *>(p.data), p.data_size);
}

// Checks the fixed order of the parameters before it reads them by position, and uses arg to find
// the recorder of the running test.
int record(const KRVN_PARAM params[], void *arg) {
  auto *r = static_cast<Recorder *>(arg);
  EXPECT_STREQ(params[0].key, "st-phase");
  EXPECT_STREQ(params[1].key, "st-type");
  EXPECT_STREQ(params[2].key, "st-desc");
  EXPECT_EQ(params[3].key, nullptr) << "the array ends after the three texts";
  r->events.push_back({text_of(params[0]), text_of(params[1]), text_of(params[2])});
  return r->answer;
}

struct SelfTest : ::testing::Test {
  // Must be declared before st, whose initialiser passes its address on; it also outlives st,
  // which the destructor frees first.
  Recorder rec;
  KRVN_SELF_TEST *st = KRVN_SELF_TEST_new(record, &rec);
  ~SelfTest() override { KRVN_SELF_TEST_free(st); }
};

TEST_F(SelfTest, NewRecordHasEmptyTextsAndItsCallback) {
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->phase, "");
  EXPECT_STREQ(st->type, "");
  EXPECT_STREQ(st->desc, "");
  EXPECT_EQ(st->cb_arg, &rec);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(SelfTest, ReportsStartThenPassOrFailAndEndsWithNone) {
  struct Case {
    int result;
    const char *phase;
  };
  // Only the result 1 counts as a pass; 2 and -1 are reported as failures just like 0.
  for (Case c : {Case{1, "Pass"}, Case{0, "Fail"}, Case{-1, "Fail"}, Case{2, "Fail"}}) {
    rec.events.clear();
    KRVN_SELF_TEST_onbegin(st, "KAT_Digest", "SHA2");
    KRVN_SELF_TEST_onend(st, c.result);
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].phase, "Start");
    EXPECT_EQ(rec.events[0].type, "KAT_Digest");
    EXPECT_EQ(rec.events[0].desc, "SHA2");
    EXPECT_EQ(rec.events[1].phase, c.phase) << c.result;
    EXPECT_EQ(rec.events[1].type, "KAT_Digest");
    // The end event still carried KAT_Digest, so the texts are set to None after the callback has
    // been called, not before.
    EXPECT_STREQ(st->phase, "None");
    EXPECT_STREQ(st->type, "None");
    EXPECT_STREQ(st->desc, "None");
  }
}

// The return value says whether the byte was changed. With the answer 0 the first byte goes from
// 0x40 to 0x41 and the second stays as it was.
TEST_F(SelfTest, CorruptsTheFirstByteOnlyWhenTheCallbackAnswersZero) {
  KRVN_SELF_TEST_onbegin(st, "KAT_Cipher", "AES");
  unsigned char data[2] = {0x40, 0x41};
  rec.answer = 1;
  EXPECT_EQ(KRVN_SELF_TEST_oncorrupt_byte(st, data), 0);
  EXPECT_EQ(data[0], 0x40);
  rec.answer = 0;
  EXPECT_EQ(KRVN_SELF_TEST_oncorrupt_byte(st, data), 1);
  EXPECT_EQ(data[0], 0x41);
  EXPECT_EQ(data[1], 0x41);
  // One start and two corrupt events: the callback is asked each time, whatever it answers.
  ASSERT_EQ(rec.events.size(), 3u);
  EXPECT_EQ(rec.events[1].phase, "Corrupt");
  EXPECT_EQ(rec.events[1].desc, "AES");
}

TEST_F(SelfTest, MissingTextsAreReportedEmpty) {
  KRVN_SELF_TEST_onbegin(st, nullptr, nullptr);
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].type, "");
  EXPECT_EQ(rec.events[0].desc, "");
}

TEST(SelfTestWithoutCallback, ReportsNothingAndCorruptsNothing) {
  KRVN_SELF_TEST *st = KRVN_SELF_TEST_new(nullptr, nullptr);
  ASSERT_NE(st, nullptr);
  KRVN_SELF_TEST_onbegin(st, "t", "d");
  EXPECT_STREQ(st->phase, "") << "no event without a callback";
  unsigned char b = 0;
  EXPECT_EQ(KRVN_SELF_TEST_oncorrupt_byte(st, &b), 0);
  EXPECT_EQ(b, 0);
  KRVN_SELF_TEST_onend(st, 1);
  KRVN_SELF_TEST_free(st);
  // From here on the record itself is null, which each of these functions must accept.
  KRVN_SELF_TEST_free(nullptr);
  KRVN_SELF_TEST_onbegin(nullptr, "t", "d");
  KRVN_SELF_TEST_onend(nullptr, 0);
  EXPECT_EQ(KRVN_SELF_TEST_oncorrupt_byte(nullptr, &b), 0);
}

// A 68k callback sees the parameter array and its argument as register words.
QX_WORD corrupting_68k(const QX_WORD *stack, QxEmulRegs *, void *user) {
  auto *seen = static_cast<std::vector<QX_WORD> *>(user);
  // Keeps the two argument words for the test; the answer 0 below asks for the corruption.
  seen->assign(stack, stack + 2);
  return 0;
}

TEST(SelfTestWith68kCallback, GoesThroughTheEmulation) {
  krvn::data::implicit_base();
  std::vector<QX_WORD> seen;
  APTR code = qx_emul_register(corrupting_68k, &seen);
  int marker = 0;
  // The address from the registration is passed as if it were a native function, and the reporter
  // has to tell the two apart when it calls.
  KRVN_SELF_TEST *st = KRVN_SELF_TEST_new(reinterpret_cast<KRVN_CALLBACK *>(code), &marker);
  ASSERT_NE(st, nullptr);
  unsigned char b = 0x10;
  EXPECT_EQ(KRVN_SELF_TEST_oncorrupt_byte(st, &b), 1);
  EXPECT_EQ(b, 0x11);
  ASSERT_EQ(seen.size(), 2u);
  // The first word must be the address of the record's own parameter array, the second the
  // argument given at creation.
  EXPECT_EQ(seen[0], reinterpret_cast<QX_WORD>(st->params));
  EXPECT_EQ(seen[1], reinterpret_cast<QX_WORD>(&marker));
  KRVN_SELF_TEST_free(st);
  qx_emul_unregister(code);
}

}  // namespace

namespace {

// Serves only as an address to compare; the test below reports no event that would call it.
int stored_callback(const KRVN_PARAM *, void *) { return 1; }

TEST(SelfTestCallback, EachContextKeepsItsOwn) {
  KRVN_LIB_CTX *a = KRVN_LIB_CTX_new();
  KRVN_LIB_CTX *b = KRVN_LIB_CTX_new();
  ASSERT_TRUE(a && b);
  int arg = 0;
  KRVN_SELF_TEST_set_callback(a, stored_callback, &arg);
  KRVN_CALLBACK *cb = nullptr;
  void *cbarg = nullptr;
  KRVN_SELF_TEST_get_callback(a, &cb, &cbarg);
  EXPECT_EQ(cb, &stored_callback);
  EXPECT_EQ(cbarg, &arg);
  // Both outputs still hold the values from a, so finding null afterwards proves that the getter
  // writes them even when nothing is stored.
  KRVN_SELF_TEST_get_callback(b, &cb, &cbarg);
  EXPECT_EQ(cb, nullptr) << "a new context has none";
  EXPECT_EQ(cbarg, nullptr);
  KRVN_SELF_TEST_get_callback(a, nullptr, nullptr);  // either output may be absent
  KRVN_LIB_CTX_free(a);
  KRVN_LIB_CTX_free(b);
}

}  // namespace
