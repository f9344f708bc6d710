// The revocation-list items: the list with its reference count and codec
// hook, the body that keeps its encoding, the entries; what decoding
// derives from the extensions; the method records and the per-opener
// default one.
#include <atomic>
#include <cstring>

#include "crypto/x509/x509_local.h"
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/asn1_digest.h"
#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "include/internal/x509_crl.h"
#include "include/internal/x509_libctx.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

// Null stands for the built-in method, so that no list is ever made
// without one.
KRVN_GLOBAL(static, const X509_CRL_METHOD *, default_crl_meth, nullptr);

namespace {

// Object-table numbers of the extensions decoding reads.
constexpr int kNidCrlNumber = 88;
// These numbers are compared with what OBJ_obj2nid returns, so they have to agree with the object
// table.
constexpr int kNidAuthorityKeyId = 90;
constexpr int kNidDeltaCrl = 140;
constexpr int kNidCrlReason = 141;
constexpr int kNidIssuingDistPoint = 770;
constexpr int kNidCertificateIssuer = 771;
constexpr int kNidFreshestCrl = 857;

// Reason codes start at 0, so -1 can stand for "no reason given" without being mistaken for one.
constexpr int32_t kReasonNone = -1;

// The extension-lookup answers: absent, or present more than once.
constexpr int kExtAbsent = -1;
// Both answers are negative, which keeps them apart from the criticality values 0 and 1 that share
// the same output.
constexpr int kExtRepeated = -2;

const ASN1_TEMPLATE kRevokedFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_REVOKED, serialNumber, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, X509_REVOKED, revocationDate, ASN1_TIME),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, X509_REVOKED, extensions, X509_EXTENSION),
};

// An entry made here, not decoded from a list, has no reason until a
// list's decoding reads one.
int revoked_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  if (operation == ASN1_OP_NEW_POST) reinterpret_cast<X509_REVOKED *>(*pval)->reason = kReasonNone;
  return 1;
}

// Ties revoked_cb to the entry's item, so the "no reason" value is set whenever the item code
// makes an entry.
const ASN1_AUX kRevokedAux = {nullptr, 0, 0, 0, revoked_cb, 0, nullptr};

// Only the serial number is compared. Entries of an indirect list with the same serial but
// different issuers count as equal here, so a look-up has to check the issuer itself.
int revoked_cmp(const X509_REVOKED *const *a, const X509_REVOKED *const *b) {
  return ASN1_STRING_cmp(&(*a)->serialNumber, &(*b)->serialNumber);
}

int crl_inf_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  auto *info = reinterpret_cast<X509_CRL_INFO *>(*pval);
  // A decoded list is in encoding order; look-ups sort it when they first
  // need it.
  if (operation == ASN1_OP_D2I_POST && info->revoked != nullptr)
    sk_X509_REVOKED_set_cmp_func(info->revoked, revoked_cmp);
  return 1;
}

// The version and the next update may be absent, and so may the entries: a list that revokes
// nothing can have a null stack. The two time rows stay distinct although one is optional, because
// the first is mandatory and comes first.
const ASN1_TEMPLATE kCrlInfoFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, X509_CRL_INFO, version, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_CRL_INFO, sig_alg, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, X509_CRL_INFO, issuer, X509_NAME),
    KRVN_ASN1_TT(0, 0, X509_CRL_INFO, lastUpdate, ASN1_TIME),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, X509_CRL_INFO, nextUpdate, ASN1_TIME),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, X509_CRL_INFO, revoked, X509_REVOKED),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, X509_CRL_INFO, extensions,
                 X509_EXTENSION),
};

// The encoding flag and the offset of enc make the codec keep the bytes it decoded, so a signature
// can be checked over exactly what was signed. Code that changes the body must set enc.modified,
// or the old bytes would be written out again.
const ASN1_AUX kCrlInfoAux = {nullptr, ASN1_AFLG_ENCODING, 0, 0, crl_inf_cb,
                              static_cast<int32_t>(offsetof(X509_CRL_INFO, enc)), nullptr};

// The body is embedded, so the code below can use crl->crl without a null test.
const ASN1_TEMPLATE kCrlFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_CRL, crl, X509_CRL_INFO),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_CRL, sig_alg, X509_ALGOR),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, X509_CRL, signature, ASN1_BIT_STRING),
};

