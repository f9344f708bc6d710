// DER writers over an end-first packet writer (wpacket_init_der or
// wpacket_init_null_der). The writer fills from the end, so a structure is
// written last element first: to write SEQUENCE { a, b }, begin the
// sequence, write b, write a, end the sequence.
//
// Every writer takes a context tag: 0..30 wraps the element in the explicit
// constructed tag [tag]; a negative tag means no wrapping. 1 for success,
// 0 for failure; nothing is recorded on the error queue.
#ifndef QUORIX_INTERNAL_DER_WRITER_H
#define QUORIX_INTERNAL_DER_WRITER_H

#include <cstddef>
#include <cstdint>

#include "include/internal/wpacket.h"
#include "include/korvane/types.h"

int krvn_der_w_begin_sequence(WPACKET *pkt, int tag);
int krvn_der_w_end_sequence(WPACKET *pkt, int tag);
int krvn_der_w_precompiled(WPACKET *pkt, int tag, const unsigned char *precompiled, size_t precompiled_n);
int krvn_der_w_boolean(WPACKET *pkt, int tag, int b);
int krvn_der_w_uint32(WPACKET *pkt, int tag, uint32_t v);
// A non-negative number as an INTEGER; a null or negative one fails.
int krvn_der_w_bn(WPACKET *pkt, int tag, const BIGNUM *v);
int krvn_der_w_null(WPACKET *pkt, int tag);
int krvn_der_w_octet_string(WPACKET *pkt, int tag, const unsigned char *data, size_t data_n);
int krvn_der_w_octet_string_uint32(WPACKET *pkt, int tag, uint32_t value);

#endif
