// Whole-text helpers over the streaming codec, so that the tests compare
// strings rather than drive buffers.
#ifndef QUORIX_TESTS_EVP_ENCODE_SUPPORT_H
#define QUORIX_TESTS_EVP_ENCODE_SUPPORT_H

#include <string>

#include "include/internal/evp_encode.h"
#include "include/korvane/evp.h"

namespace enctest {

struct Ctx {
  EVP_ENCODE_CTX *p = EVP_ENCODE_CTX_new();
  ~Ctx() { EVP_ENCODE_CTX_free(p); }
};

inline const unsigned char *u(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

// The streaming encoder over `in` given in pieces of `piece` bytes.
inline std::string encode_stream(const std::string &in, size_t piece, unsigned flags = 0) {
  Ctx c;
  EVP_EncodeInit(c.p);
  evp_encode_ctx_set_flags(c.p, flags);
  std::string out;
  std::string buf(65 * (piece / 48 + 2) + 1, '\0');
  for (size_t at = 0; at < in.size(); at += piece) {
    int n = 0;
    const size_t len = std::min(piece, in.size() - at);
    if (EVP_EncodeUpdate(c.p, reinterpret_cast<unsigned char *>(buf.data()), &n, u(in) + at,
                         static_cast<int>(len)) != 1)
      return "<update failed>";
    out.append(buf.data(), static_cast<size_t>(n));
  }
  int n = 0;
  EVP_EncodeFinal(c.p, reinterpret_cast<unsigned char *>(buf.data()), &n);
  return out.append(buf.data(), static_cast<size_t>(n));
}

struct Decoded {
  int rv;  // the last update's answer, or the final's when it failed
  std::string bytes;
};

// The streaming decoder over `in` in pieces, then its final call.
inline Decoded decode_stream(const std::string &in, size_t piece, unsigned flags = 0) {
  Ctx c;
  EVP_DecodeInit(c.p);
  evp_encode_ctx_set_flags(c.p, flags);
  Decoded d{1, {}};
  std::string buf(in.size() + 80, '\0');
  for (size_t at = 0; at < in.size() && d.rv == 1; at += piece) {
    int n = 0;
    const size_t len = std::min(piece, in.size() - at);
    d.rv = EVP_DecodeUpdate(c.p, reinterpret_cast<unsigned char *>(buf.data()), &n, u(in) + at,
                            static_cast<int>(len));
    d.bytes.append(buf.data(), static_cast<size_t>(n));
  }
  if (d.rv < 0) return d;
  int n = 0;
  if (EVP_DecodeFinal(c.p, reinterpret_cast<unsigned char *>(buf.data()), &n) != 1) d.rv = -1;
  d.bytes.append(buf.data(), static_cast<size_t>(n));
  return d;
}

}  // namespace enctest

#endif
