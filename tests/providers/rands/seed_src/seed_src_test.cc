// The seed source and the platform entropy source beneath it, over the
// timer.device stand-in with its entropy unit failing in each of its ways.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/task_registry.h"
#include "frame/task_entries.h"
#include "include/internal/evp_rand.h"
#include "include/internal/rand_pool.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/provider.h"
#include "platform/common/fault.h"
#include "platform/common/local_clock.h"
#include "platform/exec/exec_control.h"
#include "platform/timer/timer.h"
#include "tests/support/err_records.h"

namespace {

// The low byte of the stand-in's fixed E-clock count.
constexpr unsigned char kFixedJitter = 0x89;

// Holds the settings that outlive a test: faults, timer modes, the clock and the error queue.
// SetUp starts from known values, and TearDown puts them back even when an assertion has ended the
// test early.
class SeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qx_fault_disarm();
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    qx_timer_set_waits(0);
    // The read counts are compared exactly in the tests, so counting starts after the task's own
    // set-up.
    qx_timer_clear_counts();
    ERR_clear_error();
  }
  void TearDown() override {
    frame_task_cleanup(nullptr);
    qx_timer_set_waits(1);
    qx_timer_set_entropy_mode(QX_ENTROPY_NORMAL);
    qx_timer_set_fixed_eclock(0);
    qx_clock_thaw();
    qx_fault_set("timer.OpenDevice(0)", 0);
    qx_fault_disarm();
    ERR_clear_error();
  }
};

// An entropy unit mode with the work it must cause: reads of the unit, reads of the E-clock, and
// the bytes that end up in the pool.
struct AcquireCase {
  QxEntropyMode mode;
  long unit_reads, eclock_reads;
  size_t len;
};

class AcquireTest : public SeedTest, public ::testing::WithParamInterface<AcquireCase> {};

// A 256-bit goal: 32 bytes from a working unit; the jitter source makes up
// what the unit does not give, at four bytes for every eight bits missing.
TEST_P(AcquireTest, UnitFirstThenJitter) {
  const AcquireCase &c = GetParam();
  qx_timer_set_entropy_mode(c.mode);
  // The goal is in bits and the limit in bytes. 12288 bytes leave ample room for the longest case,
  // where 256 bits cost 128 jitter bytes.
  RAND_POOL *pool = krvn_rand_pool_new(256, 1, 0, 12288);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(krvn_pool_acquire_entropy(pool), 256u);
  EXPECT_EQ(krvn_rand_pool_length(pool), c.len);
  EXPECT_EQ(qx_timer_entropy_reads(), c.unit_reads);
  EXPECT_EQ(qx_timer_eclock_reads(), c.eclock_reads);
  krvn_rand_pool_free(pool);
  // Falling back to the jitter source is no error: even a failing or absent unit must leave the
  // queue empty.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Each jitter byte costs one E-clock read. With no unit bytes, 256 missing bits make 32 groups of
// 4, so 128 reads and 128 bytes. In the short mode the unit gives 31 bytes, or 248 bits; the
// missing 8 bits add 4 bytes for a length of 35, and the 9 unit reads are 5 with data and 4 empty.
// A failed read is not tried again, hence 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, AcquireTest,
    ::testing::Values(AcquireCase{QX_ENTROPY_NORMAL, 1, 0, 32},
                      // 16 + 8 + 4 + 2 + 1 bytes, then empty answers until the
                      // bound; the last 8 bits come from 4 jitter bytes.
                      AcquireCase{QX_ENTROPY_SHORT, 9, 4, 35},
                      AcquireCase{QX_ENTROPY_FAIL, 1, 128, 128},
                      AcquireCase{QX_ENTROPY_ZERO, 4, 128, 128},  // empty answers end
                      AcquireCase{QX_ENTROPY_NO_UNIT, 0, 128, 128}));

