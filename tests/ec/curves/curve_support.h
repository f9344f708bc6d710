// Helpers the built-in curve tests share: the table as the library lists
// it, and explicit copies of its groups.
#ifndef QUORIX_TESTS_EC_CURVES_CURVE_SUPPORT_H
#define QUORIX_TESTS_EC_CURVES_CURVE_SUPPORT_H

#include <cstring>
#include <set>

#include "tests/ec/group/ec_support.h"
#include "include/korvane/objects.h"

namespace ectest {

inline std::vector<EC_builtin_curve> builtin() {
  std::vector<EC_builtin_curve> all(EC_get_builtin_curves(nullptr, 0));
  EC_get_builtin_curves(all.data(), all.size());
  return all;
}

inline bool is_binary(int nid) {
  const char *sn = OBJ_nid2sn(nid);
  return std::strncmp(sn, "sect", 4) == 0 || std::strncmp(sn, "c2", 2) == 0 ||
         std::strncmp(sn, "Oakley", 6) == 0 ||
         (std::strncmp(sn, "wap-wsg-idm-ecid-wtls", 21) == 0 &&
          std::set<int>{735, 736, 737, 738, 743, 744}.count(nid) != 0);
}

// Whether the build carries the characteristic-two method.
inline bool have_binary() {
  Group g(EC_GROUP_new_by_curve_name(721));
  ERR_clear_error();
  return g != nullptr;
}

// A group of explicit parameters (no identifier) built from a row's numbers.
inline Group explicit_copy(int nid, bool keep_cofactor, bool keep_seed, BN_CTX *ctx) {
  Group named(EC_GROUP_new_by_curve_name(nid));
  if (named == nullptr) return nullptr;
  Bn p = bn(), a = bn(), b = bn();
  EC_GROUP_get_curve(named.get(), p.get(), a.get(), b.get(), ctx);
  Group g(EC_GROUP_new(EC_GROUP_method_of(named.get())));
  EXPECT_EQ(EC_GROUP_set_curve(g.get(), p.get(), a.get(), b.get(), ctx), 1);
  Point gen(EC_POINT_new(g.get()));
  EXPECT_EQ(EC_POINT_copy(gen.get(), EC_GROUP_get0_generator(named.get())), 1);
  EXPECT_EQ(EC_GROUP_set_generator(g.get(), gen.get(), EC_GROUP_get0_order(named.get()),
                                   keep_cofactor ? EC_GROUP_get0_cofactor(named.get()) : nullptr),
            1);
  if (keep_seed)
    EC_GROUP_set_seed(g.get(), EC_GROUP_get0_seed(named.get()),
                      EC_GROUP_get_seed_len(named.get()));
  return g;
}

}  // namespace ectest

#endif
