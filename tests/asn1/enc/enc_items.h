// Item descriptors of the encoder tests, and a keeper for the hand-built
// values they encode. The values are plain records over test-owned storage,
// so each test states exactly what the encoder is given.
#ifndef QUORIX_TESTS_ASN1_ENC_ENC_ITEMS_H
#define QUORIX_TESTS_ASN1_ENC_ENC_ITEMS_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/stack.h"

extern "C" {
// Primitives: tag 4 (and the streamable form), 2, 6, 3, BOOLEAN without a
// default, with FALSE and with TRUE as default, NULL, ANY, a whole
// SEQUENCE, a non-universal value kept whole, a string of type 19 or 12.
KRVN_DECLARE_ASN1_ITEM(enc_OCTET);
KRVN_DECLARE_ASN1_ITEM(enc_OCTET_NDEF);
KRVN_DECLARE_ASN1_ITEM(enc_INTEGER);
KRVN_DECLARE_ASN1_ITEM(enc_OBJECT);
KRVN_DECLARE_ASN1_ITEM(enc_BITS);
KRVN_DECLARE_ASN1_ITEM(enc_BOOLEAN);
KRVN_DECLARE_ASN1_ITEM(enc_FBOOLEAN);
KRVN_DECLARE_ASN1_ITEM(enc_TBOOLEAN);
KRVN_DECLARE_ASN1_ITEM(enc_NULL);
KRVN_DECLARE_ASN1_ITEM(enc_ANY);
KRVN_DECLARE_ASN1_ITEM(enc_WHOLE_SEQ);
KRVN_DECLARE_ASN1_ITEM(enc_OTHER);
KRVN_DECLARE_ASN1_ITEM(enc_TEXT);
// A primitive whose content comes from its own function (see enc_prim_*).
KRVN_DECLARE_ASN1_ITEM(enc_OWN_PRIM);
// Extern items: one with an encoder writing 05 00, one without.
KRVN_DECLARE_ASN1_ITEM(enc_EXTERN);
KRVN_DECLARE_ASN1_ITEM(enc_EXTERN_NONE);

// Stacks of OCTET STRING members as whole types, one per stack form.
KRVN_DECLARE_ASN1_ITEM(enc_SET_SORTED);    // SET OF, stack kept
KRVN_DECLARE_ASN1_ITEM(enc_SET_REORDER);   // SET OF, stack reordered
KRVN_DECLARE_ASN1_ITEM(enc_SEQ_OF);        // SEQUENCE OF
KRVN_DECLARE_ASN1_ITEM(enc_SET_KEEP);      // [UNIVERSAL 17] IMPLICIT SEQUENCE OF
KRVN_DECLARE_ASN1_ITEM(enc_SET_OTHER);     // SET OF values kept whole
KRVN_DECLARE_ASN1_ITEM(enc_SET_EXPLICIT);  // [2] EXPLICIT SET OF
KRVN_DECLARE_ASN1_ITEM(enc_SET_IMPLICIT);  // [3] IMPLICIT SET OF
KRVN_DECLARE_ASN1_ITEM(enc_SET_NDEF);      // [4] EXPLICIT SET OF, indefinite on request
KRVN_DECLARE_ASN1_ITEM(enc_SET_OF_CHOICE); // SET OF enc_CHOICE, members mandatory
KRVN_DECLARE_ASN1_ITEM(enc_SET_OF_PAIR);   // SET OF enc_PAIR
KRVN_DECLARE_ASN1_ITEM(enc_IMPLICIT_ON_TAGGED); // [5] IMPLICIT over enc_SET_IMPLICIT

KRVN_DECLARE_ASN1_ITEM(enc_PAIR);
KRVN_DECLARE_ASN1_ITEM(enc_TAGGED);
KRVN_DECLARE_ASN1_ITEM(enc_BOOLS);
KRVN_DECLARE_ASN1_ITEM(enc_CHOICE);
KRVN_DECLARE_ASN1_ITEM(enc_TAGGED_CHOICE);
KRVN_DECLARE_ASN1_ITEM(enc_TAGGED_TEXT);
KRVN_DECLARE_ASN1_ITEM(enc_STREAM);
KRVN_DECLARE_ASN1_ITEM(enc_NESTED_SET);
KRVN_DECLARE_ASN1_ITEM(enc_DEFINED);
KRVN_DECLARE_ASN1_ITEM(enc_DEFINED_BY_OID);
KRVN_DECLARE_ASN1_ITEM(enc_CACHED);
KRVN_DECLARE_ASN1_ITEM(enc_CALLBACKS);
KRVN_DECLARE_ASN1_ITEM(enc_CONST_CALLBACKS);
KRVN_DECLARE_ASN1_ITEM(enc_EMBEDDED);
KRVN_DECLARE_ASN1_ITEM(enc_MISC);
}