// Without a registered task, acquiring must still reach its goal, by the unit and by jitter alone.
// The count of open requests covers both timer units and must end where it began, so whatever a
// call opens it also closes.
TEST_F(SeedTest, UnregisteredTaskSeedsThroughRequestsOfTheCall) {
  rt_task_unregister();
  const long open_before = qx_timer_open_requests(UNIT_ENTROPY) + qx_timer_open_requests(UNIT_MICROHZ);
  for (QxEntropyMode mode : {QX_ENTROPY_NORMAL, QX_ENTROPY_FAIL}) {
    qx_timer_set_entropy_mode(mode);
    RAND_POOL *pool = krvn_rand_pool_new(256, 1, 0, 12288);
    EXPECT_EQ(krvn_pool_acquire_entropy(pool), 256u) << mode;
    krvn_rand_pool_free(pool);
  }
  // The mode is still the failing one from the last round, so this start-up check passes on the
  // jitter source alone.
  EXPECT_EQ(krvn_rand_pool_init(), 1);
  EXPECT_EQ(qx_timer_open_requests(UNIT_ENTROPY) + qx_timer_open_requests(UNIT_MICROHZ), open_before);
}

// The failing unit takes away the first source and the refused device open the second. Acquiring
// then reports 0 bits and leaves the pool empty, with no partial fill.
TEST_F(SeedTest, NoSourceMissesTheGoal) {
  qx_timer_set_entropy_mode(QX_ENTROPY_FAIL);
  qx_fault_set("timer.OpenDevice(0)", 1);
  RAND_POOL *pool = krvn_rand_pool_new(256, 1, 0, 12288);
  EXPECT_EQ(krvn_pool_acquire_entropy(pool), 0u);
  EXPECT_EQ(krvn_rand_pool_length(pool), 0u);
  EXPECT_EQ(krvn_rand_pool_init(), 0);
  krvn_rand_pool_free(pool);
  qx_fault_set("timer.OpenDevice(0)", 0);
  // Only the device fault is lifted; the unit still fails. Success here shows that jitter is
  // enough and that an earlier failed init is not remembered.
  EXPECT_EQ(krvn_rand_pool_init(), 1);
}

// Word 1 is a dos process's number, or a plain task's address; word 2 is
// the task's address either way.
TEST_F(SeedTest, NonceDataTellsTaskAndMomentApart) {
  const auto task = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(CRYPTO_THREAD_get_current_id()));
  for (int as_process : {0, 1}) {
    SCOPED_TRACE(as_process);
    const uint32_t process = qx_exec_set_process(as_process);
    const uint32_t word1 = as_process != 0 ? process : task;
    ASSERT_NE(word1, 0u);
    // The second round freezes the clock one count later, so the last byte expected is 0x0C for a
    // plain task and 0x0D for a process.
    qx_clock_freeze(0x01020304u, 0x000A0B0Cu + static_cast<uint32_t>(as_process));
    // No entropy is asked for: nonce data adds 16 bytes to the length but must count as 0 bits, or
    // a pool could seem seeded by values that can be guessed.
    RAND_POOL *pool = krvn_rand_pool_new(0, 0, 0, 64);
    ASSERT_EQ(krvn_pool_add_nonce_data(pool), 1);
    // The fixture does not restore the process setting, so it is put back before the checks that
    // follow.
    qx_exec_set_process(0);
    ASSERT_EQ(krvn_rand_pool_length(pool), 16u);
    EXPECT_EQ(krvn_rand_pool_entropy(pool), 0u);
    unsigned char want[16];
    for (int i = 0; i < 4; ++i) {
      // The words are laid out high byte first whatever the host's order: the shifts run 24, 16,
      // 8, 0. The task word takes bytes 4 to 7, and the two clock words fill bytes 8 to 15.
      want[i] = static_cast<unsigned char>(word1 >> (24 - 8 * i));
      want[4 + i] = static_cast<unsigned char>(task >> (24 - 8 * i));
    }
    const unsigned char moment[8] = {1, 2, 3, 4, 0, 0x0A, 0x0B, static_cast<unsigned char>(0x0C + as_process)};
    std::memcpy(want + 8, moment, sizeof moment);
    EXPECT_EQ(std::memcmp(krvn_rand_pool_buffer(pool), want, sizeof want), 0);
    krvn_rand_pool_free(pool);
  }
}

