// Safe bags made and read: certificate, CRL and secret bags around a
// PKCS12_BAGS value, plain and shrouded key bags, and their accessors.
#include "crypto/pkcs12/p12_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_crl.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"

namespace p12 = krvn::pkcs12;

namespace {

using Bag = krvn::Owned<PKCS12_SAFEBAG, PKCS12_SAFEBAG_free>;

// A bag of type nid, its value left for the caller to set.
PKCS12_SAFEBAG *new_bag(int nid) {
  // The owner frees the half-made bag if the type number has no object.
  Bag bag(PKCS12_SAFEBAG_new());
  if (!bag) return nullptr;
  // The new bag comes with a placeholder type, released before the real one takes its place.
  ASN1_OBJECT_free(bag->type);
  bag->type = OBJ_nid2obj(nid);
  return bag->type != nullptr ? bag.release() : nullptr;
}

// Only these three bag kinds hold a PKCS12_BAGS value; a keyBag, shrouded
// key bag or nested list holds another record in the same place.
bool holds_bags_value(const PKCS12_SAFEBAG *bag) {
  const int nid = PKCS12_SAFEBAG_get_nid(bag);
  return nid == p12::kNidCertBag || nid == p12::kNidCrlBag || nid == p12::kNidSecretBag;
}

// The DER in the bag's OCTET STRING when bag is of type bag_nid with inner
// type inner_nid.
const ASN1_OCTET_STRING *inner_der(const PKCS12_SAFEBAG *bag, int bag_nid, int inner_nid) {
  // The outer type must be checked first: only then is value.bag the member in use and its inner
  // type fit to read.
  if (PKCS12_SAFEBAG_get_nid(bag) != bag_nid) return nullptr;
  if (OBJ_obj2nid(bag->value.bag->type) != inner_nid) return nullptr;
  return bag->value.bag->value.octet;
}

}  // namespace

