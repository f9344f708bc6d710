/*
 * Builds the item descriptors and hook functions that the template tests run the codec on. Macros
 * tie each record type to a table of templates, and templates name further items through getters,
 * so nested values are built and released by walking these tables. The callbacks, extern functions
 * and primitive functions write to global logs, and some take their results from there: a test
 * sets a log, calls the codec and reads the log back. Logs keep their contents between calls and
 * need a reset before each test. The ADB records pick a field's template from the value of another
 * field.
 */
#include "test_items.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "include/korvane/objects.h"

// ---- primitives ----
KRVN_ASN1_PRIMITIVE_ITEM(tq_INTEGER, V_ASN1_INTEGER, 0)
KRVN_ASN1_PRIMITIVE_ITEM(tq_OCTET_STRING, V_ASN1_OCTET_STRING, 0)
KRVN_ASN1_PRIMITIVE_ITEM(tq_OBJECT, V_ASN1_OBJECT, 0)
KRVN_ASN1_PRIMITIVE_ITEM(tq_NULL, V_ASN1_NULL, 0)
KRVN_ASN1_PRIMITIVE_ITEM(tq_ANY, V_ASN1_ANY, 0)
KRVN_ASN1_PRIMITIVE_ITEM(tq_BOOLEAN, V_ASN1_BOOLEAN, -1)
KRVN_ASN1_PRIMITIVE_ITEM(tq_TBOOLEAN, V_ASN1_BOOLEAN, 1)
KRVN_ASN1_PRIMITIVE_ITEM(tq_FBOOLEAN, V_ASN1_BOOLEAN, 0)
// PrintableString, UTF8String and BMPString in the tag-bit encoding.
KRVN_ASN1_MSTRING_ITEM(tq_DIRSTRING, 0x2 | 0x2000 | 0x800)

static const ASN1_TEMPLATE tq_ints_tt = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "tq_INTS",
                                                          tq_INTEGER);
// There is no record around this item: a tq_INTS value is the stack of INTEGERs itself.
KRVN_ASN1_ITEM_TEMPLATE_ITEM(tq_INTS, tq_ints_tt)

// ---- the SEQUENCE with one of each kind of field ----
static const ASN1_TEMPLATE tq_inner_tt[] = {
    KRVN_ASN1_TT(0, 0, TqInner, num, tq_INTEGER),
};
KRVN_ASN1_SEQUENCE_ITEM(tq_INNER, TqInner, tq_inner_tt, nullptr)

static const ASN1_TEMPLATE tq_choice_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 0, TqChoice, d.num, tq_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 1, TqChoice, d.oct, tq_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT, 2, TqChoice, d.inner, tq_INNER),
};
// The type member holds the index of a row in tq_choice_tt: 0 picks num, 1 oct, 2 inner, and -1
// means none. Tests write these numbers directly, so reordering the rows changes their meaning.
KRVN_ASN1_CHOICE_ITEM(tq_CHOICE, TqChoice, type, tq_choice_tt, nullptr)

static const ASN1_TEMPLATE tq_outer_tt[] = {
    KRVN_ASN1_TT(0, 0, TqOuter, version, tq_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TqOuter, opt_inner, tq_INNER),
    KRVN_ASN1_TT(0, 0, TqOuter, req_inner, tq_INNER),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, TqOuter, set_req, tq_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 0, TqOuter, set_opt, tq_INTEGER),
    KRVN_ASN1_TT(0, 0, TqOuter, b_plain, tq_BOOLEAN),
    KRVN_ASN1_TT(0, 0, TqOuter, b_true, tq_TBOOLEAN),
    KRVN_ASN1_TT(0, 0, TqOuter, b_false, tq_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TqOuter, b_opt_false, tq_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TqOuter, b_opt_plain, tq_BOOLEAN),
    KRVN_ASN1_TT(0, 0, TqOuter, oid, tq_OBJECT),
    KRVN_ASN1_TT(0, 0, TqOuter, null_field, tq_NULL),
    KRVN_ASN1_TT(0, 0, TqOuter, any, tq_ANY),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 3, TqOuter, opt_oct, tq_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, TqOuter, embedded_str, tq_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, TqOuter, embedded_inner, tq_INNER),
    KRVN_ASN1_TT(0, 0, TqOuter, choice, tq_CHOICE),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TqOuter, opt_choice, tq_CHOICE),
    KRVN_ASN1_TT(0, 0, TqOuter, ints, tq_INTS),
    KRVN_ASN1_TT(0, 0, TqOuter, dirstr, tq_DIRSTRING),
};
// Rows name their members, so the table need not follow the order of the struct. The same item
// appears with different flags to show that the flag, not the item, decides whether a field is
// created, left empty or built in place.
KRVN_ASN1_SEQUENCE_ITEM(tq_OUTER, TqOuter, tq_outer_tt, nullptr)

