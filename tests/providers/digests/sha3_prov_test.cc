// The sponge rows: output lengths of SHAKE and KECCAK-KMAC, squeezing,
// and what a finished sponge does with more input.
#include <gtest/gtest.h>

#include <cstdint>

#include "include/korvane/proverr.h"
#include "prov_digest.h"
#include "tests/support/digest_feed.h"

namespace {

using namespace pdtest;

const KRVN_DISPATCH *impl(const char *name) { return find_row(krvn_default_digest_algs, name)->implementation; }

KRVN_PARAM xoflen(size_t *v) { return size_param(KRVN_DIGEST_PARAM_XOFLEN, v); }

std::string shake_hex(const char *name, const Bytes &m, size_t n) {
  Ctx c(impl(name));
  size_t len = n;
  KRVN_PARAM p[] = {xoflen(&len), KRVN_PARAM_construct_end()};
  EXPECT_EQ(c.init(p), 1);
  c.update(m);
  return c.finish(n);
}

TEST(ProvSponge, ShakeNeedsALength) {
  for (const char *name : {"SHAKE-128", "SHAKE256"}) {
    Ctx c(impl(name));
    ASSERT_EQ(c.init(), 1);
    c.update("abc", 3);
    unsigned char out[32];
    size_t outl = 0;
    ERR_clear_error();
    EXPECT_EQ(c.final(out, &outl, sizeof out), 0) << name;
    EXPECT_EQ(last_reason(), PROV_R_INVALID_DIGEST_LENGTH);
    // Unset reads as all bits set, under both names.
    size_t xl = 0, sz = 0;
    KRVN_PARAM get[] = {xoflen(&xl), size_param(KRVN_DIGEST_PARAM_SIZE, &sz), KRVN_PARAM_construct_end()};
    ASSERT_EQ(c.get_params(get), 1);
    EXPECT_EQ(xl, SIZE_MAX);
    EXPECT_EQ(sz, SIZE_MAX);
    // Given afterwards, the same sponge finishes.
    size_t n = 32;
    KRVN_PARAM p[] = {xoflen(&n), KRVN_PARAM_construct_end()};
    ASSERT_EQ(c.set_params(p), 1);
    EXPECT_EQ(c.finish(32), shake_hex(name, {'a', 'b', 'c'}, 32));
  }
}

TEST(ProvSponge, SqueezedPiecesAreOneStream) {
  const Bytes m = qtest::pseudo_random(500, 9);
  for (const char *name : {"SHAKE-128", "SHAKE-256"}) {
    Ctx c(impl(name));
    ASSERT_EQ(c.init(), 1);
    c.update(m);
    Bytes out(20);
    size_t outl = 0;
    ASSERT_EQ(c.squeeze(out.data(), &outl, 10), 1);
    EXPECT_EQ(outl, 10u);
    ASSERT_EQ(c.squeeze(out.data() + 10, &outl, 0), 1);
    EXPECT_EQ(outl, 0u);
    ASSERT_EQ(c.squeeze(out.data() + 10, &outl, 10), 1);
    EXPECT_EQ(qtest::hex(out.data(), 20), shake_hex(name, m, 20)) << name;
    // Squeezing on past a block border stays the same stream.
    Bytes more(400);
    ASSERT_EQ(c.squeeze(more.data(), &outl, more.size()), 1);
    EXPECT_EQ(qtest::hex(out.data(), 20) + qtest::hex(more.data(), more.size()), shake_hex(name, m, 420));
    // Squeezing ended the input and the final.
    EXPECT_EQ(c.update("x", 1), 1);
    size_t n = 8;
    KRVN_PARAM p[] = {xoflen(&n), KRVN_PARAM_construct_end()};
    ASSERT_EQ(c.set_params(p), 1);
    EXPECT_EQ(c.finish(8), "final failed");
  }
  for (const char *name : {"KECCAK-KMAC-128", "KECCAK-KMAC-256"}) {
    Ctx c(impl(name));
    ASSERT_EQ(c.init(), 1);
    unsigned char out[10];
    size_t outl = 0;
    EXPECT_EQ(c.squeeze(out, &outl, sizeof out), 0) << name;
  }
}

// "xoflen" wins over "size"; either alone sets the length, which then
// survives later inits; KECCAK-KMAC starts at twice its level.
TEST(ProvSponge, OutputLengthParameters) {
  const Bytes abc = {'a', 'b', 'c'};
  size_t sixty_four = 64, forty = 40;
  KRVN_PARAM by_size[] = {size_param(KRVN_DIGEST_PARAM_SIZE, &sixty_four), KRVN_PARAM_construct_end()};
  KRVN_PARAM both[] = {size_param(KRVN_DIGEST_PARAM_SIZE, &sixty_four), xoflen(&forty), KRVN_PARAM_construct_end()};
  Ctx c(impl("SHAKE-256"));
  ASSERT_EQ(c.init(by_size), 1);
  c.update(abc);
  EXPECT_EQ(c.finish(64), shake_hex("SHAKE-256", abc, 64));
  ASSERT_EQ(c.init(both), 1);
  c.update(abc);
  EXPECT_EQ(c.finish(64), shake_hex("SHAKE-256", abc, 40));
  ASSERT_EQ(c.init(), 1);
  c.update(abc);
  EXPECT_EQ(c.finish(64), shake_hex("SHAKE-256", abc, 40)) << "the length survives init";
  // A buffer shorter than the length is refused, size 0 only tells it.
  ASSERT_EQ(c.init(), 1);
  unsigned char out[40];
  size_t outl = 0;
  EXPECT_EQ(c.final(out, &outl, 39), 0);
  EXPECT_EQ(c.final(out, &outl, 0), 1);
  EXPECT_EQ(outl, 40u);
  // A length of 0 gives nothing.
  size_t zero = 0;
  KRVN_PARAM none[] = {xoflen(&zero), KRVN_PARAM_construct_end()};
  ASSERT_EQ(c.init(none), 1);
  EXPECT_EQ(c.finish(16), "");

  const struct {
    const char *name;
    size_t size;
  } kmac[] = {{"KECCAK-KMAC-128", 32}, {"KECCAK-KMAC256", 64}};
  for (auto &k : kmac) {
    Ctx m(impl(k.name));
    ASSERT_EQ(m.init(), 1);
    size_t xl = 0;
    KRVN_PARAM get[] = {xoflen(&xl), KRVN_PARAM_construct_end()};
    ASSERT_EQ(m.get_params(get), 1);
    EXPECT_EQ(xl, k.size) << k.name;
    EXPECT_EQ(m.finish(k.size).size(), 2 * k.size);
    ASSERT_EQ(m.init(by_size), 1);
    EXPECT_EQ(m.finish(64).size(), 128u) << k.name;
  }
}

TEST(ProvSponge, UnreadableOrOversizedLengthIsRefused) {
  Ctx c(impl("SHAKE-128"));
  expect_text_number_refused([&](const KRVN_PARAM *p) { return c.init(p); }, KRVN_DIGEST_PARAM_XOFLEN);
  expect_text_number_refused([&](const KRVN_PARAM *p) { return c.set_params(p); }, KRVN_DIGEST_PARAM_SIZE);
  if (sizeof(size_t) > 4) {
    // The context holds 32 bits: a longer length would be cut, not kept.
    size_t huge = size_t{UINT32_MAX} + 33;
    KRVN_PARAM p[] = {xoflen(&huge), KRVN_PARAM_construct_end()};
    ERR_clear_error();
    EXPECT_EQ(c.set_params(p), 0);
    EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_GET_PARAMETER);
  }
  EXPECT_EQ(fn<KRVN_FUNC_digest_set_ctx_params_fn>(impl("SHAKE-128"), KRVN_FUNC_DIGEST_SET_CTX_PARAMS)(nullptr, nullptr), 0);
  auto settable = fn<KRVN_FUNC_digest_settable_ctx_params_fn>(impl("SHAKE-128"), KRVN_FUNC_DIGEST_SETTABLE_CTX_PARAMS);
  EXPECT_STREQ(settable(nullptr, nullptr)[0].key, "xoflen");
  EXPECT_STREQ(settable(nullptr, nullptr)[1].key, "size");
  EXPECT_EQ(settable(nullptr, nullptr)[2].key, nullptr);
}

// A finished fixed-size sponge takes no more input; init starts it afresh.
TEST(ProvSponge, InputAfterFinalIsNotTaken) {
  const Bytes m = qtest::pseudo_random(300, 10);
  Ctx c(impl("SHA3-256"));
  ASSERT_EQ(c.init(), 1);
  c.update(m.data(), 7);
  const std::string first = c.finish(32);
  EXPECT_EQ(c.update(m), 1);
  EXPECT_EQ(c.finish(32), "final failed");
  ASSERT_EQ(c.init(), 1);
  c.update(m.data(), 7);
  EXPECT_EQ(c.finish(32), first);
}

}  // namespace
