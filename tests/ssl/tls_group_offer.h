// One set of a provider's "TLS-GROUP" capability, as a test provider hands
// it to the context's callback. The parameters point into the offer, which
// must outlive them.
#ifndef QUORIX_TESTS_SSL_TLS_GROUP_OFFER_H
#define QUORIX_TESTS_SSL_TLS_GROUP_OFFER_H

#include <string>
#include <vector>

#include "include/korvane/params.h"

namespace qtest {

struct TlsGroupOffer {
  std::string name, internal, alg;
  unsigned int id = 0, bits = 128;
  int min_tls = 0x0301, max_tls = 0, min_dtls = 0xFEFF, max_dtls = 0;
  unsigned int is_kem = 0;
  bool kem_given = false;      // "tls-group-is-kem" is optional
  bool max_dtls_given = true;  // left out, the set is malformed

  std::vector<KRVN_PARAM> params() {
    std::vector<KRVN_PARAM> p = {
        KRVN_PARAM_construct_utf8_string("tls-group-name", name.data(), 0),
        KRVN_PARAM_construct_utf8_string("tls-group-name-internal", internal.data(), 0),
        KRVN_PARAM_construct_uint("tls-group-id", &id),
        KRVN_PARAM_construct_utf8_string("tls-group-alg", alg.data(), 0),
        KRVN_PARAM_construct_uint("tls-group-sec-bits", &bits),
        KRVN_PARAM_construct_int("tls-min-tls", &min_tls),
        KRVN_PARAM_construct_int("tls-max-tls", &max_tls),
        KRVN_PARAM_construct_int("tls-min-dtls", &min_dtls),
    };
    if (max_dtls_given) p.push_back(KRVN_PARAM_construct_int("tls-max-dtls", &max_dtls));
    if (kem_given) p.push_back(KRVN_PARAM_construct_uint("tls-group-is-kem", &is_kem));
    p.push_back(KRVN_PARAM_construct_end());
    return p;
  }
};

}  // namespace qtest

#endif
