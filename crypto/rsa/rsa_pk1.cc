// PKCS #1 v1.5 blocks: type 1 for signatures (public data, checked plainly)
// and type 2 for encryption, whose three checks see attacker-chosen
// plaintext and so never branch or index on its bytes: an explicit check
// that reports failure, implicit rejection that answers a bad block with a
// message derived from the key, and the TLS pre-master check.
#include <cstring>

#include "crypto/rsa/rsa_pad_local.h"
#include "include/internal/constant_time.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/rand.h"
#include "include/korvane/rsa.h"
#include "include/internal/err.h"

namespace {

namespace ct = krvn::ct;

// Header, at least eight padding bytes and the separator.
constexpr int kOverhead = 11;
constexpr int kMinPadding = 8;
constexpr int kPremasterLen = 48;

// The index of the first zero byte of block[2 .. len-1], or 0 when there is
// none; every byte is looked at.
uint32_t first_zero_after_header(const unsigned char *block, int len) {
  uint32_t found = 0;
  uint32_t index = 0;
  for (int i = 2; i < len; ++i) {
    const uint32_t zero = ct::is_zero<uint32_t>(block[i]);
    index = ct::select<uint32_t>(~found & zero, static_cast<uint32_t>(i), index);
    found |= zero;
  }
  return index;
}

// All ones when the block begins 0x00 0x02 and its zero separator leaves at
// least eight padding bytes; *msg_index is where the message begins.
uint32_t type2_header_good(const unsigned char *block, int len, uint32_t *msg_index) {
  uint32_t good = ct::is_zero<uint32_t>(block[0]) & ct::eq<uint32_t>(block[1], 2);
  const uint32_t zero_index = first_zero_after_header(block, len);
  good &= ct::ge<uint32_t>(zero_index, 2 + kMinPadding);
  *msg_index = zero_index + 1;
  return good;
}

}  // namespace

extern "C" int RSA_padding_add_PKCS1_type_1(unsigned char *to, int tlen, const unsigned char *from, int flen) {
  if (flen < 0 || flen > tlen - kOverhead) {
    ERR_raise(ERR_LIB_RSA, flen < 0 ? RSA_R_INVALID_LENGTH : RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return 0;
  }
  unsigned char *p = to;
  *p++ = 0;
  *p++ = 1;
  const int pad = tlen - 3 - flen;
  std::memset(p, 0xFF, static_cast<size_t>(pad));
  p += pad;
  *p++ = 0;
  if (flen > 0) std::memcpy(p, from, static_cast<size_t>(flen));
  return 1;
}

extern "C" int RSA_padding_check_PKCS1_type_1(unsigned char *to, int tlen, const unsigned char *from, int flen,
                                              int num) {
  if (num < kOverhead) return -1;
  const unsigned char *p = from;
  // The block may come with or without its leading zero byte.
  if (flen == num) {
    if (*p++ != 0x00) {
      ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_PADDING);
      return -1;
    }
    --flen;
  }
  if (num != flen + 1 || *p++ != 0x01) {
    ERR_raise(ERR_LIB_RSA, RSA_R_BLOCK_TYPE_IS_NOT_01);
    return -1;
  }
  const int rest = flen - 1;
  int i = 0;
  for (; i < rest; ++i, ++p) {
    if (*p == 0xFF) continue;
    if (*p == 0x00) {
      ++p;
      break;
    }
    ERR_raise(ERR_LIB_RSA, RSA_R_BAD_FIXED_HEADER_DECRYPT);
    return -1;
  }
  if (i == rest) {
    ERR_raise(ERR_LIB_RSA, RSA_R_NULL_BEFORE_BLOCK_MISSING);
    return -1;
  }
  if (i < kMinPadding) {
    ERR_raise(ERR_LIB_RSA, RSA_R_BAD_PAD_BYTE_COUNT);
    return -1;
  }
  const int dlen = rest - i - 1;
  if (dlen > tlen) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE);
    return -1;
  }
  std::memcpy(to, p, static_cast<size_t>(dlen));
  return dlen;
}

extern "C" int krvn_rsa_padding_add_PKCS1_type_2_ex(KRVN_LIB_CTX *libctx, unsigned char *to, int tlen,
                                                    const unsigned char *from, int flen) {
  if (flen < 0) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_LENGTH);
    return 0;
  }
  if (flen > tlen - kOverhead) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return 0;
  }
  unsigned char *p = to;
  *p++ = 0;
  *p++ = 2;
  const int pad = tlen - 3 - flen;
  if (RAND_bytes_ex(libctx, p, static_cast<size_t>(pad), 0) <= 0) return 0;
  // The padding is random and not secret: redrawing its zero bytes one at a
  // time leaks nothing.
  for (int i = 0; i < pad; ++i, ++p) {
    while (*p == 0)
      if (RAND_bytes_ex(libctx, p, 1, 0) <= 0) return 0;
  }
  *p++ = 0;
  if (flen > 0) std::memcpy(p, from, static_cast<size_t>(flen));
  return 1;
}

