// The professional-admission extension: who admitted the holder to a
// profession, under which naming authority, with which profession items,
// identifiers and registration number.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

// Models the admission extension as four nested records, maps them to ASN.1 through field
// templates and renders a decoded value as indented text. The method record at the end ties this
// together: it names ADMISSION_SYNTAX_it for the encoding and i2r_admission for the text, which
// walks from the outer syntax through its admissions to their profession infos, printing naming
// authorities at both inner levels. The printers share just the output BIO and an indent, and the
// first failed step ends the walk with 0, leaving earlier text written. Generated accessors read
// or replace single fields.
struct NamingAuthority_st {
  ASN1_OBJECT *namingAuthorityId;
  ASN1_IA5STRING *namingAuthorityUrl;
  ASN1_STRING *namingAuthorityText;
};

// The template requires professionItems alone; null in another member means that element is
// absent. This naming authority belongs to one profession and is separate from the one in the
// enclosing ADMISSIONS.
struct ProfessionInfo_st {
  NAMING_AUTHORITY *namingAuthority;
  KORVANE_STACK_OF(ASN1_STRING) *professionItems;
  KORVANE_STACK_OF(ASN1_OBJECT) *professionOIDs;
  ASN1_PRINTABLESTRING *registrationNumber;
  ASN1_OCTET_STRING *addProfessionInfo;
};

// professionInfos is required by the template, while a null authority means it was not given. The
// printer shows an authority at the level where it is stored and does not fall back to the outer
// admissionAuthority.
struct Admissions_st {
  GENERAL_NAME *admissionAuthority;
  NAMING_AUTHORITY *namingAuthority;
  PROFESSION_INFOS *professionInfos;
};

// Root of the tree, and the type behind the void pointer that i2r_admission receives.
struct AdmissionSyntax_st {
  GENERAL_NAME *admissionAuthority;
  KORVANE_STACK_OF(ADMISSIONS) *contentsOfAdmissions;
};

namespace {

constexpr int kNidAdmission = 1093;

// The three optional fields need no context tags because an object identifier, an IA5String and
// the string types of DIRECTORYSTRING have different universal tags. Template order is encoding
// order, so reordering rows changes the wire format.
const ASN1_TEMPLATE kNamingAuthorityFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, NAMING_AUTHORITY, namingAuthorityId, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, NAMING_AUTHORITY, namingAuthorityUrl, ASN1_IA5STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, NAMING_AUTHORITY, namingAuthorityText, DIRECTORYSTRING),
};

// The naming authority is itself a SEQUENCE, as is the professionItems list after it, so the
// explicit tag [0] is what tells a decoder whether the optional element is there. The two untagged
// lists stay distinct because the first is mandatory: the first SEQUENCE is always the items, and
// a second one is the OIDs.
const ASN1_TEMPLATE kProfessionInfoFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, PROFESSION_INFO, namingAuthority, NAMING_AUTHORITY),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, PROFESSION_INFO, professionItems, DIRECTORYSTRING),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, PROFESSION_INFO, professionOIDs, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, PROFESSION_INFO, registrationNumber, ASN1_PRINTABLESTRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, PROFESSION_INFO, addProfessionInfo, ASN1_OCTET_STRING),
};

// GENERAL_NAME is a CHOICE, which ASN.1 can't tag implicitly, and its own alternatives already use
// context tags. The explicit [0] and [1] wrappers keep it apart from the naming authority, and
// keep that apart from the professionInfos SEQUENCE.
const ASN1_TEMPLATE kAdmissionsFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, ADMISSIONS, admissionAuthority, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 1, ADMISSIONS, namingAuthority, NAMING_AUTHORITY),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, ADMISSIONS, professionInfos, PROFESSION_INFO),
};

