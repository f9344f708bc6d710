// Point octets: the three forms of the published generators and of random
// multiples round trip on every method, malformed strings are refused with
// their reasons, and the compressed-point solver's corner cases.
#include "ec_support.h"

namespace {

using namespace ectest;
using Bytes = std::vector<unsigned char>;

// Turns points into octets and back, and compares them with strings assembled from the published
// coordinates. encode asks for the length with a null buffer, then writes into a buffer of exactly
// that size and expects the same count again. pad and cat build the expected and the malformed
// strings, so the decoder also meets input that the encoder did not make. The last test also calls
// the solver that recovers y from x and one bit directly.
Bytes encode(const EC_GROUP *g, const EC_POINT *p, point_conversion_form_t form, BN_CTX *ctx) {
  Bytes out(EC_POINT_point2oct(g, p, form, nullptr, 0, ctx));
  EXPECT_EQ(EC_POINT_point2oct(g, p, form, out.data(), out.size(), ctx), out.size());
  return out;
}

// Fills with zero bytes on the left, since coordinates have a fixed width: 1 with n = 4 gives 00
// 00 00 01. v must fit in n bytes, as the conversion's result is not looked at.
Bytes pad(const BIGNUM *v, size_t n) {
  Bytes out(n);
  BN_bn2binpad(v, out.data(), static_cast<int>(n));
  return out;
}

// A braced {4} is a vector of one byte, so {{4}, x, y} with 32-byte coordinates gives 1 + 32 + 32
// = 65 bytes.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &b : parts) out.insert(out.end(), b.begin(), b.end());
  return out;
}

TEST(EcOct, GeneratorsInEveryForm) {
  Ctx ctx(BN_CTX_new());
  for (const Curve &c : curves()) {
    const size_t f = static_cast<size_t>(BN_num_bytes(c.p.get()));
    // The low bit of y goes into the first byte: an odd y gives 03 compressed and 07 hybrid, an
    // even one 02 and 06. The uncompressed form stays 04 either way.
    const unsigned char odd = BN_is_odd(c.gy.get()) ? 1 : 0;
    const Bytes x = pad(c.gx.get(), f), y = pad(c.gy.get(), f);
    const struct {
      point_conversion_form_t form;
      Bytes want;
    } forms[] = {{POINT_CONVERSION_UNCOMPRESSED, cat({{4}, x, y})},
                 {POINT_CONVERSION_COMPRESSED, cat({{static_cast<unsigned char>(2 + odd)}, x})},
                 {POINT_CONVERSION_HYBRID, cat({{static_cast<unsigned char>(6 + odd)}, x, y})}};
    for (const Method &m : methods()) {
      SCOPED_TRACE(c.name + " " + m.name);
      Group g = make_group(c, m.get(), ctx.get());
      const EC_POINT *gen = EC_GROUP_get0_generator(g.get());
      Point k = times(g.get(), random_below(c.n.get()).get(), gen, ctx.get());
      for (const auto &fc : forms) {
        EXPECT_EQ(encode(g.get(), gen, fc.form, ctx.get()), fc.want);
        Point back(EC_POINT_new(g.get()));
        ASSERT_EQ(EC_POINT_oct2point(g.get(), back.get(), fc.want.data(), fc.want.size(), ctx.get()), 1);
        EXPECT_EQ(EC_POINT_cmp(g.get(), back.get(), gen, ctx.get()), 0);
        const Bytes kb = encode(g.get(), k.get(), fc.form, nullptr);
        ASSERT_EQ(EC_POINT_oct2point(g.get(), back.get(), kb.data(), kb.size(), nullptr), 1);
        EXPECT_EQ(EC_POINT_cmp(g.get(), back.get(), k.get(), ctx.get()), 0);
      }
      // Through numbers and text as well.
      char *hex = EC_POINT_point2hex(g.get(), gen, POINT_CONVERSION_UNCOMPRESSED, ctx.get());
      ASSERT_NE(hex, nullptr);
      // The insert calls bring each coordinate to 2·f digits: with f = 32, a 63-digit number gets
      // one leading 0.
      EXPECT_EQ(std::string(hex), "04" + to_hex(c.gx.get()).insert(0, 2 * f - to_hex(c.gx.get()).size(), '0') +
                                      to_hex(c.gy.get()).insert(0, 2 * f - to_hex(c.gy.get()).size(), '0'));
      Point from_hex(EC_POINT_hex2point(g.get(), hex, nullptr, ctx.get()));
      CRYPTO_free(hex, __FILE__, __LINE__);
      ASSERT_NE(from_hex, nullptr);
      EXPECT_EQ(EC_POINT_cmp(g.get(), from_hex.get(), gen, ctx.get()), 0);
      // The first byte, 02 or 03, is nonzero, so no leading byte is lost when the octets become a
      // number.
      Bn asnum(EC_POINT_point2bn(g.get(), gen, POINT_CONVERSION_COMPRESSED, nullptr, ctx.get()));
      ASSERT_NE(asnum, nullptr);
      Point from_bn(EC_POINT_bn2point(g.get(), asnum.get(), nullptr, ctx.get()));
      ASSERT_NE(from_bn, nullptr);
      EXPECT_EQ(EC_POINT_cmp(g.get(), from_bn.get(), gen, ctx.get()), 0);
    }
  }
}

