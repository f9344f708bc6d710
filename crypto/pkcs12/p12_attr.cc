// Bag attributes: friendlyName, localKeyID, the CSP name, any attribute
// by number or name, and the key usage of a PKCS#8 key.
#include "crypto/pkcs12/p12_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"

namespace p12 = krvn::pkcs12;

extern "C" {

// Base of the bag attribute setters. The attribute is built from a copy of bytes and appended to
// bag->attrib, whose address is passed because the list is created on first use.
int PKCS12_add1_attr_by_NID(PKCS12_SAFEBAG *bag, int nid, int type, const unsigned char *bytes, int len) {
  return X509at_add1_attr_by_NID(&bag->attrib, nid, type, bytes, len) != nullptr ? 1 : 0;
}

int PKCS12_add1_attr_by_txt(PKCS12_SAFEBAG *bag, const char *attrname, int type, const unsigned char *bytes,
                            int len) {
  return X509at_add1_attr_by_txt(&bag->attrib, attrname, type, bytes, len) != nullptr ? 1 : 0;
}

// The identifier ties a key bag to its certificate bag: PKCS12_create_ex2 stores the same bytes in
// both.
int PKCS12_add_localkeyid(PKCS12_SAFEBAG *bag, unsigned char *name, int namelen) {
  return PKCS12_add1_attr_by_NID(bag, p12::kNidLocalKeyId, V_ASN1_OCTET_STRING, name, namelen);
}

int PKCS12_add_friendlyname_asc(PKCS12_SAFEBAG *bag, const char *name, int namelen) {
  return PKCS12_add1_attr_by_NID(bag, p12::kNidFriendlyName, MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char *>(name), namelen);
}

// Converted here rather than by the string table, which keeps to the
// basic plane: a name beyond it becomes surrogate pairs.
int PKCS12_add_friendlyname_utf8(PKCS12_SAFEBAG *bag, const char *name, int namelen) {
  unsigned char *uni = nullptr;
  int unilen = 0;
  if (KORVANE_utf82uni(name, namelen, &uni, &unilen) == nullptr) return 0;
  // The converter ends its big-endian output with two zero bytes and counts them, but a BMPString
  // carries no terminator. For "AB" it yields 00 41 00 42 00 00 with unilen 6, and 4 bytes are
  // stored.
  const int ok = PKCS12_add1_attr_by_NID(bag, p12::kNidFriendlyName, V_ASN1_BMPSTRING, uni, unilen - 2);
  KRVN_free(uni);
  return ok;
}

// name is already in two-byte big-endian form, and namelen counts bytes, not characters.
int PKCS12_add_friendlyname_uni(PKCS12_SAFEBAG *bag, const unsigned char *name, int namelen) {
  return PKCS12_add1_attr_by_NID(bag, p12::kNidFriendlyName, MBSTRING_BMP, name, namelen);
}

int PKCS12_add_CSPName_asc(PKCS12_SAFEBAG *bag, const char *name, int namelen) {
  return PKCS12_add1_attr_by_NID(bag, p12::kNidCspName, MBSTRING_ASC, reinterpret_cast<const unsigned char *>(name),
                                 namelen);
}

// Stores the usage as a one-byte bit string attribute on the PKCS#8 key rather than on a bag, so
// it has to be added before the key is encrypted.
int PKCS8_add_keyusage(PKCS8_PRIV_KEY_INFO *p8, int usage) {
  // Only the low eight bits survive: 0x180 is stored as 0x80.
  const unsigned char us_val = static_cast<unsigned char>(usage & 0xFF);
  return PKCS8_pkey_add1_attr_by_NID(p8, p12::kNidKeyUsage, V_ASN1_BIT_STRING, &us_val, 1);
}

// Finds the first attribute with this NID and lends its first value. The result belongs to the
// list and must not be freed; null means that no such attribute was found.
ASN1_TYPE *PKCS12_get_attr_gen(const KORVANE_STACK_OF(X509_ATTRIBUTE) *attrs, int attr_nid) {
  const int i = X509at_find_attr_by_nid(attrs, attr_nid, -1);
  return i < 0 ? nullptr : X509_ATTRIBUTE_get0_type(X509at_get_attr(attrs, i), 0);
}

ASN1_TYPE *PKCS12_get_attr(const PKCS12_SAFEBAG *bag, int attr_nid) {
  return PKCS12_get_attr_gen(bag->attrib, attr_nid);
}

const ASN1_TYPE *PKCS12_SAFEBAG_get0_attr(const PKCS12_SAFEBAG *bag, int attr_nid) {
  return PKCS12_get_attr_gen(bag->attrib, attr_nid);
}

ASN1_TYPE *PKCS8_get_attr(PKCS8_PRIV_KEY_INFO *p8, int attr_nid) {
  return PKCS12_get_attr_gen(PKCS8_pkey_get0_attrs(p8), attr_nid);
}

// Returns a new UTF-8 string that the caller frees, unlike the borrowed results of the getters
// above.
char *PKCS12_get_friendlyname(PKCS12_SAFEBAG *bag) {
  const ASN1_TYPE *atype = PKCS12_SAFEBAG_get0_attr(bag, p12::kNidFriendlyName);
  // The type is checked before the union is read, as a decoded file can carry a friendlyName of
  // any type.
  if (atype == nullptr || atype->type != V_ASN1_BMPSTRING) return nullptr;
  return KORVANE_uni2utf8(atype->value.bmpstring->data, atype->value.bmpstring->length);
}

const KORVANE_STACK_OF(X509_ATTRIBUTE) *PKCS12_SAFEBAG_get0_attrs(const PKCS12_SAFEBAG *bag) { return bag->attrib; }

// The bag takes over attrs. Setting the list it already holds must not free it, hence the
// comparison.
void PKCS12_SAFEBAG_set0_attrs(PKCS12_SAFEBAG *bag, KORVANE_STACK_OF(X509_ATTRIBUTE) *attrs) {
  if (bag->attrib != attrs) sk_X509_ATTRIBUTE_free(bag->attrib);
  bag->attrib = attrs;
}

}  // extern "C"
