// Signing-certificate identifiers built from certificates, the two
// attribute values made of them, and the check that a verified chain
// starts with the certificate they name.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/ess.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/ess.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// Builds identifiers that tie a signature to certificates by digest and, if asked, by issuer and
// serial, and later matches such identifiers against a chain. One template builds both attribute
// versions, with V1 and V2 supplying the types and calls that differ. The builder puts the
// signer's identifier first, and the check depends on that position. Failures queue an error and
// return null, false or a value below 1, and a half-built object is freed by the function that
// allocated it.
constexpr int kEssLib = ERR_LIB_ESS | ERR_RFLAG_COMMON;
// The largest digest output.
constexpr unsigned kMaxDigest = 64;
// The longest digest name a version 2 identifier is looked up by.
constexpr int kMaxDigestName = 50;

// The digest covers the whole encoded certificate. Its output must fit kMaxDigest bytes, and only
// the len bytes written are stored, 20 for SHA-1.
bool set_hash(ASN1_OCTET_STRING *hash, const EVP_MD *md, const X509 *cert) {
  unsigned char buf[kMaxDigest];
  unsigned int len = 0;
  if (X509_fingerprint(cert, md, buf, &len) == 0) KRVN_RAISE_RETURN(ERR_LIB_ESS, ERR_R_X509_LIB, false);
  if (ASN1_OCTET_STRING_set(hash, buf, static_cast<int>(len)) == 0)
    KRVN_RAISE_RETURN(ERR_LIB_ESS, ERR_R_ASN1_LIB, false);
  return true;
}

// The certificate's issuer as the one directory name of the record, and
// its serial; name_reason reports a failed copy of the name.
bool add_issuer_serial(ESS_ISSUER_SERIAL **slot, const X509 *cert, int name_reason) {
  // The record hangs from the caller's identifier as soon as it exists, so the failure paths below
  // leave it for the caller to free.
  if (*slot == nullptr) *slot = ESS_ISSUER_SERIAL_new();
  if (*slot == nullptr) KRVN_RAISE_RETURN(ERR_LIB_ESS, kEssLib, false);
  GENERAL_NAME *name = GENERAL_NAME_new();
  if (name == nullptr) KRVN_RAISE_RETURN(ERR_LIB_ESS, ERR_R_ASN1_LIB, false);
  name->type = GEN_DIRNAME;
  name->d.dirn = X509_NAME_dup(X509_get0_issuer_name(cert));
  if (name->d.dirn == nullptr) {
    GENERAL_NAME_free(name);
    KRVN_RAISE_RETURN(ERR_LIB_ESS, name_reason, false);
  }
  // The stack owns the name only once the push succeeds; until then each failure has to free it
  // here.
  if (sk_GENERAL_NAME_push((*slot)->issuer, name) == 0) {
    GENERAL_NAME_free(name);
    KRVN_RAISE_RETURN(ERR_LIB_ESS, ERR_R_CRYPTO_LIB, false);
  }
  ASN1_INTEGER_free((*slot)->serial);
  (*slot)->serial = ASN1_INTEGER_dup(X509_get0_serial_number(cert));
  if ((*slot)->serial == nullptr) KRVN_RAISE_RETURN(ERR_LIB_ESS, ERR_R_ASN1_LIB, false);
  return true;
}

// What the two attribute builders differ in.
struct V1 {
  using Attr = ESS_SIGNING_CERT;
  using Id = ESS_CERT_ID;
  static Attr *new_attr() { return ESS_SIGNING_CERT_new(); }
  static void free_attr(Attr *a) { ESS_SIGNING_CERT_free(a); }
  // The digest is ignored because ESS_CERT_ID_new_init is fixed to SHA-1.
  static Id *new_id(const EVP_MD *, const X509 *cert, int with_is) { return ESS_CERT_ID_new_init(cert, with_is); }
  static void free_id(Id *id) { ESS_CERT_ID_free(id); }
  static int push(Attr *a, Id *id) { return sk_ESS_CERT_ID_push(a->cert_ids, id); }
  // Not having the signer's own identifier in the list is this
  // version's own failure; any later one is the list's.
  static constexpr int kSignerPushReason = kEssLib;
};

