// The modes of an 8-byte block cipher over Nettle's block functions:
// Nettle's own CBC, CFB and CFB8, and OFB and 1-bit CFB built from the
// block function, for the differential tests of the DES and legacy rows.
#ifndef QUORIX_TESTS_PROVIDERS_DES_NETTLE_MODES_H
#define QUORIX_TESTS_PROVIDERS_DES_NETTLE_MODES_H

#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/nettle-types.h>

#include <algorithm>
#include <random>
#include <string>

#include "des_prov.h"

namespace destest {

struct NettleBlock {
  const void *ctx;
  nettle_cipher_func *enc, *dec;
};

inline Bytes nettle_modes(const NettleBlock &b, const std::string &mode, bool enc, Bytes iv, const Bytes &in) {
  Bytes out(in.size());
  if (mode == "ECB") {
    (enc ? b.enc : b.dec)(b.ctx, in.size(), out.data(), in.data());
  } else if (mode == "CBC") {
    (enc ? cbc_encrypt : cbc_decrypt)(b.ctx, enc ? b.enc : b.dec, 8, iv.data(), in.size(), out.data(), in.data());
  } else if (mode == "CFB") {
    (enc ? cfb_encrypt : cfb_decrypt)(b.ctx, b.enc, 8, iv.data(), in.size(), out.data(), in.data());
  } else if (mode == "CFB8") {
    (enc ? cfb8_encrypt : cfb8_decrypt)(b.ctx, b.enc, 8, iv.data(), in.size(), out.data(), in.data());
  } else if (mode == "OFB") {
    for (size_t i = 0; i < in.size(); ++i) {
      if (i % 8 == 0) b.enc(b.ctx, 8, iv.data(), iv.data());
      out[i] = in[i] ^ iv[i % 8];
    }
  } else if (mode == "CFB1") {
    for (size_t n = 0; n < in.size() * 8; ++n) {
      unsigned char ks[8];
      std::copy(iv.begin(), iv.end(), ks);
      b.enc(b.ctx, 8, ks, ks);
      const int bit = (in[n / 8] >> (7 - n % 8)) & 1, o = bit ^ (ks[0] >> 7);
      out[n / 8] = static_cast<unsigned char>(out[n / 8] | (o << (7 - n % 8)));
      const int fed = enc ? o : bit;
      for (int i = 0; i < 7; ++i) iv[i] = static_cast<unsigned char>(iv[i] << 1 | iv[i + 1] >> 7);
      iv[7] = static_cast<unsigned char>(iv[7] << 1 | fed);
    }
  }
  return out;
}

inline Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<unsigned char>(rng());
  return b;
}

// One random case of a row: whole blocks for ECB and CBC, any length for
// the stream-like modes, a random way of cutting the input.
struct RandomCase {
  Bytes iv, in;
  bool enc;
  size_t piece;
  RandomCase(std::mt19937 &rng, const std::string &mode, int round) {
    const bool block = mode == "ECB" || mode == "CBC";
    const size_t len = std::uniform_int_distribution<size_t>(0, 90)(rng) & (block ? ~size_t{7} : ~size_t{0});
    iv = random_bytes(rng, 8);
    in = random_bytes(rng, len);
    enc = round % 2 == 0;
    piece = std::uniform_int_distribution<size_t>(0, 13)(rng);
  }
  Bytes row_iv(const std::string &mode) const { return mode == "ECB" ? Bytes{} : iv; }
};

}  // namespace destest

#endif
