// An owning handle for DH keys and the keys the DH tests build on.
#ifndef QUORIX_TESTS_DH_DH_SUPPORT_H
#define QUORIX_TESTS_DH_DH_SUPPORT_H

#include <memory>

#include "include/internal/dh.h"
#include "include/korvane/dh.h"
#include "tests/bn/bn_support.h"

namespace dhtest {

struct DhFree {
  void operator()(DH *d) const { DH_free(d); }
};
using Dh = std::unique_ptr<DH, DhFree>;

// A key over p and g alone (no q), as PKCS #3 parameters carry them.
inline Dh over(bntest::Bn p, bntest::Bn g) {
  Dh dh(DH_new());
  EXPECT_EQ(DH_set0_pqg(dh.get(), p.release(), nullptr, g.release()), 1);
  return dh;
}

inline Dh named(int nid) {
  Dh dh(DH_new_by_nid(nid));
  EXPECT_NE(dh, nullptr);
  return dh;
}

}  // namespace dhtest

#endif