// The flags are 0, so X509_CRL_METHOD_free leaves this constant alone. It has no init or free
// hook; derive and method_free skip null ones.
constexpr X509_CRL_METHOD kBuiltinMethod = {0, nullptr, nullptr, krvn_x509_crl_default_lookup,
                                            krvn_x509_crl_default_verify};

const X509_CRL_METHOD *current_default_method() {
  // The acquire pairs with the release store in X509_CRL_set_default_method, so a task that sees a
  // new method pointer also sees the fields written before it was set.
  const X509_CRL_METHOD *m = std::atomic_ref(KRVN_G(default_crl_meth)).load(std::memory_order_acquire);
  return m != nullptr ? m : &kBuiltinMethod;
}

// The one extension of nid in list, decoded with it. *found: kExtAbsent,
// kExtRepeated, or the extension's criticality (also when decoding fails).
void *decode_ext(const X509_EXTENSIONS *list, int nid, const ASN1_ITEM *it, int *found) {
  *found = kExtAbsent;
  const X509_EXTENSION *hit = nullptr;
  // The loop goes on after a hit so that a second copy is noticed.
  for (int i = 0; i < sk_X509_EXTENSION_num(list); ++i) {
    const X509_EXTENSION *ex = sk_X509_EXTENSION_value(list, i);
    if (OBJ_obj2nid(X509_EXTENSION_get0_oid(ex)) != nid) continue;
    if (hit != nullptr) {
      *found = kExtRepeated;
      // With two copies neither is used, since there is no ground for preferring one.
      return nullptr;
    }
    hit = ex;
  }
  if (hit == nullptr) return nullptr;
  *found = X509_EXTENSION_is_critical(hit) != 0 ? 1 : 0;
  // Without an item the caller learns only presence and criticality, through found.
  if (it == nullptr) return nullptr;
  const ASN1_OCTET_STRING *value = X509_EXTENSION_get0_value(hit);
  const unsigned char *p = ASN1_STRING_get0_data(value);
  // The caller owns the result. A null here with found at 0 or 1 means the extension is there but
  // malformed, which is how callers tell it from an absent one.
  return ASN1_item_d2i(nullptr, &p, ASN1_STRING_length(value), it);
}

// Decodes an INTEGER-valued extension of the list into *slot; a problem
// other than absence marks the list invalid.
void derive_integer(X509_CRL *crl, int nid, ASN1_INTEGER **slot) {
  int found = kExtAbsent;
  *slot = static_cast<ASN1_INTEGER *>(decode_ext(crl->crl.extensions, nid, ASN1_INTEGER_it(), &found));
  // An absent number gives null and kExtAbsent and is no problem. A repeated one (-2) or an
  // undecodable one (0 or 1) also gives null, but marks the list invalid.
  if (*slot == nullptr && found != kExtAbsent) crl->flags |= kCrlInvalid;
}

// The distribution point the list covers, broken down into the flags and
// reasons chain checks read; its relative name is completed against the
// list's issuer. 0 when the name cannot be completed.
int idp_breakdown(X509_CRL *crl, ISSUING_DIST_POINT *idp) {
  crl->idp_flags |= kIdpPresent;
  int restrictions = 0;
  if (idp->onlyuser > 0) {
    ++restrictions;
    crl->idp_flags |= kIdpOnlyUser;
  }
  if (idp->onlyCA > 0) {
    ++restrictions;
    crl->idp_flags |= kIdpOnlyCa;
  }
  if (idp->onlyattr > 0) {
    ++restrictions;
    crl->idp_flags |= kIdpOnlyAttr;
  }
  // The three restrictions exclude one another: onlyuser together with onlyCA counts 2 and makes
  // the point invalid, while one or none is fine.
  if (restrictions > 1) crl->idp_flags |= kIdpInvalid;
  if (idp->indirectCRL > 0) crl->idp_flags |= kIdpIndirect;
  if (idp->onlysomereasons != nullptr) {
    crl->idp_flags |= kIdpReasons;
    const int len = ASN1_STRING_length(idp->onlysomereasons);
    const unsigned char *bits = ASN1_STRING_get0_data(idp->onlysomereasons);
    // The first byte gives the low eight bits and the second the next eight: bytes 0x60 and 0x80
    // make 0x8060 before the mask drops bits that are not reasons. An empty bit string gives 0, no
    // reason covered, unlike an absent one, which leaves the full set from reset_derived.
    int32_t reasons = 0;
    if (len > 0) reasons = bits[0];
    if (len > 1) reasons |= static_cast<int32_t>(bits[1]) << 8;
    crl->idp_reasons = reasons & kCrlAllReasons;
  }
  return DIST_POINT_set_dpname(idp->distpoint, X509_CRL_get_issuer(crl));
}

