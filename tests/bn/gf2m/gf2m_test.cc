// Binary-field arithmetic against a schoolbook reference that works bit by
// bit on plain vectors of coefficients, over the curve fields and over small
// and word-aligned fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/bn/bn_local.h"
#include "include/internal/bignum.h"
#include "tests/support/fixed_rand.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "tests/bn/bn_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::Gen;
using bntest::make;

// ---- the reference: coefficient vectors, index = exponent, no trailing 0 ----
using Poly = std::vector<uint8_t>;

// Leaves one form for each polynomial, with zero as the empty vector. The checks compare vectors
// directly, so an untrimmed {1, 0} would differ from {1} although both mean 1.
void trim(Poly &a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

// The bit length sets the vector's size, so a normalised BIGNUM gives a trimmed vector and zero
// gives an empty one. A fixed-top value with high zero words can leave zeros at the end, which its
// callers trim.
Poly from_bn(const BIGNUM *a) {
  Poly out(static_cast<size_t>(BN_num_bits(a)));
  for (size_t i = 0; i < out.size(); ++i) out[i] = BN_is_bit_set(a, static_cast<int>(i)) ? 1 : 0;
  return out;
}

// Setting bits one at a time lets the number grow as needed, and the empty vector stays zero.
Bn to_bn(const Poly &a) {
  Bn out = make();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != 0) {
      EXPECT_EQ(BN_set_bit(out.get(), static_cast<int>(i)), 1);
    }
  return out;
}

// Subtraction is the same operation here, since coefficients are bits. The shorter operand is
// padded first, and equal leading terms cancel: {1, 0, 1} plus {0, 1, 1} is {1, 1, 0}, trimmed to
// {1, 1}.
Poly ref_add(Poly a, const Poly &b) {
  if (a.size() < b.size()) a.resize(b.size(), 0);
  for (size_t i = 0; i < b.size(); ++i) a[i] ^= b[i];
  trim(a);
  return a;
}

Poly ref_mul(const Poly &a, const Poly &b) {
  // With both operands empty, the size below would wrap around to a huge value, so zero is handled
  // first.
  if (a.empty() || b.empty()) return {};
  Poly c(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == 0) continue;
    // XOR drops the carries of an ordinary product: {1, 1} times {1, 1} gives {1, 0, 1}, so (x +
    // 1)^2 = x^2 + 1.
    for (size_t j = 0; j < b.size(); ++j) c[i + j] ^= b[j];
  }
  trim(c);
  return c;
}

// Long division, keeping only the remainder; only the terms of f that are
// present are subtracted.
Poly ref_mod(Poly a, const Poly &f) {
  // The degree of f. It requires f to be non-empty and trimmed, with its last coefficient 1; the
  // elimination below relies on that leading term to clear a[i].
  const size_t m = f.size() - 1;
  std::vector<size_t> terms;
  for (size_t k = 0; k <= m; ++k)
    if (f[k] != 0) terms.push_back(k);
  // The test reads i before the decrement, so the body sees a.size() - 1 down to m. An operand
  // already below degree m is left as it is.
  for (size_t i = a.size(); i-- > m;) {
    if (a[i] == 0) continue;
    // Adds f shifted by i - m, which clears a[i] and changes lower terms only. For x^3 modulo x^2
    // + x + 1, i = 3 leaves x^2 + x, then i = 2 leaves 1.
    for (size_t k : terms) a[i - m + k] ^= 1;
  }
  trim(a);
  return a;
}

// Operands need not be reduced: the full product is formed first and divided once at the end.
Poly ref_mulmod(const Poly &a, const Poly &b, const Poly &f) { return ref_mod(ref_mul(a, b), f); }

// Over GF(2) the cross terms of a square cancel: coefficient i moves to 2i.
Poly ref_sqrmod(const Poly &a, const Poly &f) {
  // Twice the length holds the highest target index, 2(n - 1), and leaves a zero above it, so a
  // trim is needed before the reduction.
  Poly s(a.size() * 2, 0);
  for (size_t i = 0; i < a.size(); ++i) s[2 * i] = a[i];
  trim(s);
  return ref_mod(s, f);
}

// Right to left over the exponent's bits.
Poly ref_exp(const Poly &a, const BIGNUM *e, const Poly &f) {
  // Reducing 1 matters only for the constant polynomial f = 1, where the result is zero. An
  // exponent of zero returns this starting value.
  Poly result = ref_mod(Poly{1}, f);
  Poly base = ref_mod(a, f);
  for (int i = 0; i < BN_num_bits(e); ++i) {
    // At bit i, base holds a^(2^i). For e = 5, binary 101, the result picks up a at bit 0 and a^4
    // at bit 2.
    if (BN_is_bit_set(e, i)) result = ref_mulmod(result, base, f);
    base = ref_sqrmod(base, f);
  }
  return result;
}