// Here GENERAL_NAME can go untagged: its alternatives carry context tags, so they can't be
// mistaken for the universal SEQUENCE of the list that follows.
const ASN1_TEMPLATE kAdmissionSyntaxFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, ADMISSION_SYNTAX, admissionAuthority, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, ADMISSION_SYNTAX, contentsOfAdmissions, ADMISSIONS),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(NAMING_AUTHORITY, NAMING_AUTHORITY, kNamingAuthorityFields, nullptr)
KRVN_ITEM_FUNCS(NAMING_AUTHORITY)
KRVN_ASN1_SEQUENCE_ITEM(PROFESSION_INFO, PROFESSION_INFO, kProfessionInfoFields, nullptr)
KRVN_ITEM_FUNCS(PROFESSION_INFO)
KRVN_ASN1_SEQUENCE_ITEM(ADMISSIONS, ADMISSIONS, kAdmissionsFields, nullptr)
KRVN_ITEM_FUNCS(ADMISSIONS)
KRVN_ASN1_SEQUENCE_ITEM(ADMISSION_SYNTAX, ADMISSION_SYNTAX, kAdmissionSyntaxFields, nullptr)
KRVN_ITEM_FUNCS(ADMISSION_SYNTAX)

namespace {

// "long name (dotted)", or the dotted number alone when the object has no
// long name; an object the table lacks reads as "undefined (dotted)".
int print_object(BIO *out, const ASN1_OBJECT *obj) {
  // The final 1 asks for the dotted form even when the object has a name. Output is cut to fit the
  // buffer, so at most 127 characters of a very long identifier are shown.
  char dotted[128];
  OBJ_obj2txt(dotted, sizeof dotted, obj, 1);
  const char *ln = OBJ_nid2ln(OBJ_obj2nid(obj));
  const bool named = ln != nullptr;
  return BIO_printf(out, "%s%s%s%s\n", named ? ln : "", named ? " (" : "", dotted, named ? ")" : "") > 0;
}

// lead is used as a format and must consume exactly an int width and a string, as "%*s" does; the
// spaces after it set the extra depth. With indent 4, "%*s  " starts the name at column 6.
int print_gen_line(BIO *out, const char *lead, const GENERAL_NAME *gen, int indent) {
  return BIO_printf(out, lead, indent, "") > 0 && GENERAL_NAME_print_text(out, gen) > 0 &&
         BIO_puts(out, "\n") > 0;
}

// Returns 1 once the block is written. A 0 stands for a null authority or one with no fields,
// where nothing is written, as well as for a failed write; both callers stop on it.
int i2r_NAMING_AUTHORITY(const X509V3_EXT_METHOD *method, const NAMING_AUTHORITY *namingAuthority, BIO *out,
                         int indent) {
  (void)method;
  if (namingAuthority == nullptr) return 0;
  if (namingAuthority->namingAuthorityId == nullptr && namingAuthority->namingAuthorityText == nullptr &&
      namingAuthority->namingAuthorityUrl == nullptr)
    return 0;
  if (BIO_printf(out, "%*snamingAuthority:\n", indent, "") <= 0) return 0;
  if (namingAuthority->namingAuthorityId != nullptr) {
    if (BIO_printf(out, "%*s  namingAuthorityId: ", indent, "") <= 0 ||
        !print_object(out, namingAuthority->namingAuthorityId))
      return 0;
  }
  // Text is printed before the URL, the reverse of their order in the encoding.
  if (namingAuthority->namingAuthorityText != nullptr) {
    if (BIO_printf(out, "%*s  namingAuthorityText: ", indent, "") <= 0 ||
        ASN1_STRING_print(out, namingAuthority->namingAuthorityText) <= 0 || BIO_puts(out, "\n") <= 0)
      return 0;
  }
  if (namingAuthority->namingAuthorityUrl != nullptr) {
    if (BIO_printf(out, "%*s  namingAuthorityUrl: ", indent, "") <= 0 ||
        ASN1_STRING_print(out, namingAuthority->namingAuthorityUrl) <= 0 || BIO_puts(out, "\n") <= 0)
      return 0;
  }
  return 1;
}

// number is the one-based position shown in the heading. The registration number comes first in
// the text although it is encoded after the lists, and addProfessionInfo is not printed.
int print_profession_info(BIO *out, const PROFESSION_INFO *pinfo, int number, int indent) {
  if (BIO_printf(out, "%*s  Profession Info Entry %0d:\n", indent, "", number) <= 0) return 0;
  if (pinfo->registrationNumber != nullptr) {
    if (BIO_printf(out, "%*s    registrationNumber: ", indent, "") <= 0 ||
        ASN1_STRING_print(out, pinfo->registrationNumber) <= 0 || BIO_puts(out, "\n") <= 0)
      return 0;
  }
  // A null method is fine because i2r_NAMING_AUTHORITY ignores that argument. The extra 4 lines
  // its heading up with registrationNumber.
  if (pinfo->namingAuthority != nullptr &&
      i2r_NAMING_AUTHORITY(nullptr, pinfo->namingAuthority, out, indent + 4) <= 0)
    return 0;
  if (pinfo->professionItems != nullptr) {
    if (BIO_printf(out, "%*s    Info Entries:\n", indent, "") <= 0) return 0;
    for (int k = 0; k < sk_ASN1_STRING_num(pinfo->professionItems); ++k) {
      if (BIO_printf(out, "%*s      ", indent, "") <= 0 ||
          ASN1_STRING_print(out, sk_ASN1_STRING_value(pinfo->professionItems, k)) <= 0 ||
          BIO_puts(out, "\n") <= 0)
        return 0;
    }
  }
  if (pinfo->professionOIDs != nullptr) {
    if (BIO_printf(out, "%*s    Profession OIDs:\n", indent, "") <= 0) return 0;
    for (int k = 0; k < sk_ASN1_OBJECT_num(pinfo->professionOIDs); ++k) {
      if (BIO_printf(out, "%*s      ", indent, "") <= 0 ||
          !print_object(out, sk_ASN1_OBJECT_value(pinfo->professionOIDs, k)))
        return 0;
    }
  }
  return 1;
}

// Adapts the typed printer to the void pointer signature of the method table. The cast holds only
// while the table's item stays ADMISSION_SYNTAX_it.
int i2r_admission(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  return i2r_ADMISSION_SYNTAX(method, static_cast<const ADMISSION_SYNTAX *>(value), out, indent);
}

}  // namespace