// The templates reach these members by name, so V1 and V2 must keep the same set.
struct V2 {
  using Attr = ESS_SIGNING_CERT_V2;
  using Id = ESS_CERT_ID_V2;
  static Attr *new_attr() { return ESS_SIGNING_CERT_V2_new(); }
  static void free_attr(Attr *a) { ESS_SIGNING_CERT_V2_free(a); }
  static Id *new_id(const EVP_MD *md, const X509 *cert, int with_is) {
    return ESS_CERT_ID_V2_new_init(md, cert, with_is);
  }
  static void free_id(Id *id) { ESS_CERT_ID_V2_free(id); }
  static int push(Attr *a, Id *id) { return sk_ESS_CERT_ID_V2_push(a->cert_ids, id); }
  static constexpr int kSignerPushReason = ERR_R_CRYPTO_LIB;
};

template <class V>
bool append_id(typename V::Attr *attr, const EVP_MD *md, const X509 *cert, int with_is, int push_reason) {
  typename V::Id *id = V::new_id(md, cert, with_is);
  if (id == nullptr) KRVN_RAISE_RETURN(ERR_LIB_ESS, kEssLib, false);
  // A failed push leaves the identifier with this function, which must free it; after a successful
  // one it belongs to the attribute.
  if (V::push(attr, id) == 0) {
    V::free_id(id);
    KRVN_RAISE_RETURN(ERR_LIB_ESS, push_reason, false);
  }
  return true;
}

// Signer first, then certs in their order: two extra certificates give identifiers 0, 1 and 2.
// set_issuer_serial governs the signer's alone; the others carry issuer and serial regardless.
template <class V>
typename V::Attr *signing_cert_new(const EVP_MD *md, const X509 *signcert, const KORVANE_STACK_OF(X509) *certs,
                                   int set_issuer_serial) {
  typename V::Attr *attr = V::new_attr();
  if (attr == nullptr) KRVN_RAISE_RETURN(ERR_LIB_ESS, kEssLib, nullptr);
  bool ok = true;
  if (attr->cert_ids == nullptr) {
    attr->cert_ids = reinterpret_cast<decltype(attr->cert_ids)>(KORVANE_sk_new_null());
    if (attr->cert_ids == nullptr) {
      ERR_raise(ERR_LIB_ESS, ERR_R_CRYPTO_LIB);
      ok = false;
    }
  }
  ok = ok && append_id<V>(attr, md, signcert, set_issuer_serial, V::kSignerPushReason);
  for (int i = 0; ok && i < sk_X509_num(certs); ++i)
    ok = append_id<V>(attr, md, sk_X509_value(certs, i), 1, ERR_R_CRYPTO_LIB);
  if (ok) return attr;
  V::free_attr(attr);
  return nullptr;
}

// The identifier's digest, fetched by name and else from the legacy
// table; null with "ess digest alg unknown". *fetched is the caller's to
// free.
const EVP_MD *identifier_digest(const ESS_CERT_ID_V2 *cid_v2, EVP_MD **fetched) {
  // This default stands for a version 1 identifier, for which the caller passes null.
  char name[kMaxDigestName + 1] = "SHA1";
  if (cid_v2 != nullptr) {
    const ASN1_OBJECT *alg = cid_v2->hash_alg != nullptr ? cid_v2->hash_alg->algorithm : nullptr;
    const int nid = alg != nullptr ? OBJ_obj2nid(alg) : NID_undef;
    // No algorithm means SHA256, matching what ESS_CERT_ID_V2_new_init omits. A known one gives
    // its short name, and an unknown one falls through to its dotted number.
    const char *sn = alg == nullptr ? "SHA256" : nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
    if (sn != nullptr) {
      std::strncpy(name, sn, kMaxDigestName);
      name[kMaxDigestName] = '\0';
    } else {
      OBJ_obj2txt(name, sizeof name, alg, 1);
    }
  }
  // The fetch may fail and queue errors although the legacy table knows the name. The mark lets
  // success drop them, while total failure keeps them beneath the final reason.
  ERR_set_mark();
  *fetched = EVP_MD_fetch(nullptr, name, nullptr);
  const EVP_MD *md = *fetched != nullptr ? *fetched : EVP_get_digestbyname(name);
  if (md == nullptr) {
    ERR_clear_last_mark();
    KRVN_RAISE_RETURN(ERR_LIB_ESS, ESS_R_ESS_DIGEST_ALG_UNKNOWN, nullptr);
  }
  ERR_pop_to_mark();
  return md;
}