// Tr(a) = a + a^2 + a^4 + ... + a^(2^(m-1)), which is 0 or 1.
int ref_trace(const Poly &a, const Poly &f) {
  Poly t, s = ref_mod(a, f);
  // Runs m times, once for each term of the sum, as f has m + 1 coefficients. Before step i, s
  // holds a^(2^i) reduced.
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    t = ref_add(t, s);
    s = ref_sqrmod(s, f);
  }
  // The sum is sure to be 0 or 1 only when f is irreducible, so callers keep to such fields. A
  // longer vector here would point to a wrong reference or a reducible f.
  EXPECT_LE(t.size(), 1u);
  return t.empty() ? 0 : 1;
}

// Prints the highest exponent first, so x^3 + x + 1 reads 1011, and zero reads 0 instead of an
// empty string.
std::string show(const Poly &a) {
  std::string s;
  for (size_t i = a.size(); i-- > 0;) s += a[i] ? '1' : '0';
  return s.empty() ? "0" : s;
}

// ---- the fields ----
struct Field {
  std::string name;
  // The largest exponent must come first, because arr[0] is used as the degree throughout.
  std::vector<int> arr;  // exponents, then -1
  // The same polynomial as arr, in the reference's form. The two must agree, since library calls
  // use arr and the expected values come from f.
  Poly f;
  // Loaded fields keep this default, so a reducible polynomial added to the vector file would
  // break the checks on unique roots and traces.
  bool irreducible = true;
};

std::vector<Field> load_fields() {
  std::vector<Field> out;
  const std::string path = std::string(QUORIX_VECTORS_DIR) + "/bn_gf2m/polynomials.txt";
  for (const auto &c : qtest::read_kat(path)) {
    Field fl;
    fl.name = c.at("Name");
    std::istringstream in(c.at("Terms"));
    int e;
    while (in >> e) fl.arr.push_back(e);
    fl.arr.push_back(-1);
    // The first listed term fixes the length, so Terms has to start with the degree. Terms of 163
    // 7 6 3 0 give 164 coefficients, with ones at those five exponents.
    fl.f.assign(static_cast<size_t>(fl.arr[0]) + 1, 0);
    for (size_t i = 0; fl.arr[i] != -1; ++i) fl.f[static_cast<size_t>(fl.arr[i])] = 1;
    out.push_back(fl);
  }
  return out;
}

// A random polynomial of at most bits bits.
Poly random_poly(Gen &g, int bits) {
  Poly a(static_cast<size_t>(bits));
  const uint32_t shape = g.below(4);
  // Shape 0 sets all coefficients, shape 1 sets a sparse choice, and the rest take the low bit of
  // a random word. After the trim the result may be shorter than asked, or zero, so callers that
  // need a non-zero element check for it.
  for (auto &c : a) c = shape == 0 ? 1 : shape == 1 ? (g.below(8) == 0) : (g.word() & 1);
  trim(a);
  return a;
}

class Gf2mFields : public ::testing::TestWithParam<Field> {
 protected:
  void SetUp() override {
    ctx_.reset(BN_CTX_new());
    p_ = to_bn(GetParam().f);
    // Clears errors left by earlier tests, as several checks read the last recorded reason.
    ERR_clear_error();
  }
  // Points into the parameter's own vector, terminator included, and is valid as long as that
  // parameter lives.
  const int *arr() const { return GetParam().arr.data(); }
  int degree() const { return GetParam().arr[0]; }
  const Poly &f() const { return GetParam().f; }
  // The count includes the -1, so 6 entries mean at most five terms. A six-term polynomial has 7
  // entries and takes the refusal branches.
  bool few_terms() const { return GetParam().arr.size() <= 6; }

  Ctx ctx_;
  // The field polynomial as a BIGNUM, for the calls that take one in place of the array.
  Bn p_;
};

