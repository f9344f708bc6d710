// Punycode (RFC 3492) decoding of internationalised host-name labels.
#ifndef QUORIX_INTERNAL_PUNYCODE_H
#define QUORIX_INTERNAL_PUNYCODE_H

#include <cstddef>
#include <cstdint>

// Decodes enc_len bytes of Punycode into code points. *out_len holds the
// capacity of out on entry and the number of code points on success.
// 1 on success, 0 on malformed input or too small an output.
int krvn_punycode_decode(const char *enc, size_t enc_len, uint32_t *out, uint32_t *out_len);

// Converts a dotted host name to UTF-8, decoding every label that begins
// with "xn--". 1: the whole name and its NUL were written; 0: the output
// was too short; -1: a label did not decode, or no output buffer.
int krvn_a2ulabel(const char *in, char *out, size_t outlen);

#endif