// The base and the default provider offer the same seed source.
class SeedSrc : public SeedTest, public ::testing::WithParamInterface<const char *> {
 protected:
  // The providers are shared by all tests of the suite and stay loaded. The null checks keep a
  // repeated set-up from loading them twice.
  static void SetUpTestSuite() {
    if (base_ == nullptr) base_ = KRVN_PROVIDER_load(nullptr, "base");
    if (default_ == nullptr) default_ = KRVN_PROVIDER_load(nullptr, "default");
    ASSERT_NE(base_, nullptr);
    ASSERT_NE(default_, nullptr);
  }
  void SetUp() override {
    SeedTest::SetUp();
    // Both providers offer the same name, so the property query in the test parameter decides
    // whose seed source is fetched.
    rand_ = EVP_RAND_fetch(nullptr, "SEED-SRC", GetParam());
    ASSERT_NE(rand_, nullptr);
    ctx_ = EVP_RAND_CTX_new(rand_, nullptr);
    ASSERT_NE(ctx_, nullptr);
  }
  // Runs in the reverse order of SetUp: the context goes before its method, and both go while the
  // task is still set up.
  void TearDown() override {
    EVP_RAND_CTX_free(ctx_);
    EVP_RAND_free(rand_);
    SeedTest::TearDown();
  }
  static inline KRVN_PROVIDER *base_ = nullptr;
  static inline KRVN_PROVIDER *default_ = nullptr;
  EVP_RAND *rand_ = nullptr;
  EVP_RAND_CTX *ctx_ = nullptr;
};

TEST_P(SeedSrc, MustNotHaveAParent) {
  EXPECT_EQ(EVP_RAND_CTX_new(rand_, ctx_), nullptr);
  auto errs = qtest::drain_errors();
  // Errors come out oldest first, so the provider's own reason is at index 0 and the one the
  // envelope adds on top follows it.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), PROV_R_SEED_SOURCES_MUST_NOT_HAVE_A_PARENT);
  EXPECT_EQ(errs[0].file, "providers/implementations/rands/seed_src");
  // The parent's reference taken for the child is given back.
  EXPECT_EQ(EVP_RAND_get_state(ctx_), EVP_RAND_STATE_UNINITIALISED);
}

TEST_P(SeedSrc, ReadyOnlyBetweenInstantiateAndUninstantiate) {
  unsigned char out[16];
  EXPECT_EQ(EVP_RAND_generate(ctx_, out, sizeof out, 128, 0, nullptr, 0), 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), PROV_R_NOT_INSTANTIATED);
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), EVP_R_GENERATE_ERROR);
  EXPECT_EQ(EVP_RAND_reseed(ctx_, 0, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_NOT_INSTANTIATED);

  // A strength of 256 with prediction resistance asked for is accepted. The same reseed that
  // failed above now succeeds, and it fails again after uninstantiate, so the state alone decides.
  ASSERT_EQ(EVP_RAND_instantiate(ctx_, 256, 1, nullptr, 0, nullptr), 1);
  EXPECT_EQ(EVP_RAND_get_state(ctx_), EVP_RAND_STATE_READY);
  EXPECT_EQ(EVP_RAND_reseed(ctx_, 0, nullptr, 0, nullptr, 0), 1);
  EXPECT_EQ(EVP_RAND_enable_locking(ctx_), 1);
  EXPECT_EQ(EVP_RAND_verify_zeroization(ctx_), 1);
  ASSERT_EQ(EVP_RAND_uninstantiate(ctx_), 1);
  EXPECT_EQ(EVP_RAND_reseed(ctx_, 0, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_NOT_INSTANTIATED);
}

TEST_P(SeedSrc, ParametersAndLongRequests) {
  unsigned strength = 0;
  size_t max_request = 0;
  int state = -1;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_uint(KRVN_RAND_PARAM_STRENGTH, &strength),
                         KRVN_PARAM_construct_size_t(KRVN_RAND_PARAM_MAX_REQUEST, &max_request),
                         KRVN_PARAM_construct_int(KRVN_RAND_PARAM_STATE, &state), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_RAND_CTX_get_params(ctx_, params), 1);
  EXPECT_EQ(strength, 1024u);
  EXPECT_EQ(max_request, 128u);
  EXPECT_EQ(state, 0);
  const KRVN_PARAM *known = EVP_RAND_CTX_gettable_params(ctx_);
  ASSERT_NE(known, nullptr);
  for (const char *name : {KRVN_RAND_PARAM_STATE, KRVN_RAND_PARAM_STRENGTH, KRVN_RAND_PARAM_MAX_REQUEST})
    EXPECT_NE(KRVN_PARAM_locate_const(known, name), nullptr) << name;
  EXPECT_EQ(EVP_RAND_CTX_settable_params(ctx_), nullptr);

  ASSERT_EQ(EVP_RAND_instantiate(ctx_, 0, 0, nullptr, 0, nullptr), 1);
  std::vector<unsigned char> out(300, 0);
  // One call may ask for more than the 128-byte maximum, because the envelope splits it into
  // requests the source accepts. Each piece costs one read of the unit.
  ASSERT_EQ(EVP_RAND_generate(ctx_, out.data(), out.size(), 256, 0, nullptr, 0), 1);
  EXPECT_EQ(qx_timer_entropy_reads(), 3);  // 128 + 128 + 44 bytes
  int zeros = 0;
  for (unsigned char c : out) zeros += c == 0;
  // Random bytes would hold about one zero in 300. The buffer starts as zeros and the smallest
  // piece is 44 bytes, so a piece left unfilled would break the limit of 16.
  EXPECT_LT(zeros, 16);
}