TEST_P(Gf2mFields, ReductionAdditionProductsAgreeWithReference) {
  // The degree is mixed into a fixed seed, so a failure repeats from run to run while fields of
  // different degree get different operands.
  Gen g(0x6F2u + static_cast<uint64_t>(degree()));
  const int m = degree();
  // Two reduced elements have degree at most m - 1, so their product has up to 2m - 1
  // coefficients. For m = 163 the sizes are 1, 82, 163 and 325.
  std::vector<int> sizes = {1, m / 2 + 1, m, 2 * m - 1};
  // Operands of m + 1 bits can hold the x^m term itself, and 2m + 40 is longer than any product of
  // reduced elements. The bit-by-bit reference is slow, so only the smaller fields take these.
  if (m < 200) sizes.insert(sizes.end(), {m + 1, 2 * m + 40});
  for (int sa : sizes) {
    for (int sb : sizes) {
      const Poly a = random_poly(g, sa), b = random_poly(g, sb);
      Bn A = to_bn(a), B = to_bn(b), r = make();
      SCOPED_TRACE(show(a) + " * " + show(b));
      const Poly prod = ref_mulmod(a, b, f());

      ASSERT_EQ(BN_GF2m_add(r.get(), A.get(), B.get()), 1);
      // Addition does not reduce, so the sum is compared with the plain XOR even when the operands
      // are wider than the field.
      EXPECT_EQ(from_bn(r.get()), ref_add(a, b));

      ASSERT_EQ(BN_GF2m_mod_arr(r.get(), A.get(), arr()), 1);
      EXPECT_EQ(from_bn(r.get()), ref_mod(a, f()));
      // Only the direct reduction by a BIGNUM polynomial is limited to few terms. The products and
      // squares below take p_ for the six-term polynomial too.
      if (few_terms()) {
        ASSERT_EQ(BN_GF2m_mod(r.get(), A.get(), p_.get()), 1);
        EXPECT_EQ(from_bn(r.get()), ref_mod(a, f()));
      }

      ASSERT_EQ(BN_GF2m_mod_mul(r.get(), A.get(), B.get(), p_.get(), ctx_.get()), 1);
      EXPECT_EQ(from_bn(r.get()), prod);
      ASSERT_EQ(BN_GF2m_mod_mul_arr(r.get(), A.get(), B.get(), arr(), ctx_.get()), 1);
      EXPECT_EQ(from_bn(r.get()), prod);

      // The square through its own routine and through a distinct copy.
      const Poly sq = ref_mulmod(a, a, f());
      Bn copy(BN_dup(A.get()));
      ASSERT_EQ(BN_GF2m_mod_sqr(r.get(), A.get(), p_.get(), ctx_.get()), 1);
      EXPECT_EQ(from_bn(r.get()), sq);
      ASSERT_EQ(BN_GF2m_mod_mul_arr(r.get(), A.get(), copy.get(), arr(), ctx_.get()), 1);
      EXPECT_EQ(from_bn(r.get()), sq);

      // Results written over an operand.
      ASSERT_EQ(BN_GF2m_mod_mul(A.get(), A.get(), B.get(), p_.get(), ctx_.get()), 1);
      // A now holds the product and no longer matches a, so the in-place calls have to come last
      // in the loop body.
      EXPECT_EQ(from_bn(A.get()), prod);
      ASSERT_EQ(BN_GF2m_mod_arr(B.get(), B.get(), arr()), 1);
      EXPECT_EQ(from_bn(B.get()), ref_mod(b, f()));
    }
  }
}

TEST_P(Gf2mFields, InverseAndDivision) {
  Gen g(0x1A7u + static_cast<uint64_t>(degree()));
  const int m = degree();
  for (int i = 0; i < 12; ++i) {
    Poly a = random_poly(g, i % 3 == 0 ? 2 * m : m);
    // Zero has no inverse, so an operand that reduces to it is replaced by x.
    if (ref_mod(a, f()).empty()) a = Poly{0, 1};
    const Poly y = random_poly(g, m);
    SCOPED_TRACE(show(a));
    Bn A = to_bn(a), Y = to_bn(y), r = make();
    if (!few_terms()) {
      EXPECT_EQ(BN_GF2m_mod_inv(r.get(), A.get(), p_.get(), ctx_.get()), 0);
      // The refusal must carry this reason, and the remaining checks are skipped because they need
      // an inverse.
      EXPECT_EQ(bntest::last_reason(), BN_R_INVALID_LENGTH);
      continue;
    }
    ASSERT_EQ(BN_GF2m_mod_inv(r.get(), A.get(), p_.get(), ctx_.get()), 1);
    // The result is checked by multiplying back, so the reference needs no inversion of its own.
    // An inverse modulo f is unique up to reduction, so a product of 1 settles it.
    EXPECT_EQ(ref_mulmod(from_bn(r.get()), a, f()), Poly{1});
    ASSERT_EQ(BN_GF2m_mod_inv_arr(r.get(), A.get(), arr(), ctx_.get()), 1);
    EXPECT_EQ(ref_mulmod(from_bn(r.get()), a, f()), Poly{1});

    ASSERT_EQ(BN_GF2m_mod_div(r.get(), Y.get(), A.get(), p_.get(), ctx_.get()), 1);
    // A quotient r = y / a must satisfy r * a = y modulo f.
    EXPECT_EQ(ref_mulmod(from_bn(r.get()), a, f()), ref_mod(y, f()));
    ASSERT_EQ(BN_GF2m_mod_div_arr(r.get(), Y.get(), A.get(), arr(), ctx_.get()), 1);
    EXPECT_EQ(ref_mulmod(from_bn(r.get()), a, f()), ref_mod(y, f()));
  }
}

