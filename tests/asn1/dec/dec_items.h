// Item descriptors the decoder tests read into: one per shape of input the
// decoder distinguishes, with records the tests can look into.
#ifndef QUORIX_TESTS_ASN1_DEC_DEC_ITEMS_H
#define QUORIX_TESTS_ASN1_DEC_DEC_ITEMS_H

#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/stack.h"

struct DecPair {  // [0] IMPLICIT INTEGER OPTIONAL, [1] IMPLICIT INTEGER OPTIONAL, BOOLEAN
  ASN1_INTEGER *a;
  ASN1_INTEGER *b;
  ASN1_BOOLEAN flag;
};

struct DecChoice {  // INTEGER | [0] IMPLICIT OCTET STRING | [1] EXPLICIT DecPair
  int32_t type;
  union {
    ASN1_INTEGER *i;
    ASN1_OCTET_STRING *os;
    DecPair *pair;
  } d;
};

struct DecTagChoice {  // [0] IMPLICIT OCTET STRING | [1] IMPLICIT INTEGER
  int32_t type;
  union {
    ASN1_OCTET_STRING *os;
    ASN1_INTEGER *i;
  } d;
};

// The embedded fields are the value records themselves.
struct DecEmbed {
  ASN1_INTEGER serial;
  DecPair pair;
  DecTagChoice alt;  // OPTIONAL
  ASN1_BOOLEAN flag;
};

// A SEQUENCE with a callback that logs what it is asked and keeps its
// encoding.
struct DecLogged {
  ASN1_INTEGER *n;
  ASN1_ENCODING enc;
};

struct DecNest {  // inner NEST OPTIONAL, leaf INTEGER OPTIONAL
  DecNest *inner;
  ASN1_INTEGER *leaf;
};

extern "C" {
KRVN_DECLARE_ASN1_ITEM(PAIR);
KRVN_DECLARE_ASN1_ITEM(CHOICE);
KRVN_DECLARE_ASN1_ITEM(TAGCHOICE);
KRVN_DECLARE_ASN1_ITEM(HOLDER);
KRVN_DECLARE_ASN1_ITEM(EMBED);
KRVN_DECLARE_ASN1_ITEM(LOGGED);
KRVN_DECLARE_ASN1_ITEM(NEST);
KRVN_DECLARE_ASN1_ITEM(EXT);
}

// The operations the LOGGED item's callback saw, and the one it refuses
// (-1: none).
extern std::vector<int> dec_logged_ops;
extern int dec_logged_refuse;

// EXT is an extern item whose value is a PAIR; its decoder keeps the
// property query it was handed here.
extern const char *dec_ext_propq;

// The items the data files name, by name; null when unknown.
const ASN1_ITEM *dec_item(const std::string &name);

#endif