void derive_idp(X509_CRL *crl) {
  int found = kExtAbsent;
  // The decoded point is kept even when its breakdown fails; release_derived frees it later.
  crl->idp = static_cast<ISSUING_DIST_POINT *>(
      decode_ext(crl->crl.extensions, kNidIssuingDistPoint, ISSUING_DIST_POINT_it(), &found));
  if (crl->idp != nullptr) {
    if (idp_breakdown(crl, crl->idp) == 0) crl->flags |= kCrlInvalid;
  } else if (found != kExtAbsent) {
    crl->flags |= kCrlInvalid;
  }
}

void derive_akid(X509_CRL *crl) {
  int found = kExtAbsent;
  crl->akid = static_cast<AUTHORITY_KEYID *>(
      decode_ext(crl->crl.extensions, kNidAuthorityKeyId, AUTHORITY_KEYID_it(), &found));
  // As with the other extensions, only absence excuses a null result.
  if (crl->akid == nullptr && found != kExtAbsent) crl->flags |= kCrlInvalid;
}

// The critical extensions that the derive steps themselves take care of. Adding a number here
// without code that honours the extension would let a list pass whose conditions are ignored.
bool handled_critical(int nid) {
  return nid == kNidIssuingDistPoint || nid == kNidAuthorityKeyId || nid == kNidDeltaCrl;
}

// Looks at the list's own extensions; those of the entries are checked in derive_entries.
void walk_critical(X509_CRL *crl) {
  for (int i = 0; i < sk_X509_EXTENSION_num(crl->crl.extensions); ++i) {
    const X509_EXTENSION *ex = sk_X509_EXTENSION_value(crl->crl.extensions, i);
    const int nid = OBJ_obj2nid(X509_EXTENSION_get0_oid(ex));
    if (nid == kNidFreshestCrl) crl->flags |= kCrlFreshest;
    if (X509_EXTENSION_is_critical(ex) != 0 && !handled_critical(nid)) {
      crl->flags |= kCrlCriticalUnhandled;
      // One unhandled critical extension settles the matter, so the walk stops and later
      // extensions are not looked at.
      return;
    }
  }
}