TEST_P(Gf2mFields, PowersAndSquareRoots) {
  Gen g(0xE4u + static_cast<uint64_t>(degree()));
  const int m = degree();
  for (int i = 0; i < 6; ++i) {
    const Poly a = random_poly(g, i % 2 == 0 ? m : 2 * m);
    Bn A = to_bn(a), e = make(), r = make();
    SCOPED_TRACE(show(a));
    // The reference squares once for each exponent bit, so larger fields get a one-word exponent
    // and only fields below degree 200 may get a longer one.
    g.fill(e.get(), m < 200 ? 1 + static_cast<int>(g.below(3)) : 1, false);
    const Poly pow = ref_exp(a, e.get(), f());
    ASSERT_EQ(BN_GF2m_mod_exp(r.get(), A.get(), e.get(), p_.get(), ctx_.get()), 1);
    EXPECT_EQ(from_bn(r.get()), pow);
    ASSERT_EQ(BN_GF2m_mod_exp_arr(r.get(), A.get(), e.get(), arr(), ctx_.get()), 1);
    EXPECT_EQ(from_bn(r.get()), pow);
    if (!GetParam().irreducible) {
      // Square roots are only unique in a field; here they need only run.
      EXPECT_EQ(BN_GF2m_mod_sqrt(r.get(), A.get(), p_.get(), ctx_.get()), 1);
      continue;
    }

    ASSERT_EQ(BN_GF2m_mod_sqrt(r.get(), A.get(), p_.get(), ctx_.get()), 1);
    // Squaring is one-to-one in a field of characteristic 2, so each element has exactly one root
    // and squaring the result back is a full check.
    EXPECT_EQ(ref_mulmod(from_bn(r.get()), from_bn(r.get()), f()), ref_mod(a, f()));
    ASSERT_EQ(BN_GF2m_mod_sqrt_arr(r.get(), A.get(), arr(), ctx_.get()), 1);
    EXPECT_EQ(ref_mulmod(from_bn(r.get()), from_bn(r.get()), f()), ref_mod(a, f()));

    // The root of a square is the reduced element itself.
    Bn sq = to_bn(ref_mulmod(a, a, f()));
    ASSERT_EQ(BN_GF2m_mod_sqrt(r.get(), sq.get(), p_.get(), ctx_.get()), 1);
    EXPECT_EQ(from_bn(r.get()), ref_mod(a, f()));
  }
}

TEST_P(Gf2mFields, QuadraticHasARootExactlyWhenTheTraceIsZero) {
  Gen g(0x9DDu + static_cast<uint64_t>(degree()));
  const int m = degree();
  // Counts operands by trace, 0 or 1. For the reducible polynomial it counts solved and refused
  // equations instead. The loop stops early once it has three of the first kind and two of the
  // second.
  int seen[2] = {0, 0};
  for (int i = 0; i < 16 && (seen[0] < 3 || seen[1] < 2); ++i) {
    const Poly a = random_poly(g, i % 4 == 3 ? 2 * m : m);
    if (ref_mod(a, f()).empty()) continue;
    Bn A = to_bn(a), r = make();
    if (!GetParam().irreducible) {
      // Accepted; whatever root it reports must be one.
      if (BN_GF2m_mod_solve_quad(r.get(), A.get(), p_.get(), ctx_.get()) == 1) {
        const Poly z = from_bn(r.get());
        EXPECT_EQ(ref_add(ref_mulmod(z, z, f()), z), ref_mod(a, f()));
        ++seen[0];
      } else {
        // A refusal is allowed here, but only as a missing solution and not as some other failure.
        EXPECT_EQ(bntest::last_reason(), BN_R_NO_SOLUTION);
        ++seen[1];
      }
      continue;
    }
    // Squaring leaves the trace unchanged, so z^2 + z has trace 0 for any z. An operand of trace 1
    // therefore has no root.
    const int tr = ref_trace(a, f());
    ++seen[tr];
    SCOPED_TRACE(show(a) + " trace " + std::to_string(tr));
    // Even rounds use the BIGNUM polynomial and odd rounds the array, so both entry points are
    // covered without solving twice.
    const int ok = i % 2 == 0 ? BN_GF2m_mod_solve_quad(r.get(), A.get(), p_.get(), ctx_.get())
                              : BN_GF2m_mod_solve_quad_arr(r.get(), A.get(), arr(), ctx_.get());
    if (tr == 1) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(bntest::last_reason(), BN_R_NO_SOLUTION);
    } else {
      ASSERT_EQ(ok, 1);
      const Poly z = from_bn(r.get());
      // If z is a root then so is z + 1, and either may be returned, so the equation is checked
      // and not a fixed value.
      EXPECT_EQ(ref_add(ref_mulmod(z, z, f()), z), ref_mod(a, f()));
    }
  }
  // Shows only that some non-zero operand was tried; it does not demand both traces.
  EXPECT_GT(seen[0] + seen[1], 0);
}

