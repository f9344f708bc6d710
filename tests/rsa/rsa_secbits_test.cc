// The security strength of a modulus size: the canonical sizes, the
// formula's values between them, the caps and both ends of the range.
#include <gtest/gtest.h>

#include "include/internal/ifc_ffc.h"

namespace {

TEST(IfcFfcSecurityBits, MatchesTheFormulaAndItsFixedValues) {
  struct Case {
    int bits;
    unsigned strength;
  };
  constexpr Case kCases[] = {
      {-1, 0},      {7, 0},       {8, 0},       {16, 8},      {256, 40},    {512, 56},     {768, 72},
      {1024, 80},   {1536, 96},   {2047, 112},  {2048, 112},  {2049, 112},  {3000, 128},   {3072, 128},
      {4095, 152},  {4096, 152},  {6144, 176},  {7000, 192},  {7680, 192},  {7681, 200},   {8192, 200},
      {10000, 216}, {15360, 256}, {15361, 264}, {16384, 272}, {100000, 560}, {687736, 1192}, {687737, 1200},
      {1 << 30, 1200},
  };
  for (const Case &c : kCases)
    EXPECT_EQ(krvn_ifc_ffc_compute_security_bits(c.bits), c.strength) << c.bits << " bits";
}

}  // namespace
