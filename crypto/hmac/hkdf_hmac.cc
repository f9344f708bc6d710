// HKDF and the TLS 1.3 HkdfLabel over a caller's kept HMAC context.
#include "include/internal/hkdf_hmac.h"

#include <cstdint>
#include <cstring>

#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"

namespace {

constexpr size_t kMaxDigest = EVP_MAX_MD_SIZE;
constexpr unsigned char kZeros[kMaxDigest] = {};
// Two length bytes, a label of up to 255 bytes and data of up to 255
// behind their length bytes.
constexpr size_t kMaxLabelInfo = 2 + 1 + 255 + 1 + 255;

size_t digest_size(const EVP_MD *md) {
  const int sz = md != nullptr ? EVP_MD_get_size(md) : -1;
  return sz > 0 && static_cast<size_t>(sz) <= kMaxDigest ? static_cast<size_t>(sz) : 0;
}

// okm = T(1) | T(2) | ... with T(i) = HMAC(prk, T(i-1) | info | i). When
// the caller's buffer has a byte free right behind info (counter), the
// counter is written there and info goes in with it in one update. Most
// outputs are one block (every secret, key and IV of a key schedule),
// which lands in okm directly when it is a whole block.
int expand_blocks(HMAC_CTX *h, const EVP_MD *md, const unsigned char *prk, size_t prklen, const unsigned char *info,
                  size_t infolen, unsigned char *counter, unsigned char *okm, size_t okmlen) {
  const size_t dig = digest_size(md);
  if (h == nullptr || dig == 0 || okm == nullptr || prklen > static_cast<size_t>(INT32_MAX)) return 0;
  const size_t n = okmlen / dig + (okmlen % dig != 0 ? 1 : 0);
  // RFC 5869 counts the blocks in one byte.
  if (n > 255) return 0;
  if (prk != nullptr && HMAC_Init_ex(h, prk, static_cast<int>(prklen), md, nullptr) == 0) return 0;
  unsigned char block[kMaxDigest];
  bool ok = true;
  size_t done = 0;
  for (size_t i = 1; ok && i <= n; ++i) {
    const unsigned char count = static_cast<unsigned char>(i);
    // The first block restarts too when the key was kept from before.
    ok = (i == 1 && prk != nullptr) || HMAC_Init_ex(h, nullptr, 0, nullptr, nullptr) != 0;
    ok = ok && (i == 1 || HMAC_Update(h, block, dig) != 0);
    if (counter != nullptr) {
      *counter = count;
      ok = ok && HMAC_Update(h, info, infolen + 1) != 0;
    } else {
      ok = ok && (infolen == 0 || HMAC_Update(h, info, infolen) != 0) && HMAC_Update(h, &count, 1) != 0;
    }
    const size_t take = okmlen - done < dig ? okmlen - done : dig;
    // A whole last block needs no copy; any other is the next block's
    // chaining value or is cut short.
    unsigned char *to = i == n && take == dig ? okm + done : block;
    ok = ok && HMAC_Final(h, to, nullptr) != 0;
    if (!ok) break;
    if (to == block) std::memcpy(okm + done, block, take);
    done += take;
  }
  KORVANE_cleanse(block, sizeof block);
  return ok && done == okmlen ? 1 : 0;
}

}  // namespace

namespace krvn::hkdf {

int extract(HMAC_CTX *h, const EVP_MD *md, const unsigned char *salt, size_t saltlen, const unsigned char *ikm,
            size_t ikmlen, unsigned char *prk) {
  const size_t dig = digest_size(md);
  if (h == nullptr || dig == 0) return 0;
  if (salt == nullptr) saltlen = dig;
  if (ikm == nullptr) ikmlen = dig;
  if (saltlen > static_cast<size_t>(INT32_MAX)) return 0;
  return HMAC_Init_ex(h, salt != nullptr ? salt : kZeros, static_cast<int>(saltlen), md, nullptr) != 0 &&
                 HMAC_Update(h, ikm != nullptr ? ikm : kZeros, ikmlen) != 0 && HMAC_Final(h, prk, nullptr) != 0
             ? 1
             : 0;
}

int expand(HMAC_CTX *h, const EVP_MD *md, const unsigned char *prk, size_t prklen, const unsigned char *info,
           size_t infolen, unsigned char *okm, size_t okmlen) {
  return expand_blocks(h, md, prk, prklen, info, infolen, nullptr, okm, okmlen);
}

int expand_label(HMAC_CTX *h, const EVP_MD *md, const unsigned char *prk, size_t prklen, const unsigned char *prefix,
                 size_t prefixlen, const unsigned char *label, size_t labellen, const unsigned char *data,
                 size_t datalen, unsigned char *out, size_t outlen) {
  if (data == nullptr) datalen = 0;
  if (outlen > 0xFFFF || prefixlen > 255 || labellen > 255 - prefixlen || datalen > 255) return 0;
  // The label is a few bytes laid out in place, with room behind it for
  // the block counter.
  unsigned char info[kMaxLabelInfo + 1];
  size_t n = 0;
  info[n++] = static_cast<unsigned char>(outlen >> 8);
  info[n++] = static_cast<unsigned char>(outlen);
  info[n++] = static_cast<unsigned char>(prefixlen + labellen);
  if (prefixlen != 0) std::memcpy(info + n, prefix, prefixlen);
  n += prefixlen;
  if (labellen != 0) std::memcpy(info + n, label, labellen);
  n += labellen;
  info[n++] = static_cast<unsigned char>(datalen);
  if (datalen != 0) std::memcpy(info + n, data, datalen);
  n += datalen;
  return expand_blocks(h, md, prk, prklen, info, n, info + n, out, outlen);
}

}  // namespace krvn::hkdf
