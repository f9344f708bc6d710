// Bit-string extensions named bit by bit: key usage and the certificate
// type, each with its name table as the method's user data.
#include <cstring>

#include "crypto/x509v3/ext_methods.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/internal/x509v3_ext_callbacks.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidNetscapeCertType = 71;
constexpr int kNidKeyUsage = 83;

// Bit 0 is the most significant bit of the first byte, so "client" is mask 0x80 and "objCA" is
// 0x01. The long name is printed, and either name is accepted on input. The null row ends both
// loops below and must stay last.
constexpr BIT_STRING_BITNAME kCertTypeNames[] = {
    {0, "SSL Client", "client"},        {1, "SSL Server", "server"},
    {2, "S/MIME", "email"},             {3, "Object Signing", "objsign"},
    {4, "Unused", "reserved"},          {5, "SSL CA", "sslCA"},
    {6, "S/MIME CA", "emailCA"},        {7, "Object Signing CA", "objCA"},
    {-1, nullptr, nullptr},
};

// Nine names need a second byte: decipherOnly alone is the bytes 00 80.
constexpr BIT_STRING_BITNAME kKeyUsageNames[] = {
    {0, "Digital Signature", "digitalSignature"},
    {1, "Non Repudiation", "nonRepudiation"},
    {2, "Key Encipherment", "keyEncipherment"},
    {3, "Data Encipherment", "dataEncipherment"},
    {4, "Key Agreement", "keyAgreement"},
    {5, "Certificate Sign", "keyCertSign"},
    {6, "CRL Sign", "cRLSign"},
    {7, "Encipher Only", "encipherOnly"},
    {8, "Decipher Only", "decipherOnly"},
    {-1, nullptr, nullptr},
};

// Reading the table from the method lets two extensions share one pair of callbacks. The method's
// user_data must point to a table ended by a null row, since the loops have no other bound.
const BIT_STRING_BITNAME *names_of(const X509V3_EXT_METHOD *method) {
  return static_cast<const BIT_STRING_BITNAME *>(method->user_data);
}

// The method record's slots use void * for the value, so this and v2i_bits adapt the typed
// functions; calling those through a pointer of another function type would be undefined.
KORVANE_STACK_OF(CONF_VALUE) *i2v_bits(const X509V3_EXT_METHOD *method, void *value,
                                       KORVANE_STACK_OF(CONF_VALUE) *list) {
  return i2v_ASN1_BIT_STRING(method, static_cast<const ASN1_BIT_STRING *>(value), list);
}

void *v2i_bits(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
               KORVANE_STACK_OF(CONF_VALUE) *values) {
  return v2i_ASN1_BIT_STRING(method, ctx, values);
}

}  // namespace

// Entries come out in table order with null values: key usage bits 0 and 5 give "Digital
// Signature", then "Certificate Sign". A set bit that has no row is passed over silently.
extern "C" KORVANE_STACK_OF(CONF_VALUE) *i2v_ASN1_BIT_STRING(const X509V3_EXT_METHOD *method,
                                                             const ASN1_BIT_STRING *bits,
                                                             KORVANE_STACK_OF(CONF_VALUE) *list) {
  KORVANE_STACK_OF(CONF_VALUE) *const given = list;
  for (const BIT_STRING_BITNAME *bn = names_of(method); bn->lname != nullptr; ++bn) {
    if (ASN1_BIT_STRING_get_bit(bits, bn->bitnum) && !X509V3_add_value(bn->lname, nullptr, &list)) {
      // Only a list started in this call is freed; a list from the caller may keep some entries
      // added before the failure.
      if (given == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
      return nullptr;
    }
  }
  // No named bit set is an empty list, not a failure.
  return list != nullptr ? list : sk_CONF_VALUE_new_null();
}

// Turns each entry's name into one set bit; its value is not looked at. digitalSignature and
// keyCertSign set bits 0 and 5, giving the byte 0x84. A repeated name sets the same bit again, and
// one unknown name fails the whole list.
extern "C" ASN1_BIT_STRING *v2i_ASN1_BIT_STRING(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                                KORVANE_STACK_OF(CONF_VALUE) *values) {
  (void)ctx;
  ASN1_BIT_STRING *bs = ASN1_BIT_STRING_new();
  if (bs == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    const CONF_VALUE *val = sk_CONF_VALUE_value(values, i);
    const BIT_STRING_BITNAME *bn = names_of(method);
    // The null test must come first, because strcmp on the last row's null names is undefined.
    // Matching is exact, including case.
    while (bn->sname != nullptr && std::strcmp(bn->sname, val->name) != 0 &&
           std::strcmp(bn->lname, val->name) != 0)
      ++bn;
    if (bn->sname == nullptr) {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_UNKNOWN_BIT_STRING_ARGUMENT, "%s", val->name);
      ASN1_BIT_STRING_free(bs);
      return nullptr;
    }
    if (!ASN1_BIT_STRING_set_bit(bs, bn->bitnum, 1)) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      ASN1_BIT_STRING_free(bs);
      return nullptr;
    }
  }
  return bs;
}

// user_data is not a pointer to const, hence the cast. The table is constexpr and must not be
// written through it; names_of adds the const back.
extern const X509V3_EXT_METHOD krvn_v3_nscert = {
    kNidNetscapeCertType, 0, ASN1_BIT_STRING_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, i2v_bits, v2i_bits, nullptr, nullptr,
    const_cast<BIT_STRING_BITNAME *>(kCertTypeNames)};

extern const X509V3_EXT_METHOD krvn_v3_key_usage = {
    kNidKeyUsage, 0, ASN1_BIT_STRING_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, i2v_bits, v2i_bits, nullptr, nullptr,
    const_cast<BIT_STRING_BITNAME *>(kKeyUsageNames)};
