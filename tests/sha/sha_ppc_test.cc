// The PowerPC block routines against the portable compressions, on random
// states and inputs at every misalignment, also where blocks straddle a
// page boundary (the routines copy such blocks before reading them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "include/internal/sha.h"

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kMaxBlocks = 20;

struct FreeDeleter {
  void operator()(unsigned char *p) const { std::free(p); }
};

template <class Ctx>
struct Routine {
  const char *name;
  void (*ppc)(Ctx *, const void *, size_t);
  void (*portable)(Ctx *, const void *, size_t);
  size_t block;
};

// Where the input starts, relative to the page boundary in the middle of
// the region; the misalignment is added on top.
struct Placement {
  const char *what;
  long from_boundary;
};

template <class Ctx>
void compare_on_random_inputs(const Routine<Ctx> &r) {
  const Placement placements[] = {
      {"just after a boundary", 0},
      {"two and a half blocks before", -static_cast<long>(5 * r.block / 2)},
      {"one block before", -static_cast<long>(r.block)},
      {"eight bytes before", -8},
      {"one byte before", -1},
  };
  std::unique_ptr<unsigned char, FreeDeleter> region(static_cast<unsigned char *>(std::aligned_alloc(kPage, 4 * kPage)));
  ASSERT_NE(region, nullptr);
  unsigned char *boundary = region.get() + 2 * kPage;
  std::mt19937 rng(0x51a7u + static_cast<unsigned>(r.block));
  auto random_bytes = [&rng](unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(rng());
  };
  for (const Placement &at : placements) {
    for (size_t mis = 0; mis < 8; ++mis) {
      unsigned char *in = boundary + at.from_boundary + static_cast<long>(mis);
      for (size_t blocks = 0; blocks <= kMaxBlocks; ++blocks) {
        random_bytes(region.get(), 4 * kPage);
        std::vector<unsigned char> before(in, in + blocks * r.block);
        Ctx want, got;
        random_bytes(reinterpret_cast<unsigned char *>(&want), sizeof want);
        std::memcpy(&got, &want, sizeof got);
        r.portable(&want, in, blocks);
        r.ppc(&got, in, blocks);
        // The whole record: only the state words may change.
        EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want))
            << r.name << ", " << at.what << ", misaligned by " << mis << ", " << blocks << " blocks";
        EXPECT_EQ(0, std::memcmp(before.data(), in, before.size())) << r.name << ": the input is read only";
      }
    }
  }
}

TEST(ShaPpc, Sha1RoutineMatchesThePortableCompression) {
  compare_on_random_inputs<SHA_CTX>({"SHA-1", sha1_blocks_ppc, sha1_blocks_portable, 64});
}

TEST(ShaPpc, Sha256RoutineMatchesThePortableCompression) {
  compare_on_random_inputs<SHA256_CTX>({"SHA-256", sha256_blocks_ppc, sha256_blocks_portable, 64});
}

TEST(ShaPpc, Sha512RoutineMatchesThePortableCompression) {
  compare_on_random_inputs<SHA512_CTX>({"SHA-512", sha512_blocks_ppc, sha512_blocks_portable, 128});
}

// Carries between the halves of the 64-bit words: states of all ones and
// of alternating bits push every addition across the middle.
TEST(ShaPpc, Sha512CarriesAcrossTheHalvesOfEachWord) {
  for (uint64_t fill : {~uint64_t{0}, uint64_t{0x00000000FFFFFFFF}, uint64_t{0xAAAAAAAA55555555}}) {
    unsigned char block[128];
    std::memset(block, static_cast<int>(fill & 0xFF), sizeof block);
    SHA512_CTX want{}, got{};
    for (uint64_t &h : want.h) h = fill;
    got = want;
    sha512_blocks_portable(&want, block, 1);
    sha512_blocks_ppc(&got, block, 1);
    EXPECT_EQ(0, std::memcmp(want.h, got.h, sizeof want.h)) << std::hex << fill;
  }
}

}  // namespace
