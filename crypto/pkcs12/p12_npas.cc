// A file's password changed: every encrypted safe and every shrouded key
// decrypted with the old password and encrypted again with the new one
// under the same scheme, iteration count and salt length (with a fresh
// salt), and the MAC made again. A failure leaves the file as it was.
#include "include/internal/pbe.h"
#include "crypto/pkcs12/p12_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/x509.h"

namespace p12 = krvn::pkcs12;

namespace {

using p12::BagList;
using p12::OwnedBags;
using p12::OwnedSafes;
using p12::SafeList;
using Cipher = krvn::Owned<EVP_CIPHER, EVP_CIPHER_free>;

// What an encryption identifier says, to build its like again: the PBE
// algorithm (or, for PBES2, the PRF), the iteration count, the salt length
// and, for PBES2, the cipher.
struct Scheme {
  int nid = 0;
  int iter = 0;
  int saltlen = 0;
  int cipher_nid = 0;
};

}  // namespace

extern "C" int pkcs12_alg_get(const X509_ALGOR *alg, int *pnid, int *piter, int *psaltlen, int *cipherid) {
  if (OBJ_obj2nid(alg->algorithm) == p12::kNidPbes2) {
    krvn::Owned<PBE2PARAM, PBE2PARAM_free> pbe2(
        static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(PBE2PARAM_it(), alg->parameter)));
    if (!pbe2) return 0;
    krvn::Owned<PBKDF2PARAM, PBKDF2PARAM_free> kdf(
        static_cast<PBKDF2PARAM *>(ASN1_TYPE_unpack_sequence(PBKDF2PARAM_it(), pbe2->keyfunc->parameter)));
    if (!kdf || kdf->salt == nullptr || kdf->salt->type != V_ASN1_OCTET_STRING) return 0;
    int iter = 0;
    if (p12::iteration_count(kdf->iter, &iter) == 0) return 0;
    *pnid = kdf->prf != nullptr ? OBJ_obj2nid(kdf->prf->algorithm) : p12::kNidHmacWithSha1;
    *piter = iter;
    *psaltlen = kdf->salt->value.octet_string->length;
    *cipherid = OBJ_obj2nid(pbe2->encryption->algorithm);
    return 1;
  }
  krvn::Owned<PBEPARAM, PBEPARAM_free> pbe(
      static_cast<PBEPARAM *>(ASN1_TYPE_unpack_sequence(PBEPARAM_it(), alg->parameter)));
  if (!pbe || p12::iteration_count(pbe->iter, piter) == 0) return 0;
  *pnid = OBJ_obj2nid(alg->algorithm);
  *psaltlen = pbe->salt->length;
  *cipherid = 0;
  return 1;
}

namespace {

int scheme_of(const X509_ALGOR *alg, Scheme *s) {
  return pkcs12_alg_get(alg, &s->nid, &s->iter, &s->saltlen, &s->cipher_nid);
}

// The cipher a PBES2 scheme names, from the safe's context; none for a
// PBE algorithm. 0 when a PBES2 cipher cannot be had.
int scheme_cipher(const Scheme &s, KRVN_LIB_CTX *libctx, const char *propq, Cipher *fetched,
                  const EVP_CIPHER **cipher) {
  *cipher = nullptr;
  if (s.cipher_nid == 0) return 1;
  const char *name = OBJ_nid2sn(s.cipher_nid);
  EVP_CIPHER *f = nullptr;
  *cipher = name != nullptr ? krvn::evp::pbe_cipher_by_name(name, libctx, propq, &f) : nullptr;
  fetched->reset(f);
  return *cipher != nullptr;
}

// Every top-level shrouded key of the list under the new password.
int rekey_bags(BagList *bags, const char *oldpass, const char *newpass, KRVN_LIB_CTX *libctx, const char *propq) {
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
    PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
    if (PKCS12_SAFEBAG_get_nid(bag) != p12::kNidShroudedKeyBag) continue;
    krvn::Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> p8(
        PKCS8_decrypt_ex(bag->value.shkeybag, oldpass, -1, libctx, propq));
    Scheme s;
    if (!p8 || scheme_of(bag->value.shkeybag->algor, &s) == 0) return 0;
    Cipher fetched;
    const EVP_CIPHER *cipher = nullptr;
    if (scheme_cipher(s, libctx, propq, &fetched, &cipher) == 0) return 0;
    X509_SIG *sig = PKCS8_encrypt_ex(s.nid, cipher, newpass, -1, nullptr, s.saltlen, s.iter, p8.get(), libctx, propq);
    if (sig == nullptr) return 0;
    X509_SIG_free(bag->value.shkeybag);
    bag->value.shkeybag = sig;
  }
  return 1;
}

