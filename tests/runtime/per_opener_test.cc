/*
 * Checks that globals declared with KRVN_GLOBAL have separate values in each opener's data copy,
 * and that the C runtime starts, stops and allocates on top of them. An Opener makes a copy, a
 * Scope makes it current for the calling thread until the block ends, and KRVN_G then reaches the
 * variable in that copy. Without a Scope the implicit opener's copy is used. Tests that change the
 * platform's faults, offsets or libraries put them back, since those settings outlast a single
 * test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "runtime/library_base.h"
#include "runtime/opener_globals.h"
#include "runtime/per_opener.h"
#include "platform/common/fault.h"
#include "platform/locale/locale.h"
#include "platform/timezone/timezone.h"

namespace {

// The 7 is the value in the section image, which each new copy starts from.
KRVN_GLOBAL(static, int, test_counter, 7);

// A data copy of its own, as an Open makes one.
struct Opener {
  // The implicit opener comes first: it is what brings the system libraries.
  uintptr_t ready = krvn::data::implicit_base();
  uintptr_t base = krvn::data::new_copy();
  ~Opener() { krvn::data::free_copy(base); }
};

TEST(PerOpener, EachCopyStartsFromTheImageAndKeepsItsOwnValues) {
  Opener a, b;
  {
    krvn::data::Scope s(a.base);
    EXPECT_EQ(KRVN_G(test_counter), 7);
    KRVN_G(test_counter) = 100;
  }
  {
    krvn::data::Scope s(b.base);
    EXPECT_EQ(KRVN_G(test_counter), 7) << "a change through one opener is not seen through another";
    KRVN_G(test_counter) = 200;
    {
      // Scopes nest: the inner one switches to the first copy, and its end must bring back the
      // second, not the implicit one.
      krvn::data::Scope inner(a.base);
      EXPECT_EQ(KRVN_G(test_counter), 100);
    }
    EXPECT_EQ(KRVN_G(test_counter), 200) << "the previous base comes back";
  }
  Opener c;
  krvn::data::Scope s(c.base);
  EXPECT_EQ(KRVN_G(test_counter), 7) << "the section image itself is never written";
}

// A thread without a slot entry reaches the implicit opener's copy, before
// and after a scope of another opener and in a thread of its own.
TEST(PerOpener, AThreadWithoutASlotEntryKeepsTheImplicitOpener) {
  Opener a;
  int *implicit = nullptr, *in_thread = nullptr;
  std::thread([&] {
    implicit = &KRVN_G(test_counter);
    {
      krvn::data::Scope s(a.base);
      EXPECT_NE(&KRVN_G(test_counter), implicit);
    }
    in_thread = &KRVN_G(test_counter);
  }).join();
  // A base is a distance added to the variable's address in the image, not a pointer to the copy,
  // so image address plus base gives the variable's place in that copy.
  EXPECT_EQ(implicit, reinterpret_cast<int *>(reinterpret_cast<uintptr_t>(&test_counter_krvn_image) + a.ready));
  EXPECT_EQ(in_thread, implicit) << "the scope gives back the implicit opener";
  EXPECT_EQ(&KRVN_G(test_counter), implicit);
}

int gmt_offset_after_runtime_init() {
  Opener o;
  krvn::data::Scope s(o.base);
  EXPECT_EQ(rt_runtime_init(), 1);
  // The offset is read while the runtime is still up, since rt_runtime_exit comes next.
  int offset = KRVN_G(rt_crt).gmt_offset;
  rt_runtime_exit();
  return offset;
}

TEST(PerOpener, GmtOffsetComesFromTimezoneElseLocaleElseZero) {
  // The two sources get different values, so the result tells which one was used: -120 for the
  // time zone, 60 for the locale and 0 when both libraries are absent.
  qx_timezone_set_utc_offset(-120);
  qx_locale_set_gmt_offset(60);
  EXPECT_EQ(gmt_offset_after_runtime_init(), -120);
  qx_library_set_present("timezone.library", 0);
  EXPECT_EQ(gmt_offset_after_runtime_init(), 60);
  qx_library_set_present("locale.library", 0);
  EXPECT_EQ(gmt_offset_after_runtime_init(), 0);
  qx_library_set_present("timezone.library", 1);
  qx_library_set_present("locale.library", 1);
  // Every locale opened during the three starts must have been closed again.
  EXPECT_EQ(qx_locale_open_count(), 0);
  qx_timezone_set_utc_offset(0);
  qx_locale_set_gmt_offset(0);
}

TEST(PerOpener, RuntimeStartFailsWithoutPoolOrMutexAndLeavesNothing) {
  // Each resource fails alone, and both pointers are checked each time, so a start that fails at
  // one must also give back or never make the other.
  for (const char *what : {"pool", "mutex"}) {
    Opener o;
    krvn::data::Scope s(o.base);
    qx_fault_set(what, 1);
    EXPECT_EQ(rt_runtime_init(), 0) << what;
    qx_fault_set(what, 0);
    EXPECT_EQ(KRVN_G(rt_crt).pool, nullptr);
    EXPECT_EQ(KRVN_G(rt_crt).stream_mutex, nullptr);
  }
}

TEST(PerOpener, PoolAllocationsCarryTheirSizeAndResize) {
  auto *p = static_cast<unsigned char *>(rt_malloc(10));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10; ++i) p[i] = static_cast<unsigned char>(i);
  p = static_cast<unsigned char *>(rt_realloc(p, 5000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], i);
  p = static_cast<unsigned char *>(rt_realloc(p, 3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[2], 2);
  qx_fault_set("alloc", 1);
  // The result isn't assigned to p, because a failed resize returns null while the old block stays
  // valid and is read below.
  EXPECT_EQ(rt_realloc(p, 100), nullptr);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(p[1], 1) << "a failed resize keeps the old block";
  // Size zero ends the block's life: p is neither used nor freed after this.
  EXPECT_EQ(rt_realloc(p, 0), nullptr);
  void *fresh = rt_realloc(nullptr, 8);
  EXPECT_NE(fresh, nullptr);
  rt_free(fresh);
  rt_free(nullptr);
}

}  // namespace
