// A certificate's extension cache: its extensions decoded once, under the
// certificate's lock, into the fields and flags that the purpose checks,
// chain building and name matching read, with its SHA-1 fingerprint and
// signature information.
#include <cstdint>

#include "include/internal/asn1_digest.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_policy.h"
#include "include/internal/x509_purpose.h"
#include "include/internal/x509v3_value.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidNetscapeCertType = 71;
constexpr int kNidSubjectKeyIdentifier = 82;
constexpr int kNidKeyUsage = 83;
constexpr int kNidSubjectAltName = 85;
constexpr int kNidIssuerAltName = 86;
constexpr int kNidBasicConstraints = 87;
constexpr int kNidAuthorityKeyIdentifier = 90;
constexpr int kNidCrlDistributionPoints = 103;
constexpr int kNidExtKeyUsage = 126;
constexpr int kNidIpAddrBlock = 290;
constexpr int kNidAutonomousSysNum = 291;
constexpr int kNidProxyCertInfo = 663;
constexpr int kNidNameConstraints = 666;
constexpr int kNidFreshestCrl = 857;
// Every reason of a distribution point: bits 0-6 and 15 of the flags.
constexpr int kAllReasons = 0x807F;

struct XkuBit {
  int nid;
  uint32_t bit;
};
constexpr XkuBit kXkuBits[] = {
    {129, XKU_SSL_SERVER}, {130, XKU_SSL_CLIENT}, {132, XKU_SMIME}, {131, XKU_CODE_SIGN},
    {137, XKU_SGC},        {139, XKU_SGC},        {180, XKU_OCSP_SIGN}, {133, XKU_TIMESTAMP},
    {297, XKU_DVCS},       {910, XKU_ANYEKU},
};

// Sorted: searched by bisection.
constexpr int kSupportedCritical[] = {71, 83, 85, 87, 89, 103, 126, 290, 291, 369, 401, 663, 666, 747, 748};

bool supported_nid(int nid) {
  int lo = 0, hi = static_cast<int>(sizeof kSupportedCritical / sizeof kSupportedCritical[0]);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (kSupportedCritical[mid] == nid) return true;
    if (kSupportedCritical[mid] < nid)
      lo = mid + 1;
    else
      hi = mid;
  }
  return false;
}

void fingerprint(X509 *x) {
  EVP_MD *sha1 = EVP_MD_fetch(x->libctx, "SHA1", x->propq);
  const bool ok = sha1 != nullptr &&
                  krvn_asn1_item_digest_ex(X509_it(), sha1, x, x->sha1_hash, nullptr, x->libctx, x->propq) != 0;
  EVP_MD_free(sha1);
  if (!ok) x->ex_flags |= EXFLAG_NO_FINGERPRINT;
}

// The value of the one extension with nid through its registered method.
// An extension that is present but does not decode, or occurs twice, makes
// the certificate invalid; one whose method is not registered (a kind
// whose decoder is not part of this build) leaves its field null.
void *decoded(X509 *x, int nid, int *crit = nullptr) {
  int c = -1;
  void *v = X509_get_ext_decoded(x, nid, &c, nullptr);
  if (crit != nullptr) *crit = c;
  if (v == nullptr && c != -1 && (c == -2 || X509V3_EXT_get_nid(nid) != nullptr))
    x->ex_flags |= EXFLAG_INVALID;
  return v;
}

void free_decoded(int nid, void *value) {
  if (const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(nid); m != nullptr) krvn_v3_free_value(m, value);
}

uint32_t two_bytes(const ASN1_BIT_STRING *bits) {
  const int n = ASN1_STRING_length(bits);
  const unsigned char *d = ASN1_STRING_get0_data(bits);
  uint32_t v = n > 0 ? d[0] : 0;
  if (n > 1) v |= static_cast<uint32_t>(d[1]) << 8;
  return v;
}

void cache_basic_constraints(X509 *x) {
  x->ex_pathlen = -1;
  auto *bc = static_cast<BASIC_CONSTRAINTS *>(decoded(x, kNidBasicConstraints));
  if (bc == nullptr) return;
  if (bc->ca) x->ex_flags |= EXFLAG_CA;
  if (bc->pathlen != nullptr) {
    if (ASN1_STRING_type(bc->pathlen) == V_ASN1_NEG_INTEGER) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_NEGATIVE_PATHLEN);
      x->ex_flags |= EXFLAG_INVALID;
    } else {
      x->ex_pathlen = static_cast<int32_t>(ASN1_INTEGER_get(bc->pathlen));
    }
  }
  BASIC_CONSTRAINTS_free(bc);
  x->ex_flags |= EXFLAG_BCONS;
}

