// Enveloped and auth-enveloped data: the two messages made, their
// recipients added and dispatched by kind, the content stream that wraps
// the content key for every recipient, the version and the finishing.
#include "crypto/cms/cms_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

using namespace krvn::cms;

namespace {

// The key method's control commands the recipients ask.
constexpr int kCtrlCmsEnvelope = ASN1_PKEY_CTRL_CMS_ENVELOPE;
// The key method writes the recipient kind through the pointer argument.
constexpr int kCtrlCmsRiType = ASN1_PKEY_CTRL_CMS_RI_TYPE;
// The kind asked about travels in arg, and the answer comes back through the pointer.
constexpr int kCtrlCmsIsRiTypeSupported = ASN1_PKEY_CTRL_CMS_IS_RI_TYPE_SUPPORTED;

// What each recipient kind does: how it is set up for a certificate's key
// (with the originator's key and certificate for key agreement), and how
// it wraps and unwraps the content key. An empty entry is a step the
// kind does not have, refused with the kind's own reason.
using RecipSetup = int (*)(CMS_RecipientInfo *ri, X509 *recip, EVP_PKEY *pk, EVP_PKEY *originator_key,
                           X509 *originator, unsigned int flags, const CMS_CTX *ctx);
using RecipCrypt = int (*)(CMS_ContentInfo *cms, CMS_RecipientInfo *ri);

// Key transport has no originator, so the table's two originator arguments are dropped.
int ktri_setup(CMS_RecipientInfo *ri, X509 *recip, EVP_PKEY *pk, EVP_PKEY *, X509 *, unsigned int flags,
               const CMS_CTX *ctx) {
  return krvn_cms_RecipientInfo_ktri_init(ri, recip, pk, flags, ctx);
}
// Mind the order: the table's signature has the originator's key before the certificate, the init
// function takes the certificate first.
int kari_setup(CMS_RecipientInfo *ri, X509 *recip, EVP_PKEY *pk, EVP_PKEY *originator_key, X509 *originator,
               unsigned int flags, const CMS_CTX *ctx) {
  return krvn_cms_RecipientInfo_kari_init(ri, recip, pk, originator, originator_key, flags, ctx);
}
int kari_encrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri) { return krvn_cms_RecipientInfo_kari_encrypt(cms, ri); }
int ktri_encrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri) { return krvn_cms_RecipientInfo_ktri_encrypt(cms, ri); }
int kekri_encrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri) { return krvn_cms_RecipientInfo_kekri_encrypt(cms, ri); }
// One function wraps and unwraps for passwords; the last argument, 1 here and 0 below, picks the
// direction.
int pwri_encrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri) { return krvn_cms_RecipientInfo_pwri_crypt(cms, ri, 1); }
int pwri_decrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri) { return krvn_cms_RecipientInfo_pwri_crypt(cms, ri, 0); }

struct RecipientKind {
  int type;
  RecipSetup setup;
  RecipCrypt encrypt;
  // Key agreement is opened per recipient-encrypted key, never here.
  RecipCrypt decrypt;
};

// Key-encryption-key and password recipients have no setup, since they are not made from a
// certificate. CMS_RECIPINFO_OTHER has no row at all, so wrapping or unwrapping for it is refused.
constexpr RecipientKind kKinds[] = {
    {CMS_RECIPINFO_TRANS, ktri_setup, ktri_encrypt, krvn_cms_RecipientInfo_ktri_decrypt},
    {CMS_RECIPINFO_AGREE, kari_setup, kari_encrypt, nullptr},
    {CMS_RECIPINFO_KEK, nullptr, kekri_encrypt, krvn_cms_RecipientInfo_kekri_decrypt},
    {CMS_RECIPINFO_PASS, nullptr, pwri_encrypt, pwri_decrypt},
};

