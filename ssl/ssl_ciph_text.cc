// What peers, configurations and logs see of a cipher suite: its names,
// version, bits, the texts of its algorithm masks and its one-line
// description.
#include "ssl/ssl_local.h"

namespace {

// Stands for a missing suite: a null pointer, or a standard name that finds no row. kUnknown is
// for a value that is present but has no text here.
constexpr const char *kNone = "(NONE)";
constexpr const char *kUnknown = "unknown";

struct mask_text {
  uint32_t value;
  const char *text;
};

// A mask names its text only when it equals a row exactly: a value with two
// bits is not the text of either.
template <size_t N>
const char *text_of(const mask_text (&table)[N], uint32_t value) {
  for (const mask_text &m : table)
    if (m.value == value) return m.text;
  return kUnknown;
}

// The zero row lets a suite that leaves its key exchange open read "any" instead of "unknown".
constexpr mask_text kKx[] = {
    {0, "any"},          {SSL_kRSA, "RSA"},       {SSL_kDHE, "DH"},         {SSL_kECDHE, "ECDH"},
    {SSL_kPSK, "PSK"},   {SSL_kGOST, "GOST"},     {SSL_kSRP, "SRP"},        {SSL_kRSAPSK, "RSAPSK"},
    {SSL_kECDHEPSK, "ECDHEPSK"}, {SSL_kDHEPSK, "DHEPSK"}, {SSL_kGOST18, "GOST18"},
};

// SSL_aGOST01 alone (0x20) reads "GOST01"; joined with SSL_aGOST12 the mask is 0xA0 and reads
// "GOST12".
constexpr mask_text kAuth[] = {
    {0, "any"},         {SSL_aRSA, "RSA"},       {SSL_aDSS, "DSS"},     {SSL_aNULL, "None"},
    {SSL_aECDSA, "ECDSA"}, {SSL_aPSK, "PSK"},    {SSL_aGOST01, "GOST01"}, {SSL_aSRP, "SRP"},
    {SSL_aGOST01 | SSL_aGOST12, "GOST12"},
};

constexpr mask_text kEnc[] = {
    {SSL_DES, "DES(56)"},
    {SSL_3DES, "3DES(168)"},
    {SSL_RC4, "RC4(128)"},
    {SSL_RC2, "RC2(128)"},
    {SSL_IDEA, "IDEA(128)"},
    {SSL_eNULL, "None"},
    {SSL_AES128, "AES(128)"},
    {SSL_AES256, "AES(256)"},
    {SSL_CAMELLIA128, "Camellia(128)"},
    {SSL_CAMELLIA256, "Camellia(256)"},
    {SSL_eGOST2814789CNT, "GOST89(256)"},
    {SSL_eGOST2814789CNT12, "GOST89(256)"},
    {SSL_SEED, "SEED(128)"},
    {SSL_AES128GCM, "AESGCM(128)"},
    {SSL_AES256GCM, "AESGCM(256)"},
    {SSL_AES128CCM, "AESCCM(128)"},
    {SSL_AES256CCM, "AESCCM(256)"},
    {SSL_AES128CCM8, "AESCCM8(128)"},
    {SSL_AES256CCM8, "AESCCM8(256)"},
    {SSL_CHACHA20POLY1305, "CHACHA20/POLY1305(256)"},
    {SSL_ARIA128GCM, "ARIAGCM(128)"},
    {SSL_ARIA256GCM, "ARIAGCM(256)"},
    {SSL_MAGMA, "MAGMA"},
    {SSL_KUZNYECHIK, "KUZNYECHIK"},
};

// Texts cannot be mapped back to masks: 0x080 and 0x200 both read "GOST2012".
constexpr mask_text kMac[] = {
    {SSL_MD5, "MD5"},          {SSL_SHA1, "SHA1"},           {SSL_GOST94, "GOST94"},
    {SSL_GOST89MAC, "GOST89"}, {SSL_GOST89MAC12, "GOST89"},  {SSL_SHA256, "SHA256"},
    {SSL_SHA384, "SHA384"},    {SSL_AEAD, "AEAD"},           {SSL_GOST12_256, "GOST2012"},
    {SSL_GOST12_512, "GOST2012"},
};

// Both the size allocated for a caller without a buffer and the least size accepted from a caller
// with one.
constexpr int kDescriptionSize = 128;

}  // namespace

