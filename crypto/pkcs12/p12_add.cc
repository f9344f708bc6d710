// A PFX's container and its safes: the container made and filled, the list
// of safes packed and unpacked, bag lists packed into data safes and into
// encrypted-data safes under a password.
#include "crypto/pkcs12/p12_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/pkcs7.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/pkcs7.h"

namespace p12 = krvn::pkcs12;

namespace {

using Pkcs7 = krvn::Owned<PKCS7, PKCS7_free>;

int type_of(const PKCS7 *p7) { return OBJ_obj2nid(p7->type); }

}  // namespace

namespace krvn::pkcs12 {

// Builds an encrypted-data safe: an empty PKCS7 is typed, given the algorithm that make_alg(arg)
// returns, then filled with the encrypted bags. The result belongs to the caller. On failure null
// comes back and the Owned handle frees whatever was built. Errors raised here carry the name
// PKCS12_pack_p7encdata_ex, not this helper's.
PKCS7 *pack_encrypted_under(X509_ALGOR *(*make_alg)(void *), void *arg, const char *pass, int passlen,
                             KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, KRVN_LIB_CTX *ctx, const char *propq) {
  Pkcs7 p7(PKCS7_new_ex(ctx, propq));
  KRVN_RAISE_FOR_RETURN_IF(!p7, "PKCS12_pack_p7encdata_ex", ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  KRVN_RAISE_FOR_RETURN_IF(PKCS7_set_type(p7.get(), kNidPkcs7Encrypted) == 0, "PKCS12_pack_p7encdata_ex",
                           ERR_LIB_PKCS12, PKCS12_R_ERROR_SETTING_ENCRYPTED_DATA_TYPE, nullptr);
  X509_ALGOR *alg = make_alg(arg);
  KRVN_RAISE_FOR_RETURN_IF(alg == nullptr, "PKCS12_pack_p7encdata_ex", ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  // Setting the type above is what allocates d.encrypted and its enc_data, so this dereference
  // must not move ahead of it.
  PKCS7_ENC_CONTENT *content = p7->d.encrypted->enc_data;
  X509_ALGOR_free(content->algorithm);
  // From here the PKCS7 owns alg, so a failed encryption below needs no separate free. The local
  // pointer stays valid as a borrowed one.
  content->algorithm = alg;
  ASN1_OCTET_STRING_free(content->enc_data);
  // The whole bag list is encoded as one PKCS12_SAFEBAGS value and encrypted under the same
  // algorithm record just stored, so a reader finds the salt and iteration count beside the
  // ciphertext.
  content->enc_data = PKCS12_item_i2d_encrypt_ex(alg, PKCS12_SAFEBAGS_it(), pass, passlen, bags, 1, ctx, propq);
  KRVN_RAISE_FOR_RETURN_IF(content->enc_data == nullptr, "PKCS12_pack_p7encdata_ex", ERR_LIB_PKCS12,
                           PKCS12_R_ENCRYPT_ERROR, nullptr);
  return p7.release();
}

}  // namespace krvn::pkcs12

extern "C" {

// Lends the context kept inside authsafes; the pointer lives no longer than p12. A null container
// or one without authsafes gives null, which d2i_PKCS12_bio relies on when its slot is empty.
const PKCS7_CTX *krvn_pkcs12_get0_pkcs7ctx(const PKCS12 *p12) {
  return p12 != nullptr && p12->authsafes != nullptr ? krvn_pkcs7_get0_ctx(p12->authsafes) : nullptr;
}

// Makes a version 3 container whose authsafes is an empty data PKCS7, ready for
// PKCS12_pack_authsafes. The library context and property query are stored in authsafes, from
// where later unpacking takes them.
PKCS12 *PKCS12_init_ex(int mode, KRVN_LIB_CTX *libctx, const char *propq) {
  krvn::Owned<PKCS12, PKCS12_free> pkcs12(PKCS12_new());
  KRVN_RAISE_RETURN_IF(!pkcs12, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  KRVN_RAISE_RETURN_IF(ASN1_INTEGER_set(pkcs12->version, 3) == 0, ERR_LIB_PKCS12, ERR_R_ASN1_LIB, nullptr);
  krvn_pkcs7_set0_libctx(pkcs12->authsafes, libctx);
  KRVN_RAISE_RETURN_IF(krvn_pkcs7_set1_propq(pkcs12->authsafes, propq) == 0, ERR_LIB_PKCS12, ERR_R_PKCS7_LIB,
                       nullptr);
  // Data is the one mode accepted. A refusal still frees the container, since release() is reached
  // only at the end.
  KRVN_RAISE_RETURN_IF(mode != p12::kNidPkcs7Data, ERR_LIB_PKCS12, PKCS12_R_UNSUPPORTED_PKCS12_MODE, nullptr);
  KRVN_RAISE_RETURN_IF(PKCS7_set_type(pkcs12->authsafes, p12::kNidPkcs7Data) == 0, ERR_LIB_PKCS12, ERR_R_ASN1_LIB,
                       nullptr);
  return pkcs12.release();
}

PKCS12 *PKCS12_init(int mode) { return PKCS12_init_ex(mode, nullptr, nullptr); }

// Encodes the list of safes into the octet string of authsafes. The list is only read and stays
// with the caller, who may free it afterwards. A container whose authsafes is not of data type
// gives 0, with no error raised here.
int PKCS12_pack_authsafes(PKCS12 *p12, KORVANE_STACK_OF(PKCS7) *safes) {
  if (p12 == nullptr || p12->authsafes == nullptr || type_of(p12->authsafes) != p12::kNidPkcs7Data) return 0;
  return ASN1_item_pack(safes, PKCS12_AUTHSAFES_it(), &p12->authsafes->d.data) != nullptr ? 1 : 0;
}

// Decodes the octet string of authsafes back into a new list that the caller frees together with
// its elements. The type check comes before d.data is read, and a data PKCS7 without content is
// refused as a decode error.
KORVANE_STACK_OF(PKCS7) *PKCS12_unpack_authsafes(const PKCS12 *p12) {
  KRVN_RAISE_RETURN_IF(p12 == nullptr || p12->authsafes == nullptr || type_of(p12->authsafes) != p12::kNidPkcs7Data,
                       ERR_LIB_PKCS12, PKCS12_R_CONTENT_TYPE_NOT_DATA, nullptr);
  KRVN_RAISE_RETURN_IF(p12->authsafes->d.data == nullptr, ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR, nullptr);
  const PKCS7_CTX *ctx = krvn_pkcs7_get0_ctx(p12->authsafes);
  auto *safes = static_cast<KORVANE_STACK_OF(PKCS7) *>(ASN1_item_unpack_ex(
      p12->authsafes->d.data, PKCS12_AUTHSAFES_it(), krvn_pkcs7_ctx_get0_libctx(ctx), krvn_pkcs7_ctx_get0_propq(ctx)));
  if (safes == nullptr) return nullptr;
  // Freshly decoded safes must carry the container's library context and property query, because
  // PKCS12_unpack_p7data and PKCS12_unpack_p7encdata take theirs from the safe itself.
  for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
    if (krvn_pkcs7_ctx_propagate(p12->authsafes, sk_PKCS7_value(safes, i)) == 0) {
      // A list with only some safes prepared is never handed out: the elements go along with the
      // list.
      sk_PKCS7_pop_free(safes, PKCS7_free);
      return nullptr;
    }
  }
  return safes;
}

// Packs bags unencrypted: the list is encoded straight into the octet string of a data PKCS7. The
// bags stay with the caller, and any secrecy must come from the bags themselves, as with a
// shrouded key.
PKCS7 *PKCS12_pack_p7data(KORVANE_STACK_OF(PKCS12_SAFEBAG) *sk) {
  Pkcs7 p7(PKCS7_new());
  KRVN_RAISE_RETURN_IF(!p7 || PKCS7_set_type(p7.get(), p12::kNidPkcs7Data) == 0, ERR_LIB_PKCS12, ERR_R_ASN1_LIB,
                       nullptr);
  KRVN_RAISE_RETURN_IF(ASN1_item_pack(sk, PKCS12_SAFEBAGS_it(), &p7->d.data) == nullptr, ERR_LIB_PKCS12,
                       PKCS12_R_CAN_T_PACK_STRUCTURE, nullptr);
  return p7.release();
}

// The reverse of PKCS12_pack_p7data. The returned bags are a fresh decode owned by the caller,
// independent of p7.
KORVANE_STACK_OF(PKCS12_SAFEBAG) *PKCS12_unpack_p7data(PKCS7 *p7) {
  KRVN_RAISE_RETURN_IF(p7 == nullptr || type_of(p7) != p12::kNidPkcs7Data, ERR_LIB_PKCS12,
                       PKCS12_R_CONTENT_TYPE_NOT_DATA, nullptr);
  // The content of a PKCS7 is optional in its encoding, so the right type does not yet promise
  // that data is present.
  KRVN_RAISE_RETURN_IF(p7->d.data == nullptr, ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR, nullptr);
  return static_cast<KORVANE_STACK_OF(PKCS12_SAFEBAG) *>(
      ASN1_item_unpack_ex(p7->d.data, PKCS12_SAFEBAGS_it(), p7->ctx.libctx, p7->ctx.propq));
}

PKCS7 *PKCS12_pack_p7encdata_ex(int pbe_nid, const char *pass, int passlen, unsigned char *salt, int saltlen,
                                int iter, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, KRVN_LIB_CTX *ctx,
                                const char *propq) {
  // The lambda captures by reference and so must not outlive this call. It builds the algorithm
  // record from the NID, salt and iteration count.
  return p12::pack_encrypted(
      [&]() { return p12::algorithm_for_nid(pbe_nid, iter, salt, saltlen, ctx, propq); }, pass, passlen, bags, ctx,
      propq);
}

PKCS7 *PKCS12_pack_p7encdata(int pbe_nid, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter,
                             KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags) {
  return PKCS12_pack_p7encdata_ex(pbe_nid, pass, passlen, salt, saltlen, iter, bags, nullptr, nullptr);
}

// Decrypts and decodes in one step, with the algorithm stored beside the ciphertext. A safe of
// another type returns null without raising an error here, whereas missing inner parts raise a
// decode error.
KORVANE_STACK_OF(PKCS12_SAFEBAG) *PKCS12_unpack_p7encdata(PKCS7 *p7, const char *pass, int passlen) {
  if (p7 == nullptr || type_of(p7) != p12::kNidPkcs7Encrypted) return nullptr;
  KRVN_RAISE_RETURN_IF(p7->d.encrypted == nullptr || p7->d.encrypted->enc_data == nullptr, ERR_LIB_PKCS12,
                       PKCS12_R_DECODE_ERROR, nullptr);
  const PKCS7_ENC_CONTENT *content = p7->d.encrypted->enc_data;
  KRVN_RAISE_RETURN_IF(content->enc_data == nullptr, ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR, nullptr);
  return static_cast<KORVANE_STACK_OF(PKCS12_SAFEBAG) *>(
      PKCS12_item_decrypt_d2i_ex(content->algorithm, PKCS12_SAFEBAGS_it(), pass, passlen, content->enc_data, 1,
                                 p7->ctx.libctx, p7->ctx.propq));
}

int i2d_PKCS12_bio(BIO *bp, const PKCS12 *p12) { return ASN1_item_i2d_bio(PKCS12_it(), bp, p12); }

// Decodes a container from bp. If p12 points to an existing object, the result inherits that
// object's library context and property query; otherwise both are null.
PKCS12 *d2i_PKCS12_bio(BIO *bp, PKCS12 **p12) {
  // The slot's object may be replaced by the decode: its context is taken
  // first and given to what comes out.
  const PKCS7_CTX *ctx = p12 != nullptr ? krvn_pkcs12_get0_pkcs7ctx(*p12) : nullptr;
  KRVN_LIB_CTX *libctx = krvn_pkcs7_ctx_get0_libctx(ctx);
  const char *propq_in = krvn_pkcs7_ctx_get0_propq(ctx);
  // The query string belongs to the old object, which the decode may free, so a private copy is
  // used for the decode and for the result.
  char *propq = propq_in != nullptr ? KRVN_strdup(propq_in) : nullptr;
  if (propq_in != nullptr && propq == nullptr) return nullptr;
  auto *ret = static_cast<PKCS12 *>(ASN1_item_d2i_bio_ex(PKCS12_it(), bp, p12, libctx, propq));
  if (ret != nullptr) {
    krvn_pkcs7_set0_libctx(ret->authsafes, libctx);
    if (krvn_pkcs7_set1_propq(ret->authsafes, propq) == 0) {
      // With a slot given, the decoder has stored the same object there. The slot is cleared
      // before the free so that the caller is not left with a dangling pointer.
      if (p12 != nullptr) *p12 = nullptr;
      PKCS12_free(ret);
      ret = nullptr;
    }
  }
  // set1 has made its own copy, so this one is released on success and on failure.
  KRVN_free(propq);
  return ret;
}

}  // extern "C"
