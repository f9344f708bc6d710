// RC4 with HMAC-MD5 over TLS records, the part the built-in record and the
// provider cipher share: the padded-key states, a record's 13-byte MAC
// header, and one pass over a pending record. Encryption appends the MAC;
// decryption checks it in constant time and hands out nothing of a record
// that fails.
#ifndef QUORIX_INTERNAL_RC4_HMAC_MD5_H
#define QUORIX_INTERNAL_RC4_HMAC_MD5_H

#include <cstddef>
#include <cstring>

#include "include/internal/chunked_modes.h"
#include "include/korvane/crypto.h"
#include "include/korvane/md5.h"
#include "include/korvane/rc4.h"

namespace krvn::rc4md5 {

constexpr size_t kMacSize = MD5_DIGEST_LENGTH;
constexpr size_t kHeaderSize = 13;

struct MacState {
  MD5_CTX head;  // after the inner padded key
  MD5_CTX tail;  // after the outer padded key
  MD5_CTX md;    // the current record's inner hash
};

// The keystream over a buffer of any size; the core takes 32-bit lengths.
inline void stream(RC4_KEY *ks, unsigned char *out, const unsigned char *in, size_t len) {
  chunked::pieces(in, out, len,
                  [ks](const unsigned char *i, unsigned char *o, int32_t n) { RC4(ks, static_cast<uint32_t>(n), i, o); });
}

// Both padded-key states start from the plain MD5 state until a MAC key
// arrives.
inline void reset(MacState *m) {
  MD5_Init(&m->head);
  m->tail = m->md = m->head;
}

// A key longer than one MD5 block is hashed first (RFC 2104).
inline void set_key(MacState *m, const unsigned char *key, size_t len) {
  unsigned char block[MD5_CBLOCK] = {};
  if (len > sizeof(block)) {
    MD5_Init(&m->head);
    MD5_Update(&m->head, key, len);
    MD5_Final(block, &m->head);
  } else if (len > 0) {
    std::memcpy(block, key, len);
  }
  for (unsigned char &b : block) b ^= 0x36;
  MD5_Init(&m->head);
  MD5_Update(&m->head, block, sizeof(block));
  for (unsigned char &b : block) b ^= 0x36 ^ 0x5c;
  MD5_Init(&m->tail);
  MD5_Update(&m->tail, block, sizeof(block));
  KORVANE_cleanse(block, sizeof(block));
}

// Starts the MAC of a record from its header and gives the payload length
// through *payload; false for a decryption header too short to hold a MAC.
// The decrypting side's length field loses the MAC, as the MAC was
// computed over the payload length.
inline bool start(MacState *m, unsigned char aad[kHeaderSize], bool encrypting, size_t *payload) {
  size_t rec = static_cast<size_t>(aad[11]) << 8 | aad[12];
  if (!encrypting) {
    if (rec < kMacSize) return false;
    rec -= kMacSize;
    aad[11] = static_cast<unsigned char>(rec >> 8);
    aad[12] = static_cast<unsigned char>(rec);
  }
  *payload = rec;
  m->md = m->head;
  MD5_Update(&m->md, aad, kHeaderSize);
  return true;
}

// The HMAC of the pending record's payload at p into mac.
inline void finish(MacState *m, const unsigned char *p, size_t n, unsigned char mac[kMacSize]) {
  MD5_Update(&m->md, p, n);
  MD5_Final(mac, &m->md);
  m->md = m->tail;
  MD5_Update(&m->md, mac, kMacSize);
  MD5_Final(mac, &m->md);
}

// One pending record of payload p bytes and its MAC, len = p + 16: 1, or
// 0 for a wrong MAC, after which out holds nothing of the record.
inline int record(MacState *m, RC4_KEY *ks, bool encrypting, unsigned char *out, const unsigned char *in, size_t len,
                  size_t p) {
  if (encrypting) {
    if (in != out) std::memmove(out, in, p);
    finish(m, out, p, out + p);
    stream(ks, out, out, len);
    return 1;
  }
  unsigned char mac[kMacSize];
  stream(ks, out, in, len);
  finish(m, out, p, mac);
  const bool ok = CRYPTO_memcmp(mac, out + p, kMacSize) == 0;
  KORVANE_cleanse(mac, sizeof(mac));
  if (!ok) KORVANE_cleanse(out, len);
  return ok ? 1 : 0;
}

}  // namespace krvn::rc4md5

#endif