// The safe packed again the way it came.
PKCS7 *repack(BagList *bags, const Scheme *s, const char *newpass, KRVN_LIB_CTX *libctx, const char *propq) {
  if (s == nullptr) return PKCS12_pack_p7data(bags);
  Cipher fetched;
  const EVP_CIPHER *cipher = nullptr;
  if (scheme_cipher(*s, libctx, propq, &fetched, &cipher) == 0) return nullptr;
  return p12::pack_encrypted(
      [&]() {
        return cipher != nullptr
                   ? PKCS5_pbe2_set_iv_ex(cipher, s->iter, nullptr, s->saltlen, nullptr, s->nid, libctx)
                   : PKCS5_pbe_set_ex(s->nid, s->iter, nullptr, s->saltlen, libctx);
      },
      newpass, -1, bags, libctx, propq);
}

// The new list of safes, or null.
SafeList *rekey_safes(const PKCS12 *p12, const char *oldpass, const char *newpass) {
  OwnedSafes old(PKCS12_unpack_authsafes(p12));
  OwnedSafes fresh(sk_PKCS7_new_null());
  if (!old || !fresh) return nullptr;
  for (int i = 0; i < sk_PKCS7_num(old.get()); ++i) {
    PKCS7 *safe = sk_PKCS7_value(old.get(), i);
    OwnedBags bags;
    Scheme s;
    const Scheme *scheme = nullptr;
    switch (OBJ_obj2nid(safe->type)) {
      case p12::kNidPkcs7Data:
        bags.reset(PKCS12_unpack_p7data(safe));
        break;
      case p12::kNidPkcs7Encrypted:
        bags.reset(PKCS12_unpack_p7encdata(safe, oldpass, -1));
        if (bags && scheme_of(safe->d.encrypted->enc_data->algorithm, &s) == 0) return nullptr;
        scheme = &s;
        break;
      default:
        continue;
    }
    if (!bags || rekey_bags(bags.get(), oldpass, newpass, safe->ctx.libctx, safe->ctx.propq) == 0) return nullptr;
    krvn::Owned<PKCS7, PKCS7_free> packed(repack(bags.get(), scheme, newpass, safe->ctx.libctx, safe->ctx.propq));
    if (!packed || sk_PKCS7_push(fresh.get(), packed.get()) == 0) return nullptr;
    (void)packed.release();
  }
  return fresh.release();
}

}  // namespace

extern "C" {

int PKCS12_newpass(PKCS12 *p12, const char *oldpass, const char *newpass) {
  KRVN_RAISE_RETURN_IF(p12 == nullptr, ERR_LIB_PKCS12, PKCS12_R_INVALID_NULL_PKCS12_POINTER, 0);
  KRVN_RAISE_RETURN_IF(PKCS12_mac_present(p12) != 0 && PKCS12_verify_mac(p12, oldpass, -1) == 0, ERR_LIB_PKCS12,
                       PKCS12_R_MAC_VERIFY_FAILURE, 0);
  OwnedSafes safes(rekey_safes(p12, oldpass, newpass));
  KRVN_RAISE_RETURN_IF(!safes, ERR_LIB_PKCS12, PKCS12_R_PARSE_ERROR, 0);
  // The old container stays at hand until the new one is complete.
  ASN1_OCTET_STRING *kept = p12->authsafes->d.data;
  p12->authsafes->d.data = ASN1_OCTET_STRING_new();
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int maclen = 0;
  bool ok = p12->authsafes->d.data != nullptr && PKCS12_pack_authsafes(p12, safes.get()) != 0;
  if (ok && PKCS12_mac_present(p12) != 0)
    ok = PKCS12_gen_mac(p12, newpass, -1, mac, &maclen) != 0 &&
         ASN1_OCTET_STRING_set(p12->mac->dinfo->digest, mac, static_cast<int>(maclen)) != 0;
  if (!ok) {
    ASN1_OCTET_STRING_free(p12->authsafes->d.data);
    p12->authsafes->d.data = kept;
    KRVN_RAISE_RETURN(ERR_LIB_PKCS12, PKCS12_R_PARSE_ERROR, 0);
  }
  ASN1_OCTET_STRING_free(kept);
  return 1;
}

}  // extern "C"
