// HKDF and the TLS 1.3 HkdfLabel over a caller's kept HMAC context.
#include "include/internal/hkdf_hmac.h"

#include <cstdint>
#include <cstring>

#include "include/internal/wpacket.h"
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
    const unsigned char counter = static_cast<unsigned char>(i);
    // The first block restarts too when the key was kept from before.
    ok = (i == 1 && prk != nullptr) || HMAC_Init_ex(h, nullptr, 0, nullptr, nullptr) != 0;
    ok = ok && (i == 1 || HMAC_Update(h, block, dig) != 0) && (infolen == 0 || HMAC_Update(h, info, infolen) != 0) &&
         HMAC_Update(h, &counter, 1) != 0 && HMAC_Final(h, block, nullptr) != 0;
    if (!ok) break;
    const size_t take = okmlen - done < dig ? okmlen - done : dig;
    std::memcpy(okm + done, block, take);
    done += take;
  }
  KORVANE_cleanse(block, sizeof block);
  return ok && done == okmlen ? 1 : 0;
}

int expand_label(HMAC_CTX *h, const EVP_MD *md, const unsigned char *prk, size_t prklen, const unsigned char *prefix,
                 size_t prefixlen, const unsigned char *label, size_t labellen, const unsigned char *data,
                 size_t datalen, unsigned char *out, size_t outlen) {
  unsigned char info[kMaxLabelInfo];
  size_t infolen = 0;
  WPACKET pkt;
  if (wpacket_init_static_len(&pkt, info, sizeof info, 0) == 0) return 0;
  if (outlen > 0xFFFF || prefixlen + labellen > 255 || (data != nullptr && datalen > 255) ||
      wpacket_put_bytes(&pkt, outlen, 2) == 0 || wpacket_start_sub_packet_len(&pkt, 1) == 0 ||
      (prefixlen != 0 && wpacket_memcpy(&pkt, prefix, prefixlen) == 0) ||
      (labellen != 0 && wpacket_memcpy(&pkt, label, labellen) == 0) || wpacket_close(&pkt) == 0 ||
      wpacket_sub_memcpy(&pkt, data, data == nullptr ? 0 : datalen, 1) == 0 ||
      wpacket_get_total_written(&pkt, &infolen) == 0 || wpacket_finish(&pkt) == 0) {
    wpacket_cleanup(&pkt);
    return 0;
  }
  return expand(h, md, prk, prklen, info, infolen, out, outlen);
}

}  // namespace krvn::hkdf
