// The authority key identifier: its record, its pairs, and building it
// from the issuer's key identifier or its issuer name and serial.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "crypto/x509v3/v3_skid.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidSubjectKeyIdentifier = 82;
constexpr int kNidAuthorityKeyIdentifier = 90;

// All three fields are optional, so the context tags 0, 1 and 2 are what tells a decoder which
// ones are present. The order of the entries is also the order of encoding, so changing a tag or
// the order changes the bytes of the extension.
const ASN1_TEMPLATE kAuthorityKeyIdFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 0, AUTHORITY_KEYID, keyid,
                 ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 1,
                 AUTHORITY_KEYID, issuer, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 2, AUTHORITY_KEYID, serial,
                 ASN1_INTEGER),
};

using ConfList = KORVANE_STACK_OF(CONF_VALUE);
using OwnedAkid = krvn::Owned<AUTHORITY_KEYID, AUTHORITY_KEYID_free>;
using OwnedOctets = krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>;

// Adds the bytes as colon-separated hexadecimal under name (null: none).
int add_hex(const char *name, const ASN1_STRING *bytes, ConfList **list) {
  char *text = i2s_ASN1_OCTET_STRING(nullptr, bytes);
  if (text == nullptr) {
    KRVN_RAISE_FOR("i2v_AUTHORITY_KEYID", ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return 0;
  }
  // The result is kept in ok so that text is released on success and failure alike.
  const int ok = X509V3_add_value(name, text, list);
  KRVN_free(text);
  if (!ok) KRVN_RAISE_FOR("i2v_AUTHORITY_KEYID", ERR_LIB_X509V3, ERR_R_X509_LIB);
  return ok;
}

}  // namespace

// Appends the pairs to extlist, or starts a new list when it is null, in the order key identifier,
// issuer names, serial. On failure the result is null and only a list started here is freed; a
// caller's own list stays with the caller and may already hold some of the new pairs.
extern "C" KORVANE_STACK_OF(CONF_VALUE) *i2v_AUTHORITY_KEYID(const X509V3_EXT_METHOD *method,
                                                             const AUTHORITY_KEYID *akeyid,
                                                             KORVANE_STACK_OF(CONF_VALUE) *extlist) {
  ConfList *list = extlist;
  // A key identifier that stands alone is listed without a label; "keyid" is written only when an
  // issuer or a serial follows it.
  const bool more = akeyid->issuer != nullptr || akeyid->serial != nullptr;
  bool ok = akeyid->keyid == nullptr || add_hex(more ? "keyid" : nullptr, akeyid->keyid, &list);
  if (ok && akeyid->issuer != nullptr) {
    // The result goes into its own variable because a null stored in list would lose the pointer
    // that the failure path below still has to free.
    ConfList *got = i2v_GENERAL_NAMES(method, akeyid->issuer, list);
    if (got == nullptr) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_X509_LIB);
      ok = false;
    } else {
      list = got;
    }
  }
  if (ok && akeyid->serial != nullptr) ok = add_hex("serial", akeyid->serial, &list);
  if (!ok) {
    if (extlist == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
    return nullptr;
  }
  // An empty identifier ("none") is an empty list, not a failure.
  return list != nullptr ? list : sk_CONF_VALUE_new_null();
}