// The fixed-width forms the ladder uses on secret elements: the same
// values as the reference, always at the field's width, chained through
// their own fixed-top results, over operands whose words above their top
// hold stale data. An operand wider than the field is refused.
TEST_P(Gf2mFields, FixedWidthFormsAgreeWithReference) {
  Gen g(0xF1Du + static_cast<uint64_t>(degree()));
  const int m = degree();
  // Room for bit m itself in 32-bit words: 6 words for m = 163. For a word-aligned m = 64 it is 3,
  // although reduced elements fit in 2.
  const int nw = m / 32 + 1;
  auto at_width = [nw](const BIGNUM *v) { return v->top == nw && v->neg == 0; };
  // Fixed-top values may have leading zero words.
  auto value = [](const BIGNUM *v) {
    Poly out = from_bn(v);
    trim(out);
    return out;
  };
  // Carries one result through all rounds without normalising it, so each call must accept the
  // fixed-top output of the one before.
  Bn acc = make();
  ASSERT_EQ(BN_one(acc.get()), 1);
  Poly acc_ref{1};
  for (int i = 0; i < 8; ++i) {
    const Poly a = ref_mod(random_poly(g, m), f()), b = ref_mod(random_poly(g, m), f());
    SCOPED_TRACE(show(a) + " * " + show(b));
    Bn A = to_bn(a), B = to_bn(b), r = make();
    // Stale words past the top of a short operand must not be read.
    ASSERT_NE(bn_expand_words(A.get(), nw + 1), nullptr);
    // Fills from the operand's top to one word past the field's width. For a = 0 the top is 0, so
    // all the words are stale, and reading one would spoil the result.
    for (int w = A->top; w < nw + 1; ++w) A->d[w] = 0xA5A5A5A5u;

    ASSERT_EQ(bn_gf2m_mod_mul_fixed_top(r.get(), A.get(), B.get(), arr()), 1);
    EXPECT_TRUE(at_width(r.get()));
    EXPECT_EQ(value(r.get()), ref_mulmod(a, b, f()));
    ASSERT_EQ(bn_gf2m_mod_sqr_fixed_top(r.get(), A.get(), arr()), 1);
    EXPECT_TRUE(at_width(r.get()));
    EXPECT_EQ(value(r.get()), ref_sqrmod(a, f()));
    ASSERT_EQ(bn_gf2m_add_fixed_top(r.get(), A.get(), B.get(), arr()), 1);
    EXPECT_TRUE(at_width(r.get()));
    // No reduction is needed on the reference side, as both operands are already below degree m.
    EXPECT_EQ(value(r.get()), ref_add(a, b));

    // Results over an operand, and fixed-top values as operands.
    ASSERT_EQ(bn_gf2m_mod_mul_fixed_top(acc.get(), acc.get(), B.get(), arr()), 1);
    ASSERT_EQ(bn_gf2m_add_fixed_top(acc.get(), acc.get(), A.get(), arr()), 1);
    ASSERT_EQ(bn_gf2m_mod_sqr_fixed_top(acc.get(), acc.get(), arr()), 1);
    // Mirrors the three calls above in the same order: multiply by b, add a, then square.
    acc_ref = ref_sqrmod(ref_add(ref_mulmod(acc_ref, b, f()), a), f());
    EXPECT_EQ(value(acc.get()), acc_ref);

    if (a.empty()) continue;
    const int inv = bn_gf2m_mod_inv_fixed_top(r.get(), A.get(), arr(), ctx_.get());
    if (!few_terms()) {
      EXPECT_EQ(inv, 0);
      // The six-term refusal is expected here, and its error is dropped so that it does not linger
      // in the queue.
      ERR_clear_error();
      continue;
    }
    ASSERT_EQ(inv, 1);
    EXPECT_TRUE(at_width(r.get()));
    if (GetParam().irreducible) {
      EXPECT_EQ(ref_mulmod(value(r.get()), a, f()), Poly{1});
    }
  }

  Bn zero = make(), wide = make(), r = make();
  // Widening pads with zero words up to the field's width and leaves the value alone, so zero ends
  // up nw words long and still reads as zero.
  ASSERT_EQ(bn_gf2m_widen_fixed_top(zero.get(), arr()), 1);
  EXPECT_TRUE(at_width(zero.get()));
  EXPECT_TRUE(value(zero.get()).empty());
  EXPECT_EQ(bn_gf2m_mod_inv_fixed_top(r.get(), zero.get(), arr(), ctx_.get()), 0);
  // Bit 32 * nw is the first bit of word nw, so the number is one word too wide. For m = 163 that
  // is bit 192, in a seventh word.
  ASSERT_EQ(BN_set_bit(wide.get(), 32 * nw), 1);
  EXPECT_EQ(bn_gf2m_mod_mul_fixed_top(r.get(), wide.get(), acc.get(), arr()), 0);
  EXPECT_EQ(bn_gf2m_mod_sqr_fixed_top(r.get(), wide.get(), arr()), 0);
  EXPECT_EQ(bn_gf2m_add_fixed_top(r.get(), acc.get(), wide.get(), arr()), 0);
  EXPECT_EQ(bn_gf2m_widen_fixed_top(wide.get(), arr()), 0);
  ERR_clear_error();
}

