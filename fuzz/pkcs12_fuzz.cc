// Fuzz target of PKCS#12: the decoder, the MAC check and the whole parse
// into key, certificate and chain under the fixtures' password. Before
// any key is derived, the target walks the file (the MAC data, each
// encrypted safe and each shrouded key, nested bags among them) and
// refuses one whose iteration counts exceed its own bound
// (qfuzz::kMaxIterations), so that one input stays fast.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/pkcs7.h"

namespace {

constexpr char kPassword[] = "quorix-pass";

bool bags_affordable(const KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, int depth) {
  if (depth > 8) return false;
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); i++) {
    const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
    const X509_SIG *shrouded = PKCS12_SAFEBAG_get0_pkcs8(bag);
    if (shrouded != nullptr) {
      const X509_ALGOR *alg = nullptr;
      X509_SIG_get0(shrouded, &alg, nullptr);
      if (!qfuzz::pbe_cost_ok(alg)) return false;
    }
    const KORVANE_STACK_OF(PKCS12_SAFEBAG) *inner = PKCS12_SAFEBAG_get0_safes(bag);
    if (inner != nullptr && !bags_affordable(inner, depth + 1)) return false;
  }
  return true;
}

bool affordable(const PKCS12 *p12) {
  const ASN1_INTEGER *iter = nullptr;
  const X509_ALGOR *mac_alg = nullptr;
  PKCS12_get0_mac(nullptr, &mac_alg, nullptr, &iter, p12);
  if (iter != nullptr && (ASN1_INTEGER_get(iter) < 0 || ASN1_INTEGER_get(iter) > qfuzz::kMaxIterations))
    return false;
  if (!qfuzz::pbe_cost_ok(mac_alg)) return false;
  KORVANE_STACK_OF(PKCS7) *safes = PKCS12_unpack_authsafes(p12);
  bool ok = true;
  for (int i = 0; ok && i < sk_PKCS7_num(safes); i++) {
    PKCS7 *safe = sk_PKCS7_value(safes, i);
    KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags = nullptr;
    if (PKCS7_type_is_data(safe)) {
      bags = PKCS12_unpack_p7data(safe);
    } else if (PKCS7_type_is_encrypted(safe)) {
      const PKCS7_ENCRYPT *enc = safe->d.encrypted;
      ok = enc == nullptr || enc->enc_data == nullptr || qfuzz::pbe_cost_ok(enc->enc_data->algorithm);
      if (ok) bags = PKCS12_unpack_p7encdata(safe, kPassword, -1);
    }
    if (ok && bags != nullptr) ok = bags_affordable(bags, 0);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  }
  sk_PKCS7_pop_free(safes, PKCS7_free);
  qfuzz::settle();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  PKCS12 *p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(size));
  if (p12 != nullptr && affordable(p12)) {
    unsigned char *der = nullptr;
    const int len = i2d_PKCS12(p12, &der);
    if (len > 0) KRVN_free(der);
    if (PKCS12_mac_present(p12)) {
      PKCS12_verify_mac(p12, kPassword, -1);
      PKCS12_verify_mac(p12, nullptr, 0);
    }
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    KORVANE_STACK_OF(X509) *ca = nullptr;
    PKCS12_parse(p12, kPassword, &key, &cert, &ca);
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
  }
  PKCS12_free(p12);
  qfuzz::settle();
  return 0;
}
