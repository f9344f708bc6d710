// The 64-byte-block digests and MD2 as streaming runners by name, shared by
// the known-answer and the differential tests.
#ifndef QUORIX_TESTS_MD_MD_DIGESTS_H
#define QUORIX_TESTS_MD_MD_DIGESTS_H

#include <map>
#include <string>

#include "include/internal/sm3.h"
#include "include/korvane/md2.h"
#include "include/korvane/md4.h"
#include "include/korvane/md5.h"
#include "include/korvane/ripemd.h"
#include "tests/support/digest_feed.h"
#include "tests/support/kat_file.h"

namespace mdtest {

// `len` is the digest length in bytes; `run` hashes the pieces in order as one message and returns
// lower-level bytes as hex text.
struct Digest {
  size_t len;
  qtest::StreamDigest run;
};

// The functions are template arguments, so the lambda captures only the length. Each run sets up a
// fresh context, which lets one runner be called any number of times.
template <class Ctx, auto Init, auto Update, auto Final>
Digest make(size_t len) {
  return {len, [len](const qtest::Pieces &pieces) {
            Ctx c;
            EXPECT_EQ(Init(&c), 1);
            for (auto &[p, n] : pieces) EXPECT_EQ(Update(&c, p, n), 1);
            // Larger than the longest digest listed below, 32 bytes; only the first `len` bytes
            // are turned into text.
            unsigned char md[64];
            EXPECT_EQ(Final(md, &c), 1);
            return qtest::hex(md, len);
          }};
}

// Built on the first call and then shared. The names are lookup keys for the tests, so they must
// match theirs.
inline const std::map<std::string, Digest> &digests() {
  static const std::map<std::string, Digest> d = {
      {"MD2", make<MD2_CTX, MD2_Init, MD2_Update, MD2_Final>(16)},
      {"MD4", make<MD4_CTX, MD4_Init, MD4_Update, MD4_Final>(16)},
      {"MD5", make<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>(16)},
      {"RIPEMD160", make<RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final>(20)},
      {"SM3", make<SM3_CTX, krvn_sm3_init, krvn_sm3_update, krvn_sm3_final>(32)},
  };
  return d;
}

}  // namespace mdtest

#endif
