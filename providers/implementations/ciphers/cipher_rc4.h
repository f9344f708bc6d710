// RC4 in the provider cipher frame: the context of the plain stream rows,
// and the keystream over buffers of any size that the combined
// RC4-HMAC-MD5 cipher shares.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_RC4_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_RC4_H

#include "include/korvane/rc4.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"

extern "C" {
void krvn_rc4_stream(RC4_KEY *ks, unsigned char *out, const unsigned char *in, size_t len);
}

namespace krvn::prov {
namespace {
using PROV_RC4_CTX = LegacyCtx<RC4_KEY>;
struct Rc4Family {
  using Ctx = PROV_RC4_CTX;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
  static RC4_KEY *ks(PROV_CIPHER_CTX *ctx) { return &reinterpret_cast<Ctx *>(ctx)->ks.ks; }
};
}  // namespace
}  // namespace krvn::prov

#endif