bool issuer_serial_names(const ESS_ISSUER_SERIAL *is, const X509 *cert) {
  // The field is optional; without it the digest alone decides.
  if (is == nullptr) return true;
  // Only a single directory name can match, so an issuer list of none or two is refused.
  if (sk_GENERAL_NAME_num(is->issuer) != 1) return false;
  const GENERAL_NAME *name = sk_GENERAL_NAME_value(is->issuer, 0);
  return name->type == GEN_DIRNAME && X509_NAME_compare(name->d.dirn, X509_get0_issuer_name(cert)) == 0 &&
         ASN1_INTEGER_cmp(is->serial, X509_get0_serial_number(cert)) == 0;
}

// 1 + the chain index of the certificate the identifier at position index
// names, 0 when none does, -1 on failure. The signer's identifier comes
// first and names the chain's first certificate; no other one may.
int find(const ESS_CERT_ID *cid, const ESS_CERT_ID_V2 *cid_v2, int index, const KORVANE_STACK_OF(X509) *chain) {
  KRVN_RAISE_RETURN_IF(cid == nullptr && cid_v2 == nullptr, ERR_LIB_ESS, ERR_R_PASSED_INVALID_ARGUMENT, -1);
  const ASN1_OCTET_STRING *hash = cid != nullptr ? cid->hash : cid_v2->hash;
  const ESS_ISSUER_SERIAL *is = cid != nullptr ? cid->issuer_serial : cid_v2->issuer_serial;
  EVP_MD *fetched = nullptr;
  const EVP_MD *md = identifier_digest(cid != nullptr ? nullptr : cid_v2, &fetched);
  if (md == nullptr) return -1;
  int ret = 0;
  bool done = false;
  for (int i = 0; !done && i < sk_X509_num(chain); ++i) {
    const X509 *cert = sk_X509_value(chain, i);
    unsigned char buf[kMaxDigest];
    unsigned int len = 0;
    // Output length depends on the digest and not on the certificate, so a mismatch ends the
    // search: a 20-byte hash under SHA256 (32 bytes) returns -1. The test also keeps memcmp within
    // the stored hash.
    if (X509_fingerprint(cert, md, buf, &len) == 0 || static_cast<int>(len) != ASN1_STRING_length(hash)) {
      ERR_raise(ERR_LIB_ESS, ESS_R_ESS_CERT_DIGEST_ERROR);
      ret = -1;
      done = true;
    } else if (std::memcmp(buf, ASN1_STRING_get0_data(hash), len) == 0 && issuer_serial_names(is, cert)) {
      done = true;
      // Both indexes must be zero or both nonzero. Identifier 1 matching chain index 2 returns 3;
      // identifier 1 matching index 0, or identifier 0 matching index 2, is a wrong order.
      if ((i == 0) == (index == 0)) {
        ret = i + 1;
      } else {
        ERR_raise(ERR_LIB_ESS, ESS_R_ESS_CERT_ID_WRONG_ORDER);
        ret = -1;
      }
    }
  }
  if (!done) ERR_raise(ERR_LIB_ESS, ESS_R_ESS_CERT_ID_NOT_FOUND);
  // md may point to this fetched digest, so it is released only after the last fingerprint.
  EVP_MD_free(fetched);
  return ret;
}

}  // namespace

