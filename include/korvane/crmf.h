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
#include "korvane/x509v3.h"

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

/* ---- proof-of-possession methods ---- */

#define KRVN_CRMF_POPO_NONE (-1)
#define KRVN_CRMF_POPO_RAVERIFIED 0
#define KRVN_CRMF_POPO_SIGNATURE 1
#define KRVN_CRMF_POPO_KEYENC 2
#define KRVN_CRMF_POPO_KEYAGREE 3

/* ---- the password-based MAC ---- */

/* Parameters with a fresh salt of slen bytes; itercnt within 100..100000. */
KRVN_CRMF_PBMPARAMETER *KRVN_CRMF_pbmp_new(KRVN_LIB_CTX *libctx, size_t slen, int owfnid, size_t itercnt,
                                           int macnid);
/* The MAC of msg under sec as pbmp describes it, in a new buffer *mac the
 * caller frees; 1, or 0 with nothing handed out. */
int KRVN_CRMF_pbm_new(KRVN_LIB_CTX *libctx, const char *propq, const KRVN_CRMF_PBMPARAMETER *pbmp,
                      const unsigned char *msg, size_t msglen, const unsigned char *sec, size_t seclen,
                      unsigned char **mac, size_t *maclen);

/* ---- request fields ---- */

KRVN_CRMF_CERTTEMPLATE *KRVN_CRMF_MSG_get0_tmpl(const KRVN_CRMF_MSG *crm);
int KRVN_CRMF_MSG_set_certReqId(KRVN_CRMF_MSG *crm, int rid);
/* -1 when it cannot be read as an int. */
int KRVN_CRMF_MSG_get_certReqId(const KRVN_CRMF_MSG *crm);
int KRVN_CRMF_MSG_set0_validity(KRVN_CRMF_MSG *crm, ASN1_TIME *notBefore, ASN1_TIME *notAfter);
int KRVN_CRMF_MSG_set0_extensions(KRVN_CRMF_MSG *crm, X509_EXTENSIONS *exts);
int KRVN_CRMF_MSG_push0_extension(KRVN_CRMF_MSG *crm, X509_EXTENSION *ext);
int KRVN_CRMF_MSG_push0_regCtrl(KRVN_CRMF_MSG *crm, KRVN_CRMF_ATTRIBUTETYPEANDVALUE *ctrl);
int KRVN_CRMF_MSG_push0_regInfo(KRVN_CRMF_MSG *crm, KRVN_CRMF_ATTRIBUTETYPEANDVALUE *ri);

/* Each setter appends a pair holding a copy of the value; each getter
 * returns the first such value (borrowed) or null. */
int KRVN_CRMF_MSG_set1_regCtrl_regToken(KRVN_CRMF_MSG *msg, const ASN1_UTF8STRING *tok);
ASN1_UTF8STRING *KRVN_CRMF_MSG_get0_regCtrl_regToken(const KRVN_CRMF_MSG *msg);
int KRVN_CRMF_MSG_set1_regCtrl_authenticator(KRVN_CRMF_MSG *msg, const ASN1_UTF8STRING *auth);
ASN1_UTF8STRING *KRVN_CRMF_MSG_get0_regCtrl_authenticator(const KRVN_CRMF_MSG *msg);
int KRVN_CRMF_MSG_set1_regCtrl_pkiPublicationInfo(KRVN_CRMF_MSG *msg, const KRVN_CRMF_PKIPUBLICATIONINFO *pi);
KRVN_CRMF_PKIPUBLICATIONINFO *KRVN_CRMF_MSG_get0_regCtrl_pkiPublicationInfo(const KRVN_CRMF_MSG *msg);
int KRVN_CRMF_MSG_set1_regCtrl_oldCertID(KRVN_CRMF_MSG *msg, const KRVN_CRMF_CERTID *cid);
KRVN_CRMF_CERTID *KRVN_CRMF_MSG_get0_regCtrl_oldCertID(const KRVN_CRMF_MSG *msg);
int KRVN_CRMF_MSG_set1_regCtrl_protocolEncrKey(KRVN_CRMF_MSG *msg, const X509_PUBKEY *pubkey);
X509_PUBKEY *KRVN_CRMF_MSG_get0_regCtrl_protocolEncrKey(const KRVN_CRMF_MSG *msg);
int KRVN_CRMF_MSG_set1_regInfo_utf8Pairs(KRVN_CRMF_MSG *msg, const ASN1_UTF8STRING *utf8pairs);
ASN1_UTF8STRING *KRVN_CRMF_MSG_get0_regInfo_utf8Pairs(const KRVN_CRMF_MSG *msg);
int KRVN_CRMF_MSG_set1_regInfo_certReq(KRVN_CRMF_MSG *msg, const KRVN_CRMF_CERTREQUEST *cr);
KRVN_CRMF_CERTREQUEST *KRVN_CRMF_MSG_get0_regInfo_certReq(const KRVN_CRMF_MSG *msg);

