// What the signature implementations share: the operation codes every init
// stores and the operations test, the sizes of the buffers a digest-based
// context keeps, the digest names of the fixed-digest rows and the
// allocation of a context.
#ifndef QUORIX_PROVIDERS_SIGNATURE_SIG_COMMON_H
#define QUORIX_PROVIDERS_SIGNATURE_SIG_COMMON_H

#include <cstddef>

#include "include/korvane/crypto.h"
#include "providers/common/provider_ctx.h"

namespace krvn::prov::sig {

constexpr int kOpSign = 16;
constexpr int kOpVerify = 32;
constexpr int kOpVerifyRecover = 64;
constexpr int kOpSignMessage = 0x4000;
constexpr int kOpVerifyMessage = 0x8000;

// A digest name and its terminator.
constexpr size_t kDigestNameBuffer = 50;
constexpr size_t kPropertiesMax = 255;
// Room for the DER AlgorithmIdentifier of any signature algorithm.
constexpr size_t kAlgIdBuffer = 256;
// The largest digest a signature is made over.
constexpr size_t kMaxDigest = 64;

// "nonce-type" promises a deterministic nonce for every value but 0, while
// the key operations derive one only for their RFC 6979 kind (1).
constexpr int key_nonce_kind(unsigned int nonce_type) { return nonce_type != 0 ? 1 : 0; }

// The digests the fixed-digest rows name, as their inits fetch them.
constexpr char kRipemd160[] = "RIPEMD160";
constexpr char kSha1[] = "SHA1";
constexpr char kSha224[] = "SHA2-224";
constexpr char kSha256[] = "SHA2-256";
constexpr char kSha384[] = "SHA2-384";
constexpr char kSha512[] = "SHA2-512";
constexpr char kSha512_224[] = "SHA2-512/224";
constexpr char kSha512_256[] = "SHA2-512/256";
constexpr char kSha3_224[] = "SHA3-224";
constexpr char kSha3_256[] = "SHA3-256";
constexpr char kSha3_384[] = "SHA3-384";
constexpr char kSha3_512[] = "SHA3-512";
constexpr char kSm3[] = "SM3";

// A zeroed context on the provider's library context, with its own copy of
// the property query; null when either allocation fails. Ctx names the two
// fields libctx and propq.
template <class Ctx>
Ctx *alloc_ctx(void *provctx, const char *propq) {
  auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
  if (ctx == nullptr) return nullptr;
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  if (propq != nullptr && (ctx->propq = KRVN_strdup(propq)) == nullptr) {
    KRVN_free(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace krvn::prov::sig

#endif
