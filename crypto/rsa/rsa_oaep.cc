// MGF1 and RSAES-OAEP. The decoding sees attacker-chosen plaintext: every
// way a block can be wrong ends on the same path with the same single
// reason, and no branch or index follows the block's bytes.
#include <cstring>

#include "crypto/rsa/rsa_pad_local.h"
#include "include/internal/byte_order.h"
#include "include/internal/constant_time.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"
#include "include/korvane/rsa.h"
#include "include/internal/err.h"

namespace {

namespace ct = krvn::ct;

// A null digest means SHA-1; a null mask digest means the digest itself.
void resolve_digests(const EVP_MD **md, const EVP_MD **mgf1md) {
  // The digest is settled before the mask digest copies it, so two nulls give SHA-1 for both.
  if (*md == nullptr) *md = EVP_sha1();
  if (*mgf1md == nullptr) *mgf1md = *md;
}

int label_hash(unsigned char *out, const unsigned char *param, int plen, const EVP_MD *md) {
  // An absent label is hashed as zero bytes of input; kNone only gives that call a pointer that is
  // not null.
  static const unsigned char kNone = 0;
  return EVP_Digest(plen > 0 ? param : &kNone, static_cast<size_t>(plen > 0 ? plen : 0), out, nullptr, md,
                    nullptr);
}

}  // namespace

// Digests the seed and a 32-bit big-endian counter, block after block, until len bytes are filled.
// Success is 0 and failure -1, unlike the padding functions that answer 1, so callers compare with
// 0.
extern "C" int PKCS1_MGF1(unsigned char *mask, long len, const unsigned char *seed, long seedlen,
                          const EVP_MD *dgst) {
  EVP_MD_CTX *c = EVP_MD_CTX_new();
  if (c == nullptr) return -1;
  unsigned char last[EVP_MAX_MD_SIZE];
  int ret = -1;
  const int mdlen = EVP_MD_get_size(dgst);
  // A digest size of zero would never advance the loop, and one above EVP_MAX_MD_SIZE would
  // overrun last. A len of 0 passes and writes nothing.
  if (mdlen > 0 && mdlen <= EVP_MAX_MD_SIZE && len >= 0 && seedlen >= 0) {
    ret = 0;
    unsigned char counter[4];
    for (long outlen = 0, i = 0; outlen < len; outlen += mdlen, ++i) {
      krvn::store_be32(counter, static_cast<uint32_t>(i));
      // A block that would pass the end goes to last and is cut: 223 bytes with a 32-byte digest
      // take six whole blocks, then 31 bytes of the seventh.
      const bool whole = outlen + mdlen <= len;
      if (!EVP_DigestInit_ex(c, dgst, nullptr) || !EVP_DigestUpdate(c, seed, static_cast<size_t>(seedlen)) ||
          !EVP_DigestUpdate(c, counter, sizeof counter) ||
          !EVP_DigestFinal_ex(c, whole ? mask + outlen : last, nullptr)) {
        ret = -1;
        break;
      }
      if (!whole) std::memcpy(mask + outlen, last, static_cast<size_t>(len - outlen));
    }
  }
  KORVANE_cleanse(last, sizeof last);
  EVP_MD_CTX_free(c);
  return ret;
}

// The block is built in place as a zero byte, the seed and the data block, and the last two are
// then masked. The contents of to are usable only when the result is 1.
extern "C" int krvn_rsa_padding_add_PKCS1_OAEP_mgf1_ex(KRVN_LIB_CTX *libctx, unsigned char *to, int tlen,
                                                       const unsigned char *from, int flen,
                                                       const unsigned char *param, int plen, const EVP_MD *md,
                                                       const EVP_MD *mgf1md) {
  resolve_digests(&md, &mgf1md);
  const int mdlen = EVP_MD_get_size(md);
  if (mdlen <= 0 || mdlen > EVP_MAX_MD_SIZE) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_LENGTH);
    return 0;
  }
  // The zero first byte is not counted in emlen. With tlen 256 and a 32-byte digest, emlen is 255,
  // dblen is 223 and the longest message is 190 bytes.
  const int emlen = tlen - 1;
  // The length test comes first: a key too small for the digest refuses
  // every message as too large.
  if (flen < 0 || flen > emlen - 2 * mdlen - 1) {
    ERR_raise(ERR_LIB_RSA, flen < 0 ? RSA_R_INVALID_LENGTH : RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return 0;
  }
  if (emlen < 2 * mdlen + 1) {
    ERR_raise(ERR_LIB_RSA, RSA_R_KEY_SIZE_TOO_SMALL);
    return 0;
  }
  to[0] = 0;
  unsigned char *seed = to + 1;
  unsigned char *db = to + 1 + mdlen;
  const int dblen = emlen - mdlen;
  if (!label_hash(db, param, plen, md)) return 0;
  // For a 10-byte message in such a block, 180 zeros fill db[32 .. 211], the 0x01 marker sits at
  // db[212] and the message runs from db[213] to the end.
  std::memset(db + mdlen, 0, static_cast<size_t>(emlen - flen - 2 * mdlen - 1));
  db[dblen - flen - 1] = 0x01;
  if (flen > 0) std::memcpy(db + dblen - flen, from, static_cast<size_t>(flen));
  if (RAND_bytes_ex(libctx, seed, static_cast<size_t>(mdlen), 0) <= 0) return 0;

  int ok = 0;
  unsigned char seedmask[EVP_MAX_MD_SIZE];
  auto *dbmask = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(dblen)));
  // The data block is masked from the clear seed first, then the seed from the masked data block;
  // the check undoes the two steps in reverse.
  if (dbmask != nullptr && PKCS1_MGF1(dbmask, dblen, seed, mdlen, mgf1md) == 0) {
    for (int i = 0; i < dblen; ++i) db[i] ^= dbmask[i];
    if (PKCS1_MGF1(seedmask, mdlen, db, dblen, mgf1md) == 0) {
      for (int i = 0; i < mdlen; ++i) seed[i] ^= seedmask[i];
      ok = 1;
    }
  }
  KORVANE_cleanse(seedmask, sizeof seedmask);
  if (dbmask != nullptr) KRVN_clear_free(dbmask, static_cast<size_t>(dblen));
  return ok;
}

