// Points over GF(2^m) as octets: the three forms round trip, the compressed
// bit is the low bit of y/x, and malformed or off-curve strings are refused.
#include "ec2m_support.h"

namespace {

using namespace ec2test;
using ectest::Ctx;
using ectest::last_reason;
using Bytes = std::vector<unsigned char>;

// Checks the octet forms of points by encoding reference points, decoding the strings again and
// altering single bytes to see which changes are refused. The helper encode asks for the length
// with a null buffer, then fills a vector of that size and expects the same length from both
// calls. Decoded points are compared with the original or with Gf2mRef, and refusals by the reason
// queued last. The final test skips octets and hands an x directly to the setter for compressed
// coordinates.
Bytes encode(const EC_GROUP *g, const EC_POINT *p, point_conversion_form_t form, BN_CTX *ctx) {
  const size_t len = EC_POINT_point2oct(g, p, form, nullptr, 0, ctx);
  Bytes out(len);
  EXPECT_EQ(EC_POINT_point2oct(g, p, form, out.data(), out.size(), ctx), len);
  return out;
}

TEST(Gf2mOctets, FormsRoundTrip) {
  on_curves(-1, [](const BinaryCurve &c, const EC_GROUP *gp, BN_CTX *ctx, const Gf2mRef &ref) {
    // Bytes per coordinate, rounded up: m = 163 gives 170 / 8 = 21.
    const size_t F = (static_cast<size_t>(c.poly[0]) + 7) / 8;
    for (int i = 0; i < 4; ++i) {
      const Pt P = ref.random_point();
      Point p = point(gp, P, ctx), q(EC_POINT_new(gp));
      Bn t = bn();
      // With z = y/x, the negative (x, x + y) has z + 1, so the low bit of z tells P from −P. The
      // division is defined because random_point never returns x = 0.
      BN_GF2m_mod_div(t.get(), P.y.get(), P.x.get(), c.f.get(), ctx);
      const int bit = BN_is_odd(t.get());
      // The first octet is 2, 4 or 6 for the form, plus the bit where the form carries it: with
      // the bit set the three are 3, 4 and 7.
      const struct {
        point_conversion_form_t form;
        size_t len;
        int first;
      } forms[] = {{POINT_CONVERSION_COMPRESSED, 1 + F, 2 + bit},
                   {POINT_CONVERSION_UNCOMPRESSED, 1 + 2 * F, 4},
                   {POINT_CONVERSION_HYBRID, 1 + 2 * F, 6 + bit}};
      for (const auto &f : forms) {
        const Bytes enc = encode(gp, p.get(), f.form, ctx);
        ASSERT_EQ(enc.size(), f.len);
        EXPECT_EQ(enc[0], f.first);
        ASSERT_EQ(EC_POINT_oct2point(gp, q.get(), enc.data(), enc.size(), ctx), 1);
        EXPECT_EQ(EC_POINT_cmp(gp, p.get(), q.get(), ctx), 0);
        // The other bit names −P in the compressed form, nothing in the hybrid one.
        Bytes flipped = enc;
        flipped[0] ^= 1;
        // The uncompressed form is left out, as its flipped octet is 05, which RefusedEncodings
        // covers.
        if (f.form == POINT_CONVERSION_COMPRESSED) {
          ASSERT_EQ(EC_POINT_oct2point(gp, q.get(), flipped.data(), flipped.size(), ctx), 1);
          EXPECT_EQ(text(gp, q.get(), ctx), Gf2mRef::text(ref.neg(P)));
        } else if (f.form == POINT_CONVERSION_HYBRID) {
          // A hybrid string holds y in full, so its bit is redundant and a mismatch must be
          // refused, not resolved in favour of either.
          EXPECT_EQ(EC_POINT_oct2point(gp, q.get(), flipped.data(), flipped.size(), ctx), 0);
          EXPECT_EQ(last_reason(), EC_R_INVALID_ENCODING);
        }
      }
    }
  });
}

TEST(Gf2mOctets, InfinityAndOrderTwo) {
  on_curves(0, [](const BinaryCurve &, const EC_GROUP *gp, BN_CTX *ctx, const Gf2mRef &ref) {
    Point o(EC_POINT_new(gp)), q(EC_POINT_new(gp));
    EC_POINT_set_to_infinity(gp, o.get());
    // Infinity has no coordinates, so it encodes to one zero octet whichever form is asked for.
    for (auto form : {POINT_CONVERSION_COMPRESSED, POINT_CONVERSION_UNCOMPRESSED})
      EXPECT_EQ(encode(gp, o.get(), form, ctx), Bytes{0});
    const unsigned char zero = 0;
    ASSERT_EQ(EC_POINT_oct2point(gp, q.get(), &zero, 1, ctx), 1);
    EXPECT_EQ(EC_POINT_is_at_infinity(gp, q.get()), 1);

    // x = 0 decodes to (0, √b) whatever the bit; hybrid only with the bit clear.
    const Pt T = ref.order_two();
    // The coordinate length for degree 163, the field of curve 0.
    const size_t F = 21;
    for (unsigned char first : {0x02, 0x03}) {
      // Zero-filled, so the x after the first octet is 0. The curve equation then reads y² = b,
      // which has a single root, and both values of the bit must lead to it.
      Bytes enc(1 + F, 0);
      enc[0] = first;
      ASSERT_EQ(EC_POINT_oct2point(gp, q.get(), enc.data(), enc.size(), ctx), 1);
      EXPECT_EQ(text(gp, q.get(), ctx), Gf2mRef::text(T));
    }
    Point t = point(gp, T, ctx);
    Bytes hyb = encode(gp, t.get(), POINT_CONVERSION_HYBRID, ctx);
    // y/x is undefined at x = 0, so the encoder has to write the bit as 0.
    EXPECT_EQ(hyb[0], 6);
    ASSERT_EQ(EC_POINT_oct2point(gp, q.get(), hyb.data(), hyb.size(), ctx), 1);
    hyb[0] = 7;
    EXPECT_EQ(EC_POINT_oct2point(gp, q.get(), hyb.data(), hyb.size(), ctx), 0);
    EXPECT_EQ(last_reason(), EC_R_INVALID_ENCODING);
  });
}

TEST(Gf2mOctets, RefusedEncodings) {
  on_curves(1, [](const BinaryCurve &, const EC_GROUP *gp, BN_CTX *ctx, const Gf2mRef &ref) {
    const Pt P = ref.random_point();
    Point p = point(gp, P, ctx), q(EC_POINT_new(gp));
    const Bytes unc = encode(gp, p.get(), POINT_CONVERSION_UNCOMPRESSED, ctx);
    const Bytes cmp = encode(gp, p.get(), POINT_CONVERSION_COMPRESSED, ctx);

    Bytes first01 = cmp, first05 = unc, first08 = unc, zero_tail = {0, 0};
    first01[0] = 0x01;
    first05[0] = 0x05;
    first08[0] = 0x08;
    Bytes long_cmp = cmp, short_unc = unc, unc_as_cmp = unc;
    long_cmp.push_back(0);
    short_unc.pop_back();
    // A string of 43 octets now claims the compressed form, whose length is 1 + 21 = 22.
    unc_as_cmp[0] = 0x02;
    // Bit 163 is beyond the degree in x, then in y.
    Bytes wide_x = unc, wide_y = unc;
    // Coordinates are big-endian and 163 = 20·8 + 3, so the top octet uses only its low three bits
    // and 0x08 is the first bit too high.
    wide_x[1] |= 0x08;
    // y starts after the form octet and the 21 octets of x.
    wide_y[1 + 21] |= 0x08;
    // y + 1 with the right x is well formed but off the curve.
    Bytes off = unc;
    // The last octet ends y, so this flips its lowest bit.
    off.back() ^= 1;
    const struct {
      const char *what;
      Bytes enc;
      int reason;
    } cases[] = {
        {"01", first01, EC_R_INVALID_ENCODING},
        {"05", first05, EC_R_INVALID_ENCODING},
        {"08", first08, EC_R_INVALID_ENCODING},
        {"00 00", zero_tail, EC_R_INVALID_ENCODING},
        {"long 02", long_cmp, EC_R_INVALID_ENCODING},
        {"short 04", short_unc, EC_R_INVALID_ENCODING},
        {"02 of 04 length", unc_as_cmp, EC_R_INVALID_ENCODING},
        {"wide x", wide_x, EC_R_INVALID_ENCODING},
        {"wide y", wide_y, EC_R_INVALID_ENCODING},
        {"off curve", off, EC_R_POINT_IS_NOT_ON_CURVE},
        {"empty", {}, EC_R_BUFFER_TOO_SMALL},
    };
    for (const auto &k : cases) {
      // For the empty case data() may be null, so the length has to be refused before an octet is
      // read.
      EXPECT_EQ(EC_POINT_oct2point(gp, q.get(), k.enc.data(), k.enc.size(), ctx), 0) << k.what;
      EXPECT_EQ(last_reason(), k.reason) << k.what;
    }

    // Four octets cannot hold the 22 of the compressed form; the call must return 0 and report the
    // size.
    unsigned char small[4];
    EXPECT_EQ(
        EC_POINT_point2oct(gp, p.get(), POINT_CONVERSION_COMPRESSED, small, sizeof small, ctx), 0u);
    EXPECT_EQ(last_reason(), EC_R_BUFFER_TOO_SMALL);
    // The null buffer makes this a length query, and an unknown form must be refused there as
    // well.
    EXPECT_EQ(
        EC_POINT_point2oct(gp, p.get(), static_cast<point_conversion_form_t>(3), nullptr, 0, ctx),
        0u);
    EXPECT_EQ(last_reason(), EC_R_INVALID_FORM);
  });
}

// An x with no point above it: the solver's "no solution" becomes the EC
// refusal and nothing of the big-number library stays queued.
TEST(Gf2mOctets, CompressedWithoutSolution) {
  Ctx ctx(BN_CTX_new());
  const BinaryCurve &c = binary_curve(0);
  Group g = make_group(c, ctx.get());
  ASSERT_NE(g, nullptr);
  Gf2mRef ref(c, ctx.get());
  Bn x = bn();
  // About half of all x have no point above them, so the search is short. Zero is excluded because
  // (0, √b) is on the curve.
  do {
    BN_rand(x.get(), 163, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  } while (BN_is_zero(x.get()) || !ref.lift(x.get()).inf());
  Point q(EC_POINT_new(g.get()));
  // Empties the queue, so that the first error read below can only come from the setter.
  ERR_clear_error();
  EXPECT_EQ(EC_POINT_set_compressed_coordinates_GF2m(g.get(), q.get(), x.get(), 1, ctx.get()), 0);
  const uint32_t e = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_EC);
  EXPECT_EQ(ERR_GET_REASON(e), EC_R_INVALID_COMPRESSED_POINT);
  // ERR_get_error removes the oldest entry, so 0 here shows that the EC refusal was the only one.
  EXPECT_EQ(ERR_get_error(), 0u);
}

}  // namespace
