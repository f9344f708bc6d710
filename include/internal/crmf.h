// The request-message records as the codec fills them, and the generated
// operations of the types that only the message modules use.
#ifndef QUORIX_INTERNAL_CRMF_H
#define QUORIX_INTERNAL_CRMF_H

#include "include/korvane/asn1.h"
#include "include/korvane/crmf.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

extern "C" {

struct krvn_crmf_msg_st {
  KRVN_CRMF_CERTREQUEST *certReq;
  KRVN_CRMF_POPO *popo;
  KORVANE_STACK_OF(KRVN_CRMF_ATTRIBUTETYPEANDVALUE) *regInfo;
};

struct krvn_crmf_certrequest_st {
  ASN1_INTEGER *certReqId;
  KRVN_CRMF_CERTTEMPLATE *certTemplate;
  KORVANE_STACK_OF(KRVN_CRMF_ATTRIBUTETYPEANDVALUE) *controls;
};

struct krvn_crmf_certtemplate_st {
  ASN1_INTEGER *version;
  ASN1_INTEGER *serialNumber;
  X509_ALGOR *signingAlg;
  X509_NAME *issuer;
  KRVN_CRMF_OPTIONALVALIDITY *validity;
  X509_NAME *subject;
  X509_PUBKEY *publicKey;
  ASN1_BIT_STRING *issuerUID;
  ASN1_BIT_STRING *subjectUID;
  KORVANE_STACK_OF(X509_EXTENSION) *extensions;
};

struct krvn_crmf_optionalvalidity_st {
  ASN1_TIME *notBefore;
  ASN1_TIME *notAfter;
};

struct krvn_crmf_certid_st {
  GENERAL_NAME *issuer;
  ASN1_INTEGER *serialNumber;
};

// The value member is chosen by the type's object identifier.
struct krvn_crmf_attributetypeandvalue_st {
  ASN1_OBJECT *type;
  union {
    ASN1_UTF8STRING *regToken;
    ASN1_UTF8STRING *authenticator;
    KRVN_CRMF_PKIPUBLICATIONINFO *pkiPublicationInfo;
    KRVN_CRMF_CERTID *oldCertID;
    X509_PUBKEY *protocolEncrKey;
    X509_ALGOR *algId;
    ASN1_INTEGER *rsaKeyLen;
    ASN1_UTF8STRING *utf8Pairs;
    KRVN_CRMF_CERTREQUEST *certReq;
    ASN1_TYPE *other;
  } value;
};

struct krvn_crmf_singlepubinfo_st {
  ASN1_INTEGER *pubMethod;
  GENERAL_NAME *pubLocation;
};

struct krvn_crmf_pkipublicationinfo_st {
  ASN1_INTEGER *action;
  KORVANE_STACK_OF(KRVN_CRMF_SINGLEPUBINFO) *pubInfos;
};

struct krvn_crmf_popo_st {
  int type;
  union {
    ASN1_NULL *raVerified;
    KRVN_CRMF_POPOSIGNINGKEY *signature;
    KRVN_CRMF_POPOPRIVKEY *keyEncipherment;
    KRVN_CRMF_POPOPRIVKEY *keyAgreement;
  } value;
};

struct krvn_crmf_poposigningkey_st {
  KRVN_CRMF_POPOSIGNINGKEYINPUT *poposkInput;
  X509_ALGOR *algorithmIdentifier;
  ASN1_BIT_STRING *signature;
};

struct krvn_crmf_poposigningkeyinput_st {
  KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO *authInfo;
  X509_PUBKEY *publicKey;
};

struct krvn_crmf_poposigningkeyinput_authinfo_st {
  int type;
  union {
    GENERAL_NAME *sender;
    KRVN_CRMF_PKMACVALUE *publicKeyMAC;
  } value;
};

struct krvn_crmf_pkmacvalue_st {
  X509_ALGOR *algId;
  ASN1_BIT_STRING *value;
};

struct krvn_crmf_popoprivkey_st {
  int type;
  union {
    ASN1_BIT_STRING *thisMessage;
    ASN1_INTEGER *subsequentMessage;
    ASN1_BIT_STRING *dhMAC;
    KRVN_CRMF_PKMACVALUE *agreeMAC;
    ASN1_NULL *encryptedKey;
  } value;
};

struct krvn_crmf_pbmparameter_st {
  ASN1_OCTET_STRING *salt;
  X509_ALGOR *owf;
  ASN1_INTEGER *iterationCount;
  X509_ALGOR *mac;
};

struct krvn_crmf_encryptedvalue_st {
  X509_ALGOR *intendedAlg;
  X509_ALGOR *symmAlg;
  ASN1_BIT_STRING *encSymmKey;
  X509_ALGOR *keyAlg;
  ASN1_OCTET_STRING *valueHint;
  ASN1_BIT_STRING *encValue;
};

struct krvn_crmf_privatekeyinfo_st {
  ASN1_INTEGER *version;
  X509_ALGOR *privateKeyAlgorithm;
  ASN1_OCTET_STRING *privateKey;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *attributes;
};

struct krvn_crmf_enckeywithid_st {
  KRVN_CRMF_PRIVATEKEYINFO *privateKey;
  KRVN_CRMF_ENCKEYWITHID_IDENTIFIER *identifier;
};

struct krvn_crmf_enckeywithid_identifier_st {
  int type;
  union {
    ASN1_UTF8STRING *string;
    GENERAL_NAME *generalName;
  } value;
};

KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_CERTREQUEST)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_OPTIONALVALIDITY)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_POPO)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_POPOSIGNINGKEY)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_POPOSIGNINGKEYINPUT)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_PKMACVALUE)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_POPOPRIVKEY)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_PRIVATEKEYINFO)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_ENCKEYWITHID)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_ENCKEYWITHID_IDENTIFIER)

