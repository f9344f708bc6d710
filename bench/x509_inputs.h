// The certificate-side inputs the host and target benchmarks share, built in
// memory so that neither needs a file: a revocation list of many serials, a
// distinguished name, and a certificate naming many DNS hosts.
#ifndef QUORIX_BENCH_X509_INPUTS_H
#define QUORIX_BENCH_X509_INPUTS_H

#include <cstdint>
#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace xinputs {

inline constexpr int kCrlEntries = 100000;
inline constexpr int kDnsNames = 100;

// Serials as a CA draws them: 64 random bits, in no order.
inline uint64_t serial_at(int i) {
  uint64_t x = 0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(i + 1);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ULL;
  return x ^ (x >> 29);
}

inline ASN1_INTEGER *new_serial(uint64_t v) {
  ASN1_INTEGER *s = ASN1_INTEGER_new();
  if (s != nullptr && ASN1_INTEGER_set_uint64(s, v) != 1) {
    ASN1_INTEGER_free(s);
    return nullptr;
  }
  return s;
}

// A CA's name of the usual four attributes.
inline X509_NAME *new_name(const char *cn) {
  X509_NAME *name = X509_NAME_new();
  const char *const fields[][2] = {{"C", "GB"}, {"O", "Quorix Tests"}, {"OU", "Revocation Bench"}, {"CN", cn}};
  for (const auto &f : fields)
    if (name == nullptr ||
        X509_NAME_add_entry_by_txt(name, f[0], MBSTRING_ASC, reinterpret_cast<const unsigned char *>(f[1]), -1, -1,
                                   0) != 1) {
      X509_NAME_free(name);
      return nullptr;
    }
  return name;
}

// The name as a decoder leaves it, its canonical form made once.
inline X509_NAME *decoded_name(const char *cn) {
  X509_NAME *built = new_name(cn);
  unsigned char *der = nullptr;
  const int len = built != nullptr ? i2d_X509_NAME(built, &der) : 0;
  const unsigned char *p = der;
  X509_NAME *name = len > 0 ? d2i_X509_NAME(nullptr, &p, len) : nullptr;
  KRVN_free(der);
  X509_NAME_free(built);
  return name;
}

// An unsigned list of `entries` serials, in the order they were added (the
// first look-up sorts it).
inline X509_CRL *new_crl(int entries) {
  X509_CRL *crl = X509_CRL_new();
  X509_NAME *issuer = new_name("Bench CA");
  ASN1_TIME *when = ASN1_TIME_set(nullptr, 1767052800);
  bool ok = crl != nullptr && issuer != nullptr && when != nullptr && X509_CRL_set_version(crl, 1) == 1 &&
            X509_CRL_set_issuer_name(crl, issuer) == 1 && X509_CRL_set1_lastUpdate(crl, when) == 1;
  for (int i = 0; ok && i < entries; ++i) {
    X509_REVOKED *rev = X509_REVOKED_new();
    ASN1_INTEGER *serial = new_serial(serial_at(i));
    ok = rev != nullptr && serial != nullptr && X509_REVOKED_set_serialNumber(rev, serial) == 1 &&
         X509_REVOKED_set_revocationDate(rev, when) == 1 && X509_CRL_add0_revoked(crl, rev) == 1;
    ASN1_INTEGER_free(serial);
    if (!ok) X509_REVOKED_free(rev);
  }
  ASN1_TIME_free(when);
  X509_NAME_free(issuer);
  if (!ok) {
    X509_CRL_free(crl);
    return nullptr;
  }
  return crl;
}

inline std::string dns_name(int i) { return "host" + std::to_string(i) + ".bench.example"; }

// A certificate whose alternative names are `count` DNS hosts, built from
// their configuration text as a CA tool would.
inline X509 *cert_with_names(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i == 0 ? "DNS:" : ",DNS:") + dns_name(i);
  X509 *x = X509_new();
  X509_EXTENSION *ext = X509V3_EXT_nconf_nid(nullptr, nullptr, OBJ_sn2nid("subjectAltName"), text.c_str());
  const bool ok = x != nullptr && ext != nullptr && X509_add_ext(x, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  if (!ok) {
    X509_free(x);
    return nullptr;
  }
  return x;
}

}  // namespace xinputs

#endif