extern "C" {

// Builds from the inside out: obj is encoded into an OCTET STRING, labelled nid1 and put in a bag
// of type nid2. A certificate thus gets kNidX509Certificate inside kNidCertBag. obj is only
// encoded, so the caller keeps it.
PKCS12_SAFEBAG *PKCS12_item_pack_safebag(void *obj, const ASN1_ITEM *it, int nid1, int nid2) {
  krvn::Owned<PKCS12_BAGS, PKCS12_BAGS_free> inner(PKCS12_BAGS_new());
  KRVN_RAISE_RETURN_IF(!inner, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  inner->type = OBJ_nid2obj(nid1);
  KRVN_RAISE_RETURN_IF(inner->type == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  // The null octet pointer makes the packer create the string and store it in inner, which then
  // frees it on a later failure.
  KRVN_RAISE_RETURN_IF(ASN1_item_pack(obj, it, &inner->value.octet) == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB,
                       nullptr);
  PKCS12_SAFEBAG *bag = new_bag(nid2);
  KRVN_RAISE_RETURN_IF(bag == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  // Released only once the outer bag exists; before that, each early return lets inner clean up
  // after itself.
  bag->value.bag = inner.release();
  return bag;
}

PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_cert(X509 *x509) {
  return PKCS12_item_pack_safebag(x509, X509_it(), p12::kNidX509Certificate, p12::kNidCertBag);
}

PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_crl(X509_CRL *crl) {
  return PKCS12_item_pack_safebag(crl, X509_CRL_it(), p12::kNidX509Crl, p12::kNidCrlBag);
}

// Unlike the certificate and CRL bags, the value here is an ASN1_TYPE that carries its own tag.
// The bytes are copied, so the caller keeps value.
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_secret(int type, int vtype, const unsigned char *value, int len) {
  krvn::Owned<PKCS12_BAGS, PKCS12_BAGS_free> inner(PKCS12_BAGS_new());
  KRVN_RAISE_RETURN_IF(!inner, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  inner->type = OBJ_nid2obj(type);
  KRVN_RAISE_RETURN_IF(inner->type == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  // Only an OCTET STRING is built below, so any other vtype is refused before it could label the
  // wrong kind of object.
  KRVN_RAISE_RETURN_IF(vtype != V_ASN1_OCTET_STRING, ERR_LIB_PKCS12, PKCS12_R_INVALID_TYPE, nullptr);
  krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> oct(ASN1_OCTET_STRING_new());
  KRVN_RAISE_RETURN_IF(!oct, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  KRVN_RAISE_RETURN_IF(ASN1_STRING_set(oct.get(), value, len) == 0, ERR_LIB_PKCS12, PKCS12_R_ENCODE_ERROR, nullptr);
  inner->value.other = ASN1_TYPE_new();
  KRVN_RAISE_RETURN_IF(inner->value.other == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  // The ASN1_TYPE takes over the string, and inner, which already holds the ASN1_TYPE, now answers
  // for both.
  ASN1_TYPE_set(inner->value.other, vtype, oct.release());
  PKCS12_SAFEBAG *bag = new_bag(p12::kNidSecretBag);
  KRVN_RAISE_RETURN_IF(bag == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  bag->value.bag = inner.release();
  return bag;
}

// On success the bag owns p8 and frees it with itself; on failure p8 still belongs to the caller.
// The key is stored without encryption.
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create0_p8inf(PKCS8_PRIV_KEY_INFO *p8) {
  PKCS12_SAFEBAG *bag = new_bag(p12::kNidKeyBag);
  KRVN_RAISE_RETURN_IF(bag == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  bag->value.keybag = p8;
  return bag;
}

// Ownership moves as in PKCS12_SAFEBAG_create0_p8inf: p8 belongs to the bag only if a bag is
// returned.
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create0_pkcs8(X509_SIG *p8) {
  PKCS12_SAFEBAG *bag = new_bag(p12::kNidShroudedKeyBag);
  KRVN_RAISE_RETURN_IF(bag == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  bag->value.shkeybag = p8;
  return bag;
}

PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_pkcs8_encrypt_ex(int pbe_nid, const char *pass, int passlen,
                                                       unsigned char *salt, int saltlen, int iter,
                                                       PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *ctx,
                                                       const char *propq) {
  // Here pbe_nid may name a cipher, which selects PBES2, or a PBE algorithm.
  X509_ALGOR *alg = p12::algorithm_for_nid(pbe_nid, iter, salt, saltlen, ctx, propq);
  KRVN_RAISE_RETURN_IF(alg == nullptr, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  X509_SIG *sig = PKCS8_set0_pbe_ex(pass, passlen, p8inf, alg, ctx, propq);
  // Ownership climbs one level per step: the signature record takes alg, then the bag takes the
  // record. Each failure therefore frees only the outermost object made so far, here alg and below
  // sig. p8inf is never taken.
  if (sig == nullptr) {
    X509_ALGOR_free(alg);
    return nullptr;
  }
  PKCS12_SAFEBAG *bag = PKCS12_SAFEBAG_create0_pkcs8(sig);
  if (bag == nullptr) X509_SIG_free(sig);
  return bag;
}

PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_pkcs8_encrypt(int pbe_nid, const char *pass, int passlen, unsigned char *salt,
                                                    int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8inf) {
  return PKCS12_SAFEBAG_create_pkcs8_encrypt_ex(pbe_nid, pass, passlen, salt, saltlen, iter, p8inf, nullptr,
                                                nullptr);
}

int PKCS12_SAFEBAG_get_nid(const PKCS12_SAFEBAG *bag) { return OBJ_obj2nid(bag->type); }

const ASN1_OBJECT *PKCS12_SAFEBAG_get0_type(const PKCS12_SAFEBAG *bag) { return bag->type; }

// The type is checked before the shared value field is read, here and in the two accessors below,
// so a bag of another kind gives null. The pointer is borrowed and lives no longer than the bag.
const PKCS8_PRIV_KEY_INFO *PKCS12_SAFEBAG_get0_p8inf(const PKCS12_SAFEBAG *bag) {
  return PKCS12_SAFEBAG_get_nid(bag) == p12::kNidKeyBag ? bag->value.keybag : nullptr;
}

const X509_SIG *PKCS12_SAFEBAG_get0_pkcs8(const PKCS12_SAFEBAG *bag) {
  return PKCS12_SAFEBAG_get_nid(bag) == p12::kNidShroudedKeyBag ? bag->value.shkeybag : nullptr;
}

const KORVANE_STACK_OF(PKCS12_SAFEBAG) *PKCS12_SAFEBAG_get0_safes(const PKCS12_SAFEBAG *bag) {
  return PKCS12_SAFEBAG_get_nid(bag) == p12::kNidSafeContentsBag ? bag->value.safes : nullptr;
}

// The inner type, for example kNidX509Certificate in a certificate bag whose own type is
// kNidCertBag. Key bags and nested lists have none and give -1.
int PKCS12_SAFEBAG_get_bag_nid(const PKCS12_SAFEBAG *bag) {
  return holds_bags_value(bag) ? OBJ_obj2nid(bag->value.bag->type) : -1;
}

const ASN1_OBJECT *PKCS12_SAFEBAG_get0_bag_type(const PKCS12_SAFEBAG *bag) {
  return holds_bags_value(bag) ? bag->value.bag->type : nullptr;
}

const ASN1_TYPE *PKCS12_SAFEBAG_get0_bag_obj(const PKCS12_SAFEBAG *bag) {
  return holds_bags_value(bag) ? bag->value.bag->value.other : nullptr;
}

// Decodes a new certificate on each call, which the caller frees. A bag of another kind, or a
// certificate bag with a different inner type, gives null without an error being raised here.
X509 *PKCS12_SAFEBAG_get1_cert_ex(const PKCS12_SAFEBAG *bag, KRVN_LIB_CTX *libctx, const char *propq) {
  const ASN1_OCTET_STRING *der = inner_der(bag, p12::kNidCertBag, p12::kNidX509Certificate);
  if (der == nullptr) return nullptr;
  krvn::Owned<X509, X509_free> x(static_cast<X509 *>(ASN1_item_unpack_ex(der, X509_it(), libctx, propq)));
  // The context and property query are set on the finished object too, so that its later
  // operations use them; if that fails the owner frees the certificate.
  if (!x || krvn_x509_set_library_context(x.get(), libctx, propq) == 0) return nullptr;
  return x.release();
}

X509 *PKCS12_SAFEBAG_get1_cert(const PKCS12_SAFEBAG *bag) { return PKCS12_SAFEBAG_get1_cert_ex(bag, nullptr, nullptr); }

// The CRL counterpart of PKCS12_SAFEBAG_get1_cert_ex, with the same ownership and the same null
// for a bag that does not match.
X509_CRL *PKCS12_SAFEBAG_get1_crl_ex(const PKCS12_SAFEBAG *bag, KRVN_LIB_CTX *libctx, const char *propq) {
  const ASN1_OCTET_STRING *der = inner_der(bag, p12::kNidCrlBag, p12::kNidX509Crl);
  if (der == nullptr) return nullptr;
  krvn::Owned<X509_CRL, X509_CRL_free> crl(
      static_cast<X509_CRL *>(ASN1_item_unpack_ex(der, X509_CRL_it(), libctx, propq)));
  if (!crl || krvn_x509_crl_set_library_context(crl.get(), libctx, propq) == 0) return nullptr;
  return crl.release();
}

X509_CRL *PKCS12_SAFEBAG_get1_crl(const PKCS12_SAFEBAG *bag) {
  return PKCS12_SAFEBAG_get1_crl_ex(bag, nullptr, nullptr);
}

PKCS8_PRIV_KEY_INFO *PKCS12_decrypt_skey_ex(const PKCS12_SAFEBAG *bag, const char *pass, int passlen,
                                            KRVN_LIB_CTX *ctx, const char *propq) {
  // Any bag but a shrouded key bag gives null here, so a plain key bag is not decrypted or copied;
  // its key is read with PKCS12_SAFEBAG_get0_p8inf. The decrypted key is new and the caller's to
  // free.
  const X509_SIG *sig = PKCS12_SAFEBAG_get0_pkcs8(bag);
  return sig != nullptr ? PKCS8_decrypt_ex(sig, pass, passlen, ctx, propq) : nullptr;
}

PKCS8_PRIV_KEY_INFO *PKCS12_decrypt_skey(const PKCS12_SAFEBAG *bag, const char *pass, int passlen) {
  return PKCS12_decrypt_skey_ex(bag, pass, passlen, nullptr, nullptr);
}

}  // extern "C"
