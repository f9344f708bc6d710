// The DES and triple-DES rows against Nettle's DES and DES3 over random
// keys, IVs, lengths and ways of cutting the input into update calls, and
// the key wrap taken apart with Nettle's DES3 and SHA-1.
#include <gtest/gtest.h>
#include <nettle/des.h>
#include <nettle/sha1.h>

#include "nettle_modes.h"

namespace {

using namespace destest;
using pctest::hex;

// Nettle's DES or DES3 under the key (two keys repeat the first).
struct Ref {
  des_ctx d;
  des3_ctx d3;
  // Holds a pointer to d or d3 inside this same object, so a copied Ref would still point into the
  // one it was copied from. Build it in place and keep it alive while block is in use.
  NettleBlock block;
  explicit Ref(const Bytes &key) {
    if (key.size() == 8) {
      des_set_key(&d, key.data());
      block = {&d, reinterpret_cast<nettle_cipher_func *>(des_encrypt),
               reinterpret_cast<nettle_cipher_func *>(des_decrypt)};
    } else {
      // A 16-byte key K1 K2 becomes K1 K2 K1: bytes 0 to 7 are appended as bytes 16 to 23. A
      // 24-byte key is used unchanged.
      const Bytes k = key.size() == 16 ? cat(key, Bytes(key.begin(), key.begin() + 8)) : key;
      des3_set_key(&d3, k.data());
      block = {&d3, reinterpret_cast<nettle_cipher_func *>(des3_encrypt),
               reinterpret_cast<nettle_cipher_func *>(des3_decrypt)};
    }
  }
};

TEST(DesProvNettle, EveryRowOnRandomInputs) {
  struct Row {
    const char *name, *mode;
    size_t key;
  };
  const Row rows[] = {
      {"DES-ECB", "ECB", 8},       {"DES-CBC", "CBC", 8},          {"DES-CFB", "CFB", 8},
      {"DES-CFB8", "CFB8", 8},     {"DES-CFB1", "CFB1", 8},        {"DES-OFB", "OFB", 8},
      {"DES-EDE3-ECB", "ECB", 24}, {"DES-EDE3-CBC", "CBC", 24},    {"DES-EDE3-CFB", "CFB", 24},
      {"DES-EDE3-CFB8", "CFB8", 24}, {"DES-EDE3-CFB1", "CFB1", 24}, {"DES-EDE3-OFB", "OFB", 24},
      {"DES-EDE-ECB", "ECB", 16},  {"DES-EDE-CBC", "CBC", 16},     {"DES-EDE-CFB", "CFB", 16},
      {"DES-EDE-OFB", "OFB", 16},
  };
  // The fixed seed makes each run draw the same cases. The rows share one generator, so adding or
  // moving a row changes the inputs of those after it.
  std::mt19937 rng(0x3de5);
  for (const Row &row : rows)
    for (int round = 0; round < 12; ++round) {
      const std::string mode = row.mode;
      const Bytes key = random_bytes(rng, row.key);
      const RandomCase c(rng, mode, round);
      SCOPED_TRACE(std::string(row.name) + " round " + std::to_string(round) + " piece " + std::to_string(c.piece));
      const Ref ref(key);
      EXPECT_EQ(hex(run(row.name, c.enc, key, c.row_iv(mode), c.in, c.piece)),
                hex(nettle_modes(ref.block, mode, c.enc, c.iv, c.in)));
    }
}

// Nettle undoes both CBC layers and checks the SHA-1 check value.
TEST(DesProvNettle, KeyWrapIsRfc3217) {
  std::mt19937 rng(0x3217);
  for (size_t n : {8, 16, 24, 32}) {
    const Bytes kek = random_bytes(rng, 24), key = random_bytes(rng, n);
    Cipher w(any_row("DES3-WRAP"));
    ASSERT_EQ(w.init(true, kek, Bytes{}), 1);
    // Wrapping adds 16 bytes: an 8-byte IV in front and an 8-byte check value behind the key. An
    // 8-byte key gives 24 bytes.
    Bytes wrapped(n + 16);
    size_t outl = 0;
    ASSERT_EQ(w.cipher(wrapped.data(), &outl, wrapped.size(), key.data(), key.size()), 1);

    des3_ctx c;
    des3_set_key(&c, kek.data());
    Bytes iv = pctest::unhex("4adda22c79e82105"), tmp(n + 16);
    // The outer layer comes off first, under its fixed IV. Nettle writes the chaining value back
    // through the IV pointer, so iv is a local buffer that may change.
    cbc_decrypt(&c, reinterpret_cast<nettle_cipher_func *>(des3_decrypt), 8, iv.data(), tmp.size(), tmp.data(),
                wrapped.data());
    // The wrap reverses the byte order between its two CBC passes. Once that is undone, the first
    // 8 bytes are the inner IV and the other n + 8 are the inner ciphertext.
    std::reverse(tmp.begin(), tmp.end());
    Bytes inner(n + 8);
    cbc_decrypt(&c, reinterpret_cast<nettle_cipher_func *>(des3_decrypt), 8, tmp.data(), inner.size(), inner.data(),
                tmp.data() + 8);
    EXPECT_EQ(hex(Bytes(inner.begin(), inner.begin() + n)), hex(key)) << n;
    sha1_ctx s;
    sha1_init(&s);
    sha1_update(&s, n, key.data());
    unsigned char digest[SHA1_DIGEST_SIZE];
    sha1_digest(&s, sizeof(digest), digest);
    // The check value is the first 8 of SHA-1's 20 digest bytes, taken over the plain key. For n =
    // 8, inner holds the key in bytes 0 to 7 and the check value in bytes 8 to 15.
    EXPECT_EQ(hex(Bytes(inner.begin() + n, inner.end())), hex(Bytes(digest, digest + 8))) << n;
  }
}

}  // namespace
