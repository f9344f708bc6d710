// The item entries of the RSA and RSA-PSS key-method records: a signed
// object whose algorithm is RSASSA-PSS is verified with the parameters
// its identifier names, and a PSS signing context writes the identifiers
// of what it is about to sign; and what such a signature is worth.
#include <cstddef>

#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/internal/rsa_backend.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"

namespace {

using OwnedPss = krvn::Owned<RSA_PSS_PARAMS, RSA_PSS_PARAMS_free>;
using OwnedString = krvn::Owned<ASN1_STRING, ASN1_STRING_free>;
using OwnedAlgor = krvn::Owned<X509_ALGOR, X509_ALGOR_free>;

// The largest identifier a provider's signature operation is asked for.
constexpr size_t kMaxAlgorithmId = 128;

constexpr int kNidMd5 = 4;
constexpr int kNidSha1 = 64;
constexpr int kNidMd5Sha1 = 114;
constexpr int kNidSha256 = 672;
constexpr int kNidSha512 = 674;

// Digests broken below half their size.
struct WeakDigest {
  int nid;
  int secbits;
};

constexpr WeakDigest kWeakDigests[] = {
    {kNidSha1, 64},
    {kNidMd5Sha1, 68},
    {kNidMd5, 39},
};

int pss_security_bits(const EVP_MD *md) {
  const int nid = EVP_MD_get_type(md);
  for (const WeakDigest &w : kWeakDigests)
    if (w.nid == nid) return w.secbits;
  return 4 * EVP_MD_get_size(md);
}

// TLS takes a PSS signature only in the form it names: SHA-2 throughout
// and a salt as long as the digest.
bool tls_usable(const EVP_MD *md, const EVP_MD *mgf1md, int saltlen) {
  const int nid = EVP_MD_get_type(md);
  return nid >= kNidSha256 && nid <= kNidSha512 && EVP_MD_get_type(mgf1md) == nid && saltlen == EVP_MD_get_size(md);
}

bool names_pss(const X509_ALGOR *sigalg) {
  const ASN1_OBJECT *algoid = nullptr;
  X509_ALGOR_get0(&algoid, nullptr, nullptr, sigalg);
  return OBJ_obj2nid(algoid) == EVP_PKEY_RSA_PSS;
}

// The parameters a legacy signing context writes: its digests, and its
// salt length resolved against the key.
RSA_PSS_PARAMS *rsa_ctx_to_pss(EVP_PKEY_CTX *pkctx) {
  const EVP_MD *sigmd = nullptr;
  const EVP_MD *mgf1md = nullptr;
  int saltlen = 0;
  if (EVP_PKEY_CTX_get_signature_md(pkctx, &sigmd) <= 0 || EVP_PKEY_CTX_get_rsa_mgf1_md(pkctx, &mgf1md) <= 0 ||
      EVP_PKEY_CTX_get_rsa_pss_saltlen(pkctx, &saltlen) <= 0)
    return nullptr;
  return krvn_rsa_ctx_to_pss_params(sigmd, mgf1md, saltlen, EVP_PKEY_get_bits(EVP_PKEY_CTX_get0_pkey(pkctx)));
}

ASN1_STRING *rsa_ctx_to_pss_string(EVP_PKEY_CTX *pkctx) {
  OwnedPss pss(rsa_ctx_to_pss(pkctx));
  if (!pss) return nullptr;
  return ASN1_item_pack(pss.get(), RSA_PSS_PARAMS_it(), nullptr);
}

// A provider's operation names its own identifier, as DER.
bool provider_identifiers(EVP_PKEY_CTX *pkctx, X509_ALGOR *alg1, X509_ALGOR *alg2) {
  unsigned char aid[kMaxAlgorithmId];
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("algorithm-id", aid, sizeof aid),
                         KRVN_PARAM_construct_end()};
  if (EVP_PKEY_CTX_get_params(pkctx, params) <= 0 || KRVN_PARAM_modified(&params[0]) == 0) return false;
  const size_t aid_len = params[0].return_size;
  if (aid_len == 0 || aid_len > sizeof aid) return false;
  const unsigned char *p = aid;
  OwnedAlgor decoded(d2i_X509_ALGOR(nullptr, &p, static_cast<long>(aid_len)));
  return decoded && X509_ALGOR_copy(alg1, decoded.get()) != 0 &&
         (alg2 == nullptr || X509_ALGOR_copy(alg2, decoded.get()) != 0);
}

