// DER SEQUENCE { INTEGER r, INTEGER s } and its parts over the forward
// packet writer and the packet reader, for the signature code's hot path.
// Strict DER with short lengths only: content of at most 0xFFFF bytes,
// non-negative minimal INTEGERs. Failures return 0 and record nothing.
#ifndef QUORIX_INTERNAL_DER_INTEGERS_H
#define QUORIX_INTERNAL_DER_INTEGERS_H

#include <cstddef>

#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "include/korvane/types.h"

int krvn_encode_der_length(WPACKET *pkt, size_t cont_len);
// A non-negative number; a counting-only writer only advances.
int krvn_encode_der_integer(WPACKET *pkt, const BIGNUM *n);
// Works on a writer with a sink or on a counting-only one (which then
// holds the encoding's size).
int krvn_encode_der_dsa_sig(WPACKET *pkt, const BIGNUM *r, const BIGNUM *s);
// The size of the encoding of (bound, bound), the largest that any pair
// below bound takes, found without writing it: key loads ask it of every
// key. -1 where the encoding would be refused.
int krvn_der_dsa_sig_size(const BIGNUM *bound);

// The content that the length at the reader's position announces.
int krvn_decode_der_length(PACKET *pkt, PACKET *subpkt);
int krvn_decode_der_integer(PACKET *pkt, BIGNUM *n);
// Reads r and s (both allocated by the caller) and advances *ppin past the
// SEQUENCE; the bytes consumed, or 0 with *ppin unchanged. Bytes after the
// SEQUENCE are left for the caller to judge.
size_t krvn_decode_der_dsa_sig(BIGNUM *r, BIGNUM *s, const unsigned char **ppin, long len);

#endif
