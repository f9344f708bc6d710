// The certtool keys of the BLOB vectors as key objects, and the reason of
// the newest error, for the BLOB and PVK tests.
#ifndef QUORIX_TESTS_PEM_PVK_BLOB_SUPPORT_H
#define QUORIX_TESTS_PEM_PVK_BLOB_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"

namespace blobtest {

using Bytes = std::vector<unsigned char>;

inline qtest::KatCase key_case(const std::string &name) {
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/key_blob/certtool_blobs.txt"))
    if (c["Name"] == name) return c;
  throw qtest::KatError("no key " + name);
}

inline qtest::Pkey der_key(const std::string &name) {
  const Bytes der = qtest::unhex(key_case(name)["Der"]);
  const unsigned char *p = der.data();
  return qtest::Pkey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// What a memory stream holds.
inline Bytes contents(BIO *b) {
  char *data = nullptr;
  const long n = BIO_get_mem_data(b, &data);
  return Bytes(data, data + n);
}

// The newest error's (library, reason), then an empty queue.
inline std::pair<int, int> last_reason() {
  const uint32_t e = ERR_peek_last_error();
  ERR_clear_error();
  return {ERR_GET_LIB(e), ERR_GET_REASON(e)};
}

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

inline Bio mem_of(const Bytes &b) { return Bio(BIO_new_mem_buf(b.data(), static_cast<int>(b.size()))); }

}  // namespace blobtest

#endif
