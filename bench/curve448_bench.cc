// X448 and Ed448 operations per second beside Nettle's (run it with
// NETTLE_FAT_OVERRIDE=none for its generic C code): an X448 shared secret
// and public key, an Ed448 public key, signature and verification of a
// 64-byte message.
#include <benchmark/benchmark.h>
#include <nettle/curve448.h>
#include <nettle/eddsa.h>

#include <cstdint>

#include "include/internal/curve448.h"

namespace {

// Shared by both schemes: X448 reads the first 56 bytes as its scalar, Ed448 all 57 as its secret
// key. Bytes past the fifteen listed are zero.
uint8_t kPriv[57] = {0x9a, 0x8f, 0x49, 0x25, 0xd1, 0x51, 0x9f, 0x57, 0x75, 0xcf, 0x46, 0xb0, 0x4b, 0x58, 0x00};
// Little-endian 5 is the u-coordinate of X448's base point, so the shared-secret benchmarks
// compute the same value as the public-key ones, but through the general multiplication.
uint8_t kPeer[56] = {5};
uint8_t kMsg[64] = {0x61};

// Runs op once per iteration and reports the count as items, which gives operations per second.
// Whatever a caller does before run is not timed.
void run(benchmark::State &state, auto &&op) {
  for (auto _ : state) op();
  state.SetItemsProcessed(state.iterations());
}

void x448_shared_ours(benchmark::State &state) {
  uint8_t out[56];
  run(state, [&] {
    krvn_x448(out, kPriv, kPeer);
    // Nothing else reads out, so this keeps the compiler from dropping the computation.
    benchmark::DoNotOptimize(out);
  });
}

void x448_shared_nettle(benchmark::State &state) {
  uint8_t out[56];
  run(state, [&] {
    curve448_mul(out, kPriv, kPeer);
    benchmark::DoNotOptimize(out);
  });
}

void x448_public_ours(benchmark::State &state) {
  uint8_t out[56];
  run(state, [&] {
    krvn_x448_public_from_private(out, kPriv);
    benchmark::DoNotOptimize(out);
  });
}

void x448_public_nettle(benchmark::State &state) {
  uint8_t out[56];
  run(state, [&] {
    curve448_mul_g(out, kPriv);
    benchmark::DoNotOptimize(out);
  });
}

void ed448_public_ours(benchmark::State &state) {
  uint8_t out[57];
  run(state, [&] {
    krvn_ed448_public_from_private(nullptr, out, kPriv, nullptr);
    benchmark::DoNotOptimize(out);
  });
}

void ed448_public_nettle(benchmark::State &state) {
  uint8_t out[57];
  run(state, [&] {
    ed448_shake256_public_key(out, kPriv);
    benchmark::DoNotOptimize(out);
  });
}

void ed448_sign_ours(benchmark::State &state) {
  uint8_t pub[57], sig[114];
  // Signing takes the public key as an input because Ed448 hashes it along with the message.
  // Deriving it once out here keeps that scalar multiplication out of the signing figure.
  krvn_ed448_public_from_private(nullptr, pub, kPriv, nullptr);
  run(state, [&] {
    krvn_ed448_sign(nullptr, sig, kMsg, sizeof kMsg, pub, kPriv, nullptr, 0, 0, nullptr);
    benchmark::DoNotOptimize(sig);
  });
}

void ed448_sign_nettle(benchmark::State &state) {
  uint8_t pub[57], sig[114];
  ed448_shake256_public_key(pub, kPriv);
  run(state, [&] {
    // Nettle takes the length before the message and the signature last, unlike the call in
    // ed448_sign_ours.
    ed448_shake256_sign(pub, kPriv, sizeof kMsg, kMsg, sig);
    benchmark::DoNotOptimize(sig);
  });
}

void ed448_verify_ours(benchmark::State &state) {
  uint8_t pub[57], sig[114];
  krvn_ed448_public_from_private(nullptr, pub, kPriv, nullptr);
  krvn_ed448_sign(nullptr, sig, kMsg, sizeof kMsg, pub, kPriv, nullptr, 0, 0, nullptr);
  run(state, [&] {
    benchmark::DoNotOptimize(krvn_ed448_verify(nullptr, kMsg, sizeof kMsg, sig, pub, nullptr, 0, 0, nullptr));
  });
}

void ed448_verify_nettle(benchmark::State &state) {
  uint8_t pub[57], sig[114];
  ed448_shake256_public_key(pub, kPriv);
  // Ed448 signatures are deterministic, so the same key and message give the same 114 bytes, a
  // 57-byte point and a 57-byte scalar, as in ed448_verify_ours.
  ed448_shake256_sign(pub, kPriv, sizeof kMsg, kMsg, sig);
  run(state, [&] { benchmark::DoNotOptimize(ed448_shake256_verify(pub, sizeof kMsg, kMsg, sig)); });
}

// Registration order is run order, so each operation's two figures come out next to each other.
BENCHMARK(x448_shared_ours);
BENCHMARK(x448_shared_nettle);
BENCHMARK(x448_public_ours);
BENCHMARK(x448_public_nettle);
BENCHMARK(ed448_public_ours);
BENCHMARK(ed448_public_nettle);
BENCHMARK(ed448_sign_ours);
BENCHMARK(ed448_sign_nettle);
BENCHMARK(ed448_verify_ours);
BENCHMARK(ed448_verify_nettle);

}  // namespace
