// Shared by the Poly1305 tests: the RFC 8439 cases and the routine sets as
// a parameter.
#ifndef QUORIX_TESTS_POLY1305_SUPPORT_H
#define QUORIX_TESTS_POLY1305_SUPPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "include/internal/byte_order.h"
#include "include/internal/cpuid.h"
#include "include/internal/poly1305.h"
#include "tests/support/kat_file.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;

struct RoutineSet {
  const char *name;
  uint32_t caps;  // capability word that selects it
  poly1305_init_f init;
  poly1305_blocks_f blocks;
  poly1305_emit_f emit;
};

inline void PrintTo(const RoutineSet &s, std::ostream *os) { *os << s.name; }

inline const RoutineSet kIntegerSet = {"integer", 0, poly1305_init_int, poly1305_blocks_int, poly1305_emit_int};
inline const RoutineSet kFpuSet = {"fpu", KRVN_PPC_FPU, poly1305_init_fpu, poly1305_blocks_fpu, poly1305_emit_fpu};

// The tag of one message computed with the routines alone, as whole padded
// blocks, without the glue.
inline Bytes raw_tag(const RoutineSet &set, const Bytes &key, const Bytes &msg) {
  POLY1305 st{};
  set.init(st.opaque, key.data());
  size_t whole = msg.size() / 16 * 16;
  set.blocks(st.opaque, msg.data(), whole, 1);
  if (whole < msg.size()) {
    unsigned char last[16] = {};
    std::copy(msg.begin() + static_cast<long>(whole), msg.end(), last);
    last[msg.size() - whole] = 1;
    set.blocks(st.opaque, last, 16, 0);
  }
  uint32_t nonce[4];
  for (int i = 0; i < 4; ++i) nonce[i] = krvn::load_le32(key.data() + 16 + 4 * i);
  Bytes tag(16);
  set.emit(st.opaque, tag.data(), nonce);
  return tag;
}

inline std::vector<KatCase> rfc8439_cases() { return read_kat(QUORIX_VECTORS_DIR "/poly1305/rfc8439.txt"); }

}  // namespace qtest

#endif