// A proxy certificate may be no CA and carry no alternative names.
void cache_proxy(X509 *x) {
  if (X509_find_ext_by_nid(x, kNidProxyCertInfo, -1) < 0) return;
  if ((x->ex_flags & EXFLAG_CA) != 0 || X509_find_ext_by_nid(x, kNidSubjectAltName, -1) >= 0 ||
      X509_find_ext_by_nid(x, kNidIssuerAltName, -1) >= 0)
    x->ex_flags |= EXFLAG_INVALID;
  x->ex_pcpathlen = -1;
  if (auto *pci = static_cast<PROXY_CERT_INFO_EXTENSION *>(decoded(x, kNidProxyCertInfo)); pci != nullptr) {
    if (pci->pcPathLengthConstraint != nullptr)
      x->ex_pcpathlen = static_cast<int32_t>(ASN1_INTEGER_get(pci->pcPathLengthConstraint));
    PROXY_CERT_INFO_EXTENSION_free(pci);
  }
  x->ex_flags |= EXFLAG_PROXY;
}

void cache_usages(X509 *x) {
  if (auto *ku = static_cast<ASN1_BIT_STRING *>(decoded(x, kNidKeyUsage)); ku != nullptr) {
    x->ex_kusage = two_bytes(ku);
    x->ex_flags |= EXFLAG_KUSAGE;
    ASN1_BIT_STRING_free(ku);
    if (x->ex_kusage == 0) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_EMPTY_KEY_USAGE);
      x->ex_flags |= EXFLAG_INVALID;
    }
  }
  x->ex_xkusage = 0;
  if (auto *eku = static_cast<EXTENDED_KEY_USAGE *>(decoded(x, kNidExtKeyUsage)); eku != nullptr) {
    x->ex_flags |= EXFLAG_XKUSAGE;
    for (int i = 0; i < sk_ASN1_OBJECT_num(eku); ++i) {
      const int nid = OBJ_obj2nid(sk_ASN1_OBJECT_value(eku, i));
      for (const XkuBit &b : kXkuBits)
        if (b.nid == nid) x->ex_xkusage |= b.bit;
    }
    EXTENDED_KEY_USAGE_free(eku);
  }
  if (auto *ns = static_cast<ASN1_BIT_STRING *>(decoded(x, kNidNetscapeCertType)); ns != nullptr) {
    x->ex_nscert = ASN1_STRING_length(ns) > 0 ? ASN1_STRING_get0_data(ns)[0] : 0;
    x->ex_flags |= EXFLAG_NSCERT;
    ASN1_BIT_STRING_free(ns);
  }
}

void cache_self_issued(X509 *x) {
  if (X509_NAME_compare(X509_get0_subject_name(x), X509_get0_issuer_name(x)) != 0) return;
  x->ex_flags |= EXFLAG_SI;
  if (X509_check_akid(x, x->akid) == X509_V_OK &&
      krvn_x509_sigalg_fits_key(X509_get0_public_key(x), x) == X509_V_OK)
    x->ex_flags |= EXFLAG_SS;
}

// The first directory name among a point's list issuers, or null.
const X509_NAME *first_dirname(const GENERAL_NAMES *names) {
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME *gen = sk_GENERAL_NAME_value(names, i);
    if (gen->type == GEN_DIRNAME) return gen->d.directoryName;
  }
  return nullptr;
}

// Each point's reason bits, and a name relative to the list issuer made
// whole, so revocation checking compares full names only.
void cache_crldp(X509 *x) {
  x->crldp = static_cast<stack_st_DIST_POINT *>(decoded(x, kNidCrlDistributionPoints));
  for (int i = 0; i < sk_DIST_POINT_num(x->crldp); ++i) {
    DIST_POINT *dp = sk_DIST_POINT_value(x->crldp, i);
    if (dp->distpoint == nullptr && sk_GENERAL_NAME_num(dp->CRLissuer) <= 0) {
      ERR_raise(ERR_LIB_X509, X509_R_INVALID_DISTPOINT);
      x->ex_flags |= EXFLAG_INVALID;
      return;
    }
    dp->dp_reasons = dp->reasons != nullptr ? static_cast<int>(two_bytes(dp->reasons) & kAllReasons) : kAllReasons;
    if (dp->distpoint == nullptr || dp->distpoint->type != KRVN_DPN_RELATIVENAME) continue;
    const X509_NAME *iname = first_dirname(dp->CRLissuer);
    if (iname == nullptr) iname = X509_get0_issuer_name(x);
    if (DIST_POINT_set_dpname(dp->distpoint, iname) == 0) return;
  }
}

