// The item descriptors of the universal ASN.1 types and their small
// functions. Other types' templates name these items; applications call the
// functions. Strings are made and freed as plain ASN1_STRING so that no
// codec state is needed for them; everything else goes through the codec.
#include "include/internal/asn1_item_funcs.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"

namespace {

// Provides the item descriptors that template tables name, with the functions that go with them. A
// primitive item carries one universal tag; a multi-string item carries a mask, which the decoder
// tests against the bit ASN1_tag2bit gives for the tag it finds. The three BOOLEAN items share a
// tag and differ in their default. The two last items wrap a one-field template, so that a stack
// of ASN1_ANY can be decoded as a value of its own.
constexpr int32_t kVisibleString = 26;
constexpr int32_t kGeneralString = 27;

// Tag bits of the multi-string items.
constexpr int32_t kPrintableMask = 0x13D17;
// 0x2000 + 0x800 + 0x40 + 0x10: the bits ASN1_tag2bit returns for tags 12, 30, 26 and 22, so
// UTF8String, BMPString, VisibleString and IA5String pass.
constexpr int32_t kDisplayTextMask = 0x2850;
constexpr int32_t kDirectoryStringMask = 0x2906;

// BOOLEAN items keep their default in `size`.
constexpr int32_t kBooleanNoDefault = -1;
constexpr int32_t kBooleanTrue = 1;
constexpr int32_t kBooleanFalse = 0;
constexpr int32_t kNdefContent = 0x800;

}  // namespace

// The new function stamps the string with the same utype as the descriptor. The bodies use no
// casts, so a name given here has to be a type that ASN1_STRING pointers convert to.
#define KRVN_STRING_TYPE(name, utype)                                       \
  KRVN_ASN1_PRIMITIVE_ITEM(name, utype, 0)                                  \
  extern "C" name *name##_new(void) { return ASN1_STRING_type_new(utype); } \
  extern "C" void name##_free(name *a) { ASN1_STRING_free(a); }             \
  KRVN_ITEM_CODEC_FUNCS(name, name)

KRVN_STRING_TYPE(ASN1_OCTET_STRING, V_ASN1_OCTET_STRING)
KRVN_STRING_TYPE(ASN1_INTEGER, V_ASN1_INTEGER)
KRVN_STRING_TYPE(ASN1_ENUMERATED, V_ASN1_ENUMERATED)
KRVN_STRING_TYPE(ASN1_BIT_STRING, V_ASN1_BIT_STRING)
KRVN_STRING_TYPE(ASN1_UTF8STRING, V_ASN1_UTF8STRING)
KRVN_STRING_TYPE(ASN1_PRINTABLESTRING, V_ASN1_PRINTABLESTRING)
KRVN_STRING_TYPE(ASN1_T61STRING, V_ASN1_T61STRING)
KRVN_STRING_TYPE(ASN1_IA5STRING, V_ASN1_IA5STRING)
KRVN_STRING_TYPE(ASN1_GENERALSTRING, kGeneralString)
KRVN_STRING_TYPE(ASN1_UTCTIME, V_ASN1_UTCTIME)
KRVN_STRING_TYPE(ASN1_GENERALIZEDTIME, V_ASN1_GENERALIZEDTIME)
KRVN_STRING_TYPE(ASN1_VISIBLESTRING, kVisibleString)
KRVN_STRING_TYPE(ASN1_UNIVERSALSTRING, V_ASN1_UNIVERSALSTRING)
KRVN_STRING_TYPE(ASN1_BMPSTRING, V_ASN1_BMPSTRING)

KRVN_ASN1_PRIMITIVE_ITEM(ASN1_NULL, V_ASN1_NULL, 0)
KRVN_ITEM_FUNCS(ASN1_NULL)

KRVN_ASN1_PRIMITIVE_ITEM(ASN1_ANY, V_ASN1_ANY, 0)
extern "C" ASN1_TYPE *ASN1_TYPE_new(void) { return krvn::asn1::item_new<ASN1_TYPE>(ASN1_ANY_it()); }
extern "C" void ASN1_TYPE_free(ASN1_TYPE *a) { krvn::asn1::item_free(a, ASN1_ANY_it()); }
// The C type is ASN1_TYPE but its item is called ASN1_ANY, so the item is named separately here
// and in the two functions above.
KRVN_ITEM_CODEC_FUNCS_OF(ASN1_TYPE, ASN1_TYPE, ASN1_ANY)

KRVN_ASN1_MSTRING_ITEM(ASN1_PRINTABLE, kPrintableMask)
KRVN_ITEM_FUNCS(ASN1_PRINTABLE)
KRVN_ASN1_MSTRING_ITEM(DISPLAYTEXT, kDisplayTextMask)
KRVN_ITEM_FUNCS(DISPLAYTEXT)
KRVN_ASN1_MSTRING_ITEM(DIRECTORYSTRING, kDirectoryStringMask)
KRVN_ITEM_FUNCS(DIRECTORYSTRING)

KRVN_ASN1_PRIMITIVE_ITEM(ASN1_OBJECT, V_ASN1_OBJECT, 0)
KRVN_ASN1_PRIMITIVE_ITEM(ASN1_SEQUENCE, V_ASN1_SEQUENCE, 0)
KRVN_ASN1_PRIMITIVE_ITEM(ASN1_BOOLEAN, V_ASN1_BOOLEAN, kBooleanNoDefault)
KRVN_ASN1_PRIMITIVE_ITEM(ASN1_TBOOLEAN, V_ASN1_BOOLEAN, kBooleanTrue)
KRVN_ASN1_PRIMITIVE_ITEM(ASN1_FBOOLEAN, V_ASN1_BOOLEAN, kBooleanFalse)
KRVN_ASN1_PRIMITIVE_ITEM(ASN1_OCTET_STRING_NDEF, V_ASN1_OCTET_STRING, kNdefContent)

namespace {
const ASN1_TEMPLATE kSequenceAnyTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "ASN1_SEQUENCE_ANY", ASN1_ANY);
// Differs from the sequence template in the outer tag the decoder expects, SET in place of
// SEQUENCE; the members are read the same way.
const ASN1_TEMPLATE kSetAnyTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SET_OF, 0, "ASN1_SET_ANY", ASN1_ANY);
}  // namespace

KRVN_ASN1_ITEM_TEMPLATE_ITEM(ASN1_SEQUENCE_ANY, kSequenceAnyTemplate)
KRVN_ITEM_CODEC_FUNCS_OF(ASN1_SEQUENCE_ANY, ASN1_SEQUENCE_ANY, ASN1_SEQUENCE_ANY)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(ASN1_SET_ANY, kSetAnyTemplate)
KRVN_ITEM_CODEC_FUNCS_OF(ASN1_SEQUENCE_ANY, ASN1_SET_ANY, ASN1_SET_ANY)