// admission must not be null, as it is read at once. Nested depths are all offsets from indent:
// with 4, "Entry 1:" starts at column 4, its naming authority and profession headings at 6, the
// details of a profession at 8 and its list items at 10.
extern "C" int i2r_ADMISSION_SYNTAX(const X509V3_EXT_METHOD *method, const ADMISSION_SYNTAX *admission, BIO *out,
                                    int indent) {
  if (admission->admissionAuthority != nullptr) {
    if (BIO_printf(out, "%*sadmissionAuthority:\n", indent, "") <= 0 ||
        !print_gen_line(out, "%*s  ", admission->admissionAuthority, indent))
      return 0;
  }
  for (int i = 0; i < sk_ADMISSIONS_num(admission->contentsOfAdmissions); ++i) {
    const ADMISSIONS *entry = sk_ADMISSIONS_value(admission->contentsOfAdmissions, i);
    if (BIO_printf(out, "%*sEntry %0d:\n", indent, "", 1 + i) <= 0) return 0;
    if (entry->admissionAuthority != nullptr) {
      if (BIO_printf(out, "%*s  admissionAuthority:\n", indent, "") <= 0 ||
          !print_gen_line(out, "%*s    ", entry->admissionAuthority, indent))
        return 0;
    }
    if (entry->namingAuthority != nullptr &&
        i2r_NAMING_AUTHORITY(method, entry->namingAuthority, out, indent + 2) <= 0)
      return 0;
    // Profession numbering restarts at 1 in each admission entry. The plain indent is passed
    // because print_profession_info adds its own offsets.
    for (int j = 0; j < sk_PROFESSION_INFO_num(entry->professionInfos); ++j) {
      if (!print_profession_info(out, sk_PROFESSION_INFO_value(entry->professionInfos, j), 1 + j, indent))
        return 0;
    }
  }
  return 1;
}

