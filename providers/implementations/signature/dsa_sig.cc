// DSA signatures of the default provider: the composable algorithm, which
// signs a digest the caller made or hashes the message itself, and the rows
// that fix their digest. The arithmetic, the nonces (random or RFC 6979) and
// the DER signature are the DSA key's own and the order of calls is the
// digest frame's; this file keeps what is DSA's: its digest setup, which
// takes any digest that is not of extendable output, and its parameters.
#include <cstring>

#include "include/internal/dsa.h"
#include "include/internal/wpacket.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/der/der_sig_algid.h"
#include "providers/common/digest_to_nid.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/signature/digest_sig_frame.h"
#include "providers/implementations/signature/sig_common.h"
#include "providers/implementations/signature/signatures.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
using namespace krvn::prov::sig;

struct PROV_DSA_CTX : DigestSigCtx<DSA> {};

struct Dsa;
using Frame = DigestSig<Dsa>;

struct Dsa : KeyOps<DSA, DSA_add_ref, DSA_free, krvn_DER_w_algorithmIdentifier_DSA_with_MD> {
  using Ctx = PROV_DSA_CTX;
  static constexpr const char *kInitFunc = "dsa_signverify_init";
  static constexpr const char *kSetupFunc = "dsa_setup_md";
  static constexpr char kKeyType[] = "DSA";

  static int setup_md(Ctx *ctx, const char *mdname, const char *mdprops);

  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    return Frame::set_params(Frame::as_ctx(vctx), params);
  }

  static size_t digest_size(const Ctx *ctx) {
    const int size = ctx->md != nullptr ? EVP_MD_get_size(ctx->md) : 0;
    return size > 0 ? static_cast<size_t>(size) : 0;
  }
  static int sig_size(DSA *dsa) { return DSA_size(dsa); }

  // The digest's name (empty without one) names the digest of a
  // deterministic nonce.
  static int sign_digest(Ctx *ctx, const unsigned char *dgst, int dlen, unsigned char *sig, unsigned int *siglen) {
    return krvn_dsa_sign_int(0, dgst, dlen, sig, siglen, ctx->key, key_nonce_kind(ctx->nonce_type), ctx->mdname,
                             ctx->libctx, ctx->propq);
  }

  static int verify_digest(Ctx *ctx, const unsigned char *dgst, int dlen, const unsigned char *sig, int siglen) {
    return DSA_verify(0, dgst, dlen, sig, siglen, ctx->key);
  }

  static int get_ctx_params(void *vctx, KRVN_PARAM params[]) {
    Ctx *ctx = Frame::as_ctx(vctx);
    if (!Frame::get_params(ctx, params)) return 0;
    KRVN_PARAM *p = KRVN_PARAM_locate(params, kParamDigest);
    return p == nullptr || KRVN_PARAM_set_utf8_string(p, ctx->mdname) ? 1 : 0;
  }

  static constexpr KRVN_PARAM kGettable[] = {
      param_descr(kParamAlgId, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),
      param_descr(kParamNonceType, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_end(),
  };

  static constexpr KRVN_PARAM kSettable[] = {
      param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),
      param_descr(kParamProperties, KRVN_PARAM_UTF8_STRING, 0),
      param_descr(kParamNonceType, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_end(),
  };

  // While a message is hashed nothing may be set.
  static constexpr KRVN_PARAM kSettableLocked[] = {param_end()};

  static constexpr KRVN_PARAM kSigalgSettable[] = {
      param_descr(kParamSignature, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(kParamNonceType, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_end(),
  };

  static const KRVN_PARAM *gettable_ctx_params(void *, void *) { return kGettable; }

  static const KRVN_PARAM *settable_ctx_params(void *vctx, void *) {
    const Ctx *ctx = Frame::as_ctx(vctx);
    return ctx == nullptr || ctx->flag_allow_md ? kSettable : kSettableLocked;
  }
};

int dsa_setup_md(PROV_DSA_CTX *ctx, const char *mdname, const char *mdprops) {
  if (mdname == nullptr) return 1;
  EVP_MD *md = EVP_MD_fetch(ctx->libctx, mdname, mdprops != nullptr ? mdprops : ctx->propq);
  if (md == nullptr) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s could not be fetched", mdname);
    ERR_raise_data(ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED, "digest=%s", mdname);
    if (strlen(mdname) >= sizeof ctx->mdname)
      ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s exceeds name buffer length", mdname);
    return 0;
  }
  if ((EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
    EVP_MD_free(md);
    return 0;
  }
  // Any other digest signs; only those with a DSA identifier have one.
  return Frame::adopt_md(ctx, md, mdname, krvn_digest_get_accepted_nid(md));
}

int Dsa::setup_md(Ctx *ctx, const char *mdname, const char *mdprops) { return dsa_setup_md(ctx, mdname, mdprops); }

}  // namespace

extern "C" {

KRVN_DIGEST_SIG_TABLE(krvn_dsa_signature_functions, Frame, Dsa);
KRVN_DIGEST_SIGALG_TABLES(krvn_dsa, Frame, Dsa);

}  // extern "C"
