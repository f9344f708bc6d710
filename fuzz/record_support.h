// What the record-layer fuzz targets do with a reading layer: hand it the
// wire bytes piece by piece as it asks for more, read and release every
// record it gives, and check that each read ends in one of its three
// results.
#ifndef QUORIX_FUZZ_RECORD_SUPPORT_H
#define QUORIX_FUZZ_RECORD_SUPPORT_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/bio.h"
#include "ssl/record/methods/recmethod_local.h"

namespace qfuzz {

// The wire bytes arrive through `transport` in pieces of `chunk` bytes
// whenever a read asks for more; each record is released whole, or in two
// halves when `split_release`. Stops at the end of the input or at a fatal
// read. A result outside success, retry and fatal, an alert outside a byte,
// or a release that fails stops the program.
void read_records(TLS_RECORD_LAYER *rl, BIO *transport, const uint8_t *wire, size_t size, size_t chunk,
                  bool split_release);

}  // namespace qfuzz

#endif