// Null for a kind without a row; callers must test for it before using an entry.
const RecipientKind *kind_of(int type) {
  for (const RecipientKind &k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}

// The key-type step of building or opening a recipient, by the key's
// type.
using EnvelopeStep = int (*)(CMS_RecipientInfo *ri, int decrypt);
struct EnvelopeKeyType {
  const char *name;
  EnvelopeStep step;
};
// krvn_cms_env_asn1_ctrl searches from the top and the first matching name wins. A key type not
// listed falls back to its own method's control function.
constexpr EnvelopeKeyType kEnvelopeKeyTypes[] = {
    {"DHX", krvn_cms_dh_envelope},
    {"DH", krvn_cms_dh_envelope},
    {"EC", krvn_cms_ecdh_envelope},
    {"RSA", krvn_cms_rsa_envelope},
};

// Sends a command to the key's ASN.1 method. The return value alone cannot tell a control that
// answered 0 from a key that has none, so *asked reports whether there was one to call.
int call_key_ctrl(EVP_PKEY *pkey, int cmd, long arg, void *ptr, bool *asked) {
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pkey);
  EVP_PKEY_ASN1_CTRL_FN *ctrl = ameth != nullptr ? ameth->pkey_ctrl : nullptr;
  *asked = ctrl != nullptr;
  return ctrl != nullptr ? krvn_call(ctrl, pkey, cmd, arg, ptr) : 0;
}

// The recipient list and encrypted content of either enveloped type, or
// null with "content type not enveloped data".
struct EnvParts {
  // The address of the message's list field, so null means "no enveloped body" while a null list
  // behind it stays distinguishable.
  KORVANE_STACK_OF(CMS_RecipientInfo) **ris = nullptr;
  CMS_EncryptedContentInfo *ec = nullptr;
};

// func is the public caller's name, so the error is reported under it. A message of the right type
// with a null body returns empty parts but raises nothing.
EnvParts env_parts(const CMS_ContentInfo *ci, const char *func) {
  EnvParts p;
  const int nid = OBJ_obj2nid(ci->contentType);
  if (nid == kNidEnveloped && ci->d.envelopedData != nullptr) {
    p.ris = &ci->d.envelopedData->recipientInfos;
    p.ec = ci->d.envelopedData->encryptedContentInfo;
  } else if (nid == kNidAuthEnveloped && ci->d.authEnvelopedData != nullptr) {
    p.ris = &ci->d.authEnvelopedData->recipientInfos;
    p.ec = ci->d.authEnvelopedData->authEncryptedContentInfo;
  } else if (nid != kNidEnveloped && nid != kNidAuthEnveloped) {
    KRVN_RAISE_FOR(func, ERR_LIB_CMS, CMS_R_CONTENT_TYPE_NOT_ENVELOPED_DATA);
  }
  return p;
}

// A new message of the enveloped type nid holding body, whose encrypted
// content is to be encrypted with cipher under a key made later.
template <class Body>
CMS_ContentInfo *create_enveloped(const EVP_CIPHER *cipher, KRVN_LIB_CTX *libctx, const char *propq, int nid,
                                  const ASN1_ITEM *it, CMS_EncryptedContentInfo *Body::*ec) {
  // Owns the message until release, so every failure below frees it along with a body already
  // attached.
  CiOwner ci(CMS_ContentInfo_new_ex(libctx, propq));
  if (ci) {
    auto *body = reinterpret_cast<Body *>(ASN1_item_new(it));
    if (body == nullptr) {
      KRVN_RAISE_FOR("cms_enveloped_data_init", ERR_LIB_CMS, ERR_R_ASN1_LIB);
    } else {
      // Provisional; the version is worked out when the content stream is opened or finished.
      body->version = 0;
      (body->*ec)->contentType = OBJ_nid2obj(kNidData);
      ASN1_OBJECT_free(ci->contentType);
      // The type is set together with the body because freeing a message goes by its type.
      ci->contentType = OBJ_nid2obj(nid);
      ci->d.otherData = body;
      // No key is given, so krvn_cms_EncryptedContent_init_bio makes a random one when the stream
      // is opened for encryption and keeps it for the recipients.
      if (krvn_cms_EncryptedContent_init(body->*ec, cipher, nullptr, 0) != 0) return ci.release();
    }
  }
  // All failures end here, adding the general error on top of any more exact one raised before.
  KRVN_RAISE_RETURN(ERR_LIB_CMS, kCmsCommon, nullptr);
}