// Each entry's issuer and reason. In an indirect list an entry's issuer
// carries to the entries after it until the next one names another. A
// problem ends the walk with the list marked invalid.
int derive_entries(X509_CRL *crl) {
  KORVANE_STACK_OF(X509_REVOKED) *revoked = crl->crl.revoked;
  // Null stands for the list's own issuer. If four entries carry the names A, none, B, none, they
  // end up with A, A, B, B; entries before the first name keep null.
  GENERAL_NAMES *current = nullptr;
  for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
    X509_REVOKED *rev = sk_X509_REVOKED_value(revoked, i);
    int found = kExtAbsent;
    auto *names = static_cast<GENERAL_NAMES *>(
        decode_ext(rev->extensions, kNidCertificateIssuer, GENERAL_NAMES_it(), &found));
    if (names == nullptr && found != kExtAbsent) {
      crl->flags |= kCrlInvalid;
      // The 1 lets decoding finish with the list marked invalid; the 0 further down is for memory
      // failure and makes the decoding itself fail.
      return 1;
    }
    if (names != nullptr) {
      // The list of names is made at the first entry that has one, so an ordinary list carries
      // none.
      if (crl->issuers == nullptr) crl->issuers = sk_GENERAL_NAMES_new_null();
      if (crl->issuers == nullptr || sk_GENERAL_NAMES_push(crl->issuers, names) == 0) {
        // Only a successful push passes ownership to crl->issuers, so the names must be freed
        // here.
        GENERAL_NAMES_free(names);
        return 0;
      }
      current = names;
    }
    // Borrowed, not owned: several entries may point to the same names, which live as long as
    // crl->issuers does.
    rev->issuer = current;
    auto *reason = static_cast<ASN1_ENUMERATED *>(decode_ext(rev->extensions, kNidCrlReason, ASN1_ENUMERATED_it(), &found));
    if (reason == nullptr && found != kExtAbsent) {
      crl->flags |= kCrlInvalid;
      return 1;
    }
    // A reason that is present is stored as its number, so an explicit 0 stays distinct from the
    // -1 for none.
    rev->reason = reason != nullptr ? static_cast<int32_t>(ASN1_ENUMERATED_get(reason)) : kReasonNone;
    ASN1_ENUMERATED_free(reason);
    for (int j = 0; j < sk_X509_EXTENSION_num(rev->extensions); ++j) {
      const X509_EXTENSION *ex = sk_X509_EXTENSION_value(rev->extensions, j);
      // For entries, the certificate issuer is the one critical extension accepted, because it was
      // applied above. Any other marks the whole list, not just the entry.
      if (X509_EXTENSION_is_critical(ex) != 0 && OBJ_obj2nid(X509_EXTENSION_get0_oid(ex)) != kNidCertificateIssuer) {
        crl->flags |= kCrlCriticalUnhandled;
        break;
      }
    }
  }
  return 1;
}

// Runs after decoding and again from krvn_x509_crl_refresh_derived. It expects the derived fields
// to be freshly reset, since it adds flags and stores pointers without freeing what was there.
// Malformed content sets flags and still returns 1; 0 means that memory or the method's hook
// failed.
int derive(X509_CRL *crl) {
  // A failed digest only sets a flag, so that the list can still be used where SHA-1 is not
  // available; code that reads sha1_hash must look at that flag first.
  if (krvn_asn1_item_digest_ex(X509_CRL_it(), EVP_sha1(), crl, crl->sha1_hash, nullptr, crl->libctx,
                               crl->propq) == 0)
    crl->flags |= kCrlNoFingerprint;
  derive_idp(crl);
  derive_akid(crl);
  derive_integer(crl, kNidCrlNumber, &crl->crl_number);
  derive_integer(crl, kNidDeltaCrl, &crl->base_crl_number);
  // A delta list needs a number of its own besides the base number it builds on, or its place in
  // the sequence would be unknown.
  if (crl->base_crl_number != nullptr && crl->crl_number == nullptr) crl->flags |= kCrlInvalid;
  walk_critical(crl);
  if (derive_entries(crl) == 0) return 0;
  // The method's hook comes last, so it finds the derived fields already filled in.
  if (crl->meth->crl_init != nullptr && krvn_call(crl->meth->crl_init, crl) == 0) return 0;
  // Set only at the very end, so a list whose derivation failed does not carry it.
  crl->flags |= kCrlDerived;
  return 1;
}

// Overwrites the pointers without freeing them, so on a list in use release_derived has to come
// first. The method is replaced too, by the default in force now.
void reset_derived(X509_CRL *crl) {
  crl->flags = 0;
  crl->akid = nullptr;
  crl->idp = nullptr;
  crl->idp_flags = 0;
  // Without a distribution point that limits them, a list covers every reason, so the full set is
  // the starting value.
  crl->idp_reasons = kCrlAllReasons;
  crl->crl_number = nullptr;
  crl->base_crl_number = nullptr;
  crl->issuers = nullptr;
  crl->meth_data = nullptr;
  crl->meth = current_default_method();
}

// Setting each pointer to null after the free makes a second call harmless. The entries' issuer
// pointers are not touched and dangle once crl->issuers is gone, so entries that live on must have
// them cleared.
void release_derived(X509_CRL *crl) {
  AUTHORITY_KEYID_free(crl->akid);
  crl->akid = nullptr;
  ISSUING_DIST_POINT_free(crl->idp);
  crl->idp = nullptr;
  sk_GENERAL_NAMES_pop_free(crl->issuers, GENERAL_NAMES_free);
  crl->issuers = nullptr;
  ASN1_INTEGER_free(crl->crl_number);
  crl->crl_number = nullptr;
  ASN1_INTEGER_free(crl->base_crl_number);
  crl->base_crl_number = nullptr;
}

