// ECDSA signatures of the default provider: the composable algorithm, which
// signs a digest the caller made or hashes the message itself, and the rows
// that fix their digest. The arithmetic, the nonces and the DER signature
// are the EC key's own; the order of calls is the digest frame's, and this
// file keeps what is ECDSA's: the digests it accepts, the digest size and
// its parameters.
#include <cstring>

#include "include/internal/ec.h"
#include "include/internal/wpacket.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/der/der_sig_algid.h"
#include "providers/common/digest_to_nid.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/signature/digest_sig_frame.h"
#include "providers/implementations/signature/sig_common.h"
#include "providers/implementations/signature/signatures.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
using namespace krvn::prov::sig;

constexpr char kKat[] = "kat";

// The frame's signing context, extended with one length. It has two writers, ecdsa_setup_md when a
// digest is adopted and set_ctx_params when the caller states a size, and the later of the two
// holds.
struct PROV_ECDSA_CTX : DigestSigCtx<EC_KEY> {
  // The length the input to sign or verify must have, 0 for any.
  size_t mdsize;
};

struct Ecdsa;
using Frame = DigestSig<Ecdsa>;

// The hooks through which the digest frame reaches ECDSA. KeyOps is handed the EC key's reference,
// release and algorithm-identifier functions, and the static members below supply the rest.
struct Ecdsa : KeyOps<EC_KEY, EC_KEY_add_ref, EC_KEY_free, krvn_DER_w_algorithmIdentifier_ECDSA_with_MD> {
  using Ctx = PROV_ECDSA_CTX;
  static constexpr const char *kInitFunc = "ecdsa_signverify_init";
  static constexpr const char *kSetupFunc = "ecdsa_setup_md";
  static constexpr char kKeyType[] = "EC";