// ---- reference counted ----
static const ASN1_AUX tq_counted_aux = {
    nullptr,
    ASN1_AFLG_REFCOUNT | ASN1_AFLG_ENCODING,
    static_cast<int32_t>(offsetof(TqCounted, references)),
    static_cast<int32_t>(offsetof(TqCounted, lock)),
    nullptr,
    static_cast<int32_t>(offsetof(TqCounted, enc)),
    nullptr,
};
static const ASN1_TEMPLATE tq_counted_tt[] = {
    KRVN_ASN1_TT(0, 0, TqCounted, num, tq_INTEGER),
};
// The count, the lock and the cached encoding have no templates. The codec finds them through the
// offsets in the aux record, as its two flags direct, while num is handled like an ordinary field.
KRVN_ASN1_SEQUENCE_ITEM(tq_COUNTED, TqCounted, tq_counted_tt, &tq_counted_aux)

// ---- callbacks ----
TqCallbackLog tq_cb_log;

// A result of 1 lets every operation go on, so a test changes only the one it is about.
void TqCallbackLog::reset() {
  ops.clear();
  for (int &r : result) r = 1;
  made = nullptr;
}

// Logs the operation before its result is looked up, so refused calls appear as well. The
// operation indexes result directly and must lie in 0 to 17. Only a NEW_PRE that returns 2 writes
// to the slot, so made has to be set before construction.
static int tq_watch_cb(int operation, ASN1_VALUE **in, const ASN1_ITEM *, void *) {
  tq_cb_log.ops.push_back(operation);
  const int r = tq_cb_log.result[operation];
  if (operation == ASN1_OP_NEW_PRE && r == 2) *in = static_cast<ASN1_VALUE *>(tq_cb_log.made);
  return r;
}

// Shared by the watched SEQUENCE and the watched CHOICE, so both report to the same log. Without
// flags or offsets, the callback is all it adds.
static const ASN1_AUX tq_watch_aux = {nullptr, 0, 0, 0, tq_watch_cb, 0, nullptr};

static const ASN1_TEMPLATE tq_watched_tt[] = {
    KRVN_ASN1_TT(0, 0, TqWatched, num, tq_INTEGER),
    KRVN_ASN1_TT(0, 0, TqWatched, oct, tq_OCTET_STRING),
};
KRVN_ASN1_SEQUENCE_ITEM(tq_WATCHED, TqWatched, tq_watched_tt, &tq_watch_aux)

static const ASN1_TEMPLATE tq_watched_choice_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 0, TqWatchedChoice, num, tq_INTEGER),
};
KRVN_ASN1_CHOICE_ITEM(tq_WATCHED_CHOICE, TqWatchedChoice, type, tq_watched_choice_tt,
                      &tq_watch_aux)

// ---- ANY DEFINED BY ----
static const ASN1_TEMPLATE tq_adb_default_tt =
    KRVN_ASN1_TT(0, 0, TqAdbOid, value, tq_OCTET_STRING);
static const ASN1_TEMPLATE tq_adb_null_tt = KRVN_ASN1_TT(0, 0, TqAdbOid, value, tq_NULL);

// All rows describe the same member and differ only in the item. The two rsaEncryption rows have
// different items on purpose: a lookup that went past the first match would yield an OCTET STRING
// instead of an INTEGER.
static const ASN1_ADB_TABLE tq_adb_oid_rows[] = {
    {NID_rsaEncryption, KRVN_ASN1_TT(0, 0, TqAdbOid, value, tq_INTEGER)},
    {NID_rsaEncryption, KRVN_ASN1_TT(0, 0, TqAdbOid, value, tq_OCTET_STRING)},
    {64, KRVN_ASN1_TT(0, 0, TqAdbOid, value, tq_TBOOLEAN)},
};

static const ASN1_ADB tq_adb_oid_rec = {
    0, static_cast<uint32_t>(offsetof(TqAdbOid, type)), nullptr, tq_adb_oid_rows,
    KRVN_ASN1_COUNT(tq_adb_oid_rows), &tq_adb_default_tt, &tq_adb_null_tt,
};
// With neither fallback, a selector that is absent or matches no row leaves the codec without a
// template.
static const ASN1_ADB tq_adb_bare_rec = {
    0, static_cast<uint32_t>(offsetof(TqAdbOid, type)), nullptr, tq_adb_oid_rows,
    KRVN_ASN1_COUNT(tq_adb_oid_rows), nullptr, nullptr,
};