namespace {

constexpr const char *kV2iFunc = "v2i_AUTHORITY_KEYID";

// 0: not wanted, 1: wanted unless the certificate is self-signed, 2: always.
struct Modes {
  int keyid = 0;
  int issuer = 0;
};

// Turns the pairs into modes: "keyid" gives 1, "keyid:always" gives 2, and an absent name stays at
// 0. The caller deals with a lone "none" beforehand, so meeting it here means that it was combined
// with other pairs, which is an error.
bool read_modes(const ConfList *values, Modes *m) {
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    const CONF_VALUE *cnf = sk_CONF_VALUE_value(values, i);
    int *mode = nullptr;
    if (std::strcmp(cnf->name, "keyid") == 0) {
      mode = &m->keyid;
    } else if (std::strcmp(cnf->name, "issuer") == 0) {
      mode = &m->issuer;
    } else if (std::strcmp(cnf->name, "none") == 0) {
      KRVN_RAISE_DATA_FOR(kV2iFunc, ERR_LIB_X509V3, X509V3_R_BAD_VALUE, "name=%s", cnf->name);
      return false;
    } else {
      KRVN_RAISE_DATA_FOR(kV2iFunc, ERR_LIB_X509V3, X509V3_R_UNKNOWN_VALUE, "name=%s", cnf->name);
      return false;
    }
    if (cnf->value != nullptr && std::strcmp(cnf->value, "always") != 0) {
      KRVN_RAISE_DATA_FOR(kV2iFunc, ERR_LIB_X509V3, X509V3_R_UNKNOWN_OPTION, "name=%s option=%s",
                          cnf->name, cnf->value);
      return false;
    }
    // A nonzero mode means the name was seen before, so "keyid, keyid:always" is refused instead
    // of the later pair winning.
    if (*mode != 0) {
      KRVN_RAISE_DATA_FOR(kV2iFunc, ERR_LIB_X509V3, X509V3_R_BAD_VALUE, "name=%s", cnf->name);
      return false;
    }
    *mode = cnf->value != nullptr ? 2 : 1;
  }
  return true;
}

// The issuer's own subject key identifier; an empty one counts as absent.
ASN1_OCTET_STRING *issuer_skid(X509 *issuer) {
  auto *skid = static_cast<ASN1_OCTET_STRING *>(
      X509V3_get_ext_decoded(X509_get0_extensions(issuer), kNidSubjectKeyIdentifier, nullptr, nullptr));
  // The decoded value is owned here until it is returned, so an empty one must be freed before
  // null takes its place.
  if (skid != nullptr && ASN1_STRING_length(skid) == 0) {
    ASN1_OCTET_STRING_free(skid);
    return nullptr;
  }
  return skid;
}

// Wraps the key in a temporary X509_PUBKEY, the form the hash helper takes. The caller owns the
// returned octets; null means that one of the two steps failed.
ASN1_OCTET_STRING *issuer_key_hash(EVP_PKEY *pkey) {
  X509_PUBKEY *pubkey = nullptr;
  if (!X509_PUBKEY_set(&pubkey, pkey)) return nullptr;
  ASN1_OCTET_STRING *hash = krvn_x509_pubkey_hash(pubkey);
  X509_PUBKEY_free(pubkey);
  return hash;
}

// Whether the issuing key is the subject's own; what the check records
// on the way is not the caller's concern.
bool subject_matches_key(const X509 *subject, const EVP_PKEY *pkey) {
  // With no subject there is nothing to match, and the caller then treats the certificate as not
  // self-signed.
  if (subject == nullptr) return false;
  ERR_set_mark();
  const bool same = X509_check_private_key(subject, pkey) == 1;
  ERR_pop_to_mark();
  return same;
}

}  // namespace

