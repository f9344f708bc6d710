// The key derivation of the PVK private-key file: one hash of salt and
// password, SHA-1 unless told otherwise.
#include <cstring>

#include "include/korvane/evp.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/kdfs/kdfs.h"
#include "providers/implementations/kdfs/password_inputs.h"

namespace {

using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::prov::PasswordInputs;

// Produces a key as a single digest over salt and then password, with no iteration count. The
// context carries the shared password inputs, with SHA-1 loaded as its starting digest. Deriving
// applies the call's parameters, checks that the inputs are present, validates digest and buffer
// size, and hashes straight into the caller's buffer.
struct KDF_PVK {
  void *provctx;
  PasswordInputs in;
};

// SHA-1 unless told otherwise, again after every reset.
void load_sha1(KDF_PVK *ctx) { krvn::prov::load_default_digest(&ctx->in.digest, "SHA1", libctx_of(ctx)); }

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_PVK, kdf::Provider<&KDF_PVK::provctx>, krvn::prov::PasswordInputsAt<&KDF_PVK::in>,
                             kdf::Fresh<load_sha1>>;

int kdf_pvk_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PVK *>(vctx);
  // No parameters is a success, so a derive call can rely wholly on what was stored earlier.
  if (params == nullptr) return 1;
  return set_inputs(ctx->in, params, libctx_of(ctx));
}

int kdf_pvk_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PVK *>(vctx);
  if (!krvn_prov_is_running() || kdf_pvk_set_ctx_params(ctx, params) == 0) return 0;
  if (inputs_present(ctx->in) == 0) return 0;
  const EVP_MD *md = krvn_prov_digest_md(&ctx->in.digest);
  if (md == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST);
    return 0;
  }
  const int sz = EVP_MD_get_size(md);
  if (sz <= 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_BAD_LENGTH);
    return 0;
  }
  // The final call writes a whole digest into key, so the buffer must hold all of it. With SHA-1,
  // keylen = 16 is refused; keylen = 24 is accepted, but only the first 20 bytes are written.
  if (keylen < static_cast<size_t>(sz)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_LENGTH_TOO_LARGE);
    return 0;
  }
  EVP_MD_CTX *mctx = EVP_MD_CTX_new();
  // The salt goes in ahead of the password, and swapping the two updates would change the derived
  // key. The chain stops at the first failing step, so a null context never reaches the digest
  // calls.
  const int ok = mctx != nullptr && EVP_DigestInit_ex(mctx, md, nullptr) != 0 &&
                 EVP_DigestUpdate(mctx, ctx->in.salt, ctx->in.salt_len) != 0 &&
                 EVP_DigestUpdate(mctx, ctx->in.pass, ctx->in.pass_len) != 0 &&
                 EVP_DigestFinal_ex(mctx, key, nullptr) != 0;
  EVP_MD_CTX_free(mctx);
  return ok ? 1 : 0;
}

// Lists no iteration count, since this derivation runs the hash once.
const KRVN_PARAM *kdf_pvk_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_PASSWORD, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_pvk_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_pvk_derive, krvn::prov::size_gettable_ctx_params, kdf_pvk_settable_ctx_params,
                             krvn::prov::get_unlimited_size<-2>, kdf_pvk_set_ctx_params)};

}  // extern "C"
