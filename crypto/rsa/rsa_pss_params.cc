// RSASSA-PSS parameters as algorithm identifiers carry them: reading them
// with their defaults, taking them into a key's restriction record, and
// making them for a signature.
#include <climits>
#include <cstdint>

#include "include/internal/owned.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_pss_params.h"
#include "include/internal/rsa_padding.h"
#include "include/internal/x509_algor.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"

namespace {

// The object number that krvn_rsa_param_decode compares an identifier's algorithm with before it
// reads any parameters.
constexpr int kNidRsassaPss = 912;
// Stands in for an absent saltLength when reading, and makes krvn_rsa_pss_params_create leave the
// field out when writing, so both directions have to agree on it.
constexpr int kDefaultSaltLen = 20;
constexpr int kTrailerBc = 1;

using OwnedPss = krvn::Owned<RSA_PSS_PARAMS, RSA_PSS_PARAMS_free>;

// An INTEGER field as an int, its default when absent. A value outside
// int reads as -1 on every word size, which the checks then refuse.
int int_field(const ASN1_INTEGER *a, int absent) {
  if (a == nullptr) return absent;
  int64_t v = 0;
  // The range is tested before the cast, so 2147483648 gives -1 instead of a wrapped number. -1
  // suits both fields: it is negative as a salt length and differs from 1 as a trailer.
  if (ASN1_INTEGER_get_int64(&v, a) == 0 || v < INT_MIN || v > INT_MAX) return -1;
  return static_cast<int>(v);
}

// A null pointer skips the check of that value. A salt length of 0 passes.
int rsa_pss_verify_param(const int *psaltlen, const int *ptrailer) {
  if (psaltlen != nullptr && *psaltlen < 0) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_SALT_LENGTH);
    return 0;
  }
  if (ptrailer != nullptr && *ptrailer != kTrailerBc) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_TRAILER);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

// Returns a structure the caller must free, or null. The owner frees a half-decoded one on the
// early return.
RSA_PSS_PARAMS *krvn_rsa_pss_decode(const X509_ALGOR *alg) {
  OwnedPss pss(static_cast<RSA_PSS_PARAMS *>(ASN1_TYPE_unpack_sequence(RSA_PSS_PARAMS_it(), alg->parameter)));
  if (!pss) return nullptr;
  // The mask digest sits nested inside maskGenAlgorithm. It is unpacked into maskHash here because
  // the parameter readers look at maskHash alone.
  if (pss->maskGenAlgorithm != nullptr) {
    pss->maskHash = krvn_x509_algor_mgf1_decode(pss->maskGenAlgorithm);
    if (pss->maskHash == nullptr) return nullptr;
  }
  return pss.release();
}

int krvn_rsa_pss_get_param_unverified(const RSA_PSS_PARAMS *pss, const EVP_MD **pmd, const EVP_MD **pmgf1md,
                                      int *psaltlen, int *ptrailer) {
  // A null pss is refused here, so krvn_rsa_pss_to_ctx can pass on the result of a failed decode
  // without testing it first.
  if (pss == nullptr) return 0;
  *pmd = krvn_x509_algor_get_md(pss->hashAlgorithm);
  if (*pmd == nullptr) return 0;
  *pmgf1md = krvn_x509_algor_get_md(pss->maskHash);
  if (*pmgf1md == nullptr) return 0;
  if (psaltlen != nullptr) *psaltlen = int_field(pss->saltLength, kDefaultSaltLen);
  if (ptrailer != nullptr) *ptrailer = int_field(pss->trailerField, kTrailerBc);
  return 1;
}

int krvn_rsa_pss_get_param(const RSA_PSS_PARAMS *pss, const EVP_MD **pmd, const EVP_MD **pmgf1md,
                           int *psaltlen) {
  // The trailer is read just to be checked; the caller is not told its value.
  int trailer = 0;
  if (krvn_rsa_pss_get_param_unverified(pss, pmd, pmgf1md, psaltlen, &trailer) == 0) return 0;
  return rsa_pss_verify_param(psaltlen, &trailer);
}

