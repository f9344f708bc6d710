// The pointer stack. The element array grows by 8/5 from four slots, so
// appends are amortised constant time; callers that know the final size
// reserve exactly. The first four slots lie in the stack's own record: most
// stacks never hold more, and a second block per stack shows on the target.

#include "include/korvane/stack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/bsearch.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"

namespace {

// The largest count whose array of 32-bit pointers still has a size that
// fits in 32 bits.
constexpr int32_t kMaxNodes = 0x3FFFFFFF;
// The record's own slot count, and the floor sk_reserve puts under an allocation. The floor also
// keeps growth moving: grow_step turns 1 into 1 * 8 / 5 = 1, so the loop in compute_growth would
// not advance from a single slot, while 4 becomes 6.
constexpr int32_t kMinNodes = 4;

}  // namespace

// The entries are data[0] to data[num - 1]; slots from num up to num_alloc are spare and may hold
// garbage after a dup or a growth. The stack owns its array but not what the entries point to,
// which is why freeing the entries takes a separate call with a free function.
struct korvane_stack_st {
  int32_t num;
  // While this points at `first`, the record points into itself. A plain struct copy would then
  // refer to the source's slots, so both copying functions give the copy slots of its own straight
  // after the assignment.
  const void **data;  // null, `first`, or an array of its own
  // Nonzero while the entries are known to be in comp's order. Storing or inserting an entry and
  // changing comp clear it; removal leaves it, since taking one out does not disturb the order of
  // the rest.
  int32_t sorted;
  int32_t num_alloc;
  KORVANE_sk_compfunc comp;
  // The typed stack's adapter for comp; null for an untyped comparison.
  KORVANE_sk_compfunc_thunk comp_thunk;
  const void *first[kMinNodes];
};

