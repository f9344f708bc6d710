// Growable byte buffer.

#include "include/korvane/buffer.h"
#include "include/internal/buf_mem.h"
#include "include/internal/err.h"

#include <cstring>

#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Keeps the grown allocation, about four thirds of the request, below 2^31.
constexpr uint32_t kLimit = 0x5FFFFFFCu;

// Always more than n: 1 gives 4, 100 gives 136. At kLimit it gives 0x7FFFFFFC; a much larger n
// would wrap, so the limit is checked first.
uint32_t allocation_size(uint32_t n) { return (n + 3) / 3 * 4; }

// Moves the contents into a fresh block so that the old one can be wiped.
char *secure_move(BUF_MEM *str, uint32_t n) {
  auto *block = static_cast<char *>(KRVN_secure_malloc(n));
  if (block == nullptr) return nullptr;
  if (str->data != nullptr) {
    std::memcpy(block, str->data, str->length);
    KRVN_secure_clear_free(str->data, str->length);
  }
  return block;
}

// A block of at least len bytes holding the contents; the old one wiped
// when clean (or secure) and released.
bool move_to_larger(BUF_MEM *str, uint32_t len, bool clean) {
  // A failure here or in the allocation leaves data, max and length as they were. Setting length
  // is left to the caller.
  KRVN_RAISE_RETURN_IF(len > kLimit, ERR_LIB_BUF, ERR_R_PASSED_INVALID_ARGUMENT, false);
  const uint32_t n = allocation_size(len);
  char *block;
  if ((str->flags & BUF_MEM_FLAG_SECURE) != 0)
    block = secure_move(str, n);
  else if (clean)
    block = static_cast<char *>(KRVN_clear_realloc(str->data, str->max, n));
  else
    block = static_cast<char *>(KRVN_realloc(str->data, n));
  if (block == nullptr) return false;
  str->data = block;
  str->max = n;
  return true;
}

// Returns len, or 0 on failure, so a request for 0 bytes also returns 0 when it succeeds.
// Shrinking keeps the block and max.
uint32_t grow(BUF_MEM *str, uint32_t len, bool clean) {
  if (len <= str->length) {
    if (clean && str->data != nullptr) std::memset(&str->data[len], 0, str->length - len);
    str->length = len;
    return len;
  }
  if (len <= str->max) {
    // Bytes past length may be left over from before a shrink, so the newly exposed ones are
    // zeroed.
    if (str->data != nullptr) std::memset(&str->data[str->length], 0, len - str->length);
    str->length = len;
    return len;
  }
  if (!move_to_larger(str, len, clean)) return 0;
  std::memset(&str->data[str->length], 0, len - str->length);
  str->length = len;
  return len;
}

}  // namespace

extern "C" {

BUF_MEM *BUF_MEM_new(void) { return static_cast<BUF_MEM *>(KRVN_zalloc(sizeof(BUF_MEM))); }

// Flags belong here, before the first allocation, because they choose both the allocator and the
// matching release.
BUF_MEM *BUF_MEM_new_ex(uint32_t flags) {
  BUF_MEM *ret = BUF_MEM_new();
  if (ret != nullptr) ret->flags = flags;
  return ret;
}

void BUF_MEM_free(BUF_MEM *a) {
  if (a == nullptr) return;
  if (a->data != nullptr) {
    if ((a->flags & BUF_MEM_FLAG_SECURE) != 0)
      KRVN_secure_clear_free(a->data, a->max);
    else
      KRVN_clear_free(a->data, a->max);
  }
  KRVN_free(a);
}

uint32_t BUF_MEM_grow(BUF_MEM *str, uint32_t len) { return grow(str, len, false); }

uint32_t BUF_MEM_grow_clean(BUF_MEM *str, uint32_t len) { return grow(str, len, true); }

// Never shrinks, and unlike grow leaves the added bytes unset, so the caller must fill them.
uint32_t krvn_buf_mem_reserve(BUF_MEM *str, uint32_t len) {
  if (len <= str->length) return str->length;
  if (len > str->max && !move_to_larger(str, len, true)) return 0;
  str->length = len;
  return len;
}

// Raises only the capacity; length stays as it is.
uint32_t krvn_buf_mem_make_room(BUF_MEM *str, uint32_t room) {
  if (room > str->max && !move_to_larger(str, room, true)) return 0;
  return room;
}

void krvn_buf_mem_free_used(BUF_MEM *str) {
  if (str == nullptr) return;
  if (str->data != nullptr && (str->flags & BUF_MEM_FLAG_SECURE) == 0) {
    KRVN_clear_free(str->data, str->length);
    // Cleared so that BUF_MEM_free does not release the block again.
    str->data = nullptr;
  }
  BUF_MEM_free(str);
}

void BUF_reverse(unsigned char *out, const unsigned char *in, size_t size) {
  if (in != nullptr) {
    // The two ranges must not overlap, or input bytes would be overwritten before they are read. A
    // null in reverses out in place instead.
    for (size_t i = 0; i < size; ++i) out[size - 1 - i] = in[i];
    return;
  }
  for (size_t i = 0; i < size / 2; ++i) {
    const unsigned char c = out[i];
    out[i] = out[size - 1 - i];
    out[size - 1 - i] = c;
  }
}

}  // extern "C"
