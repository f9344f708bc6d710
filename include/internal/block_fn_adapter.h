// The generic 16-byte block modes take a block function over an opaque key
// schedule; a cipher whose block routine names its own schedule type is
// handed to them through this one-line bridge, so that every call goes
// through a function of exactly the type the mode expects.
#ifndef QUORIX_INTERNAL_BLOCK_FN_ADAPTER_H
#define QUORIX_INTERNAL_BLOCK_FN_ADAPTER_H

#include <cstddef>

namespace krvn {

template <class Key, void (*Block)(const unsigned char *in, unsigned char *out, const Key *key)>
void block_fn_of(const unsigned char in[16], unsigned char out[16], const void *key) {
  Block(in, out, static_cast<const Key *>(key));
}

// The same for a whole-buffer CBC routine that takes the direction.
template <class Key, void (*Cbc)(const unsigned char *in, unsigned char *out, size_t len, const Key *key,
                                 unsigned char *ivec, const int enc)>
void cbc_fn_of(const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16],
               int enc) {
  Cbc(in, out, len, static_cast<const Key *>(key), ivec, enc);
}

}  // namespace krvn

#endif
