// Groups from parameter arrays (named, explicit, explicit of a built-in
// curve), their export and round trip, and group validation.
#include "curve_support.h"
#include "tests/ec/group/ec_param_builder.h"
#include "include/korvane/params.h"

namespace {

using namespace ectest;

// The array is freed on return, so the group must own what it needs from it. A refusal comes back
// as a null Group with the reason left on the error queue for the caller to read.
Group from(Builder &b) {
  Params p = b.build();
  return Group(EC_GROUP_new_from_params(p.get(), nullptr, nullptr));
}

TEST(EcGroupFromParams, ByName) {
  const struct {
    const char *name;
    int nid;
  } cases[] = {{"P-256", 415}, {"PRIME256v1", 415}, {"brainpoolP384r1", 931}, {"P-257", 0}};
  for (const auto &c : cases) {
    Builder b;
    // The form and the decoded mark travel with the name, so a group found by name must take both
    // on. "PRIME256v1" is accepted too, as case does not matter.
    b.text("group", c.name).text("point-format", "COMPRESSED").integer("decoded-from-explicit", 1);
    Group g = from(b);
    // A zero identifier marks a name that must be refused.
    if (c.nid == 0) {
      EXPECT_EQ(g, nullptr);
      EXPECT_EQ(last_reason(), EC_R_INVALID_CURVE);
      continue;
    }
    ASSERT_NE(g, nullptr) << c.name;
    EXPECT_EQ(EC_GROUP_get_curve_nid(g.get()), c.nid);
    EXPECT_EQ(EC_GROUP_get_point_conversion_form(g.get()), POINT_CONVERSION_COMPRESSED);
    EXPECT_EQ(g->decoded_from_explicit_params, 1);
  }
  Builder bad;
  // The name is a good one, so the refusal can come from the point format alone.
  bad.text("group", "P-256").text("point-format", "squashed");
  EXPECT_EQ(from(bad), nullptr);
  EXPECT_EQ(last_reason(), EC_R_INVALID_FORM);
  Builder wrong_type;
  // 415 is the right identifier for P-256, but the entry has to be text; a number is refused.
  wrong_type.integer("group", 415);
  EXPECT_EQ(from(wrong_type), nullptr);
}

// Explicit prime256v1 is found whatever seed it carries; it keeps the
// built-in seed when it carried one and none otherwise.
TEST(EcGroupFromParams, ExplicitBuiltinCurve) {
  Ctx ctx(BN_CTX_new());
  Group p256(EC_GROUP_new_by_curve_name(415));
  const std::vector<unsigned char> other(20, 0xA5);
  // Case 0 carries no seed, case 1 a foreign one of twenty 0xA5 bytes, case 2 the curve's own.
  for (int seed_case = 0; seed_case < 3; ++seed_case) {
    SCOPED_TRACE(seed_case);
    Builder b;
    if (seed_case == 1) b.octets("seed", other);
    // Asking for the named encoding is allowed here because the numbers match a built-in row. The
    // group still ends with its ASN.1 flag at 0, since it came from explicit values.
    b.text("encoding", "named_curve").curve(p256.get(), false, seed_case == 2, ctx.get());
    Group g = from(b);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(EC_GROUP_get_curve_nid(g.get()), 415);
    EXPECT_EQ(EC_GROUP_get_asn1_flag(g.get()), 0);
    EXPECT_EQ(g->decoded_from_explicit_params, 1);
    EXPECT_EQ(EC_GROUP_get_seed_len(g.get()), seed_case == 0 ? 0u : 20u);
    // In case 1 the comparison shows that the foreign 0xA5 bytes were replaced by the built-in
    // seed, not kept.
    if (seed_case != 0) {
      EXPECT_EQ(std::memcmp(EC_GROUP_get0_seed(g.get()), EC_GROUP_get0_seed(p256.get()), 20), 0);
    }
  }
  // The first row wins over its WTLS twin.
  Group s112(EC_GROUP_new_by_curve_name(739));
  Builder b;
  b.curve(s112.get(), true, true, ctx.get());
  Group g = from(b);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(EC_GROUP_get_curve_nid(g.get()), 704);

  if (have_binary()) {
    Group k163(EC_GROUP_new_by_curve_name(721));
    Builder kb;
    // Neither cofactor nor seed is given, so the cofactor 2 expected below has to be worked out
    // from the order and the field size.
    kb.curve(k163.get(), false, false, ctx.get());
    Group k = from(kb);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(EC_GROUP_get_curve_nid(k.get()), 721);
    EXPECT_TRUE(BN_is_word(EC_GROUP_get0_cofactor(k.get()), 2));
  }
}

// A curve of no row: the generator 2G of secp112r1.
Builder &unknown_curve(Builder &b, BN_CTX *ctx) {
  Group s112(EC_GROUP_new_by_curve_name(704));
  Bn p = bn(), a = bn(), c = bn(), x = bn(), y = bn();
  EC_GROUP_get_curve(s112.get(), p.get(), a.get(), c.get(), ctx);
  // The order n is an odd prime, so 2G generates the same subgroup and n stays its right order.
  // The parameters are sound, yet they match no row because the generator differs.
  Point g2(EC_POINT_new(s112.get()));
  EC_POINT_dbl(s112.get(), g2.get(), EC_GROUP_get0_generator(s112.get()), ctx);
  unsigned char *buf = nullptr;
  // The call allocates buf and the caller must free it; the vector below takes a copy first. For a
  // 112-bit field the compressed form is 1 + 14 = 15 bytes.
  const size_t len =
      EC_POINT_point2oct_alloc(s112.get(), g2.get(), POINT_CONVERSION_COMPRESSED, &buf, ctx);
  // Entries are appended to whatever the builder already holds, which lets a caller put an
  // encoding in first. No seed or cofactor is given, and the odd capitals show that the field type
  // is matched without regard to case.
  b.text("field-type", "PRIME-field").num("p", p.get()).num("a", a.get()).num("b", c.get());
  b.num("order", EC_GROUP_get0_order(s112.get()));
  b.octets("generator", std::vector<unsigned char>(buf, buf + len));
  CRYPTO_free(buf, __FILE__, __LINE__);
  return b;
}

TEST(EcGroupFromParams, ExplicitUnknownCurve) {
  Ctx ctx(BN_CTX_new());
  Builder b;
  Group g = from(unknown_curve(b, ctx.get()));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(EC_GROUP_get_curve_nid(g.get()), 0);
  EXPECT_EQ(EC_GROUP_get_asn1_flag(g.get()), 0);
  // No point format was given, so this form comes from the compressed encoding of the generator.
  EXPECT_EQ(EC_GROUP_get_point_conversion_form(g.get()), POINT_CONVERSION_COMPRESSED);
  EXPECT_EQ(g->decoded_from_explicit_params, 1);
  EXPECT_EQ(EC_GROUP_check(g.get(), ctx.get()), 1);

  // The same request succeeds for a built-in curve's numbers, but here there is no name to encode,
  // so it is refused.
  Builder named;
  named.text("encoding", "named_curve");
  EXPECT_EQ(from(unknown_curve(named, ctx.get())), nullptr);
  EXPECT_EQ(last_reason(), EC_R_INVALID_ENCODING);
}

// The widest prime field taken, and one bit more refused before any use.
TEST(EcGroupFromParams, FieldSizeLimit) {
  Ctx ctx(BN_CTX_new());
  for (int bits : {661, 662}) {
    SCOPED_TRACE(bits);
    // y² = x³ + x + 2 holds at (1, 2) over any field.
    Bn p = bn(), order = bn();
    // Sets p to 2^(bits-1) + 1, which is odd and exactly as wide as wanted. It need not be prime
    // for this test.
    BN_set_bit(p.get(), bits - 1);
    BN_set_bit(p.get(), 0);
    // Taking p as the order gives it the field's own width, so it is not turned down as too wide.
    BN_copy(order.get(), p.get());
    // Both widths round up to 83 bytes, giving 1 + 2·83 = 167. After the marker byte 4 for an
    // uncompressed point, x ends at index 167 / 2 = 83 and y at index 166, which places (1, 2).
    std::vector<unsigned char> gen(1 + 2 * ((bits + 7) / 8), 0);
    gen[0] = 4;
    gen[gen.size() / 2] = 1;
    gen.back() = 2;
    Builder b;
    b.text("field-type", "prime-field").num("p", p.get()).num("a", word(1).get());
    b.num("b", word(2).get()).num("order", order.get()).octets("generator", gen);
    Group g = from(b);
    if (bits == 661) {
      EXPECT_NE(g, nullptr);
      ERR_clear_error();
    } else {
      EXPECT_EQ(g, nullptr);
      EXPECT_EQ(last_reason(), EC_R_FIELD_TOO_LARGE);
    }
  }
}

TEST(EcGroupFromParams, RefusedParameters) {
  Ctx ctx(BN_CTX_new());
  Group p256(EC_GROUP_new_by_curve_name(415));
  Bn zero = word(0), wide = bn();
  // 2^258 takes 259 bits, three more than the 256-bit field it is used with.
  BN_set_bit(wide.get(), 258);
  const struct {
    const char *what;
    // Lambdas without captures convert to plain function pointers, so the zero and the wide number
    // are passed in, in that order.
    void (*prepend)(Builder &, const BIGNUM *, const BIGNUM *);
    int reason;
  } cases[] = {
      {"field type", [](Builder &b, const BIGNUM *, const BIGNUM *) { b.text("field-type", "odd"); },
       EC_R_UNSUPPORTED_FIELD},
      {"order zero", [](Builder &b, const BIGNUM *z, const BIGNUM *) { b.num("order", z); },
       EC_R_INVALID_GROUP_ORDER},
      {"order too wide", [](Builder &b, const BIGNUM *, const BIGNUM *w) { b.num("order", w); },
       EC_R_INVALID_GROUP_ORDER},
      {"generator", [](Builder &b, const BIGNUM *, const BIGNUM *) {
         // Five is no valid leading byte for an encoded point, and three bytes are too few for
         // this curve.
         b.octets("generator", {5, 1, 2});
       },
       EC_R_INVALID_GENERATOR},
      {"seed", [](Builder &b, const BIGNUM *, const BIGNUM *) { b.text("seed", "text"); },
       EC_R_INVALID_SEED},
      {"cofactor", [](Builder &b, const BIGNUM *, const BIGNUM *) { b.text("cofactor", "2"); },
       EC_R_INVALID_COFACTOR},
  };
  for (const auto &c : cases) {
    Builder b;
    // The bad entry must go in before the curve's good ones: lookup takes the first entry with a
    // given key, so the later good value does not hide it.
    c.prepend(b, zero.get(), wide.get());
    b.curve(p256.get(), true, false, ctx.get());
    EXPECT_EQ(from(b), nullptr) << c.what;
    EXPECT_EQ(last_reason(), c.reason) << c.what;
  }
  // A prime without a field type is refused for the field; below, a field type without
  // coefficients is refused for the missing a.
  Builder none;
  none.num("p", EC_GROUP_get0_field(p256.get()));
  EXPECT_EQ(from(none), nullptr);
  EXPECT_EQ(last_reason(), EC_R_INVALID_FIELD);
  Builder no_a;
  no_a.text("field-type", "prime-field");
  EXPECT_EQ(from(no_a), nullptr);
  EXPECT_EQ(last_reason(), EC_R_INVALID_A);
}

bool has(const KRVN_PARAM *params, const char *key) {
  return KRVN_PARAM_locate_const(params, key) != nullptr;
}
// A missing key and an entry that is not text both give "(absent)", so a failed comparison stays
// readable. The string is a copy and does not depend on the array.
std::string text_of(const KRVN_PARAM *params, const char *key) {
  const char *s = nullptr;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  return p != nullptr && KRVN_PARAM_get_utf8_string_ptr(p, &s) ? s : "(absent)";
}

TEST(EcGroupExport, NamedAndExplicit) {
  Ctx ctx(BN_CTX_new());
  Group p256(EC_GROUP_new_by_curve_name(415));
  Params named(EC_GROUP_to_params(p256.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(named, nullptr);
  size_t count = 0;
  // An entry with a null key ends the array. The four counted are the three texts below and the
  // decoded mark, so no explicit numbers are exported unasked.
  for (const KRVN_PARAM *p = named.get(); p->key != nullptr; ++p) ++count;
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(text_of(named.get(), "point-format"), "uncompressed");
  EXPECT_EQ(text_of(named.get(), "encoding"), "named_curve");
  EXPECT_EQ(text_of(named.get(), "group"), "prime256v1");
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int decoded = -1;
  EXPECT_EQ(KRVN_PARAM_get_int(KRVN_PARAM_locate_const(named.get(), "decoded-from-explicit"),
                               &decoded),
            1);
  EXPECT_EQ(decoded, 0);

  // Asked through an array, a named group answers explicit values too.
  unsigned char pbuf[40], obuf[40];
  // The values are written into these buffers; 40 bytes leave room for the 32 that P-256 needs.
  KRVN_PARAM ask[] = {KRVN_PARAM_construct_BN("p", pbuf, sizeof(pbuf)),
                      KRVN_PARAM_construct_BN("order", obuf, sizeof(obuf)),
                      KRVN_PARAM_construct_end()};
  unsigned char *genbuf = nullptr;
  // The frame covers temporaries taken from the context during the call. The answers lie in the
  // caller's buffers, so they outlast its end.
  BN_CTX_start(ctx.get());
  ASSERT_EQ(krvn_ec_group_todata(p256.get(), nullptr, ask, nullptr, nullptr, ctx.get(), &genbuf),
            1);
  BN_CTX_end(ctx.get());
  CRYPTO_free(genbuf, __FILE__, __LINE__);
  // A null pointer makes the getter allocate the number, which is then the test's to free.
  BIGNUM *got = nullptr;
  ASSERT_EQ(KRVN_PARAM_get_BN(&ask[1], &got), 1);
  EXPECT_EQ(BN_cmp(got, EC_GROUP_get0_order(p256.get())), 0);
  BN_free(got);

  // Explicit without seed and cofactor: neither is exported, and the rest
  // builds the same curve back.
  Builder b;
  Group plain = from(unknown_curve(b, ctx.get()));
  // The build may derive a cofactor even when none was given. Zero stands for unknown, so the
  // export has to leave it out.
  BN_zero(plain->cofactor);
  Params ex(EC_GROUP_to_params(plain.get(), nullptr, nullptr, ctx.get()));
  ASSERT_NE(ex, nullptr);
  EXPECT_FALSE(has(ex.get(), "group"));
  EXPECT_FALSE(has(ex.get(), "seed"));
  EXPECT_FALSE(has(ex.get(), "cofactor"));
  EXPECT_EQ(text_of(ex.get(), "field-type"), "prime-field");
  EXPECT_EQ(text_of(ex.get(), "encoding"), "explicit");
  Group back(EC_GROUP_new_from_params(ex.get(), nullptr, nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EC_GROUP_cmp(back.get(), plain.get(), ctx.get()), 0);

  EXPECT_EQ(krvn_ec_group_todata(nullptr, nullptr, ask, nullptr, nullptr, ctx.get(), &genbuf), 0);
  EXPECT_EQ(last_reason(), EC_R_PASSED_NULL_PARAMETER);
}

TEST(EcGroupExport, NameTables) {
  EXPECT_EQ(krvn_ec_pt_format_name2id("HYBRID"), 6);
  // A null name means the default, uncompressed (4), while an unknown name gives -1.
  EXPECT_EQ(krvn_ec_pt_format_name2id(nullptr), 4);
  EXPECT_EQ(krvn_ec_pt_format_name2id("flat"), -1);
  EXPECT_STREQ(krvn_ec_pt_format_id2name(2), "compressed");
  // 3 can begin a compressed point, but it is not the identifier of a form.
  EXPECT_EQ(krvn_ec_pt_format_id2name(3), nullptr);
  EXPECT_EQ(krvn_ec_encoding_name2id("Explicit"), 0);
  EXPECT_EQ(krvn_ec_encoding_name2id(nullptr), 1);
  EXPECT_EQ(krvn_ec_encoding_name2id("implicit"), -1);
  char *none = nullptr;
  // The entry has the right type but points to no text, which counts as the default: id moves from
  // -1 to 1, the named encoding.
  KRVN_PARAM ptr = KRVN_PARAM_construct_utf8_ptr("encoding", &none, 0);
  int id = -1;
  EXPECT_EQ(krvn_ec_encoding_param2id(&ptr, &id), 1);
  EXPECT_EQ(id, 1);
  int n = 0;
  KRVN_PARAM wrong = KRVN_PARAM_construct_int("point-format", &n);
  EXPECT_EQ(krvn_ec_pt_format_param2id(&wrong, &id), 0);
}

TEST(EcGroupCheck, SoundAndUnsound) {
  Ctx ctx(BN_CTX_new());
  for (int nid : {415, 716, 927}) {
    Group g(EC_GROUP_new_by_curve_name(nid));
    // With no context passed, the check has to manage without the caller's.
    EXPECT_EQ(EC_GROUP_check(g.get(), nullptr), 1) << nid;
  }
  if (have_binary()) {
    Group k(EC_GROUP_new_by_curve_name(733));
    EXPECT_EQ(EC_GROUP_check(k.get(), ctx.get()), 1);
  }
  // A generator whose order is not the stated one.
  Group g(EC_GROUP_new_by_curve_name(415));
  Bn n(BN_dup(EC_GROUP_get0_order(g.get())));
  // With n + 2 as the stated order, (n + 2)·G = 2G, which is not infinity, so the check must fail
  // although the generator lies on the curve.
  BN_add_word(n.get(), 2);
  ASSERT_EQ(EC_GROUP_set_generator(g.get(), EC_GROUP_get0_generator(g.get()), n.get(),
                                   BN_value_one()),
            1);
  EXPECT_EQ(EC_GROUP_check(g.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INVALID_GROUP_ORDER);
  // No generator at all.
  Group bare(EC_GROUP_new(EC_GFp_mont_method()));
  Group p256(EC_GROUP_new_by_curve_name(415));
  Bn p = bn(), a = bn(), b = bn();
  EC_GROUP_get_curve(p256.get(), p.get(), a.get(), b.get(), ctx.get());
  // The coefficients are sound, so the check gets as far as the missing generator.
  EC_GROUP_set_curve(bare.get(), p.get(), a.get(), b.get(), ctx.get());
  EXPECT_EQ(EC_GROUP_check(bare.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_UNDEFINED_GENERATOR);
  EXPECT_EQ(EC_GROUP_check(nullptr, ctx.get()), 0);
  EXPECT_EQ(last_reason(), ERR_R_PASSED_NULL_PARAMETER);
}

}  // namespace
