// The RSA key AlgorithmIdentifiers a signature names: rsaEncryption with
// its NULL, and RSASSA-PSS with the parameters of a restricted key. Digest and mask
// identifiers are written whole from their encodings; only the salt length
// is an INTEGER of its own.
#include <cstddef>
#include <cstdint>

#include "include/internal/der_writer.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"
#include "include/korvane/rsaerr.h"
#include "providers/common/der/der_sig_algid.h"

namespace {

constexpr int kNidSha1 = 64;
constexpr int kNidMgf1 = 911;
constexpr int kTrailerBc = 1;

// 1.2.840.113549.1.1.1 and .10.
constexpr unsigned char kOidRsaEncryption[] = {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};
constexpr unsigned char kOidRsassaPss[] = {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x0a};

// SEQUENCE { hash OID, NULL }: 11 bytes for SHA-1, 15 for the SHA-2 family.
struct HashAlgid {
  int nid;
  unsigned char len;
  unsigned char der[15];
};

// 2.16.840.1.101.3.4.2.n with NULL parameters.
constexpr HashAlgid sha2(int nid, unsigned char n) {
  return {nid, 15, {0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, n, 0x05, 0x00}};
}

constexpr HashAlgid kHashes[] = {
    {kNidSha1, 11, {0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00}},  // 1.3.14.3.2.26
    sha2(675, 4),   // SHA-224
    sha2(672, 1),   // SHA-256
    sha2(673, 2),   // SHA-384
    sha2(674, 3),   // SHA-512
    sha2(1094, 5),  // SHA-512/224
    sha2(1095, 6),  // SHA-512/256
};

const HashAlgid *hash_algid(int nid) {
  for (const HashAlgid &h : kHashes)
    if (h.nid == nid) return &h;
  return nullptr;
}

// [tag] SEQUENCE { id-mgf1, SEQUENCE { hash OID, NULL } }.
int write_mgf1(WPACKET *pkt, int tag, const HashAlgid &hash) {
  constexpr unsigned char kOidMgf1[] = {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x08};
  return krvn_der_w_begin_sequence(pkt, tag) && krvn_der_w_precompiled(pkt, -1, hash.der, hash.len) &&
         krvn_der_w_precompiled(pkt, -1, kOidMgf1, sizeof kOidMgf1) && krvn_der_w_end_sequence(pkt, tag);
}

}  // namespace

extern "C" {

int krvn_DER_w_RSASSA_PSS_params(WPACKET *pkt, int tag, const RSA_PSS_RESTRICTIONS *pss) {
  if (pss == nullptr || krvn_rsa_pss_params_30_is_default(pss)) return 0;
  const int hashalg_nid = krvn_rsa_pss_params_30_digest_nid(pss);
  const int saltlen = krvn_rsa_pss_params_30_salt_length(pss);
  const int trailer = krvn_rsa_pss_params_30_trailer_field(pss);
  if (saltlen < 0) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_SALT_LENGTH);
    return 0;
  }
  if (trailer != kTrailerBc) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_TRAILER);
    return 0;
  }
  RSA_PSS_RESTRICTIONS defaults{};
  krvn_rsa_pss_params_30_set_defaults(&defaults);
  const HashAlgid *hash = hash_algid(hashalg_nid);
  if (hash == nullptr || krvn_rsa_pss_params_30_maskgen_nid(pss) != kNidMgf1) return 0;
  const HashAlgid *mgf1_hash = hash_algid(krvn_rsa_pss_params_30_mgf1_digest_nid(pss));
  if (mgf1_hash == nullptr) return 0;
  // Fields equal to their defaults are left out, as DER demands.
  return krvn_der_w_begin_sequence(pkt, tag) &&
         (saltlen == krvn_rsa_pss_params_30_salt_length(&defaults) ||
          krvn_der_w_uint32(pkt, 2, static_cast<uint32_t>(saltlen))) &&
         (mgf1_hash->nid == kNidSha1 || write_mgf1(pkt, 1, *mgf1_hash)) &&
         (hashalg_nid == krvn_rsa_pss_params_30_digest_nid(&defaults) ||
          krvn_der_w_precompiled(pkt, 0, hash->der, hash->len)) &&
         krvn_der_w_end_sequence(pkt, tag);
}

int krvn_DER_w_algorithmIdentifier_RSA_PSS(WPACKET *pkt, int tag, int rsa_type, const RSA_PSS_RESTRICTIONS *pss) {
  const unsigned char *oid;
  size_t oid_len;
  switch (rsa_type) {
    case RSA_FLAG_TYPE_RSA:
      oid = kOidRsaEncryption;
      oid_len = sizeof kOidRsaEncryption;
      break;
    case RSA_FLAG_TYPE_RSASSAPSS:
      oid = kOidRsassaPss;
      oid_len = sizeof kOidRsassaPss;
      break;
    default:
      return 0;
  }
  // rsaEncryption carries its NULL parameters (RFC 8017, A.1); an RSA-PSS
  // key without restrictions names the algorithm alone.
  const bool with_params = rsa_type == RSA_FLAG_TYPE_RSASSAPSS && !krvn_rsa_pss_params_30_is_default(pss);
  const bool with_null = rsa_type == RSA_FLAG_TYPE_RSA;
  return krvn_der_w_begin_sequence(pkt, tag) && (!with_null || krvn_der_w_null(pkt, -1)) &&
         (!with_params || krvn_DER_w_RSASSA_PSS_params(pkt, -1, pss)) &&
         krvn_der_w_precompiled(pkt, -1, oid, oid_len) && krvn_der_w_end_sequence(pkt, tag);
}

int krvn_DER_w_algorithmIdentifier_RSA(WPACKET *pkt, int tag, RSA *rsa) {
  return krvn_DER_w_algorithmIdentifier_RSA_PSS(pkt, tag, RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK),
                                                krvn_rsa_pss_params_30(rsa));
}
}
