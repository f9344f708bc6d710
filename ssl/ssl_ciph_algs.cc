// The algorithms a cipher suite's bits stand for: the object identifiers of
// its cipher, digest, key exchange and authentication, its handshake
// digest, and the bytes a record of the suite carries beyond its payload.
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "ssl/ssl_local.h"

namespace {

struct bit_nid {
  uint32_t bit;
  int nid;
};

// Row order is the index order of a context's fetched ciphers.
constexpr bit_nid kEncNids[KRVN_SSL_ENC_NUM_IDX] = {
    {SSL_DES, 31},           {SSL_3DES, 44},          {SSL_RC4, 5},
    {SSL_RC2, 37},           {SSL_IDEA, 34},          {SSL_eNULL, 0},
    {SSL_AES128, 419},       {SSL_AES256, 427},       {SSL_CAMELLIA128, 751},
    {SSL_CAMELLIA256, 753},  {SSL_eGOST2814789CNT, 814}, {SSL_SEED, 777},
    {SSL_AES128GCM, 895},    {SSL_AES256GCM, 901},    {SSL_AES128CCM, 896},
    {SSL_AES256CCM, 902},    {SSL_AES128CCM8, 896},   {SSL_AES256CCM8, 902},
    {SSL_eGOST2814789CNT12, 975}, {SSL_CHACHA20POLY1305, 1018}, {SSL_ARIA128GCM, 1123},
    {SSL_ARIA256GCM, 1125},  {SSL_MAGMA, 1174},       {SSL_KUZNYECHIK, 1177},
};

// Row order is the digest index of algorithm2. The MD5+SHA-1, SHA-224 and
// SHA-512 rows have no MAC bit: they are reached by index alone.
constexpr bit_nid kDigestNids[KRVN_SSL_MD_NUM_IDX] = {
    {SSL_MD5, 4},           {SSL_SHA1, 64},        {SSL_GOST94, 809},      {SSL_GOST89MAC, 815},
    {SSL_SHA256, 672},      {SSL_SHA384, 673},     {SSL_GOST12_256, 982},  {SSL_GOST89MAC12, 976},
    {SSL_GOST12_512, 983},  {0, 114},              {0, 675},               {0, 674},
    {SSL_MAGMAOMAC, 1192},  {SSL_KUZNYECHIKOMAC, 1017},
};

constexpr bit_nid kKxNids[] = {
    {SSL_kRSA, 1037},    {SSL_kECDHE, 1038}, {SSL_kDHE, 1039},  {SSL_kECDHEPSK, 1040},
    {SSL_kDHEPSK, 1041}, {SSL_kRSAPSK, 1042}, {SSL_kPSK, 1043}, {SSL_kSRP, 1044},
    {SSL_kGOST, 1045},   {SSL_kGOST18, 1218}, {0, 1063},
};

constexpr bit_nid kAuthNids[] = {
    {SSL_aRSA, 1046},    {SSL_aECDSA, 1047},  {SSL_aPSK, 1048}, {SSL_aDSS, 1049},
    {SSL_aGOST01, 1050}, {SSL_aGOST12, 1051}, {SSL_aSRP, 1052}, {SSL_aNULL, 1053},
    {0, 1064},
};

// The whole field must equal a row's bit: a combined mask names no row.
template <size_t N>
int row_of(const bit_nid (&table)[N], uint32_t field) {
  for (size_t i = 0; i < N; ++i)
    if (table[i].bit == field) return static_cast<int>(i);
  return -1;
}

template <size_t N>
int nid_of(const bit_nid (&table)[N], uint32_t field) {
  int i = row_of(table, field);
  return i < 0 ? 0 : table[i].nid;
}

const EVP_MD *digest_by_nid(int nid) { return EVP_get_digestbyname(OBJ_nid2sn(nid)); }
const EVP_CIPHER *cipher_by_nid(int nid) { return EVP_get_cipherbyname(OBJ_nid2sn(nid)); }

constexpr uint32_t kEightByteNonceTag16 = SSL_AES128GCM | SSL_AES256GCM | SSL_ARIA128GCM | SSL_ARIA256GCM |
                                          SSL_AES128CCM | SSL_AES256CCM;
constexpr uint32_t kTag16Only = SSL_AES128CCM8 | SSL_AES256CCM8 | SSL_CHACHA20POLY1305;

}  // namespace

extern "C" {

int ssl_get_md_idx(int md_nid) {
  for (int i = 0; i < KRVN_SSL_MD_NUM_IDX; ++i)
    if (kDigestNids[i].nid == md_nid) return i;
  return -1;
}

int SSL_CIPHER_get_cipher_nid(const SSL_CIPHER *c) { return c != nullptr ? nid_of(kEncNids, c->algorithm_enc) : 0; }
int SSL_CIPHER_get_digest_nid(const SSL_CIPHER *c) {
  return c != nullptr ? nid_of(kDigestNids, c->algorithm_mac) : 0;
}
int SSL_CIPHER_get_kx_nid(const SSL_CIPHER *c) { return c != nullptr ? nid_of(kKxNids, c->algorithm_mkey) : 0; }
int SSL_CIPHER_get_auth_nid(const SSL_CIPHER *c) { return c != nullptr ? nid_of(kAuthNids, c->algorithm_auth) : 0; }

int SSL_CIPHER_is_aead(const SSL_CIPHER *c) { return (c->algorithm_mac & SSL_AEAD) != 0 ? 1 : 0; }

// Found by name, so that no context is needed.
const EVP_MD *SSL_CIPHER_get_handshake_digest(const SSL_CIPHER *c) {
  int idx = static_cast<int>(c->algorithm2 & KRVN_SSL_HANDSHAKE_MAC_MASK);
  if (idx >= KRVN_SSL_MD_NUM_IDX) return nullptr;
  return digest_by_nid(kDigestNids[idx].nid);
}

int ssl_cipher_get_overhead(const SSL_CIPHER *c, size_t *mac_overhead, size_t *int_overhead, size_t *blocksize,
                            size_t *ext_overhead) {
  size_t mac = 0, in = 0, blk = 0, out = 0;
  if ((c->algorithm_enc & kEightByteNonceTag16) != 0) {
    out = 8 + 16;
  } else if ((c->algorithm_enc & kTag16Only) != 0) {
    out = 16;
  } else {
    if ((c->algorithm_mac & SSL_AEAD) != 0) return 0;
    int digest_row = row_of(kDigestNids, c->algorithm_mac);
    const EVP_MD *md = digest_by_nid(digest_row < 0 ? 0 : kDigestNids[digest_row].nid);
    if (md == nullptr) return 0;
    int md_size = EVP_MD_get_size(md);
    if (md_size <= 0) return 0;
    mac = static_cast<size_t>(md_size);
    if (c->algorithm_enc != SSL_eNULL) {
      const EVP_CIPHER *e = cipher_by_nid(nid_of(kEncNids, c->algorithm_enc));
      if (e == nullptr || EVP_CIPHER_get_mode(e) != EVP_CIPH_CBC_MODE) return 0;
      int iv = EVP_CIPHER_get_iv_length(e);
      int block = EVP_CIPHER_get_block_size(e);
      if (iv < 0 || block <= 0) return 0;
      // The padding-length byte.
      in = 1;
      out = static_cast<size_t>(iv);
      blk = static_cast<size_t>(block);
    }
  }
  *mac_overhead = mac;
  *int_overhead = in;
  *blocksize = blk;
  *ext_overhead = out;
  return 1;
}

}  // extern "C"
