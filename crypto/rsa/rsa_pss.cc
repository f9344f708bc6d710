// EMSA-PSS encoding and verification on a message hash, and the restriction
// record an RSA-PSS key carries. Signatures and hashes are public, so the
// verification checks plainly.
#include <cstring>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"

namespace {

// The PSS block of a signature is built and checked here, followed by the record of an RSA-PSS
// key's restrictions. Both directions share one layout: a data block of zeros, 0x01 and salt,
// masked with MGF1 output seeded by H, then H itself and 0xBC. The RSA_ functions wrap the krvn_
// ones, which also report the salt length through sLenOut. The record functions at the end only
// read and write fields around one set of defaults.
const unsigned char kZeroes[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// Object numbers of the restriction record's defaults: SHA-1, MGF1.
constexpr int32_t kNidSha1 = 64;
constexpr int32_t kNidMgf1 = 911;
// The size of a SHA-1 digest in bytes, in step with the default hash.
constexpr int32_t kDefaultSaltLen = 20;
// Trailer field number 1 stands for the 0xBC byte that ends the block.
constexpr int32_t kTrailerBc = 1;

// H = digest(8 zero bytes || mHash || salt).
bool pss_hash(EVP_MD_CTX *ctx, const EVP_MD *md, const unsigned char *mhash, int hlen, const unsigned char *salt,
              int slen, unsigned char *out) {
  // Initialising first lets a used ctx serve again. An empty salt skips its update, as the encoder
  // then passes a null pointer.
  return EVP_DigestInit_ex(ctx, md, nullptr) && EVP_DigestUpdate(ctx, kZeroes, sizeof kZeroes) &&
         EVP_DigestUpdate(ctx, mhash, static_cast<size_t>(hlen)) &&
         (slen == 0 || EVP_DigestUpdate(ctx, salt, static_cast<size_t>(slen))) &&
         EVP_DigestFinal_ex(ctx, out, nullptr);
}

}  // namespace

// EM must have room for as many bytes as the modulus. *sLenOut brings the requested length or a
// named rule, and receives the length used only on success.
extern "C" int krvn_rsa_padding_add_PKCS1_PSS_mgf1(RSA *rsa, unsigned char *EM, const unsigned char *mHash,
                                                   const EVP_MD *Hash, const EVP_MD *mgf1Hash, int *sLenOut) {
  if (mgf1Hash == nullptr) mgf1Hash = Hash;
  const int hlen = EVP_MD_get_size(Hash);
  if (hlen <= 0) return 0;
  int slen = *sLenOut;
  bool maximum = false;
  bool cap_at_hlen = false;
  if (slen == RSA_PSS_SALTLEN_DIGEST) {
    slen = hlen;
  } else if (slen == RSA_PSS_SALTLEN_AUTO || slen == RSA_PSS_SALTLEN_MAX) {
    maximum = true;
  } else if (slen == RSA_PSS_SALTLEN_AUTO_DIGEST_MAX) {
    maximum = cap_at_hlen = true;
  } else if (slen < RSA_PSS_SALTLEN_AUTO_DIGEST_MAX) {
    ERR_raise(ERR_LIB_RSA, RSA_R_SALT_LENGTH_CHECK_FAILED);
    return 0;
  }
  // The encoding is one bit shorter than the modulus, so its value stays below n. A 2048-bit
  // modulus gives msbits 2047 & 7 = 7 and uses all 256 bytes; a 1025-bit one gives 0, so the first
  // of its 129 bytes is zero and the encoding fills the other 128.
  const int msbits = (BN_num_bits(rsa->n) - 1) & 0x7;
  int emlen = BN_num_bytes(rsa->n);
  unsigned char *em = EM;
  if (msbits == 0) {
    *em++ = 0;
    --emlen;
  }
  // H, the 0x01 separator and 0xBC are the least a block holds. Passing this test also keeps the
  // lengths computed below from going negative.
  if (emlen < hlen + 2) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return 0;
  }
  if (maximum) {
    // For 2048 bits and SHA-256 the longest salt is 256 - 32 - 2 = 222 bytes; the capped setting
    // brings that down to 32.
    slen = emlen - hlen - 2;
    if (cap_at_hlen && slen > hlen) slen = hlen;
  } else if (slen > emlen - hlen - 2) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return 0;
  }

  int ret = 0;
  unsigned char *salt = nullptr;
  EVP_MD_CTX *ctx = nullptr;
  const int masked_db_len = emlen - hlen - 1;
  // H goes directly to its final place, since it must exist before the mask it seeds.
  unsigned char *h = em + masked_db_len;
  if (slen > 0) {
    salt = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(slen)));
    if (salt == nullptr || RAND_bytes_ex(rsa->libctx, salt, static_cast<size_t>(slen), 0) <= 0)
      goto done;
  }
  ctx = EVP_MD_CTX_new();
  if (ctx == nullptr || !pss_hash(ctx, Hash, mHash, hlen, salt, slen, h)) goto done;
  // The mask is generated straight into em, so XORing the data into it yields the masked block
  // without a second buffer. PKCS1_MGF1 answers 0 on success.
  if (PKCS1_MGF1(em, masked_db_len, h, hlen, mgf1Hash) != 0) goto done;
  {
    // The padding is zeros under the mask: only the separator and the salt
    // change it.
    unsigned char *p = em + emlen - slen - hlen - 2;
    *p++ ^= 0x1;
    // With a 256-byte block, SHA-256 and a 32-byte salt, the separator lands at offset 190, the
    // salt at 191 to 222, H at 223 to 254 and 0xBC at 255.
    for (int i = 0; i < slen; ++i) *p++ ^= salt[i];
  }
  // This has to follow the masking, which fills the top bits too. msbits 7 keeps 0x7F of the first
  // byte; for msbits 0 the zero byte written earlier does the job.
  if (msbits != 0) EM[0] &= static_cast<unsigned char>(0xFF >> (8 - msbits));
  em[emlen - 1] = 0xBC;
  *sLenOut = slen;
  ret = 1;
