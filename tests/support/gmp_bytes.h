// Big-endian byte strings to and from GMP's numbers, for the tests that
// hold our values against a GMP-based library.
#ifndef QUORIX_TESTS_SUPPORT_GMP_BYTES_H
#define QUORIX_TESTS_SUPPORT_GMP_BYTES_H

#include <gmp.h>

#include <vector>

namespace qtest {

// m as exactly len bytes, left-padded with zeros; all zeros when m does
// not fit.
inline std::vector<unsigned char> mpz_bytes(const mpz_t m, size_t len) {
  std::vector<unsigned char> out(len, 0);
  size_t count = 0;
  const size_t need = (mpz_sizeinbase(m, 2) + 7) / 8;
  if (mpz_sgn(m) != 0 && need <= len) mpz_export(out.data() + len - need, &count, 1, 1, 1, 0, m);
  return out;
}

inline void mpz_of(mpz_t m, const std::vector<unsigned char> &b) { mpz_import(m, b.size(), 1, 1, 1, 0, b.data()); }

}  // namespace qtest

#endif