// The attribute-value record's it, new and codec, and the copies the
// public face does not offer.
const ASN1_ITEM *KRVN_CRMF_ATTRIBUTETYPEANDVALUE_it(void);
KRVN_CRMF_ATTRIBUTETYPEANDVALUE *KRVN_CRMF_ATTRIBUTETYPEANDVALUE_new(void);
KRVN_CRMF_ATTRIBUTETYPEANDVALUE *d2i_KRVN_CRMF_ATTRIBUTETYPEANDVALUE(KRVN_CRMF_ATTRIBUTETYPEANDVALUE **a,
                                                                     const unsigned char **in, long len);
int i2d_KRVN_CRMF_ATTRIBUTETYPEANDVALUE(const KRVN_CRMF_ATTRIBUTETYPEANDVALUE *a, unsigned char **out);
KRVN_CRMF_CERTREQUEST *KRVN_CRMF_CERTREQUEST_dup(const KRVN_CRMF_CERTREQUEST *a);
KRVN_CRMF_PKIPUBLICATIONINFO *KRVN_CRMF_PKIPUBLICATIONINFO_dup(const KRVN_CRMF_PKIPUBLICATIONINFO *a);

// The INTEGER as an int; -1, with the codec's reason recorded under its
// own library, when it cannot be read or lies outside the int range.
int krvn_crmf_asn1_get_int(const ASN1_INTEGER *a);

}  // extern "C"

namespace krvn::crmf {

// Reads a as an int into *out; false, with the codec's reason ("invalid
// number", "too small", "too large") recorded under the ASN.1 library,
// whose texts they are, when it cannot. The error names the caller's place
// (file, line, func): the reader is what the caller does.
bool asn1_get_int(const ASN1_INTEGER *a, int *out, const char *file, int line, const char *func);

// Keys that sign without a separate digest (Ed25519, Ed448) name "UNDEF"
// as their default digest; such a key is handed no digest.
bool signs_without_digest(EVP_PKEY *pkey);

// Appends item to *sk, making the list when there is none; a list made
// here is freed again when the append fails, so a failed call leaves *sk as
// it was and the item the caller's. The list's new length, or 0.
template <class Stack, class Item>
int push_creating(Stack **sk, Item *item) {
  const bool made = *sk == nullptr;
  if (made) *sk = reinterpret_cast<Stack *>(KORVANE_sk_new_null());
  if (*sk == nullptr) return 0;
  const int n = KORVANE_sk_push(reinterpret_cast<KORVANE_STACK *>(*sk), item);
  if (n > 0) return n;
  if (made) {
    KORVANE_sk_free(reinterpret_cast<KORVANE_STACK *>(*sk));
    *sk = nullptr;
  }
  return 0;
}

}  // namespace krvn::crmf

// The _dup of a message type: a copy through its own encoding.
#define KRVN_MSG_ITEM_DUP(type) \
  extern "C" type *type##_dup(const type *a) { return static_cast<type *>(ASN1_item_dup(type##_it(), a)); }

#endif