done:
  EVP_MD_CTX_free(ctx);
  if (salt != nullptr) KRVN_clear_free(salt, static_cast<size_t>(slen));
  return ret;
}

extern "C" int RSA_padding_add_PKCS1_PSS_mgf1(RSA *rsa, unsigned char *EM, const unsigned char *mHash,
                                              const EVP_MD *Hash, const EVP_MD *mgf1Hash, int sLen) {
  // sLen is a local copy, so the length actually used is not passed back to the caller.
  return krvn_rsa_padding_add_PKCS1_PSS_mgf1(rsa, EM, mHash, Hash, mgf1Hash, &sLen);
}

extern "C" int RSA_padding_add_PKCS1_PSS(RSA *rsa, unsigned char *EM, const unsigned char *mHash,
                                         const EVP_MD *Hash, int sLen) {
  return krvn_rsa_padding_add_PKCS1_PSS_mgf1(rsa, EM, mHash, Hash, nullptr, &sLen);
}

// *sLenOut gives the expected length or rule. It receives the recovered length before the hash is
// compared, so a caller should rely on it only when the answer is 1.
extern "C" int krvn_rsa_verify_PKCS1_PSS_mgf1(RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash,
                                              const EVP_MD *mgf1Hash, const unsigned char *EM, int *sLenOut) {
  if (mgf1Hash == nullptr) mgf1Hash = Hash;
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  int ret = 0;
  unsigned char *db = nullptr;
  int masked_db_len = 0;
  const int hlen = EVP_MD_get_size(Hash);
  int slen = *sLenOut;
  const int msbits = (BN_num_bits(rsa->n) - 1) & 0x7;
  int emlen = BN_num_bytes(rsa->n);
  unsigned char hcheck[EVP_MAX_MD_SIZE];
  const unsigned char *h;
  int i;
  // hcheck holds EVP_MAX_MD_SIZE bytes, so a larger digest must be turned away before it is
  // written there.
  if (hlen <= 0 || hlen > EVP_MAX_MD_SIZE) goto done;
  if (slen == RSA_PSS_SALTLEN_DIGEST) {
    slen = hlen;
  } else if (slen < RSA_PSS_SALTLEN_AUTO_DIGEST_MAX) {
    ERR_raise(ERR_LIB_RSA, RSA_R_SALT_LENGTH_CHECK_FAILED);
    goto done;
  }
  // Bits above the encoded length must be zero. msbits 7 tests the top bit alone, msbits 0 the
  // entire first byte, which is then stepped over.
  if ((EM[0] & (0xFF << msbits)) != 0) {
    ERR_raise(ERR_LIB_RSA, RSA_R_FIRST_OCTET_INVALID);
    goto done;
  }
  if (msbits == 0) {
    ++EM;
    --emlen;
  }
  if (emlen < hlen + 2) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE);
    goto done;
  }
  // The maximum becomes an exact number here, so a shorter salt fails further down. The automatic
  // settings stay negative and pass the range test.
  if (slen == RSA_PSS_SALTLEN_MAX) {
    slen = emlen - hlen - 2;
  } else if (slen > emlen - hlen - 2) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE);
    goto done;
  }
  if (EM[emlen - 1] != 0xBC) {
    ERR_raise(ERR_LIB_RSA, RSA_R_LAST_OCTET_INVALID);
    goto done;
  }
  masked_db_len = emlen - hlen - 1;
  h = EM + masked_db_len;
  db = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(masked_db_len)));
  if (db == nullptr || PKCS1_MGF1(db, masked_db_len, h, hlen, mgf1Hash) != 0) goto done;
  for (i = 0; i < masked_db_len; ++i) db[i] ^= EM[i];
  // The signer cleared these bits after masking, so unmasking leaves mask bits in them that would
  // spoil the search for zeros.
  if (msbits != 0) db[0] &= static_cast<unsigned char>(0xFF >> (8 - msbits));
  // The bound stops at the last byte, so the test below has one to read. With an empty salt that
  // byte is the separator.
  for (i = 0; db[i] == 0 && i < masked_db_len - 1; ++i) {
  }
  // The increment leaves i at the start of the salt: in the 256-byte example it is 191, and 223 -
  // 191 gives 32 bytes.
  if (db[i++] != 0x1) {
    ERR_raise(ERR_LIB_RSA, RSA_R_SALT_LENGTH_RECOVERY_FAILED);
    goto done;
  }
  if (slen != RSA_PSS_SALTLEN_AUTO && slen != RSA_PSS_SALTLEN_AUTO_DIGEST_MAX && masked_db_len - i != slen) {
    ERR_raise_data(ERR_LIB_RSA, RSA_R_SALT_LENGTH_CHECK_FAILED, "expected: %d retrieved: %d", slen,
                   masked_db_len - i);
    goto done;
  }
  *sLenOut = masked_db_len - i;
  if (!pss_hash(ctx, Hash, mHash, hlen, db + i, masked_db_len - i, hcheck)) goto done;
  if (std::memcmp(hcheck, h, static_cast<size_t>(hlen)) != 0) {
    ERR_raise(ERR_LIB_RSA, RSA_R_BAD_SIGNATURE);
    goto done;
  }
  ret = 1;
