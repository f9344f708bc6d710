// What the two halves of the RSA signatures share: the context record,
// the names of its parameters and the steps each half takes of the other
// (rsa_sig.cc keeps the order of calls and the operations,
// rsa_sig_params.cc the padding, salt length, PSS restrictions,
// AlgorithmIdentifier and parameters).
#ifndef QUORIX_PROVIDERS_SIGNATURE_RSA_SIG_LOCAL_H
#define QUORIX_PROVIDERS_SIGNATURE_RSA_SIG_LOCAL_H

#include <cstddef>

#include "include/internal/wpacket.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/signature/sig_common.h"

namespace krvn::prov::rsa_sig {

using krvn::prov::param_descr;
using krvn::prov::param_end;
using namespace krvn::prov::sig;

constexpr char kPadMode[] = "pad-mode";
constexpr char kMgf1Digest[] = "mgf1-digest";
constexpr char kMgf1Properties[] = "mgf1-properties";
constexpr char kSaltlen[] = "saltlen";

// An identifier of any RSA signature fits, PSS parameters and all.
constexpr size_t kRsaAlgIdBuffer = 128;
constexpr int kNoMinSaltlen = -1;

// The functions the records of shared steps are made against.
constexpr char kSignverifyInit[] = "rsa_signverify_init";
constexpr char kSetCtxParams[] = "rsa_set_ctx_params";
constexpr char kGetCtxParams[] = "rsa_get_ctx_params";
constexpr char kSignDirectly[] = "rsa_sign_directly";
constexpr char kVerifyRecover[] = "rsa_verify_recover";

struct PROV_RSA_SIG_CTX {
  KRVN_LIB_CTX *libctx;
  char *propq;
  RSA *rsa;
  int operation;
  unsigned int flag_sigalg : 1;
  // Set: the digest may still be changed; clear while a message is hashed.
  unsigned int flag_allow_md : 1;
  unsigned int mgf1_md_set : 1;
  // What the next call may be: updates, a final, a one-shot operation.
  unsigned int flag_allow_update : 1;
  unsigned int flag_allow_final : 1;
  unsigned int flag_allow_oneshot : 1;
  EVP_MD *md;
  EVP_MD_CTX *mdctx;
  int mdnid;
  char mdname[kDigestNameBuffer];
  int pad_mode;
  EVP_MD *mgf1_md;
  int mgf1_mdnid;
  char mgf1_mdname[kDigestNameBuffer];
  int saltlen;
  // The salt length an RSA-PSS key's restrictions name; -1 without any.
  int min_saltlen;
  unsigned char *sig;
  size_t siglen;
  // A work buffer of the modulus size, made on first use and wiped before
  // it is freed.
  unsigned char *tbuf;
};

inline PROV_RSA_SIG_CTX *as_ctx(void *vctx) { return static_cast<PROV_RSA_SIG_CTX *>(vctx); }

inline bool is_pss_key(RSA *rsa) {
  return rsa != nullptr && RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK) == RSA_FLAG_TYPE_RSASSAPSS;
}
inline bool pss_restricted(const PROV_RSA_SIG_CTX *ctx) { return ctx->min_saltlen != kNoMinSaltlen; }

inline size_t modulus_size(const PROV_RSA_SIG_CTX *ctx) {
  if (ctx->rsa == nullptr) return 0;
  const int n = RSA_modulus_bytes(ctx->rsa);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// 0 when there is no digest or it has no size.
inline size_t md_size(const PROV_RSA_SIG_CTX *ctx) {
  if (ctx->md == nullptr) return 0;
  const int size = EVP_MD_get_size(ctx->md);
  return size > 0 ? static_cast<size_t>(size) : 0;
}


// rsa_sig.cc
int rsa_setup_md(PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mdprops);
int rsa_setup_mgf1_md(PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mdprops);
int rsa_check_padding(const PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mgf1_mdname, int mdnid);

// rsa_sig_params.cc
int rsa_apply_pss_restrictions(PROV_RSA_SIG_CTX *ctx);
int rsa_set_ctx_params(void *vctx, const KRVN_PARAM params[]);
int rsa_get_ctx_params(void *vctx, KRVN_PARAM params[]);
int rsa_pss_compute_saltlen(const PROV_RSA_SIG_CTX *ctx);
int rsa_generate_signature_aid(const PROV_RSA_SIG_CTX *ctx, WPACKET *pkt);
int rsa_sigalg_set_ctx_params(void *vctx, const KRVN_PARAM params[]);
const KRVN_PARAM *rsa_gettable_ctx_params(void *, void *);
const KRVN_PARAM *rsa_settable_ctx_params(void *vctx, void *);
const KRVN_PARAM *rsa_sigalg_settable_ctx_params(void *vctx, void *);

}  // namespace krvn::prov::rsa_sig

#endif
