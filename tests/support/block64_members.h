// Blowfish and CAST-128 as members of the 64-bit block mode family: one
// shape, so tests can run the same cases over each.
#ifndef QUORIX_TESTS_SUPPORT_BLOCK64_MEMBERS_H
#define QUORIX_TESTS_SUPPORT_BLOCK64_MEMBERS_H

#include <cstdint>

#include "include/korvane/blowfish.h"
#include "include/korvane/cast.h"

namespace qtest {

// Binds one cipher's key schedule and its four C mode functions, passed as template arguments, to
// methods with one common signature each. The wrappers only reorder arguments and supply the
// object's own key. The iv and num pointers go straight through, so the caller holds the chaining
// state and must reset it to start a new message.
template <class Key, auto Ecb, auto Cbc, auto Cfb, auto Ofb>
struct Member64 {
  Key k;
  void ecb(const unsigned char *in, unsigned char *out, int enc) const { Ecb(in, out, &k, enc); }
  void cbc(const unsigned char *in, unsigned char *out, int32_t n, unsigned char *iv, int enc) const {
    Cbc(in, out, n, &k, iv, enc);
  }
  void cfb(const unsigned char *in, unsigned char *out, int32_t n, unsigned char *iv, int32_t *num, int enc) const {
    Cfb(in, out, n, &k, iv, num, enc);
  }
  void ofb(const unsigned char *in, unsigned char *out, int32_t n, unsigned char *iv, int32_t *num) const {
    Ofb(in, out, n, &k, iv, num);
  }
};

struct BfMember : Member64<BF_KEY, BF_ecb_encrypt, BF_cbc_encrypt, BF_cfb64_encrypt, BF_ofb64_encrypt> {
  // Fills k, which every mode method reads, so it has to run first.
  void set_key(const unsigned char *key, int len) { BF_set_key(&k, len, key); }
};

struct CastMember
    : Member64<CAST_KEY, CAST_ecb_encrypt, CAST_cbc_encrypt, CAST_cfb64_encrypt, CAST_ofb64_encrypt> {
  void set_key(const unsigned char *key, int len) { CAST_set_key(&k, len, key); }
};

}  // namespace qtest

#endif
