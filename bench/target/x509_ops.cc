// The certificate operations: a look-up by serial in a sorted revocation
// list of 100 000 entries, the comparison of two equal names and host
// matching over a certificate with 100 DNS names, as the host benchmarks
// time them.
#include <string>
#include <vector>

#include "bench/target/target_bench.h"
#include "bench/x509_inputs.h"

namespace tbench {
namespace {

// The first look-up, which sorts, is part of the set-up.
uint32_t crl_lookup(unsigned long repeats, bool &ok) {
  X509_CRL *crl = xinputs::new_crl(xinputs::kCrlEntries);
  std::vector<ASN1_INTEGER *> serials;
  for (int i = 0; i < 64; ++i) serials.push_back(xinputs::new_serial(xinputs::serial_at(i * 1543)));
  ok = crl != nullptr && serials.back() != nullptr && X509_CRL_get0_by_serial(crl, nullptr, serials[0]) == 1;
  unsigned long i = 0;
  const uint32_t folded = !ok ? 0 : fold(repeats, [&] {
    const int r = X509_CRL_get0_by_serial(crl, nullptr, serials[i++ % serials.size()]);
    if (r != 1) ok = false;
    return static_cast<uint32_t>(r);
  });
  for (ASN1_INTEGER *s : serials) ASN1_INTEGER_free(s);
  X509_CRL_free(crl);
  return folded;
}

uint32_t name_compare(unsigned long repeats, bool &ok) {
  X509_NAME *a = xinputs::decoded_name("Bench CA");
  X509_NAME *b = xinputs::decoded_name("Bench CA");
  ok = a != nullptr && b != nullptr;
  const uint32_t folded = !ok ? 0 : fold(repeats, [&] {
    const int r = X509_NAME_compare(a, b);
    if (r != 0) ok = false;
    return static_cast<uint32_t>(r);
  });
  X509_NAME_free(a);
  X509_NAME_free(b);
  return folded;
}

// The last name, so that every name is tried.
uint32_t check_host(unsigned long repeats, bool &ok) {
  X509 *x = xinputs::cert_with_names(xinputs::kDnsNames);
  const std::string host = xinputs::dns_name(xinputs::kDnsNames - 1);
  ok = x != nullptr;
  const uint32_t folded = !ok ? 0 : fold(repeats, [&] {
    const int r = X509_check_host(x, host.c_str(), 0, 0, nullptr);
    if (r != 1) ok = false;
    return static_cast<uint32_t>(r);
  });
  X509_free(x);
  return folded;
}

constexpr Operation kOperations[] = {
    {"crl-lookup-100000", crl_lookup},
    {"x509-name-compare", name_compare},
    {"x509-check-host-100", check_host},
};

}  // namespace

std::span<const Operation> x509_operations() { return kOperations; }

}  // namespace tbench