// The fixed-width product splits by the word count alone: every count up
// to the largest field's, over trinomials that need not be irreducible.
TEST(Gf2mFixedWidth, ProductsAtEveryWordCount) {
  Gen g(0x3C7u);
  for (int words = 1; words <= 21; ++words) {
    // Gives m / 32 + 1 equal to words each time: 27 for one word, 59 for two. At 21 words 667 is
    // capped at 661, the largest degree accepted, which still needs 21.
    const int m = std::min(32 * words - 5, 661);
    const std::vector<int> arr = {m, 3, 0, -1};
    Poly f(static_cast<size_t>(m) + 1, 0);
    f[0] = f[3] = f[static_cast<size_t>(m)] = 1;
    for (int i = 0; i < 3; ++i) {
      const Poly a = ref_mod(random_poly(g, m), f), b = ref_mod(random_poly(g, m), f);
      SCOPED_TRACE(std::to_string(words) + " words: " + show(a) + " * " + show(b));
      Bn A = to_bn(a), B = to_bn(b), r = make();
      ASSERT_EQ(bn_gf2m_mod_mul_fixed_top(r.get(), A.get(), B.get(), arr.data()), 1);
      Poly got = from_bn(r.get());
      // The fixed-width result may keep high zero words, which would make the vectors differ in
      // length.
      trim(got);
      EXPECT_EQ(got, ref_mulmod(a, b, f));
    }
  }
}

// A six-term polynomial: the forms over a word array accept it, reduction
// by a BIGNUM polynomial (and so inversion and division) refuses it.
Field six_terms() {
  // Marked as not irreducible, so the tests ask only for what holds without a field. Its seven
  // array entries make few_terms() false.
  Field fl{"six terms", {67, 40, 5, 2, 1, 0, -1}, {}, false};
  fl.f.assign(68, 0);
  for (int e : {67, 40, 5, 2, 1, 0}) fl.f[static_cast<size_t>(e)] = 1;
  return fl;
}

std::vector<Field> all_fields() {
  std::vector<Field> v = load_fields();
  v.push_back(six_terms());
  return v;
}

INSTANTIATE_TEST_SUITE_P(Polynomials, Gf2mFields, ::testing::ValuesIn(all_fields()),
                         [](const ::testing::TestParamInfo<Field> &info) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and needs them unique, so a name such as B-571 cannot serve. {163, 7,
                           // 6, 3, 0, -1} becomes f163_4; two fields sharing degree and term count
                           // would clash.
                           std::string n = "f" + std::to_string(info.param.arr[0]) + "_" +
                                           std::to_string(info.param.arr.size() - 2);
                           return n;
                         });

TEST(Gf2mFieldList, CurveFieldsAreRead) {
  bool seen = false;
  // Guards against a vector file that loads without its curve fields, which would leave the
  // parameterised tests passing on little. Six entries are five terms and the terminator.
  for (const auto &fl : load_fields()) seen |= fl.name == "B-571" && fl.arr.size() == 6;
  EXPECT_TRUE(seen);
}

// ---- conversions ----

TEST(Gf2mArrays, PolynomialToArray) {
  struct Case {
    std::vector<int> bits;  // set bits of the polynomial
    // The returned count includes the -1, so five terms give 6. A result of 0 means the polynomial
    // was refused: zero, without a constant term, or of degree above 661.
    int expect;
    std::vector<int> arr;   // expected entries, when expect is not 0
  } cases[] = {
      {{163, 7, 6, 3, 0}, 6, {163, 7, 6, 3, 0, -1}},
      {{163, 7, 6, 3}, 0, {}},   // even
      {{}, 0, {}},                // zero
      {{662, 0}, 0, {}},
      {{661, 0}, 3, {661, 0, -1}},
      {{0}, 2, {0, -1}},
      {{64, 32, 31, 0}, 5, {64, 32, 31, 0, -1}},
  };
  for (const auto &c : cases) {
    Bn a = make();
    for (int b : c.bits) ASSERT_EQ(BN_set_bit(a.get(), b), 1);
    int arr[8];
    EXPECT_EQ(BN_GF2m_poly2arr(a.get(), arr, 8), c.expect) << c.bits.size();
    for (size_t i = 0; i < c.arr.size(); ++i) EXPECT_EQ(arr[i], c.arr[i]);
    if (c.expect != 0) {
      Bn back = make();
      // Converting back must restore the number exactly, which also shows that the terminator was
      // written.
      ASSERT_EQ(BN_GF2m_arr2poly(arr, back.get()), 1);
      EXPECT_EQ(BN_cmp(back.get(), a.get()), 0);
    }
  }
}

