// Filling a message before its content is written: its type and body,
// inner content, the detached flag, digest and cipher choice, signers and
// recipients with their keys, certificates and lists.
#include "crypto/pkcs7/pk7_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

using namespace krvn::pkcs7;

namespace {

// Operations of a key type's own control for messages.
constexpr int kCtrlPkcs7Sign = ASN1_PKEY_CTRL_PKCS7_SIGN;
constexpr int kCtrlPkcs7Encrypt = ASN1_PKEY_CTRL_PKCS7_ENCRYPT;

// The body of a new enveloped kind: encrypted content of type data.
PKCS7_ENC_CONTENT *data_content(PKCS7_ENC_CONTENT *ec) {
  ASN1_OBJECT_free(ec->content_type);
  ec->content_type = OBJ_nid2obj(kNidData);
  return ec;
}

// Sets the version of a newly made body and passes it on. It takes ownership: a null body goes
// straight through, and a body whose version cannot be set is freed, so the caller has a single
// null test for both failures.
template <typename Body>
Body *versioned(Body *body, long version, void (*free_body)(Body *)) {
  if (body == nullptr) return nullptr;
  if (ASN1_INTEGER_set(body->version, version) == 0) {
    free_body(body);
    return nullptr;
  }
  return body;
}

int set_issuer_and_serial(PKCS7_ISSUER_AND_SERIAL *ias, const X509 *x509) {
  if (X509_NAME_set_copy(&ias->issuer, X509_get0_issuer_name(x509)) == 0) return 0;
  // The copy is made before the old serial is freed, so a failed copy leaves the entry with a
  // valid serial.
  ASN1_INTEGER *serial = ASN1_INTEGER_dup(X509_get0_serial_number(x509));
  if (serial == nullptr) return 0;
  ASN1_INTEGER_free(ias->serial);
  ias->serial = serial;
  return 1;
}

// The key type's own control, when it has one; -2 when it has none.
int key_ctrl(EVP_PKEY *pkey, int op, void *arg) {
  // The value -2 keeps a key type without a control apart from a control that ran and failed, and
  // the callers raise different errors for the two.
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pkey);
  if (ameth == nullptr || ameth->pkey_ctrl == nullptr) return -2;
  return krvn_call(ameth->pkey_ctrl, pkey, op, 0L, arg);
}

// Returns the address of the list pointer so that the caller can create a missing list in place.
// The caller must already have checked for a signed kind with a body, as anything other than
// signed is read as signed and enveloped.
KORVANE_STACK_OF(X509) **cert_slot(PKCS7 *p7) {
  return type_of(p7) == kNidSigned ? &p7->d.sign->cert : &p7->d.signed_and_enveloped->cert;
}

}  // namespace

extern "C" {

// Gives the message its type and an empty body to match. The type is stored before the body is
// made, so if that fails the message has a type but a null body, which later calls report as
// missing content. An unsupported type leaves the message unchanged.
int PKCS7_set_type(PKCS7 *p7, int type) {
  ASN1_OBJECT *obj = OBJ_nid2obj(type);
  switch (type) {
    case kNidData:
      p7->type = obj;
      p7->d.data = ASN1_OCTET_STRING_new();
      return p7->d.data != nullptr ? 1 : 0;
    case kNidSigned:
      p7->type = obj;
      p7->d.sign = versioned(PKCS7_SIGNED_new(), 1, PKCS7_SIGNED_free);
      return p7->d.sign != nullptr ? 1 : 0;
    case kNidEnveloped:
      p7->type = obj;
      p7->d.enveloped = versioned(PKCS7_ENVELOPE_new(), 0, PKCS7_ENVELOPE_free);
      // The body must be tested before its encrypted content is touched, since versioned returns
      // null on failure.
      if (p7->d.enveloped == nullptr) return 0;
      data_content(p7->d.enveloped->enc_data);
      return 1;
    case kNidSignedAndEnveloped:
      p7->type = obj;
      p7->d.signed_and_enveloped = versioned(PKCS7_SIGN_ENVELOPE_new(), 1, PKCS7_SIGN_ENVELOPE_free);
      if (p7->d.signed_and_enveloped == nullptr) return 0;
      data_content(p7->d.signed_and_enveloped->enc_data);
      return 1;
    case kNidDigest:
      p7->type = obj;
      p7->d.digest = versioned(PKCS7_DIGEST_new(), 0, PKCS7_DIGEST_free);
      return p7->d.digest != nullptr ? 1 : 0;
    case kNidEncrypted:
      p7->type = obj;
      p7->d.encrypted = versioned(PKCS7_ENCRYPT_new(), 0, PKCS7_ENCRYPT_free);
      if (p7->d.encrypted == nullptr) return 0;
      data_content(p7->d.encrypted->enc_data);
      return 1;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_PKCS7, PKCS7_R_UNSUPPORTED_CONTENT_TYPE, 0);
  }
}

