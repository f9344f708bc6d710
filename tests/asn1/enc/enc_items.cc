/*
 * Defines the ASN.1 item descriptors that the encoder tests run on, and builds the values they
 * encode. An item leads to its templates, which give tags, flags and the offset of each field, and
 * each template leads on to the item of its member. Callbacks and the custom content function
 * answer from file-level state that a test sets beforehand; it lasts until changed, so tests that
 * depend on it must set or reset it first. EncValues keeps the strings, stacks and records alive
 * while the encoder reads them, and the text helpers turn bytes into hex and back.
 */
#include "enc_items.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/stack.h"

// ---- primitives ----

KRVN_ASN1_PRIMITIVE_ITEM(enc_OCTET, V_ASN1_OCTET_STRING, 0)
KRVN_ASN1_PRIMITIVE_ITEM(enc_OCTET_NDEF, V_ASN1_OCTET_STRING, ASN1_TFLG_NDEF)
KRVN_ASN1_PRIMITIVE_ITEM(enc_INTEGER, V_ASN1_INTEGER, 0)
KRVN_ASN1_PRIMITIVE_ITEM(enc_OBJECT, V_ASN1_OBJECT, 0)
KRVN_ASN1_PRIMITIVE_ITEM(enc_BITS, V_ASN1_BIT_STRING, 0)
KRVN_ASN1_PRIMITIVE_ITEM(enc_BOOLEAN, V_ASN1_BOOLEAN, -1)
KRVN_ASN1_PRIMITIVE_ITEM(enc_FBOOLEAN, V_ASN1_BOOLEAN, 0)
KRVN_ASN1_PRIMITIVE_ITEM(enc_TBOOLEAN, V_ASN1_BOOLEAN, 1)
KRVN_ASN1_PRIMITIVE_ITEM(enc_NULL, V_ASN1_NULL, 0)
KRVN_ASN1_PRIMITIVE_ITEM(enc_ANY, V_ASN1_ANY, 0)
KRVN_ASN1_PRIMITIVE_ITEM(enc_WHOLE_SEQ, V_ASN1_SEQUENCE, 0)
KRVN_ASN1_PRIMITIVE_ITEM(enc_OTHER, V_ASN1_OTHER, 0)
// PrintableString (bit 0x2) or UTF8String (bit 0x2000).
KRVN_ASN1_MSTRING_ITEM(enc_TEXT, 0x2 | 0x2000)

namespace {

// What own_i2c reports, set through enc_prim_set. A negative result takes precedence over the
// content; zero or above means the content is used.
std::vector<unsigned char> g_prim_content;
int g_prim_result = 0;

// Serves both sizing and writing: with a null cont it only returns the length, otherwise it also
// copies that many bytes, so cont must have room for them. A null value gives -1 whatever was set.
// The type pointer is left untouched.
int own_i2c(const ASN1_VALUE **pval, unsigned char *cont, int *, const ASN1_ITEM *) {
  if (*pval == nullptr) return -1;
  if (g_prim_result < 0) return g_prim_result;
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (cont != nullptr && !g_prim_content.empty())
    std::memcpy(cont, g_prim_content.data(), g_prim_content.size());
  return static_cast<int>(g_prim_content.size());
}

// The slots are filled by position, so own_i2c has to stay seventh.
const ASN1_PRIMITIVE_FUNCS own_prim_funcs = {nullptr, 0, nullptr, nullptr, nullptr,
                                             nullptr, own_i2c, nullptr};

// Writes the fixed bytes 05 00 and moves the caller's pointer past them; a null out asks for the
// size alone. The value, tag and class are ignored, and *out must already point at two writable
// bytes.
int extern_i2d(const ASN1_VALUE **, unsigned char **out, const ASN1_ITEM *, int, int) {
  if (out != nullptr) {
    (*out)[0] = 0x05;
    (*out)[1] = 0x00;
    *out += 2;
  }
  return 2;
}

const ASN1_EXTERN_FUNCS extern_funcs = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                        extern_i2d, nullptr, nullptr, nullptr};
// Differs from extern_funcs only in the sixth slot, where the encoder is null.
const ASN1_EXTERN_FUNCS extern_funcs_none = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr};

}  // namespace

KRVN_ASN1_PRIMITIVE_FUNCS_ITEM(enc_OWN_PRIM, V_ASN1_INTEGER, &own_prim_funcs, 0)
KRVN_ASN1_EXTERN_ITEM(enc_EXTERN, &extern_funcs)
KRVN_ASN1_EXTERN_ITEM(enc_EXTERN_NONE, &extern_funcs_none)

