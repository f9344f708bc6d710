// Whole files made: key, certificate and chain put into bags with their
// names and key identifiers, the bags into safes, the safes into a file
// with its MAC; and the building blocks for layouts of one's own.
#include <cstring>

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
#include "runtime/runtime.h"

namespace p12 = krvn::pkcs12;

namespace {

// Length in bytes of a SHA-1 digest, used to check the local key identifier.
constexpr int kSha1Len = 20;

using p12::BagList;
using p12::OwnedBags;
using p12::OwnedSafes;
using p12::SafeList;

// A null slot leaves the bag with the caller; a list made here goes again
// when the append fails.
int add_bag(BagList **pbags, PKCS12_SAFEBAG *bag) {
  // Success here means that the bag has no other owner, so the caller's caller must free it.
  if (pbags == nullptr) return 1;
  // Remembered so that a failed push undoes only a list created by this call and leaves an
  // existing one as it was.
  const bool made = *pbags == nullptr;
  if (made && (*pbags = sk_PKCS12_SAFEBAG_new_null()) == nullptr) return 0;
  if (sk_PKCS12_SAFEBAG_push(*pbags, bag) == 0) {
    if (made) {
      sk_PKCS12_SAFEBAG_free(*pbags);
      *pbags = nullptr;
    }
    return 0;
  }
  return 1;
}

// The certificate's bag with its alias and stored key identifier.
PKCS12_SAFEBAG *add_cert_bag(BagList **pbags, X509 *cert, const char *name, int namelen, unsigned char *keyid,
                             int keyidlen) {
  krvn::Owned<PKCS12_SAFEBAG, PKCS12_SAFEBAG_free> bag(PKCS12_SAFEBAG_create_cert(cert));
  if (!bag) return nullptr;
  int len = 0;
  // Without a given name the certificate's own alias is used, with the length reported for it. If
  // that is missing too, the bag gets no friendly name.
  if (name == nullptr) {
    name = reinterpret_cast<const char *>(X509_alias_get0(cert, &len));
    namelen = len;
  }
  if (name != nullptr && PKCS12_add_friendlyname_utf8(bag.get(), name, namelen) == 0) return nullptr;
  if (keyid == nullptr) {
    keyid = X509_keyid_get0(cert, &len);
    keyidlen = len;
  }
  if (keyid != nullptr && PKCS12_add_localkeyid(bag.get(), keyid, keyidlen) == 0) return nullptr;
  // The append comes last, so an earlier failure never leaves a bag in the list that the Owned
  // handle also frees.
  if (add_bag(pbags, bag.get()) == 0) return nullptr;
  return bag.release();
}

// The caller's callback on a fresh bag at the end of the list: 1 to go on
// (the bag may have been dropped), 0 to abort.
int run_callback(PKCS12_create_cb *cb, void *cbarg, BagList *bags, PKCS12_SAFEBAG *bag) {
  if (cb == nullptr) return 1;
  // -1 aborts and 0 drops the bag; any other result, such as 1, keeps it.
  const int r = krvn_call(cb, bag, cbarg);
  if (r == -1) {
    ERR_raise(ERR_LIB_PKCS12, PKCS12_R_CALLBACK_FAILED);
    return 0;
  }
  if (r == 0) {
    (void)sk_PKCS12_SAFEBAG_delete_ptr(bags, bag);
    // The list has let go of the bag, so it is freed here. The caller's pointer then dangles and
    // must not be used after this function returns.
    PKCS12_SAFEBAG_free(bag);
  }
  return 1;
}

// The key's own CSP name and key-set attributes, when it has them.
int copy_key_attr(PKCS12_SAFEBAG *bag, const EVP_PKEY *pkey, int nid) {
  const int idx = EVP_PKEY_get_attr_by_NID(pkey, nid, -1);
  // A key without the attribute is no error: there is simply nothing to copy.
  if (idx < 0) return 1;
  X509_ATTRIBUTE *attr = X509_ATTRIBUTE_dup(EVP_PKEY_get_attr(pkey, idx));
  if (attr == nullptr) return 0;
  // add1 stores a copy of its own, so attr is freed on both paths.
  if (X509at_add1_attr(&bag->attrib, attr) == nullptr) {
    X509_ATTRIBUTE_free(attr);
    return 0;
  }
  X509_ATTRIBUTE_free(attr);
  return 1;
}

// Lends the owned list to PKCS12_add_safe_ex, which may create it, and takes it back whatever the
// outcome. Otherwise a failure would lose the safes collected so far.
int add_safe(OwnedSafes *safes, BagList *bags, int nid, int iter, const char *pass, KRVN_LIB_CTX *ctx,
             const char *propq) {
  SafeList *list = safes->release();
  const int ok = PKCS12_add_safe_ex(&list, bags, nid, iter, pass, ctx, propq);
  safes->reset(list);
  return ok;
}

}  // namespace