TEST(EcOct, Infinity) {
  Ctx ctx(BN_CTX_new());
  Group g = make_group(curve(2), EC_GFp_mont_method(), ctx.get());
  Point inf(EC_POINT_new(g.get()));
  EC_POINT_set_to_infinity(g.get(), inf.get());
  for (auto form : {POINT_CONVERSION_COMPRESSED, POINT_CONVERSION_UNCOMPRESSED, POINT_CONVERSION_HYBRID})
    EXPECT_EQ(encode(g.get(), inf.get(), form, ctx.get()), Bytes{0});
  unsigned char none[1];
  // none is a real pointer with length 0, so this is a write that does not fit; a null buffer
  // would only ask for the length.
  EXPECT_EQ(EC_POINT_point2oct(g.get(), inf.get(), POINT_CONVERSION_COMPRESSED, none, 0, ctx.get()), 0u);
  EXPECT_EQ(last_reason(), EC_R_BUFFER_TOO_SMALL);
  char *hex = EC_POINT_point2hex(g.get(), inf.get(), POINT_CONVERSION_UNCOMPRESSED, ctx.get());
  EXPECT_STREQ(hex, "00");
  CRYPTO_free(hex, __FILE__, __LINE__);
  Bn zero = word(0);
  // Zero has no bytes as a number, yet it has to be read as the single octet 00, the encoding of
  // infinity.
  Point back(EC_POINT_bn2point(g.get(), zero.get(), nullptr, ctx.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EC_POINT_is_at_infinity(g.get(), back.get()), 1);
}

TEST(EcOct, RefusedEncodings) {
  Ctx ctx(BN_CTX_new());
  const Curve &c = curve(2);
  Group g = make_group(c, EC_GFp_mont_method(), ctx.get());
  const Bytes x = pad(c.gx.get(), 32), y = pad(c.gy.get(), 32), p = pad(c.p.get(), 32);
  // For this x only y and p - y lie on the curve, so y + 1 gives a well-formed string that fails
  // only the curve equation.
  Bn y1(BN_dup(c.gy.get()));
  BN_add_word(y1.get(), 1);
  const unsigned char odd = BN_is_odd(c.gy.get()) ? 1 : 0;
  // A hybrid first byte of 7 - odd is 06 for an odd y and 07 for an even one, the opposite of the
  // right value. A coordinate equal to p would reduce to 0; it is refused unreduced, so that a
  // point does not gain a second encoding.
  const struct {
    const char *what;
    Bytes in;
    int reason;
  } cases[] = {
      {"empty", {}, EC_R_BUFFER_TOO_SMALL},
      {"infinity with a tail", {0, 0}, EC_R_INVALID_ENCODING},
      {"first byte 01", cat({{1}, x}), EC_R_INVALID_ENCODING},
      {"first byte 05", cat({{5}, x, y}), EC_R_INVALID_ENCODING},
      {"first byte 08", cat({{8}, x, y}), EC_R_INVALID_ENCODING},
      {"first byte ff", cat({{0xff}, x, y}), EC_R_INVALID_ENCODING},
      {"compressed of 65 bytes", cat({{2}, x, y}), EC_R_INVALID_ENCODING},
      {"uncompressed of 33 bytes", cat({{4}, x}), EC_R_INVALID_ENCODING},
      {"uncompressed one short", cat({{4}, x, Bytes(y.begin(), y.end() - 1)}), EC_R_INVALID_ENCODING},
      {"x equal to p", cat({{4}, p, y}), EC_R_INVALID_ENCODING},
      {"y equal to p", cat({{4}, x, p}), EC_R_INVALID_ENCODING},
      {"compressed x equal to p", cat({{2}, p}), EC_R_INVALID_ENCODING},
      {"hybrid with the wrong y bit", cat({{static_cast<unsigned char>(7 - odd)}, x, y}), EC_R_INVALID_ENCODING},
      {"off the curve", cat({{4}, x, pad(y1.get(), 32)}), EC_R_POINT_IS_NOT_ON_CURVE},
  };
  for (const auto &tc : cases) {
    Point out(EC_POINT_new(g.get()));
    EXPECT_EQ(EC_POINT_oct2point(g.get(), out.get(), tc.in.data(), tc.in.size(), ctx.get()), 0) << tc.what;
    EXPECT_EQ(last_reason(), tc.reason) << tc.what;
  }
  Point gen(EC_POINT_dup(EC_GROUP_get0_generator(g.get()), g.get()));
  unsigned char buf[65];
  // 3 can be a first byte but is not a form: the forms are 2, 4 and 6, and the encoder adds the y
  // bit.
  EXPECT_EQ(EC_POINT_point2oct(g.get(), gen.get(), static_cast<point_conversion_form_t>(3), buf, 65, ctx.get()), 0u);
  EXPECT_EQ(last_reason(), EC_R_INVALID_FORM);
  EXPECT_EQ(EC_POINT_point2oct(g.get(), gen.get(), POINT_CONVERSION_UNCOMPRESSED, buf, 64, ctx.get()), 0u);
  EXPECT_EQ(last_reason(), EC_R_BUFFER_TOO_SMALL);
  EXPECT_EQ(EC_POINT_point2oct(g.get(), nullptr, POINT_CONVERSION_UNCOMPRESSED, buf, 65, ctx.get()), 0u);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

TEST(EcOct, CompressedSolverCorners) {
  Ctx ctx(BN_CTX_new());
  const Curve &c = curve(2);
  for (const Method &m : methods()) {
    SCOPED_TRACE(m.name);
    Group g = make_group(c, m.get(), ctx.get());
    // An x whose right-hand side is not a square has no point.
    Bn x = word(0), rhs = bn(), t = bn();
    // Each round computes (x² + a)·x + b, which is x³ + ax + b. BN_kronecker gives -1 when that is
    // not a square, so no y exists; about half of the x values qualify, and the loop ends after a
    // few small ones.
    for (;; BN_add_word(x.get(), 1)) {
      BN_mod_sqr(t.get(), x.get(), c.p.get(), ctx.get());
      BN_mod_add(t.get(), t.get(), c.a.get(), c.p.get(), ctx.get());
      BN_mod_mul(rhs.get(), t.get(), x.get(), c.p.get(), ctx.get());
      BN_mod_add(rhs.get(), rhs.get(), c.b.get(), c.p.get(), ctx.get());
      if (BN_kronecker(rhs.get(), c.p.get(), ctx.get()) == -1) break;
    }
    const Bytes in = cat({{2}, pad(x.get(), 32)});
    Point out(EC_POINT_new(g.get()));
    EXPECT_EQ(EC_POINT_oct2point(g.get(), out.get(), in.data(), in.size(), ctx.get()), 0);
    // ERR_peek_error returns the oldest record without removing it, so an EC record here means
    // that no BN record lies beneath it.
    EXPECT_EQ(ERR_GET_LIB(ERR_peek_error()), ERR_LIB_EC) << "the not-a-square record is replaced";
    EXPECT_EQ(last_reason(), EC_R_INVALID_COMPRESSED_POINT);

    // y² = x³ − x: (0, 0) and (1, 0) have y = 0, which carries no odd y bit.
    Group h(EC_GROUP_new(m.get()));
    Bn a(BN_dup(c.p.get())), b = word(0);
    // a = p - 1 is -1 in the field. The published prime is kept so that the NIST method accepts
    // this curve too.
    BN_sub_word(a.get(), 1);
    ASSERT_EQ(EC_GROUP_set_curve(h.get(), c.p.get(), a.get(), b.get(), ctx.get()), 1);
    // Both x values make the right-hand side 0, as 0 - 0 and 1 - 1. The only root is y = 0, which
    // is its own negative, so a y bit of 1 asks for a point that does not exist. The refusals for
    // x = 0 and x = 1 carry different reasons, and both are pinned.
    const struct {
      BN_ULONG x;
      int y_bit, ok, reason;
    } zeros[] = {{0, 0, 1, 0},
                 {1, 0, 1, 0},
                 {0, 1, 0, EC_R_INVALID_COMPRESSED_POINT},
                 {1, 1, 0, EC_R_INVALID_COMPRESSION_BIT}};
    for (const auto &z : zeros) {
      Bn zx = word(z.x);
      Point pt(EC_POINT_new(h.get()));
      EXPECT_EQ(EC_POINT_set_compressed_coordinates(h.get(), pt.get(), zx.get(), z.y_bit, ctx.get()), z.ok)
          << z.x << " " << z.y_bit;
      if (z.ok)
        EXPECT_EQ(affine(h.get(), pt.get(), ctx.get()).second, "0");
      else
        EXPECT_EQ(last_reason(), z.reason) << z.x << " " << z.y_bit;
    }
  }
}

}  // namespace