// The message takes over other without a copy, and the type number is not checked against the
// known kinds.
int PKCS7_set0_type_other(PKCS7 *p7, int type, ASN1_TYPE *other) {
  p7->type = OBJ_nid2obj(type);
  p7->d.other = other;
  return 1;
}

// On success p7 owns p7_data and the former inner message is freed. On failure nothing is taken
// over, so the caller must still free p7_data.
int PKCS7_set_content(PKCS7 *p7, PKCS7 *p7_data) {
  const int nid = type_of(p7);
  KRVN_RAISE_RETURN_IF(nid != kNidSigned && nid != kNidDigest, ERR_LIB_PKCS7, PKCS7_R_UNSUPPORTED_CONTENT_TYPE, 0);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  PKCS7 **slot = nid == kNidSigned ? &p7->d.sign->contents : &p7->d.digest->contents;
  PKCS7_free(*slot);
  *slot = p7_data;
  return 1;
}

int PKCS7_content_new(PKCS7 *p7, int type) {
  PKCS7 *inner = PKCS7_new();
  if (inner == nullptr) return 0;
  // Either failure leaves inner with this function, because PKCS7_set_content takes it over only
  // when it succeeds.
  if (PKCS7_set_type(inner, type) == 0 || PKCS7_set_content(p7, inner) == 0) {
    PKCS7_free(inner);
    return 0;
  }
  return 1;
}

