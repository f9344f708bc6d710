// The floating-point routine set against the integer one, and its care for
// the caller's floating-point environment.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <random>

#include "poly1305_support.h"

namespace {

using qtest::Bytes;

Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  for (auto &c : b) c = static_cast<unsigned char>(rng());
  return b;
}

TEST(Poly1305Fpu, AgreesWithTheIntegerSet) {
  std::mt19937 rng(1305);
  // Keys and messages of all ones drive every limb to its largest value.
  const Bytes ones(32, 0xFF), long_ones(16 * 67, 0xFF);
  EXPECT_EQ(qtest::raw_tag(qtest::kFpuSet, ones, long_ones), qtest::raw_tag(qtest::kIntegerSet, ones, long_ones));
  for (int i = 0; i < 400; ++i) {
    Bytes key = random_bytes(rng, 32);
    if (i % 4 == 1) std::fill(key.begin(), key.begin() + 16, 0xFF);
    Bytes msg = random_bytes(rng, rng() % 300);
    if (i % 4 == 2) std::fill(msg.begin(), msg.end(), 0xFF);
    if (i % 4 == 3) std::fill(msg.begin(), msg.end(), 0x00);
    EXPECT_EQ(qtest::raw_tag(qtest::kFpuSet, key, msg), qtest::raw_tag(qtest::kIntegerSet, key, msg))
        << "case " << i;
  }
}

// The caller's floating-point control and status: rounding mode and
// sticky exception flags. On PowerPC read straight from the FPSCR, as the
// C library's environment calls use instructions the G4 lacks.
struct FpState {
  int rounding;
  unsigned flags;
  bool operator==(const FpState &) const = default;
};

#if defined(__powerpc__)
constexpr int kModes[] = {0, 1, 2, 3};  // FPSCR rounding field values
FpState enter(int mode) {
  // Everything clear but the rounding field.
  double v = std::bit_cast<double>(static_cast<uint64_t>(mode));
  __asm__ volatile("mtfsf 0xff, %0" : : "f"(v) : "memory");
  return {mode, 0};
}
FpState current() {
  double v;
  __asm__ volatile("mffs %0" : "=f"(v) : : "memory");
  auto bits = static_cast<uint32_t>(std::bit_cast<uint64_t>(v));
  return {static_cast<int>(bits & 3), bits & ~3u};
}
void leave() { enter(0); }
#else
constexpr int kModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
FpState enter(int mode) {
  std::fesetround(mode);
  std::feclearexcept(FE_ALL_EXCEPT);
  return {mode, 0};
}
FpState current() { return {std::fegetround(), static_cast<unsigned>(std::fetestexcept(FE_ALL_EXCEPT))}; }
void leave() { std::fesetround(FE_TONEAREST); }
#endif

TEST(Poly1305Fpu, LeavesTheCallersRoundingModeAndFlags) {
  auto k = qtest::rfc8439_cases().front();
  Bytes key = qtest::unhex(k["Key"]), msg = qtest::unhex(k["Msg"]);
  for (int mode : kModes) {
    FpState before = enter(mode);
    Bytes tag = qtest::raw_tag(qtest::kFpuSet, key, msg);
    FpState after = current();
    leave();
    EXPECT_EQ(qtest::hex(tag.data(), 16), k["Tag"]) << mode;
    EXPECT_EQ(after.rounding, before.rounding) << mode;
    EXPECT_EQ(after.flags, before.flags) << "the carries' inexact results leaked out";
  }
}

TEST(Poly1305Fpu, InitWithoutKeyOnlyClearsTheAccumulator) {
  // With r = 0 every block multiplies the accumulator away: the tag is s.
  Bytes key(32, 0);
  for (size_t i = 16; i < 32; ++i) key[i] = static_cast<unsigned char>(i);
  for (const qtest::RoutineSet *set : {&qtest::kIntegerSet, &qtest::kFpuSet}) {
    POLY1305 st{};
    EXPECT_EQ(set->init(st.opaque, nullptr), 0);
    Bytes block(32, 0xAB);
    set->blocks(st.opaque, block.data(), block.size(), 1);
    uint32_t nonce[4];
    for (int i = 0; i < 4; ++i) nonce[i] = krvn::load_le32(key.data() + 16 + 4 * i);
    unsigned char mac[16];
    set->emit(st.opaque, mac, nonce);
    EXPECT_EQ(qtest::hex(mac, 16), qtest::hex(key.data() + 16, 16)) << set->name;
  }
}

}  // namespace
