// Parameter records: lookup, constructors, and the string and pointer forms.
// Every setter reports the size it wrote or would need in `return_size`, and
// a record without storage only asks for that size.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/params_local.h"
#include "include/internal/err.h"
#include "include/internal/params.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"

namespace {

// Builds, searches, reads and writes typed records in arrays that end at a record with a null key.
// A constructor only points a record at the caller's buffer, which must outlive it. The typed
// getters and setters fix a type tag and pass the work to shared helpers that check it. Getters
// copy a string out, fetch a stored pointer or lend the record's own storage, while the get1
// functions search by name and replace the caller's block.
KRVN_PARAM make(const char *key, uint32_t type, void *data, size_t size) {
  KRVN_PARAM p;
  p.key = key;
  p.data_type = type;
  p.data = data;
  p.data_size = static_cast<uint32_t>(size);
  p.return_size = KRVN_PARAM_NOT_MODIFIED;
  return p;
}

// A record's size fields are 32 bits wide; longer values cannot be described.
bool fits_record(size_t len) { return len <= UINT32_MAX; }

// Works in three ways: a null val only reports the size, a null *val gets a new block that the
// caller then owns, and otherwise *val is a buffer of *max_len bytes. After an allocation *max_len
// holds the block's size: three bytes of text give 4, three octets give 3, an empty octet string
// gives 1. No terminator is written here.
int get_string_internal(const KRVN_PARAM *p, void **val, size_t *max_len, size_t *used_len,
                        uint32_t type) {
  KRVN_RAISE_RETURN_IF(p == nullptr || (val == nullptr && used_len == nullptr),
                       ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(p->data_type != type,
                       ERR_LIB_CRYPTO, CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE, 0);
  size_t sz = p->data_size;
  // Set before the storage test, so a record without data still tells its size although the call
  // fails.
  if (used_len != nullptr) *used_len = sz;
  KRVN_RAISE_RETURN_IF(p->data == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (val == nullptr) return 1;
  if (*val == nullptr) {
    // Room for a terminator of text, and never a request for nothing.
    size_t alloc_sz = (type == KRVN_PARAM_UTF8_STRING || sz == 0) ? sz + 1 : sz;
    void *q = KRVN_malloc(static_cast<uint32_t>(alloc_sz));
    if (q == nullptr) return 0;
    *val = q;
    *max_len = alloc_sz;
  }
  KRVN_RAISE_RETURN_IF(*max_len < sz, ERR_LIB_CRYPTO, CRYPTO_R_TOO_SMALL_BUFFER, 0);
  std::memcpy(*val, p->data, sz);
  return 1;
}

// Stores the length before any test of the storage, so a failed write still tells the caller what
// it needs: five bytes for a three-byte record return 0 with return_size 5. The type is compared
// only when there is storage.
int set_string_internal(KRVN_PARAM *p, const void *val, size_t len, uint32_t type) {
  KRVN_RAISE_RETURN_IF(!fits_record(len), ERR_LIB_CRYPTO, CRYPTO_R_TOO_SMALL_BUFFER, 0);
  p->return_size = static_cast<uint32_t>(len);
  if (p->data == nullptr) return 1;
  KRVN_RAISE_RETURN_IF(p->data_type != type,
                       ERR_LIB_CRYPTO, CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE, 0);
  KRVN_RAISE_RETURN_IF(p->data_size < len, ERR_LIB_CRYPTO, CRYPTO_R_TOO_SMALL_BUFFER, 0);
  std::memcpy(p->data, val, len);
  // The terminator is optional and not counted in return_size. Text of 5 bytes fills a 5-byte
  // record without one; a 6-byte record gets it at index 5.
  if (type == KRVN_PARAM_UTF8_STRING && p->data_size > len) static_cast<char *>(p->data)[len] = '\0';
  return 1;
}

// Here the record's data is the address of a pointer variable, and data_size is the length of what
// that pointer refers to. Only the pointer is copied, so the bytes stay with their owner.
int get_ptr_internal(const KRVN_PARAM *p, const void **val, size_t *used_len, uint32_t type) {
  KRVN_RAISE_RETURN_IF(p == nullptr || val == nullptr,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(p->data_type != type,
                       ERR_LIB_CRYPTO, CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE, 0);
  KRVN_RAISE_RETURN_IF(p->data == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (used_len != nullptr) *used_len = p->data_size;
  // A byte copy, since the variable may be a char * or a void * and is known here only by its
  // address.
  std::memcpy(val, p->data, sizeof *val);
  return 1;
}

// Stores the address val, not the bytes behind it, so these must live as long as the receiver uses
// them. Unlike set_string_internal it checks the type even when the record has no storage.
int set_ptr_internal(KRVN_PARAM *p, const void *val, uint32_t type, size_t len) {
  KRVN_RAISE_RETURN_IF(!fits_record(len), ERR_LIB_CRYPTO, CRYPTO_R_TOO_SMALL_BUFFER, 0);
  p->return_size = static_cast<uint32_t>(len);
  KRVN_RAISE_RETURN_IF(p->data_type != type,
                       ERR_LIB_CRYPTO, CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE, 0);
  if (p->data != nullptr) std::memcpy(p->data, &val, sizeof val);
  return 1;
}

// Lends the record's own storage without a copy. A record with null data succeeds and yields a
// null pointer.
int get_string_ptr_internal(const KRVN_PARAM *p, const void **val, size_t *used_len,
                            uint32_t type) {
  KRVN_RAISE_RETURN_IF(p == nullptr || val == nullptr,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(p->data_type != type,
                       ERR_LIB_CRYPTO, CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE, 0);
  if (used_len != nullptr) *used_len = p->data_size;
  *val = p->data;
  return 1;
}

// Hands the new block to the caller, wiping the one it replaces.
void replace_block(unsigned char **out, size_t *out_len, unsigned char *block, size_t len) {
  // Must run before the two assignments: it needs the old block and its old length, which is the
  // number of bytes to wipe.
  CRYPTO_clear_free(*out, static_cast<uint32_t>(*out_len), KRVN_FILE, __LINE__);
  *out = block;
  *out_len = len;
}

}  // namespace

extern "C" {

// Returns the first match, so a later record with the same key is reached only by searching again
// from the one after it. The null key is the only stop; an array without it would be read past its
// end.
KRVN_PARAM *KRVN_PARAM_locate(KRVN_PARAM *p, const char *key) {
  if (p == nullptr || key == nullptr) return nullptr;
  for (; p->key != nullptr; ++p)
    if (std::strcmp(key, p->key) == 0) return p;
  return nullptr;
}

// Dropping const is sound because the search only reads, and the result is const again.
const KRVN_PARAM *KRVN_PARAM_locate_const(const KRVN_PARAM *p, const char *key) {
  return KRVN_PARAM_locate(const_cast<KRVN_PARAM *>(p), key);
}

int KRVN_PARAM_modified(const KRVN_PARAM *p) {
  return p != nullptr && p->return_size != KRVN_PARAM_NOT_MODIFIED;
}

// Lets an array be filled again and KRVN_PARAM_modified tell which records the new round wrote.
// The end record is left as it is.
void KRVN_PARAM_set_all_not_modified(KRVN_PARAM *p) {
  if (p == nullptr) return;
  for (; p->key != nullptr; ++p) p->return_size = KRVN_PARAM_NOT_MODIFIED;
}

// The integer constructors differ only in sign tag and width: an int and a long share one tag, and
// data_size tells them apart.
KRVN_PARAM KRVN_PARAM_construct_int(const char *key, int *buf) {
  return make(key, KRVN_PARAM_INTEGER, buf, sizeof(int));
}
KRVN_PARAM KRVN_PARAM_construct_uint(const char *key, unsigned int *buf) {
  return make(key, KRVN_PARAM_UNSIGNED_INTEGER, buf, sizeof(unsigned int));
}
KRVN_PARAM KRVN_PARAM_construct_long(const char *key, long *buf) {
  return make(key, KRVN_PARAM_INTEGER, buf, sizeof(long));
}
KRVN_PARAM KRVN_PARAM_construct_ulong(const char *key, unsigned long *buf) {
  return make(key, KRVN_PARAM_UNSIGNED_INTEGER, buf, sizeof(unsigned long));
}
KRVN_PARAM KRVN_PARAM_construct_int32(const char *key, int32_t *buf) {
  return make(key, KRVN_PARAM_INTEGER, buf, sizeof(int32_t));
}
KRVN_PARAM KRVN_PARAM_construct_uint32(const char *key, uint32_t *buf) {
  return make(key, KRVN_PARAM_UNSIGNED_INTEGER, buf, sizeof(uint32_t));
}
KRVN_PARAM KRVN_PARAM_construct_int64(const char *key, int64_t *buf) {
  return make(key, KRVN_PARAM_INTEGER, buf, sizeof(int64_t));
}
KRVN_PARAM KRVN_PARAM_construct_uint64(const char *key, uint64_t *buf) {
  return make(key, KRVN_PARAM_UNSIGNED_INTEGER, buf, sizeof(uint64_t));
}
KRVN_PARAM KRVN_PARAM_construct_size_t(const char *key, size_t *buf) {
  return make(key, KRVN_PARAM_UNSIGNED_INTEGER, buf, sizeof(size_t));
}
KRVN_PARAM KRVN_PARAM_construct_time_t(const char *key, time_t *buf) {
  return make(key, KRVN_PARAM_INTEGER, buf, sizeof(time_t));
}
// The unsigned tag makes KRVN_PARAM_set_BN refuse a negative number for this record.
KRVN_PARAM KRVN_PARAM_construct_BN(const char *key, unsigned char *buf, size_t bsize) {
  return make(key, KRVN_PARAM_UNSIGNED_INTEGER, buf, bsize);
}
KRVN_PARAM KRVN_PARAM_construct_double(const char *key, double *buf) {
  return make(key, KRVN_PARAM_REAL, buf, sizeof(double));
}
KRVN_PARAM KRVN_PARAM_construct_utf8_string(const char *key, char *buf, size_t bsize) {
  // A size of 0 with a buffer means terminated text to be measured: "abc" gives 3, without its
  // terminator. With a null buffer the size stays 0, as the record only asks for a length.
  if (buf != nullptr && bsize == 0) bsize = std::strlen(buf);
  return make(key, KRVN_PARAM_UTF8_STRING, buf, bsize);
}
// Takes the address of the pointer, while bsize is the length that get_ptr_internal later reports
// for the text, not the size of the pointer.
KRVN_PARAM KRVN_PARAM_construct_utf8_ptr(const char *key, char **buf, size_t bsize) {
  return make(key, KRVN_PARAM_UTF8_PTR, buf, bsize);
}
KRVN_PARAM KRVN_PARAM_construct_octet_string(const char *key, void *buf, size_t bsize) {
  return make(key, KRVN_PARAM_OCTET_STRING, buf, bsize);
}
KRVN_PARAM KRVN_PARAM_construct_octet_ptr(const char *key, void **buf, size_t bsize) {
  return make(key, KRVN_PARAM_OCTET_PTR, buf, bsize);
}
KRVN_PARAM KRVN_PARAM_construct_end(void) {
  KRVN_PARAM end = make(nullptr, 0, nullptr, 0);
  end.return_size = 0;
  return end;
}

// With a null *val the text goes into a new block that the caller must free, and max_len is
// replaced by that block's size. A null val is refused inside get_string_internal, as no used_len
// is passed either, so *val is not reached.
int KRVN_PARAM_get_utf8_string(const KRVN_PARAM *p, char **val, size_t max_len) {
  void *buf = val != nullptr ? *val : nullptr;
  if (!get_string_internal(p, val != nullptr ? &buf : nullptr, &max_len, nullptr,
                           KRVN_PARAM_UTF8_STRING))
    return 0;
  *val = static_cast<char *>(buf);
  size_t data_length = p->data_size;
  // The record may count terminators in its size. "abc" with two zero bytes has size 5; in a
  // 5-byte buffer the zero found at 3 becomes the end. Five letters without a zero leave no room
  // and fail.
  if (data_length >= max_len) {
    const void *nul = std::memchr(p->data, '\0', data_length);
    if (nul != nullptr) data_length = static_cast<size_t>(static_cast<const char *>(nul) - static_cast<const char *>(p->data));
  }
  // Fails only for a caller's own buffer, which has then already received the bytes; a block
  // allocated above has one byte to spare.
  KRVN_RAISE_RETURN_IF(data_length >= max_len,
                       ERR_LIB_CRYPTO, CRYPTO_R_NO_SPACE_FOR_TERMINATING_NULL, 0);
  (*val)[data_length] = '\0';
  return 1;
}

int KRVN_PARAM_get_octet_string(const KRVN_PARAM *p, void **val, size_t max_len,
                                size_t *used_len) {
  return get_string_internal(p, val, &max_len, used_len, KRVN_PARAM_OCTET_STRING);
}

int KRVN_PARAM_set_utf8_string(KRVN_PARAM *p, const char *val) {
  KRVN_RAISE_RETURN_IF(p == nullptr || val == nullptr,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  return set_string_internal(p, val, std::strlen(val), KRVN_PARAM_UTF8_STRING);
}

int KRVN_PARAM_set_octet_string(KRVN_PARAM *p, const void *val, size_t len) {
  KRVN_RAISE_RETURN_IF(p == nullptr || val == nullptr,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  return set_string_internal(p, val, len, KRVN_PARAM_OCTET_STRING);
}

int KRVN_PARAM_get_utf8_ptr(const KRVN_PARAM *p, const char **val) {
  const void *v = nullptr;
  // Passing null on for a null val lets the helper raise the error, and *val changes only on
  // success.
  if (!get_ptr_internal(p, val != nullptr ? &v : nullptr, nullptr, KRVN_PARAM_UTF8_PTR)) return 0;
  *val = static_cast<const char *>(v);
  return 1;
}

int KRVN_PARAM_get_octet_ptr(const KRVN_PARAM *p, const void **val, size_t *used_len) {
  return get_ptr_internal(p, val, used_len, KRVN_PARAM_OCTET_PTR);
}

int KRVN_PARAM_set_utf8_ptr(KRVN_PARAM *p, const char *val) {
  KRVN_RAISE_RETURN_IF(p == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  // A null val is allowed and stores a null pointer with length 0.
  return set_ptr_internal(p, val, KRVN_PARAM_UTF8_PTR, val == nullptr ? 0 : std::strlen(val));
}

int KRVN_PARAM_set_octet_ptr(KRVN_PARAM *p, const void *val, size_t used_len) {
  KRVN_RAISE_RETURN_IF(p == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  return set_ptr_internal(p, val, KRVN_PARAM_OCTET_PTR, used_len);
}

// The pointer form is tried quietly first: its failure is no error when the
// record holds the string in place. A record that plainly does is not put
// through that attempt, whose error would be raised and popped again on
// every step of a decoder chain.
int KRVN_PARAM_get_utf8_string_ptr(const KRVN_PARAM *p, const char **val) {
  // A null p also takes the quiet attempt; its error is dropped there and raised again by the
  // second helper, so the caller sees it once.
  if (p == nullptr || p->data_type != KRVN_PARAM_UTF8_STRING) {
    ERR_set_mark();
    const int rv = KRVN_PARAM_get_utf8_ptr(p, val);
    // Pops on success too, as the mark must not stay behind in the error queue.
    ERR_pop_to_mark();
    if (rv) return 1;
  }
  const void *v = nullptr;
  if (!get_string_ptr_internal(p, val != nullptr ? &v : nullptr, nullptr, KRVN_PARAM_UTF8_STRING))
    return 0;
  *val = static_cast<const char *>(v);
  return 1;
}

int KRVN_PARAM_get_octet_string_ptr(const KRVN_PARAM *p, const void **val, size_t *used_len) {
  if (p == nullptr || p->data_type != KRVN_PARAM_OCTET_STRING) {
    ERR_set_mark();
    const int rv = KRVN_PARAM_get_octet_ptr(p, val, used_len);
    ERR_pop_to_mark();
    if (rv) return 1;
  }
  return get_string_ptr_internal(p, val, used_len, KRVN_PARAM_OCTET_STRING);
}

// Returns -1 when the name is absent, 0 on failure and 1 on success; *out and *out_len change only
// on 1.
int krvn_param_get1_octet_string(const KRVN_PARAM *params, const char *name, unsigned char **out,
                                 size_t *out_len) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, name);
  if (p == nullptr) return -1;
  void *buf = nullptr;
  size_t len = 0;
  // An empty record skips the getter, which would fail on null data and allocate one byte for size
  // 0. The caller's block is then replaced by null with length 0.
  if (p->data != nullptr && p->data_size > 0 &&
      !KRVN_PARAM_get_octet_string(p, &buf, 0, &len))
    return 0;
  replace_block(out, out_len, static_cast<unsigned char *>(buf), len);
  return 1;
}

// Joins every record of that name in array order, measuring in a first pass and copying in a
// second. The results are those of krvn_param_get1_octet_string, and a maxsize of 0 sets no limit.
int krvn_param_get1_concat_octet_string(const KRVN_PARAM *params, const char *name,
                                        unsigned char **out, size_t *out_len, size_t maxsize) {
  const KRVN_PARAM *first = KRVN_PARAM_locate_const(params, name);
  if (first == nullptr) return -1;
  uint64_t total = 0;
  // A match is never the end record, so p + 1 is still inside the array.
  for (const KRVN_PARAM *p = first; p != nullptr; p = KRVN_PARAM_locate_const(p + 1, name)) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) return 0;
    if (p->data != nullptr) total += p->data_size;
  }
  // The sum is kept in 64 bits so that it cannot wrap before this test, and the 32-bit cast for
  // the allocation is exact after it. Records of 3 and 5 bytes give 8 and fail with a maxsize of
  // 7.
  if (total > UINT32_MAX || (maxsize > 0 && total > maxsize)) return 0;
  unsigned char *res;
  if (total == 0) {
    // An empty result is still a real block, with length 0, so the caller gets a pointer that is
    // not null.
    res = static_cast<unsigned char *>(KRVN_zalloc(1));
    if (res == nullptr) return 0;
  } else {
    res = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(total)));
    if (res == nullptr) return 0;
    size_t at = 0;
    for (const KRVN_PARAM *p = first; p != nullptr; p = KRVN_PARAM_locate_const(p + 1, name)) {
      // Skips what added nothing to total, so at ends equal to it: sizes 3 and 5 are copied to
      // offsets 0 and 3.
      if (p->data == nullptr || p->data_size == 0) continue;
      std::memcpy(res + at, p->data, p->data_size);
      at += p->data_size;
    }
  }
  // The old block goes only after the copying, so a failure above leaves the caller's value
  // intact.
  replace_block(out, out_len, res, static_cast<size_t>(total));
  return 1;
}

}  // extern "C"
