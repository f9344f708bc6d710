// The built-in curve table checked as mathematics rather than restated:
// primes, generator on the curve, order·G = O, Hasse's bound, the seed that
// the coefficients were drawn from, the comment's field size; then the
// name maps and the recognition of explicit parameters.
#include <cmath>
#include <cstring>
#include <set>

#include "curve_support.h"
#include "include/internal/ec.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/sha.h"

namespace {

using namespace ectest;

// The field size q: p, or 2^m.
Bn field_size(const EC_GROUP *g) {
  if (EC_GROUP_field_type_nid(g) == 406) return Bn(BN_dup(EC_GROUP_get0_field(g)));
  Bn q = bn();
  BN_set_bit(q.get(), EC_GROUP_get_degree(g));
  return q;
}

// The X9.62 construction: the bits of SHA-1 of the seed and its successors,
// W0 trimmed to the field size (its top bit cleared over prime fields).
Bn seed_value(const unsigned char *seed, size_t len, int t, bool prime) {
  const int s = (t - 1) / 160, h = t - 160 * s;
  std::vector<unsigned char> w, cur(seed, seed + len);
  for (int i = 0; i <= s; ++i) {
    unsigned char md[20];
    SHA1(cur.data(), cur.size(), md);
    w.insert(w.end(), md, md + 20);
    for (size_t k = cur.size(); k-- > 0;)
      if (++cur[k] != 0) break;
  }
  Bn r(BN_bin2bn(w.data(), static_cast<int>(w.size()), nullptr));
  // Keep h bits of the first block and every bit of the others.
  BN_mask_bits(r.get(), 160 * s + h - (prime ? 1 : 0));
  return r;
}

TEST(EcBuiltinCurves, TableHoldsItsMathematics) {
  Ctx ctx(BN_CTX_new());
  const bool binary = have_binary();
  const auto all = builtin();
  ASSERT_EQ(all.size(), 82u);
  // Every seeded row follows X9.62's seed rule but the FIPS 186 binary
  // curves from 233 bits up, whose b comes from the seed by that standard's
  // own procedure.
  const std::set<std::string> own_rule = {"sect233r1", "sect283r1", "sect409r1", "sect571r1",
                                          "wap-wsg-idm-ecid-wtls11"};
  int seeded = 0, seed_checked = 0;
  for (const EC_builtin_curve &c : all) {
    const std::string name = OBJ_nid2sn(c.nid);
    SCOPED_TRACE(name);
    Group g(EC_GROUP_new_by_curve_name(c.nid));
    if (is_binary(c.nid) && !binary) {
      EXPECT_EQ(g, nullptr);
      EXPECT_EQ(last_reason(), EC_R_UNKNOWN_GROUP);
      continue;
    }
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(EC_GROUP_get_curve_nid(g.get()), c.nid);
    // Named encoding only where the curve has an object identifier.
    EXPECT_EQ(EC_GROUP_get_asn1_flag(g.get()), OBJ_length(OBJ_nid2obj(c.nid)) != 0 ? 1 : 0);
    const BIGNUM *n = EC_GROUP_get0_order(g.get()), *h = EC_GROUP_get0_cofactor(g.get());
    const EC_POINT *gen = EC_GROUP_get0_generator(g.get());
    const bool prime = EC_GROUP_field_type_nid(g.get()) == 406;
    if (prime) {
      EXPECT_EQ(BN_check_prime(EC_GROUP_get0_field(g.get()), ctx.get(), nullptr), 1);
    }
    // RFC 2409's own warning: the Oakley orders are not prime.
    const bool oakley = name.rfind("Oakley", 0) == 0;
    EXPECT_EQ(BN_check_prime(n, ctx.get(), nullptr), oakley ? 0 : 1);
    EXPECT_EQ(EC_POINT_is_on_curve(g.get(), gen, ctx.get()), 1);
    Point ng = times(g.get(), n, gen, ctx.get());
    EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), ng.get()), 1);

    // Hasse: |q + 1 - n·h| <= 2·sqrt(q), squared to stay in integers.
    Bn q = field_size(g.get()), nh = bn(), t = bn(), t2 = bn(), q4 = bn();
    BN_mul(nh.get(), n, h, ctx.get());
    BN_add(t.get(), q.get(), BN_value_one());
    BN_sub(t.get(), t.get(), nh.get());
    BN_sqr(t2.get(), t.get(), ctx.get());
    BN_lshift(q4.get(), q.get(), 2);
    EXPECT_LE(BN_cmp(t2.get(), q4.get()), 0);

    const int degree = EC_GROUP_get_degree(g.get());
    const std::string tail = " curve over a " + std::to_string(degree) + " bit " +
                             (prime ? "prime" : "binary") + " field";
    const std::string comment = c.comment;
    if (oakley) {
      EXPECT_EQ(comment, "\n\tIPSec/IKE/Oakley curve #" + name.substr(12) + " over a " +
                             std::to_string(degree) +
                             " bit binary field.\n\tNot suitable for ECDSA.\n\tQuestionable "
                             "extension field!");
    } else {
      ASSERT_GT(comment.size(), tail.size());
      EXPECT_EQ(comment.substr(comment.size() - tail.size()), tail);
    }

    if (EC_GROUP_get_seed_len(g.get()) != 0) {
      ++seeded;
      EXPECT_EQ(EC_GROUP_get_seed_len(g.get()), 20u);
    }
    if (EC_GROUP_get_seed_len(g.get()) != 0 && own_rule.count(name) == 0) {
      ++seed_checked;
      Bn p = bn(), a = bn(), b = bn();
      ASSERT_EQ(EC_GROUP_get_curve(g.get(), p.get(), a.get(), b.get(), ctx.get()), 1);
      Bn r = seed_value(EC_GROUP_get0_seed(g.get()), EC_GROUP_get_seed_len(g.get()), degree,
                        prime);
      if (prime) {
        // r·b² = a³ (mod p)
        Bn lhs = bn(), rhs = bn();
        BN_mod_sqr(lhs.get(), b.get(), p.get(), ctx.get());
        BN_mod_mul(lhs.get(), lhs.get(), r.get(), p.get(), ctx.get());
        BN_mod_sqr(rhs.get(), a.get(), p.get(), ctx.get());
        BN_mod_mul(rhs.get(), rhs.get(), a.get(), p.get(), ctx.get());
        EXPECT_EQ(BN_cmp(lhs.get(), rhs.get()), 0);
      } else {
        EXPECT_EQ(BN_cmp(r.get(), b.get()), 0);
      }
    }
  }
  if (binary) {
    EXPECT_EQ(seeded, 41);
  }
  EXPECT_GT(seed_checked, 0);
}