extern "C" int RSA_padding_add_PKCS1_type_2(unsigned char *to, int tlen, const unsigned char *from, int flen) {
  return krvn_rsa_padding_add_PKCS1_type_2_ex(nullptr, to, tlen, from, flen);
}

extern "C" int RSA_padding_check_PKCS1_type_2(unsigned char *to, int tlen, const unsigned char *from, int flen,
                                              int num) {
  if (tlen <= 0 || flen <= 0) return -1;
  if (flen > num || num < kOverhead) {
    ERR_raise(ERR_LIB_RSA, RSA_R_PKCS_DECODING_ERROR);
    return -1;
  }
  auto *em = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(num)));
  if (em == nullptr) return -1;
  krvn::rsa_pad::copy_right_aligned(em, num, from, flen);

  uint32_t msg_index = 0;
  const uint32_t good = type2_header_good(em, num, &msg_index);
  const uint32_t mlen = static_cast<uint32_t>(num) - msg_index;
  krvn::rsa_pad::copy_message_out(to, tlen, em + kOverhead, num - kOverhead, mlen, good);
  const uint32_t ok = good & ct::ge<uint32_t>(static_cast<uint32_t>(tlen), mlen);
  KRVN_clear_free(em, static_cast<size_t>(num));

  // The same record on every path; a good block takes it back unseen.
  ERR_raise(ERR_LIB_RSA, RSA_R_PKCS_DECODING_ERROR);
  err_clear_last_constant_time(static_cast<int>(1 & ok));
  return ct::select_int(ok, static_cast<int32_t>(mlen), -1);
}

extern "C" int krvn_rsa_prf(KRVN_LIB_CTX *libctx, unsigned char *to, int tlen, const char *label, int llen,
                            const unsigned char *kdk, uint16_t bitlen) {
  if (tlen < 0 || static_cast<long>(tlen) * 8 != bitlen) {
    ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  EVP_MD *md = EVP_MD_fetch(libctx, "sha256", nullptr);
  HMAC_CTX *hmac = md != nullptr ? HMAC_CTX_new() : nullptr;
  int ret = hmac != nullptr ? 0 : -1;
  unsigned char block[32];
  const unsigned char bits[2] = {static_cast<unsigned char>(bitlen >> 8), static_cast<unsigned char>(bitlen)};
  for (int pos = 0, i = 0; ret == 0 && pos < tlen; pos += static_cast<int>(sizeof block), ++i) {
    const unsigned char counter[2] = {static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i)};
    unsigned int len = 0;
    const bool whole = tlen - pos >= static_cast<int>(sizeof block);
    if (HMAC_Init_ex(hmac, kdk, KRVN_RSA_KDK_LEN, md, nullptr) <= 0 || HMAC_Update(hmac, counter, 2) <= 0 ||
        HMAC_Update(hmac, reinterpret_cast<const unsigned char *>(label), static_cast<size_t>(llen)) <= 0 ||
        HMAC_Update(hmac, bits, 2) <= 0 || HMAC_Final(hmac, whole ? to + pos : block, &len) <= 0) {
      ret = -1;
      break;
    }
    if (!whole) std::memcpy(to + pos, block, static_cast<size_t>(tlen - pos));
  }
  if (ret != 0) ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
  KORVANE_cleanse(block, sizeof block);
  HMAC_CTX_free(hmac);
  EVP_MD_free(md);
  return ret;
}