  static int setup_md(Ctx *ctx, const char *mdname, const char *mdprops);
  // The frame takes its own parameters first, so whatever they do to the digest is in place before
  // the size is looked at. When one call carries both, an explicit size is applied last.
  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    Ctx *ctx = Frame::as_ctx(vctx);
    if (!Frame::set_params(ctx, params)) return 0;
    const KRVN_PARAM *p = params != nullptr ? KRVN_PARAM_locate_const(params, kParamDigestSize) : nullptr;
    if (p != nullptr) {
      size_t size = 0;
      if (!KRVN_PARAM_get_size_t(p, &size)) return 0;
      // Once the digest may no longer change, the size may only be restated: with mdsize 32,
      // setting 32 succeeds and setting 48 fails. While it may change, any size is taken, 0
      // included.
      if (!ctx->flag_allow_md && size != ctx->mdsize) return 0;
      ctx->mdsize = size;
    }
    return 1;
  }

  static size_t digest_size(const Ctx *ctx) { return ctx->mdsize; }
  static int sig_size(EC_KEY *ec) { return ECDSA_size(ec); }

  static int sign_digest(Ctx *ctx, const unsigned char *dgst, int dlen, unsigned char *sig, unsigned int *siglen) {
    // A nonzero nonce type derives the nonce deterministically, which needs a digest name. An
    // empty mdname is passed as null, so that having no digest is not mistaken for a digest with
    // an empty name.
    if (ctx->nonce_type != 0)
      return krvn_ecdsa_deterministic_sign(dgst, dlen, sig, siglen, ctx->key, key_nonce_kind(ctx->nonce_type),
                                           ctx->mdname[0] != '\0' ? ctx->mdname : nullptr, ctx->libctx,
                                           ctx->propq);
    // The two nulls stand where a precomputed nonce inverse and r could be given; without them the
    // key code makes its own for this signature.
    return ECDSA_sign_ex(0, dgst, dlen, sig, siglen, nullptr, nullptr, ctx->key);
  }

  static int verify_digest(Ctx *ctx, const unsigned char *dgst, int dlen, const unsigned char *sig, int siglen) {
    return ECDSA_verify(0, dgst, dlen, sig, siglen, ctx->key);
  }

  static int get_ctx_params(void *vctx, KRVN_PARAM params[]) {
    Ctx *ctx = Frame::as_ctx(vctx);
    if (!Frame::get_params(ctx, params)) return 0;
    // A parameter the caller did not ask for is skipped and is no failure; only a failed write is.
    KRVN_PARAM *p = KRVN_PARAM_locate(params, kParamDigestSize);
    if (p != nullptr && !KRVN_PARAM_set_size_t(p, ctx->mdsize)) return 0;
    p = KRVN_PARAM_locate(params, kParamDigest);
    // With a digest fetched, its own name is reported, which can differ from the alias the caller
    // used; otherwise the stored name is, empty or not.
    return p == nullptr || KRVN_PARAM_set_utf8_string(p, ctx->md != nullptr ? EVP_MD_get0_name(ctx->md) : ctx->mdname)
               ? 1
               : 0;
  }

  static constexpr KRVN_PARAM kGettable[] = {
      param_descr(kParamAlgId, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(kParamDigestSize, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),
      param_descr(kParamNonceType, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_end(),
  };

  static constexpr KRVN_PARAM kSettable[] = {
      param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),
      param_descr(kParamDigestSize, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(kParamProperties, KRVN_PARAM_UTF8_STRING, 0),
      param_descr(kKat, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_descr(kParamNonceType, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_end(),
  };

  // The rows with a fixed digest take the signature to verify as a parameter, and list no digest,
  // size or properties, since those would alter what the row has fixed.
  static constexpr KRVN_PARAM kSigalgSettable[] = {
      param_descr(kParamSignature, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(kKat, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_descr(kParamNonceType, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_end(),
  };

  static const KRVN_PARAM *gettable_ctx_params(void *, void *) { return kGettable; }
  static const KRVN_PARAM *settable_ctx_params(void *, void *) { return kSettable; }
};

// Fetches the named digest, tests it and hands it to the frame. A null name succeeds and changes
// nothing. Each refusal after the fetch must free md, because it belongs to this function until
// adopt_md is called.
int ecdsa_setup_md(PROV_ECDSA_CTX *ctx, const char *mdname, const char *mdprops) {
  if (mdname == nullptr) return 1;
  // The comparison is >= because the terminator needs a byte too: the longest name taken is one
  // shorter than the buffer.
  if (strlen(mdname) >= sizeof ctx->mdname) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s exceeds name buffer length", mdname);
    return 0;
  }
  EVP_MD *md = EVP_MD_fetch(ctx->libctx, mdname, mdprops != nullptr ? mdprops : ctx->propq);
  if (md == nullptr) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s could not be fetched", mdname);
    return 0;
  }
  const int size = EVP_MD_get_size(md);
  // A size of 0 has to be refused here, since mdsize 0 would mean that any input length is
  // accepted.
  if (size <= 0) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s has invalid md size %d", mdname, size);
    EVP_MD_free(md);
    return 0;
  }
  const int mdnid = krvn_digest_get_accepted_nid(md);
  if (mdnid <= 0) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED, "digest=%s", mdname);
    EVP_MD_free(md);
    return 0;
  }
  if ((EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
    EVP_MD_free(md);
    return 0;
  }
  // Read before adopt_md runs, so that the choice below rests on the state at entry, whatever the
  // frame does to the flag. From that call on md is the frame's, and no path here frees it.
  const bool changing = ctx->flag_allow_md;
  if (!Frame::adopt_md(ctx, md, mdname, mdnid)) return 0;
  // Choosing SHA-384 while the digest is open sets 48. When it was already fixed, the size in
  // force stays.
  if (changing) ctx->mdsize = static_cast<size_t>(size);
  return 1;
}

int Ecdsa::setup_md(Ctx *ctx, const char *mdname, const char *mdprops) { return ecdsa_setup_md(ctx, mdname, mdprops); }

}  // namespace

extern "C" {

KRVN_DIGEST_SIG_TABLE(krvn_ecdsa_signature_functions, Frame, Ecdsa);
KRVN_DIGEST_SIGALG_TABLES(krvn_ecdsa, Frame, Ecdsa);

}  // extern "C"