// The seven WTLS rows that repeat an earlier curve build the same group.
TEST(EcBuiltinCurves, RepeatedRowsAreTheSameCurve) {
  Ctx ctx(BN_CTX_new());
  const int pairs[][2] = {{739, 704}, {740, 710}, {736, 721}, {737, 717},
                          {738, 684}, {743, 726}, {744, 727}};
  const bool binary = have_binary();
  for (const auto &pr : pairs) {
    Group a(EC_GROUP_new_by_curve_name(pr[0])), b(EC_GROUP_new_by_curve_name(pr[1]));
    if (!binary && a == nullptr) continue;
    ASSERT_NE(a, nullptr) << pr[0];
    ASSERT_NE(b, nullptr) << pr[1];
    EC_GROUP_set_curve_nid(a.get(), 0);
    EXPECT_EQ(EC_GROUP_cmp(a.get(), b.get(), ctx.get()), 0) << pr[0];
    EXPECT_EQ(EC_GROUP_get_seed_len(a.get()), EC_GROUP_get_seed_len(b.get()));
  }
  ERR_clear_error();
}

// Every request gets a group of its own: what one holder changes in its
// group reaches neither the next request nor a group handed out before.
TEST(EcBuiltinCurves, EachRequestGetsAGroupOfItsOwn) {
  Ctx ctx(BN_CTX_new());
  const bool binary = have_binary();
  for (const int nid : {415, 714, 721, 927}) {
    SCOPED_TRACE(nid);
    Group first(EC_GROUP_new_by_curve_name(nid));
    if (!binary && first == nullptr && is_binary(nid)) continue;
    ASSERT_NE(first, nullptr);
    Group untouched(EC_GROUP_new_by_curve_name(nid));
    ASSERT_NE(untouched, nullptr);
    const size_t seed_len = EC_GROUP_get_seed_len(first.get());
    const int flag = EC_GROUP_get_asn1_flag(first.get());
    EC_GROUP_set_asn1_flag(first.get(), flag == 0 ? 1 : 0);
    EC_GROUP_set_point_conversion_form(first.get(), POINT_CONVERSION_COMPRESSED);
    EC_GROUP_set_seed(first.get(), nullptr, 0);
    EC_GROUP_set_curve_nid(first.get(), 0);
    ASSERT_EQ(EC_GROUP_precompute_mult(first.get(), ctx.get()), 1);

    Group next(EC_GROUP_new_by_curve_name(nid));
    ASSERT_NE(next, nullptr);
    for (const EC_GROUP *g : {next.get(), untouched.get()}) {
      EXPECT_EQ(EC_GROUP_get_curve_nid(g), nid);
      EXPECT_EQ(EC_GROUP_get_asn1_flag(g), flag);
      EXPECT_EQ(EC_GROUP_get_point_conversion_form(g), POINT_CONVERSION_UNCOMPRESSED);
      EXPECT_EQ(EC_GROUP_get_seed_len(g), seed_len);
      EXPECT_EQ(EC_GROUP_have_precompute_mult(g), 0);
      EXPECT_EQ(EC_GROUP_check(g, ctx.get()), 1);
    }
    EXPECT_EQ(EC_GROUP_cmp(next.get(), untouched.get(), ctx.get()), 0);
    // A copy carries the context it was asked for, not the first asker's.
    KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
    ASSERT_NE(libctx, nullptr);
    Group in_ctx(EC_GROUP_new_by_curve_name_ex(libctx, "provider=default", nid));
    ASSERT_NE(in_ctx, nullptr);
    EXPECT_EQ(in_ctx->libctx, libctx);
    if (in_ctx->propq != nullptr) {
      EXPECT_STREQ(in_ctx->propq, "provider=default");
    }
    EXPECT_EQ(next->libctx, nullptr);
    EXPECT_EQ(EC_GROUP_cmp(in_ctx.get(), untouched.get(), ctx.get()), 0);
    in_ctx.reset();
    KRVN_LIB_CTX_free(libctx);
    // The generator a holder moves is its own as well.
    EC_POINT *gen = const_cast<EC_POINT *>(EC_GROUP_get0_generator(first.get()));
    ASSERT_EQ(EC_POINT_dbl(first.get(), gen, gen, ctx.get()), 1);
    Group last(EC_GROUP_new_by_curve_name(nid));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(EC_POINT_cmp(last.get(), EC_GROUP_get0_generator(last.get()),
                           EC_GROUP_get0_generator(untouched.get()), ctx.get()),
              0);
  }
  ERR_clear_error();
}

