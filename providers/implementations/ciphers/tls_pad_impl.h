// The record unpadding routines written once over a probe that sees every
// record byte they read and every scratch load of the MAC rotation. The
// library instantiates them with a probe that does nothing; a test
// instantiates them with one that records the accesses, to show that the
// work done depends only on the record's public lengths.
#ifndef QUORIX_PROVIDERS_CIPHERS_TLS_PAD_IMPL_H
#define QUORIX_PROVIDERS_CIPHERS_TLS_PAD_IMPL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/korvane/rand.h"
#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"
#include "include/korvane/types.h"

namespace krvn::tls_pad {

inline constexpr size_t kMaxMacSize = 64;
// Padding with its length byte never exceeds this.
inline constexpr size_t kMaxPad = 256;

struct NoProbe {
  void record(size_t) {}
  void scratch(size_t, size_t) {}
};

template <class Probe>
int copy_mac(Probe &probe, size_t *reclen, size_t origreclen, unsigned char *recdata, unsigned char **mac,
             int *alloced, size_t block_size, size_t mac_size, size_t good, KRVN_LIB_CTX *libctx) {
  using krvn::ct::eq;
  using krvn::ct::lt;
  using krvn::ct::select;
  if (origreclen < mac_size || mac_size > kMaxMacSize) return 0;
  if (mac_size == 0) return good != 0 ? 1 : 0;

  const size_t mac_end = *reclen;
  const size_t mac_start = mac_end - mac_size;
  *reclen = mac_start;

  if (block_size == 1) {
    // A stream record has no padding: its MAC sits at a public place.
    if (mac != nullptr) *mac = recdata + mac_start;
    if (alloced != nullptr) *alloced = 0;
    return 1;
  }

  unsigned char randmac[kMaxMacSize];
  if (RAND_bytes_ex(libctx, randmac, mac_size, 0) <= 0) return 0;
  if (mac == nullptr || alloced == nullptr) return 0;
  auto *out = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(mac_size)));
  if (out == nullptr) return 0;
  *mac = out;
  *alloced = 1;

  // One cache line of 64 bytes, aligned, so that the rotation's loads from
  // both of its halves reveal nothing about the offset.
  unsigned char area[128 + 64];
  std::memset(area, 0, sizeof(area));
  unsigned char *rotated =
      area + ((64 - (reinterpret_cast<uintptr_t>(area) & 63)) & 63);

  // The MAC can only lie in the last mac_size + kMaxPad bytes; read every
  // one of them, whatever the MAC's place.
  const size_t scan_start = origreclen > mac_size + kMaxPad ? origreclen - (mac_size + kMaxPad) : 0;
  size_t in_mac = 0;
  size_t rotate_offset = 0;
  size_t j = 0;
  for (size_t i = scan_start; i < origreclen; ++i) {
    const size_t started = eq<size_t>(i, mac_start);
    const size_t ended = lt<size_t>(i, mac_end);
    in_mac = (in_mac | started) & ended;
    rotate_offset |= j & started;
    probe.record(i);
    rotated[j] |= static_cast<unsigned char>(recdata[i] & in_mac);
    j += 1;
    j &= lt<size_t>(j, mac_size);
  }

  for (size_t i = 0; i < mac_size; ++i) {
    const size_t lo = rotate_offset & ~size_t{32};
    const size_t hi = rotate_offset | 32;
    probe.scratch(lo, hi);
    // The one place a secret picks an address: which byte within the line,
    // never which line. The taint runs cannot tell the two apart, so these
    // two loads alone are let through; any other secret-indexed load fails.
    const unsigned char a1 = rotated[krvn::ct::declassify(lo)];
    const unsigned char a2 = rotated[krvn::ct::declassify(hi)];
    const auto in_low = static_cast<unsigned char>(eq<size_t>(lo, rotate_offset));
    const auto picked = select<unsigned char>(in_low, a1, a2);
    out[i] = select<unsigned char>(static_cast<unsigned char>(good), picked, randmac[i]);
    rotate_offset += 1;
    rotate_offset &= lt<size_t>(rotate_offset, mac_size);
  }
  KORVANE_cleanse(area, sizeof(area));
  return 1;
}

template <class Probe>
int tls1_unpad(Probe &probe, size_t *reclen, size_t origreclen, unsigned char *recdata, unsigned char **mac,
               int *alloced, size_t block_size, size_t mac_size, int aead, KRVN_LIB_CTX *libctx) {
  using krvn::ct::eq;
  using krvn::ct::ge;
  const size_t overhead = mac_size + (block_size != 1 ? 1 : 0);
  if (*reclen < overhead) return 0;

  size_t good = ~size_t{0};
  if (block_size != 1) {
    const size_t len = *reclen;
    probe.record(len - 1);
    const size_t pad = recdata[len - 1];
    if (aead != 0) {
      // The cipher checked the padding already; the caller vouches that
      // the record holds it and the MAC.
      *reclen -= pad + 1 + mac_size;
      return 1;
    }
    good = ge<size_t>(len, overhead + pad);
    // Always the same number of bytes, whatever the padding length.
    const size_t to_check = len < kMaxPad ? len : kMaxPad;
    for (size_t i = 0; i < to_check; ++i) {
      // Public: the compiler may form it as the record's end less the
      // padding length plus the padding length, which memcheck cannot see
      // cancel.
      const size_t at = krvn::ct::declassify(len - 1 - i);
      probe.record(at);
      const size_t b = recdata[at];
      const size_t m = ge<size_t>(pad, i) & 0xff;
      good &= ~(m & (pad ^ b));
    }
    good = eq<size_t>(good & 0xff, 0xff);
    *reclen -= good & (pad + 1);
  }
  return copy_mac(probe, reclen, origreclen, recdata, mac, alloced, block_size, mac_size, good, libctx);
}

template <class Probe>
int ssl3_unpad(Probe &probe, size_t *reclen, size_t origreclen, unsigned char *recdata, unsigned char **mac,
               int *alloced, size_t block_size, size_t mac_size, KRVN_LIB_CTX *libctx) {
  using krvn::ct::ge;
  const size_t overhead = 1 + mac_size;
  if (*reclen < overhead) return 0;
  probe.record(*reclen - 1);
  const size_t pad = recdata[*reclen - 1];
  // Only the length byte counts; the other pad bytes are arbitrary.
  const size_t good = ge<size_t>(*reclen, pad + overhead) & ge<size_t>(block_size, pad + 1);
  *reclen -= good & (pad + 1);
  return copy_mac(probe, reclen, origreclen, recdata, mac, alloced, block_size, mac_size, good, libctx);
}

}  // namespace krvn::tls_pad

#endif