std::vector<int32_t> tq_adb_cb_seen;

// May replace or refuse the selector. The log gets the value as it arrived: 99 is logged as 99 and
// goes on as 1, which is the INTEGER row, 13 is logged and then refused with 0, and 2 passes
// unchanged.
static int tq_adb_int_cb(int32_t *psel) {
  tq_adb_cb_seen.push_back(*psel);
  if (*psel == 13) return 0;
  if (*psel == 99) *psel = 1;
  return 1;
}

// Selector 2 is listed twice with different items, so the item found tells which row was taken.
static const ASN1_ADB_TABLE tq_adb_int_rows[] = {
    {1, KRVN_ASN1_TT(0, 0, TqAdbInt, value, tq_INTEGER)},
    {2, KRVN_ASN1_TT(0, 0, TqAdbInt, value, tq_OCTET_STRING)},
    {2, KRVN_ASN1_TT(0, 0, TqAdbInt, value, tq_OBJECT)},
};
static const ASN1_ADB tq_adb_int_rec = {
    0, static_cast<uint32_t>(offsetof(TqAdbInt, version)), tq_adb_int_cb, tq_adb_int_rows,
    KRVN_ASN1_COUNT(tq_adb_int_rows), nullptr, nullptr,
};

// The getters an ANY DEFINED BY template names hand back the ADB record.
static const ASN1_ITEM *tq_adb_oid_rec_it() {
  // The cast only satisfies the getter's type. The ADB flag on the template tells the codec that
  // the pointer leads to an ASN1_ADB, so the result must not be used as an item.
  return reinterpret_cast<const ASN1_ITEM *>(&tq_adb_oid_rec);
}
static const ASN1_ITEM *tq_adb_bare_rec_it() {
  return reinterpret_cast<const ASN1_ITEM *>(&tq_adb_bare_rec);
}
static const ASN1_ITEM *tq_adb_int_rec_it() {
  return reinterpret_cast<const ASN1_ITEM *>(&tq_adb_int_rec);
}

// The second row has offset 0 because the row chosen from the ADB table brings the offset of value
// with it.
static const ASN1_TEMPLATE tq_adb_oid_seq_tt[] = {
    KRVN_ASN1_TT(0, 0, TqAdbOid, type, tq_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "tq_ADB_OID", tq_adb_oid_rec_it},
};
KRVN_ASN1_SEQUENCE_ITEM(tq_ADB_OID, TqAdbOid, tq_adb_oid_seq_tt, nullptr)

static const ASN1_TEMPLATE tq_adb_bare_seq_tt[] = {
    KRVN_ASN1_TT(0, 0, TqAdbOid, type, tq_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "tq_ADB_BARE", tq_adb_bare_rec_it},
};
KRVN_ASN1_SEQUENCE_ITEM(tq_ADB_BARE, TqAdbOid, tq_adb_bare_seq_tt, nullptr)

static const ASN1_TEMPLATE tq_adb_int_seq_tt[] = {
    KRVN_ASN1_TT(0, 0, TqAdbInt, version, tq_INTEGER),
    {ASN1_TFLG_ADB_INT, 0, 0, "tq_ADB_INT", tq_adb_int_rec_it},
};
KRVN_ASN1_SEQUENCE_ITEM(tq_ADB_INT, TqAdbInt, tq_adb_int_seq_tt, nullptr)

const ASN1_TEMPLATE *tq_adb_oid_field() { return &tq_adb_oid_seq_tt[1]; }
// Index 1 is the row that needs resolving; row 0 is its selector. The index must follow if the
// table changes.
const ASN1_TEMPLATE *tq_adb_bare_field() { return &tq_adb_bare_seq_tt[1]; }
const ASN1_TEMPLATE *tq_adb_int_field() { return &tq_adb_int_seq_tt[1]; }
const ASN1_ADB *tq_adb_oid() { return &tq_adb_oid_rec; }
const ASN1_ADB *tq_adb_bare() { return &tq_adb_bare_rec; }
const ASN1_ADB *tq_adb_int() { return &tq_adb_int_rec; }

// ---- extern items ----
TqExternLog tq_ext_log;

// The 1 is new_result, so construction succeeds until a test sets it to 0.
void TqExternLog::reset() { *this = TqExternLog{0, 0, 0, 0, 1, nullptr, nullptr}; }

