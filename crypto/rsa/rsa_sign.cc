// PKCS #1 v1.5 signatures over a digest (RFC 8017 section 8.2): the
// DigestInfo prefixes, the TLS MD5+SHA-1 form without one, MDC-2 as an
// OCTET STRING, signatures over DER OCTET STRINGs, and the digest names
// that OAEP and PSS parameters allow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "include/internal/err.h"
#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "runtime/runtime.h"

namespace {

// Callers pass these numbers as the type of a signature and the tables below are searched by them,
// so they have to equal the library's own object numbers.
constexpr int kNidMd2 = 3;
constexpr int kNidMd5 = 4;
constexpr int kNidSha1 = 64;
constexpr int kNidMdc2 = 95;
constexpr int kNidMd5Sha1 = 114;
constexpr int kNidRipemd160 = 117;
constexpr int kNidMd4 = 257;
constexpr int kNidSha256 = 672;
constexpr int kNidSha384 = 673;
constexpr int kNidSha512 = 674;
constexpr int kNidSha224 = 675;
constexpr int kNidMgf1 = 911;
constexpr int kNidSha512_224 = 1094;
constexpr int kNidSha512_256 = 1095;
constexpr int kNidSha3_224 = 1096;
constexpr int kNidSha3_256 = 1097;
constexpr int kNidSha3_384 = 1098;
constexpr int kNidSha3_512 = 1099;
constexpr int kNidSm3 = 1143;

// The 16 bytes of an MD5 digest followed by the 20 of a SHA-1 digest, signed with no DigestInfo
// around them.
constexpr size_t kMd5Sha1Len = 36;
constexpr size_t kMdc2Len = 16;

// One row of the DigestInfo table. The array is sized for the longest prefix and a shorter one is
// followed by zeros, so len, not the array size, says how many bytes to copy.
struct Prefix {
  int nid;
  unsigned char len;
  unsigned char der[19];
};

// The DER of DigestInfo { AlgorithmIdentifier { oid, NULL }, OCTET STRING
// header } up to the digest. MD4 is 1.2.840.113549.2.4; SM3's outer
// SEQUENCE holds the 48 bytes that follow it.
constexpr Prefix kPrefixes[] = {
    {kNidMd2, 18, {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x02, 0x05, 0x00, 0x04, 0x10}},
    {kNidMd4, 18, {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x04, 0x05, 0x00, 0x04, 0x10}},
    {kNidMd5, 18, {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10}},
    {kNidSha1, 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14}},
    {kNidMdc2, 14, {0x30, 0x1c, 0x30, 0x08, 0x06, 0x04, 0x55, 0x08, 0x03, 0x65, 0x05, 0x00, 0x04, 0x10}},
    {kNidRipemd160, 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x24, 0x03, 0x02, 0x01, 0x05, 0x00, 0x04, 0x14}},
    {kNidSha224, 19, {0x30, 0x2d, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04, 0x05, 0x00, 0x04, 0x1c}},
    {kNidSha256, 19, {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20}},
    {kNidSha384, 19, {0x30, 0x41, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30}},
    {kNidSha512, 19, {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40}},
    {kNidSha512_224, 19, {0x30, 0x2d, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x05, 0x05, 0x00, 0x04, 0x1c}},
    {kNidSha512_256, 19, {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x06, 0x05, 0x00, 0x04, 0x20}},
    {kNidSha3_224, 19, {0x30, 0x2d, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x07, 0x05, 0x00, 0x04, 0x1c}},
    {kNidSha3_256, 19, {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x08, 0x05, 0x00, 0x04, 0x20}},
    {kNidSha3_384, 19, {0x30, 0x41, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x09, 0x05, 0x00, 0x04, 0x30}},
    {kNidSha3_512, 19, {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x0a, 0x05, 0x00, 0x04, 0x40}},
    {kNidSm3, 18, {0x30, 0x30, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x81, 0x1c, 0xcf, 0x55, 0x01, 0x83, 0x78, 0x05, 0x00, 0x04, 0x20}},
};

// The digest length a verification with recovery expects, by NID; 0 for
// none.
size_t digest_size(int nid) {
  // Needed for recovery, where the caller supplies no digest and so no length. The MD5 and SHA-1
  // pair is absent because krvn_rsa_verify handles it before asking.
  switch (nid) {
    case kNidMd2: case kNidMd4: case kNidMd5: case kNidMdc2: return 16;
    case kNidSha1: case kNidRipemd160: return 20;
    case kNidSha224: case kNidSha512_224: case kNidSha3_224: return 28;
    case kNidSha256: case kNidSha512_256: case kNidSha3_256: return 32;
    case kNidSha384: case kNidSha3_384: return 48;
    case kNidSha512: case kNidSha3_512: return 64;
    default: return 0;
  }
}

