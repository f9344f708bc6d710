// The built-in RC2, RC4, RC5 and RC4-HMAC-MD5 records through a cipher
// context over an application copy of each record (which keeps the context
// on the record's own functions), beside Nettle's ARCTWO, ARCFOUR and
// HMAC-MD5: CBC without padding, the keystream, and one sealed TLS record
// per message (header, payload and MAC), at 64 B, 1 KiB and 16 KiB.
#include <nettle/arcfour.h>
#include <nettle/arctwo.h>
#include <nettle/cbc.h>
#include <nettle/hmac.h>

#include <cstring>
#include <memory>

#include "bench/bench_support.h"
#include "include/korvane/evp.h"

namespace {

// Registers rows that time an envelope cipher context and, except for RC5, a Nettle counterpart
// under the same key. Each row is a closure that holds its key state and output buffer through a
// shared pointer, so they live as long as the closure does. Keys are set once per row, and the RC4
// keystreams run on from one call to the next.
constexpr size_t kLargest = 16 * 1024;

const uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                          0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
const uint8_t kIv[8] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7};

struct Record {
  EVP_CIPHER *cipher = nullptr;
  EVP_CIPHER_CTX *ctx = nullptr;
  uint8_t out[kLargest + 32];
  ~Record() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_meth_free(cipher);
  }
};

// tls: each message is the payload of one record sealed in place.
qbench::Run record(const EVP_CIPHER *(*get)(void), bool tls) {
  auto s = std::make_shared<Record>();
  return [s, get, tls](const uint8_t *in, size_t len, uint8_t *) {
    // The first call does the set-up; later ones reuse the context with no new key or IV, so CBC
    // chains on from the previous message.
    if (s->ctx == nullptr) {
      s->cipher = EVP_CIPHER_meth_dup(get());
      s->ctx = EVP_CIPHER_CTX_new();
      EVP_EncryptInit_ex(s->ctx, s->cipher, nullptr, kKey, kIv);
      // Without padding, CBC input must be whole 8-byte blocks: 64 bytes make 8, and the update
      // leaves nothing for a final call.
      EVP_CIPHER_CTX_set_padding(s->ctx, 0);
      if (tls) EVP_CIPHER_CTX_ctrl(s->ctx, EVP_CTRL_AEAD_SET_MAC_KEY, 16, const_cast<uint8_t *>(kKey));
    }
    if (tls) {
      // Sequence number 1 in eight bytes, type 0x17 (application data), version 3.3, then the
      // payload length, high byte first: 1024 gives 4, 0.
      uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 1, 0x17, 3, 3, static_cast<uint8_t>(len >> 8),
                            static_cast<uint8_t>(len)};
      EVP_CIPHER_CTX_ctrl(s->ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, header);
      std::memcpy(s->out, in, len);
      // The length includes the 16-byte MAC, so a 64-byte payload is passed as 80.
      EVP_Cipher(s->ctx, s->out, s->out, static_cast<unsigned int>(len + 16));
      return;
    }
    int n = 0;
    EVP_EncryptUpdate(s->ctx, s->out, &n, in, static_cast<int>(len));
  };
}

template <class Ctx>
struct Peer {
  Ctx ctx;
  uint8_t out[kLargest + 16];
};

void register_all() {
  qbench::add("RC2-CBC record", "envelope", record(EVP_rc2_cbc, false));
  auto rc2 = std::make_shared<Peer<arctwo_ctx>>();
  arctwo_set_key_ekb(&rc2->ctx, 16, kKey, 128);
  qbench::add("RC2-CBC record", "nettle", [rc2](const uint8_t *in, size_t len, uint8_t *) {
    uint8_t iv[8];
    // cbc_encrypt overwrites the IV with the last ciphertext block, so each call starts from a
    // fresh copy.
    std::memcpy(iv, kIv, 8);
    cbc_encrypt(&rc2->ctx, reinterpret_cast<nettle_cipher_func *>(arctwo_encrypt), 8, iv, len, rc2->out, in);
  });
  qbench::add("RC5-CBC record", "envelope", record(EVP_rc5_32_12_16_cbc, false));
  qbench::add("RC4 record", "envelope", record(EVP_rc4, false));
  auto rc4 = std::make_shared<Peer<arcfour_ctx>>();
  arcfour_set_key(&rc4->ctx, 16, kKey);
  qbench::add("RC4 record", "nettle",
              [rc4](const uint8_t *in, size_t len, uint8_t *) { arcfour_crypt(&rc4->ctx, len, rc4->out, in); });
  qbench::add("RC4-HMAC-MD5 TLS record", "envelope", record(EVP_rc4_hmac_md5, true));
  struct Tls {
    arcfour_ctx rc4;
    hmac_md5_ctx mac;
    uint8_t out[kLargest + 16];
  };
  auto tls = std::make_shared<Tls>();
  arcfour_set_key(&tls->rc4, 16, kKey);
  hmac_md5_set_key(&tls->mac, 16, kKey);
  qbench::add("RC4-HMAC-MD5 TLS record", "nettle", [tls](const uint8_t *in, size_t len, uint8_t *) {
    const uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 1, 0x17, 3, 3, static_cast<uint8_t>(len >> 8),
                                static_cast<uint8_t>(len)};
    hmac_md5_update(&tls->mac, 13, header);
    hmac_md5_update(&tls->mac, len, in);
    std::memcpy(tls->out, in, len);
    // The MAC must be in place before the encryption, which covers it too. Taking the digest also
    // returns the HMAC to its keyed start for the next record.
    hmac_md5_digest(&tls->mac, 16, tls->out + len);
    arcfour_crypt(&tls->rc4, len + 16, tls->out, tls->out);
  });
}

// The comma makes the void call an int initialiser, so the rows are registered during static
// initialisation.
[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