extern "C" {

ESS_CERT_ID *ESS_CERT_ID_new_init(const X509 *cert, int set_issuer_serial) {
  ESS_CERT_ID *cid = ESS_CERT_ID_new();
  if (cid == nullptr) KRVN_RAISE_RETURN(ERR_LIB_ESS, kEssLib, nullptr);
  if (set_hash(cid->hash, EVP_sha1(), cert) &&
      (set_issuer_serial == 0 || add_issuer_serial(&cid->issuer_serial, cert, ERR_R_X509_LIB)))
    return cid;
  ESS_CERT_ID_free(cid);
  return nullptr;
}

ESS_CERT_ID_V2 *ESS_CERT_ID_V2_new_init(const EVP_MD *hash_alg, const X509 *cert, int set_issuer_serial) {
  ESS_CERT_ID_V2 *cid = ESS_CERT_ID_V2_new();
  if (cid == nullptr) KRVN_RAISE_RETURN(ERR_LIB_ESS, kEssLib, nullptr);
  bool ok = true;
  // SHA-256 is the identifier's default and is left unnamed.
  if (EVP_MD_is_a(hash_alg, "SHA256") == 0) {
    cid->hash_alg = X509_ALGOR_new();
    if (cid->hash_alg == nullptr) {
      ERR_raise(ERR_LIB_ESS, ERR_R_ASN1_LIB);
      ok = false;
    } else {
      X509_ALGOR_set_md(cid->hash_alg, hash_alg);
    }
  }
  // Testing ok first skips the hash when the algorithm record could not be allocated.
  if (ok && set_hash(cid->hash, hash_alg, cert) &&
      (set_issuer_serial == 0 || add_issuer_serial(&cid->issuer_serial, cert, ERR_R_ASN1_LIB)))
    return cid;
  ESS_CERT_ID_V2_free(cid);
  return nullptr;
}

ESS_SIGNING_CERT *KRVN_ESS_signing_cert_new_init(const X509 *signcert, const KORVANE_STACK_OF(X509) *certs,
                                                 int set_issuer_serial) {
  // Null is enough for the digest, since V1::new_id never reads it.
  return signing_cert_new<V1>(nullptr, signcert, certs, set_issuer_serial);
}

ESS_SIGNING_CERT_V2 *KRVN_ESS_signing_cert_v2_new_init(const EVP_MD *hash_alg, const X509 *signcert,
                                                       const KORVANE_STACK_OF(X509) *certs, int set_issuer_serial) {
  return signing_cert_new<V2>(hash_alg, signcert, certs, set_issuer_serial);
}

// Returns 1 when every identifier present is matched, 0 when one is not found and -1 on other
// failures. If both attributes are given, both must pass; if neither is given and none is
// required, the result is 1.
int KRVN_ESS_check_signing_certs(const ESS_SIGNING_CERT *ss, const ESS_SIGNING_CERT_V2 *ssv2,
                                 const KORVANE_STACK_OF(X509) *chain, int require_signing_cert) {
  // -1 marks an absent attribute, which skips its loop, whereas 0 is a present but empty list and
  // is an error.
  const int n_v1 = ss != nullptr ? sk_ESS_CERT_ID_num(ss->cert_ids) : -1;
  const int n_v2 = ssv2 != nullptr ? sk_ESS_CERT_ID_V2_num(ssv2->cert_ids) : -1;
  KRVN_RAISE_RETURN_IF(require_signing_cert != 0 && n_v1 == -1 && n_v2 == -1, ERR_LIB_ESS,
                       ESS_R_MISSING_SIGNING_CERTIFICATE_ATTRIBUTE, -1);
  KRVN_RAISE_RETURN_IF(n_v1 == 0 || n_v2 == 0, ERR_LIB_ESS, ESS_R_EMPTY_ESS_CERT_ID_LIST, -1);
  for (int i = 0; i < n_v1; ++i) {
    const int r = find(sk_ESS_CERT_ID_value(ss->cert_ids, i), nullptr, i, chain);
    if (r <= 0) return r;
  }
  for (int i = 0; i < n_v2; ++i) {
    const int r = find(nullptr, sk_ESS_CERT_ID_V2_value(ssv2->cert_ids, i), i, chain);
    if (r <= 0) return r;
  }
  return 1;
}

}  // extern "C"