TEST(EcBuiltinCurves, Names) {
  const struct {
    const char *name;
    int nid;
  } cases[] = {{"P-256", 415},     {"p-256", 0},     {"PRIME256V1", 415}, {"prime256v1", 415},
               {"K-163", 721},     {"secp256r1", 0}, {"SM2", 1172},       {"sm2", 1172},
               {"BrainpoolP512T1", 934}, {"", 0}};
  for (const auto &c : cases) EXPECT_EQ(krvn_ec_curve_name2nid(c.name), c.nid) << c.name;
  EXPECT_EQ(krvn_ec_curve_name2nid(nullptr), 0);
  EXPECT_EQ(EC_curve_nist_name_to_nid("P-521"), 716);
  EXPECT_EQ(EC_curve_nist_name_to_nid("prime256v1"), 0);
  EXPECT_STREQ(EC_curve_nid_to_nist_name(713), "P-224");
  EXPECT_STREQ(EC_curve_nid_to_nist_name(734), "B-571");
  EXPECT_EQ(EC_curve_nid_to_nist_name(714), nullptr);
  EXPECT_STREQ(krvn_ec_curve_nid2name(750), "Oakley-EC2N-4");
  EXPECT_EQ(krvn_ec_curve_nid2name(416), nullptr);
  EXPECT_EQ(krvn_ec_curve_nid2name(0), nullptr);

  // Every row's name maps back to its own identifier and is its object's short name.
  for (const EC_builtin_curve &c : builtin()) {
    EXPECT_EQ(krvn_ec_curve_name2nid(krvn_ec_curve_nid2name(c.nid)), c.nid);
    EXPECT_STREQ(krvn_ec_curve_nid2name(c.nid), OBJ_nid2sn(c.nid));
  }

  EC_builtin_curve three[4] = {};
  EXPECT_EQ(EC_get_builtin_curves(three, 3), 82u);
  EXPECT_EQ(three[0].nid, 704);
  EXPECT_STREQ(three[0].comment, "SECG/WTLS curve over a 112 bit prime field");
  EXPECT_EQ(three[2].nid, 706);
  EXPECT_EQ(three[3].comment, nullptr);
  EXPECT_EQ(builtin().back().nid, 1172);
  EXPECT_STREQ(builtin()[13].comment, "NIST/X9.62/SECG curve over a 192 bit prime field");
}

