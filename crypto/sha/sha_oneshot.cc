// The SHA one-shots by name through the envelope's quick digest. Without
// an output buffer each writes into its own buffer, one per opener, which
// the next call of the same function overwrites.
#include "runtime/runtime.h"
#include "include/korvane/evp.h"
#include "include/korvane/sha.h"

namespace {

template <size_t N>
struct Out {
  unsigned char md[N];
};

KRVN_GLOBAL(static, Out<SHA_DIGEST_LENGTH>, sha1_out, {});
KRVN_GLOBAL(static, Out<SHA224_DIGEST_LENGTH>, sha224_out, {});
KRVN_GLOBAL(static, Out<SHA256_DIGEST_LENGTH>, sha256_out, {});
KRVN_GLOBAL(static, Out<SHA384_DIGEST_LENGTH>, sha384_out, {});
KRVN_GLOBAL(static, Out<SHA512_DIGEST_LENGTH>, sha512_out, {});

unsigned char *quick(const char *name, const unsigned char *d, size_t n, unsigned char *md) {
  return EVP_Q_digest(nullptr, name, nullptr, d, n, md, nullptr) != 0 ? md : nullptr;
}

}  // namespace

extern "C" {

unsigned char *SHA1(const unsigned char *d, size_t n, unsigned char *md) {
  return quick("SHA1", d, n, md != nullptr ? md : KRVN_G(sha1_out).md);
}
unsigned char *SHA224(const unsigned char *d, size_t n, unsigned char *md) {
  return quick("SHA224", d, n, md != nullptr ? md : KRVN_G(sha224_out).md);
}
unsigned char *SHA256(const unsigned char *d, size_t n, unsigned char *md) {
  return quick("SHA256", d, n, md != nullptr ? md : KRVN_G(sha256_out).md);
}
unsigned char *SHA384(const unsigned char *d, size_t n, unsigned char *md) {
  return quick("SHA384", d, n, md != nullptr ? md : KRVN_G(sha384_out).md);
}
unsigned char *SHA512(const unsigned char *d, size_t n, unsigned char *md) {
  return quick("SHA512", d, n, md != nullptr ? md : KRVN_G(sha512_out).md);
}

}  // extern "C"
