// A file opened: the MAC checked with the password (or, for a null or
// empty one, with whichever of the two it was made with), every safe
// walked for the first key and all certificates, and the certificate that
// matches the key set apart from the chain.
#include <cstring>

#include "crypto/pkcs12/p12_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/x509.h"

namespace p12 = krvn::pkcs12;

namespace {

using p12::BagList;
using p12::CertList;
using p12::OwnedBags;
using p12::OwnedCerts;
using p12::OwnedSafes;

// What the caller of PKCS12_parse wants and the password to open it with, handed unchanged through
// parse_safes, parse_bags and take_cert. Results go out through the two pointers, so nested bags
// share one key slot and one certificate list.
struct Walk {
  const char *pass;
  int passlen;
  EVP_PKEY **pkey;  // null: no key asked for
  CertList *ocerts;  // null: no certificate asked for
};

// The certificate of a bag, with its friendlyName as alias and its
// localKeyID as key identifier.
int take_cert(const PKCS12_SAFEBAG *bag, const Walk &w, KRVN_LIB_CTX *libctx, const char *propq) {
  // x owns the certificate until the list has taken it, so each early return below frees it.
  krvn::Owned<X509, X509_free> x(PKCS12_SAFEBAG_get1_cert_ex(bag, libctx, propq));
  if (!x) return 0;
  // An attribute that is missing or of another type is passed over, while a failure to store one
  // that fits fails the whole walk. The type is tested first because value is a union.
  if (const ASN1_TYPE *lkid = PKCS12_SAFEBAG_get0_attr(bag, p12::kNidLocalKeyId);
      lkid != nullptr && lkid->type == V_ASN1_OCTET_STRING &&
      X509_keyid_set1(x.get(), lkid->value.octet_string->data, lkid->value.octet_string->length) == 0)
    return 0;
  if (const ASN1_TYPE *fname = PKCS12_SAFEBAG_get0_attr(bag, p12::kNidFriendlyName);
      fname != nullptr && fname->type == V_ASN1_BMPSTRING) {
    unsigned char *utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, fname->value.bmpstring);
    if (len < 0) return 0;
    const int ok = X509_alias_set1(x.get(), utf8, len);
    KRVN_free(utf8);
    if (ok == 0) return 0;
  }
  // Ownership moves to the list only once the push has succeeded; releasing earlier would leak the
  // certificate on failure.
  if (sk_X509_push(w.ocerts, x.get()) == 0) return 0;
  (void)x.release();
  return 1;
}

// Walks one list of bags in order and calls itself for a bag that holds further bags. Kinds it has
// no case for, such as CRL and secret bags, are skipped without error; a wanted bag that cannot be
// read stops the walk with 0.
int parse_bags(const BagList *bags, const Walk &w, KRVN_LIB_CTX *libctx, const char *propq) {
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
    const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
    switch (PKCS12_SAFEBAG_get_nid(bag)) {
      case p12::kNidKeyBag:
      case p12::kNidShroudedKeyBag: {
        // The first key found wins, at whatever depth. Later key bags are not even decrypted, so
        // one that the password does not open cannot fail the parse.
        if (w.pkey == nullptr || *w.pkey != nullptr) break;
        const bool shrouded = PKCS12_SAFEBAG_get_nid(bag) == p12::kNidShroudedKeyBag;
        // A shrouded key is decrypted into a record owned here, while a plain one is borrowed from
        // the bag. decrypted therefore has to live until p8 has been turned into a key.
        krvn::Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> decrypted(
            shrouded ? PKCS12_decrypt_skey_ex(bag, w.pass, w.passlen, libctx, propq) : nullptr);
        const PKCS8_PRIV_KEY_INFO *p8 = shrouded ? decrypted.get() : PKCS12_SAFEBAG_get0_p8inf(bag);
        if (p8 == nullptr) return 0;
        *w.pkey = EVP_PKCS82PKEY_ex(p8, libctx, propq);
        if (*w.pkey == nullptr) return 0;
        break;
      }
      case p12::kNidCertBag:
        if (w.ocerts == nullptr || PKCS12_SAFEBAG_get_bag_nid(bag) != p12::kNidX509Certificate) break;
        if (take_cert(bag, w, libctx, propq) == 0) return 0;
        break;
      case p12::kNidSafeContentsBag:
        if (parse_bags(PKCS12_SAFEBAG_get0_safes(bag), w, libctx, propq) == 0) return 0;
        break;
      default:
        break;
    }
  }
  return 1;
}