struct NamedNid {
  int nid;
  const char *name;
};

// Searched in both directions, by name for a digest object and by number for a name. A digest that
// is not listed, such as MD5, is reported as unknown by both lookups.
constexpr NamedNid kOaepPssDigests[] = {
    {kNidSha1, "SHA1"},         {kNidSha224, "SHA2-224"},         {kNidSha256, "SHA2-256"},
    {kNidSha384, "SHA2-384"},   {kNidSha512, "SHA2-512"},         {kNidSha512_224, "SHA2-512/224"},
    {kNidSha512_256, "SHA2-512/256"},
};

bool rsa_md_is_a(const EVP_MD *md, const char *name) { return EVP_MD_is_a(md, name) != 0; }

// The prefix and digest in one allocated block, wiped by its owner.
class Encoded {
 public:
  // Starts empty, and the destructor then does nothing. RSA_sign relies on this when it signs the
  // caller's bytes directly.
  Encoded() = default;
  ~Encoded() {
    if (data != nullptr) KRVN_clear_free(data, static_cast<uint32_t>(len));
  }
  // A copy would hold the same pointer, and the block would be freed twice.
  Encoded(const Encoded &) = delete;
  Encoded &operator=(const Encoded &) = delete;
  // Public because encode_pkcs1 fills both fields through pointers. They must be set together,
  // since the destructor wipes len bytes of data.
  unsigned char *data = nullptr;
  size_t len = 0;
};

// A modulus-sized block for a decrypted signature, wiped when done.
class Block {
 public:
  // An allocation failure leaves data null, which each user tests before going on. data is
  // declared before len_ and so initialised first, which is why it takes its size from the
  // parameter and not from the member.
  explicit Block(size_t len) : data(static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)))), len_(len) {}
  ~Block() {
    if (data != nullptr) KRVN_clear_free(data, static_cast<uint32_t>(len_));
  }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;

  unsigned char *const data;

 private:
  const size_t len_;
};

}  // namespace

extern "C" {

// The result points into the static table and must not be freed. For an unknown number it is null
// and *len keeps its old value.
const unsigned char *krvn_rsa_digestinfo_encoding(int md_nid, size_t *len) {
  for (const Prefix &p : kPrefixes) {
    if (p.nid == md_nid) {
      *len = p.len;
      return p.der;
    }
  }
  return nullptr;
}

}  // extern "C"

namespace {

// Joins prefix and digest in a new block that passes to the caller; with SHA-256 that is 19 + 32 =
// 51 bytes. The outputs are written on success alone, so a caller's Encoded stays empty after a
// failure.
int encode_pkcs1(unsigned char **out, size_t *out_len, int type, const unsigned char *m, size_t m_len) {
  KRVN_RAISE_RETURN_IF(type == 0, ERR_LIB_RSA, RSA_R_UNKNOWN_ALGORITHM_TYPE, 0);
  size_t di_len = 0;
  const unsigned char *di = krvn_rsa_digestinfo_encoding(type, &di_len);
  // RSA_sign and krvn_rsa_verify have no check of their own for an unsupported type; they depend
  // on this one.
  KRVN_RAISE_RETURN_IF(di == nullptr, ERR_LIB_RSA, RSA_R_THE_ASN1_OBJECT_IDENTIFIER_IS_NOT_KNOWN_FOR_THIS_MD, 0);
  const size_t len = di_len + m_len;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (buf == nullptr) return 0;
  memcpy(buf, di, di_len);
  memcpy(buf + di_len, m, m_len);
  *out = buf;
  *out_len = len;
  return 1;
}

}  // namespace

