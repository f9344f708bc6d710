// Keys and agreements for the ECDH tests: owned keys from a curve's short
// name and a scalar, and the raw secret through the key's method table.
#ifndef QUORIX_TESTS_ECDH_ECDH_SUPPORT_H
#define QUORIX_TESTS_ECDH_ECDH_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ec/group/ec_support.h"
#include "include/korvane/ec.h"
#include "include/korvane/objects.h"
#include "tests/support/kat_file.h"

namespace ecdhtest {

using ectest::Bn;
using ectest::Ctx;
using ectest::Point;

struct KeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using Key = std::unique_ptr<EC_KEY, KeyFree>;

inline Key key_on(int nid) {
  Key k(EC_KEY_new_by_curve_name(nid));
  EXPECT_NE(k, nullptr) << nid;
  return k;
}
inline Key key_on(const char *sn) { return key_on(OBJ_sn2nid(sn)); }

// A key of the curve with private scalar d and its public point d·G.
inline Key key_with(int nid, const BIGNUM *d) {
  Key k = key_on(nid);
  const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
  Point pub(EC_POINT_new(g));
  EXPECT_EQ(EC_POINT_mul(g, pub.get(), d, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EC_KEY_set_private_scalar(k.get(), d), 1);
  EXPECT_EQ(EC_KEY_set_public_point(k.get(), pub.get()), 1);
  return k;
}

inline Key generated(int nid) {
  Key k = key_on(nid);
  EXPECT_EQ(EC_KEY_generate_key(k.get()), 1);
  return k;
}

// The raw secret of own and peer, or an empty string when the agreement fails.
inline std::string secret(const EC_KEY *own, const EC_POINT *peer) {
  std::vector<unsigned char> out(133);
  const int n = ECDH_compute_key(out.data(), out.size(), peer, own, nullptr);
  if (n <= 0) return std::string();
  return qtest::hex(out.data(), static_cast<size_t>(n));
}

inline std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace ecdhtest

#endif