// Works in stages: a lone "none" yields an empty record without touching ctx, then the pairs are
// parsed, and only after that is ctx required. The caller owns the result; the owning wrappers
// release whatever was built when a later step returns early.
extern "C" AUTHORITY_KEYID *v2i_AUTHORITY_KEYID(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                               KORVANE_STACK_OF(CONF_VALUE) *values) {
  (void)method;
  OwnedAkid akeyid(AUTHORITY_KEYID_new());
  if (!akeyid) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  if (sk_CONF_VALUE_num(values) == 1 &&
      std::strcmp(sk_CONF_VALUE_value(values, 0)->name, "none") == 0)
    return akeyid.release();
  Modes m;
  if (!read_modes(values, &m)) return nullptr;
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // A test run returns the empty record before any certificate is looked at. The pairs have been
  // parsed by now, so bad text is still reported.
  if ((ctx->flags & X509V3_CTX_TEST) != 0) return akeyid.release();
  X509 *issuer = ctx->issuer_cert;
  if (issuer == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_NO_ISSUER_CERTIFICATE);
    return nullptr;
  }
  const bool same_issuer = issuer == ctx->subject_cert;
  // With the issuing key at hand, self-signed means the subject carries
  // that key; without it, that the issuer is the subject itself.
  const bool ss = ctx->issuer_pkey != nullptr ? subject_matches_key(ctx->subject_cert, ctx->issuer_pkey)
                                              : same_issuer;
  OwnedOctets ikeyid;
  if (m.keyid == 2 || (m.keyid == 1 && !ss)) {
    // When the issuer is the subject itself but the issuing key is a different one, the identifier
    // stored in that certificate belongs to the subject's key, not to the signing key. It is
    // passed over, and the hash of the issuing key is used instead.
    if (!(same_issuer && !ss)) ikeyid.reset(issuer_skid(issuer));
    if (!ikeyid && same_issuer && ctx->issuer_pkey != nullptr)
      ikeyid.reset(issuer_key_hash(ctx->issuer_pkey));
    // Only "always" makes a missing identifier an error. In mode 1 ikeyid just stays empty, which
    // lets the issuer branch below step in.
    if (m.keyid == 2 && !ikeyid) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_UNABLE_TO_GET_ISSUER_KEYID);
      return nullptr;
    }
  }
  // Mode 1 is a fallback: for "keyid, issuer" the name and serial are added only if no identifier
  // was found, while "issuer:always" adds them in any case.
  if (m.issuer == 2 || (m.issuer == 1 && !ss && !ikeyid)) {
    // This is the issuer name inside the issuer's certificate, not its subject: a serial number is
    // unique only under the authority that assigned it, so the two must come from the same
    // certificate.
    krvn::Owned<X509_NAME, X509_NAME_free> isname(X509_NAME_dup(issuer->cert_info.issuer));
    krvn::Owned<ASN1_INTEGER, ASN1_INTEGER_free> serial(
        ASN1_INTEGER_dup(&issuer->cert_info.serialNumber));
    if (!isname || !serial) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_UNABLE_TO_GET_ISSUER_DETAILS);
      return nullptr;
    }
    GENERAL_NAME *gen = GENERAL_NAME_new();
    if (gen == nullptr) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      return nullptr;
    }
    GENERAL_NAME_set0_value(gen, GEN_DIRNAME, isname.release());
    GENERAL_NAMES *gens = sk_GENERAL_NAME_new_null();
    // Until the push succeeds gen is not part of gens, so each is freed on its own. The name
    // already belongs to gen, and serial is still held by its wrapper.
    if (gens == nullptr || !sk_GENERAL_NAME_push(gens, gen)) {
      GENERAL_NAME_free(gen);
      sk_GENERAL_NAME_free(gens);
      ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
      return nullptr;
    }
    akeyid->issuer = gens;
    akeyid->serial = serial.release();
  }
  // May hand over null: "keyid" alone on a self-signed certificate ends in an empty record, which
  // is a success.
  akeyid->keyid = ikeyid.release();
  return akeyid.release();
}

namespace {

ConfList *i2v_akid(const X509V3_EXT_METHOD *method, void *value, ConfList *list) {
  return i2v_AUTHORITY_KEYID(method, static_cast<const AUTHORITY_KEYID *>(value), list);
}

void *v2i_akid(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, ConfList *values) {
  return v2i_AUTHORITY_KEYID(method, ctx, values);
}

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(AUTHORITY_KEYID, AUTHORITY_KEYID, kAuthorityKeyIdFields, nullptr)
KRVN_ITEM_FUNCS(AUTHORITY_KEYID)

extern const X509V3_EXT_METHOD krvn_v3_akey_id = {
    kNidAuthorityKeyIdentifier, X509V3_EXT_MULTILINE, AUTHORITY_KEYID_it, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2v_akid, v2i_akid, nullptr,
    nullptr, nullptr};