extern "C" {

int RSA_sign(int type, const unsigned char *m, unsigned int m_len, unsigned char *sigret, unsigned int *siglen,
             RSA *rsa) {
  // A key method with its own signing routine replaces all that follows, including the length
  // checks. Its result is reduced to 1 or 0.
  if (rsa->meth->rsa_sign != nullptr)
    return krvn_call(rsa->meth->rsa_sign, type, m, m_len, sigret, siglen, rsa) > 0 ? 1 : 0;
  // Declared outside the branches because encoded may point into it, and the block has to live
  // until the private key operation is done.
  Encoded enc;
  const unsigned char *encoded;
  size_t encoded_len;
  if (type == kNidMd5Sha1) {
    KRVN_RAISE_RETURN_IF(m_len != kMd5Sha1Len, ERR_LIB_RSA, RSA_R_INVALID_MESSAGE_LENGTH, 0);
    // The pair is signed straight from the caller's buffer, with no copy.
    encoded = m;
    encoded_len = m_len;
  } else {
    if (!encode_pkcs1(&enc.data, &enc.len, type, m, m_len)) return 0;
    encoded = enc.data;
    encoded_len = enc.len;
  }
  // PKCS #1 v1.5 padding takes at least 11 bytes. A SHA-256 signature thus needs 51 + 11 = 62
  // bytes, which a 512-bit modulus (64 bytes) has, while SHA-512 needs 83 + 11 = 94. Adding on the
  // left keeps the unsigned arithmetic from going below zero for a tiny key.
  KRVN_RAISE_RETURN_IF(encoded_len + RSA_PKCS1_PADDING_SIZE > static_cast<size_t>(RSA_modulus_bytes(rsa)),
                       ERR_LIB_RSA, RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY, 0);
  const int len =
      RSA_encrypt_with_private_key(static_cast<int>(encoded_len), encoded, sigret, rsa, RSA_PKCS1_PADDING);
  // *siglen is left alone on failure.
  if (len <= 0) return 0;
  *siglen = static_cast<unsigned int>(len);
  return 1;
}

// Works in two modes. With rm null it compares the signed digest with m. With rm set it ignores m
// and hands the recovered digest out through rm and prm_len; rm must have room for the digest of
// this type, since no buffer size is passed in.
int krvn_rsa_verify(int type, const unsigned char *m, unsigned int m_len, unsigned char *rm, size_t *prm_len,
                    const unsigned char *sigbuf, size_t siglen, RSA *rsa) {
  // The length must match exactly, so a signature whose leading zero bytes were stripped is
  // refused.
  KRVN_RAISE_RETURN_IF(siglen != static_cast<size_t>(RSA_modulus_bytes(rsa)), ERR_LIB_RSA,
                       RSA_R_WRONG_SIGNATURE_LENGTH, 0);
  Block block(siglen);
  if (block.data == nullptr) return 0;
  const int got = RSA_decrypt_with_public_key(static_cast<int>(siglen), sigbuf, block.data, rsa, RSA_PKCS1_PADDING);
  if (got <= 0) return 0;
  const auto decrypt_len = static_cast<size_t>(got);
  const unsigned char *recovered = block.data;

  // The digest as the block holds it, and its expected length.
  const unsigned char *digest;
  size_t digest_len;
  // The pair has no prefix that names it, so its length is the one thing to check before the bytes
  // are used.
  if (type == kNidMd5Sha1) {
    KRVN_RAISE_RETURN_IF(decrypt_len != kMd5Sha1Len, ERR_LIB_RSA, RSA_R_BAD_SIGNATURE, 0);
    digest = recovered;
    digest_len = kMd5Sha1Len;
  } else if (type == kNidMdc2 && decrypt_len == kMdc2Len + 2 && recovered[0] == 0x04 && recovered[1] == kMdc2Len) {
    // The OCTET STRING form is 2 header bytes and 16 digest bytes, 18 in all. An MDC-2 signature
    // with a DigestInfo is 14 + 16 = 30 bytes and takes the branch below.
    digest = recovered + 2;
    digest_len = kMdc2Len;
  } else {
    // The recovered block is not parsed. The expected encoding is built afresh and compared whole,
    // so a different header, an omitted NULL or extra bytes after the digest make the signature
    // fail.
    digest_len = rm != nullptr ? digest_size(type) : m_len;
    if (rm != nullptr && digest_len == 0) return 0;
    if (rm != nullptr)
      KRVN_RAISE_RETURN_IF(digest_len > decrypt_len, ERR_LIB_RSA, RSA_R_INVALID_DIGEST_LENGTH, 0);
    // The digest is the tail of the block: for SHA-256, 51 - 32 puts it at offset 19. When
    // comparing, m_len may exceed the block; the pointer then stays at the start instead of
    // running in front of it, and the length test below fails.
    digest = digest_len <= decrypt_len ? recovered + decrypt_len - digest_len : recovered;
    Encoded enc;
    // In recovery the digest comes from the block itself, so the comparison that follows proves
    // the prefix and the total length, not the digest value.
    if (!encode_pkcs1(&enc.data, &enc.len, type, rm != nullptr ? digest : m, digest_len)) return 0;
    // Lengths are compared first, so memcmp stays within the recovered bytes.
    KRVN_RAISE_RETURN_IF(enc.len != decrypt_len || memcmp(enc.data, recovered, enc.len) != 0, ERR_LIB_RSA,
                         RSA_R_BAD_SIGNATURE, 0);
    if (rm != nullptr) {
      memcpy(rm, digest, digest_len);
      *prm_len = digest_len;
    }
    return 1;
  }
  // Reached by the two forms without a DigestInfo; the branch above has returned by now.
  if (rm != nullptr) {
    memcpy(rm, digest, digest_len);
    *prm_len = digest_len;
    return 1;
  }
  // Must come before the memcmp, which reads digest_len bytes of m.
  KRVN_RAISE_RETURN_IF(m_len != digest_len, ERR_LIB_RSA, RSA_R_INVALID_MESSAGE_LENGTH, 0);
  KRVN_RAISE_RETURN_IF(memcmp(m, digest, digest_len) != 0, ERR_LIB_RSA, RSA_R_BAD_SIGNATURE, 0);
  return 1;
}

int RSA_verify(int type, const unsigned char *m, unsigned int m_len, const unsigned char *sigbuf,
               unsigned int siglen, RSA *rsa) {
  // Unlike in RSA_sign, the method's own result is handed back unchanged.
  if (rsa->meth->rsa_verify != nullptr) return krvn_call(rsa->meth->rsa_verify, type, m, m_len, sigbuf, siglen, rsa);
  // The null rm selects comparison with m.
  return krvn_rsa_verify(type, m, m_len, nullptr, nullptr, sigbuf, siglen, rsa);
}

int RSA_sign_ASN1_OCTET_STRING(int /*type*/, const unsigned char *m, unsigned int m_len, unsigned char *sigret,
                               unsigned int *siglen, RSA *rsa) {
  // A view on the stack that borrows the caller's bytes, so it must not be freed as an ASN.1
  // object. The cast just fits the field's type; encoding does not write to m.
  ASN1_OCTET_STRING sig{};
  sig.type = V_ASN1_OCTET_STRING;
  sig.length = static_cast<int>(m_len);
  sig.data = const_cast<unsigned char *>(m);
  // With a null output the encoder returns the length alone. A 20-byte message gives 22 bytes, so
  // the modulus must have at least 33.
  const int der_len = i2d_ASN1_OCTET_STRING(&sig, nullptr);
  const int num = RSA_modulus_bytes(rsa);
  KRVN_RAISE_RETURN_IF(der_len <= 0 || der_len > num - RSA_PKCS1_PADDING_SIZE, ERR_LIB_RSA,
                       RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY, 0);
  Block block(static_cast<size_t>(num) + 1);
  if (block.data == nullptr) return 0;
  // The encoder moves its pointer past what it wrote, so it gets a copy, and block.data still
  // marks the start.
  unsigned char *p = block.data;
  if (i2d_ASN1_OCTET_STRING(&sig, &p) != der_len) return 0;
  const int len = RSA_encrypt_with_private_key(der_len, block.data, sigret, rsa, RSA_PKCS1_PADDING);
  if (len <= 0) return 0;
  *siglen = static_cast<unsigned int>(len);
  return 1;
}

int RSA_verify_ASN1_OCTET_STRING(int /*type*/, const unsigned char *m, unsigned int m_len,
                                 unsigned char *sigbuf, unsigned int siglen, RSA *rsa) {
  KRVN_RAISE_RETURN_IF(siglen != static_cast<unsigned int>(RSA_modulus_bytes(rsa)), ERR_LIB_RSA,
                       RSA_R_WRONG_SIGNATURE_LENGTH, 0);
  Block block(siglen);
  if (block.data == nullptr) return 0;
  const int got = RSA_decrypt_with_public_key(static_cast<int>(siglen), sigbuf, block.data, rsa, RSA_PKCS1_PADDING);
  if (got <= 0) return 0;
  // The decoder advances this pointer too; the block keeps its own for the wipe.
  const unsigned char *p = block.data;
  ASN1_OCTET_STRING *sig = d2i_ASN1_OCTET_STRING(nullptr, &p, got);
  if (sig == nullptr) return 0;
  // Length first, so that memcmp reads no further than either buffer. The result is saved because
  // the decoded object is freed before the outcome is reported.
  const bool same = static_cast<unsigned int>(ASN1_STRING_length(sig)) == m_len &&
                    memcmp(ASN1_STRING_get0_data(sig), m, m_len) == 0;
  ASN1_OCTET_STRING_free(sig);
  KRVN_RAISE_RETURN_IF(!same, ERR_LIB_RSA, RSA_R_BAD_SIGNATURE, 0);
  return 1;
}

// Gives 0 for a null digest as well as for one outside the table.
int krvn_rsa_oaeppss_digest_to_nid(const EVP_MD *md) {
  if (md == nullptr) return 0;
  for (const NamedNid &e : kOaepPssDigests)
    if (rsa_md_is_a(md, e.name)) return e.nid;
  return 0;
}

// The inverse lookup. The name is a static string that the caller must not free.
const char *krvn_rsa_oaeppss_nid_to_digest_name(int md) {
  for (const NamedNid &e : kOaepPssDigests)
    if (e.nid == md) return e.name;
  return nullptr;
}

const char *krvn_rsa_mgf_nid_to_name(int mgf) { return mgf == kNidMgf1 ? "MGF1" : nullptr; }

}  // extern "C"