// A legacy context: the identifier's parameters come from its settings;
// each identifier takes a string of its own.
bool legacy_identifiers(EVP_PKEY_CTX *pkctx, X509_ALGOR *alg1, X509_ALGOR *alg2) {
  OwnedString os1(rsa_ctx_to_pss_string(pkctx));
  if (!os1) return false;
  if (alg2 != nullptr) {
    OwnedString os2(ASN1_STRING_dup(os1.get()));
    if (!os2 || X509_ALGOR_set0(alg2, OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_SEQUENCE, os2.get()) == 0)
      return false;
    os2.release();
  }
  if (X509_ALGOR_set0(alg1, OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_SEQUENCE, os1.get()) == 0) return false;
  os1.release();
  return true;
}

}  // namespace

extern "C" {

int rsa_item_verify(EVP_MD_CTX *ctx, const ASN1_ITEM *, const void *, const X509_ALGOR *sigalg,
                    const ASN1_STRING *, EVP_PKEY *pkey) {
  if (!names_pss(sigalg)) {
    ERR_raise(ERR_LIB_RSA, RSA_R_UNSUPPORTED_SIGNATURE_TYPE);
    return -1;
  }
  return krvn_rsa_pss_to_ctx(ctx, nullptr, sigalg, pkey) > 0 ? 2 : -1;
}

int rsa_item_sign(EVP_MD_CTX *ctx, const ASN1_ITEM *, const void *, X509_ALGOR *alg1, X509_ALGOR *alg2,
                  ASN1_STRING *) {
  EVP_PKEY_CTX *pkctx = EVP_MD_CTX_get_pkey_ctx(ctx);
  int pad_mode = 0;
  if (EVP_PKEY_CTX_get_rsa_pad_mode(pkctx, &pad_mode) <= 0) return 0;
  // PKCS #1 v1.5 and every other mode: the caller writes the identifiers.
  if (pad_mode != RSA_PKCS1_PSS_PADDING) return 2;
  return krvn_rsa_ctx_to_pss_algor(pkctx, alg1, alg2) ? 3 : 0;
}

bool krvn_rsa_ctx_to_pss_algor(EVP_PKEY_CTX *pkctx, X509_ALGOR *alg1, X509_ALGOR *alg2) {
  return evp_pkey_ctx_state(pkctx) == KRVN_PKEY_STATE_PROVIDER ? provider_identifiers(pkctx, alg1, alg2)
                                                               : legacy_identifiers(pkctx, alg1, alg2);
}

int rsa_sig_info_set(X509_SIG_INFO *siginf, const X509_ALGOR *sigalg, const ASN1_STRING *) {
  if (!names_pss(sigalg)) return 0;
  OwnedPss pss(krvn_rsa_pss_decode(sigalg));
  const EVP_MD *md = nullptr;
  const EVP_MD *mgf1md = nullptr;
  int saltlen = 0;
  if (!pss || krvn_rsa_pss_get_param(pss.get(), &md, &mgf1md, &saltlen) == 0 || EVP_MD_get_size(md) <= 0) return 0;
  X509_sig_info_assign(siginf, EVP_MD_get_type(md), EVP_PKEY_RSA_PSS, pss_security_bits(md),
                       tls_usable(md, mgf1md, saltlen) ? X509_SIG_INFO_TC : 0);
  return 1;
}

}  // extern "C"