extern "C" int RSA_padding_add_PKCS1_OAEP_mgf1(unsigned char *to, int tlen, const unsigned char *from, int flen,
                                               const unsigned char *param, int plen, const EVP_MD *md,
                                               const EVP_MD *mgf1md) {
  return krvn_rsa_padding_add_PKCS1_OAEP_mgf1_ex(nullptr, to, tlen, from, flen, param, plen, md, mgf1md);
}

extern "C" int RSA_padding_add_PKCS1_OAEP(unsigned char *to, int tlen, const unsigned char *from, int flen,
                                          const unsigned char *param, int plen) {
  return krvn_rsa_padding_add_PKCS1_OAEP_mgf1_ex(nullptr, to, tlen, from, flen, param, plen, nullptr, nullptr);
}

// The result is the message length, which may be 0, or -1. The block is num bytes long, and from
// may be shorter.
extern "C" int RSA_padding_check_PKCS1_OAEP_mgf1(unsigned char *to, int tlen, const unsigned char *from, int flen,
                                                 int num, const unsigned char *param, int plen, const EVP_MD *md,
                                                 const EVP_MD *mgf1md) {
  resolve_digests(&md, &mgf1md);
  const int mdlen = EVP_MD_get_size(md);
  if (tlen <= 0 || flen <= 0 || mdlen <= 0 || mdlen > EVP_MAX_MD_SIZE) return -1;
  // Public lengths only.
  if (num < flen || num < 2 * mdlen + 2) {
    ERR_raise(ERR_LIB_RSA, RSA_R_OAEP_DECODING_ERROR);
    return -1;
  }
  const int dblen = num - mdlen - 1;
  auto *db = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(dblen)));
  auto *em = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(num)));
  unsigned char seed[EVP_MAX_MD_SIZE];
  unsigned char phash[EVP_MAX_MD_SIZE];
  int ret = -1;
  if (db != nullptr && em != nullptr) {
    krvn::rsa_pad::copy_right_aligned(em, num, from, flen);
    // From here on, findings gather in good, a mask of all ones or all zeros, instead of ending
    // the function.
    uint32_t good = ct::is_zero<uint32_t>(em[0]);
    const unsigned char *masked_seed = em + 1;
    const unsigned char *masked_db = em + 1 + mdlen;
    // The seed has to be recovered first, because the mask of the data block is derived from it.
    if (PKCS1_MGF1(seed, mdlen, masked_db, dblen, mgf1md) == 0) {
      for (int i = 0; i < mdlen; ++i) seed[i] ^= masked_seed[i];
      // A ret of 0 says only that the masks and the label hash could be computed; whether the
      // block is valid is still held in good.
      if (PKCS1_MGF1(db, dblen, seed, mdlen, mgf1md) == 0 && label_hash(phash, param, plen, md)) ret = 0;
    }
    if (ret == 0) {
      for (int i = 0; i < dblen; ++i) db[i] ^= masked_db[i];
      good &= ct::is_zero<uint32_t>(static_cast<uint32_t>(CRYPTO_memcmp(db, phash, static_cast<size_t>(mdlen))));

      uint32_t found_one = 0;
      uint32_t one_index = 0;
      for (int i = mdlen; i < dblen; ++i) {
        const uint32_t is_one = ct::eq<uint32_t>(db[i], 1);
        // Only the first byte equal to 1 sets the index, since later ones belong to the message.
        one_index = ct::select<uint32_t>(~found_one & is_one, static_cast<uint32_t>(i), one_index);
        found_one |= is_one;
        // Before the marker only zeros are allowed; once found_one is all ones, any byte passes.
        good &= found_one | ct::is_zero<uint32_t>(db[i]);
      }
      good &= found_one;
      // A marker at index 212 of 223 bytes leaves 10 for the message. Without a marker one_index
      // stays 0 and mlen means nothing, but good is already clear.
      const uint32_t mlen = static_cast<uint32_t>(dblen) - (one_index + 1);
      krvn::rsa_pad::copy_message_out(to, tlen, db + mdlen + 1, dblen - mdlen - 1, mlen, good);
      // copy_message_out makes this test on its own copy of good, so it is repeated here for the
      // result.
      good &= ct::ge<uint32_t>(static_cast<uint32_t>(tlen), mlen);

      // The same record on every path; a good block takes it back unseen.
      ERR_raise(ERR_LIB_RSA, RSA_R_OAEP_DECODING_ERROR);
      err_clear_last_constant_time(static_cast<int>(1 & good));
      ret = ct::select_int(good, static_cast<int32_t>(mlen), -1);
    }
  }
  KORVANE_cleanse(seed, sizeof seed);
  KORVANE_cleanse(phash, sizeof phash);
  if (db != nullptr) KRVN_clear_free(db, static_cast<size_t>(dblen));
  if (em != nullptr) KRVN_clear_free(em, static_cast<size_t>(num));
  return ret;
}

extern "C" int RSA_padding_check_PKCS1_OAEP(unsigned char *to, int tlen, const unsigned char *from, int flen,
                                            int num, const unsigned char *param, int plen) {
  return RSA_padding_check_PKCS1_OAEP_mgf1(to, tlen, from, flen, num, param, plen, nullptr, nullptr);
}