namespace {

// Must be asked before the array is freed or reallocated: the record's own slots were not
// allocated separately and cannot go to the allocator.
bool slots_inline(const KORVANE_STACK *st) { return st->data == st->first; }

// Points the stack at its own record's slots, cleared.
void use_inline_slots(KORVANE_STACK *st) {
  std::memset(static_cast<void *>(st->first), 0, sizeof st->first);
  st->data = st->first;
  st->num_alloc = kMinNodes;
}

// Allocation sizes are 32-bit; on a 64-bit host the largest counts would not
// fit, and a truncated size must never reach the allocator.
bool slot_bytes(int32_t n, uint32_t *bytes) {
  // The product is taken in 64 bits so the limit can be tested before narrowing. With 4-byte
  // pointers, 0x3FFFFFFF slots come to 0xFFFFFFFC and fit; with 8-byte pointers, 0x20000000 slots
  // come to 2^32 and are refused.
  const uint64_t b = static_cast<uint64_t>(sizeof(void *)) * static_cast<uint64_t>(n);
  if (b > UINT32_MAX) return false;
  *bytes = static_cast<uint32_t>(b);
  return true;
}

const void **alloc_slots(int32_t n, bool zeroed) {
  uint32_t bytes;
  if (!slot_bytes(n, &bytes)) return nullptr;
  return static_cast<const void **>(zeroed ? KRVN_zalloc(bytes) : KRVN_malloc(bytes));
}

// Slots for `count` entries on a stack that has none: the record's own
// when four are enough (always cleared), else a block of their own.
bool take_slots(KORVANE_STACK *st, int32_t count, bool zeroed) {
  if (count == kMinNodes) {
    use_inline_slots(st);
    return true;
  }
  st->data = alloc_slots(count, zeroed);
  // On failure data is null and num_alloc is untouched. A fresh stack is thus still empty and
  // usable; the copying functions discard the half-made record instead.
  if (st->data == nullptr) return false;
  st->num_alloc = count;
  return true;
}

// One growth step of 8/5 without an intermediate product that overflows.
int32_t grow_step(int32_t c) {
  if (c <= INT32_MAX / 8) return c * 8 / 5;
  // With c = 5q + r this is 8q + 8r/5, the same floor as c * 8 / 5. For c = 268435456, the first
  // value past the limit, q is 53687091 and r is 1, giving 429496728 + 1 = 429496729.
  return (c / 5) * 8 + (c % 5) * 8 / 5;
}

// Repeats the step until the target fits and returns that capacity, or 0 if the target is beyond
// kMaxNodes. From 4 slots with a target of 10 it goes 6, 9, 14 and returns 14.
int32_t compute_growth(int32_t target, int32_t current) {
  while (current < target) {
    if (current >= kMaxNodes) return 0;
    current = grow_step(current);
    if (current <= 0) return 0;
    // Clamping gives the loop one last try at exactly the maximum; a target still above it then
    // fails at the test on top.
    if (current > kMaxNodes) current = kMaxNodes;
  }
  return current;
}

// The error records name this function, so it keeps this name.
int sk_reserve(KORVANE_STACK *st, int n, bool exact) {
  // Compared by subtraction because num + n could overflow before the test. n is the number of
  // further entries, not a total.
  KRVN_RAISE_RETURN_IF(n > kMaxNodes - st->num, ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_RECORDS, 0);
  int32_t wanted = st->num + n;
  if (wanted < kMinNodes) wanted = kMinNodes;

  if (st->data == nullptr) return take_slots(st, wanted, true) ? 1 : 0;

  int32_t new_alloc;
  if (exact) {
    // An exact request may also shrink the array: with 5 entries in 10 slots, n = 2 reallocates to
    // 7. No entry is lost, as wanted is not below num.
    if (wanted == st->num_alloc) return 1;
    new_alloc = wanted;
  } else {
    if (wanted <= st->num_alloc) return 1;
    new_alloc = compute_growth(wanted, st->num_alloc);
    KRVN_RAISE_RETURN_IF(new_alloc == 0, ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_RECORDS, 0);
  }
  uint32_t bytes;
  if (!slot_bytes(new_alloc, &bytes)) return 0;
  if (slots_inline(st)) {
    // Only growth leaves the record's slots; a shrink is never below them.
    const void **own = alloc_slots(new_alloc, false);
    if (own == nullptr) return 0;
    // Copies all four slots whatever num is; they were cleared when first taken, so none is
    // uninitialised.
    std::memcpy(static_cast<void *>(own), static_cast<const void *>(st->first), sizeof st->first);
    st->data = own;
    st->num_alloc = new_alloc;
    return 1;
  }
  void *grown = KRVN_realloc(static_cast<void *>(st->data), bytes);
  // The result is held apart from st->data until it is known to be good, so a failure leaves the
  // stack's fields as they were.
  if (grown == nullptr) return 0;
  st->data = static_cast<const void **>(grown);
  st->num_alloc = new_alloc;
  return 1;
}

// The caller has checked that loc is within 0 to num - 1. The entry is handed back, not freed, and
// the ones behind it move down a slot, so removing from the front costs time proportional to the
// count.
void *remove_at(KORVANE_STACK *st, int32_t loc) {
  const void *ret = st->data[loc];
  if (loc != st->num - 1)
    std::memmove(&st->data[loc], &st->data[loc + 1], sizeof(void *) * static_cast<size_t>(st->num - 1 - loc));
  st->num--;
  return const_cast<void *>(ret);
}

// The stack's comparison as one operation calls it: whether it is native
// is asked once, not at every comparison.
using Comparison = runtime::Adapted<KORVANE_sk_compfunc, KORVANE_sk_compfunc_thunk>;

Comparison comparison_of(const KORVANE_STACK *st) { return Comparison(st->comp, st->comp_thunk); }

// Returns an index or -1, and through pnum, when given, the number of matches. The method depends
// on the stack: pointer identity without a comparison, a linear scan when unsorted, a binary
// search when sorted. It does not sort the stack itself.
int find_internal(KORVANE_STACK *st, const void *data, int flags, int *pnum) {
  if (st == nullptr || st->num == 0) {
    if (pnum != nullptr) *pnum = 0;
    return -1;
  }
  if (st->comp == nullptr) {
    for (int32_t i = 0; i < st->num; ++i) {
      if (st->data[i] == data) {
        if (pnum != nullptr) *pnum = 1;
        return i;
      }
    }
    if (pnum != nullptr) *pnum = 0;
    return -1;
  }
  // With a comparison set, a null key is a miss, so the comparison is not handed one. Without a
  // comparison, the identity scan above can still find a null entry.
  if (data == nullptr) {
    if (pnum != nullptr) *pnum = 0;
    return -1;
  }
  const Comparison compare = comparison_of(st);
  if (!st->sorted) {
    int first = -1;
    int32_t count = 0;
    for (int32_t i = 0; i < st->num; ++i) {
      // A comparison receives the addresses of two slots, not the entries themselves, hence &data
      // for the key.
      if (compare(&data, &st->data[i]) == 0) {
        if (first < 0) first = i;
        // Without pnum the first match ends the scan; with it the scan runs on to count matches
        // that may lie anywhere in an unsorted stack.
        if (pnum == nullptr) return first;
        ++count;
      }
    }
    if (pnum != nullptr) *pnum = count;
    return first;
  }

  const void *found = krvn::bsearch_with(&data, st->data, st->num, sizeof(void *), compare, flags);
  if (found == nullptr) {
    if (pnum != nullptr) *pnum = 0;
    return -1;
  }
  const int32_t at = static_cast<int32_t>(static_cast<const void *const *>(found) - st->data);
  if (pnum != nullptr) {
    // Equal entries are adjacent in a sorted stack, so counting runs forward from the first match.
    // This relies on the flag asking for the first match, as KORVANE_sk_find_all does; matches at
    // 3, 4 and 5 give index 3 and a count of 3.
    int32_t count = 1;
    while (at + count < st->num && compare(&data, &st->data[at + count]) == 0) ++count;
    *pnum = count;
  }
  return at;
}

// Insertion sort below a small size, heap sort above: in place, no
// allocation, and every comparison goes through the bridge so that a 68k
// caller's comparison runs as 68k code.
void swap_slots(const void **a, const void **b) {
  const void *t = *a;
  *a = *b;
  *b = t;
}

// Restores the max-heap below start within d[0] to d[end - 1], assuming both subtrees are heaps
// already. The larger child moves up until the sinking entry is no smaller than its children.
void sift_down(const void **d, int32_t start, int32_t end, const Comparison &compare) {
  int32_t root = start;
  for (;;) {
    int32_t child = 2 * root + 1;
    if (child >= end) return;
    if (child + 1 < end && compare(&d[child], &d[child + 1]) < 0) ++child;
    if (compare(&d[root], &d[child]) >= 0) return;
    swap_slots(&d[root], &d[child]);
    root = child;
  }
}

void sort_slots(const void **d, int32_t n, const Comparison &compare) {
  // The insertion sort keeps equal entries in their order; the heap sort used from 17 entries on
  // does not. Callers cannot count on a stable order.
  if (n <= 16) {
    for (int32_t i = 1; i < n; ++i)
      for (int32_t j = i; j > 0 && compare(&d[j - 1], &d[j]) > 0; --j) swap_slots(&d[j - 1], &d[j]);
    return;
  }
  // Starts at the last slot that has a child: for n = 20 that is index 9, whose only child is 19.
  for (int32_t start = n / 2 - 1; start >= 0; --start) sift_down(d, start, n, compare);
  for (int32_t end = n - 1; end > 0; --end) {
    // The largest remaining entry goes to its final place at end, and the heap shrinks by one, so
    // the array fills in ascending order from the back.
    swap_slots(&d[0], &d[end]);
    sift_down(d, 0, end, compare);
  }
}

}  // namespace

