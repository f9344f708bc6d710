/*
 * Drives a reading layer in a loop where the last result decides the next step: a retry feeds one
 * more piece, success reads on, a fatal result stops. Broken expectations abort, so the fuzzer
 * records them as crashes.
 */
#include "fuzz/record_support.h"

#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "include/korvane/ssl.h"

namespace qfuzz {

namespace {

void check(TLS_RECORD_LAYER *rl, int ret) {
  const int al = krvn_tls_record_method.get_alert_code(rl);
  // An alert code of -1 passes even after a fatal read; -2 or 256 would abort.
  if (ret == KRVN_RECORD_RETURN_FATAL && al != -1 && (al < 0 || al > 255)) std::abort();
  if (ret != KRVN_RECORD_RETURN_SUCCESS && ret != KRVN_RECORD_RETURN_RETRY && ret != KRVN_RECORD_RETURN_FATAL)
    std::abort();
}

}  // namespace

void read_records(TLS_RECORD_LAYER *rl, BIO *transport, const uint8_t *wire, size_t size, size_t chunk,
                  bool split_release) {
  const KRVN_RECORD_METHOD &m = krvn_tls_record_method;
  size_t fed = 0;
  int ret = KRVN_RECORD_RETURN_SUCCESS;
  // The cap ends the loop even if the layer keeps reporting success without using up input.
  for (long i = 0; i < 4 * kMaxIterations && ret != KRVN_RECORD_RETURN_FATAL; ++i) {
    if (ret == KRVN_RECORD_RETURN_RETRY) {
      if (fed == size) break;
      // With size 10 and chunk 4 the pieces are 4, 4 and 2 bytes.
      const size_t n = size - fed < chunk ? size - fed : chunk;
      BIO_write(transport, wire + fed, static_cast<int>(n));
      fed += n;
    }
    void *h = nullptr;
    int version = 0;
    uint8_t type = 0;
    const unsigned char *rec = nullptr;
    size_t len = 0;
    ret = m.read_record(rl, &h, &version, &type, &rec, &len, nullptr, nullptr);
    check(rl, ret);
    if (ret != KRVN_RECORD_RETURN_SUCCESS) continue;
    // Touch every byte handed out, so a record outside the buffer shows.
    volatile unsigned char sum = 0;
    for (size_t j = 0; j < len; ++j) sum = sum + rec[j];
    // When split, a length of 5 is released as 2 then 3, and 1 as 0 then 1; an empty record still
    // gets one release of 0.
    const size_t first = split_release ? len / 2 : len;
    if (m.release_record(rl, h, first) != KRVN_RECORD_RETURN_SUCCESS) std::abort();
    if (first < len && m.release_record(rl, h, len - first) != KRVN_RECORD_RETURN_SUCCESS) std::abort();
  }
}

}  // namespace qfuzz
