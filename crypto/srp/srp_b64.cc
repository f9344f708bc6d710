// The base64 form of verifier files: the envelope coder's second alphabet
// without line breaks or "=" padding. A number's bytes are zero-padded in
// front to whole groups of three and the padding's characters dropped
// again, so 1, 2 and 3 bytes take 2, 3 and 4 characters.
#include <cstddef>
#include <cstring>

#include "crypto/srp/srp_local.h"
#include "include/internal/evp_encode.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"

namespace {

using OwnedEncodeCtx = krvn::Owned<EVP_ENCODE_CTX, EVP_ENCODE_CTX_free>;

// Large enough for the biggest group number a text may hold.
constexpr size_t kDecodeBuffer = 2500;

// Bytes (or characters) of padding that complete the last group.
size_t group_padding(size_t n, size_t group) { return (group - n % group) % group; }

}  // namespace

extern "C" {

size_t krvn_srp_b64_size(int size) {
  const size_t n = static_cast<size_t>(size);
  return (n + group_padding(n, 3)) / 3 * 4 + 1;
}

int krvn_srp_tob64(char *dst, const unsigned char *src, int size) {
  if (size <= 0) return 0;
  OwnedEncodeCtx ctx(EVP_ENCODE_CTX_new());
  if (!ctx) return 0;
  EVP_EncodeInit(ctx.get());
  evp_encode_ctx_set_flags(ctx.get(), EVP_ENCODE_CTX_NO_NEWLINES | EVP_ENCODE_CTX_USE_SRP_ALPHABET);
  static constexpr unsigned char kZeros[2] = {0, 0};
  const size_t lead = group_padding(static_cast<size_t>(size), 3);
  auto *out = reinterpret_cast<unsigned char *>(dst);
  int outl = 0, more = 0;
  if (lead != 0 && EVP_EncodeUpdate(ctx.get(), out, &outl, kZeros, static_cast<int>(lead)) == 0)
    return 0;
  if (EVP_EncodeUpdate(ctx.get(), out + outl, &more, src, size) == 0) return 0;
  outl += more;
  EVP_EncodeFinal(ctx.get(), out + outl, &more);
  outl += more;
  // Each zero byte in front became one leading "0" character.
  std::memmove(dst, dst + lead, static_cast<size_t>(outl) - lead);
  dst[static_cast<size_t>(outl) - lead] = '\0';
  return 1;
}

int krvn_srp_fromb64(unsigned char *a, size_t alen, const char *src) {
  while (*src == ' ' || *src == '\t' || *src == '\n') ++src;
  const size_t size = std::strlen(src);
  const size_t pad = group_padding(size, 4);
  // Three characters of padding would stand for less than a byte.
  if (pad == 3 || size > 0x7FFFFFFF || (size + pad) / 4 * 3 > alen) return -1;
  OwnedEncodeCtx ctx(EVP_ENCODE_CTX_new());
  if (!ctx) return -1;
  EVP_DecodeInit(ctx.get());
  evp_encode_ctx_set_flags(ctx.get(), EVP_ENCODE_CTX_USE_SRP_ALPHABET);
  static constexpr unsigned char kZeroChars[2] = {'0', '0'};
  int outl = 0, more = 0;
  if (pad != 0 && EVP_DecodeUpdate(ctx.get(), a, &outl, kZeroChars, static_cast<int>(pad)) < 0)
    return -1;
  if (EVP_DecodeUpdate(ctx.get(), a + outl, &more, reinterpret_cast<const unsigned char *>(src),
                       static_cast<int>(size)) < 0)
    return -1;
  outl += more;
  if (EVP_DecodeFinal(ctx.get(), a + outl, &more) < 0) return -1;
  outl += more;
  if (pad != 0) {
    if (static_cast<int>(pad) >= outl) return -1;
    std::memmove(a, a + pad, static_cast<size_t>(outl) - pad);
    outl -= static_cast<int>(pad);
  }
  return outl;
}

BIGNUM *krvn_srp_b64_to_bn(const char *text, int min_len) {
  // Verifiers are secrets: the bytes are wiped with the buffer.
  krvn::SecretBytes buf(static_cast<unsigned char *>(KRVN_malloc(kDecodeBuffer)), kDecodeBuffer);
  if (buf.get() == nullptr) return nullptr;
  const int len = krvn_srp_fromb64(buf.get(), kDecodeBuffer, text);
  return len >= min_len ? BN_bin2bn(buf.get(), len, nullptr) : nullptr;
}

char *krvn_srp_bn_to_b64(const BIGNUM *bn) {
  const int len = BN_num_bytes(bn);
  krvn::SecretBytes buf(static_cast<unsigned char *>(KRVN_malloc(len > 0 ? static_cast<size_t>(len) : 1)),
                        static_cast<size_t>(len));
  krvn::OwnedBytes<char> text(static_cast<char *>(KRVN_malloc(krvn_srp_b64_size(len))));
  if (buf.get() == nullptr || !text) return nullptr;
  BN_bn2bin(bn, buf.get());
  if (krvn_srp_tob64(text.get(), buf.get(), len) == 0) return nullptr;
  return text.release();
}

}  // extern "C"
