// What the EC domain parameters and the EC private key DER forms share:
// the named/explicit/implicit parameters record, its choice numbers, and
// the raise of the EC library both halves use.
#ifndef QUORIX_CRYPTO_EC_EC_ASN1_LOCAL_H
#define QUORIX_CRYPTO_EC_EC_ASN1_LOCAL_H

#include <cstdint>

#include "include/korvane/asn1.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"

struct ecpk_parameters_st {
  int32_t type;
  union {
    ASN1_OBJECT *named_curve;
    ECPARAMETERS *parameters;
    ASN1_NULL *implicitlyCA;
  } value;
};

namespace krvn::ec_asn1 {

constexpr int kNidSm2 = 1172;

constexpr int32_t kNamedCurve = 0;
constexpr int32_t kExplicit = 1;
constexpr int32_t kImplicitCA = 2;

// Static, so that each file's copy records its own source file.
static inline void raise(int reason) { ERR_raise(ERR_LIB_EC, reason); }

}  // namespace krvn::ec_asn1

#endif