void enc_prim_set(const std::vector<unsigned char> &content, int result) {
  // Copies the bytes, so the caller's vector may go away. The setting stays until the next call;
  // enc_callback_reset does not touch it.
  g_prim_content = content;
  g_prim_result = result;
}

// ---- stacks ----

namespace {
const ASN1_TEMPLATE set_sorted_tt = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_OF, 0, "set", enc_OCTET);
const ASN1_TEMPLATE set_reorder_tt = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_ORDER, 0, "set", enc_OCTET);
const ASN1_TEMPLATE seq_of_tt = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "seq", enc_OCTET);
// Carries the SET tag but is declared SEQUENCE OF, so the output starts with 31 while the members
// stay in stack order.
const ASN1_TEMPLATE set_keep_tt = KRVN_ASN1_TT_ITEM(
    ASN1_TFLG_IMPTAG | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_UNIVERSAL, V_ASN1_SET, "set", enc_OCTET);
const ASN1_TEMPLATE set_other_tt = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_ORDER, 0, "set", enc_OTHER);
// An explicit tag wraps the SET's own header: an empty set is A2 02 31 00. The implicit form below
// replaces that header instead, giving A3 00.
const ASN1_TEMPLATE set_explicit_tt =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_EXPLICIT | ASN1_TFLG_SET_OF, 2, "set", enc_OCTET);
const ASN1_TEMPLATE set_implicit_tt =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF, 3, "set", enc_OCTET);
const ASN1_TEMPLATE set_ndef_tt = KRVN_ASN1_TT_ITEM(
    ASN1_TFLG_EXPLICIT | ASN1_TFLG_SET_OF | ASN1_TFLG_NDEF, 4, "set", enc_OCTET);
// enc_CHOICE and enc_PAIR are defined further down; the declarations in the header let these
// templates name them already.
const ASN1_TEMPLATE set_of_choice_tt =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_OF, 0, "choices", enc_CHOICE);
const ASN1_TEMPLATE set_of_pair_tt = KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_OF, 0, "pairs", enc_PAIR);
// Puts [5] on an item whose own template already carries [3], so two implicit tags meet on one
// value.
const ASN1_TEMPLATE implicit_on_tagged_tt =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_IMPLICIT, 5, "outer", enc_SET_IMPLICIT);
}  // namespace

// These templates name no struct or field, so the value given to the encoder is the stack itself.
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SET_SORTED, set_sorted_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SET_REORDER, set_reorder_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SEQ_OF, seq_of_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SET_KEEP, set_keep_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SET_OTHER, set_other_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SET_EXPLICIT, set_explicit_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SET_IMPLICIT, set_implicit_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SET_NDEF, set_ndef_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SET_OF_CHOICE, set_of_choice_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_SET_OF_PAIR, set_of_pair_tt)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(enc_IMPLICIT_ON_TAGGED, implicit_on_tagged_tt)

// ---- structures ----

