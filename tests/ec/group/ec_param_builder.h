// Parameter arrays for the EC tests, assembled key by key through the
// builder, with a group's explicit description as one step.
#ifndef QUORIX_TESTS_EC_GROUP_EC_PARAM_BUILDER_H
#define QUORIX_TESTS_EC_GROUP_EC_PARAM_BUILDER_H

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ec_support.h"
#include "include/internal/ec.h"
#include "include/korvane/params.h"

namespace ectest {

struct ParamFree {
  void operator()(KRVN_PARAM *p) const { KRVN_PARAM_free(p); }
};
using Params = std::unique_ptr<KRVN_PARAM, ParamFree>;

// Parameters assembled key by key; a key pushed twice is found first as
// pushed first, so overrides go in before the group's own values. The
// builder reads its values only when it builds, so it keeps them until then.
class Builder {
 public:
  Builder() : bld_(KRVN_PARAM_BLD_new()) {}
  ~Builder() { KRVN_PARAM_BLD_free(bld_); }
  Builder &text(const char *k, const char *v) {
    EXPECT_EQ(KRVN_PARAM_BLD_push_utf8_string(bld_, k, texts_.emplace_back(v).c_str(), 0), 1);
    return *this;
  }
  Builder &num(const char *k, const BIGNUM *v) {
    EXPECT_EQ(KRVN_PARAM_BLD_push_BN(bld_, k, nums_.emplace_back(BN_dup(v)).get()), 1);
    return *this;
  }
  Builder &octets(const char *k, const std::vector<unsigned char> &v) {
    const auto &kept = bytes_.emplace_back(v);
    EXPECT_EQ(KRVN_PARAM_BLD_push_octet_string(bld_, k, kept.data(), kept.size()), 1);
    return *this;
  }
  Builder &integer(const char *k, int v) {
    EXPECT_EQ(KRVN_PARAM_BLD_push_int(bld_, k, v), 1);
    return *this;
  }
  // The group's explicit description: field type, p, a, b, order, generator,
  // and the cofactor and seed when asked.
  Builder &curve(const EC_GROUP *g, bool cofactor, bool seed, BN_CTX *ctx) {
    Bn p = bn(), a = bn(), b = bn();
    EC_GROUP_get_curve(g, p.get(), a.get(), b.get(), ctx);
    text("field-type", EC_GROUP_field_type_nid(g) == 406 ? "prime-field"
                                                         : "characteristic-two-field");
    num("p", p.get()).num("a", a.get()).num("b", b.get()).num("order", EC_GROUP_get0_order(g));
    unsigned char *buf = nullptr;
    const size_t len = EC_POINT_point2oct_alloc(g, EC_GROUP_get0_generator(g),
                                                POINT_CONVERSION_UNCOMPRESSED, &buf, ctx);
    octets("generator", std::vector<unsigned char>(buf, buf + len));
    CRYPTO_free(buf, __FILE__, __LINE__);
    if (cofactor) num("cofactor", EC_GROUP_get0_cofactor(g));
    if (seed) {
      const unsigned char *s = EC_GROUP_get0_seed(g);
      octets("seed", std::vector<unsigned char>(s, s + EC_GROUP_get_seed_len(g)));
    }
    return *this;
  }
  KRVN_PARAM_BLD *get() { return bld_; }
  Params build() { return Params(KRVN_PARAM_BLD_to_param(bld_)); }

 private:
  KRVN_PARAM_BLD *bld_;
  std::list<std::string> texts_;
  std::list<Bn> nums_;
  std::list<std::vector<unsigned char>> bytes_;
};

}  // namespace ectest

#endif