// Wraps the fresh content key for every recipient; whatever happens the
// key and cipher are dropped, so a failed recipient leaves no key behind.
bool wrap_for_recipients(CMS_ContentInfo *cms, KORVANE_STACK_OF(CMS_RecipientInfo) *ris,
                         CMS_EncryptedContentInfo *ec) {
  bool ok = true;
  // Stops at the first recipient that fails. An empty list wraps nothing and counts as success.
  for (int i = 0; ok && i < sk_CMS_RecipientInfo_num(ris); ++i) {
    if (CMS_RecipientInfo_encrypt(cms, sk_CMS_RecipientInfo_value(ris, i)) <= 0) {
      KRVN_RAISE_FOR("cms_wrap_recipients", ERR_LIB_CMS, CMS_R_ERROR_SETTING_RECIPIENTINFO);
      ok = false;
    }
  }
  // A null cipher is how the record says "decrypt", so a later set-up of the same content reads
  // it. The stream already made has its own keyed context and does not need these fields.
  ec->cipher = nullptr;
  // Wiped over keylen bytes, so the length may be zeroed only afterwards.
  KRVN_clear_free(ec->key, ec->keylen);
  ec->key = nullptr;
  ec->keylen = 0;
  return ok;
}

// Finds the first cipher filter from chain onwards. The context still belongs to that filter; null
// means there is none.
EVP_CIPHER_CTX *chain_cipher_ctx(BIO *chain) {
  BIO *b = BIO_find_type(chain, BIO_TYPE_CIPHER);
  EVP_CIPHER_CTX *ctx = nullptr;
  if (b != nullptr) BIO_get_cipher_ctx(b, &ctx);
  return ctx;
}

// Such ciphers carry their MAC in the unprotected attributes, which is why opening and finishing
// enveloped data treat them specially. ctx must be non-null and already have a cipher.
bool has_mac_cipher(const EVP_CIPHER_CTX *ctx) {
  return (EVP_CIPHER_get_flags(EVP_CIPHER_CTX_get0_cipher(ctx)) & EVP_CIPH_FLAG_CIPHER_WITH_MAC) != 0;
}

}  // namespace

