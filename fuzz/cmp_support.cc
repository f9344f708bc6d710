/*
 * Hands out the test PKI's certificates and keys from static tables filled on demand, and reads a
 * message's MAC parameters before a target spends time on them. One name lookup gives the slot in
 * both tables. The pointers stay owned by the tables.
 */
#include "fuzz/cmp_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/korvane/objects.h"

namespace qfuzz::cmp {

namespace {

constexpr int kNidPasswordBasedMac = 782;
constexpr long kMaxMacRounds = 1000;

// The credentials the targets use, each read at its first use and kept
// for the program (a table without a destructor, so the leak check at the
// end still sees them held).
constexpr const char *kNames[] = {"ca", "ra", "ee"};
constexpr size_t kCount = sizeof kNames / sizeof kNames[0];

// An unknown name ends the program, so callers index their tables unchecked; "ee" gives 2.
size_t index_of(const char *name) {
  for (size_t i = 0; i < kCount; i++)
    if (std::strcmp(kNames[i], name) == 0) return i;
  std::fprintf(stderr, "no such credential of the test PKI: %s\n", name);
  std::abort();
}

}  // namespace

// A caller passing the certificate to a new owner must first take a reference with X509_add_ref.
X509 *pki_cert(const char *name) {
  static X509 *certs[kCount];
  X509 *&c = certs[index_of(name)];
  if (c == nullptr) c = vector_der_cert(("cmp/pki/" + std::string(name) + "_cert.der").c_str());
  return c;
}

EVP_PKEY *pki_key(const char *name) {
  static EVP_PKEY *keys[kCount];
  EVP_PKEY *&k = keys[index_of(name)];
  if (k == nullptr) k = vector_der_key(("cmp/pki/" + std::string(name) + "_key.der").c_str());
  return k;
}


bool mac_affordable(const KRVN_CMP_MSG *msg) {
  const X509_ALGOR *alg = msg->header->protectionAlg;
  if (alg == nullptr || OBJ_obj2nid(alg->algorithm) != kNidPasswordBasedMac) return true;
  if (alg->parameter == nullptr || alg->parameter->type != V_ASN1_SEQUENCE) return true;
  // The decoder advances this local pointer, leaving the message's own intact.
  const unsigned char *p = alg->parameter->value.sequence->data;
  KRVN_CRMF_PBMPARAMETER *params = d2i_KRVN_CRMF_PBMPARAMETER(nullptr, &p, alg->parameter->value.sequence->length);
  // Parameters that fail to decode count as 0 rounds and pass, while 1001 rounds are refused.
  const long rounds = params != nullptr ? ASN1_INTEGER_get(params->iterationCount) : 0;
  KRVN_CRMF_PBMPARAMETER_free(params);
  return rounds <= kMaxMacRounds;
}

int swallow(const char *, const char *, int, int, const char *) { return 1; }

}  // namespace qfuzz::cmp