// Values are stored as found: the signature operations check them against
// what they are asked to do.
int krvn_rsa_param_decode(RSA *rsa, const X509_ALGOR *alg) {
  const ASN1_OBJECT *algoid = nullptr;
  int algptype = V_ASN1_UNDEF;
  X509_ALGOR_get0(&algoid, &algptype, nullptr, alg);
  // Another algorithm, or a PSS identifier without parameters, counts as success and leaves the
  // key's restriction record untouched.
  if (OBJ_obj2nid(algoid) != kNidRsassaPss || algptype == V_ASN1_UNDEF) return 1;
  if (algptype != V_ASN1_SEQUENCE) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_PSS_PARAMETERS);
    return 0;
  }
  RSA_PSS_PARAMS *pss = krvn_rsa_pss_decode(alg);
  if (pss == nullptr) return 0;
  // By the set0 convention the key owns pss from here on, so the failure returns below do not free
  // it, and the reads below use the key's copy.
  krvn_rsa_set0_pss_params(rsa, pss);

  const EVP_MD *md = nullptr;
  const EVP_MD *mgf1md = nullptr;
  int saltlen = 0;
  int trailer = 0;
  if (krvn_rsa_pss_get_param_unverified(pss, &md, &mgf1md, &saltlen, &trailer) == 0) return 0;
  // Built in a local and copied into the key at the end, so a setter that fails halfway leaves the
  // key's record as it was.
  RSA_PSS_RESTRICTIONS restrictions{};
  if (krvn_rsa_pss_params_30_set_defaults(&restrictions) == 0 ||
      krvn_rsa_pss_params_30_set_digest_nid(&restrictions, EVP_MD_get_type(md)) == 0 ||
      krvn_rsa_pss_params_30_set_mgf1_digest_nid(&restrictions, EVP_MD_get_type(mgf1md)) == 0 ||
      krvn_rsa_pss_params_30_set_salt_length(&restrictions, saltlen) == 0 ||
      krvn_rsa_pss_params_30_set_trailer_field(&restrictions, trailer) == 0)
    return 0;
  *krvn_rsa_pss_params_30(rsa) = restrictions;
  return 1;
}

RSA_PSS_PARAMS *krvn_rsa_pss_params_create(const EVP_MD *sigmd, const EVP_MD *mgf1md, int saltlen) {
  OwnedPss pss(RSA_PSS_PARAMS_new());
  if (!pss) return nullptr;
  // A salt length of 20 is expressed by leaving the field out, while 32 is written as an INTEGER.
  if (saltlen != kDefaultSaltLen) {
    pss->saltLength = ASN1_INTEGER_new();
    if (pss->saltLength == nullptr || ASN1_INTEGER_set(pss->saltLength, saltlen) == 0) return nullptr;
  }
  if (krvn_x509_algor_new_from_md(&pss->hashAlgorithm, sigmd) == 0) return nullptr;
  if (mgf1md == nullptr) mgf1md = sigmd;
  // The mask digest is recorded twice: wrapped in maskGenAlgorithm, and plainly in maskHash, where
  // krvn_rsa_pss_get_param_unverified finds it without a decode.
  if (krvn_x509_algor_md_to_mgf1(&pss->maskGenAlgorithm, mgf1md) == 0 ||
      krvn_x509_algor_new_from_md(&pss->maskHash, mgf1md) == 0)
    return nullptr;
  return pss.release();
}

// Turns the special salt length values into a real byte count before building the parameters. With
// a 2048-bit key and a 32-byte digest the maximum is 256 - 32 - 2 = 222; with 1025 bits it is 129
// - 32 - 2 - 1 = 94.
RSA_PSS_PARAMS *krvn_rsa_ctx_to_pss_params(const EVP_MD *sigmd, const EVP_MD *mgf1md, int saltlen, int key_bits) {
  if (sigmd == nullptr) return nullptr;
  const int hlen = EVP_MD_get_size(sigmd);
  if (hlen <= 0) return nullptr;
  int ceiling = INT_MAX;
  if (saltlen == RSA_PSS_SALTLEN_DIGEST) {
    saltlen = hlen;
  } else if (saltlen == RSA_PSS_SALTLEN_AUTO_DIGEST_MAX) {
    // Rewritten as the maximum so that the next test computes it, with the digest length kept as a
    // cap: 222 becomes 32 for a 32-byte digest.
    saltlen = RSA_PSS_SALTLEN_MAX;
    ceiling = hlen;
  }
  if (saltlen == RSA_PSS_SALTLEN_MAX || saltlen == RSA_PSS_SALTLEN_AUTO) {
    // A modulus one bit past a byte boundary loses its top byte to the
    // encoding, and the salt with it.
    saltlen = (key_bits + 7) / 8 - hlen - 2;
    if ((key_bits & 0x7) == 1) saltlen--;
  }
  // Catches a key too small for the digest, such as 256 bits with 32 bytes (32 - 32 - 2 = -2), and
  // a negative request that matched no special value.
  if (saltlen < 0) return nullptr;
  if (saltlen > ceiling) saltlen = ceiling;
  return krvn_rsa_pss_params_create(sigmd, mgf1md, saltlen);
}

}  // extern "C"
