// General names: the CHOICE of nine kinds, the other-name and EDI party
// records, and the accessors that set and read one kind's value.
#include "include/internal/asn1_item_funcs.h"
#include "include/korvane/x509v3.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/x509v3err.h"

namespace {

const ASN1_TEMPLATE kOtherNameFields[] = {
    KRVN_ASN1_TT(0, 0, OTHERNAME, type_id, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT, 0, OTHERNAME, value, ASN1_ANY),
};

const ASN1_TEMPLATE kEdiPartyFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, EDIPARTYNAME, nameAssigner,
                 DIRECTORYSTRING),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT, 1, EDIPARTYNAME, partyName, DIRECTORYSTRING),
};

// The order is the kind number: the codec's selector is the template index.
const ASN1_TEMPLATE kGeneralNameChoice[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, GEN_OTHERNAME, GENERAL_NAME, d.otherName, OTHERNAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, GEN_EMAIL, GENERAL_NAME, d.rfc822Name, ASN1_IA5STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, GEN_DNS, GENERAL_NAME, d.dNSName, ASN1_IA5STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, GEN_X400, GENERAL_NAME, d.x400Address, ASN1_SEQUENCE),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT, GEN_DIRNAME, GENERAL_NAME, d.directoryName, X509_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, GEN_EDIPARTY, GENERAL_NAME, d.ediPartyName, EDIPARTYNAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, GEN_URI, GENERAL_NAME, d.uniformResourceIdentifier,
                 ASN1_IA5STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, GEN_IPADD, GENERAL_NAME, d.iPAddress, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, GEN_RID, GENERAL_NAME, d.registeredID, ASN1_OBJECT),
};

const ASN1_TEMPLATE kGeneralNamesTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "GeneralNames", GENERAL_NAME);

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(OTHERNAME, OTHERNAME, kOtherNameFields, nullptr)
KRVN_ITEM_FUNCS(OTHERNAME)

KRVN_ASN1_SEQUENCE_ITEM(EDIPARTYNAME, EDIPARTYNAME, kEdiPartyFields, nullptr)
KRVN_ITEM_FUNCS(EDIPARTYNAME)

KRVN_ASN1_CHOICE_ITEM(GENERAL_NAME, GENERAL_NAME, type, kGeneralNameChoice, nullptr)
KRVN_ITEM_FUNCS(GENERAL_NAME)

KRVN_ASN1_ITEM_TEMPLATE_ITEM(GENERAL_NAMES, kGeneralNamesTemplate)
KRVN_ITEM_CODEC_FUNCS(GENERAL_NAMES, GENERAL_NAMES)

extern "C" GENERAL_NAMES *GENERAL_NAMES_new(void) {
  return krvn::asn1::item_new<GENERAL_NAMES>(GENERAL_NAMES_it());
}

extern "C" void GENERAL_NAMES_free(GENERAL_NAMES *a) { krvn::asn1::item_free(a, GENERAL_NAMES_it()); }

extern "C" GENERAL_NAME *GENERAL_NAME_dup(const GENERAL_NAME *a) {
  return static_cast<GENERAL_NAME *>(ASN1_item_dup(GENERAL_NAME_it(), a));
}

extern "C" void GENERAL_NAME_set0_value(GENERAL_NAME *a, int type, void *value) {
  if (type >= GEN_OTHERNAME && type <= GEN_RID) a->d.ptr = static_cast<char *>(value);
  a->type = type;
}

extern "C" void *GENERAL_NAME_get0_value(const GENERAL_NAME *a, int *ptype) {
  if (ptype != nullptr) *ptype = a->type;
  if (a->type < GEN_OTHERNAME || a->type > GEN_RID) return nullptr;
  return a->d.ptr;
}

extern "C" int GENERAL_NAME_set0_othername(GENERAL_NAME *gen, ASN1_OBJECT *oid, ASN1_TYPE *value) {
  OTHERNAME *other = OTHERNAME_new();
  if (other == nullptr) return 0;
  // The fresh record comes with an empty value of its own.
  ASN1_TYPE_free(other->value);
  other->type_id = oid;
  other->value = value;
  GENERAL_NAME_set0_value(gen, GEN_OTHERNAME, other);
  return 1;
}

extern "C" int GENERAL_NAME_get0_otherName(const GENERAL_NAME *gen, ASN1_OBJECT **poid,
                                           ASN1_TYPE **pvalue) {
  if (gen->type != GEN_OTHERNAME) return 0;
  if (poid != nullptr) *poid = gen->d.otherName->type_id;
  if (pvalue != nullptr) *pvalue = gen->d.otherName->value;
  return 1;
}

extern "C" int GENERAL_NAME_set1_X509_NAME(GENERAL_NAME **tgt, const X509_NAME *src) {
  if (tgt == nullptr) KRVN_RAISE_RETURN(ERR_LIB_X509V3, X509V3_R_INVALID_NULL_ARGUMENT, 0);
  GENERAL_NAME *name = GENERAL_NAME_new();
  if (name == nullptr) return 0;
  X509_NAME *dn = nullptr;
  const int ok = src != nullptr ? X509_NAME_set_copy(&dn, src) : (dn = X509_NAME_new()) != nullptr;
  if (!ok) {
    GENERAL_NAME_free(name);
    return 0;
  }
  GENERAL_NAME_set0_value(name, GEN_DIRNAME, dn);
  GENERAL_NAME_free(*tgt);
  *tgt = name;
  return 1;
}
