// Small item descriptors that exercise every kind and template flag the
// construction, release and resolution code looks at, with records whose
// layouts the tests can inspect.
#ifndef QUORIX_TESTS_ASN1_TMPL_TEST_ITEMS_H
#define QUORIX_TESTS_ASN1_TMPL_TEST_ITEMS_H

#include <cstdint>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/stack.h"

// ---- primitives ----
extern "C" {
KRVN_DECLARE_ASN1_ITEM(tq_INTEGER);
KRVN_DECLARE_ASN1_ITEM(tq_OCTET_STRING);
KRVN_DECLARE_ASN1_ITEM(tq_OBJECT);
KRVN_DECLARE_ASN1_ITEM(tq_NULL);
KRVN_DECLARE_ASN1_ITEM(tq_ANY);
KRVN_DECLARE_ASN1_ITEM(tq_BOOLEAN);
KRVN_DECLARE_ASN1_ITEM(tq_TBOOLEAN);
KRVN_DECLARE_ASN1_ITEM(tq_FBOOLEAN);
KRVN_DECLARE_ASN1_ITEM(tq_DIRSTRING);
KRVN_DECLARE_ASN1_ITEM(tq_INTS);
}

// ---- a SEQUENCE with one of each kind of field ----
struct TqInner {
  ASN1_INTEGER *num;
};

struct TqChoice {
  int32_t type;
  union {
    ASN1_INTEGER *num;
    ASN1_OCTET_STRING *oct;
    TqInner *inner;
  } d;
};

// The BOOLEANs lie in the opposite order to their templates, so a write
// wider than the 32-bit field would show in its neighbour.
struct TqOuter {
  ASN1_INTEGER *version;
  TqInner *opt_inner;
  TqInner *req_inner;
  KORVANE_STACK *set_req;
  KORVANE_STACK *set_opt;
  ASN1_BOOLEAN b_opt_plain;
  ASN1_BOOLEAN b_opt_false;
  ASN1_BOOLEAN b_false;
  ASN1_BOOLEAN b_true;
  ASN1_BOOLEAN b_plain;
  ASN1_OBJECT *oid;
  ASN1_NULL *null_field;
  ASN1_TYPE *any;
  ASN1_OCTET_STRING *opt_oct;
  ASN1_STRING embedded_str;
  TqInner embedded_inner;
  TqChoice *choice;
  TqChoice *opt_choice;
  KORVANE_STACK *ints;
  ASN1_STRING *dirstr;
};

extern "C" {
KRVN_DECLARE_ASN1_ITEM(tq_INNER);
KRVN_DECLARE_ASN1_ITEM(tq_CHOICE);
KRVN_DECLARE_ASN1_ITEM(tq_OUTER);
}

// ---- reference counted, with a cached encoding ----
struct TqCounted {
  ASN1_INTEGER *num;
  int32_t references;
  CRYPTO_RWLOCK *lock;
  ASN1_ENCODING enc;
};

extern "C" {
KRVN_DECLARE_ASN1_ITEM(tq_COUNTED);
}

// ---- callbacks: every call is logged, each operation's result is set ----
struct TqCallbackLog {
  std::vector<int> ops;
  int result[18];
  void *made;  // what a NEW_PRE that returns 2 stores as the value
  void reset();
};
extern TqCallbackLog tq_cb_log;

struct TqWatched {
  ASN1_INTEGER *num;
  ASN1_OCTET_STRING *oct;
};

struct TqWatchedChoice {
  int32_t type;
  ASN1_INTEGER *num;
};

extern "C" {
KRVN_DECLARE_ASN1_ITEM(tq_WATCHED);
KRVN_DECLARE_ASN1_ITEM(tq_WATCHED_CHOICE);
}

// ---- ANY DEFINED BY ----
// Rows (OID): rsaEncryption -> INTEGER, then rsaEncryption again -> OCTET
// STRING (never chosen), SHA1 -> BOOLEAN; default OCTET STRING; absent
// selector -> NULL. The INTEGER-selected table has rows 1, 2 and 2.
struct TqAdbOid {
  ASN1_OBJECT *type;
  ASN1_VALUE *value;
};

struct TqAdbInt {
  ASN1_INTEGER *version;
  ASN1_VALUE *value;
};

extern "C" {
KRVN_DECLARE_ASN1_ITEM(tq_ADB_OID);   // with default and null templates
KRVN_DECLARE_ASN1_ITEM(tq_ADB_BARE);  // the same rows, neither extra template
KRVN_DECLARE_ASN1_ITEM(tq_ADB_INT);   // selected by INTEGER, with an adb_cb
}
const ASN1_TEMPLATE *tq_adb_oid_field();
const ASN1_TEMPLATE *tq_adb_bare_field();
const ASN1_TEMPLATE *tq_adb_int_field();
const ASN1_ADB *tq_adb_oid();
const ASN1_ADB *tq_adb_bare();
const ASN1_ADB *tq_adb_int();
// What the INTEGER table's callback saw; it refuses 13 and turns 99 into 1.
extern std::vector<int32_t> tq_adb_cb_seen;

// ---- extern items and primitives with their own functions ----
struct TqExternLog {
  int new_calls, new_ex_calls, free_calls, clear_calls, new_result;
  KRVN_LIB_CTX *libctx;
  const char *propq;
  void reset();
};
extern TqExternLog tq_ext_log;

extern "C" {
KRVN_DECLARE_ASN1_ITEM(tq_EXT_BOTH);    // asn1_ex_new and asn1_ex_new_ex
KRVN_DECLARE_ASN1_ITEM(tq_EXT_PLAIN);   // asn1_ex_new only, with clear
KRVN_DECLARE_ASN1_ITEM(tq_EXT_NONE);    // no functions at all
KRVN_DECLARE_ASN1_ITEM(tq_PRIM64);      // an int64_t value with own functions
}

struct TqPrimLog {
  int new_calls, free_calls, clear_calls;
  void reset();
};
extern TqPrimLog tq_prim_log;

struct TqHolder {
  void *ext;
  void *ext_opt;
  int64_t embedded64;
  int64_t *ptr64;
};

extern "C" {
KRVN_DECLARE_ASN1_ITEM(tq_HOLDER);
}

#endif