extern "C" {

// ---- the messages and their parts ----

CMS_ContentInfo *CMS_EnvelopedData_create_ex(const EVP_CIPHER *cipher, KRVN_LIB_CTX *libctx, const char *propq) {
  // The member pointer tells the shared template where the encrypted content sits, as the two body
  // types name that field differently.
  return create_enveloped(cipher, libctx, propq, kNidEnveloped, CMS_EnvelopedData_it(),
                          &CMS_EnvelopedData::encryptedContentInfo);
}

CMS_ContentInfo *CMS_EnvelopedData_create(const EVP_CIPHER *cipher) {
  return CMS_EnvelopedData_create_ex(cipher, nullptr, nullptr);
}

CMS_ContentInfo *CMS_AuthEnvelopedData_create_ex(const EVP_CIPHER *cipher, KRVN_LIB_CTX *libctx,
                                                 const char *propq) {
  return create_enveloped(cipher, libctx, propq, kNidAuthEnveloped, CMS_AuthEnvelopedData_it(),
                          &CMS_AuthEnvelopedData::authEncryptedContentInfo);
}

CMS_ContentInfo *CMS_AuthEnvelopedData_create(const EVP_CIPHER *cipher) {
  return CMS_AuthEnvelopedData_create_ex(cipher, nullptr, nullptr);
}

// The body remains the message's property. Only a wrong content type raises an error; a missing
// body comes back as plain null.
CMS_EnvelopedData *krvn_cms_get0_enveloped(const CMS_ContentInfo *ci) {
  KRVN_RAISE_RETURN_IF(OBJ_obj2nid(ci->contentType) != kNidEnveloped, ERR_LIB_CMS,
                       CMS_R_CONTENT_TYPE_NOT_ENVELOPED_DATA, nullptr);
  return ci->d.envelopedData;
}

CMS_AuthEnvelopedData *krvn_cms_get0_auth_enveloped(const CMS_ContentInfo *ci) {
  KRVN_RAISE_RETURN_IF(OBJ_obj2nid(ci->contentType) != kNidAuthEnveloped, ERR_LIB_CMS,
                       CMS_R_CONTENT_TYPE_NOT_ENVELOPED_DATA, nullptr);
  return ci->d.authEnvelopedData;
}

CMS_EncryptedContentInfo *krvn_cms_get0_env_enc_content(const CMS_ContentInfo *ci) {
  return env_parts(ci, "krvn_cms_get0_env_enc_content").ec;
}

// The list belongs to the message and is not a copy: pushing to it adds a recipient, and freeing
// it would break the message.
KORVANE_STACK_OF(CMS_RecipientInfo) *CMS_get0_RecipientInfos(CMS_ContentInfo *cms) {
  KORVANE_STACK_OF(CMS_RecipientInfo) **ris = env_parts(cms, "CMS_get0_RecipientInfos").ris;
  return ris != nullptr ? *ris : nullptr;
}

int CMS_RecipientInfo_type(CMS_RecipientInfo *ri) { return ri->type; }

// Only key transport and key agreement hold a public-key context; the other kinds give null, which
// is not an error here.
EVP_PKEY_CTX *CMS_RecipientInfo_get0_pkey_ctx(CMS_RecipientInfo *ri) {
  if (ri->type == CMS_RECIPINFO_TRANS) return ri->d.ktri->pctx;
  if (ri->type == CMS_RECIPINFO_AGREE) return ri->d.kari->pctx;
  return nullptr;
}

// Points every recipient at the message's own context. They keep the address of ci->ctx, so the
// message has to outlive them. For a message that is not enveloped the list is null and the loop
// does not run, though the type error is still raised.
void krvn_cms_RecipientInfos_set_cmsctx(CMS_ContentInfo *ci) {
  KORVANE_STACK_OF(CMS_RecipientInfo) *ris = CMS_get0_RecipientInfos(ci);
  for (int i = 0; i < sk_CMS_RecipientInfo_num(ris); ++i) {
    CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(ris, i);
    if (ri == nullptr) continue;
    switch (ri->type) {
      case CMS_RECIPINFO_TRANS:
        ri->d.ktri->cms_ctx = &ci->ctx;
        // The certificate keeps its own library context and property query, so it is updated too;
        // a recipient may have no certificate yet.
        if (ri->d.ktri->recip != nullptr)
          krvn_x509_set_library_context(ri->d.ktri->recip, ci->ctx.libctx, ci->ctx.propq);
        break;
      case CMS_RECIPINFO_AGREE:
        ri->d.kari->cms_ctx = &ci->ctx;
        break;
      case CMS_RECIPINFO_KEK:
        ri->d.kekri->cms_ctx = &ci->ctx;
        break;
      case CMS_RECIPINFO_PASS:
        ri->d.pwri->cms_ctx = &ci->ctx;
        break;
      default:
        break;
    }
  }
}

// ---- recipients ----

int krvn_cms_pkey_get_ri_type(EVP_PKEY *pk) {
  // The known key types are settled here without asking their methods.
  if (EVP_PKEY_is_a(pk, "DH") != 0 || EVP_PKEY_is_a(pk, "DHX") != 0 || EVP_PKEY_is_a(pk, "EC") != 0)
    return CMS_RECIPINFO_AGREE;
  // DSA keys only sign. With NONE, CMS_add1_recipient finds no table row and refuses the key.
  if (EVP_PKEY_is_a(pk, "DSA") != 0) return CMS_RECIPINFO_NONE;
  if (EVP_PKEY_is_a(pk, "RSA") != 0) return CMS_RECIPINFO_TRANS;
  int type = 0;
  bool asked = false;
  // Other key types are asked; if there is no control or it fails, key transport is assumed.
  if (call_key_ctrl(pk, kCtrlCmsRiType, 0, &type, &asked) > 0) return type;
  return CMS_RECIPINFO_TRANS;
}

int krvn_cms_pkey_is_ri_type_supported(EVP_PKEY *pk, int ri_type) {
  int supported = 0;
  bool asked = false;
  // A control that succeeds has the last word, even when it answers 0; only without such an answer
  // is the default kind compared.
  if (call_key_ctrl(pk, kCtrlCmsIsRiTypeSupported, ri_type, &supported, &asked) > 0) return supported;
  const int type = krvn_cms_pkey_get_ri_type(pk);
  // An EC key gives 1 for agreement and 0 for transport. The NONE test keeps a DSA key at 0 even
  // when ri_type is itself NONE.
  return type != CMS_RECIPINFO_NONE && type == ri_type ? 1 : 0;
}

// Runs the key-type step of a recipient; cmd is 0 to build and 1 to open. Returns 1 or 0.
int krvn_cms_env_asn1_ctrl(CMS_RecipientInfo *ri, int cmd) {
  EVP_PKEY *pkey = nullptr;
  if (ri->type == CMS_RECIPINFO_TRANS) {
    pkey = ri->d.ktri->pkey;
  } else if (ri->type == CMS_RECIPINFO_AGREE) {
    // For key agreement the key is the one in the derivation context, not one stored on the
    // recipient. Kinds other than these two leave pkey null and fail below.
    EVP_PKEY_CTX *pctx = ri->d.kari->pctx;
    if (pctx == nullptr) return 0;
    pkey = EVP_PKEY_CTX_get0_pkey(pctx);
  }
  if (pkey == nullptr) return 0;
  for (const EnvelopeKeyType &kt : kEnvelopeKeyTypes) {
    if (EVP_PKEY_is_a(pkey, kt.name) == 0) continue;
    KRVN_RAISE_RETURN_IF(kt.step == nullptr, ERR_LIB_CMS, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
    // The first matching row decides and its failure is final; the key's own control is not tried
    // after it.
    return kt.step(ri, cmd) > 0 ? 1 : 0;
  }
  bool asked = false;
  const int ret = call_key_ctrl(pkey, kCtrlCmsEnvelope, cmd, ri, &asked);
  // A key method without a control has nothing to add, so this counts as success, unlike a control
  // that returned 0.
  if (!asked) return 1;
  // -2 is the control convention for "command not supported", and gets its own error ahead of the
  // general failure.
  KRVN_RAISE_RETURN_IF(ret == -2, ERR_LIB_CMS, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
  KRVN_RAISE_RETURN_IF(ret <= 0, ERR_LIB_CMS, CMS_R_CTRL_FAILURE, 0);
  return 1;
}

// Builds a recipient from a certificate and appends it. The kind follows from the certificate's
// public key. The originator arguments matter to key agreement alone.
CMS_RecipientInfo *CMS_add1_recipient(CMS_ContentInfo *cms, X509 *recip, EVP_PKEY *originatorPrivKey,
                                      X509 *originator, unsigned int flags) {
  KORVANE_STACK_OF(CMS_RecipientInfo) *ris = CMS_get0_RecipientInfos(cms);
  if (ris == nullptr) return nullptr;
  // Freed on every early return below, until the list has taken it.
  RiOwner ri(reinterpret_cast<CMS_RecipientInfo *>(ASN1_item_new(CMS_RecipientInfo_it())));
  KRVN_RAISE_RETURN_IF(!ri, ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  EVP_PKEY *pk = X509_get0_public_key(recip);
  KRVN_RAISE_RETURN_IF(pk == nullptr, ERR_LIB_CMS, CMS_R_ERROR_GETTING_PUBLIC_KEY, nullptr);
  const RecipientKind *kind = kind_of(krvn_cms_pkey_get_ri_type(pk));
  // A certificate can only give a recipient opened by a private key, so the other kinds are
  // refused even if their rows had a setup.
  const bool by_key = kind != nullptr && (kind->type == CMS_RECIPINFO_TRANS || kind->type == CMS_RECIPINFO_AGREE);
  KRVN_RAISE_RETURN_IF(!by_key || kind->setup == nullptr, ERR_LIB_CMS, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE,
                       nullptr);
  if (kind->setup(ri.get(), recip, pk, originatorPrivKey, originator, flags, &cms->ctx) == 0) return nullptr;
  // Ownership moves only once the push has succeeded. The pointer returned is therefore borrowed
  // from the message and must not be freed by the caller.
  KRVN_RAISE_RETURN_IF(sk_CMS_RecipientInfo_push(ris, ri.get()) == 0, ERR_LIB_CMS, ERR_R_CRYPTO_LIB, nullptr);
  return ri.release();
}

CMS_RecipientInfo *CMS_add1_recipient_cert(CMS_ContentInfo *cms, X509 *recip, unsigned int flags) {
  return CMS_add1_recipient(cms, recip, nullptr, nullptr, flags);
}

int CMS_RecipientInfo_encrypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri) {
  const RecipientKind *kind = kind_of(ri->type);
  KRVN_RAISE_RETURN_IF(kind == nullptr || kind->encrypt == nullptr, ERR_LIB_CMS, CMS_R_UNSUPPORTED_RECIPIENT_TYPE,
                       0);
  // The table's functions take a non-const message, hence the cast. wrap_for_recipients counts a
  // result of 0 or less as failure.
  return kind->encrypt(const_cast<CMS_ContentInfo *>(cms), ri);
}

// A key-agreement recipient is refused here, because its row has no decrypt entry.
int CMS_RecipientInfo_decrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri) {
  const RecipientKind *kind = kind_of(ri->type);
  KRVN_RAISE_RETURN_IF(kind == nullptr || kind->decrypt == nullptr, ERR_LIB_CMS,
                       CMS_R_UNSUPPORTED_RECIPIENTINFO_TYPE, 0);
  return kind->decrypt(cms, ri);
}

// ---- version, content streams and finishing ----

void cms_env_set_version(CMS_EnvelopedData *env) {
  // Versions only rise until the last line: a message already at 4 stays there, and the checks run
  // from the highest version down so each can stop early.
  if (env->version >= 4) return;
  if (CMS_OriginatorInfo *org = env->originatorInfo; org != nullptr) {
    for (int i = 0; i < sk_CMS_CertificateChoices_num(org->certificates); ++i) {
      const int type = sk_CMS_CertificateChoices_value(org->certificates, i)->type;
      // Nothing outranks 4, so the search ends at once.
      if (type == CMS_CERTCHOICE_OTHER) {
        env->version = 4;
        return;
      }
      // Does not return, since a later certificate of the "other" kind would still raise 3 to 4.
      if (type == CMS_CERTCHOICE_V2ACERT && env->version < 3) env->version = 3;
    }
    for (int i = 0; i < sk_CMS_RevocationInfoChoice_num(org->crls); ++i) {
      if (sk_CMS_RevocationInfoChoice_value(org->crls, i)->type == CMS_REVCHOICE_OTHER) {
        env->version = 4;
        return;
      }
    }
  }
  // Recipients can raise the version to 3 at most, so they need no look once it is there.
  if (env->version >= 3) return;
  for (int i = 0; i < sk_CMS_RecipientInfo_num(env->recipientInfos); ++i) {
    const CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(env->recipientInfos, i);
    if (ri->type == CMS_RECIPINFO_PASS || ri->type == CMS_RECIPINFO_OTHER) {
      env->version = 3;
      return;
    }
    // Anything but a version 0 transport recipient needs 2. The loop goes on, as a password
    // recipient further along would make it 3.
    if (ri->type != CMS_RECIPINFO_TRANS || ri->d.ktri->version != 0) env->version = 2;
  }
  if (env->originatorInfo != nullptr || env->unprotectedAttrs != nullptr) env->version = 2;
  // What is left is the plain case. One version 0 transport recipient alone gives 0; adding a
  // key-agreement one gives 2, and a password one 3.
  if (env->version != 2) env->version = 0;
}

BIO *krvn_cms_EnvelopedData_init_bio(CMS_ContentInfo *cms) {
  CMS_EnvelopedData *env = cms->d.envelopedData;
  CMS_EncryptedContentInfo *ec = env->encryptedContentInfo;
  // Taken before the stream is set up, because both the set-up and the wrapping can clear
  // ec->cipher.
  const bool enc = ec->cipher != nullptr;
  BioOwner b(krvn_cms_EncryptedContent_init_bio(ec, &cms->ctx));
  if (!b) return nullptr;
  if (enc) {
    // Only now is there a key to wrap: the set-up above generated it and left it in ec. If a
    // recipient fails, the stream is freed with it.
    if (!wrap_for_recipients(cms, env->recipientInfos, ec)) return nullptr;
    cms_env_set_version(env);
    return b.release();
  }
  EVP_CIPHER_CTX *ctx = chain_cipher_ctx(b.get());
  if (ctx == nullptr) return nullptr;
  // Decrypting with a cipher that carries a MAC, the expected value is read from the unprotected
  // attributes (direction 0) before any content passes through the filter.
  if (has_mac_cipher(ctx) && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_PROCESS_UNPROTECTED, 0, env->unprotectedAttrs) <= 0)
    return nullptr;
  return b.release();
}

BIO *krvn_cms_AuthEnvelopedData_init_bio(CMS_ContentInfo *cms) {
  CMS_AuthEnvelopedData *aenv = cms->d.authEnvelopedData;
  CMS_EncryptedContentInfo *ec = aenv->authEncryptedContentInfo;
  // A null cipher means the message is being read. The tag is borrowed from the message's mac and
  // must be set before the set-up, which hands it to the cipher while reading the parameters.
  if (ec->cipher == nullptr && aenv->mac != nullptr) {
    ec->tag = aenv->mac->data;
    ec->taglen = static_cast<size_t>(aenv->mac->length);
  }
  BioOwner b(krvn_cms_EncryptedContent_init_bio(ec, &cms->ctx));
  // Covers a failed set-up, where releasing the empty owner gives null, and decryption, where no
  // recipient has to be wrapped.
  if (!b || ec->cipher == nullptr) return b.release();
  if (!wrap_for_recipients(cms, aenv->recipientInfos, ec)) return nullptr;
  aenv->version = 0;
  return b.release();
}

// Called once the content has gone through the chain, when the MAC is complete.
int krvn_cms_EnvelopedData_final(CMS_ContentInfo *cms, BIO *chain) {
  CMS_EnvelopedData *env = krvn_cms_get0_enveloped(cms);
  if (env == nullptr) return 0;
  EVP_CIPHER_CTX *ctx = chain_cipher_ctx(chain);
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMS, CMS_R_CONTENT_NOT_FOUND, 0);
  if (has_mac_cipher(ctx)) {
    // The MAC needs a place to be stored, so the attribute list is made if the message has none.
    if (env->unprotectedAttrs == nullptr) env->unprotectedAttrs = sk_X509_ATTRIBUTE_new_null();
    KRVN_RAISE_RETURN_IF(env->unprotectedAttrs == nullptr, ERR_LIB_CMS, ERR_R_CRYPTO_LIB, 0);
    KRVN_RAISE_RETURN_IF(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_PROCESS_UNPROTECTED, 1, env->unprotectedAttrs) <= 0,
                         ERR_LIB_CMS, CMS_R_CTRL_FAILURE, 0);
  }
  // Worked out again because the list may be new: a message at version 0 when opened becomes 2
  // once it has unprotected attributes.
  cms_env_set_version(env);
  return 1;
}

