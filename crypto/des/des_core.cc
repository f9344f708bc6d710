// The DES block functions on the word form of a block, single and triple,
// and the one-block ECB functions.
#include <cstring>

#include "crypto/des/des_local.h"
#include "runtime/runtime.h"

namespace {

using krvn::rotl32;
using krvn::rotr32;
using krvn::des::final_perm;
using krvn::des::initial_perm;
using krvn::des::round_f;

// The sixteen rounds on words already in the rotated form; the halves come
// out exchanged, as the standard's last round leaves them.
void rounds(uint32_t &w0, uint32_t &w1, const DES_key_schedule *ks, int enc) {
  if (enc) {
    for (int i = 0; i < 16; i += 2) {
      w1 ^= round_f(w0, ks->ks[i].deslong);
      w0 ^= round_f(w1, ks->ks[i + 1].deslong);
    }
  } else {
    for (int i = 15; i > 0; i -= 2) {
      w1 ^= round_f(w0, ks->ks[i].deslong);
      w0 ^= round_f(w1, ks->ks[i - 1].deslong);
    }
  }
  uint32_t t = w0;
  w0 = w1;
  w1 = t;
}

// Runs body on the block in initial-permutation form and undoes the
// permutation afterwards: triple DES permutes once around all three passes.
template <class Body>
inline void permuted(uint32_t *data, Body body) {
  uint32_t mid[2] = {data[0], data[1]};
  initial_perm(mid[0], mid[1]);
  body(mid);
  final_perm(mid[0], mid[1]);
  data[0] = mid[0];
  data[1] = mid[1];
}

constexpr char kOptionsText[] = "des(long)";

KRVN_GLOBAL(static, bool, g_options_set, false);
struct OptionsBuffer {
  char text[12];
};
KRVN_GLOBAL(static, OptionsBuffer, g_options, {});

}  // namespace

extern "C" {

const char *DES_options(void) {
  char *buf = KRVN_G(g_options).text;
  if (!KRVN_G(g_options_set)) {
    static_assert(sizeof kOptionsText <= sizeof OptionsBuffer::text);
    std::memcpy(buf, kOptionsText, sizeof kOptionsText);
    KRVN_G(g_options_set) = true;
  }
  return buf;
}

void DES_encrypt2(uint32_t *data, const DES_key_schedule *ks, int enc) {
  uint32_t w0 = rotl32(data[0], 3), w1 = rotl32(data[1], 3);
  rounds(w0, w1, ks, enc);
  data[0] = rotr32(w0, 3);
  data[1] = rotr32(w1, 3);
}

void DES_encrypt1(uint32_t *data, const DES_key_schedule *ks, int enc) {
  permuted(data, [&](uint32_t *mid) { DES_encrypt2(mid, ks, enc); });
}

void DES_encrypt3(uint32_t *data, const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                  const DES_key_schedule *ks3) {
  permuted(data, [&](uint32_t *mid) {
    DES_encrypt2(mid, ks1, DES_ENCRYPT);
    DES_encrypt2(mid, ks2, DES_DECRYPT);
    DES_encrypt2(mid, ks3, DES_ENCRYPT);
  });
}

void DES_decrypt3(uint32_t *data, const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                  const DES_key_schedule *ks3) {
  permuted(data, [&](uint32_t *mid) {
    DES_encrypt2(mid, ks3, DES_DECRYPT);
    DES_encrypt2(mid, ks2, DES_ENCRYPT);
    DES_encrypt2(mid, ks1, DES_DECRYPT);
  });
}

void DES_ecb_encrypt(const_DES_cblock *input, DES_cblock *output, const DES_key_schedule *ks, int enc) {
  krvn::block64::ecb<krvn::des::kOrder>(*input, *output, krvn::des::Single{ks}, enc);
}

void DES_ecb3_encrypt(const_DES_cblock *input, DES_cblock *output, const DES_key_schedule *ks1,
                      const DES_key_schedule *ks2, const DES_key_schedule *ks3, int enc) {
  krvn::block64::ecb<krvn::des::kOrder>(*input, *output, krvn::des::Triple{ks1, ks2, ks3}, enc);
}

}  // extern "C"
