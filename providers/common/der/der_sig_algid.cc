// Signature AlgorithmIdentifiers: SEQUENCE { OBJECT IDENTIFIER } for DSA,
// ECDSA, SM2 and the Edwards and Montgomery curves, SEQUENCE { OBJECT
// IDENTIFIER, NULL } for PKCS #1 v1.5 signatures, the identifier chosen
// by the digest's object number.
#include "providers/common/der/der_sig_algid.h"

#include <cstdint>

#include "include/internal/der_writer.h"

namespace {

// The object numbers of the digests a signature names.
enum : int {
  kMd2 = 3,
  kMd5 = 4,
  kSha1 = 64,
  kMdc2 = 95,
  kRipemd160 = 117,
  kMd4 = 257,
  kSha256 = 672,
  kSha384 = 673,
  kSha512 = 674,
  kSha224 = 675,
  kSha512_224 = 1094,
  kSha512_256 = 1095,
  kSha3_224 = 1096,
  kSha3_256 = 1097,
  kSha3_384 = 1098,
  kSha3_512 = 1099,
  kSm3 = 1143,
};

// The content octets of an OBJECT IDENTIFIER.
struct Oid {
  uint8_t len;
  uint8_t content[10];
};

struct ByDigest {
  int mdnid;
  Oid oid;
};

// 2.16.840.1.101.3.4.3.n: the signature arcs of NIST's algorithm registry.
constexpr Oid nist_sig(uint8_t n) { return {9, {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x03, n}}; }
// 1.2.840.113549.1.1.n: PKCS #1.
constexpr Oid pkcs1(uint8_t n) { return {9, {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, n}}; }
// 1.2.840.10045.4.m(.n): ANSI X9.62 signatures.
constexpr Oid x962_sig(uint8_t m) { return {7, {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x04, m}}; }
constexpr Oid x962_sig(uint8_t m, uint8_t n) { return {8, {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x04, m, n}}; }

constexpr ByDigest kDsa[] = {
    {kSha1, {7, {0x2a, 0x86, 0x48, 0xce, 0x38, 0x04, 0x03}}},  // 1.2.840.10040.4.3
    {kSha224, nist_sig(1)},   {kSha256, nist_sig(2)},   {kSha384, nist_sig(3)},   {kSha512, nist_sig(4)},
    {kSha3_224, nist_sig(5)}, {kSha3_256, nist_sig(6)}, {kSha3_384, nist_sig(7)}, {kSha3_512, nist_sig(8)},
};

constexpr ByDigest kEcdsa[] = {
    {kSha1, x962_sig(1)},      {kSha224, x962_sig(3, 1)},  {kSha256, x962_sig(3, 2)},  {kSha384, x962_sig(3, 3)},
    {kSha512, x962_sig(3, 4)}, {kSha3_224, nist_sig(9)},   {kSha3_256, nist_sig(10)}, {kSha3_384, nist_sig(11)},
    {kSha3_512, nist_sig(12)},
};

constexpr ByDigest kSm2[] = {
    {kSm3, {8, {0x2a, 0x81, 0x1c, 0xcf, 0x55, 0x01, 0x83, 0x75}}},  // 1.2.156.10197.1.501
};

constexpr ByDigest kRsa[] = {
    {kMd2, pkcs1(2)},
    {kMd5, pkcs1(4)},
    {kMd4, pkcs1(3)},
    {kRipemd160, {6, {0x2b, 0x24, 0x03, 0x03, 0x01, 0x02}}},  // 1.3.36.3.3.1.2
    {kMdc2, {5, {0x2b, 0x0e, 0x03, 0x02, 0x0e}}},             // 1.3.14.3.2.14
    {kSha1, pkcs1(5)},
    {kSha224, pkcs1(14)},
    {kSha256, pkcs1(11)},
    {kSha384, pkcs1(12)},
    {kSha512, pkcs1(13)},
    {kSha512_224, pkcs1(15)},
    {kSha512_256, pkcs1(16)},
    {kSha3_224, nist_sig(13)},
    {kSha3_256, nist_sig(14)},
    {kSha3_384, nist_sig(15)},
    {kSha3_512, nist_sig(16)},
};

template <size_t N>
const Oid *find(const ByDigest (&table)[N], int mdnid) {
  for (auto &row : table)
    if (row.mdnid == mdnid) return &row.oid;
  return nullptr;
}

int write_oid(WPACKET *pkt, const Oid &oid) {
  unsigned char element[2 + sizeof oid.content] = {0x06, oid.len};
  for (size_t i = 0; i < oid.len; ++i) element[2 + i] = oid.content[i];
  return krvn_der_w_precompiled(pkt, -1, element, 2u + oid.len);
}

// SEQUENCE { oid }, or SEQUENCE { oid, NULL }; written end first.
int write_algid(WPACKET *pkt, int tag, const Oid &oid, bool null_parameters = false) {
  return krvn_der_w_begin_sequence(pkt, tag) && (!null_parameters || krvn_der_w_null(pkt, -1)) &&
         write_oid(pkt, oid) && krvn_der_w_end_sequence(pkt, tag);
}

template <size_t N>
int write_by_digest(WPACKET *pkt, int tag, const ByDigest (&table)[N], int mdnid) {
  const Oid *oid = find(table, mdnid);
  return oid != nullptr && write_algid(pkt, tag, *oid);
}

// 1.3.101.n: the curve identifiers of RFC 8410.
int write_rfc8410(WPACKET *pkt, int tag, uint8_t n) { return write_algid(pkt, tag, Oid{3, {0x2b, 0x65, n}}); }

}  // namespace

extern "C" {

int krvn_DER_w_algorithmIdentifier_DSA_with_MD(WPACKET *pkt, int tag, DSA *, int mdnid) {
  return write_by_digest(pkt, tag, kDsa, mdnid);
}

int krvn_DER_w_algorithmIdentifier_ECDSA_with_MD(WPACKET *pkt, int tag, EC_KEY *, int mdnid) {
  return write_by_digest(pkt, tag, kEcdsa, mdnid);
}

int krvn_DER_w_algorithmIdentifier_SM2_with_MD(WPACKET *pkt, int tag, EC_KEY *, int mdnid) {
  return write_by_digest(pkt, tag, kSm2, mdnid);
}

// Without an identifier for the digest nothing is written and the answer
// is -1, which the signature code tells apart from a failed write.
int krvn_DER_w_algorithmIdentifier_MDWithRSAEncryption(WPACKET *pkt, int tag, int mdnid) {
  const Oid *oid = find(kRsa, mdnid);
  if (oid == nullptr) return -1;
  return write_algid(pkt, tag, *oid, true);
}

int krvn_DER_w_algorithmIdentifier_X25519(WPACKET *pkt, int tag, ECX_KEY *) { return write_rfc8410(pkt, tag, 110); }
int krvn_DER_w_algorithmIdentifier_X448(WPACKET *pkt, int tag, ECX_KEY *) { return write_rfc8410(pkt, tag, 111); }
int krvn_DER_w_algorithmIdentifier_ED25519(WPACKET *pkt, int tag, ECX_KEY *) { return write_rfc8410(pkt, tag, 112); }
int krvn_DER_w_algorithmIdentifier_ED448(WPACKET *pkt, int tag, ECX_KEY *) { return write_rfc8410(pkt, tag, 113); }
}
