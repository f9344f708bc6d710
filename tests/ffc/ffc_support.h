// The published group numbers and a record that cleans itself up.
#ifndef QUORIX_TESTS_FFC_FFC_SUPPORT_H
#define QUORIX_TESTS_FFC_FFC_SUPPORT_H

#include <string>
#include <vector>

#include "include/internal/ffc.h"
#include "tests/support/kat_file.h"

namespace ffctest {

inline std::vector<qtest::KatCase> named_groups() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ffc/named_groups.txt");
}

struct Params {
  FFC_PARAMS v;
  Params() { krvn_ffc_params_init(&v); }
  ~Params() { krvn_ffc_params_cleanup(&v); }
  Params(const Params &) = delete;
  Params &operator=(const Params &) = delete;
  FFC_PARAMS *get() { return &v; }
};

}  // namespace ffctest

#endif