extern "C" {

const char *ssl_protocol_to_string(int version) {
  switch (version) {
    case TLS1_3_VERSION:
      return "TLSv1.3";
    case TLS1_2_VERSION:
      return "TLSv1.2";
    case TLS1_1_VERSION:
      return "TLSv1.1";
    case TLS1_VERSION:
      return "TLSv1";
    case SSL3_VERSION:
      return "SSLv3";
    case DTLS1_BAD_VER:
      return "DTLSv0.9";
    case DTLS1_VERSION:
      return "DTLSv1";
    case DTLS1_2_VERSION:
      return "DTLSv1.2";
    default:
      return kUnknown;
  }
}

const char *SSL_CIPHER_get_name(const SSL_CIPHER *c) { return c != nullptr ? c->name : kNone; }

const char *SSL_CIPHER_standard_name(const SSL_CIPHER *c) { return c != nullptr ? c->stdname : kNone; }

// Null is kept from the lookup, and a failed lookup ends in the same "(NONE)".
const char *KORVANE_cipher_name(const char *stdname) {
  const SSL_CIPHER *c = stdname != nullptr ? ssl3_get_cipher_by_std_name(stdname) : nullptr;
  return c != nullptr ? c->name : kNone;
}

uint32_t SSL_CIPHER_get_id(const SSL_CIPHER *c) { return c->id; }

// The low two bytes are the suite's wire value: 0x0300C02F gives 0xC02F, without the 0x03 at the
// top.
uint16_t SSL_CIPHER_get_protocol_id(const SSL_CIPHER *c) { return static_cast<uint16_t>(c->id & 0xFFFFu); }

// For a null suite the result is 0 and *alg_bits keeps its old value. A caller that wants only the
// strength may pass a null alg_bits.
int SSL_CIPHER_get_bits(const SSL_CIPHER *c, int *alg_bits) {
  if (c == nullptr) return 0;
  if (alg_bits != nullptr) *alg_bits = c->alg_bits;
  return c->strength_bits;
}

// The one place "TLSv1.0" is said: elsewhere TLS 1.0 prints as "TLSv1".
const char *SSL_CIPHER_get_version(const SSL_CIPHER *c) {
  if (c == nullptr) return kNone;
  // min_tls is the lowest version of the suite's row, so the answer says nothing about the version
  // a connection runs.
  if (c->min_tls == TLS1_VERSION) return "TLSv1.0";
  return ssl_protocol_to_string(c->min_tls);
}

// These four read the suite unchecked: c must not be null.
const char *SSL_CIPHER_get_kx_name(const SSL_CIPHER *c) { return text_of(kKx, c->algorithm_mkey); }
const char *SSL_CIPHER_get_auth_name(const SSL_CIPHER *c) { return text_of(kAuth, c->algorithm_auth); }
const char *SSL_CIPHER_get_enc_name(const SSL_CIPHER *c) { return text_of(kEnc, c->algorithm_enc); }
const char *SSL_CIPHER_get_mac_name(const SSL_CIPHER *c) { return text_of(kMac, c->algorithm_mac); }

// With a null buf the text is allocated here and the caller must free it; otherwise the result is
// buf itself, or null, with nothing written, when size is below 128. c must not be null.
char *SSL_CIPHER_description(const SSL_CIPHER *c, char *buf, int size) {
  if (buf == nullptr) {
    buf = static_cast<char *>(KRVN_malloc(kDescriptionSize));
    if (buf == nullptr) return nullptr;
    size = kDescriptionSize;
  } else if (size < kDescriptionSize) {
    return nullptr;
  }
  // Columns, labels, spaces and newline come to 96 characters, 97 with the terminator. That leaves
  // 31 of the 128 bytes for texts wider than their column, such as "GOST2012" in the four of Mac.
  BIO_snprintf(buf, static_cast<size_t>(size), "%-30s %-7s Kx=%-8s Au=%-5s Enc=%-22s Mac=%-4s\n", c->name,
               ssl_protocol_to_string(c->min_tls), SSL_CIPHER_get_kx_name(c), SSL_CIPHER_get_auth_name(c),
               SSL_CIPHER_get_enc_name(c), SSL_CIPHER_get_mac_name(c));
  return buf;
}

}  // extern "C"