long PKCS7_ctrl(PKCS7 *p7, int cmd, long larg, char *) {
  const int nid = type_of(p7);
  switch (cmd) {
    case PKCS7_OP_SET_DETACHED_SIGNATURE:
      KRVN_RAISE_RETURN_IF(nid != kNidSigned, ERR_LIB_PKCS7, PKCS7_R_OPERATION_NOT_SUPPORTED_ON_THIS_TYPE, 0);
      KRVN_RAISE_RETURN_IF(p7->d.sign == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
      p7->detached = static_cast<int32_t>(larg);
      // Turning the flag on drops inner content of type data at once. Clearing it with 0 does not
      // bring the content back.
      if (larg != 0 && p7->d.sign->contents != nullptr && PKCS7_type_is_data(p7->d.sign->contents)) {
        ASN1_OCTET_STRING_free(p7->d.sign->contents->d.data);
        p7->d.sign->contents->d.data = nullptr;
      }
      // The return value is the flag itself, so clearing it returns 0, the same value an error
      // gives.
      return larg;
    case PKCS7_OP_GET_DETACHED_SIGNATURE: {
      KRVN_RAISE_RETURN_IF(nid != kNidSigned, ERR_LIB_PKCS7, PKCS7_R_OPERATION_NOT_SUPPORTED_ON_THIS_TYPE, 0);
      // The answer comes from the body and not from the stored flag, which is then overwritten to
      // agree. A signed message with an empty but present data string gives 0; once that string is
      // dropped, it gives 1.
      const int detached =
          p7->d.sign == nullptr || p7->d.sign->contents == nullptr || p7->d.sign->contents->d.ptr == nullptr ? 1 : 0;
      p7->detached = detached;
      return detached;
    }
    default:
      KRVN_RAISE_RETURN(ERR_LIB_PKCS7, PKCS7_R_UNKNOWN_OPERATION, 0);
  }
}

int PKCS7_set_digest(PKCS7 *p7, const EVP_MD *md) {
  KRVN_RAISE_RETURN_IF(type_of(p7) != kNidDigest, ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, 0);
  KRVN_RAISE_RETURN_IF(p7->d.digest == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  X509_ALGOR *alg = p7->d.digest->md;
  // The parameter is allocated before the algorithm is changed, so running out of memory leaves
  // the old digest choice whole.
  ASN1_TYPE *param = ASN1_TYPE_new();
  KRVN_RAISE_RETURN_IF(param == nullptr, ERR_LIB_PKCS7, ERR_R_ASN1_LIB, 0);
  ASN1_TYPE_set(param, V_ASN1_NULL, nullptr);
  ASN1_OBJECT_free(alg->algorithm);
  alg->algorithm = OBJ_nid2obj(EVP_MD_get_type(md));
  ASN1_TYPE_free(alg->parameter);
  alg->parameter = param;
  return 1;
}

int PKCS7_set_cipher(PKCS7 *p7, const EVP_CIPHER *cipher) {
  const int nid = type_of(p7);
  KRVN_RAISE_RETURN_IF(!is_enveloped_kind(nid), ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, 0);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  PKCS7_ENC_CONTENT *ec = nid == kNidEnveloped ? p7->d.enveloped->enc_data : p7->d.signed_and_enveloped->enc_data;
  // The cipher is named in the message by its object identifier, which PKCS7_dataInit writes from
  // this same number, so one without a number could not be described to a recipient.
  KRVN_RAISE_RETURN_IF(EVP_CIPHER_get_type(cipher) == 0, ERR_LIB_PKCS7, PKCS7_R_CIPHER_HAS_NO_OBJECT_IDENTIFIER, 0);
  // The pointer is stored with no reference taken here, so the cipher has to stay valid until the
  // filter chain has been built.
  ec->cipher = cipher;
  ec->ctx = &p7->ctx;
  return 1;
}

// Adds a signer and makes sure its digest is listed in the message. On success the message owns
// psi; on failure it stays with the caller. The digest algorithm in psi must be set first, as it
// is read here.
int PKCS7_add_signer(PKCS7 *p7, PKCS7_SIGNER_INFO *psi) {
  const int nid = type_of(p7);
  KRVN_RAISE_RETURN_IF(!is_signed_kind(nid), ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, 0);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  KORVANE_STACK_OF(X509_ALGOR) *md_algs = nid == kNidSigned ? p7->d.sign->md_algs : p7->d.signed_and_enveloped->md_algs;
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *signers =
      nid == kNidSigned ? p7->d.sign->signer_info : p7->d.signed_and_enveloped->signer_info;
  const ASN1_OBJECT *obj = psi->digest_alg->algorithm;
  bool listed = false;
  for (int i = 0; i < sk_X509_ALGOR_num(md_algs) && !listed; ++i)
    listed = OBJ_cmp(sk_X509_ALGOR_value(md_algs, i)->algorithm, obj) == 0;
  // Each digest is listed once, since PKCS7_dataInit makes one filter per entry. Two SHA-256
  // signers and one SHA-512 signer give two entries, so the content is hashed twice and not three
  // times.
  if (!listed) {
    X509_ALGOR *alg = X509_ALGOR_new();
    ASN1_TYPE *param = alg != nullptr ? ASN1_TYPE_new() : nullptr;
    if (param == nullptr) {
      X509_ALGOR_free(alg);
      KRVN_RAISE_RETURN(ERR_LIB_PKCS7, ERR_R_ASN1_LIB, 0);
    }
    const int alg_nid = OBJ_obj2nid(obj);
    ASN1_OBJECT_free(alg->algorithm);
    // A known digest uses the table's object; one without a number has its identifier copied, so
    // the list does not share an object owned by psi.
    alg->algorithm = alg_nid != 0 ? OBJ_nid2obj(alg_nid) : OBJ_dup(obj);
    ASN1_TYPE_set(param, V_ASN1_NULL, nullptr);
    ASN1_TYPE_free(alg->parameter);
    alg->parameter = param;
    if (alg->algorithm == nullptr || sk_X509_ALGOR_push(md_algs, alg) == 0) {
      X509_ALGOR_free(alg);
      return 0;
    }
  }
  // The signer points at the message's own context, which signing later uses for its library
  // context and properties, so the message must outlive that use.
  psi->ctx = &p7->ctx;
  return sk_PKCS7_SIGNER_INFO_push(signers, psi) != 0 ? 1 : 0;
}

// Returns 1 on success but either 0 or -1 on failure, so callers must test for a result of 0 or
// less, as PKCS7_add_signature does.
int PKCS7_SIGNER_INFO_set(PKCS7_SIGNER_INFO *p7i, X509 *x509, EVP_PKEY *pkey, const EVP_MD *dgst) {
  if (ASN1_INTEGER_set(p7i->version, 1) == 0) return 0;
  if (set_issuer_and_serial(p7i->issuer_and_serial, x509) == 0) return 0;
  // The new reference is taken before the old key is let go, so setting the same key again cannot
  // free it in between.
  if (EVP_PKEY_up_ref(pkey) == 0) return 0;
  EVP_PKEY_free(p7i->pkey);
  p7i->pkey = pkey;
  if (X509_ALGOR_set0(p7i->digest_alg, OBJ_nid2obj(EVP_MD_get_type(dgst)), V_ASN1_NULL, nullptr) == 0) return 0;

  // EC and DSA name digest and key type together in one signature algorithm: SHA-256 with an EC
  // key becomes ecdsa-with-SHA256. The parameter is left out for these, and a pair with no such
  // identifier gives -1.
  if (EVP_PKEY_is_a(pkey, "EC") != 0 || EVP_PKEY_is_a(pkey, "DSA") != 0) {
    if (p7i->digest_alg == nullptr || p7i->digest_alg->algorithm == nullptr) return -1;
    int sig_nid = 0;
    if (OBJ_find_sigid_by_algs(&sig_nid, OBJ_obj2nid(p7i->digest_alg->algorithm), EVP_PKEY_get_base_id(pkey)) == 0)
      return -1;
    return X509_ALGOR_set0(p7i->digest_enc_alg, OBJ_nid2obj(sig_nid), V_ASN1_UNDEF, nullptr);
  }
  // RSA is named by the key algorithm alone with a NULL parameter, as the digest already stands in
  // digest_alg.
  if (EVP_PKEY_is_a(pkey, "RSA") != 0) {
    if (p7i->digest_enc_alg == nullptr) return 1;
    return X509_ALGOR_set0(p7i->digest_enc_alg, OBJ_nid2obj(kNidRsaEncryption), V_ASN1_NULL, nullptr);
  }
  // Other key types fill in their own algorithms through the control, which gets the whole signer
  // entry.
  const int r = key_ctrl(pkey, kCtrlPkcs7Sign, p7i);
  if (r > 0) return 1;
  KRVN_RAISE_RETURN_IF(r != -2, ERR_LIB_PKCS7, PKCS7_R_SIGNING_CTRL_FAILURE, 0);
  KRVN_RAISE_RETURN(ERR_LIB_PKCS7, PKCS7_R_SIGNING_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
}

// Builds a signer entry and adds it to the message. The returned entry belongs to the message, so
// the caller may add attributes to it but must not free it.
PKCS7_SIGNER_INFO *PKCS7_add_signature(PKCS7 *p7, X509 *x509, EVP_PKEY *pkey, const EVP_MD *dgst) {
  // With no digest given, the key's default is used. A key whose default has no matching digest
  // method raises its own error.
  if (dgst == nullptr) {
    int def_nid = 0;
    if (EVP_PKEY_get_default_digest_nid(pkey, &def_nid) <= 0) return nullptr;
    dgst = EVP_get_digestbyname(OBJ_nid2sn(def_nid));
    KRVN_RAISE_RETURN_IF(dgst == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_DEFAULT_DIGEST, nullptr);
  }
  PKCS7_SIGNER_INFO *si = PKCS7_SIGNER_INFO_new();
  if (si == nullptr) return nullptr;
  // Filling comes before adding, because PKCS7_add_signer reads the digest algorithm. A failure in
  // either leaves the entry unowned, so it is freed here.
  if (PKCS7_SIGNER_INFO_set(si, x509, pkey, dgst) <= 0 || PKCS7_add_signer(p7, si) == 0) {
    PKCS7_SIGNER_INFO_free(si);
    return nullptr;
  }
  return si;
}

int PKCS7_add_certificate(PKCS7 *p7, X509 *cert) {
  KRVN_RAISE_RETURN_IF(!is_signed_kind(type_of(p7)), ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, 0);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  KORVANE_STACK_OF(X509) **sk = cert_slot(p7);
  // The certificate list is optional in a message and is created on first use. The flag below
  // makes the list take its own reference, so the caller keeps its own.
  if (*sk == nullptr) *sk = sk_X509_new_null();
  KRVN_RAISE_RETURN_IF(*sk == nullptr, ERR_LIB_PKCS7, ERR_R_CRYPTO_LIB, 0);
  return X509_add_cert(*sk, cert, X509_ADD_FLAG_UP_REF);
}

int PKCS7_add_crl(PKCS7 *p7, X509_CRL *crl) {
  const int nid = type_of(p7);
  KRVN_RAISE_RETURN_IF(!is_signed_kind(nid), ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, 0);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  KORVANE_STACK_OF(X509_CRL) **sk = nid == kNidSigned ? &p7->d.sign->crl : &p7->d.signed_and_enveloped->crl;
  if (*sk == nullptr) *sk = sk_X509_CRL_new_null();
  KRVN_RAISE_RETURN_IF(*sk == nullptr, ERR_LIB_PKCS7, ERR_R_CRYPTO_LIB, 0);
  // The list needs a reference of its own; if the push fails, that reference is given back and the
  // caller's count is unchanged.
  if (X509_CRL_add_ref(crl) == 0) return 0;
  if (sk_X509_CRL_push(*sk, crl) == 0) {
    X509_CRL_free(crl);
    return 0;
  }
  return 1;
}

// Returns 1 on success, 0 on failure and -2 for an RSA-PSS key, which is for signing and cannot
// encrypt a content key. Callers must therefore not take a nonzero result for success.
int PKCS7_RECIP_INFO_set(PKCS7_RECIP_INFO *p7i, X509 *x509) {
  if (ASN1_INTEGER_set(p7i->version, 0) == 0) return 0;
  if (set_issuer_and_serial(p7i->issuer_and_serial, x509) == 0) return 0;
  EVP_PKEY *pkey = X509_get0_public_key(x509);
  if (pkey == nullptr) return 0;
  if (EVP_PKEY_is_a(pkey, "RSA-PSS") != 0) return -2;
  if (EVP_PKEY_is_a(pkey, "RSA") != 0) {
    if (p7i->key_enc_algor != nullptr &&
        X509_ALGOR_set0(p7i->key_enc_algor, OBJ_nid2obj(kNidRsaEncryption), V_ASN1_NULL, nullptr) <= 0)
      return 0;
  } else {
    const int r = key_ctrl(pkey, kCtrlPkcs7Encrypt, p7i);
    KRVN_RAISE_RETURN_IF(r == -2, ERR_LIB_PKCS7, PKCS7_R_ENCRYPTION_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
    KRVN_RAISE_RETURN_IF(r <= 0, ERR_LIB_PKCS7, PKCS7_R_ENCRYPTION_CTRL_FAILURE, 0);
  }
  // The certificate is kept because its public key encrypts the content key later, when the chain
  // is built. Taking the reference before freeing the old one allows the same certificate to be
  // set again.
  if (X509_add_ref(x509) == 0) return 0;
  X509_free(p7i->cert);
  p7i->cert = x509;
  return 1;
}

// The message owns ri once the push succeeds. Recipients have to be added before PKCS7_dataInit,
// which encrypts the content key for those listed at that moment.
int PKCS7_add_recipient_info(PKCS7 *p7, PKCS7_RECIP_INFO *ri) {
  const int nid = type_of(p7);
  KRVN_RAISE_RETURN_IF(!is_enveloped_kind(nid), ERR_LIB_PKCS7, PKCS7_R_WRONG_CONTENT_TYPE, 0);
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  KORVANE_STACK_OF(PKCS7_RECIP_INFO) *sk =
      nid == kNidEnveloped ? p7->d.enveloped->recipientinfo : p7->d.signed_and_enveloped->recipientinfo;
  return sk_PKCS7_RECIP_INFO_push(sk, ri) != 0 ? 1 : 0;
}

PKCS7_RECIP_INFO *PKCS7_add_recipient(PKCS7 *p7, X509 *x509) {
  PKCS7_RECIP_INFO *ri = PKCS7_RECIP_INFO_new();
  if (ri == nullptr) return nullptr;
  if (PKCS7_RECIP_INFO_set(ri, x509) <= 0 || PKCS7_add_recipient_info(p7, ri) == 0) {
    PKCS7_RECIP_INFO_free(ri);
    return nullptr;
  }
  // This is set once the entry has joined the message, and encode_rinfo reads it to choose the
  // library context and properties for the key encryption. The returned entry is owned by the
  // message.
  ri->ctx = &p7->ctx;
  return ri;
}

}  // extern "C"
