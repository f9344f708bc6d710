// The certificate operations: a look-up by serial in a sorted revocation
// list of 100 000 entries, the comparison of two equal names, host
// matching over a certificate with 100 DNS names, and the decoding of a
// certificate and of public-key infos with their keys, as the host
// benchmarks time them.
#include <fstream>
#include <iterator>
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

std::vector<unsigned char> vector_file(const char *name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR "/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a handshake does for every certificate its peer sends.
uint32_t decode_cert(unsigned long repeats, bool &ok) {
  const std::vector<unsigned char> der = vector_file("x509_cert/rsa_v3.der");
  ok = !der.empty();
  return !ok ? 0 : fold(repeats, [&] {
    const unsigned char *p = der.data();
    X509 *x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (x == nullptr) ok = false;
    X509_free(x);
    return static_cast<uint32_t>(p - der.data());
  });
}

// The record and the key it holds, as every certificate's key is decoded.
template <const char *File>
uint32_t decode_pubkey(unsigned long repeats, bool &ok) {
  const std::vector<unsigned char> der = vector_file(File);
  ok = !der.empty();
  return !ok ? 0 : fold(repeats, [&] {
    const unsigned char *p = der.data();
    X509_PUBKEY *pub = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    if (pub == nullptr || X509_PUBKEY_get0(pub) == nullptr) ok = false;
    X509_PUBKEY_free(pub);
    return static_cast<uint32_t>(p - der.data());
  });
}

constexpr char kRsaSpki[] = "key_bench/rsa2048_spki.der";
constexpr char kP256Spki[] = "key_bench/p256_spki.der";

constexpr Operation kOperations[] = {
    {"crl-lookup-100000", crl_lookup},
    {"x509-name-compare", name_compare},
    {"x509-check-host-100", check_host},
    {"x509-d2i-rsa2048-cert", decode_cert},
    {"spki-d2i-rsa2048", decode_pubkey<kRsaSpki>},
    {"spki-d2i-p256", decode_pubkey<kP256Spki>},
};

}  // namespace

std::span<const Operation> x509_operations() { return kOperations; }

}  // namespace tbench
