// Item descriptors and stream helpers of the streaming, packing and copying
// tests.
#ifndef QUORIX_TESTS_ASN1_STREAM_STREAM_ITEMS_H
#define QUORIX_TESTS_ASN1_STREAM_STREAM_ITEMS_H

#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"

extern "C" {
// SEQUENCE { OCTET STRING, INTEGER OPTIONAL }, without auxiliary record.
KRVN_DECLARE_ASN1_ITEM(stream_PAIR);
// The same fields, reference counted.
KRVN_DECLARE_ASN1_ITEM(stream_COUNTED);
// The same fields with a callback that logs every operation.
KRVN_DECLARE_ASN1_ITEM(stream_LOGGED);
// NDEF SEQUENCE { OBJECT, [0] EXPLICIT OCTET STRING placeholder, OCTET
// STRING trailer } whose callback sets streaming up.
KRVN_DECLARE_ASN1_ITEM(stream_ENVELOPE);
}

struct StreamPair {
  ASN1_OCTET_STRING *a;
  ASN1_INTEGER *b;
};

struct StreamCounted {
  ASN1_OCTET_STRING *a;
  ASN1_INTEGER *b;
  int32_t references;
  CRYPTO_RWLOCK *lock;
};

struct StreamEnvelope {
  ASN1_OBJECT *type;
  ASN1_OCTET_STRING *content;
  ASN1_OCTET_STRING *trailer;
};

// The operations the logging and envelope callbacks saw, in order, and the
// result each operation gives (default 1). STREAM_POST of the envelope
// sets the trailer to the bytes given here.
std::vector<int> &stream_callback_log();
void stream_callback_result(int op, int result);
void stream_callback_reset();
void stream_envelope_trailer(const std::string &bytes);
// Whether STREAM_PRE marks the content as placeholder (default yes), or
// gives it bytes of its own, so that the boundary points elsewhere.
void stream_envelope_placeholder(bool on);
// The extra argument DUP_POST of the logging item last received.
const void *stream_dup_post_arg();
// What GET0_LIBCTX and GET0_PROPQ hand out, and what the decoder was given.
extern const char kStreamPropq[];

// A new value of item `it` over a record whose first fields are those of
// StreamPair: `a` holds the bytes, `b` the number unless it is negative.
template <class T>
T *new_fields(const ASN1_ITEM *it, const std::string &a, long b) {
  auto *v = reinterpret_cast<T *>(ASN1_item_new(it));
  if (v->a == nullptr) v->a = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(v->a, reinterpret_cast<const unsigned char *>(a.data()),
                        static_cast<int>(a.size()));
  if (b >= 0) {
    v->b = ASN1_INTEGER_new();
    ASN1_INTEGER_set(v->b, b);
  }
  return v;
}
// A stream_PAIR value without its mandatory field: it has no encoding.
StreamPair *unencodable_pair();
void item_free(void *v, const ASN1_ITEM *it);
// The value's DER as hex (empty when it has none).
std::string der_hex(const void *v, const ASN1_ITEM *it);
// The encoding "hi", 5 of stream_PAIR.
extern const char kPairHex[];

// OCTET STRING's encode and decode functions in the function-pair forms.
int i2d_octet(const void *x, unsigned char **out);
void *d2i_octet(void **x, const unsigned char **in, long len);

// An encoder in the function-pair form whose two passes disagree, handed
// itself as the object: the measuring pass gives `measured`, the writing
// pass writes `bytes` and reports `reported`. The bytes must fit in what
// the caller allocated for the measure.
struct UnsteadyEncoding {
  int measured;
  std::vector<unsigned char> bytes;
  int reported;
};
int i2d_unsteady(const void *x, unsigned char **out);

// Everything a memory stream holds, as hex.
std::string mem_hex(BIO *mem);
std::vector<unsigned char> unhex(const std::string &h);
std::string to_hex(const unsigned char *p, size_t n);

// A source that hands out at most `step` bytes per read from `data`, then
// `eof_result` (0 or -1) once it is empty.
BIO *trickle_source(const std::vector<unsigned char> &data, int step, int eof_result);
// A sink that takes at most `step` bytes per write into `sink_target` (a
// memory stream it does not own); when `refuse_after` >= 0 it refuses with
// -1 once that many bytes have been taken.
BIO *trickle_sink(BIO *sink_target, int step, long refuse_after);

#endif
