// The parameter builder: values are collected as pending entries and turned
// into one allocation holding the records followed by their values, each
// value on an 8-byte boundary. Values from secure memory go into a second,
// secure block that the end record names, so one free releases everything.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/params_local.h"
#include "include/internal/err.h"
#include "include/internal/params.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"

using krvn::params::bytes_to_blocks;
using krvn::params::kBlockSize;

namespace {

struct PendingEntry {
  PendingEntry *next;  // push order
  const char *key;     // borrowed: must outlive the built array
  int32_t type;
  int32_t secure;
  uint32_t size;
  uint32_t alloc_blocks;
  const BIGNUM *bn;    // converted when the array is built
  const void *string;  // text, bytes or pointer value, read when the array is built
  alignas(8) unsigned char num[8];
};

}  // namespace

struct krvn_param_bld_st {
  uint32_t total_blocks;
  uint32_t secure_blocks;
  PendingEntry *first;
  PendingEntry *last;
  uint32_t count;
};

namespace {

void free_entries(KRVN_PARAM_BLD *bld) {
  for (PendingEntry *e = bld->first; e != nullptr;) {
    PendingEntry *next = e->next;
    KRVN_free(e);
    e = next;
  }
  bld->first = bld->last = nullptr;
  bld->count = 0;
  bld->total_blocks = 0;
  bld->secure_blocks = 0;
}

// A null key would end the built array early and hide the end record that
// names the secure block, so it is refused like a missing builder.
bool usable(const KRVN_PARAM_BLD *bld, const char *key) {
  if (bld != nullptr && key != nullptr) return true;
  KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, false);
}

// A new entry at the end of the builder, its storage counted; null when the
// counts would overflow or memory is short.
PendingEntry *param_push(KRVN_PARAM_BLD *bld, const char *key, size_t size, size_t alloc,
                         int32_t type, int secure) {
  if (!usable(bld, key)) return nullptr;
  uint64_t blocks = bytes_to_blocks(alloc);
  uint64_t sum = blocks + (secure ? bld->secure_blocks : bld->total_blocks);
  KRVN_RAISE_RETURN_IF(size > UINT32_MAX || sum > UINT32_MAX / kBlockSize,
                       ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_BYTES, nullptr);
  auto *pd = static_cast<PendingEntry *>(KRVN_zalloc(sizeof(PendingEntry)));
  if (pd == nullptr) return nullptr;
  pd->key = key;
  pd->type = type;
  pd->size = static_cast<uint32_t>(size);
  pd->alloc_blocks = static_cast<uint32_t>(blocks);
  pd->secure = secure ? 1 : 0;
  if (secure)
    bld->secure_blocks = static_cast<uint32_t>(sum);
  else
    bld->total_blocks = static_cast<uint32_t>(sum);
  if (bld->last != nullptr)
    bld->last->next = pd;
  else
    bld->first = pd;
  bld->last = pd;
  ++bld->count;
  return pd;
}

int param_push_num(KRVN_PARAM_BLD *bld, const char *key, const void *num, size_t size,
                   int32_t type) {
  KRVN_RAISE_RETURN_IF(bld == nullptr || key == nullptr,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  PendingEntry *pd = param_push(bld, key, size, size, type, 0);
  KRVN_RAISE_RETURN_IF(pd == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  std::memcpy(pd->num, num, size);
  return 1;
}

template <class T>
int push_signed(KRVN_PARAM_BLD *bld, const char *key, T val) {
  static_assert(sizeof(T) <= 8);
  return param_push_num(bld, key, &val, sizeof val, KRVN_PARAM_INTEGER);
}
template <class T>
int push_unsigned(KRVN_PARAM_BLD *bld, const char *key, T val) {
  static_assert(sizeof(T) <= 8);
  return param_push_num(bld, key, &val, sizeof val, KRVN_PARAM_UNSIGNED_INTEGER);
}

size_t text_length(const char *buf, size_t bsize) {
  return bsize != 0 || buf == nullptr ? bsize : std::strlen(buf);
}

// Number of bytes of the magnitude of a non-null number.
size_t bn_bytes(const BIGNUM *bn) { return static_cast<size_t>(BN_num_bytes(bn)); }

int push_BN(KRVN_PARAM_BLD *bld, const char *key, const BIGNUM *bn, size_t sz, int32_t type) {
  int secure = 0;
  if (bn != nullptr) {
    if (type == KRVN_PARAM_UNSIGNED_INTEGER && BN_is_negative(bn)) {
      ERR_raise_data(ERR_LIB_CRYPTO, ERR_R_UNSUPPORTED,
                     "Negative big numbers are unsupported for KRVN_PARAM_UNSIGNED_INTEGER");
      return 0;
    }
    KRVN_RAISE_RETURN_IF(sz < bn_bytes(bn), ERR_LIB_CRYPTO, CRYPTO_R_TOO_SMALL_BUFFER, 0);
    if (sz > INT_MAX) {  // beyond what the conversions can write
      KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_BYTES, 0);
    }
    secure = BN_get_flags(bn, BN_FLG_SECURE) == BN_FLG_SECURE;
    if (sz == 0) sz = 1;  // zero still takes a byte
  }
  PendingEntry *pd = param_push(bld, key, sz, sz, type, secure);
  if (pd == nullptr) return 0;
  pd->bn = bn;
  return 1;
}

// Writes the value of one entry at `p`, where its blocks were reserved;
// false when a number no longer fits the size it was pushed with.
bool fill_value(const PendingEntry *pd, unsigned char *p) {
  if (pd->bn != nullptr) {
    // Sizes were checked when pushed; the record size stays within an int.
    int len = static_cast<int>(pd->size);
    return krvn::params::bn_to_record(pd->bn, p, len, pd->type == KRVN_PARAM_INTEGER) >= 0;
  }
  switch (pd->type) {
    case KRVN_PARAM_UTF8_PTR:
    case KRVN_PARAM_OCTET_PTR:
      std::memcpy(p, &pd->string, sizeof pd->string);
      return true;
    case KRVN_PARAM_UTF8_STRING:
    case KRVN_PARAM_OCTET_STRING:
      if (pd->string != nullptr)
        std::memcpy(p, pd->string, pd->size);
      else
        std::memset(p, 0, pd->size);
      if (pd->type == KRVN_PARAM_UTF8_STRING) p[pd->size] = '\0';
      return true;
    default:
      if (pd->size > sizeof pd->num)
        std::memset(p, 0, pd->size);
      else if (pd->size > 0)
        std::memcpy(p, pd->num, pd->size);
      return true;
  }
}

}  // namespace

