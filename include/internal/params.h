// Parameter helpers for the toolkit's own modules: copies of octet strings
// out of an array, writing a value into a builder or a caller's array, and
// the fixed index of every parameter name.
#ifndef QUORIX_INTERNAL_PARAMS_H
#define QUORIX_INTERNAL_PARAMS_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/params.h"
#include "include/korvane/stack.h"
#include "include/korvane/types.h"

// A stack of read-only numbers.
KORVANE_STACK_OF(BIGNUM_const);

extern "C" {

// 8-byte blocks needed for n bytes.
uint32_t krvn_param_bytes_to_blocks(uint32_t bytes);

// 1 with a fresh copy of the named octet string (the caller's previous block
// is wiped and freed), 0 on failure, -1 when the name is absent; on 0 and -1
// the caller's block is left as it was.
int krvn_param_get1_octet_string(const KRVN_PARAM *params, const char *name, unsigned char **out,
                                 size_t *out_len);
// As above, with every record of that name joined in array order; a
// maximum of 0 means none.
int krvn_param_get1_concat_octet_string(const KRVN_PARAM *params, const char *name,
                                        unsigned char **out, size_t *out_len, size_t maxsize);

// With a builder the value is pushed; without, it is set into the record of
// that key in `p`, and a missing record is no failure.
int krvn_param_build_set_int(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key, int num);
int krvn_param_build_set_long(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key, long num);
int krvn_param_build_set_utf8_string(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key,
                                     const char *buf);
int krvn_param_build_set_octet_string(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key,
                                      const unsigned char *data, size_t data_len);
int krvn_param_build_set_bn(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key,
                            const BIGNUM *bn);
// Without a builder a record larger than sz is narrowed to sz first; one
// smaller than sz is refused.
int krvn_param_build_set_bn_pad(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key,
                                const BIGNUM *bn, size_t sz);
// Element i under names[i] (the list ends with null), skipping null elements;
// stops at the first failure.
int krvn_param_build_set_multi_key_bn(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *const names[],
                                      KORVANE_STACK_OF(BIGNUM_const) *stk);

// The index (0..328) of a parameter name, -1 for any other text; and back
// (null outside that range).
int krvn_param_find_pidx(const char *s);
const char *krvn_param_pidx_name(int idx);

}  // extern "C"

#endif
