/* Certificate request messages: requests with their templates, controls
 * and registration information, proof of possession, publication
 * information, certificate identifiers, encrypted values and the
 * parameters of the password-based MAC. The records are the toolkit's
 * own; programs reach them through these operations. */
#ifndef KORVANE_CRMF_H
#define KORVANE_CRMF_H

#include "korvane/asn1.h"
#include "korvane/crmferr.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct krvn_crmf_msg_st KRVN_CRMF_MSG;
typedef struct krvn_crmf_certrequest_st KRVN_CRMF_CERTREQUEST;
typedef struct krvn_crmf_certtemplate_st KRVN_CRMF_CERTTEMPLATE;
typedef struct krvn_crmf_optionalvalidity_st KRVN_CRMF_OPTIONALVALIDITY;
typedef struct krvn_crmf_certid_st KRVN_CRMF_CERTID;
typedef struct krvn_crmf_attributetypeandvalue_st KRVN_CRMF_ATTRIBUTETYPEANDVALUE;
typedef struct krvn_crmf_singlepubinfo_st KRVN_CRMF_SINGLEPUBINFO;
typedef struct krvn_crmf_pkipublicationinfo_st KRVN_CRMF_PKIPUBLICATIONINFO;
typedef struct krvn_crmf_popo_st KRVN_CRMF_POPO;
typedef struct krvn_crmf_poposigningkey_st KRVN_CRMF_POPOSIGNINGKEY;
typedef struct krvn_crmf_poposigningkeyinput_st KRVN_CRMF_POPOSIGNINGKEYINPUT;
typedef struct krvn_crmf_poposigningkeyinput_authinfo_st KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO;
typedef struct krvn_crmf_pkmacvalue_st KRVN_CRMF_PKMACVALUE;
typedef struct krvn_crmf_popoprivkey_st KRVN_CRMF_POPOPRIVKEY;
typedef struct krvn_crmf_pbmparameter_st KRVN_CRMF_PBMPARAMETER;
typedef struct krvn_crmf_encryptedvalue_st KRVN_CRMF_ENCRYPTEDVALUE;
typedef struct krvn_crmf_privatekeyinfo_st KRVN_CRMF_PRIVATEKEYINFO;
typedef struct krvn_crmf_enckeywithid_st KRVN_CRMF_ENCKEYWITHID;
typedef struct krvn_crmf_enckeywithid_identifier_st KRVN_CRMF_ENCKEYWITHID_IDENTIFIER;

KRVN_DEFINE_STACK_OF(KRVN_CRMF_MSG)
KRVN_DEFINE_STACK_OF(KRVN_CRMF_ATTRIBUTETYPEANDVALUE)
KRVN_DEFINE_STACK_OF(KRVN_CRMF_CERTID)
KRVN_DEFINE_STACK_OF(KRVN_CRMF_SINGLEPUBINFO)
typedef KORVANE_STACK_OF(KRVN_CRMF_MSG) KRVN_CRMF_MSGS;

/* The generated family of a request or management message type: its
 * item, constructor, destructor, decoder and encoder. */
#define KRVN_DECLARE_PKI_MSG_FUNCS(type)                                 \
  const ASN1_ITEM *type##_it(void);                                      \
  type *type##_new(void);                                                \
  void type##_free(type *a);                                             \
  type *d2i_##type(type **a, const unsigned char **in, long len);        \
  int i2d_##type(const type *a, unsigned char **out);

KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_MSGS)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_MSG)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_CERTTEMPLATE)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_CERTID)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_SINGLEPUBINFO)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_PKIPUBLICATIONINFO)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_PBMPARAMETER)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CRMF_ENCRYPTEDVALUE)

KRVN_CRMF_MSG *KRVN_CRMF_MSG_dup(const KRVN_CRMF_MSG *a);
KRVN_CRMF_CERTTEMPLATE *KRVN_CRMF_CERTTEMPLATE_dup(const KRVN_CRMF_CERTTEMPLATE *a);
KRVN_CRMF_CERTID *KRVN_CRMF_CERTID_dup(const KRVN_CRMF_CERTID *a);
void KRVN_CRMF_ATTRIBUTETYPEANDVALUE_free(KRVN_CRMF_ATTRIBUTETYPEANDVALUE *a);
KRVN_CRMF_ATTRIBUTETYPEANDVALUE *KRVN_CRMF_ATTRIBUTETYPEANDVALUE_dup(const KRVN_CRMF_ATTRIBUTETYPEANDVALUE *a);

#ifdef __cplusplus
}
#endif

#endif