int krvn_cms_AuthEnvelopedData_final(CMS_ContentInfo *cms, BIO *chain) {
  EVP_CIPHER_CTX *ctx = chain_cipher_ctx(chain);
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMS, CMS_R_CONTENT_NOT_FOUND, 0);
  // When decrypting there is nothing to store; the expected tag went to the cipher when the stream
  // was opened.
  if (EVP_CIPHER_CTX_is_encrypting(ctx) == 0) return 1;
  const int taglen = EVP_CIPHER_CTX_get_tag_length(ctx);
  KRVN_RAISE_RETURN_IF(taglen <= 0, ERR_LIB_CMS, CMS_R_CIPHER_GET_TAG, 0);
  krvn::OwnedBytes<> tag(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(taglen))));
  // The cipher has a tag only after its final block, so the chain must have been flushed before
  // this call.
  KRVN_RAISE_RETURN_IF(!tag || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, taglen, tag.get()) <= 0, ERR_LIB_CMS,
                       CMS_R_CIPHER_GET_TAG, 0);
  // The octet string takes its own copy of the bytes, and the temporary buffer is freed on return.
  return ASN1_OCTET_STRING_set(cms->d.authEnvelopedData->mac, tag.get(), taglen) != 0 ? 1 : 0;
}

}  // extern "C"