namespace {
const ASN1_TEMPLATE pair_tt[] = {
    KRVN_ASN1_TT(0, 0, EncPair, a, enc_OCTET),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, EncPair, b, enc_INTEGER),
};
// The IMPTAG and EXPTAG rows state their class separately, the others are context-specific. Tag
// number 200 is above 30 and takes the multi-byte form: 200 = 1 x 128 + 72, so the identifier is
// 9F 81 48.
const ASN1_TEMPLATE tagged_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 0, EncTagged, imp, enc_OCTET),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 1, EncTagged, exp, enc_OCTET),
    KRVN_ASN1_TT(ASN1_TFLG_IMPTAG | ASN1_TFLG_APPLICATION | ASN1_TFLG_OPTIONAL, 5, EncTagged, app,
                 enc_OCTET),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 200, EncTagged, high, enc_OCTET),
    KRVN_ASN1_TT(ASN1_TFLG_EXPTAG | ASN1_TFLG_PRIVATE | ASN1_TFLG_OPTIONAL, 7, EncTagged, pair,
                 enc_PAIR),
};
// The three items differ only in their default. DER leaves out a value equal to its default, so
// FALSE vanishes from f and TRUE from t, while plain has no default to match.
const ASN1_TEMPLATE bools_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, EncBools, f, enc_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, EncBools, t, enc_TBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, EncBools, plain, enc_BOOLEAN),
};
// The row number is the selector stored in EncChoice::type: 0 reads d.os, 1 reads d.i and 2 reads
// d.pair. The three share one union, so the selector must agree with the pointer that was set.
// Reordering rows changes what each selector means.
const ASN1_TEMPLATE choice_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 0, EncChoice, d.os, enc_OCTET),
    KRVN_ASN1_TT(0, 0, EncChoice, d.i, enc_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT, 2, EncChoice, d.pair, enc_PAIR),
};
// A CHOICE has no tag of its own that an implicit tag could replace.
const ASN1_TEMPLATE tagged_choice_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 0, EncTaggedChoice, c, enc_CHOICE),
};
// The tag of enc_TEXT tells which string type is present, and an implicit tag would erase that.
const ASN1_TEMPLATE tagged_text_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 0, EncTaggedText, s, enc_TEXT),
};
// The indefinite form is marked at three levels: on this field, on enc_OCTET_NDEF and on the
// enc_STREAM sequence item.
const ASN1_TEMPLATE stream_tt[] = {
    KRVN_ASN1_TT(0, 0, EncStream, type, enc_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL | ASN1_TFLG_NDEF, 0, EncStream, content,
                 enc_OCTET_NDEF),
};
const ASN1_TEMPLATE nested_set_tt[] = {
    KRVN_ASN1_TT(0, 0, EncNestedSet, head, enc_OCTET),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_SET_OF, 1, EncNestedSet, inner, enc_OCTET),
};

// ANY DEFINED BY an INTEGER: 1 OCTET STRING, 2 INTEGER, anything else
// BOOLEAN; the first of two rows for 1 wins.
const ASN1_ADB_TABLE defined_rows[] = {
    {1, KRVN_ASN1_TT(0, 0, EncDefined, value, enc_OCTET)},
    {2, KRVN_ASN1_TT(0, 0, EncDefined, value, enc_INTEGER)},
    {1, KRVN_ASN1_TT(0, 0, EncDefined, value, enc_NULL)},
};
// Used when sel matches no row, for example 3. Its item is enc_ANY, so the field then has no
// single fixed type.
const ASN1_TEMPLATE defined_default = KRVN_ASN1_TT(0, 0, EncDefined, value, enc_ANY);
// The offset leads to the selector within the same record that holds the value.
const ASN1_ADB defined_adb = {0, offsetof(EncDefined, sel), nullptr, defined_rows,
                              KRVN_ASN1_COUNT(defined_rows), &defined_default, nullptr};
// A template reaches its item through a getter, so the selector table travels under the item type.
// The ADB flag in the template marks it as a table; without the flag it would be read as an
// ordinary item.
const ASN1_ITEM *defined_adb_get() { return reinterpret_cast<const ASN1_ITEM *>(&defined_adb); }
const ASN1_TEMPLATE defined_tt[] = {
    KRVN_ASN1_TT(0, 0, EncDefined, sel, enc_INTEGER),
    {ASN1_TFLG_ADB_INT, 0, offsetof(EncDefined, value), "value", defined_adb_get},
};

// Rows for an OID selector are keyed by number, not by the identifier's bytes, so the nid given to
// EncValues::object has to match.
constexpr int kNidCommonName = 13;
const ASN1_ADB_TABLE by_oid_rows[] = {
    {kNidCommonName, KRVN_ASN1_TT(0, 0, EncDefinedByOid, value, enc_OCTET)},
};
// There is no default template, so a type other than the one listed has no description for its
// value.
const ASN1_ADB by_oid_adb = {0, offsetof(EncDefinedByOid, type), nullptr, by_oid_rows,
                             KRVN_ASN1_COUNT(by_oid_rows), nullptr, nullptr};
const ASN1_ITEM *by_oid_adb_get() { return reinterpret_cast<const ASN1_ITEM *>(&by_oid_adb); }
const ASN1_TEMPLATE by_oid_tt[] = {
    KRVN_ASN1_TT(0, 0, EncDefinedByOid, type, enc_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, offsetof(EncDefinedByOid, value), "value", by_oid_adb_get},
};

const ASN1_TEMPLATE cached_tt[] = {KRVN_ASN1_TT(0, 0, EncCached, a, enc_OCTET)};
// The flag and the offset belong together: the flag asks for saved encodings and the offset says
// where in EncCached they are kept.
const ASN1_AUX cached_aux = {nullptr, ASN1_AFLG_ENCODING, 0, 0, nullptr,
                             offsetof(EncCached, enc), nullptr};