struct EncPair {
  ASN1_OCTET_STRING *a;  // mandatory
  ASN1_INTEGER *b;       // OPTIONAL
};

struct EncTagged {
  ASN1_OCTET_STRING *imp;   // [0] IMPLICIT OPTIONAL
  ASN1_OCTET_STRING *exp;   // [1] EXPLICIT OPTIONAL
  ASN1_OCTET_STRING *app;   // [APPLICATION 5] IMPLICIT OPTIONAL
  ASN1_OCTET_STRING *high;  // [200] IMPLICIT OPTIONAL
  EncPair *pair;            // [PRIVATE 7] EXPLICIT enc_PAIR OPTIONAL
};

struct EncBools {
  ASN1_BOOLEAN f;      // enc_FBOOLEAN OPTIONAL
  ASN1_BOOLEAN t;      // enc_TBOOLEAN OPTIONAL
  ASN1_BOOLEAN plain;  // enc_BOOLEAN OPTIONAL
};

struct EncChoice {
  int32_t type;
  union {
    ASN1_OCTET_STRING *os;  // 0: [0] IMPLICIT OCTET STRING
    ASN1_INTEGER *i;        // 1: INTEGER
    EncPair *pair;          // 2: [2] EXPLICIT enc_PAIR
  } d;
};

struct EncTaggedChoice {
  EncChoice *c;  // [0] IMPLICIT enc_CHOICE: refused
};

struct EncTaggedText {
  ASN1_STRING *s;  // [0] IMPLICIT enc_TEXT: refused
};

struct EncStream {
  ASN1_OBJECT *type;
  ASN1_OCTET_STRING *content;  // [0] EXPLICIT enc_OCTET_NDEF OPTIONAL, indefinite on request
};

struct EncNestedSet {
  ASN1_OCTET_STRING *head;
  KORVANE_STACK *inner;  // [1] EXPLICIT SET OF OCTET STRING
};

struct EncDefined {
  ASN1_INTEGER *sel;
  ASN1_VALUE *value;  // ANY DEFINED BY sel: 1 OCTET STRING, 2 INTEGER, else BOOLEAN
};

struct EncDefinedByOid {
  ASN1_OBJECT *type;
  ASN1_VALUE *value;  // commonName: OCTET STRING, no default
};

struct EncCached {
  ASN1_OCTET_STRING *a;
  ASN1_ENCODING enc;
};

struct EncCallbacks {
  ASN1_OCTET_STRING *a;
};

struct EncEmbedded {
  ASN1_OCTET_STRING s;  // embedded OCTET STRING
  ASN1_INTEGER n;       // embedded, OPTIONAL
};

struct EncMisc {
  ASN1_STRING *whole;   // [0] IMPLICIT enc_WHOLE_SEQ OPTIONAL: tag ignored
  ASN1_STRING *own;     // enc_OWN_PRIM OPTIONAL
  ASN1_VALUE *ext;      // enc_EXTERN OPTIONAL
  ASN1_TYPE *any;       // enc_ANY OPTIONAL
  ASN1_NULL *null;      // enc_NULL OPTIONAL
};

// Content the own-function primitive reports: bytes, or -1 / -2 alone.
void enc_prim_set(const std::vector<unsigned char> &content, int result);

// Operations the callback items saw, as "<op>" or "c<op>" for the constant
// callback; the result each operation returns (default 1).
std::vector<std::string> &enc_callback_log();
void enc_callback_result(int op, int result);
void enc_callback_reset();

// Owns what the values of one test point at.
class EncValues {
 public:
  ~EncValues();
  ASN1_STRING *str(int type, const std::vector<unsigned char> &bytes);
  ASN1_OCTET_STRING *octet(const std::vector<unsigned char> &bytes) { return str(4, bytes); }
  ASN1_INTEGER *integer(long v);
  ASN1_OBJECT *object(const std::vector<unsigned char> &der_content, int nid);
  ASN1_TYPE *any(int type, void *value);
  KORVANE_STACK *stack(std::initializer_list<const void *> members);
  // A zero-filled record of type T.
  template <class T>
  T *record() {
    return static_cast<T *>(zalloc(sizeof(T)));
  }

 private:
  std::deque<ASN1_STRING> strings_;
  std::deque<ASN1_OBJECT> objects_;
  std::deque<ASN1_TYPE> anys_;
  std::deque<std::vector<unsigned char>> bytes_;
  std::vector<KORVANE_STACK *> stacks_;
  std::vector<void *> records_;
  void *zalloc(size_t n);
};

std::vector<unsigned char> hex(const std::string &text);

// A test name from a case's `what` text.
std::string enc_case_name(const char *what);
template <class Case>
std::string enc_case_name_of(const Case &info) {
  return enc_case_name(info.param.what);
}
std::string to_hex(const unsigned char *p, size_t n);

#endif
