// The 64-bit-block ciphers and RC4 through a cipher context (initialised
// once; update and final per message), beside Nettle's: triple DES and
// DES, Blowfish, CAST5 and RC2 in CBC without padding, and RC4, at 64 B,
// 1 KiB and 16 KiB. The legacy provider is loaded for all but triple DES.
#include <nettle/arcfour.h>
#include <nettle/arctwo.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/cbc.h>
#include <nettle/des.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "include/korvane/evp.h"
#include "include/korvane/provider.h"

namespace {

// A message may be at most this long, since both sides write into buffers of this size plus a
// small margin. A larger benchmark size needs a larger value here.
constexpr size_t kLargest = 16 * 1024;

// Triple DES takes all 24 bytes as three 8-byte keys, DES the first 8, and the Nettle calls for
// the other ciphers the first 16.
const uint8_t kKey[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98,
                          0x76, 0x54, 0x32, 0x10, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67};
const uint8_t kIv[8] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7};

struct Envelope {
  EVP_CIPHER *cipher = nullptr;
  EVP_CIPHER_CTX *ctx = nullptr;
  uint8_t out[kLargest + 32];
  ~Envelope() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
  }
};

// The returned function holds the state through a shared pointer, so copies of it drive the same
// context. The ciphertext goes to the state's own buffer, not to the caller's output pointer.
qbench::Run envelope(const std::string &name) {
  auto s = std::make_shared<Envelope>();
  return [s, name](const uint8_t *in, size_t len, uint8_t *) {
    // Made on the first call, not while the program's statics are set up.
    if (s->ctx == nullptr) {
      // A static local, so the loads happen once for all the ciphers. They have to come before the
      // fetch below, which can only find a cipher whose provider is loaded.
      static const bool loaded = KRVN_PROVIDER_load(nullptr, "legacy") != nullptr &&
                                 KRVN_PROVIDER_load(nullptr, "default") != nullptr;
      (void)loaded;
      s->cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
      s->ctx = EVP_CIPHER_CTX_new();
      // The key schedule is paid for here, on the first call only; later calls go straight to the
      // update and set neither key nor IV again.
      EVP_EncryptInit_ex2(s->ctx, s->cipher, kKey, kIv, nullptr);
      // Without padding the output is as long as the input, as on the Nettle side: 64 bytes stay
      // 64 instead of growing to 72. Message lengths must therefore be multiples of the 8-byte
      // block.
      EVP_CIPHER_CTX_set_padding(s->ctx, 0);
    }
    int n = 0, f = 0;
    EVP_EncryptUpdate(s->ctx, s->out, &n, in, static_cast<int>(len));
    // Final writes after what update produced. With whole blocks and no padding it has nothing to
    // add: for 64 bytes, n is 64 and f is 0.
    EVP_EncryptFinal_ex(s->ctx, s->out + n, &f);
  };
}

template <class Ctx>
struct Peer {
  Ctx ctx;
  uint8_t out[kLargest + 16];
};

// Callers name only the context type; the two callables are deduced. The key is set at
// registration, so the timed function does nothing but encrypt.
template <class Ctx, class SetKey, class Encrypt>
qbench::Run nettle_cbc(SetKey set_key, Encrypt encrypt) {
  auto s = std::make_shared<Peer<Ctx>>();
  set_key(&s->ctx);
  return [s, encrypt](const uint8_t *in, size_t len, uint8_t *) {
    uint8_t iv[8];
    // cbc_encrypt overwrites the IV with the last ciphertext block, so each message works on a
    // fresh copy of the constant.
    std::memcpy(iv, kIv, 8);
    // The plus turns the captureless lambda into a plain function pointer, which the cast then
    // fits to Nettle's generic type with its untyped context.
    cbc_encrypt(&s->ctx, reinterpret_cast<nettle_cipher_func *>(+encrypt), 8, iv, len, s->out, in);
  };
}

void register_all() {
  qbench::add("DES-EDE3-CBC", "envelope", envelope("DES-EDE3-CBC"));
  qbench::add("DES-EDE3-CBC", "nettle", nettle_cbc<des3_ctx>([](des3_ctx *c) { des3_set_key(c, kKey); },
                                                             [](const des3_ctx *c, size_t n, uint8_t *d,
                                                                const uint8_t *s) { des3_encrypt(c, n, d, s); }));
  qbench::add("DES-CBC", "envelope", envelope("DES-CBC"));
  qbench::add("DES-CBC", "nettle", nettle_cbc<des_ctx>([](des_ctx *c) { des_set_key(c, kKey); },
                                                       [](const des_ctx *c, size_t n, uint8_t *d, const uint8_t *s) {
                                                         des_encrypt(c, n, d, s);
                                                       }));
  qbench::add("BF-CBC", "envelope", envelope("BF-CBC"));
  qbench::add("BF-CBC", "nettle", nettle_cbc<blowfish_ctx>([](blowfish_ctx *c) { blowfish_set_key(c, 16, kKey); },
                                                           [](const blowfish_ctx *c, size_t n, uint8_t *d,
                                                              const uint8_t *s) { blowfish_encrypt(c, n, d, s); }));
  qbench::add("CAST5-CBC", "envelope", envelope("CAST5-CBC"));
  qbench::add("CAST5-CBC", "nettle", nettle_cbc<cast128_ctx>([](cast128_ctx *c) { cast5_set_key(c, 16, kKey); },
                                                             [](const cast128_ctx *c, size_t n, uint8_t *d,
                                                                const uint8_t *s) { cast128_encrypt(c, n, d, s); }));
  qbench::add("RC2-CBC", "envelope", envelope("RC2-CBC"));
  // The effective key size is given as 128 bits, the full strength of the 16-byte key (16 * 8).
  qbench::add("RC2-CBC", "nettle",
              nettle_cbc<arctwo_ctx>([](arctwo_ctx *c) { arctwo_set_key_ekb(c, 16, kKey, 128); },
                                     [](const arctwo_ctx *c, size_t n, uint8_t *d, const uint8_t *s) {
                                       arctwo_encrypt(const_cast<arctwo_ctx *>(c), n, d, s);
                                     }));
  // RC4 has no IV and no blocks to chain, so its Nettle row uses a lambda of its own instead of
  // nettle_cbc.
  qbench::add("RC4", "envelope", envelope("RC4"));
  // Keyed once, as the context is; the keystream runs on.
  auto rc4 = std::make_shared<Peer<arcfour_ctx>>();
  arcfour_set_key(&rc4->ctx, 16, kKey);
  qbench::add("RC4", "nettle",
              [rc4](const uint8_t *in, size_t len, uint8_t *) { arcfour_crypt(&rc4->ctx, len, rc4->out, in); });
}

// Initialising this constant runs the registration before main; the comma expression discards the
// void result and yields 0.
[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
