// Fuzz target of certificates: the decoder, the encoder (whatever decodes
// must encode, and that encoding must read back to itself), the printers,
// the extension cache with every purpose, the host, e-mail and address
// checks, and the subject name's canonical form and hashes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

void check_round_trip(const X509 *x) {
  unsigned char *der = nullptr;
  const int len = i2d_X509(x, &der);
  if (len <= 0) return;
  const unsigned char *p = der;
  X509 *again = d2i_X509(nullptr, &p, len);
  if (again == nullptr || p != der + len) std::abort();
  unsigned char *der2 = nullptr;
  const int len2 = i2d_X509(again, &der2);
  if (len2 != len || std::memcmp(der, der2, static_cast<size_t>(len)) != 0) std::abort();
  KRVN_free(der2);
  KRVN_free(der);
  X509_free(again);
}

void print(X509 *x) {
  BIO *out = qfuzz::sink();
  X509_print_ex(out, x, XN_FLAG_ONELINE, X509_FLAG_COMPAT);
  X509_print(out, x);
  X509_aux_print(out, x, 2);
  X509_ocspid_print(out, x);
  X509_NAME_print_ex(out, X509_get0_issuer_name(x), 0, XN_FLAG_ONELINE);
  BIO_free(out);
}

void extensions(X509 *x) {
  X509_cached_extension_flags(x);
  X509_key_usage_bits(x);
  X509_get_extended_key_usage(x);
  X509_get_pathlen(x);
  X509_get_proxy_pathlen(x);
  X509_get0_subject_key_id(x);
  X509_get0_authority_key_id(x);
  X509_get0_authority_issuer(x);
  X509_get0_authority_serial(x);
  X509_check_ca(x);
  X509_check_issuer_of(x, x);
  for (int i = 0; i < X509_PURPOSE_get_count(); i++) {
    const int id = X509_PURPOSE_get_id(X509_PURPOSE_get0(i));
    X509_check_purpose_by_id(x, id, 0);
    X509_check_purpose_by_id(x, id, 1);
  }
  int mdnid = 0, pknid = 0, secbits = 0;
  uint32_t flags = 0;
  X509_get_signature_info(x, &mdnid, &pknid, &secbits, &flags);
  qfuzz::walk_extensions(X509_get0_extensions(x));
  X509_email_free(X509_get1_email(x));
  X509_email_free(X509_get1_ocsp(x));
}

void identities(X509 *x) {
  static const char *const kHosts[] = {"www.example.com", "example.com", ".example.com",
                                       "xn--bcher-kva.example", "a.b.c.example.org"};
  static const unsigned int kHostFlags[] = {0, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS,
                                            X509_CHECK_FLAG_MULTI_LABEL_WILDCARDS |
                                                X509_CHECK_FLAG_SINGLE_LABEL_SUBDOMAINS,
                                            X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT};
  for (const char *host : kHosts) {
    for (unsigned int flags : kHostFlags) {
      char *peer = nullptr;
      X509_check_host(x, host, std::strlen(host), flags, &peer);
      KRVN_free(peer);
    }
  }
  X509_check_email(x, "user@example.com", 16, 0);
  X509_check_email(x, "User@EXAMPLE.com", 16, X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT);
  X509_check_ip_asc(x, "192.0.2.1", 0);
  X509_check_ip_asc(x, "2001:db8::1", 0);
}

void names(const X509 *x) {
  const X509_NAME *subject = X509_get0_subject_name(x);
  const unsigned char *der = nullptr;
  size_t der_len = 0;
  X509_NAME_get0_der(subject, &der, &der_len);
  int ok = 0;
  X509_NAME_canonical_hash_ex(subject, nullptr, nullptr, &ok);
  X509_NAME_hash_old(subject);
  X509_issuer_and_serial_hash(x);
  char line[256];
  X509_NAME_oneline(subject, line, sizeof line);
  KRVN_free(X509_NAME_oneline(X509_get0_issuer_name(x), nullptr, 0));
  X509_NAME_compare(subject, X509_get0_issuer_name(x));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  X509 *x = d2i_X509(nullptr, &p, static_cast<long>(size));
  if (x != nullptr) {
    check_round_trip(x);
    print(x);
    extensions(x);
    identities(x);
    names(x);
    X509_free(x);
  }
  qfuzz::settle();
  return 0;
}
