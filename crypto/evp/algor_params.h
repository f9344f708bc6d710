// An algorithm identifier's parameters, and the whole identifier, moved
// through a context's parameter calls as DER in octet-string parameters:
// written once for cipher and key contexts, which differ only in their
// parameter calls and in the names a provider may answer under.
#ifndef QUORIX_CRYPTO_EVP_ALGOR_PARAMS_H
#define QUORIX_CRYPTO_EVP_ALGOR_PARAMS_H

#include <cstddef>
#include <cstdint>

#include "runtime/runtime.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"

namespace krvn::algor {

// The allocator and the decoder take 32-bit lengths.
constexpr size_t kMaxDer = INT32_MAX;
// At most two names carry the same value; the array ends after them.
constexpr size_t kMaxNames = 2;

// The DER of the identifier's parameter value, sent under every name.
template <class Set>
int set_params(Set set, const char *const *names, size_t count, const X509_ALGOR *alg) {
  unsigned char *der = nullptr;
  const int derl = i2d_ASN1_TYPE(alg->parameter, &der);
  if (derl < 0) return -1;
  KRVN_PARAM params[kMaxNames + 1];
  for (size_t i = 0; i < count; ++i)
    params[i] = KRVN_PARAM_construct_octet_string(names[i], der, static_cast<size_t>(derl));
  params[count] = KRVN_PARAM_construct_end();
  const int ret = set(params);
  KRVN_free(der);
  return ret;
}

// Reads the value under the last of the names the provider answers with a
// length (a later name is a newer one), decoding it into the identifier's
// parameter value, whose object is reused when it has one.
template <class Get>
int get_params(Get get, const char *const *names, size_t count, X509_ALGOR *alg) {
  KRVN_PARAM params[kMaxNames + 1];
  auto ask_all = [&] {
    for (size_t i = 0; i < count; ++i) params[i] = KRVN_PARAM_construct_octet_string(names[i], nullptr, 0);
    params[count] = KRVN_PARAM_construct_end();
  };
  ask_all();
  if (get(params) <= 0) return -1;
  KRVN_PARAM *winner = nullptr;
  for (size_t i = 0; i < count; ++i)
    if (KRVN_PARAM_modified(&params[i]) != 0 && params[i].return_size != 0) winner = &params[i];
  if (winner == nullptr) return -1;
  const size_t len = winner->return_size;
  if (len > kMaxDer) return -1;
  auto *der = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (der == nullptr) return -1;
  const size_t at = static_cast<size_t>(winner - params);
  ask_all();
  winner = &params[at];
  winner->data = der;
  winner->data_size = len;
  int ret = -1;
  if (get(params) > 0 && KRVN_PARAM_modified(winner) != 0 && winner->return_size <= len) {
    const unsigned char *p = der;
    if (d2i_ASN1_TYPE(&alg->parameter, &p, static_cast<long>(winner->return_size)) != nullptr) ret = 1;
  }
  KRVN_free(der);
  return ret;
}

// The whole identifier; -2 when the provider does not give one.
template <class Get>
int get_algor(Get get, const char *name, X509_ALGOR **alg) {
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string(name, nullptr, 0), KRVN_PARAM_construct_end()};
  if (get(params) <= 0) return -1;
  if (KRVN_PARAM_modified(&params[0]) == 0 || params[0].return_size == 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_GETTING_ALGORITHMIDENTIFIER_NOT_SUPPORTED);
    return -2;
  }
  if (alg == nullptr) return -1;
  const size_t len = params[0].return_size;
  if (len > kMaxDer) return -1;
  auto *der = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (der == nullptr) return -1;
  int ret = -1;
  params[0] = KRVN_PARAM_construct_octet_string(name, der, len);
  if (get(params) > 0 && KRVN_PARAM_modified(&params[0]) != 0 && params[0].return_size <= len) {
    const unsigned char *p = der;
    if (d2i_X509_ALGOR(alg, &p, static_cast<long>(params[0].return_size)) != nullptr) ret = 1;
  }
  KRVN_free(der);
  return ret;
}

}  // namespace krvn::algor

#endif