/* ---- publication information ---- */

int KRVN_CRMF_MSG_set0_SinglePubInfo(KRVN_CRMF_SINGLEPUBINFO *spi, int method, GENERAL_NAME *nm);
/* The list's new length, or 0. */
int KRVN_CRMF_MSG_PKIPublicationInfo_push0_SinglePubInfo(KRVN_CRMF_PKIPUBLICATIONINFO *pi,
                                                         KRVN_CRMF_SINGLEPUBINFO *spi);
int KRVN_CRMF_MSG_set_PKIPublicationInfo_action(KRVN_CRMF_PKIPUBLICATIONINFO *pi, int action);

/* ---- templates and certificate identifiers ---- */

int KRVN_CRMF_CERTTEMPLATE_fill(KRVN_CRMF_CERTTEMPLATE *tmpl, EVP_PKEY *pubkey, const X509_NAME *subject,
                                const X509_NAME *issuer, const ASN1_INTEGER *serial);
X509_PUBKEY *KRVN_CRMF_CERTTEMPLATE_get0_publicKey(const KRVN_CRMF_CERTTEMPLATE *tmpl);
const ASN1_INTEGER *KRVN_CRMF_CERTTEMPLATE_get0_serialNumber(const KRVN_CRMF_CERTTEMPLATE *tmpl);
const X509_NAME *KRVN_CRMF_CERTTEMPLATE_get0_subject(const KRVN_CRMF_CERTTEMPLATE *tmpl);
const X509_NAME *KRVN_CRMF_CERTTEMPLATE_get0_issuer(const KRVN_CRMF_CERTTEMPLATE *tmpl);
X509_EXTENSIONS *KRVN_CRMF_CERTTEMPLATE_get0_extensions(const KRVN_CRMF_CERTTEMPLATE *tmpl);
KRVN_CRMF_CERTID *KRVN_CRMF_CERTID_gen(const X509_NAME *issuer, const ASN1_INTEGER *serial);
const X509_NAME *KRVN_CRMF_CERTID_get0_issuer(const KRVN_CRMF_CERTID *cid);
const ASN1_INTEGER *KRVN_CRMF_CERTID_get0_serialNumber(const KRVN_CRMF_CERTID *cid);

/* ---- proof of possession and encrypted certificates ---- */

/* Replaces crm's proof by one of method meth (KRVN_CRMF_POPO_*); a
 * signature needs pkey, and digest null takes the key's default. */
int KRVN_CRMF_MSG_create_popo(int meth, KRVN_CRMF_MSG *crm, EVP_PKEY *pkey, const char *digest,
                              KRVN_LIB_CTX *libctx, const char *propq);
int KRVN_CRMF_MSGS_verify_popo(const KRVN_CRMF_MSGS *reqs, int rid, int acceptRAVerified, KRVN_LIB_CTX *libctx,
                               const char *propq);
X509 *KRVN_CRMF_ENCRYPTEDVALUE_get1_encCert(const KRVN_CRMF_ENCRYPTEDVALUE *ecert, KRVN_LIB_CTX *libctx,
                                            const char *propq, EVP_PKEY *pkey);

#ifdef __cplusplus
}
#endif

#endif