std::map<int, int> g_cb_results;

// Logs before looking up the result, so an operation told to fail still appears in the log. After
// enc_callback_result(7, 0), operation 7 logs its name and returns 0 while others return 1. Using
// find matters: indexing the map would insert 0 and turn the default into a failure.
int record_op(const std::string &name, int op) {
  enc_callback_log().push_back(name);
  const auto r = g_cb_results.find(op);
  return r == g_cb_results.end() ? 1 : r->second;
}
int plain_cb(int op, ASN1_VALUE **, const ASN1_ITEM *, void *) {
  return record_op(std::to_string(op), op);
}
// Shares the result map with plain_cb, so one setting covers both callbacks; only the "c" in the
// log tells them apart.
int const_cb(int op, const ASN1_VALUE **, const ASN1_ITEM *, void *) {
  return record_op("c" + std::to_string(op), op);
}
const ASN1_TEMPLATE callbacks_tt[] = {KRVN_ASN1_TT(0, 0, EncCallbacks, a, enc_OCTET)};
const ASN1_AUX callbacks_aux = {nullptr, 0, 0, 0, plain_cb, 0, const_cb};
// Supplies the same two callbacks as callbacks_aux and differs only in the flag, so the log shows
// which callback the flag selects.
const ASN1_AUX const_callbacks_aux = {nullptr, ASN1_AFLG_CONST_CB, 0, 0, plain_cb, 0, const_cb};
const ASN1_AUX choice_aux = {nullptr, 0, 0, 0, plain_cb, 0, nullptr};

// EMBED means the record holds the string object itself, not a pointer to it, so a null pointer
// cannot mark the field as absent.
const ASN1_TEMPLATE embedded_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, EncEmbedded, s, enc_OCTET),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED | ASN1_TFLG_OPTIONAL, 0, EncEmbedded, n, enc_INTEGER),
};
// Every row is OPTIONAL, so a zeroed record with one pointer set exercises that kind of field
// alone.
const ASN1_TEMPLATE misc_tt[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 0, EncMisc, whole, enc_WHOLE_SEQ),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, EncMisc, own, enc_OWN_PRIM),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, EncMisc, ext, enc_EXTERN),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, EncMisc, any, enc_ANY),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, EncMisc, null, enc_NULL),
};
}  // namespace