int parse_safes(const PKCS12 *p12, const Walk &w) {
  OwnedSafes safes(PKCS12_unpack_authsafes(p12));
  if (!safes) return 0;
  for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
    PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
    OwnedBags bags;
    switch (OBJ_obj2nid(safe->type)) {
      case p12::kNidPkcs7Data:
        bags.reset(PKCS12_unpack_p7data(safe));
        break;
      case p12::kNidPkcs7Encrypted:
        bags.reset(PKCS12_unpack_p7encdata(safe, w.pass, w.passlen));
        break;
      default:
        // This continues the for loop, so a safe of another content type is skipped instead of
        // reaching the null test below as a failure.
        continue;
    }
    if (!bags || parse_bags(bags.get(), w, safe->ctx.libctx, safe->ctx.propq) == 0) return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int PKCS12_parse(PKCS12 *p12, const char *pass, EVP_PKEY **pkey, X509 **cert, KORVANE_STACK_OF(X509) **ca) {
  // Cleared before any check, so that every failure leaves them null, and because parse_bags takes
  // a null *pkey to mean that no key has been found yet.
  if (pkey != nullptr) *pkey = nullptr;
  if (cert != nullptr) *cert = nullptr;
  KRVN_RAISE_RETURN_IF(p12 == nullptr, ERR_LIB_PKCS12, PKCS12_R_INVALID_NULL_PKCS12_POINTER, 0);
  if (PKCS12_mac_present(p12) != 0) {
    // Null and "" can derive different MAC keys, so both are tried. pass is then set to the one
    // that matched, since the safes are decrypted with it too.
    if (pass == nullptr || *pass == '\0') {
      if (PKCS12_verify_mac(p12, nullptr, 0) != 0) {
        pass = nullptr;
      } else if (PKCS12_verify_mac(p12, "", 0) != 0) {
        pass = "";
      } else {
        KRVN_RAISE_RETURN(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE, 0);
      }
    } else if (PKCS12_verify_mac(p12, pass, -1) == 0) {
      KRVN_RAISE_RETURN(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE, 0);
    }
  } else if (pass != nullptr && *pass == '\0') {
    pass = nullptr;
  }
  OwnedCerts ocerts;
  if (cert != nullptr || ca != nullptr) {
    ocerts.reset(sk_X509_new_null());
    KRVN_RAISE_RETURN_IF(!ocerts, ERR_LIB_PKCS12, ERR_R_CRYPTO_LIB, 0);
  }
  const Walk w{pass, -1, pkey, ocerts.get()};
  bool ok = parse_safes(p12, w) != 0;
  if (!ok) {
    const uint32_t e = ERR_peek_last_error();
    // An error from the EVP library, or one for an unsupported algorithm, stays the last on the
    // queue; other failures get the general parse error on top.
    if (ERR_GET_LIB(e) != ERR_LIB_EVP && ERR_GET_REASON(e) != EVP_R_UNSUPPORTED_ALGORITHM)
      ERR_raise(ERR_LIB_PKCS12, PKCS12_R_PARSE_ERROR);
  }
  // Matching waits for the end of the walk because a key may come after its certificate. Each
  // certificate shifted off is owned by this loop and is handed to *cert, pushed to *ca or freed.
  // With certificates A, B and a key that fits B, B goes to *cert and A to *ca.
  while (ok && sk_X509_num(ocerts.get()) > 0) {
    X509 *x = sk_X509_shift(ocerts.get());
    if (pkey != nullptr && *pkey != nullptr && cert != nullptr && *cert == nullptr) {
      // A certificate that does not match is an ordinary outcome here, so the errors its check
      // records are dropped.
      ERR_set_mark();
      const int match = X509_check_private_key(x, *pkey);
      ERR_pop_to_mark();
      if (match != 0) {
        *cert = x;
        continue;
      }
    }
    if (ca != nullptr) {
      // A stack the caller already has is appended to; a new one is made only when *ca is null.
      if (*ca == nullptr) *ca = sk_X509_new_null();
      if (*ca == nullptr || sk_X509_push(*ca, x) == 0) {
        X509_free(x);
        ok = false;
        break;
      }
      continue;
    }
    X509_free(x);
  }
  if (ok) return 1;
  if (pkey != nullptr) {
    EVP_PKEY_free(*pkey);
    *pkey = nullptr;
  }
  if (cert != nullptr) {
    X509_free(*cert);
    *cert = nullptr;
  }
  return 0;
}

}  // extern "C"