TEST(EcBuiltinCurves, UnknownIdentifiers) {
  for (int nid : {0, -1, 416}) {
    EXPECT_EQ(EC_GROUP_new_by_curve_name(nid), nullptr);
    const char *data = nullptr;
    int flags = 0;
    const uint32_t e = ERR_peek_last_error_data(&data, &flags);
    EXPECT_EQ(ERR_GET_REASON(e), EC_R_UNKNOWN_GROUP) << nid;
    if (nid == 416) {
      EXPECT_STREQ(data, "name=ecdsa-with-SHA1");
    }
    ERR_clear_error();
  }
}

TEST(EcBuiltinCurves, RecognisesExplicitParameters) {
  Ctx ctx(BN_CTX_new());
  // The first matching row wins: secp112r1 rather than its WTLS twin.
  Group g = explicit_copy(704, true, true, ctx.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(krvn_ec_curve_nid_from_params(g.get(), ctx.get()), 704);
  // No seed, no cofactor: still recognised.
  g = explicit_copy(415, false, false, ctx.get());
  EXPECT_EQ(krvn_ec_curve_nid_from_params(g.get(), ctx.get()), 415);
  // A seed of its own rules the row out.
  EC_GROUP_set_seed(g.get(), reinterpret_cast<const unsigned char *>("another seed of 20 b"), 20);
  EXPECT_EQ(krvn_ec_curve_nid_from_params(g.get(), ctx.get()), 0);
  // A named group only matches its own row.
  Group wtls12(EC_GROUP_new_by_curve_name(745));
  EXPECT_EQ(krvn_ec_curve_nid_from_params(wtls12.get(), ctx.get()), 745);
  g = explicit_copy(745, true, false, ctx.get());
  EXPECT_EQ(krvn_ec_curve_nid_from_params(g.get(), ctx.get()), 713);

  Group bp(EC_GROUP_new_by_curve_name(927)), p256(EC_GROUP_new_by_curve_name(415));
  EXPECT_EQ(EC_GROUP_check_named_curve(bp.get(), 1, nullptr), 0);
  EXPECT_EQ(EC_GROUP_check_named_curve(bp.get(), 0, nullptr), 927);
  EXPECT_EQ(EC_GROUP_check_named_curve(p256.get(), 1, ctx.get()), 415);
  EXPECT_EQ(EC_GROUP_check_named_curve(nullptr, 0, nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_R_PASSED_NULL_PARAMETER);

  // Explicit sect163k1 derives cofactor 2 and is found before wtls3.
  if (have_binary()) {
    g = explicit_copy(721, false, false, ctx.get());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(BN_is_word(EC_GROUP_get0_cofactor(g.get()), 2));
    EXPECT_EQ(krvn_ec_curve_nid_from_params(g.get(), ctx.get()), 721);
  }
}

// The curves python3-ecdsa carries, as its own script printed them.
TEST(EcBuiltinCurves, AgreeWithPythonEcdsa) {
  Ctx ctx(BN_CTX_new());
  int seen = 0;
  for (const auto &c :
       qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ec/curves_ecdsa_peer.txt")) {
    SCOPED_TRACE(c["Name"]);
    Group g(EC_GROUP_new_by_curve_name(std::stoi(c["Nid"])));
    ASSERT_NE(g, nullptr);
    Bn p = bn(), a = bn(), b = bn(), x = bn(), y = bn();
    ASSERT_EQ(EC_GROUP_get_curve(g.get(), p.get(), a.get(), b.get(), ctx.get()), 1);
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g.get(), EC_GROUP_get0_generator(g.get()), x.get(),
                                              y.get(), ctx.get()),
              1);
    EXPECT_EQ(BN_cmp(p.get(), hex(c["p"]).get()), 0);
    EXPECT_EQ(BN_cmp(a.get(), hex(c["a"]).get()), 0);
    EXPECT_EQ(BN_cmp(b.get(), hex(c["b"]).get()), 0);
    EXPECT_EQ(BN_cmp(x.get(), hex(c["Gx"]).get()), 0);
    EXPECT_EQ(BN_cmp(y.get(), hex(c["Gy"]).get()), 0);
    EXPECT_EQ(BN_cmp(EC_GROUP_get0_order(g.get()), hex(c["n"]).get()), 0);
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