extern "C" {

KORVANE_STACK *KORVANE_sk_new_null(void) { return KORVANE_sk_new_reserve(nullptr, 0); }

KORVANE_STACK *KORVANE_sk_new(KORVANE_sk_compfunc cmp) { return KORVANE_sk_new_reserve(cmp, 0); }

KORVANE_STACK *KORVANE_sk_new_reserve(KORVANE_sk_compfunc cmp, int n) {
  auto *st = static_cast<KORVANE_STACK *>(KRVN_zalloc(sizeof(KORVANE_STACK)));
  if (st == nullptr) return nullptr;
  st->comp = cmp;
  // Without a reservation no slots are set up: data stays null until the first insert or reserve.
  if (n <= 0) return st;
  if (!sk_reserve(st, n, true)) {
    KORVANE_sk_free(st);
    return nullptr;
  }
  return st;
}

int KORVANE_sk_reserve(KORVANE_STACK *st, int n) {
  KRVN_RAISE_RETURN_IF(st == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (n < 0) return 1;
  return sk_reserve(st, n, true);
}

void KORVANE_sk_free(KORVANE_STACK *st) {
  if (st == nullptr) return;
  if (!slots_inline(st)) KRVN_free(static_cast<void *>(st->data));
  KRVN_free(st);
}

void KORVANE_sk_pop_free(KORVANE_STACK *st, KORVANE_sk_freefunc func) { KORVANE_sk_pop_free_thunk(st, nullptr, func); }

// Null entries are skipped rather than passed to the free function. The entries go first, as their
// pointers live in the array that KORVANE_sk_free releases.
void KORVANE_sk_pop_free_thunk(KORVANE_STACK *st, KORVANE_sk_freefunc_thunk thunk, KORVANE_sk_freefunc func) {
  if (st == nullptr) return;
  const runtime::Adapted free_one(func, thunk);
  for (int32_t i = 0; i < st->num; ++i)
    if (st->data[i] != nullptr) free_one(const_cast<void *>(st->data[i]));
  KORVANE_sk_free(st);
}

// A shallow copy: both stacks hold the same entry pointers, so just one of them may be freed
// together with its entries. A null source gives an empty stack, not a failure.
KORVANE_STACK *KORVANE_sk_dup(const KORVANE_STACK *sk) {
  auto *ret = static_cast<KORVANE_STACK *>(KRVN_malloc(sizeof(KORVANE_STACK)));
  if (ret == nullptr) return nullptr;
  if (sk == nullptr) {
    *ret = KORVANE_STACK{0, nullptr, 0, 0, nullptr, nullptr, {}};
    return ret;
  }
  *ret = *sk;
  // The assignment copied the source's array pointer, which must be dropped or both stacks would
  // free the same block.
  if (sk->num == 0) {
    ret->data = nullptr;
    ret->num_alloc = 0;
    return ret;
  }
  if (!take_slots(ret, sk->num_alloc, false)) {
    KRVN_free(ret);
    return nullptr;
  }
  std::memcpy(static_cast<void *>(ret->data), static_cast<const void *>(sk->data),
              sizeof(void *) * static_cast<size_t>(sk->num));
  return ret;
}

KORVANE_STACK *KORVANE_sk_deep_copy(const KORVANE_STACK *sk, KORVANE_sk_copyfunc copy_func,
                                    KORVANE_sk_freefunc free_func) {
  return KORVANE_sk_deep_copy_thunk(sk, nullptr, copy_func, nullptr, free_func);
}

KORVANE_STACK *KORVANE_sk_deep_copy_thunk(const KORVANE_STACK *sk, KORVANE_sk_copyfunc_thunk copy_thunk,
                                          KORVANE_sk_copyfunc copy_func, KORVANE_sk_freefunc_thunk free_thunk,
                                          KORVANE_sk_freefunc free_func) {
  // With nothing to copy, the shallow copy gives the same result, including an empty stack for
  // null.
  if (sk == nullptr || sk->num == 0) return KORVANE_sk_dup(sk);
  auto *ret = static_cast<KORVANE_STACK *>(KRVN_malloc(sizeof(KORVANE_STACK)));
  if (ret == nullptr) return nullptr;
  *ret = *sk;
  if (!take_slots(ret, sk->num > kMinNodes ? sk->num : kMinNodes, true)) {
    KRVN_free(ret);
    return nullptr;
  }
  const runtime::Adapted copy_one(copy_func, copy_thunk);
  for (int32_t i = 0; i < ret->num; ++i) {
    // Null entries stay null in the copy, which is why its slots were asked for zeroed.
    if (sk->data[i] == nullptr) continue;
    ret->data[i] = copy_one(sk->data[i]);
    if (ret->data[i] == nullptr) {
      const runtime::Adapted free_one(free_func, free_thunk);
      // Undoes the copies made so far, from the failed index downwards, so the source's entries
      // are not touched and the caller gets all or nothing.
      while (--i >= 0)
        if (ret->data[i] != nullptr) free_one(const_cast<void *>(ret->data[i]));
      KORVANE_sk_free(ret);
      return nullptr;
    }
  }
  return ret;
}

int KORVANE_sk_num(const KORVANE_STACK *st) { return st == nullptr ? -1 : st->num; }

void *KORVANE_sk_value(const KORVANE_STACK *st, int i) {
  if (st == nullptr || i < 0 || i >= st->num) return nullptr;
  return const_cast<void *>(st->data[i]);
}

void *KORVANE_sk_set(KORVANE_STACK *st, int i, const void *data) {
  KRVN_RAISE_RETURN_IF(st == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (i < 0 || i >= st->num) {
    ERR_raise_data(ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, "i=%d", i);
    return nullptr;
  }
  // The previous entry is overwritten without being freed; a caller who owns it must fetch it
  // beforehand.
  st->data[i] = data;
  st->sorted = 0;
  return const_cast<void *>(data);
}

// Returns the new count, or 0 on failure. A loc that is negative or not below num appends instead
// of failing, which KORVANE_sk_push relies on when it passes num.
int KORVANE_sk_insert(KORVANE_STACK *st, const void *data, int loc) {
  KRVN_RAISE_RETURN_IF(st == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(st->num == kMaxNodes, ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_RECORDS, 0);
  if (!sk_reserve(st, 1, false)) return 0;
  if (loc < 0 || loc >= st->num) {
    st->data[st->num] = data;
  } else {
    std::memmove(&st->data[loc + 1], &st->data[loc], sizeof(void *) * static_cast<size_t>(st->num - loc));
    st->data[loc] = data;
  }
  st->num++;
  st->sorted = 0;
  return st->num;
}

int KORVANE_sk_push(KORVANE_STACK *st, const void *data) {
  if (st == nullptr) return 0;
  return KORVANE_sk_insert(st, data, st->num);
}

int KORVANE_sk_unshift(KORVANE_STACK *st, const void *data) { return KORVANE_sk_insert(st, data, 0); }

void *KORVANE_sk_delete(KORVANE_STACK *st, int i) {
  if (st == nullptr || i < 0 || i >= st->num) return nullptr;
  return remove_at(st, i);
}

// Compares pointers, not contents, even when the stack has a comparison, and removes just the
// first occurrence.
void *KORVANE_sk_delete_ptr(KORVANE_STACK *st, const void *p) {
  if (st == nullptr) return nullptr;
  for (int32_t i = 0; i < st->num; ++i)
    if (st->data[i] == p) return remove_at(st, i);
  return nullptr;
}

void *KORVANE_sk_shift(KORVANE_STACK *st) {
  if (st == nullptr || st->num == 0) return nullptr;
  return remove_at(st, 0);
}

void *KORVANE_sk_pop(KORVANE_STACK *st) {
  if (st == nullptr || st->num == 0) return nullptr;
  return remove_at(st, st->num - 1);
}

// Forgets the entries without freeing them and keeps the array and its capacity for reuse.
void KORVANE_sk_zero(KORVANE_STACK *st) {
  if (st == nullptr || st->num == 0) return;
  std::memset(static_cast<void *>(st->data), 0, sizeof(void *) * static_cast<size_t>(st->num));
  st->num = 0;
}

int KORVANE_sk_find(KORVANE_STACK *st, const void *data) {
  return find_internal(st, data, KRVN_BSEARCH_FIRST_VALUE_ON_MATCH, nullptr);
}

// Differs from KORVANE_sk_find on a sorted stack with a comparison, where the flag lets the binary
// search give a position on a miss. Otherwise a miss is still -1.
int KORVANE_sk_find_ex(KORVANE_STACK *st, const void *data) {
  return find_internal(st, data, KRVN_BSEARCH_VALUE_ON_NOMATCH, nullptr);
}

int KORVANE_sk_find_all(KORVANE_STACK *st, const void *data, int *pnum) {
  return find_internal(st, data, KRVN_BSEARCH_FIRST_VALUE_ON_MATCH, pnum);
}

void KORVANE_sk_sort(KORVANE_STACK *st) {
  // Without a comparison there is no order to establish, so the call does nothing and the stack is
  // not marked sorted.
  if (st == nullptr || st->sorted || st->comp == nullptr) return;
  if (st->num > 1) sort_slots(st->data, st->num, comparison_of(st));
  st->sorted = 1;
}

int KORVANE_sk_is_sorted(const KORVANE_STACK *st) { return st == nullptr ? 1 : st->sorted; }

// A comparison set here is untyped: its adapter, if the stack had one, goes.
KORVANE_sk_compfunc KORVANE_sk_set_cmp_func(KORVANE_STACK *st, KORVANE_sk_compfunc cmp) {
  KORVANE_sk_compfunc old = st->comp;
  // The old order means nothing under another comparison; setting the same one again keeps the
  // flag and spares a sort.
  if (st->comp != cmp) st->sorted = 0;
  st->comp = cmp;
  st->comp_thunk = nullptr;
  return old;
}

KORVANE_STACK *KORVANE_sk_set_cmp_thunk(KORVANE_STACK *st, KORVANE_sk_compfunc_thunk thunk) {
  if (st != nullptr) st->comp_thunk = thunk;
  return st;
}

}  // extern "C"
