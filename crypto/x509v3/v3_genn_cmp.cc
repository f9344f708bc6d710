// Comparison of general names, kind by kind.
#include "include/korvane/x509v3.h"
#include "include/korvane/asn1.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

int edi_party_cmp(const EDIPARTYNAME *a, const EDIPARTYNAME *b) {
  if (a == nullptr || b == nullptr) return -1;
  if (a->nameAssigner == nullptr && b->nameAssigner != nullptr) return -1;
  if (a->nameAssigner != nullptr && b->nameAssigner == nullptr) return 1;
  if (a->nameAssigner != nullptr) {
    const int r = ASN1_STRING_cmp(a->nameAssigner, b->nameAssigner);
    if (r != 0) return r;
  }
  if (a->partyName == nullptr || b->partyName == nullptr) return -1;
  return ASN1_STRING_cmp(a->partyName, b->partyName);
}

}  // namespace

extern "C" int OTHERNAME_cmp(OTHERNAME *a, OTHERNAME *b) {
  if (a == nullptr || b == nullptr) return -1;
  const int r = OBJ_cmp(a->type_id, b->type_id);
  if (r != 0) return r;
  return ASN1_TYPE_cmp(a->value, b->value);
}

extern "C" int GENERAL_NAME_cmp(GENERAL_NAME *a, GENERAL_NAME *b) {
  if (a == nullptr || b == nullptr || a->type != b->type) return -1;
  switch (a->type) {
    case GEN_OTHERNAME:
      return OTHERNAME_cmp(a->d.otherName, b->d.otherName);
    case GEN_EMAIL:
    case GEN_DNS:
    case GEN_X400:
    case GEN_URI:
      return ASN1_STRING_cmp(a->d.ia5, b->d.ia5);
    case GEN_DIRNAME:
      return X509_NAME_compare(a->d.dirn, b->d.dirn);
    case GEN_EDIPARTY:
      return edi_party_cmp(a->d.ediPartyName, b->d.ediPartyName);
    case GEN_IPADD:
      return ASN1_OCTET_STRING_cmp(a->d.ip, b->d.ip);
    case GEN_RID:
      return OBJ_cmp(a->d.rid, b->d.rid);
    default:
      return -1;
  }
}
