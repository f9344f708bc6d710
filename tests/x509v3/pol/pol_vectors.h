// The vectors of the policy tests and a configuration with their sections.
#ifndef QUORIX_TESTS_X509V3_POL_POL_VECTORS_H
#define QUORIX_TESTS_X509V3_POL_POL_VECTORS_H

#include <memory>
#include <string>

#include "include/korvane/conf.h"
#include "include/korvane/x509v3.h"

namespace qtest {

inline const std::string kPolVectors = std::string(QUORIX_VECTORS_DIR) + "/x509v3_pol/";

struct ConfFree {
  void operator()(CONF *c) const { NCONF_free(c); }
};

// pol.cnf with a context that reads its sections.
struct PolConf {
  std::unique_ptr<CONF, ConfFree> conf{NCONF_new(nullptr)};
  X509V3_CTX ctx{};
  bool loaded = false;
  PolConf() {
    long eline = 0;
    loaded = NCONF_load(conf.get(), (kPolVectors + "pol.cnf").c_str(), &eline) == 1;
    X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, X509V3_CTX_TEST);
    X509V3_set_nconf(&ctx, conf.get());
  }
};

}  // namespace qtest

#endif
