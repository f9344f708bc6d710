// The GnuTLS side of the verification benchmarks: a trust list holding one
// anchor read from DER.
#ifndef QUORIX_BENCH_GNUTLS_TRUST_H
#define QUORIX_BENCH_GNUTLS_TRUST_H

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <vector>

namespace qbench {

// Null when the certificate does not read or the list refuses it; free
// with gnutls_x509_trust_list_deinit(list, 1), which frees the anchor too.
inline gnutls_x509_trust_list_t gnutls_trust_of(const std::vector<unsigned char> &der) {
  gnutls_x509_crt_t anchor = nullptr;
  gnutls_x509_trust_list_t list = nullptr;
  const gnutls_datum_t d = {const_cast<unsigned char *>(der.data()), static_cast<unsigned int>(der.size())};
  const bool ready = !der.empty() && gnutls_x509_crt_init(&anchor) >= 0 &&
                     gnutls_x509_crt_import(anchor, &d, GNUTLS_X509_FMT_DER) >= 0 &&
                     gnutls_x509_trust_list_init(&list, 0) >= 0;
  // The list owns the anchor once it holds it.
  if (ready && gnutls_x509_trust_list_add_cas(list, &anchor, 1, 0) == 1) return list;
  if (list != nullptr) gnutls_x509_trust_list_deinit(list, 1);
  if (anchor != nullptr) gnutls_x509_crt_deinit(anchor);
  return nullptr;
}

}  // namespace qbench

#endif
