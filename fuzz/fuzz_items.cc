#include "fuzz/fuzz_items.h"

#include <cstddef>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bn.h"
#include "include/korvane/stack.h"

namespace {

struct FzChoice {
  int32_t type;
  union {
    ASN1_INTEGER *number;      // INTEGER
    ASN1_OCTET_STRING *bytes;  // [0] IMPLICIT OCTET STRING
    KORVANE_STACK *any_seq;    // [1] EXPLICIT SEQUENCE OF ANY
    ASN1_STRING *text;         // a printable string type
  } d;
};

// SEQUENCE {
//   version   [0] EXPLICIT INTEGER OPTIONAL,
//   type      OBJECT IDENTIFIER,
//   value     ANY DEFINED BY type,
//   id        [1] IMPLICIT OCTET STRING OPTIONAL,
//   critical  BOOLEAN DEFAULT FALSE,
//   serial    INTEGER (embedded),
//   pick      FzChoice,
//   numbers   [2] IMPLICIT SET OF INTEGER OPTIONAL,
//   oids      [3] EXPLICIT SEQUENCE OF OBJECT IDENTIFIER OPTIONAL,
//   bits      BIT STRING OPTIONAL,
//   flag      [4] IMPLICIT BOOLEAN OPTIONAL }
struct FzRecord {
  ASN1_INTEGER *version;
  ASN1_OBJECT *type;
  ASN1_VALUE *value;
  ASN1_OCTET_STRING *id;
  ASN1_BOOLEAN critical;
  ASN1_INTEGER serial;
  FzChoice *pick;
  KORVANE_STACK *numbers;
  KORVANE_STACK *oids;
  ASN1_BIT_STRING *bits;
  ASN1_BOOLEAN flag;
  ASN1_ENCODING enc;
};

// SEQUENCE { type OBJECT IDENTIFIER, content [0] EXPLICIT OCTET STRING OPTIONAL }
// written with indefinite lengths on request.
struct FzStream {
  ASN1_OBJECT *type;
  ASN1_OCTET_STRING *content;
};

constexpr int kNidRsaEncryption = 6;
constexpr int kNidCommonName = 13;
constexpr int kNidCountryName = 14;

const ASN1_ADB_TABLE value_rows[] = {
    {kNidRsaEncryption, KRVN_ASN1_TT(0, 0, FzRecord, value, ASN1_NULL)},
    {kNidCommonName, KRVN_ASN1_TT(0, 0, FzRecord, value, ASN1_PRINTABLE)},
    {kNidCountryName, KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, FzRecord, value, ASN1_INTEGER)},
};
const ASN1_TEMPLATE value_default = KRVN_ASN1_TT(0, 0, FzRecord, value, ASN1_ANY);
const ASN1_ADB value_adb = {0,          offsetof(FzRecord, type),    nullptr,
                            value_rows, KRVN_ASN1_COUNT(value_rows), &value_default,
                            nullptr};
const ASN1_ITEM *value_adb_get() { return reinterpret_cast<const ASN1_ITEM *>(&value_adb); }

const ASN1_TEMPLATE choice_tt[] = {
    KRVN_ASN1_TT(0, 0, FzChoice, d.number, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 0, FzChoice, d.bytes, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_SEQUENCE_OF, 1, FzChoice, d.any_seq, ASN1_ANY),
    KRVN_ASN1_TT(0, 0, FzChoice, d.text, ASN1_PRINTABLE),
};

const ASN1_TEMPLATE record_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, FzRecord, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, FzRecord, type, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, offsetof(FzRecord, value), "value", value_adb_get},
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 1, FzRecord, id, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, FzRecord, critical, ASN1_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, FzRecord, serial, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, FzRecord, pick, fz_CHOICE),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 2, FzRecord, numbers,
                 ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 3, FzRecord, oids,
                 ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, FzRecord, bits, ASN1_BIT_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 4, FzRecord, flag, ASN1_BOOLEAN),
};
const ASN1_AUX cached_aux = {nullptr, ASN1_AFLG_ENCODING,      0,      0,
                             nullptr, offsetof(FzRecord, enc), nullptr};

const ASN1_TEMPLATE set_of_tt = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_ORDER, 0, "fz_SET_OF", fz_RECORD);

const ASN1_TEMPLATE stream_tt[] = {
    KRVN_ASN1_TT(0, 0, FzStream, type, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL | ASN1_TFLG_NDEF, 0, FzStream, content,
                 ASN1_OCTET_STRING_NDEF),
};

// SEQUENCE { v <native number> OPTIONAL } for each way an INTEGER field
// can be kept as a number: a BIGNUM, a long in the field itself, or a
// 32- or 64-bit number in a block of its own.
struct FzBignum {
  BIGNUM *v;
};
struct FzLong {
  long v;
};
struct FzBoxed {
  void *v;
};

#define FZ_NATIVE_TT(name, stname) \
  const ASN1_TEMPLATE name##_tt[] = {KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, stname, v, name)};
FZ_NATIVE_TT(BIGNUM, FzBignum)
FZ_NATIVE_TT(CBIGNUM, FzBignum)
FZ_NATIVE_TT(LONG, FzLong)
FZ_NATIVE_TT(ZLONG, FzLong)
FZ_NATIVE_TT(INT32, FzBoxed)
FZ_NATIVE_TT(UINT32, FzBoxed)
FZ_NATIVE_TT(ZINT32, FzBoxed)
FZ_NATIVE_TT(ZUINT32, FzBoxed)
FZ_NATIVE_TT(INT64, FzBoxed)
FZ_NATIVE_TT(UINT64, FzBoxed)
FZ_NATIVE_TT(ZINT64, FzBoxed)
FZ_NATIVE_TT(ZUINT64, FzBoxed)
#undef FZ_NATIVE_TT

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(fz_BIGNUM, FzBignum, BIGNUM_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_CBIGNUM, FzBignum, CBIGNUM_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_LONG, FzLong, LONG_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_ZLONG, FzLong, ZLONG_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_INT32, FzBoxed, INT32_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_UINT32, FzBoxed, UINT32_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_ZINT32, FzBoxed, ZINT32_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_ZUINT32, FzBoxed, ZUINT32_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_INT64, FzBoxed, INT64_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_UINT64, FzBoxed, UINT64_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_ZINT64, FzBoxed, ZINT64_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_ZUINT64, FzBoxed, ZUINT64_tt, nullptr)
KRVN_ASN1_CHOICE_ITEM(fz_CHOICE, FzChoice, type, choice_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_RECORD, FzRecord, record_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(fz_CACHED_RECORD, FzRecord, record_tt, &cached_aux)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(fz_SET_OF, set_of_tt)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(fz_STREAM, FzStream, stream_tt, nullptr)
