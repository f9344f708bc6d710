// RC4: the key scheduling and the keystream, with the state in bytes.
#include <cstdint>

#include "include/korvane/rc4.h"

namespace {

constexpr unsigned char kEmptyKey[1] = {0};

}  // namespace

extern "C" {

const char *RC4_options(void) { return "rc4(char)"; }

void RC4_set_key(RC4_KEY *key, int32_t len, const unsigned char *data) {
  if (len < 1) {
    // Without a key byte the key index would run off the buffer.
    len = 1;
    data = kEmptyKey;
  }
  uint8_t *s = key->data;
  key->x = 0;
  key->y = 0;
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  int32_t k = 0;
  for (int i = 0; i < 256; ++i) {
    const uint8_t t = s[i];
    j = static_cast<uint8_t>(data[k] + t + j);
    if (++k == len) k = 0;
    s[i] = s[j];
    s[j] = t;
  }
}

void RC4(RC4_KEY *key, uint32_t len, const unsigned char *indata, unsigned char *outdata) {
  uint8_t *s = key->data;
  uint8_t x = key->x, y = key->y;
  auto step = [&](unsigned char in) {
    x = static_cast<uint8_t>(x + 1);
    const uint8_t tx = s[x];
    y = static_cast<uint8_t>(y + tx);
    const uint8_t ty = s[y];
    s[x] = ty;
    s[y] = tx;
    return static_cast<unsigned char>(in ^ s[static_cast<uint8_t>(tx + ty)]);
  };
  for (; len >= 8; len -= 8, indata += 8, outdata += 8) {
    // Each byte is read before its output is written, so in place works.
    for (int i = 0; i < 8; ++i) outdata[i] = step(indata[i]);
  }
  for (uint32_t i = 0; i < len; ++i) outdata[i] = step(indata[i]);
  key->x = x;
  key->y = y;
}

}  // extern "C"
