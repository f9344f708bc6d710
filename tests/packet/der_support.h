// Shared by the DER writer tests: a build run into a fixed end-first
// writer and into a counting one, whose count must predict the length.
#ifndef QUORIX_TESTS_PACKET_DER_SUPPORT_H
#define QUORIX_TESTS_PACKET_DER_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "include/internal/der_writer.h"

namespace dertest {

using Bytes = std::vector<unsigned char>;
using Build = std::function<int(WPACKET *)>;

// The bytes written, empty when the build failed (*ok tells).
inline Bytes der(const Build &build, int *ok = nullptr) {
  unsigned char area[256];
  WPACKET pkt, counting;
  EXPECT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  EXPECT_TRUE(wpacket_init_null_der(&counting));
  int r = build(&pkt);
  int rc = build(&counting);
  EXPECT_EQ(r, rc);
  if (ok != nullptr) *ok = r;
  Bytes out;
  if (r) {
    size_t n = 0, nc = 0;
    EXPECT_TRUE(wpacket_get_total_written(&pkt, &n));
    EXPECT_TRUE(wpacket_get_total_written(&counting, &nc));
    EXPECT_EQ(n, nc);
    out.assign(wpacket_get_curr(&pkt), wpacket_get_curr(&pkt) + n);
    EXPECT_TRUE(wpacket_finish(&pkt));
    EXPECT_TRUE(wpacket_finish(&counting));
  }
  wpacket_cleanup(&pkt);
  wpacket_cleanup(&counting);
  return out;
}

}  // namespace dertest

#endif