// Gives the method the chance to drop what it keeps for the list. It must run before the derived
// fields are released, while the hook can still read them, and before the method pointer is
// replaced.
int method_free(X509_CRL *crl) {
  if (crl->meth == nullptr || crl->meth->crl_free == nullptr) return 1;
  return krvn_call(crl->meth->crl_free, crl) != 0 ? 1 : 0;
}

// The codec calls this around making, decoding, copying and freeing a list; 0 makes the operation
// in progress fail.
int crl_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *exarg) {
  X509_CRL *crl = reinterpret_cast<X509_CRL *>(*pval);
  switch (operation) {
    case ASN1_OP_NEW_POST:
      reset_derived(crl);
      return 1;
    // Decoding may reuse an existing list, so what was derived from the old content is dropped
    // before the new content arrives.
    case ASN1_OP_D2I_PRE:
      if (method_free(crl) == 0) return 0;
      release_derived(crl);
      reset_derived(crl);
      return 1;
    case ASN1_OP_D2I_POST:
      return derive(crl);
    // The fields are released even when the method's hook fails; its answer is only passed back at
    // the end.
    case ASN1_OP_FREE_POST: {
      const int ok = method_free(crl);
      release_derived(crl);
      KRVN_free(crl->propq);
      crl->propq = nullptr;
      return ok;
    }
    case ASN1_OP_DUP_POST: {
      // For a copy, exarg is the source list, whose library context and property query the new
      // list takes over.
      const X509_CRL *src = static_cast<const X509_CRL *>(exarg);
      return krvn_x509_crl_set_library_context(crl, src->libctx, src->propq);
    }
    case ASN1_OP_GET0_LIBCTX:
    case ASN1_OP_GET0_PROPQ:
      return krvn::x509::answer_context(operation, crl, exarg);
    default:
      return 1;
  }
}

// Names where the count and the lock lie in the record, so that freeing through the item gives up
// one reference and releases the list only with the last one.
const ASN1_AUX kCrlAux = {nullptr,
                          ASN1_AFLG_REFCOUNT,
                          static_cast<int32_t>(offsetof(X509_CRL, references)),
                          static_cast<int32_t>(offsetof(X509_CRL, lock)),
                          crl_cb,
                          0,
                          nullptr};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_REVOKED, X509_REVOKED, kRevokedFields, &kRevokedAux)
KRVN_ITEM_FUNCS(X509_REVOKED)

KRVN_ASN1_SEQUENCE_ITEM(X509_CRL_INFO, X509_CRL_INFO, kCrlInfoFields, &kCrlInfoAux)
KRVN_ITEM_FUNCS(X509_CRL_INFO)

KRVN_ASN1_SEQUENCE_ITEM(X509_CRL, X509_CRL, kCrlFields, &kCrlAux)
KRVN_ITEM_FUNCS(X509_CRL)