TEST(Gf2mArrays, ShortArrayIsNotOverrunAndReportsTheNeed) {
  Bn a = make();
  for (int b : {163, 7, 6, 3, 0}) BN_set_bit(a.get(), b);
  // The filler is not a possible entry, so a write beyond the stated capacity of 3 would show up
  // in arr[3].
  int arr[5] = {-7, -7, -7, -7, -7};
  EXPECT_EQ(BN_GF2m_poly2arr(a.get(), arr, 3), 6);
  EXPECT_EQ(arr[0], 163);
  EXPECT_EQ(arr[2], 6);
  EXPECT_EQ(arr[3], -7);
  // With no array and no capacity the call serves as a size query, returning the entries needed.
  EXPECT_EQ(BN_GF2m_poly2arr(a.get(), nullptr, 0), 6);
}

// ---- documented special values and failures ----

class Gf2mEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_.reset(BN_CTX_new());
    ERR_clear_error();
  }
  Ctx ctx_;
};

TEST_F(Gf2mEdges, SpecialValues) {
  const int b163[] = {163, 7, 6, 3, 0, -1};
  Bn p = make(), a = make(), r = make(), e = make();
  ASSERT_EQ(BN_GF2m_arr2poly(b163, p.get()), 1);
  // Bits 300 and 170 lie above degree 163, so the operand is unreduced. That is how the exponent 1
  // check can tell an untouched copy from a reduced one.
  for (int b : {300, 170, 5}) BN_set_bit(a.get(), b);

  // The constant polynomial 1 divides everything, so any operand reduces to zero.
  const int one[] = {0, -1};
  ASSERT_EQ(BN_GF2m_mod_arr(r.get(), a.get(), one), 1);
  EXPECT_TRUE(BN_is_zero(r.get()));

  // Exponent 1 hands back the operand as it is, exponent 0 gives 1.
  BN_one(e.get());
  ASSERT_EQ(BN_GF2m_mod_exp(r.get(), a.get(), e.get(), p.get(), ctx_.get()), 1);
  EXPECT_EQ(BN_cmp(r.get(), a.get()), 0);
  BN_zero(e.get());
  ASSERT_EQ(BN_GF2m_mod_exp(r.get(), a.get(), e.get(), p.get(), ctx_.get()), 1);
  EXPECT_TRUE(BN_is_one(r.get()));

  BN_one(a.get());
  ASSERT_EQ(BN_GF2m_mod_inv(r.get(), a.get(), p.get(), ctx_.get()), 1);
  EXPECT_TRUE(BN_is_one(r.get()));

  BN_zero(a.get());
  // Zero has no inverse, yet z^2 + z = 0 has the root 0, so the same operand fails here and
  // succeeds in the solver below.
  EXPECT_EQ(BN_GF2m_mod_inv(r.get(), a.get(), p.get(), ctx_.get()), 0);
  ASSERT_EQ(BN_GF2m_mod_solve_quad(r.get(), a.get(), p.get(), ctx_.get()), 1);
  EXPECT_TRUE(BN_is_zero(r.get()));
  // A multiple of p is zero in the field as well.
  ASSERT_EQ(BN_GF2m_mod_solve_quad(r.get(), p.get(), p.get(), ctx_.get()), 1);
  EXPECT_TRUE(BN_is_zero(r.get()));
  EXPECT_EQ(BN_GF2m_mod_inv(r.get(), p.get(), p.get(), ctx_.get()), 0);
}

TEST_F(Gf2mEdges, InversionRefusesTinyAndReduciblePolynomials) {
  Bn a = make(), r = make(), p = make();
  BN_one(a.get());
  // The polynomials 0 and 1 define no field, so even the operand 1 must be refused.
  for (BN_ULONG w : {0u, 1u}) {
    BN_set_word(p.get(), w);
    EXPECT_EQ(BN_GF2m_mod_inv(r.get(), a.get(), p.get(), ctx_.get()), 0) << w;
  }
  // x^2 + 1 = (x + 1)^2: x + 1 has no inverse.
  BN_set_word(p.get(), 5);
  BN_set_word(a.get(), 3);
  EXPECT_EQ(BN_GF2m_mod_inv(r.get(), a.get(), p.get(), ctx_.get()), 0);
  // x^40 + 1 = (x^5 + 1)^8: a divisor spread over two words.
  BN_zero(p.get());
  BN_set_bit(p.get(), 40);
  BN_set_bit(p.get(), 0);
  BN_set_word(a.get(), 0x21);
  EXPECT_EQ(BN_GF2m_mod_inv(r.get(), a.get(), p.get(), ctx_.get()), 0);
}

