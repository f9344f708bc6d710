// Copies of parameter arrays: a deep copy in one allocation (laid out like a
// built array), a by-name merge of two arrays into shallow record copies,
// and the single free that releases either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypto/params_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"

using krvn::params::bytes_to_blocks;
using krvn::params::kBlockSize;

namespace {

// Sizes the two pointer lists that KRVN_PARAM_merge keeps on the stack, so a merged array has at
// most 128 + 128 + 1 = 257 records.
constexpr size_t kMergeLimit = 128;  // records taken from each array

bool is_ptr_type(uint32_t type) {
  return type == KRVN_PARAM_UTF8_PTR || type == KRVN_PARAM_OCTET_PTR;
}

// Blocks a copied value takes: one pointer, or the bytes with room for the
// terminator of text.
uint64_t value_blocks(const KRVN_PARAM *p) {
  if (is_ptr_type(p->data_type)) return bytes_to_blocks(sizeof(void *));
  // Text of 7 bytes takes one block and text of 8 takes two, (9 + 7) / 8 rounded down, while 8
  // octets need only one.
  return bytes_to_blocks(uint64_t{p->data_size} + (p->data_type == KRVN_PARAM_UTF8_STRING ? 1 : 0));
}

// qsort passes pointers to list elements that are themselves record pointers, hence the double
// indirection. The merge loop must order names by the same comparison, or equal names would not
// meet.
int compare_keys(const void *a, const void *b) {
  const KRVN_PARAM *l = *static_cast<const KRVN_PARAM *const *>(a);
  const KRVN_PARAM *r = *static_cast<const KRVN_PARAM *const *>(b);
  return KORVANE_strcasecmp(l->key, r->key);
}

size_t collect(const KRVN_PARAM *p, const KRVN_PARAM **list) {
  size_t n = 0;
  if (p != nullptr)
    for (; p->key != nullptr && n < kMergeLimit; ++p) list[n++] = p;
  return n;
}

}  // namespace

extern "C" {

// Works in two passes: the first adds up the blocks of plain and secure values, the second copies
// into them. Both must choose area and size by the same tests, or a cursor would leave its room.
// Pointer-type records go on sharing their target with the source.
KRVN_PARAM *KRVN_PARAM_dup(const KRVN_PARAM *src) {
  KRVN_RAISE_RETURN_IF(src == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  uint64_t blocks[2] = {0, 0};  // plain, secure
  uint64_t count = 0;
  for (const KRVN_PARAM *p = src; p->key != nullptr; ++p, ++count)
    blocks[CRYPTO_secure_allocated(p->data) ? 1 : 0] += value_blocks(p);
  uint64_t record_blocks = bytes_to_blocks((count + 1) * sizeof(KRVN_PARAM));
  uint64_t total = kBlockSize * (record_blocks + blocks[0]);
  uint64_t ss = kBlockSize * blocks[1];
  // The sums are kept in 64 bits so that they can be checked before the casts to 32-bit sizes.
  KRVN_RAISE_RETURN_IF(total > UINT32_MAX || ss > UINT32_MAX,
                       ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_BYTES, nullptr);
  auto *dst = static_cast<KRVN_PARAM *>(KRVN_zalloc(static_cast<uint32_t>(total)));
  if (dst == nullptr) return nullptr;
  unsigned char *s = nullptr;
  if (ss > 0) {
    s = static_cast<unsigned char *>(KRVN_secure_zalloc(static_cast<uint32_t>(ss)));
    if (s == nullptr) {
      KRVN_free(dst);
      return nullptr;
    }
  }
  unsigned char *cursor[2] = {reinterpret_cast<unsigned char *>(dst) + record_blocks * kBlockSize, s};
  KRVN_PARAM *out = dst;
  for (const KRVN_PARAM *p = src; p->key != nullptr; ++p, ++out) {
    unsigned char *&c = cursor[CRYPTO_secure_allocated(p->data) ? 1 : 0];
    *out = *p;
    out->data = c;
    // A record that only asks for a size has no value to copy.
    if (p->data != nullptr) {
      if (is_ptr_type(p->data_type))
        std::memcpy(c, p->data, sizeof(void *));
      else
        std::memcpy(c, p->data, p->data_size);
    }
    c += value_blocks(p) * kBlockSize;
  }
  // The end record carries the address and size of the secure block, which KRVN_PARAM_free reads
  // back to release it.
  out->key = nullptr;
  out->data_type = KRVN_PARAM_ALLOCATED_END;
  out->data = s;
  out->data_size = static_cast<uint32_t>(ss);
  return dst;
}

// Sorting pointer lists leaves the callers' arrays in their order. Values are not copied, so both
// sources must outlive the result.
KRVN_PARAM *KRVN_PARAM_merge(const KRVN_PARAM *p1, const KRVN_PARAM *p2) {
  KRVN_RAISE_RETURN_IF(p1 == nullptr && p2 == nullptr,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  const KRVN_PARAM *list1[kMergeLimit];
  const KRVN_PARAM *list2[kMergeLimit];
  size_t n1 = collect(p1, list1);
  size_t n2 = collect(p2, list2);
  KRVN_RAISE_RETURN_IF(n1 == 0 && n2 == 0, ERR_LIB_CRYPTO, CRYPTO_R_NO_PARAMS_TO_MERGE, nullptr);
  if (n1 > 1) std::qsort(list1, n1, sizeof list1[0], compare_keys);
  if (n2 > 1) std::qsort(list2, n2, sizeof list2[0], compare_keys);
  auto *dst = static_cast<KRVN_PARAM *>(
      KRVN_zalloc(static_cast<uint32_t>((n1 + n2 + 1) * sizeof(KRVN_PARAM))));
  if (dst == nullptr) return nullptr;
  size_t i = 0, j = 0, k = 0;
  while (i < n1 && j < n2) {
    int diff = KORVANE_strcasecmp(list1[i]->key, list2[j]->key);
    // A name in both arrays takes its record from p2: {a=1, b=2} with {B=3, c=4} gives a=1, B=3,
    // c=4.
    if (diff == 0) {
      dst[k++] = *list2[j++];
      ++i;
    } else if (diff < 0) {
      dst[k++] = *list1[i++];
    } else {
      dst[k++] = *list2[j++];
    }
  }
  while (i < n1) dst[k++] = *list1[i++];
  while (j < n2) dst[k++] = *list2[j++];
  // The last record stays zeroed, and its null key ends the array.
  return dst;
}

void KRVN_PARAM_free(KRVN_PARAM *params) {
  if (params == nullptr) return;
  const KRVN_PARAM *end = params;
  while (end->key != nullptr) ++end;
  // A merged array has a zeroed end record, so the values it borrows are not released here.
  if (end->data_type == KRVN_PARAM_ALLOCATED_END)
    KRVN_secure_clear_free(end->data, end->data_size);
  KRVN_free(params);
}

}  // extern "C"