TEST_P(SeedSrc, SeedsAreMixedWithTheAdditionalInput) {
  ASSERT_EQ(evp_rand_can_seed(ctx_), 1);
  unsigned char *seed = nullptr;
  // 256 bits need only 32 bytes, but the minimum length of 48 wins. The context has not been
  // instantiated: giving seeds does not depend on that state.
  ASSERT_EQ(evp_rand_get_seed(ctx_, &seed, 256, 48, 2147483647, 0, nullptr, 0), 48u);
  evp_rand_clear_seed(ctx_, seed, 48);

  // With only the jitter source and a still E-clock every seed byte is
  // the same, so the mix shows: the input is folded in cyclically.
  qx_timer_set_entropy_mode(QX_ENTROPY_FAIL);
  qx_timer_set_fixed_eclock(1);
  unsigned char adin[70];
  for (size_t i = 0; i < sizeof adin; ++i) adin[i] = static_cast<unsigned char>(i * 7 + 1);
  seed = nullptr;
  // 128 bits from jitter alone take 16 groups of 4 bytes, exactly the 64 that both minimum and
  // maximum demand.
  ASSERT_EQ(evp_rand_get_seed(ctx_, &seed, 128, 64, 64, 0, adin, sizeof adin), 64u);
  for (size_t i = 0; i < 64; ++i) {
    unsigned char want = kFixedJitter ^ adin[i];
    // The input is 6 bytes longer than the seed, so its bytes 64 to 69 fall again on seed bytes 0
    // to 5. Byte 0 is 0x89 ^ 0x01 ^ 0xC1 = 0x49, while byte 6 gets a single input byte.
    if (i + 64 < sizeof adin) want ^= adin[i + 64];
    EXPECT_EQ(seed[i], want) << i;
  }
  evp_rand_clear_seed(ctx_, seed, 64);
}

// When the goal is missed no buffer may be handed out: the length is 0 and the pointer stays null,
// so there is nothing to clear.
TEST_P(SeedSrc, WeakSourceGivesNoSeed) {
  qx_timer_set_entropy_mode(QX_ENTROPY_FAIL);
  qx_fault_set("timer.OpenDevice(0)", 1);
  unsigned char *seed = nullptr;
  EXPECT_EQ(evp_rand_get_seed(ctx_, &seed, 256, 32, 64, 0, nullptr, 0), 0u);
  EXPECT_EQ(seed, nullptr);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_ENTROPY_SOURCE_STRENGTH_TOO_WEAK);
  // Instantiate draws no entropy and so succeeds even with both sources gone; the lack shows only
  // at the first generate.
  ASSERT_EQ(EVP_RAND_instantiate(ctx_, 0, 0, nullptr, 0, nullptr), 1);
  unsigned char out[8];
  EXPECT_EQ(EVP_RAND_generate(ctx_, out, sizeof out, 64, 0, nullptr, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Providers, SeedSrc, ::testing::Values("provider=base", "provider=default"));

}  // namespace