TEST_F(Gf2mEdges, InvalidPolynomialsAreRecordedAgainstTheCaller) {
  Bn even = make(), big = make(), a = make(), r = make();
  // Binary 10010 is x^4 + x, which has no constant term.
  BN_set_word(even.get(), 0x12);
  // One above the largest accepted degree, with a constant term, so the degree alone is at fault.
  BN_set_bit(big.get(), 662);
  BN_set_bit(big.get(), 0);
  BN_set_word(a.get(), 7);
  BIGNUM *A = a.get(), *R = r.get();
  BN_CTX *c = ctx_.get();
  // One signature for all the calls. Lambdas without captures convert to it and adapt the
  // functions whose parameters differ.
  struct Call {
    const char *func;
    int (*run)(BIGNUM *, const BIGNUM *, const BIGNUM *, BN_CTX *);
  } calls[] = {
      {"BN_GF2m_mod", [](BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *) {
         return BN_GF2m_mod(r, a, p);
       }},
      {"BN_GF2m_mod_mul", [](BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *c) {
         return BN_GF2m_mod_mul(r, a, a, p, c);
       }},
      {"BN_GF2m_mod_sqr", BN_GF2m_mod_sqr},
      {"BN_GF2m_mod_exp", [](BIGNUM *r, const BIGNUM *a, const BIGNUM *p, BN_CTX *c) {
         return BN_GF2m_mod_exp(r, a, a, p, c);
       }},
      {"BN_GF2m_mod_sqrt", BN_GF2m_mod_sqrt},
      {"BN_GF2m_mod_solve_quad", BN_GF2m_mod_solve_quad},
  };
  const BIGNUM *invalid[] = {even.get(), big.get()};
  for (const BIGNUM *p : invalid) {
    for (const auto &call : calls) {
      EXPECT_EQ(call.run(R, A, p, c), 0) << call.func;
      // Draining after each call keeps the counts separate. Exactly one record is expected, naming
      // the public function that was called and not a helper beneath it.
      const auto errs = qtest::drain_errors();
      ASSERT_EQ(errs.size(), 1u) << call.func;
      EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_BN);
      EXPECT_EQ(ERR_GET_REASON(errs[0].code), BN_R_INVALID_LENGTH);
      EXPECT_EQ(errs[0].func, call.func);
      EXPECT_EQ(errs[0].file, "crypto/bn/bn_gf2m");
    }
  }
}

TEST_F(Gf2mEdges, GeneratorFailureFailsTheInversion) {
  const int b163[] = {163, 7, 6, 3, 0, -1};
  Bn a = make(), r = make();
  BN_set_word(a.get(), 0x1234567);
  qtest::FixedRand fixed;
  qtest::fixed_rand::fail_call(1);
  EXPECT_EQ(BN_GF2m_mod_inv_arr(r.get(), a.get(), b163, ctx_.get()), 0);
  qtest::fixed_rand::fail_call(0);
  // The same operand inverts once the forced failure is switched off, so the failure above comes
  // from the generator and not from the input.
  EXPECT_EQ(BN_GF2m_mod_inv_arr(r.get(), a.get(), b163, ctx_.get()), 1);
}

// In even degree each attempt succeeds when the trace of its random rho is
// 1; a generator stuck on a rho of trace 0 exhausts the attempts.
TEST_F(Gf2mEdges, EvenDegreeSolverGivesUpOnAStuckGenerator) {
  const Poly f = {1, 1, 0, 1, 1, 0, 0, 0, 1};  // x^8 + x^4 + x^3 + x + 1
  const int arr[] = {8, 4, 3, 1, 0, -1};
  int stuck = -1;
  // Each b is one whole element of this degree 8 field, bit i being the coefficient of x^i. The
  // search stops at the first one of trace 0.
  for (int b = 0x80; b <= 0xFF && stuck < 0; ++b) {
    Poly rho(8);
    for (int i = 0; i < 8; ++i) rho[static_cast<size_t>(i)] = (b >> i) & 1;
    if (ref_trace(rho, f) == 0) stuck = b;
  }
  ASSERT_GE(stuck, 0);
  Bn a = bntest::word(0x1D), r = make();  // x^4 + x^3 + x^2 + 1, of trace 0
  // Trace 0 means a root exists, so the failure below can only come from running out of attempts
  // and not from a missing solution.
  ASSERT_EQ(ref_trace(from_bn(a.get()), f), 0);
  qtest::FixedRand fixed;
  qtest::fixed_rand::set_constant(stuck);
  EXPECT_EQ(BN_GF2m_mod_solve_quad_arr(r.get(), a.get(), arr, ctx_.get()), 0);
  EXPECT_EQ(bntest::last_reason(), BN_R_TOO_MANY_ITERATIONS);
  // Lifts the constant, and the same equation is then solved.
  qtest::fixed_rand::set_constant(-1);
  ASSERT_EQ(BN_GF2m_mod_solve_quad_arr(r.get(), a.get(), arr, ctx_.get()), 1);
  const Poly z = from_bn(r.get());
  EXPECT_EQ(ref_add(ref_mulmod(z, z, f), z), from_bn(a.get()));
}

}  // namespace