// A null last argument means no auxiliary data, hence no callbacks and no saved encoding. The two
// callback items share one template table and differ only in that argument.
KRVN_ASN1_SEQUENCE_ITEM(enc_PAIR, EncPair, pair_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(enc_TAGGED, EncTagged, tagged_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(enc_BOOLS, EncBools, bools_tt, nullptr)
KRVN_ASN1_CHOICE_ITEM(enc_CHOICE, EncChoice, type, choice_tt, &choice_aux)
KRVN_ASN1_SEQUENCE_ITEM(enc_TAGGED_CHOICE, EncTaggedChoice, tagged_choice_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(enc_TAGGED_TEXT, EncTaggedText, tagged_text_tt, nullptr)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(enc_STREAM, EncStream, stream_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(enc_NESTED_SET, EncNestedSet, nested_set_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(enc_DEFINED, EncDefined, defined_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(enc_DEFINED_BY_OID, EncDefinedByOid, by_oid_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(enc_CACHED, EncCached, cached_tt, &cached_aux)
KRVN_ASN1_SEQUENCE_ITEM(enc_CALLBACKS, EncCallbacks, callbacks_tt, &callbacks_aux)
KRVN_ASN1_SEQUENCE_ITEM(enc_CONST_CALLBACKS, EncCallbacks, callbacks_tt, &const_callbacks_aux)
KRVN_ASN1_SEQUENCE_ITEM(enc_EMBEDDED, EncEmbedded, embedded_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(enc_MISC, EncMisc, misc_tt, nullptr)

std::vector<std::string> &enc_callback_log() {
  // Built on first use, so the log exists whenever a callback needs it, whatever the order of
  // static initialisation.
  static std::vector<std::string> log;
  return log;
}

void enc_callback_result(int op, int result) { g_cb_results[op] = result; }

// Clears both the log and the chosen results, which otherwise carry over into the next test in the
// same process.
void enc_callback_reset() {
  enc_callback_log().clear();
  g_cb_results.clear();
}

// ---- values ----

EncValues::~EncValues() {
  // Stack members belong to the deques and are not freed one by one. Records come from calloc and
  // go back through free without destructors, so they may hold plain data only.
  for (KORVANE_STACK *sk : stacks_) KORVANE_sk_free(sk);
  for (void *r : records_) std::free(r);
}

// Zeroed memory leaves every pointer field null, so a test fills in just the fields it wants. The
// destructor frees the block; callers must not.
void *EncValues::zalloc(size_t n) {
  records_.push_back(std::calloc(1, n));
  return records_.back();
}

// Keeps a private copy with a zero byte after it, not counted in the length: three bytes are
// stored as four with length 3. The data pointer is taken after that last append, which may move
// the buffer. Adding to the end of a deque leaves earlier elements in place, so pointers handed
// out before stay valid.
ASN1_STRING *EncValues::str(int type, const std::vector<unsigned char> &bytes) {
  bytes_.push_back(bytes);
  bytes_.back().push_back(0);
  strings_.push_back(ASN1_STRING{static_cast<int32_t>(bytes.size()), type, bytes_.back().data(), 0});
  return &strings_.back();
}

// The sign is removed in unsigned arithmetic, because negating the smallest long would overflow.
ASN1_INTEGER *EncValues::integer(long v) {
  // Magnitude, big-endian, without leading zeros; the sign in the type.
  unsigned long m = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  std::vector<unsigned char> mag;
  // Takes the low byte first and inserts it at the front: -300 has magnitude 0x12C, so 2C goes in,
  // then 01 before it. Zero never enters the loop and yields an empty magnitude.
  for (; m != 0; m >>= 8) mag.insert(mag.begin(), static_cast<unsigned char>(m & 0xff));
  return str(v < 0 ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER, mag);
}

// Expects the identifier's content octets without tag and length. The nid is stored as given and
// not checked against those bytes.
ASN1_OBJECT *EncValues::object(const std::vector<unsigned char> &der_content, int nid) {
  bytes_.push_back(der_content);
  objects_.push_back(ASN1_OBJECT{nullptr, nullptr, nid, static_cast<int32_t>(der_content.size()),
                                 bytes_.back().data(), 0});
  return &objects_.back();
}

// A BOOLEAN travels in the pointer argument itself, so a pointer made from 0xFF stores 0xFF. For
// other types the pointer is kept, not followed, and its target must outlive the encoding.
ASN1_TYPE *EncValues::any(int type, void *value) {
  ASN1_TYPE t;
  std::memset(&t, 0, sizeof t);
  t.type = type;
  if (type == V_ASN1_BOOLEAN)
    t.value.boolean = static_cast<ASN1_BOOLEAN>(reinterpret_cast<intptr_t>(value));
  else
    t.value.ptr = static_cast<char *>(value);
  anys_.push_back(t);
  return &anys_.back();
}

// Pushes the members in the order listed. Only the pointers are stored, so the members must stay
// alive as long as the stack is used.
KORVANE_STACK *EncValues::stack(std::initializer_list<const void *> members) {
  KORVANE_STACK *sk = KORVANE_sk_new_null();
  for (const void *m : members) KORVANE_sk_push(sk, m);
  stacks_.push_back(sk);
  return sk;
}

// Characters that are not hex digits are skipped, so spaces may separate bytes, and an unpaired
// last digit is dropped. In a "0x" prefix the 0 still counts as a digit: "0x30" yields the single
// byte 03.
std::vector<unsigned char> hex(const std::string &text) {
  std::vector<unsigned char> out;
  unsigned v = 0;
  int digits = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      continue;
    v = (v << 4) | static_cast<unsigned>(d);
    if (++digits == 2) {
      out.push_back(static_cast<unsigned char>(v));
      v = 0;
      digits = 0;
    }
  }
  return out;
}

std::string to_hex(const unsigned char *p, size_t n) {
  std::string s;
  // Just large enough for two digits, a space and the terminator.
  char b[4];
  for (size_t i = 0; i < n; i++) {
    // The last byte gets no space after it, and n = 0 gives an empty string.
    std::snprintf(b, sizeof b, i + 1 < n ? "%02X " : "%02X", p[i]);
    s += b;
  }
  return s;
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "one, two"
// becomes "one__two". Texts that differ only in punctuation collapse to the same name, and names
// must be unique within a suite.
std::string enc_case_name(const char *what) {
  std::string s;
  for (const char *p = what; *p != 0; p++)
    s += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
  return s;
}