done:
  if (db != nullptr) KRVN_free(db);
  EVP_MD_CTX_free(ctx);
  return ret;
}

extern "C" int RSA_verify_PKCS1_PSS_mgf1(RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash,
                                         const EVP_MD *mgf1Hash, const unsigned char *EM, int sLen) {
  return krvn_rsa_verify_PKCS1_PSS_mgf1(rsa, mHash, Hash, mgf1Hash, EM, &sLen);
}

extern "C" int RSA_verify_PKCS1_PSS(RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash,
                                    const unsigned char *EM, int sLen) {
  return krvn_rsa_verify_PKCS1_PSS_mgf1(rsa, mHash, Hash, nullptr, EM, &sLen);
}

extern "C" int krvn_rsa_pss_params_30_set_defaults(RSA_PSS_RESTRICTIONS *rsa_pss_params) {
  if (rsa_pss_params == nullptr) return 0;
  rsa_pss_params->hash_algorithm_nid = kNidSha1;
  rsa_pss_params->mask_gen.algorithm_nid = kNidMgf1;
  rsa_pss_params->mask_gen.hash_algorithm_nid = kNidSha1;
  rsa_pss_params->salt_len = kDefaultSaltLen;
  rsa_pss_params->trailer_field = kTrailerBc;
  return 1;
}

