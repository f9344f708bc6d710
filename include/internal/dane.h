// The DANE state of a TLS connection as certificate verification reads
// and writes it. The TLS side owns the state: it fills and orders the
// records and the digest table, and frees everything; verification only
// records which record matched, where, and against which certificate.
#ifndef QUORIX_INTERNAL_DANE_H
#define QUORIX_INTERNAL_DANE_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/evp.h"
#include "include/korvane/stack.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"

// Certificate usages of a TLSA record, and their bits in a usage mask.
constexpr uint8_t kDaneUsagePkixTa = 0;
constexpr uint8_t kDaneUsagePkixEe = 1;
constexpr uint8_t kDaneUsageDaneTa = 2;
constexpr uint8_t kDaneUsageDaneEe = 3;
constexpr uint32_t kDaneMaskPkix = 0x3;
constexpr uint32_t kDaneMaskDane = 0xC;
constexpr uint32_t kDaneMaskTa = 0x5;
constexpr uint32_t kDaneMaskEe = 0xA;
constexpr uint32_t kDaneMaskDaneTa = 1u << kDaneUsageDaneTa;

// Selectors and the one matching type that is not a digest.
constexpr uint8_t kDaneSelectorCert = 0;
constexpr uint8_t kDaneSelectorSpki = 1;
constexpr uint8_t kDaneMatchFull = 0;

// No name checks once a DANE-EE record has matched the peer.
constexpr unsigned long kDaneFlagNoDaneEeNameChecks = 1;

struct danetls_record_st {
  uint8_t usage;
  uint8_t selector;
  uint8_t mtype;
  unsigned char *data;
  size_t dlen;
  // The key of an SPKI record with the whole key as data, decoded once.
  EVP_PKEY *spki;
};
typedef struct danetls_record_st danetls_record;
KRVN_DEFINE_STACK_OF(danetls_record)

// Per matching type the digest it names (null for Full) and how much it
// is preferred: of the digests offered for one usage and selector only
// those of the highest ordinal are compared. The tables cover every
// matching type a record can name, so they never grow; mdmax is the
// highest type configured, 0 while the context is not enabled for DANE.
struct dane_ctx_st {
  const EVP_MD *mdevp[256];
  uint8_t mdord[256];
  uint8_t mdmax;
  unsigned long flags;
};

struct ssl_dane_st {
  const struct dane_ctx_st *dctx;
  // DANE usages before PKIX usages, digests by falling ordinal within a
  // usage and selector.
  KORVANE_STACK_OF(danetls_record) *trecs;
  // Whole certificates carried in records: extra untrusted issuers.
  KORVANE_STACK_OF(X509) *certs;
  danetls_record *mtlsa;
  X509 *mcert;  // one reference held
  uint32_t umask;
  int32_t mdpth;  // depth of the match, -1 none
  int32_t pdpth;  // depth at which PKIX trust was reached, -1 none
  unsigned long flags;
};

#endif