// The common end of both constructors. On a refusal the slot is left as it was, and no error is
// queued here, so the errors a test sees come from the codec.
static int tq_ext_make(ASN1_VALUE **pval) {
  if (tq_ext_log.new_result == 0) return 0;
  *pval = static_cast<ASN1_VALUE *>(std::malloc(4));
  return 1;
}

static int tq_ext_new(ASN1_VALUE **pval, const ASN1_ITEM *) {
  tq_ext_log.new_calls++;
  return tq_ext_make(pval);
}

// Records the arguments so that a test can check they arrive unchanged. The log keeps the bare
// pointers, so they are good only while the caller's data lives.
static int tq_ext_new_ex(ASN1_VALUE **pval, const ASN1_ITEM *, KRVN_LIB_CTX *libctx,
                         const char *propq) {
  tq_ext_log.new_ex_calls++;
  tq_ext_log.libctx = libctx;
  tq_ext_log.propq = propq;
  return tq_ext_make(pval);
}

static void tq_ext_free(ASN1_VALUE **pval, const ASN1_ITEM *) {
  tq_ext_log.free_calls++;
  std::free(*pval);
  *pval = nullptr;
}

// Empties the slot without freeing, as suits a field that has not been given a value yet.
static void tq_ext_clear(ASN1_VALUE **pval, const ASN1_ITEM *) {
  tq_ext_log.clear_calls++;
  *pval = nullptr;
}

// Offers both constructors, which shows the one the codec prefers.
static const ASN1_EXTERN_FUNCS tq_ext_both_funcs = {
    nullptr, tq_ext_new, tq_ext_free, nullptr, nullptr, nullptr, nullptr, tq_ext_new_ex, nullptr,
};
static const ASN1_EXTERN_FUNCS tq_ext_plain_funcs = {
    nullptr, tq_ext_new, tq_ext_free, tq_ext_clear, nullptr, nullptr, nullptr, nullptr, nullptr,
};
// With every hook null, the codec has to treat each of them as optional.
static const ASN1_EXTERN_FUNCS tq_ext_none_funcs = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
KRVN_ASN1_EXTERN_ITEM(tq_EXT_BOTH, &tq_ext_both_funcs)
KRVN_ASN1_EXTERN_ITEM(tq_EXT_PLAIN, &tq_ext_plain_funcs)
KRVN_ASN1_EXTERN_ITEM(tq_EXT_NONE, &tq_ext_none_funcs)

// ---- a primitive with its own functions ----
TqPrimLog tq_prim_log;

void TqPrimLog::reset() { *this = TqPrimLog{0, 0, 0}; }

// A new value holds 7 while clearing writes 42, so the number in a field tells which function set
// it up. The call is counted even when the allocation fails, and the slot is then untouched.
static int tq_prim_new(ASN1_VALUE **pval, const ASN1_ITEM *) {
  tq_prim_log.new_calls++;
  int64_t *v = static_cast<int64_t *>(std::malloc(sizeof(int64_t)));
  if (v == nullptr) return 0;
  *v = 7;
  *pval = reinterpret_cast<ASN1_VALUE *>(v);
  return 1;
}

static void tq_prim_free(ASN1_VALUE **pval, const ASN1_ITEM *) {
  tq_prim_log.free_calls++;
  std::free(*pval);
  *pval = nullptr;
}

// Only embedded values are cleared here: the handle is the value itself.
static void tq_prim_clear(ASN1_VALUE **pval, const ASN1_ITEM *) {
  tq_prim_log.clear_calls++;
  const int64_t marker = 42;
  // Writes through the handle and frees nothing, because the eight bytes belong to the enclosing
  // record.
  std::memcpy(*pval, &marker, sizeof marker);
}

static const ASN1_PRIMITIVE_FUNCS tq_prim64_funcs = {
    nullptr, 0, tq_prim_new, tq_prim_free, tq_prim_clear, nullptr, nullptr, nullptr,
};
KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(tq_PRIM64, V_ASN1_INTEGER, &tq_prim64_funcs, 0)

static const ASN1_TEMPLATE tq_holder_tt[] = {
    KRVN_ASN1_TT(0, 0, TqHolder, ext, tq_EXT_BOTH),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TqHolder, ext_opt, tq_EXT_PLAIN),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, TqHolder, embedded64, tq_PRIM64),
    KRVN_ASN1_TT(0, 0, TqHolder, ptr64, tq_PRIM64),
};
// Fields are built in table order, so when ext fails, the tq_PRIM64 fields after it must not have
// been reached. tq_PRIM64 is used both embedded and by pointer, which leads to its clear function
// in one case and its new function in the other.
KRVN_ASN1_SEQUENCE_ITEM(tq_HOLDER, TqHolder, tq_holder_tt, nullptr)
