// The MD5+SHA-1 pair and its SSL 3.0 certificate-verify step (RFC 6101,
// 5.6.8).
#include <cstring>

#include "include/internal/sha.h"
#include "include/internal/md5_sha1.h"
#include "include/korvane/crypto.h"

namespace {

// Hashes the same input with MD5 and SHA-1 side by side and returns both digests back to back.
// Init, update and final do the MD5 half first and stop with 0 if it fails, leaving the SHA-1 half
// untouched. The ctrl step belongs after the last message byte and before final: it closes the
// inner hashes and leaves the outer ones open for final to finish.
constexpr int kSsl3MasterSecret = 29;
constexpr int kSecretLength = 48;
constexpr size_t kMd5PadLength = 48;

// MD5(secret, pad2, MD5(messages, secret, pad1)) into the MD5 half.
int md5_ssl3_step(MD5_CTX *c, const unsigned char *secret) {
  unsigned char pad[kMd5PadLength];
  unsigned char inner[MD5_DIGEST_LENGTH];
  std::memset(pad, 0x36, sizeof pad);
  // MD5_Final ends the inner hash, so the same context is started afresh for the outer one.
  if (!MD5_Update(c, secret, kSecretLength) || !MD5_Update(c, pad, sizeof pad) || !MD5_Final(inner, c) ||
      !MD5_Init(c)) {
    KORVANE_cleanse(inner, sizeof inner);
    return 0;
  }
  std::memset(pad, 0x5c, sizeof pad);
  int ok = MD5_Update(c, secret, kSecretLength) && MD5_Update(c, pad, sizeof pad) &&
           MD5_Update(c, inner, sizeof inner);
  KORVANE_cleanse(inner, sizeof inner);
  return ok;
}

}  // namespace

extern "C" {

int krvn_md5_sha1_init(MD5_SHA1_CTX *c) {
  if (!MD5_Init(&c->md5)) return 0;
  return SHA1_Init(&c->sha1);
}

int krvn_md5_sha1_update(MD5_SHA1_CTX *c, const void *data, size_t len) {
  if (!MD5_Update(&c->md5, data, len)) return 0;
  return SHA1_Update(&c->sha1, data, len);
}

int krvn_md5_sha1_final(unsigned char *md, MD5_SHA1_CTX *c) {
  if (!MD5_Final(md, &c->md5)) return 0;
  // MD5 fills bytes 0 to 15 and SHA-1 the 20 after them, so md needs room for 36.
  return SHA1_Final(md + MD5_DIGEST_LENGTH, &c->sha1);
}

int krvn_md5_sha1_ctrl(MD5_SHA1_CTX *c, int cmd, int mslen, void *ms) {
  if (cmd != kSsl3MasterSecret) return -2;
  if (c == nullptr || mslen != kSecretLength) return 0;
  // The SHA-1 half is the same construction with 40-byte pads.
  if (!md5_ssl3_step(&c->md5, static_cast<const unsigned char *>(ms))) return 0;
  // A negative result becomes 0 here, which keeps -2 for an unknown command alone.
  return krvn_sha1_ctrl(&c->sha1, cmd, mslen, ms) > 0 ? 1 : 0;
}

}  // extern "C"
