// The traditional crypt(3) password hash: 25 DES encryptions of a zero
// block under the password, with the salt swapping bits of the expansion.
#include "crypto/des/des_local.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"

namespace {

constexpr char kAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Salt character value: the alphabet maps to 0..63, other characters to
// whatever the three ranges give them.
constexpr unsigned salt_value(unsigned x) {
  if (x <= 57) return (x - 46) & 0xFF;
  if (x <= 90) return x - 53;
  return x - 59;
}

// For each bit i of e0 (first key word) or e1 (second), bits i and i + 16
// of R trade places before the key is mixed in.
uint32_t salted_f(uint32_t r, const uint32_t k[2], uint32_t e0, uint32_t e1) {
  uint32_t t = r ^ (r >> 16);
  uint32_t u = t & e0;
  t &= e1;
  u = u ^ (u << 16) ^ r ^ k[0];
  t = t ^ (t << 16) ^ r ^ k[1];
  return krvn::des::sp_lookup(u, krvn::rotr32(t, 4));
}

void hash_body(const DES_key_schedule *ks, uint32_t e0, uint32_t e1, uint32_t out[2]) {
  uint32_t w0 = 0, w1 = 0;
  for (int j = 0; j < 25; ++j) {
    for (int i = 0; i < 16; i += 2) {
      w1 ^= salted_f(w0, ks->ks[i].deslong, e0, e1);
      w0 ^= salted_f(w1, ks->ks[i + 1].deslong, e0, e1);
    }
    uint32_t t = w0;
    w0 = w1;
    w1 = t;
  }
  w0 = krvn::rotr32(w0, 3);
  w1 = krvn::rotr32(w1, 3);
  krvn::des::final_perm(w0, w1);
  out[0] = w0;
  out[1] = w1;
}

bool bad_salt_byte(unsigned char c) { return c == 0 || c >= 128; }

struct ResultBuffer {
  char text[14];
};
KRVN_GLOBAL(static, ResultBuffer, g_crypt_result, {});

}  // namespace

extern "C" {

char *DES_fcrypt(const char *buf, const char *salt, char *ret) {
  unsigned char s0 = static_cast<unsigned char>(salt[0]);
  ret[0] = static_cast<char>(s0);
  if (bad_salt_byte(s0)) return nullptr;
  unsigned char s1 = static_cast<unsigned char>(salt[1]);
  ret[1] = static_cast<char>(s1);
  if (bad_salt_byte(s1)) return nullptr;
  uint32_t e0 = salt_value(s0) << 2, e1 = salt_value(s1) << 6;

  DES_cblock key = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8 && buf[i] != '\0'; ++i) key[i] = static_cast<unsigned char>(buf[i] << 1);
  DES_key_schedule ks;
  DES_set_key_unchecked(&key, &ks);

  uint32_t w[2];
  hash_body(&ks, e0, e1, w);
  unsigned char b[9];
  krvn::des::store_block(b, w);
  b[8] = 0;
  for (int i = 0; i < 11; ++i) {
    unsigned bit = 6u * static_cast<unsigned>(i), at = bit / 8, off = bit % 8;
    unsigned pair = (unsigned{b[at]} << 8) | b[at + 1];
    ret[2 + i] = kAlphabet[(pair >> (10 - off)) & 63];
  }
  ret[13] = '\0';
  KORVANE_cleanse(key, sizeof key);
  KORVANE_cleanse(&ks, sizeof ks);
  return ret;
}

char *DES_crypt(const char *buf, const char *salt) { return DES_fcrypt(buf, salt, KRVN_G(g_crypt_result).text); }

}  // extern "C"