// An all-zero record is a key without restrictions; the defaults are one.
extern "C" int krvn_rsa_pss_params_30_is_default(const RSA_PSS_RESTRICTIONS *rsa_pss_params) {
  // A single non-zero field makes this answer 0, so a record filled by
  // krvn_rsa_pss_params_30_set_defaults counts as a restriction.
  return rsa_pss_params == nullptr ||
         (rsa_pss_params->hash_algorithm_nid == 0 && rsa_pss_params->mask_gen.algorithm_nid == 0 &&
          rsa_pss_params->mask_gen.hash_algorithm_nid == 0 && rsa_pss_params->salt_len == 0 &&
          rsa_pss_params->trailer_field == 0);
}

// Both records must exist, as there is no null answer here. The assignment takes the nested
// mask_gen along.
extern "C" int krvn_rsa_pss_params_30_copy(RSA_PSS_RESTRICTIONS *to, const RSA_PSS_RESTRICTIONS *from) {
  *to = *from;
  return 1;
}

// The mask digest keeps its value and has its own setter below, so changing both takes two calls.
extern "C" int krvn_rsa_pss_params_30_set_digest_nid(RSA_PSS_RESTRICTIONS *rsa_pss_params, int hashalg_nid) {
  if (rsa_pss_params == nullptr) return 0;
  rsa_pss_params->hash_algorithm_nid = hashalg_nid;
  return 1;
}

extern "C" int krvn_rsa_pss_params_30_set_mgf1_digest_nid(RSA_PSS_RESTRICTIONS *rsa_pss_params,
                                                          int maskgenhashalg_nid) {
  if (rsa_pss_params == nullptr) return 0;
  rsa_pss_params->mask_gen.hash_algorithm_nid = maskgenhashalg_nid;
  return 1;
}

extern "C" int krvn_rsa_pss_params_30_set_salt_length(RSA_PSS_RESTRICTIONS *rsa_pss_params, int saltlen) {
  if (rsa_pss_params == nullptr) return 0;
  rsa_pss_params->salt_len = saltlen;
  return 1;
}

extern "C" int krvn_rsa_pss_params_30_set_trailer_field(RSA_PSS_RESTRICTIONS *rsa_pss_params, int trailerfield) {
  if (rsa_pss_params == nullptr) return 0;
  rsa_pss_params->trailer_field = trailerfield;
  return 1;
}

// In these getters a missing record reads as the standard default, here 64, whereas an all-zero
// record reads as 0.
extern "C" int krvn_rsa_pss_params_30_digest_nid(const RSA_PSS_RESTRICTIONS *rsa_pss_params) {
  return rsa_pss_params == nullptr ? kNidSha1 : rsa_pss_params->hash_algorithm_nid;
}

extern "C" int krvn_rsa_pss_params_30_maskgen_nid(const RSA_PSS_RESTRICTIONS *rsa_pss_params) {
  return rsa_pss_params == nullptr ? kNidMgf1 : rsa_pss_params->mask_gen.algorithm_nid;
}

extern "C" int krvn_rsa_pss_params_30_mgf1_digest_nid(const RSA_PSS_RESTRICTIONS *rsa_pss_params) {
  return rsa_pss_params == nullptr ? kNidSha1 : rsa_pss_params->mask_gen.hash_algorithm_nid;
}

extern "C" int krvn_rsa_pss_params_30_salt_length(const RSA_PSS_RESTRICTIONS *rsa_pss_params) {
  return rsa_pss_params == nullptr ? kDefaultSaltLen : rsa_pss_params->salt_len;
}

extern "C" int krvn_rsa_pss_params_30_trailer_field(const RSA_PSS_RESTRICTIONS *rsa_pss_params) {
  return rsa_pss_params == nullptr ? kTrailerBc : rsa_pss_params->trailer_field;
}
