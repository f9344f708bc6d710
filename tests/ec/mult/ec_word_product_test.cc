// The straight-line Montgomery products and squares on 32-bit words
// (crypto/bn/bn_mont_words.h), on every build: each form (inline and laid
// out, product and square, the P-256 and P-384 primes' own reductions and
// the run-time entry) against the word-row routine word for word and
// against a·b/R mod p formed by division, over the moduli of the prime
// curves' fields and orders at the counts served. Operands sit at the
// modulus' edges, at word edges, in alternating and all-ones words, and at
// random; the pairs whose value before the final subtraction is at or above
// p, and at or above R, are shown to occur.
#include <cstring>

#include "include/internal/bn_modular.h"
#include "include/internal/bn_mont_words.h"
#include "mult_support.h"

namespace {

using namespace ectest;
namespace mw = krvn::bn::mont_words;

struct MontFree {
  void operator()(BN_MONT_CTX *m) const { BN_MONT_CTX_free(m); }
};

template <int N>
struct Words {
  uint32_t v[N];
  bool operator==(const Words &o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};

template <int N>
Words<N> words_of(const BIGNUM *a) {
  Words<N> w{};
  for (int i = 0; i < N && i < bn_get_top(a); ++i) w.v[i] = static_cast<uint32_t>(bn_get_words(a)[i]);
  return w;
}

template <int N>
std::string show(const Words<N> &w) {
  std::string s;
  char buf[12];
  for (int i = N - 1; i >= 0; --i) {
    std::snprintf(buf, sizeof buf, "%08X", w.v[i]);
    s += buf;
  }
  return s;
}

// The operands for p of N words: the field edges, 2^(bits - 1) and the top
// bit's neighbours, 2^(32 i) and 2^(32 i) - 1, one word of all ones at each
// place, the alternating words 0xAAAAAAAA and 0x55555555, all ones below
// 2^(32 N), each reduced below p, and some at random.
template <int N>
std::vector<Bn> operands(const BIGNUM *p, BN_CTX *ctx) {
  std::vector<Bn> ops = field_operands(p);
  auto reduced = [&](Bn v) {
    BN_nnmod(v.get(), v.get(), p, ctx);
    ops.push_back(std::move(v));
  };
  Bn top = word(1);
  BN_lshift(top.get(), top.get(), BN_num_bits(p) - 1);
  reduced(Bn(BN_dup(top.get())));
  BN_sub_word(top.get(), 1);
  reduced(std::move(top));
  for (int i = 1; i < N; ++i) {
    Bn edge = word(1);
    BN_lshift(edge.get(), edge.get(), 32 * i);
    reduced(Bn(BN_dup(edge.get())));
    BN_sub_word(edge.get(), 1);
    reduced(std::move(edge));
  }
  for (int i = 0; i < N; ++i) {
    Bn w = word(0xffffffffu);
    BN_lshift(w.get(), w.get(), 32 * i);
    reduced(std::move(w));
  }
  for (const char *pattern : {"AAAAAAAA", "55555555", "FFFFFFFF"}) {
    std::string h;
    for (int i = 0; i < N; ++i) h += pattern;
    reduced(hex(h));
  }
  for (int i = 0; i < 16; ++i) ops.push_back(random_below(p));
  return ops;
}

// Every form that serves p (the sparse ones only on their prime) on a, b.
template <int N>
std::vector<std::pair<const char *, Words<N>>> forms(const Words<N> &a, const Words<N> &b, const Words<N> &p,
                                                     uint32_t n0) {
  std::vector<std::pair<const char *, Words<N>>> out;
  uint32_t s[mw::kScratch<N>];
  Words<N> r;
  const bool square = a == b;
  const Words<N> &b_or_a = square ? a : b;  // one array for the squares
  mw::mul<N>(r.v, a.v, b.v, p.v, n0, s);
  out.emplace_back("inline product", r);
  mw::mont_mul<N>(r.v, a.v, b.v, p.v, n0, s);
  out.emplace_back("laid-out product", r);
  mw::mont_any(r.v, a.v, b_or_a.v, p.v, n0, N);
  out.emplace_back("run-time entry", r);
  mw::mont_at<N>(r.v, a.v, b_or_a.v, p.v, n0, mw::reduction_of(p.v, N), s);
  out.emplace_back("chosen form", r);
  if (square) {
    mw::sqr<N>(r.v, a.v, p.v, n0, s);
    out.emplace_back("inline square", r);
    mw::mont_sqr<N>(r.v, a.v, p.v, n0, s);
    out.emplace_back("laid-out square", r);
  }
  // A sparse prime's own forms, on that prime only.
  auto sparse = [&]<class P>(P) {
    if constexpr (P::kWords == N) {
      if (!mw::is<P>(p.v)) return;
      mw::mul_sparse<P>(r.v, a.v, b.v, s);
      out.emplace_back("sparse product", r);
      mw::sparse_mul<P>(r.v, a.v, b.v, s);
      out.emplace_back("laid-out sparse product", r);
      if (square) {
        mw::sqr_sparse<P>(r.v, a.v, s);
        out.emplace_back("sparse square", r);
        mw::sparse_sqr<P>(r.v, a.v, s);
        out.emplace_back("laid-out sparse square", r);
      }
    }
  };
  sparse(mw::P256{});
  sparse(mw::P384{});
  return out;
}

// Each form on every pair of operands for the modulus p of N words, and in
// place (r the operand).
template <int N>
void check_modulus(const BIGNUM *p) {
  ASSERT_EQ(bn_get_top(p), N);
  Ctx ctx(BN_CTX_new());
  std::unique_ptr<BN_MONT_CTX, MontFree> mont(BN_MONT_CTX_new());
  ASSERT_TRUE(BN_MONT_CTX_set(mont.get(), p, ctx.get()));
  const Words<N> wp = words_of<N>(p);
  const uint32_t n0 = static_cast<uint32_t>(mont->nprime[0]);
  // R^-1 mod p for the reference by division.
  Bn rinv = word(1), want = bn(), t = bn();
  BN_lshift(rinv.get(), rinv.get(), 32 * N);
  ASSERT_NE(BN_mod_inverse(rinv.get(), rinv.get(), p, ctx.get()), nullptr);
  Bn radix = word(1);
  BN_lshift(radix.get(), radix.get(), 32 * N);

  const std::vector<Bn> ops = operands<N>(p, ctx.get());
  int above_p = 0, above_r = 0;
  for (const Bn &x : ops) {
    for (const Bn &y : ops) {
      const Words<N> a = words_of<N>(x.get());
      const Words<N> b = &x == &y ? a : words_of<N>(y.get());
      Words<N> rows;
      ASSERT_TRUE(bn_mul_mont_int(reinterpret_cast<BN_ULONG *>(rows.v), reinterpret_cast<const BN_ULONG *>(a.v),
                                  reinterpret_cast<const BN_ULONG *>(b.v), reinterpret_cast<const BN_ULONG *>(wp.v),
                                  mont->nprime, N));
      ASSERT_TRUE(BN_mod_mul(t.get(), x.get(), y.get(), p, ctx.get()));
      ASSERT_TRUE(BN_mod_mul(want.get(), t.get(), rinv.get(), p, ctx.get()));
      const Words<N> by_division = words_of<N>(want.get());
      EXPECT_EQ(show(rows), show(by_division)) << to_hex(x.get()) << " " << to_hex(y.get());
      for (const auto &[name, r] : forms<N>(a, b, wp, n0))
        EXPECT_EQ(show(r), show(rows)) << name << ": " << to_hex(x.get()) << " " << to_hex(y.get());
      const Bn before = montgomery_before_subtraction(x.get(), y.get(), p, 32 * N, ctx.get());
      above_p += BN_cmp(before.get(), p) >= 0;
      above_r += BN_cmp(before.get(), radix.get()) >= 0;
    }
  }
  EXPECT_GT(above_p, 0);
  // At or above R too where p is close to R (a top word of all ones: the
  // NIST primes and orders, secp256k1's); the brainpool ones stay below.
  if (wp.v[N - 1] == 0xffffffffu) {
    EXPECT_GT(above_r, 0);
  }

  // r may be an operand.
  const Words<N> a = words_of<N>(ops.back().get()), b = words_of<N>(ops[ops.size() - 2].get());
  const Words<N> want_ab = forms<N>(a, b, wp, n0).front().second, want_aa = forms<N>(a, a, wp, n0).front().second;
  uint32_t s[mw::kScratch<N>];
  Words<N> r = a;
  mw::mont_mul<N>(r.v, r.v, b.v, wp.v, n0, s);
  EXPECT_EQ(show(r), show(want_ab));
  r = b;
  mw::mont_mul<N>(r.v, a.v, r.v, wp.v, n0, s);
  EXPECT_EQ(show(r), show(want_ab));
  r = a;
  mw::mont_sqr<N>(r.v, r.v, wp.v, n0, s);
  EXPECT_EQ(show(r), show(want_aa));
  r = a;
  ASSERT_TRUE(mw::mont_any(r.v, r.v, r.v, wp.v, n0, N));
  EXPECT_EQ(show(r), show(want_aa));
}

// The prime field and the order of a named curve.
std::pair<Bn, Bn> prime_and_order(const char *name) {
  Ctx ctx(BN_CTX_new());
  Group g(EC_GROUP_new_by_curve_name(OBJ_sn2nid(name)));
  EXPECT_NE(g.get(), nullptr) << name;
  Bn p = bn();
  EXPECT_TRUE(EC_GROUP_get_curve(g.get(), p.get(), nullptr, nullptr, ctx.get()));
  return {std::move(p), Bn(BN_dup(EC_GROUP_get0_order(g.get())))};
}

template <int N>
void check_curves(std::initializer_list<const char *> names) {
  for (const char *name : names) {
    auto [p, n] = prime_and_order(name);
    {
      SCOPED_TRACE(std::string(name) + " prime");
      check_modulus<N>(p.get());
    }
    SCOPED_TRACE(std::string(name) + " order");
    check_modulus<N>(n.get());
  }
}

TEST(MontWords, EightWordsMatchTheRowsAndDivision) {
  check_curves<8>({"prime256v1", "secp256k1", "brainpoolP256r1"});
}

TEST(MontWords, TwelveWordsMatchTheRowsAndDivision) { check_curves<12>({"secp384r1", "brainpoolP384r1"}); }

TEST(MontWords, SixAndSevenWordsMatchTheRowsAndDivision) {
  check_curves<6>({"prime192v1"});
  check_curves<7>({"secp224r1"});
}

// The sparse primes' words come from their digits; they must be the
// curves' own, and only they take their reductions.
TEST(MontWords, SparsePrimesAreTheCurvePrimes) {
  const Bn p256 = prime_and_order("prime256v1").first, p384 = prime_and_order("secp384r1").first;
  const Words<8> w256 = words_of<8>(p256.get());
  const Words<12> w384 = words_of<12>(p384.get());
  EXPECT_TRUE(mw::is<mw::P256>(w256.v));
  EXPECT_TRUE(mw::is<mw::P384>(w384.v));
  EXPECT_EQ(mw::reduction_of(w256.v, 8), mw::Reduction::kP256);
  EXPECT_EQ(mw::reduction_of(w384.v, 12), mw::Reduction::kP384);
  const Words<8> k1 = words_of<8>(prime_and_order("secp256k1").first.get());
  EXPECT_EQ(mw::reduction_of(k1.v, 8), mw::Reduction::kGeneric);
  Words<12> off = w384;
  off.v[11] ^= 1;
  EXPECT_EQ(mw::reduction_of(off.v, 12), mw::Reduction::kGeneric);
}

TEST(MontWords, OtherCountsAreRefused) {
  uint32_t r[9] = {}, a[9] = {1}, p[9] = {0xffffffffu};
  for (int n : {4, 5, 9}) EXPECT_FALSE(mw::mont_any(r, a, a, p, 1, n)) << n;
  EXPECT_EQ(r[0], 0u);
}

}  // namespace
