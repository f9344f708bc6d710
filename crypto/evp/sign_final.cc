// Signing and verifying what a digest context has taken in: the digest is
// finished and handed to a key context's sign or verify operation.
#include "include/internal/cleanse.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

using OwnedMdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using OwnedPkeyCtx = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// The finished digest, wiped on every way out: it is what the key signs,
// and a signature scheme need not make it public.
struct Digest {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  Digest() = default;
  Digest(const Digest &) = delete;
  Digest &operator=(const Digest &) = delete;
  ~Digest() { krvn::cleanse_fixed<sizeof md>(md); }
};

// Finishes a copy of ctx so that the caller may go on feeding it; a context
// that asks to be finished in place, or one that cannot be copied, is
// finished itself. 1 with the digest in out, else 0.
int finish_digest(EVP_MD_CTX *ctx, Digest *out, const char *func) {
  if (EVP_MD_CTX_test_flags(ctx, EVP_MD_CTX_FLAG_FINALISE) != 0)
    return EVP_DigestFinal_ex(ctx, out->md, &out->len) != 0 ? 1 : 0;
  OwnedMdCtx copy(EVP_MD_CTX_new());
  KRVN_RAISE_FOR_RETURN_IF(!copy, func, ERR_LIB_EVP, ERR_R_EVP_LIB, 0);
  EVP_MD_CTX *target = EVP_MD_CTX_copy_ex(copy.get(), ctx) != 0 ? copy.get() : ctx;
  return EVP_DigestFinal_ex(target, out->md, &out->len) != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

int EVP_SignFinal_ex(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s, EVP_PKEY *pkey, KRVN_LIB_CTX *libctx,
                     const char *propq) {
  *s = 0;
  Digest digest;
  if (finish_digest(ctx, &digest, "EVP_SignFinal_ex") == 0) return 0;
  // The caller's buffer holds the key's largest signature.
  size_t siglen = static_cast<size_t>(EVP_PKEY_get_size(pkey));
  OwnedPkeyCtx pkctx(EVP_PKEY_CTX_new_from_pkey(libctx, pkey, propq));
  if (!pkctx || EVP_PKEY_sign_init(pkctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_signature_md(pkctx.get(), EVP_MD_CTX_get0_md(ctx)) <= 0 ||
      EVP_PKEY_sign(pkctx.get(), md, &siglen, digest.md, digest.len) <= 0)
    return 0;
  *s = static_cast<unsigned int>(siglen);
  return 1;
}

int EVP_SignFinal(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s, EVP_PKEY *pkey) {
  return EVP_SignFinal_ex(ctx, md, s, pkey, nullptr, nullptr);
}

int EVP_VerifyFinal_ex(EVP_MD_CTX *ctx, const unsigned char *sigbuf, unsigned int siglen, EVP_PKEY *pkey,
                       KRVN_LIB_CTX *libctx, const char *propq) {
  Digest digest;
  if (finish_digest(ctx, &digest, "EVP_VerifyFinal_ex") == 0) return 0;
  OwnedPkeyCtx pkctx(EVP_PKEY_CTX_new_from_pkey(libctx, pkey, propq));
  if (!pkctx || EVP_PKEY_verify_init(pkctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_signature_md(pkctx.get(), EVP_MD_CTX_get0_md(ctx)) <= 0)
    return -1;
  return EVP_PKEY_verify(pkctx.get(), sigbuf, siglen, digest.md, digest.len);
}

int EVP_VerifyFinal(EVP_MD_CTX *ctx, const unsigned char *sigbuf, unsigned int siglen, EVP_PKEY *pkey) {
  return EVP_VerifyFinal_ex(ctx, sigbuf, siglen, pkey, nullptr, nullptr);
}

}  // extern "C"