// Each set0 takes the new value and frees the old with the field's own
// destructor.
#define KRVN_ADMIS_FIELD(rec, getname, field, ftype, freeit)                                  \
  extern "C" const ftype *rec##_get0_##getname(const rec *r) { return r->field; }            \
  extern "C" void rec##_set0_##getname(rec *r, ftype *v) {                                   \
    freeit;                                                                                  \
    r->field = v;                                                                            \
  }

// The getter lends a pointer that stays owned by the record and is good until that field is
// replaced or the record freed. The setter takes ownership of v, and null clears the field. Since
// the old value is released before the store, v must not be the pointer already held. The release
// expressions refer to r, the parameter name in the generated setter, and those for lists free the
// elements along with the stack.
KRVN_ADMIS_FIELD(NAMING_AUTHORITY, authorityId, namingAuthorityId, ASN1_OBJECT, ASN1_OBJECT_free(r->namingAuthorityId))
KRVN_ADMIS_FIELD(NAMING_AUTHORITY, authorityURL, namingAuthorityUrl, ASN1_IA5STRING,
                 ASN1_IA5STRING_free(r->namingAuthorityUrl))
KRVN_ADMIS_FIELD(NAMING_AUTHORITY, authorityText, namingAuthorityText, ASN1_STRING,
                 ASN1_IA5STRING_free(r->namingAuthorityText))
KRVN_ADMIS_FIELD(ADMISSION_SYNTAX, admissionAuthority, admissionAuthority, GENERAL_NAME,
                 GENERAL_NAME_free(r->admissionAuthority))
KRVN_ADMIS_FIELD(ADMISSION_SYNTAX, contentsOfAdmissions, contentsOfAdmissions, KORVANE_STACK_OF(ADMISSIONS),
                 sk_ADMISSIONS_pop_free(r->contentsOfAdmissions, ADMISSIONS_free))
KRVN_ADMIS_FIELD(ADMISSIONS, admissionAuthority, admissionAuthority, GENERAL_NAME,
                 GENERAL_NAME_free(r->admissionAuthority))
KRVN_ADMIS_FIELD(ADMISSIONS, namingAuthority, namingAuthority, NAMING_AUTHORITY,
                 NAMING_AUTHORITY_free(r->namingAuthority))
KRVN_ADMIS_FIELD(ADMISSIONS, professionInfos, professionInfos, PROFESSION_INFOS,
                 sk_PROFESSION_INFO_pop_free(r->professionInfos, PROFESSION_INFO_free))
KRVN_ADMIS_FIELD(PROFESSION_INFO, addProfessionInfo, addProfessionInfo, ASN1_OCTET_STRING,
                 ASN1_OCTET_STRING_free(r->addProfessionInfo))
KRVN_ADMIS_FIELD(PROFESSION_INFO, namingAuthority, namingAuthority, NAMING_AUTHORITY,
                 NAMING_AUTHORITY_free(r->namingAuthority))
KRVN_ADMIS_FIELD(PROFESSION_INFO, professionItems, professionItems, KORVANE_STACK_OF(ASN1_STRING),
                 sk_ASN1_STRING_pop_free(r->professionItems, ASN1_STRING_free))
KRVN_ADMIS_FIELD(PROFESSION_INFO, professionOIDs, professionOIDs, KORVANE_STACK_OF(ASN1_OBJECT),
                 sk_ASN1_OBJECT_pop_free(r->professionOIDs, ASN1_OBJECT_free))
KRVN_ADMIS_FIELD(PROFESSION_INFO, registrationNumber, registrationNumber, ASN1_PRINTABLESTRING,
                 ASN1_PRINTABLESTRING_free(r->registrationNumber))

extern const X509V3_EXT_METHOD krvn_v3_ext_admission = {
    kNidAdmission, 0, ADMISSION_SYNTAX_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_admission, nullptr, nullptr};
