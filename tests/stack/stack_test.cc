/*
 * Checks the pointer stack through its public calls: growth, placing and removing elements,
 * searching, sorting, copying and freeing. The stacks hold addresses, so the pointed-to values
 * must stay in place while a stack uses them. Callbacks report through globals such as g_freed,
 * g_copies_left and g_thunks, which a test resets before relying on them. Allocation failures are
 * injected by switching the "alloc" fault on around a call or by arming the n-th allocation. That
 * fault and the error queue outlive a single test, so the fixture clears both afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"
#include "platform/common/fault.h"
#include "include/korvane/crypto.h"
#include "platform/exec/exec_control.h"

namespace {

// The 68k emulation is exec's; the implicit opener brings exec up.
void bring_up_opener() { CRYPTO_free(CRYPTO_malloc(1, nullptr, 0), nullptr, 0); }

// The arguments are the addresses of two slots, not the elements, hence the double dereference.
// The result is -1, 0 or 1 without a subtraction, which could overflow for distant values.
int cmp_int(const void *a, const void *b) {
  const int x = **static_cast<const int *const *>(a);
  const int y = **static_cast<const int *const *>(b);
  return (x > y) - (x < y);
}

int cmp_other(const void *a, const void *b) { return -cmp_int(a, b); }

// Stacks in the tests hold addresses into v, so v must not reallocate once at() has been used. The
// reserve runs in the constructor, before an address can be taken, and leaves room for 64 values.
struct Ints {
  std::vector<int> v;
  explicit Ints(std::initializer_list<int> l) : v(l) { v.reserve(64); }
  int *at(size_t i) { return &v[i]; }
};

// Each element must be a non-null pointer to int, so stacks with null entries cannot be read this
// way. A null stack has the count -1 and gives an empty vector.
std::vector<int> contents(const KORVANE_STACK *st) {
  std::vector<int> out;
  for (int i = 0; i < KORVANE_sk_num(st); ++i) out.push_back(*static_cast<int *>(KORVANE_sk_value(st, i)));
  return out;
}

struct ErrSeen {
  uint32_t code;
  std::string func, data, file;
};

// Peeks, so the entry stays queued and several checks can read the same error. Null texts become
// empty strings, because a std::string cannot be built from a null pointer.
ErrSeen last_error() {
  const char *file = nullptr, *func = nullptr, *data = nullptr;
  int line = 0, flags = 0;
  uint32_t code = ERR_peek_last_error_all(&file, &line, &func, &data, &flags);
  return {code, func ? func : "", data ? data : "", file ? file : ""};
}

class StackTest : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override {
    // A failed ASSERT leaves a test early, possibly with the fault still on, and the next test
    // would then run out of memory.
    qx_fault_set("alloc", 0);
    ERR_clear_error();
  }
};

// Watches the array through the public operations only: reserving exactly
// to the count tells nothing, so capacity is observed by when the count can
// still grow without a fresh allocation (an injected allocation failure).
bool push_needs_allocation(KORVANE_STACK *st) {
  int dummy = 0;
  qx_fault_set("alloc", 1);
  // A refused push leaves the count alone and a successful one is popped again, so the address of
  // dummy does not stay in the stack. Any refusal counts as a needed allocation, so st must not be
  // null.
  const int r = KORVANE_sk_push(st, &dummy);
  qx_fault_set("alloc", 0);
  if (r != 0) KORVANE_sk_pop(st);
  return r == 0;
}

TEST_F(StackTest, FourSlotsComeWithTheStackThenItGrowsByEightFifths) {
  KORVANE_STACK *st = KORVANE_sk_new_null();
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(KORVANE_sk_num(st), 0);
  EXPECT_FALSE(push_needs_allocation(st)) << "the first four slots are the stack's own";
  int x = 0;
  std::vector<int> grew_at;
  for (int n = 1; n <= 23; ++n) {
    // The probe sees n - 1 elements. When it fails, the array has not grown yet; the real push
    // below grows it, so each step is noted once. With 4 slots full the fifth push grows to 4 * 8
    // / 5 = 6, the seventh to 6 * 8 / 5 = 9, rounding down.
    if (push_needs_allocation(st)) grew_at.push_back(n);
    ASSERT_EQ(KORVANE_sk_push(st, &x), n);
  }
  // Capacities 4, 6, 9, 14, 22, 35.
  EXPECT_EQ(grew_at, (std::vector<int>{5, 7, 10, 15, 23}));
  // A copy of four needs one allocation, its record, and grows out of its
  // own slots with the four kept.
  for (int i = 0; i < 19; ++i) KORVANE_sk_pop(st);
  // 23 pushes less 19 pops leave four elements, but popping keeps the larger array; this trims it
  // to the count.
  EXPECT_EQ(KORVANE_sk_reserve(st, 0), 1);
  // Arming 0 fails the first allocation and so the copy. Arming 1 waits for a second allocation
  // that is not made: the fault does not fire and the copy succeeds.
  for (long n = 0; n < 2; ++n) {
    qx_fault_arm(n);
    KORVANE_STACK *c = KORVANE_sk_dup(st);
    const bool fired = qx_fault_fired();
    qx_fault_disarm();
    EXPECT_EQ(fired, n == 0) << n;
    EXPECT_EQ(c == nullptr, n == 0) << n;
    if (c != nullptr) {
      EXPECT_TRUE(push_needs_allocation(c));
      int y = 1;
      EXPECT_EQ(KORVANE_sk_push(c, &y), 5);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(KORVANE_sk_value(c, i), &x) << i;
      EXPECT_EQ(KORVANE_sk_value(c, 4), &y);
    }
    KORVANE_sk_free(c);
  }
  KORVANE_sk_free(st);
}

TEST_F(StackTest, ExactReservationResizesToTheCount) {
  KORVANE_STACK *st = KORVANE_sk_new_null();
  int x = 0;
  for (int i = 0; i < 10; ++i) KORVANE_sk_push(st, &x);  // capacity 14
  for (int i = 10; i < 15; ++i) KORVANE_sk_push(st, &x);  // 22
  for (int i = 0; i < 5; ++i) KORVANE_sk_pop(st);
  ASSERT_EQ(KORVANE_sk_num(st), 10);
  EXPECT_FALSE(push_needs_allocation(st));
  EXPECT_EQ(KORVANE_sk_reserve(st, 0), 1);
  EXPECT_TRUE(push_needs_allocation(st)) << "reserve(0) trims the array to exactly the count";
  EXPECT_EQ(KORVANE_sk_reserve(st, -1), 1);
  // The amount is counted on top of the ten elements held. It is refused as too many records, and
  // the error names sk_reserve rather than the public function called here.
  EXPECT_EQ(KORVANE_sk_reserve(st, 0x3FFFFFFF), 0);
  EXPECT_EQ(last_error().code, ERR_PACK(ERR_LIB_CRYPTO, 0, CRYPTO_R_TOO_MANY_RECORDS));
  EXPECT_EQ(last_error().func, "sk_reserve");
  EXPECT_EQ(last_error().file, "crypto/stack/stack");
  EXPECT_EQ(KORVANE_sk_num(st), 10) << "a failed reservation changes nothing";
  KORVANE_sk_free(st);

  KORVANE_STACK *r = KORVANE_sk_new_reserve(nullptr, 7);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(push_needs_allocation(r)) << i;
  // Seven real pushes fill the reservation. The usual growth steps would have given nine slots, so
  // the eighth push needing memory shows that the reserved size is exact.
  for (int i = 0; i < 7; ++i) KORVANE_sk_push(r, &x);
  EXPECT_TRUE(push_needs_allocation(r));
  KORVANE_sk_free(r);

  qx_fault_set("alloc", 1);
  EXPECT_EQ(KORVANE_sk_new_reserve(nullptr, 3), nullptr);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(KORVANE_sk_reserve(nullptr, 1), 0);
  EXPECT_EQ(last_error().code, ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_PASSED_NULL_PARAMETER));
}

TEST_F(StackTest, InsertDeleteAndTheirEnds) {
  Ints d{0, 1, 2, 3, 4, 5};
  KORVANE_STACK *st = KORVANE_sk_new_null();
  EXPECT_EQ(KORVANE_sk_push(st, d.at(1)), 1);
  EXPECT_EQ(KORVANE_sk_insert(st, d.at(2), -1), 2) << "a negative index appends";
  EXPECT_EQ(KORVANE_sk_insert(st, d.at(3), 99), 3) << "an index past the end appends";
  EXPECT_EQ(KORVANE_sk_insert(st, d.at(0), 0), 4) << "index 0 moves everything up";
  // Insertion returns the new count and puts the element at the index given: 0, 1, 2, 3 becomes 0,
  // 1, 4, 2, 3.
  EXPECT_EQ(KORVANE_sk_insert(st, d.at(4), 2), 5);
  EXPECT_EQ(contents(st), (std::vector<int>{0, 1, 4, 2, 3}));
  EXPECT_EQ(KORVANE_sk_unshift(st, d.at(5)), 6);
  EXPECT_EQ(contents(st), (std::vector<int>{5, 0, 1, 4, 2, 3}));

  // Six elements have the indexes 0 to 5, so 6 is just past the end. A failed delete returns null
  // and removes nothing, as the next deletes show: index 3 still holds 4.
  EXPECT_EQ(KORVANE_sk_delete(st, 6), nullptr);
  EXPECT_EQ(KORVANE_sk_delete(st, -1), nullptr);
  EXPECT_EQ(KORVANE_sk_delete(st, 3), d.at(4));
  EXPECT_EQ(KORVANE_sk_delete_ptr(st, d.at(1)), d.at(1));
  EXPECT_EQ(KORVANE_sk_delete_ptr(st, d.at(1)), nullptr);
  EXPECT_EQ(KORVANE_sk_shift(st), d.at(5));
  EXPECT_EQ(KORVANE_sk_pop(st), d.at(3));
  EXPECT_EQ(contents(st), (std::vector<int>{0, 2}));

  EXPECT_EQ(KORVANE_sk_value(st, 2), nullptr);
  // This has to come before the set at index 2, which does record an error for the same kind of
  // index.
  EXPECT_EQ(ERR_peek_error(), 0u) << "value out of range records nothing";
  EXPECT_EQ(KORVANE_sk_set(st, 1, d.at(5)), d.at(5));
  EXPECT_EQ(KORVANE_sk_set(st, 2, d.at(5)), nullptr);
  ErrSeen e = last_error();
  EXPECT_EQ(e.code, ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(e.data, "i=2");
  EXPECT_EQ(e.func, "KORVANE_sk_set");

  // Zeroing drops the elements but keeps the stack usable; the values still belong to d.
  KORVANE_sk_zero(st);
  EXPECT_EQ(KORVANE_sk_num(st), 0);
  EXPECT_EQ(KORVANE_sk_pop(st), nullptr);
  EXPECT_EQ(KORVANE_sk_shift(st), nullptr);
  KORVANE_sk_free(st);
}

TEST_F(StackTest, NullStacks) {
  ERR_clear_error();
  // The count is -1, not 0, so a loop up to the count does not run for a null stack either.
  EXPECT_EQ(KORVANE_sk_num(nullptr), -1);
  EXPECT_EQ(KORVANE_sk_value(nullptr, 0), nullptr);
  EXPECT_EQ(KORVANE_sk_is_sorted(nullptr), 1);
  // The calls up to the queue check must stay ahead of the unshift, which records an error where
  // push stays silent.
  EXPECT_EQ(KORVANE_sk_push(nullptr, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u) << "push on a null stack records nothing";
  EXPECT_EQ(KORVANE_sk_find(nullptr, nullptr), -1);
  KORVANE_sk_free(nullptr);
  KORVANE_sk_pop_free(nullptr, nullptr);
  KORVANE_sk_zero(nullptr);
  EXPECT_EQ(KORVANE_sk_unshift(nullptr, nullptr), 0);
  ErrSeen e = last_error();
  EXPECT_EQ(e.code, ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_PASSED_NULL_PARAMETER));
  // The failed unshift is reported under the name of the insert function.
  EXPECT_EQ(e.func, "KORVANE_sk_insert");
  EXPECT_EQ(KORVANE_sk_set(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(last_error().func, "KORVANE_sk_set");
}

TEST_F(StackTest, FindsBySortedStateAndComparison) {
  Ints d{5, 3, 3, 9, 1, 3, 7};
  int key3 = 3, key4 = 4, key10 = 10;
  KORVANE_STACK *st = KORVANE_sk_new(cmp_int);
  for (size_t i = 0; i < d.v.size(); ++i) KORVANE_sk_push(st, d.at(i));

  // Unsorted: linear, no implicit sort.
  EXPECT_EQ(KORVANE_sk_find(st, &key3), 1);
  // Starts at a value that is no valid count, so a search that leaves it unwritten would show. A
  // miss must write 0, as the search for 4 checks.
  int n = -1;
  EXPECT_EQ(KORVANE_sk_find_all(st, &key3, &n), 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(KORVANE_sk_find_all(st, &key4, &n), -1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(KORVANE_sk_is_sorted(st), 0);
  EXPECT_EQ(contents(st), (std::vector<int>{5, 3, 3, 9, 1, 3, 7}));
  EXPECT_EQ(KORVANE_sk_find(st, nullptr), -1);

  KORVANE_sk_sort(st);
  EXPECT_EQ(KORVANE_sk_is_sorted(st), 1);
  EXPECT_EQ(contents(st), (std::vector<int>{1, 3, 3, 3, 5, 7, 9}));
  EXPECT_EQ(KORVANE_sk_find(st, &key3), 1) << "the first of the equal elements";
  EXPECT_EQ(KORVANE_sk_find_all(st, &key3, &n), 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(KORVANE_sk_find(st, &key4), -1);
  // A missing key gives the index of a neighbour: 4 lies between the 3 at index 3 and the 5 at
  // index 4, and either is accepted. A key above all elements still gives an index.
  const int near = KORVANE_sk_find_ex(st, &key4);
  EXPECT_TRUE(near == 3 || near == 4) << near;
  EXPECT_GE(KORVANE_sk_find_ex(st, &key10), 0);
  // Unlike find, find_ex may return any of the equal elements, so the value is checked and not the
  // index.
  const int any3 = KORVANE_sk_find_ex(st, &key3);
  EXPECT_EQ(*static_cast<int *>(KORVANE_sk_value(st, any3)), 3);

  KORVANE_sk_delete(st, 0);
  EXPECT_EQ(KORVANE_sk_is_sorted(st), 1) << "deleting keeps the order";
  KORVANE_sk_push(st, d.at(0));
  EXPECT_EQ(KORVANE_sk_is_sorted(st), 0) << "placing an element clears it";
  KORVANE_sk_sort(st);
  EXPECT_EQ(KORVANE_sk_set_cmp_func(st, cmp_int), cmp_int);
  EXPECT_EQ(KORVANE_sk_is_sorted(st), 1) << "the same function keeps the flag";
  // A different comparison clears the mark although no element has moved, since the old order
  // means nothing to it.
  EXPECT_EQ(KORVANE_sk_set_cmp_func(st, cmp_other), cmp_int);
  EXPECT_EQ(KORVANE_sk_is_sorted(st), 0);
  KORVANE_sk_free(st);

  // Without a comparison function only the same pointer matches.
  int a = 1, b = 1;
  KORVANE_STACK *ids = KORVANE_sk_new_null();
  KORVANE_sk_push(ids, &a);
  EXPECT_EQ(KORVANE_sk_find(ids, &b), -1);
  EXPECT_EQ(KORVANE_sk_find_all(ids, &a, &n), 0);
  EXPECT_EQ(n, 1);
  KORVANE_sk_sort(ids);
  EXPECT_EQ(KORVANE_sk_is_sorted(ids), 0) << "nothing to sort by";
  KORVANE_sk_free(ids);
}

TEST_F(StackTest, SortOrdersLargeStacksWithDuplicates) {
  std::vector<int> values;
  // 101 is prime and does not divide 7919, so the remainders run through all of 0 to 100 before
  // repeating. 300 values therefore hold each number two or three times.
  for (int i = 0; i < 300; ++i) values.push_back((i * 7919) % 101);
  KORVANE_STACK *st = KORVANE_sk_new(cmp_int);
  // The stack takes addresses into values, so the vector must not be resized or sorted from here
  // on; the expected order is built in a copy.
  for (int &v : values) KORVANE_sk_push(st, &v);
  KORVANE_sk_sort(st);
  std::vector<int> got = contents(st);
  std::vector<int> want = values;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  KORVANE_sk_free(st);
}

// A comparison function of a 68k caller: the emulation hands it the two
// slot addresses on its stack.
struct EmulCmp {
  int calls = 0;
};

// Each stack word is the address of a slot, read with the same double dereference as in cmp_int.
// The result is narrowed to 32 bits before widening, so -1 arrives as 0xFFFFFFFF without sign bits
// above it.
QX_WORD emul_cmp(const QX_WORD *stack, QxEmulRegs *, void *user) {
  static_cast<EmulCmp *>(user)->calls++;
  const int x = **reinterpret_cast<const int *const *>(stack[0]);
  const int y = **reinterpret_cast<const int *const *>(stack[1]);
  return static_cast<QX_WORD>(static_cast<uint32_t>(static_cast<int32_t>((x > y) - (x < y))));
}

TEST_F(StackTest, SixtyEightKComparisonsGoThroughTheBridgeInSortAndFind) {
  bring_up_opener();
  EmulCmp seen;
  // The returned code address serves as the comparison function. Both it and seen must stay valid
  // until the stack is freed, so the unregistering comes last.
  APTR code = qx_emul_register(emul_cmp, &seen);
  std::vector<int> values{4, 8, 1, 9, 2, 2, 7, 3, 6, 5, 0, 11, 15, 13, 12, 14, 10, 20, 18, 19};
  // An adapter is for native functions: the emulated one runs as it is.
  KORVANE_STACK *st = KORVANE_sk_set_cmp_thunk(KORVANE_sk_new(reinterpret_cast<KORVANE_sk_compfunc>(code)),
                                               [](const void *, const void *, KORVANE_sk_compfunc) -> int {
                                                 ADD_FAILURE() << "the adapter was called for a 68k comparison";
                                                 return 0;
                                               });
  for (int &v : values) KORVANE_sk_push(st, &v);
  KORVANE_sk_sort(st);
  EXPECT_GT(seen.calls, 0) << "the 68k comparison ran in the emulation";
  std::vector<int> want = values;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(contents(st), want);
  // Counting starts afresh, so the check below is about the search alone. In sorted order the two
  // 2s follow 0 and 1, hence index 2 and count 2.
  seen.calls = 0;
  int key = 2, n = 0;
  EXPECT_EQ(KORVANE_sk_find_all(st, &key, &n), 2);
  EXPECT_EQ(n, 2);
  EXPECT_GT(seen.calls, 0);
  KORVANE_sk_free(st);
  qx_emul_unregister(code);
}

std::vector<int> g_freed;
// Only records, for elements that the test owns itself; free_int also deletes and fits only
// elements made with new.
void record_free(void *p) { g_freed.push_back(*static_cast<int *>(p)); }

// The number of copies that succeed before one fails. With 2, the first two calls copy, and the
// third finds 0 and returns null.
int g_copies_left;
void *copy_int(const void *p) {
  if (g_copies_left-- == 0) return nullptr;
  return new int(*static_cast<const int *>(p));
}
void free_int(void *p) {
  g_freed.push_back(*static_cast<int *>(p));
  delete static_cast<int *>(p);
}

TEST_F(StackTest, PopFreeSkipsNullsInIndexOrder) {
  Ints d{1, 2, 3};
  KORVANE_STACK *st = KORVANE_sk_new_null();
  KORVANE_sk_push(st, d.at(0));
  // The free function would dereference this null, so skipping it is required and not just tidy.
  KORVANE_sk_push(st, nullptr);
  KORVANE_sk_push(st, d.at(2));
  g_freed.clear();
  KORVANE_sk_pop_free(st, record_free);
  EXPECT_EQ(g_freed, (std::vector<int>{1, 3}));
}

TEST_F(StackTest, ShallowAndDeepCopies) {
  Ints d{1, 2, 3, 4};
  KORVANE_STACK *st = KORVANE_sk_new(cmp_int);
  KORVANE_sk_push(st, d.at(1));
  KORVANE_sk_push(st, nullptr);
  KORVANE_sk_push(st, d.at(0));
  KORVANE_sk_push(st, d.at(2));
  KORVANE_sk_push(st, d.at(3));

  KORVANE_STACK *dup = KORVANE_sk_dup(st);
  ASSERT_NE(dup, nullptr);
  ASSERT_EQ(KORVANE_sk_num(dup), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(KORVANE_sk_value(dup, i), KORVANE_sk_value(st, i));
  // Setting a comparison returns the previous one, which shows that the copy took over cmp_int.
  EXPECT_EQ(KORVANE_sk_set_cmp_func(dup, cmp_int), cmp_int);
  KORVANE_sk_free(dup);

  g_copies_left = 100;
  KORVANE_STACK *deep = KORVANE_sk_deep_copy(st, copy_int, free_int);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(KORVANE_sk_value(deep, 1), nullptr);
  for (int i : {0, 2, 3, 4}) {
    EXPECT_NE(KORVANE_sk_value(deep, i), KORVANE_sk_value(st, i));
    EXPECT_EQ(*static_cast<int *>(KORVANE_sk_value(deep, i)), *static_cast<int *>(KORVANE_sk_value(st, i)));
  }
  g_freed.clear();
  KORVANE_sk_pop_free(deep, free_int);
  EXPECT_EQ(g_freed.size(), 4u);

  // The third non-null copy fails: the second and first copies are freed, in that order.
  g_copies_left = 2;
  // The elements are 2, null, 1, 3, 4. Copies of 2 and 1 are made, the copy of 3 fails, and
  // freeing from the top down records 1, 2.
  g_freed.clear();
  EXPECT_EQ(KORVANE_sk_deep_copy(st, copy_int, free_int), nullptr);
  EXPECT_EQ(g_freed, (std::vector<int>{1, 2}));

  // Copying a null stack gives a new empty stack, not null, and the caller has to free it.
  KORVANE_STACK *empty = KORVANE_sk_dup(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(KORVANE_sk_num(empty), 0);
  KORVANE_sk_free(empty);
  KORVANE_STACK *empty2 = KORVANE_sk_deep_copy(nullptr, copy_int, free_int);
  EXPECT_EQ(KORVANE_sk_num(empty2), 0);
  KORVANE_sk_free(empty2);

  // Every allocation of a copy can fail; nothing is left behind.
  for (long n = 0; n < 3; ++n) {
    // Five elements exceed the four built-in slots, so this copy needs an array besides its
    // record. Where the armed allocation is reached the result must be null, otherwise a complete
    // copy.
    qx_fault_arm(n);
    KORVANE_STACK *c = KORVANE_sk_dup(st);
    const bool fired = qx_fault_fired();
    qx_fault_disarm();
    if (fired) {
      EXPECT_EQ(c, nullptr) << n;
    } else {
      EXPECT_NE(c, nullptr) << n;
    }
    KORVANE_sk_free(c);
  }
  KORVANE_sk_free(st);
}

TEST_F(StackTest, FailedGrowthLeavesTheStackAsItWas) {
  Ints d{1, 2, 3, 4, 5};
  KORVANE_STACK *st = KORVANE_sk_new_null();
  for (int i = 0; i < 4; ++i) KORVANE_sk_push(st, d.at(i));
  qx_fault_set("alloc", 1);
  // Four elements fill the built-in slots, so this insert has to grow. At index 0 it would also
  // shift every element, so growing must succeed before anything moves.
  EXPECT_EQ(KORVANE_sk_insert(st, d.at(4), 0), 0);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(contents(st), (std::vector<int>{1, 2, 3, 4}));
  KORVANE_sk_free(st);
}

// The typed layer only casts; a typed comparison sees typed element slots.
// Adapters that record what they were handed and call on.
struct ThunkCalls {
  int compares = 0;
  bool others = false;  // a function other than the one expected came in
  std::vector<int> freed, copied;
};
// Global because the adapters receive no context argument of their own.
ThunkCalls g_thunks;

int recording_cmp_thunk(const void *a, const void *b, KORVANE_sk_compfunc cmp) {
  ++g_thunks.compares;
  if (cmp != cmp_int) g_thunks.others = true;
  return cmp(a, b);
}
void recording_free_thunk(void *e, KORVANE_sk_freefunc f) {
  // Recorded before the call, since f deletes the element.
  g_thunks.freed.push_back(*static_cast<int *>(e));
  if (f != free_int) g_thunks.others = true;
  f(e);
}
void *recording_copy_thunk(const void *e, KORVANE_sk_copyfunc f) {
  // Recorded before the call, so an element whose copy then fails is listed too.
  g_thunks.copied.push_back(*static_cast<const int *>(e));
  if (f != copy_int) g_thunks.others = true;
  return f(e);
}

// The comparison goes through its adapter in sorts and finds, copies keep
// the adapter, and a comparison set without one drops it.
TEST_F(StackTest, ComparisonsGoThroughTheAdapterUntilTheComparisonChanges) {
  g_thunks = {};
  Ints d{5, 3, 9, 1, 7, 2, 8, 0, 6, 4, 12, 15, 11, 14, 10, 13, 19, 16, 18, 17};
  KORVANE_STACK *st = KORVANE_sk_set_cmp_thunk(KORVANE_sk_new(cmp_int), recording_cmp_thunk);
  ASSERT_NE(st, nullptr);
  for (size_t i = 0; i < d.v.size(); ++i) KORVANE_sk_push(st, d.at(i));
  int key = 6;
  EXPECT_EQ(KORVANE_sk_find(st, &key), 8) << "an unsorted find scans in order";
  KORVANE_sk_sort(st);
  EXPECT_EQ(KORVANE_sk_find(st, &key), 6);
  const int sorted_and_found = g_thunks.compares;
  // The scan compares nine elements and sorting twenty takes at least nineteen comparisons, so a
  // total above 20 is expected if both use the adapter.
  EXPECT_GT(sorted_and_found, 20);

  KORVANE_STACK *copy = KORVANE_sk_dup(st);
  EXPECT_EQ(KORVANE_sk_find(copy, &key), 6);
  EXPECT_GT(g_thunks.compares, sorted_and_found);

  // Sorts in descending order, so 19 comes first. Had the adapter stayed, it would have counted
  // these calls and set others for the unexpected function.
  KORVANE_sk_set_cmp_func(copy, cmp_other);
  const int before = g_thunks.compares;
  KORVANE_sk_sort(copy);
  EXPECT_EQ(*static_cast<int *>(KORVANE_sk_value(copy, 0)), 19);
  EXPECT_EQ(g_thunks.compares, before) << "the untyped comparison is called as it is";
  EXPECT_FALSE(g_thunks.others);
  EXPECT_EQ(KORVANE_sk_set_cmp_thunk(nullptr, recording_cmp_thunk), nullptr);
  KORVANE_sk_free(copy);
  KORVANE_sk_free(st);
}

TEST_F(StackTest, FreeAndCopyFunctionsGoThroughTheAdaptersGiven) {
  g_thunks = {};
  g_freed.clear();
  KORVANE_STACK *st = KORVANE_sk_new_null();
  for (int v : {1, 2, 3, 4}) KORVANE_sk_push(st, new int(v));
  // The stack is now 1, null, 2, 3, 4. With two copies allowed, 1 and 2 are copied and 3 fails.
  KORVANE_sk_insert(st, nullptr, 1);
  g_copies_left = 2;
  EXPECT_EQ(KORVANE_sk_deep_copy_thunk(st, recording_copy_thunk, copy_int, recording_free_thunk, free_int), nullptr);
  EXPECT_EQ(g_thunks.copied, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g_thunks.freed, (std::vector<int>{2, 1})) << "the copies made so far, from the highest index down";

  g_thunks = {};
  g_copies_left = 10;
  KORVANE_STACK *copy = KORVANE_sk_deep_copy_thunk(st, recording_copy_thunk, copy_int, nullptr, free_int);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g_thunks.copied, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(KORVANE_sk_value(copy, 1), nullptr);
  KORVANE_sk_pop_free_thunk(copy, recording_free_thunk, free_int);
  EXPECT_EQ(g_thunks.freed, (std::vector<int>{1, 2, 3, 4})) << "every non-null element, in index order";
  // free_int has also recorded the copies deleted above, so the list is emptied before the
  // originals are freed.
  g_freed.clear();
  KORVANE_sk_pop_free_thunk(st, nullptr, free_int);
  EXPECT_EQ(g_freed, (std::vector<int>{1, 2, 3, 4})) << "without an adapter the function is called as it is";
  EXPECT_FALSE(g_thunks.others);
}

struct item_st {
  int key;
};
typedef struct item_st ITEM;
KRVN_DEFINE_STACK_OF(ITEM)

int cmp_item(const ITEM *const *a, const ITEM *const *b) { return (*a)->key - (*b)->key; }
int g_items_freed;
void free_item(ITEM *it) {
  ++g_items_freed;
  delete it;
}
ITEM *copy_item(const ITEM *it) { return new ITEM{it->key}; }

TEST_F(StackTest, TypedStacks) {
  ITEM items[3] = {{3}, {1}, {2}};
  KORVANE_STACK_OF(ITEM) *sk = sk_ITEM_new(cmp_item);
  for (ITEM &it : items) sk_ITEM_push(sk, &it);
  sk_ITEM_sort(sk);
  EXPECT_EQ(sk_ITEM_value(sk, 0)->key, 1);
  EXPECT_EQ(sk_ITEM_find(sk, &items[0]), 2);
  EXPECT_EQ(sk_ITEM_pop(sk), &items[0]);
  // Frees the stack only; the items are local variables and must not go through free_item.
  sk_ITEM_free(sk);

  // Typed free and copy functions, and a comparison set on a stack made
  // without one, are each called by their own type.
  KORVANE_STACK_OF(ITEM) *owned = sk_ITEM_new_null();
  for (int k : {7, 5, 6}) sk_ITEM_push(owned, new ITEM{k});
  sk_ITEM_set_cmp_func(owned, cmp_item);
  sk_ITEM_sort(owned);
  EXPECT_EQ(sk_ITEM_value(owned, 0)->key, 5);
  KORVANE_STACK_OF(ITEM) *copies = sk_ITEM_deep_copy(owned, copy_item, free_item);
  ASSERT_NE(copies, nullptr);
  // The deep copy carries over the sorted mark as well as the comparison, so the search below
  // needs no new sort.
  EXPECT_TRUE(sk_ITEM_is_sorted(copies));
  ITEM probe{6};
  EXPECT_EQ(sk_ITEM_find(copies, &probe), 1);
  g_items_freed = 0;
  sk_ITEM_pop_free(copies, free_item);
  sk_ITEM_pop_free(owned, free_item);
  // Three copies and three originals, each deleted through free_item.
  EXPECT_EQ(g_items_freed, 6);

  KORVANE_STACK_OF(KORVANE_STRING) *names = sk_KORVANE_STRING_new_null();
  char hello[] = "hello";
  sk_KORVANE_STRING_push(names, hello);
  EXPECT_STREQ(sk_KORVANE_STRING_value(names, 0), "hello");
  sk_KORVANE_STRING_free(names);
}

}  // namespace