extern "C" {

X509_CRL *X509_CRL_dup(const X509_CRL *crl) { return static_cast<X509_CRL *>(ASN1_item_dup(X509_CRL_it(), crl)); }

X509_REVOKED *X509_REVOKED_dup(const X509_REVOKED *rev) {
  return static_cast<X509_REVOKED *>(ASN1_item_dup(X509_REVOKED_it(), rev));
}

int krvn_x509_crl_set_library_context(X509_CRL *crl, KRVN_LIB_CTX *libctx, const char *propq) {
  return krvn::x509::bind_library_context(crl, libctx, propq);
}

// For use after the list's content has changed. It runs the same release, reset and derive steps
// as decoding, but on the fields already in memory.
int krvn_x509_crl_refresh_derived(X509_CRL *crl) {
  // If the method's hook refuses, nothing has been released yet and the list stays as it was.
  if (method_free(crl) == 0) return 0;
  release_derived(crl);
  // The list keeps the method it was made with, whatever the default is
  // now; its entries lose what they borrowed from the names just freed.
  const X509_CRL_METHOD *meth = crl->meth;
  reset_derived(crl);
  crl->meth = meth;
  for (int i = 0; i < sk_X509_REVOKED_num(crl->crl.revoked); ++i) {
    X509_REVOKED *rev = sk_X509_REVOKED_value(crl->crl.revoked, i);
    rev->issuer = nullptr;
    rev->reason = kReasonNone;
  }
  return derive(crl);
}

X509_CRL *X509_CRL_new_with_libctx(KRVN_LIB_CTX *libctx, const char *propq) {
  X509_CRL *crl = reinterpret_cast<X509_CRL *>(ASN1_item_new_ex(X509_CRL_it(), libctx, propq));
  if (krvn_x509_crl_set_library_context(crl, libctx, propq) == 0) {
    X509_CRL_free(crl);
    return nullptr;
  }
  return crl;
}

int X509_CRL_add_ref(X509_CRL *crl) { return krvn::refcount::add(crl->references) > 1 ? 1 : 0; }

// On success the list owns rev; on 0 it still belongs to the caller. The entry goes to the end and
// derive is not run, so its issuer and reason are not worked out from its extensions here.
int X509_CRL_add0_revoked(X509_CRL *crl, X509_REVOKED *rev) {
  X509_CRL_INFO *info = &crl->crl;
  if (info->revoked == nullptr) info->revoked = sk_X509_REVOKED_new(revoked_cmp);
  if (info->revoked == nullptr || sk_X509_REVOKED_push(info->revoked, rev) == 0)
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_CRYPTO_LIB, 0);
  // The kept encoding no longer matches the entries; this makes the next encoding be built anew.
  info->enc.modified = 1;
  return 1;
}

int X509_CRL_sort(X509_CRL *crl) {
  sk_X509_REVOKED_sort(crl->crl.revoked);
  // The sequence numbers follow the new order, so that entries of a sorted list numbered 0, 1, 2
  // are written out in serial order.
  for (int i = 0; i < sk_X509_REVOKED_num(crl->crl.revoked); ++i)
    sk_X509_REVOKED_value(crl->crl.revoked, i)->sequence = i;
  crl->crl.enc.modified = 1;
  return 1;
}

X509_CRL_METHOD *X509_CRL_METHOD_new(int (*crl_init)(X509_CRL *crl), int (*crl_free)(X509_CRL *crl),
                                     int (*crl_lookup)(X509_CRL *crl, X509_REVOKED **ret,
                                                       const ASN1_INTEGER *serial, const X509_NAME *issuer),
                                     int (*crl_verify)(X509_CRL *crl, EVP_PKEY *pk)) {
  // The allocated flag set below is what later allows X509_CRL_METHOD_free to free the record. Any
  // hook but the last two may be null, as derive and method_free test for that.
  auto *m = static_cast<X509_CRL_METHOD *>(KRVN_malloc(sizeof(X509_CRL_METHOD)));
  if (m == nullptr) return nullptr;
  *m = X509_CRL_METHOD{kCrlMethodAllocated, crl_init, crl_free, crl_lookup, crl_verify};
  return m;
}

// Null and records without the allocated flag, such as the built-in one, are ignored. Lists keep a
// plain pointer to their method, so it must outlive each list made with it.
void X509_CRL_METHOD_free(X509_CRL_METHOD *m) {
  if (m != nullptr && (m->flags & kCrlMethodAllocated) != 0) KRVN_free(m);
}

// Another task may create a list while the default changes; each list
// takes the one method in force when it was made.
void X509_CRL_set_default_method(const X509_CRL_METHOD *m) {
  // Storing null brings the built-in method back. Lists that exist already keep theirs until they
  // are decoded into again.
  std::atomic_ref(KRVN_G(default_crl_meth)).store(m, std::memory_order_release);
}

// The list stores the pointer as it is and does not free it; the method's crl_free hook is the
// place for that. Resetting the derived fields sets it back to null.
void X509_CRL_set_meth_data(X509_CRL *crl, void *data) { crl->meth_data = data; }

void *X509_CRL_get_meth_data(X509_CRL *crl) { return crl->meth_data; }

}  // extern "C"