extern "C" {

// Passes no name and no identifier, so both come from the certificate if it has them. With a null
// pbags the returned bag belongs to the caller, otherwise to the list.
PKCS12_SAFEBAG *PKCS12_add_cert(KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, X509 *cert) {
  return add_cert_bag(pbags, cert, nullptr, -1, nullptr, 0);
}

// Converts the key to PKCS#8, adds the usage if it is not 0, and wraps it in a bag: plain when
// key_nid is -1, else encrypted under pass. Ownership of the returned bag is as for
// PKCS12_add_cert.
PKCS12_SAFEBAG *PKCS12_add_key_ex(KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, EVP_PKEY *key, int key_usage, int iter,
                                  int key_nid, const char *pass, KRVN_LIB_CTX *ctx, const char *propq) {
  krvn::Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> p8(EVP_PKEY2PKCS8(key));
  if (!p8) return nullptr;
  if (key_usage != 0 && PKCS8_add_keyusage(p8.get(), key_usage) == 0) return nullptr;
  krvn::Owned<PKCS12_SAFEBAG, PKCS12_SAFEBAG_free> bag;
  if (key_nid == -1) {
    bag.reset(PKCS12_SAFEBAG_create0_p8inf(p8.get()));
    // The plain bag takes over the PKCS#8 record, but only once it exists; on failure p8 still
    // frees it. The encrypting branch merely reads the record, so p8 keeps it there.
    if (bag) (void)p8.release();
  } else {
    bag.reset(PKCS12_SAFEBAG_create_pkcs8_encrypt_ex(key_nid, pass, -1, nullptr, 0, iter, p8.get(), ctx, propq));
  }
  if (!bag || add_bag(pbags, bag.get()) == 0) return nullptr;
  return bag.release();
}

PKCS12_SAFEBAG *PKCS12_add_key(KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, EVP_PKEY *key, int key_usage, int iter,
                               int key_nid, const char *pass) {
  return PKCS12_add_key_ex(pbags, key, key_usage, iter, key_nid, pass, nullptr, nullptr);
}

PKCS12_SAFEBAG *PKCS12_add_secret(KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, int nid_type,
                                  const unsigned char *value, int len) {
  krvn::Owned<PKCS12_SAFEBAG, PKCS12_SAFEBAG_free> bag(
      PKCS12_SAFEBAG_create_secret(nid_type, V_ASN1_OCTET_STRING, value, len));
  if (!bag || add_bag(pbags, bag.get()) == 0) return nullptr;
  return bag.release();
}

// Packs the bags into one safe and appends it to *psafes, creating the list if it is null.
// nid_safe selects the form: -1 for plain data, 0 for the default below, any other value as the
// encryption algorithm. The bags stay with the caller.
int PKCS12_add_safe_ex(KORVANE_STACK_OF(PKCS7) **psafes, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, int nid_safe,
                       int iter, const char *pass, KRVN_LIB_CTX *ctx, const char *propq) {
  // This default differs from that of PKCS12_create_ex2, which turns 0 into AES-256-CBC before it
  // calls here.
  if (nid_safe == 0) nid_safe = p12::kNidPbeSha1Rc2_40;
  krvn::Owned<PKCS7, PKCS7_free> safe(
      nid_safe == -1 ? PKCS12_pack_p7data(bags)
                     : PKCS12_pack_p7encdata_ex(nid_safe, pass, -1, nullptr, 0, iter, bags, ctx, propq));
  if (!safe) return 0;
  // As in add_bag, only a list made by this call is removed when the push fails.
  const bool made = *psafes == nullptr;
  if (made && (*psafes = sk_PKCS7_new_null()) == nullptr) return 0;
  if (sk_PKCS7_push(*psafes, safe.get()) == 0) {
    if (made) {
      sk_PKCS7_free(*psafes);
      *psafes = nullptr;
    }
    return 0;
  }
  (void)safe.release();
  return 1;
}

int PKCS12_add_safe(KORVANE_STACK_OF(PKCS7) **psafes, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, int safe_nid,
                    int iter, const char *pass) {
  return PKCS12_add_safe_ex(psafes, bags, safe_nid, iter, pass, nullptr, nullptr);
}

// Wraps a finished list of safes in a new container without a MAC. Zero or a negative nid_p7 means
// data, the one type PKCS12_init_ex accepts. The safes are encoded and stay with the caller.
PKCS12 *PKCS12_add_safes_ex(KORVANE_STACK_OF(PKCS7) *safes, int nid_p7, KRVN_LIB_CTX *ctx, const char *propq) {
  krvn::Owned<PKCS12, PKCS12_free> p12(PKCS12_init_ex(nid_p7 <= 0 ? p12::kNidPkcs7Data : nid_p7, ctx, propq));
  if (!p12 || PKCS12_pack_authsafes(p12.get(), safes) == 0) return nullptr;
  return p12.release();
}

PKCS12 *PKCS12_add_safes(KORVANE_STACK_OF(PKCS7) *safes, int nid_p7) {
  return PKCS12_add_safes_ex(safes, nid_p7, nullptr, nullptr);
}

// Builds a whole file: certificates go into a first safe, the key into a second, both into the
// container, and the MAC is added last. For nid_key and nid_cert, 0 means AES-256-CBC and -1 no
// encryption. At least one of pkey, cert and ca must be given. Owned handles free the partial work
// on each early return.
PKCS12 *PKCS12_create_ex2(const char *pass, const char *name, EVP_PKEY *pkey, X509 *cert,
                          KORVANE_STACK_OF(X509) *ca, int nid_key, int nid_cert, int iter, int mac_iter, int keytype,
                          KRVN_LIB_CTX *ctx, const char *propq, PKCS12_create_cb *cb, void *cbarg) {
  if (iter == 0) iter = PKCS12_DEFAULT_ITER;
  if (mac_iter == 0) mac_iter = PKCS12_DEFAULT_ITER;
  KRVN_RAISE_RETURN_IF(pkey == nullptr && cert == nullptr && ca == nullptr, ERR_LIB_PKCS12,
                       PKCS12_R_INVALID_NULL_ARGUMENT, nullptr);
  unsigned char keyid[EVP_MAX_MD_SIZE];
  unsigned int keyidlen = 0;
  // Key and certificate must match. The SHA-1 digest of the certificate's DER form then becomes
  // the local key identifier that lets a reader pair the two bags.
  if (pkey != nullptr && cert != nullptr) {
    if (X509_check_private_key(cert, pkey) == 0) return nullptr;
    unsigned char *der = nullptr;
    const int len = i2d_X509(cert, &der);
    if (len <= 0) return nullptr;
    krvn::Owned<EVP_MD, EVP_MD_free> sha1(EVP_MD_fetch(ctx, "SHA1", propq));
    const int ok = sha1 ? EVP_Digest(der, static_cast<size_t>(len), keyid, &keyidlen, sha1.get(), nullptr) : 0;
    KRVN_free(der);
    if (ok == 0 || keyidlen != kSha1Len) return nullptr;
  }
  // Null unless both key and certificate were given; add_cert_bag then falls back to the
  // identifier stored in the certificate.
  unsigned char *lkid = keyidlen != 0 ? keyid : nullptr;
  OwnedBags bags;
  OwnedSafes safes;
  if (cert != nullptr) {
    PKCS12_SAFEBAG *bag = add_cert_bag(bags.out(), cert, name, -1, lkid, static_cast<int>(keyidlen));
    if (bag == nullptr || run_callback(cb, cbarg, bags.get(), bag) == 0) return nullptr;
  }
  // Chain certificates get neither name nor lkid, as these belong to the main certificate; their
  // own alias and identifier still apply.
  for (int i = 0; i < sk_X509_num(ca); ++i) {
    BagList *list = bags.release();
    PKCS12_SAFEBAG *bag = PKCS12_add_cert(&list, sk_X509_value(ca, i));
    bags.reset(list);
    if (bag == nullptr || run_callback(cb, cbarg, bags.get(), bag) == 0) return nullptr;
  }
  // bags is null when no certificate was added, and then no certificate safe is written.
  if (bags && add_safe(&safes, bags.get(), nid_cert == 0 ? p12::kNidAes256Cbc : nid_cert, iter, pass, ctx,
                       propq) == 0)
    return nullptr;
  // The safe holds its own encoding, so the bags can go, and the handle is empty for the key.
  bags.reset();
  if (pkey != nullptr) {
    BagList *list = nullptr;
    PKCS12_SAFEBAG *bag =
        PKCS12_add_key_ex(&list, pkey, keytype, iter, nid_key == 0 ? p12::kNidAes256Cbc : nid_key, pass, ctx, propq);
    // The list is taken back before bag is checked, so the key bag has an owner if a later step
    // fails.
    bags.reset(list);
    // The attributes are added while the bag is already in the list, and before the callback,
    // which therefore sees the finished bag. The callback must stay last, as it may free the bag.
    if (bag == nullptr || copy_key_attr(bag, pkey, p12::kNidCspName) == 0 ||
        copy_key_attr(bag, pkey, p12::kNidLocalKeySet) == 0 ||
        (name != nullptr && PKCS12_add_friendlyname_utf8(bag, name, -1) == 0) ||
        (lkid != nullptr && PKCS12_add_localkeyid(bag, lkid, static_cast<int>(keyidlen)) == 0) ||
        run_callback(cb, cbarg, bags.get(), bag) == 0)
      return nullptr;
    // The callback may have dropped the only bag, and then no safe is written. The safe itself is
    // plain (-1) because the key bag carries its own encryption, so the count of 0 and the null
    // password go unused.
    if (sk_PKCS12_SAFEBAG_num(bags.get()) > 0 &&
        add_safe(&safes, bags.get(), -1, 0, nullptr, nullptr, nullptr) == 0)
      return nullptr;
    bags.reset();
  }
  krvn::Owned<PKCS12, PKCS12_free> p12(PKCS12_init_ex(p12::kNidPkcs7Data, ctx, propq));
  if (!p12 || PKCS12_pack_authsafes(p12.get(), safes.get()) == 0) return nullptr;
  safes.reset();
  // The MAC is computed over the packed safes, so it has to follow PKCS12_pack_authsafes. A
  // mac_iter of -1 leaves the file without one, while 0 was turned into the default count above.
  if (mac_iter != -1 && PKCS12_set_mac(p12.get(), pass, -1, nullptr, 0, mac_iter, nullptr) == 0) return nullptr;
  return p12.release();
}

PKCS12 *PKCS12_create_ex(const char *pass, const char *name, EVP_PKEY *pkey, X509 *cert,
                         KORVANE_STACK_OF(X509) *ca, int nid_key, int nid_cert, int iter, int mac_iter, int keytype,
                         KRVN_LIB_CTX *ctx, const char *propq) {
  return PKCS12_create_ex2(pass, name, pkey, cert, ca, nid_key, nid_cert, iter, mac_iter, keytype, ctx, propq,
                           nullptr, nullptr);
}

PKCS12 *PKCS12_create(const char *pass, const char *name, EVP_PKEY *pkey, X509 *cert, KORVANE_STACK_OF(X509) *ca,
                      int nid_key, int nid_cert, int iter, int mac_iter, int keytype) {
  return PKCS12_create_ex2(pass, name, pkey, cert, ca, nid_key, nid_cert, iter, mac_iter, keytype, nullptr, nullptr,
                           nullptr, nullptr);
}

}  // extern "C"
