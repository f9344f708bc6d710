// A session ticket sealed by Nettle from the ticket layout alone: key name,
// IV, the plaintext under AES-256-CBC with PKCS #7 padding, and HMAC-SHA256
// over all of that. `pad` is the padding to append (a correct one unless a
// test wants a broken one).
#ifndef QUORIX_TESTS_SSL_SESS_TICKET_SEAL_H
#define QUORIX_TESTS_SSL_SESS_TICKET_SEAL_H

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/hmac.h>

#include <vector>

namespace qtest {

struct TicketKeys {
  std::vector<unsigned char> name;  // 16
  std::vector<unsigned char> hmac;  // 32
  std::vector<unsigned char> aes;   // 32
};

inline std::vector<unsigned char> pkcs7_padding(size_t len) {
  const size_t n = AES_BLOCK_SIZE - len % AES_BLOCK_SIZE;
  return std::vector<unsigned char>(n, static_cast<unsigned char>(n));
}

inline std::vector<unsigned char> seal_ticket(const TicketKeys &k, const std::vector<unsigned char> &iv,
                                              std::vector<unsigned char> pt, const std::vector<unsigned char> &pad) {
  pt.insert(pt.end(), pad.begin(), pad.end());
  std::vector<unsigned char> out(k.name);
  out.insert(out.end(), iv.begin(), iv.end());
  aes256_ctx aes;
  aes256_set_encrypt_key(&aes, k.aes.data());
  std::vector<unsigned char> chain(iv), ct(pt.size());
  cbc_encrypt(&aes, reinterpret_cast<nettle_cipher_func *>(aes256_encrypt), AES_BLOCK_SIZE, chain.data(), pt.size(),
              ct.data(), pt.data());
  out.insert(out.end(), ct.begin(), ct.end());
  hmac_sha256_ctx mac;
  hmac_sha256_set_key(&mac, k.hmac.size(), k.hmac.data());
  hmac_sha256_update(&mac, out.size(), out.data());
  unsigned char tag[SHA256_DIGEST_SIZE];
  hmac_sha256_digest(&mac, sizeof tag, tag);
  out.insert(out.end(), tag, tag + sizeof tag);
  return out;
}

}  // namespace qtest

#endif
