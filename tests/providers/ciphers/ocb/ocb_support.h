// Shared by the OCB tests: one message sealed or opened through the
// provider's dispatch table with its additional data and payload cut into
// pieces of a given size, recording what each update emitted.
#ifndef QUORIX_TESTS_PROVIDERS_OCB_OCB_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_OCB_OCB_SUPPORT_H

#include <optional>
#include <string>
#include <vector>

#include "tests/providers/ciphers/frame/prov_cipher.h"

namespace ocbtest {

using ctest::Bytes;
using pctest::Cipher;

inline std::string row_for(size_t key_bytes) { return "AES-" + std::to_string(key_bytes * 8) + "-OCB"; }

inline int set_tag(Cipher &c, unsigned char *tag, size_t len) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, tag, len),
                    KRVN_PARAM_construct_end()};
  return c.set_params(p);
}

inline int get_tag(Cipher &c, unsigned char *tag, size_t len) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, tag, len),
                    KRVN_PARAM_construct_end()};
  return c.get_params(p);
}

struct Run {
  Bytes out;                   // payload output of the updates and the final
  std::vector<size_t> emitted;  // output length of every update
};

// Updates over data cut into pieces (0: one piece), to out (nullptr: as
// additional data); false at the first failing update.
inline bool feed(Cipher &c, const Bytes &data, size_t piece, bool aad, Run &run) {
  const size_t step = piece == 0 ? data.size() : piece;
  for (size_t off = 0; off < data.size(); off += step) {
    const size_t n = std::min(step, data.size() - off);
    size_t outl = 0;
    const size_t at = run.out.size();
    run.out.resize(at + n + 16);
    if (c.update(aad ? nullptr : run.out.data() + at, &outl, n + 16, data.data() + off, n) != 1) return false;
    run.emitted.push_back(outl);
    run.out.resize(at + (aad ? 0 : outl));
  }
  return true;
}

// One whole message through a context already given its key, nonce and tag
// settings: additional data, payload, final. Nothing when a step fails.
inline std::optional<Run> message(Cipher &c, const Bytes &aad, const Bytes &payload, size_t piece) {
  Run run;
  if (!feed(c, aad, piece, true, run) || !feed(c, payload, piece, false, run)) return std::nullopt;
  const size_t at = run.out.size();
  run.out.resize(at + 16);
  size_t outl = 0;
  if (c.final(run.out.data() + at, &outl, 16) != 1) return std::nullopt;
  run.out.resize(at + outl);
  return run;
}

}  // namespace ocbtest

#endif