void cache_critical(X509 *x) {
  for (int i = 0; i < X509_count_exts(x); ++i) {
    const X509_EXTENSION *ex = X509_ext_at(x, i);
    const int nid = OBJ_obj2nid(X509_EXTENSION_get0_oid(ex));
    if (nid == kNidFreshestCrl) x->ex_flags |= EXFLAG_FRESHEST;
    if (!X509_EXTENSION_is_critical(ex)) continue;
    if (nid == NID_undef || !supported_nid(nid)) {
      x->ex_flags |= EXFLAG_CRITICAL;
      break;
    }
    if (nid == kNidBasicConstraints) x->ex_flags |= EXFLAG_BCONS_CRITICAL;
    if (nid == kNidAuthorityKeyIdentifier) x->ex_flags |= EXFLAG_AKID_CRITICAL;
    if (nid == kNidSubjectKeyIdentifier) x->ex_flags |= EXFLAG_SKID_CRITICAL;
    if (nid == kNidSubjectAltName) x->ex_flags |= EXFLAG_SAN_CRITICAL;
  }
}

void fill(X509 *x) {
  fingerprint(x);
  const long version = X509_get_version(x);
  if (version == 0) x->ex_flags |= EXFLAG_V1;
  // An X.509 certificate is version 1, 2 or 3 (0..2): any other value is
  // no certificate this code understands, though it still decodes (stored
  // files and printers may hold one), so it can never verify.
  if (version < 0 || version > 2) x->ex_flags |= EXFLAG_INVALID;
  cache_basic_constraints(x);
  cache_proxy(x);
  cache_usages(x);
  x->skid = static_cast<ASN1_OCTET_STRING *>(decoded(x, kNidSubjectKeyIdentifier));
  x->akid = static_cast<AUTHORITY_KEYID *>(decoded(x, kNidAuthorityKeyIdentifier));
  cache_self_issued(x);
  x->altname = static_cast<GENERAL_NAMES *>(decoded(x, kNidSubjectAltName));
  x->nc = static_cast<NAME_CONSTRAINTS *>(decoded(x, kNidNameConstraints));
  cache_crldp(x);
  // The address blocks and AS identifiers come from the decoders their
  // own code registers; without them these fields stay null.
  x->rfc3779_addr = static_cast<stack_st_IPAddressFamily *>(decoded(x, kNidIpAddrBlock));
  x->rfc3779_asid = static_cast<ASIdentifiers_st *>(decoded(x, kNidAutonomousSysNum));
  cache_critical(x);
  if ((x->siginf.flags & X509_SIG_INFO_VALID) == 0) x509_sig_info_init(x);
}

}  // namespace

extern "C" {

int krvn_x509v3_cache_extensions(X509 *x) {
  if (__atomic_load_n(&x->ex_cached, __ATOMIC_ACQUIRE) != 0)
    return (x->ex_flags & EXFLAG_INVALID) == 0 ? 1 : 0;
  if (CRYPTO_THREAD_write_lock(x->lock) == 0) return 0;
  if ((x->ex_flags & EXFLAG_SET) != 0) {
    const bool valid = (x->ex_flags & EXFLAG_INVALID) == 0;
    CRYPTO_THREAD_unlock(x->lock);
    return valid ? 1 : 0;
  }
  ERR_set_mark();
  fill(x);
  x->ex_flags |= EXFLAG_SET;
  __atomic_store_n(&x->ex_cached, 1, __ATOMIC_RELEASE);
  ERR_pop_to_mark();
  const bool invalid = (x->ex_flags & EXFLAG_INVALID) != 0;
  CRYPTO_THREAD_unlock(x->lock);
  if (invalid) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_CERTIFICATE);
    return 0;
  }
  return 1;
}

void krvn_x509v3_release_cache(X509 *x) {
  ASN1_OCTET_STRING_free(x->skid);
  x->skid = nullptr;
  AUTHORITY_KEYID_free(x->akid);
  x->akid = nullptr;
  GENERAL_NAMES_free(x->altname);
  x->altname = nullptr;
  NAME_CONSTRAINTS_free(x->nc);
  x->nc = nullptr;
  free_decoded(kNidCrlDistributionPoints, x->crldp);
  x->crldp = nullptr;
  free_decoded(kNidIpAddrBlock, x->rfc3779_addr);
  x->rfc3779_addr = nullptr;
  free_decoded(kNidAutonomousSysNum, x->rfc3779_asid);
  x->rfc3779_asid = nullptr;
  krvn_policy_cache_free(x->policy_cache);
  x->policy_cache = nullptr;
}

}  // extern "C"

extern "C" int X509_supported_extension(X509_EXTENSION *ex) {
  const int nid = OBJ_obj2nid(X509_EXTENSION_get0_oid(ex));
  return nid != NID_undef && supported_nid(nid) ? 1 : 0;
}