extern "C" int krvn_rsa_padding_check_PKCS1_type_2(KRVN_LIB_CTX *libctx, unsigned char *to, int tlen,
                                                   const unsigned char *from, int flen, int num,
                                                   const unsigned char *kdk) {
  // The bit length of the synthetic message must fit its 16-bit field.
  if (num != flen || tlen <= 0 || flen < kOverhead || flen > 0x1FFF) {
    ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  auto *synthetic = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(flen)));
  if (synthetic == nullptr) return -1;
  unsigned char candidates[256];
  int ret = -1;
  if (krvn_rsa_prf(libctx, synthetic, flen, "message", 7, kdk, static_cast<uint16_t>(flen * 8)) == 0 &&
      krvn_rsa_prf(libctx, candidates, sizeof candidates, "length", 6, kdk, sizeof candidates * 8) == 0) {
    // The synthetic length: the last candidate below the largest message a
    // block can hold, each candidate masked to that bound's bit width.
    const uint32_t max_sep_offset = static_cast<uint32_t>(flen - 10);
    uint32_t mask = max_sep_offset;
    for (int s = 1; s < 16; s <<= 1) mask |= mask >> s;
    uint32_t synthetic_length = 0;
    for (size_t i = 0; i < sizeof candidates; i += 2) {
      const uint32_t c = (static_cast<uint32_t>(candidates[i]) << 8 | candidates[i + 1]) & mask;
      synthetic_length = ct::select<uint32_t>(ct::lt<uint32_t>(c, max_sep_offset), c, synthetic_length);
    }
    const uint32_t synth_msg_index = static_cast<uint32_t>(flen) - synthetic_length;

    uint32_t msg_index = 0;
    uint32_t good = type2_header_good(from, flen, &msg_index);
    good &= ct::ge<uint32_t>(static_cast<uint32_t>(tlen), static_cast<uint32_t>(num) - msg_index);
    msg_index = ct::select<uint32_t>(good, msg_index, synth_msg_index);

    // The real or the synthetic message, moved to the front and copied
    // without a branch or an index on where it starts: only its length
    // goes out, and a bad block's is the synthetic one, which depends on
    // the key and the ciphertext alone.
    for (int i = 0; i < flen; ++i)
      synthetic[i] = static_cast<unsigned char>(ct::select<uint32_t>(good, from[i], synthetic[i]));
    krvn::rsa_pad::shift_to_front(synthetic, flen, msg_index);
    const uint32_t mlen = static_cast<uint32_t>(flen) - msg_index;
    const uint32_t copied = ct::select<uint32_t>(ct::lt<uint32_t>(static_cast<uint32_t>(tlen), mlen),
                                                 static_cast<uint32_t>(tlen), mlen);
    const int outlen = tlen < flen ? tlen : flen;
    for (int i = 0; i < outlen; ++i) {
      const uint32_t mask = ct::lt<uint32_t>(static_cast<uint32_t>(i), copied);
      to[i] = static_cast<unsigned char>(ct::select<uint32_t>(mask, synthetic[i], to[i]));
    }
    ret = static_cast<int>(copied);
  }
  KORVANE_cleanse(candidates, sizeof candidates);
  KRVN_clear_free(synthetic, static_cast<size_t>(flen));
  return ret;
}

extern "C" int krvn_rsa_padding_check_PKCS1_type_2_TLS(KRVN_LIB_CTX *libctx, unsigned char *to, size_t tlen,
                                                       const unsigned char *from, size_t flen, int client_version,
                                                       int alt_version) {
  if (flen < kOverhead + kPremasterLen || tlen < kPremasterLen) {
    ERR_raise(ERR_LIB_RSA, RSA_R_PKCS_DECODING_ERROR);
    return -1;
  }
  unsigned char random[kPremasterLen];
  if (RAND_priv_bytes_ex(libctx, random, sizeof random, 0) <= 0) {
    ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  uint32_t good = ct::is_zero<uint32_t>(from[0]) & ct::eq<uint32_t>(from[1], 2);
  const size_t separator = flen - kPremasterLen - 1;
  for (size_t i = 2; i < separator; ++i) good &= ~ct::is_zero<uint32_t>(from[i]);
  good &= ct::is_zero<uint32_t>(from[separator]);

  const unsigned char *secret = from + flen - kPremasterLen;
  const auto major = static_cast<uint32_t>(client_version >> 8 & 0xFF);
  const auto minor = static_cast<uint32_t>(client_version & 0xFF);
  uint32_t version_good = ct::eq<uint32_t>(secret[0], major) & ct::eq<uint32_t>(secret[1], minor);
  if (alt_version > 0) {
    const auto alt_major = static_cast<uint32_t>(alt_version >> 8 & 0xFF);
    const auto alt_minor = static_cast<uint32_t>(alt_version & 0xFF);
    version_good |= ct::eq<uint32_t>(secret[0], alt_major) & ct::eq<uint32_t>(secret[1], alt_minor);
  }
  good &= version_good;
  for (int i = 0; i < kPremasterLen; ++i)
    to[i] = static_cast<unsigned char>(ct::select<uint32_t>(good, secret[i], random[i]));
  KORVANE_cleanse(random, sizeof random);
  return kPremasterLen;
}