extern "C" {

uint32_t krvn_param_bytes_to_blocks(uint32_t bytes) {
  return static_cast<uint32_t>(bytes_to_blocks(bytes));
}

KRVN_PARAM_BLD *KRVN_PARAM_BLD_new(void) {
  return static_cast<KRVN_PARAM_BLD *>(KRVN_zalloc(sizeof(KRVN_PARAM_BLD)));
}

void KRVN_PARAM_BLD_free(KRVN_PARAM_BLD *bld) {
  if (bld == nullptr) return;
  free_entries(bld);
  KRVN_free(bld);
}

KRVN_PARAM *KRVN_PARAM_BLD_to_param(KRVN_PARAM_BLD *bld) {
  KRVN_RAISE_RETURN_IF(bld == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  uint64_t record_blocks = bytes_to_blocks((uint64_t{bld->count} + 1) * sizeof(KRVN_PARAM));
  uint64_t total = kBlockSize * (record_blocks + bld->total_blocks);
  uint32_t ss = kBlockSize * bld->secure_blocks;
  KRVN_RAISE_RETURN_IF(total > UINT32_MAX, ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_BYTES, nullptr);
  unsigned char *s = nullptr;
  if (ss > 0) {
    s = static_cast<unsigned char *>(KRVN_secure_malloc(ss));
    KRVN_RAISE_RETURN_IF(s == nullptr, ERR_LIB_CRYPTO, CRYPTO_R_SECURE_MALLOC_FAILURE, nullptr);
  }
  auto *params = static_cast<KRVN_PARAM *>(KRVN_malloc(static_cast<uint32_t>(total)));
  if (params == nullptr) {
    KRVN_secure_free(s);
    return nullptr;
  }
  unsigned char *blk = reinterpret_cast<unsigned char *>(params) + record_blocks * kBlockSize;
  unsigned char *sblk = s;
  uint32_t i = 0;
  for (const PendingEntry *pd = bld->first; pd != nullptr; pd = pd->next, ++i) {
    unsigned char *&cursor = pd->secure ? sblk : blk;
    unsigned char *p = cursor;
    cursor += size_t{pd->alloc_blocks} * kBlockSize;
    params[i].key = pd->key;
    params[i].data_type = static_cast<uint32_t>(pd->type);
    params[i].data = p;
    params[i].data_size = pd->size;
    params[i].return_size = KRVN_PARAM_NOT_MODIFIED;
    if (!fill_value(pd, p)) {
      // A number changed since it was pushed: no array with a wrong value.
      KRVN_free(params);
      KRVN_secure_clear_free(s, ss);
      KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, CRYPTO_R_INTEGER_OVERFLOW, nullptr);
    }
  }
  params[i].key = nullptr;
  params[i].data_type = KRVN_PARAM_ALLOCATED_END;
  params[i].data = s;
  params[i].data_size = ss;
  params[i].return_size = 0;
  free_entries(bld);
  return params;
}

int KRVN_PARAM_BLD_push_int(KRVN_PARAM_BLD *bld, const char *key, int val) {
  return push_signed(bld, key, val);
}
int KRVN_PARAM_BLD_push_uint(KRVN_PARAM_BLD *bld, const char *key, unsigned int val) {
  return push_unsigned(bld, key, val);
}
int KRVN_PARAM_BLD_push_long(KRVN_PARAM_BLD *bld, const char *key, long val) {
  return push_signed(bld, key, val);
}
int KRVN_PARAM_BLD_push_ulong(KRVN_PARAM_BLD *bld, const char *key, unsigned long val) {
  return push_unsigned(bld, key, val);
}
int KRVN_PARAM_BLD_push_int32(KRVN_PARAM_BLD *bld, const char *key, int32_t val) {
  return push_signed(bld, key, val);
}
int KRVN_PARAM_BLD_push_uint32(KRVN_PARAM_BLD *bld, const char *key, uint32_t val) {
  return push_unsigned(bld, key, val);
}
int KRVN_PARAM_BLD_push_int64(KRVN_PARAM_BLD *bld, const char *key, int64_t val) {
  return push_signed(bld, key, val);
}
int KRVN_PARAM_BLD_push_uint64(KRVN_PARAM_BLD *bld, const char *key, uint64_t val) {
  return push_unsigned(bld, key, val);
}
int KRVN_PARAM_BLD_push_size_t(KRVN_PARAM_BLD *bld, const char *key, size_t val) {
  return push_unsigned(bld, key, val);
}
int KRVN_PARAM_BLD_push_time_t(KRVN_PARAM_BLD *bld, const char *key, time_t val) {
  return push_signed(bld, key, val);
}
int KRVN_PARAM_BLD_push_double(KRVN_PARAM_BLD *bld, const char *key, double val) {
  return param_push_num(bld, key, &val, sizeof val, KRVN_PARAM_REAL);
}

int KRVN_PARAM_BLD_push_BN(KRVN_PARAM_BLD *bld, const char *key, const BIGNUM *bn) {
  if (bn != nullptr && BN_is_negative(bn))
    return push_BN(bld, key, bn, bn_bytes(bn) + 1, KRVN_PARAM_INTEGER);
  return push_BN(bld, key, bn, bn == nullptr ? 0 : bn_bytes(bn), KRVN_PARAM_UNSIGNED_INTEGER);
}

int KRVN_PARAM_BLD_push_BN_pad(KRVN_PARAM_BLD *bld, const char *key, const BIGNUM *bn,
                               size_t sz) {
  // The magnitude's length alone cannot hold every negative number in two's
  // complement (-255 needs FF 01), so the sign byte is counted as in push_BN.
  if (bn != nullptr && BN_is_negative(bn))
    return push_BN(bld, key, bn, bn_bytes(bn) + 1, KRVN_PARAM_INTEGER);
  return push_BN(bld, key, bn, sz, KRVN_PARAM_UNSIGNED_INTEGER);
}

int KRVN_PARAM_BLD_push_utf8_string(KRVN_PARAM_BLD *bld, const char *key, const char *buf,
                                    size_t bsize) {
  bsize = text_length(buf, bsize);
  if (bsize >= UINT32_MAX) {  // no room for the terminator
    KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, CRYPTO_R_TOO_MANY_BYTES, 0);
  }
  int secure = buf != nullptr && CRYPTO_secure_allocated(buf);
  PendingEntry *pd = param_push(bld, key, bsize, bsize + 1, KRVN_PARAM_UTF8_STRING, secure);
  if (pd == nullptr) return 0;
  pd->string = buf;
  return 1;
}

int KRVN_PARAM_BLD_push_utf8_ptr(KRVN_PARAM_BLD *bld, const char *key, char *buf, size_t bsize) {
  bsize = text_length(buf, bsize);
  PendingEntry *pd = param_push(bld, key, bsize, sizeof buf, KRVN_PARAM_UTF8_PTR, 0);
  if (pd == nullptr) return 0;
  pd->string = buf;
  return 1;
}

int KRVN_PARAM_BLD_push_octet_string(KRVN_PARAM_BLD *bld, const char *key, const void *buf,
                                     size_t bsize) {
  int secure = buf != nullptr && CRYPTO_secure_allocated(buf);
  PendingEntry *pd = param_push(bld, key, bsize, bsize, KRVN_PARAM_OCTET_STRING, secure);
  if (pd == nullptr) return 0;
  pd->string = buf;
  return 1;
}

int KRVN_PARAM_BLD_push_octet_ptr(KRVN_PARAM_BLD *bld, const char *key, void *buf, size_t bsize) {
  PendingEntry *pd = param_push(bld, key, bsize, sizeof buf, KRVN_PARAM_OCTET_PTR, 0);
  if (pd == nullptr) return 0;
  pd->string = buf;
  return 1;
}

}  // extern "C"
