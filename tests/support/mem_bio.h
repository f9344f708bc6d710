// Memory streams over test bytes: an owner that frees a stream with what
// is pushed on it, one reading given bytes, an empty one to write into,
// and what one holds.
#ifndef QUORIX_TESTS_SUPPORT_MEM_BIO_H
#define QUORIX_TESTS_SUPPORT_MEM_BIO_H

#include <memory>
#include <vector>

#include "include/korvane/bio.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;

struct BioFree {
  void operator()(BIO *b) const { BIO_free_all(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

inline BioPtr mem_of(const Bytes &b) { return BioPtr(BIO_new_mem_buf(b.data(), static_cast<int>(b.size()))); }

inline BioPtr new_mem() { return BioPtr(BIO_new(BIO_s_mem())); }

inline Bytes mem_bytes(BIO *b) {
  char *p = nullptr;
  const long n = BIO_get_mem_data(b, &p);
  return n > 0 ? Bytes(p, p + n) : Bytes();
}

}  // namespace qtest

#endif
