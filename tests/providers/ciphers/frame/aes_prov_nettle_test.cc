// The provider's AES rows against Nettle's AES modes over random keys, IVs,
// lengths and ways of cutting the input into update calls, with either
// key set-up.
#include <gtest/gtest.h>
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/ctr.h>
#include <nettle/nettle-meta.h>

#include <random>

#include "prov_cipher.h"

namespace {

using namespace pctest;

// Sizes 16 and 24 are matched exactly and any other size selects AES-256, so callers must pass
// only 16, 24 or 32.
const nettle_cipher *nettle_for(size_t key_bytes) {
  return key_bytes == 16 ? &nettle_aes128 : key_bytes == 24 ? &nettle_aes192 : &nettle_aes256;
}

// Nettle over the whole message in one call.
Bytes nettle_run(const std::string &mode, bool enc, const Bytes &key, const Bytes &iv0, const Bytes &in) {
  const nettle_cipher *c = nettle_for(key.size());
  // Both key schedules are built whatever the direction. Only ECB and CBC decryption use the
  // decrypting one: CFB, CFB8 and CTR run the block cipher forwards in both directions and take
  // ectx throughout.
  std::vector<unsigned char> ectx(c->context_size), dctx(c->context_size);
  c->set_encrypt_key(ectx.data(), key.data());
  c->set_decrypt_key(dctx.data(), key.data());
  // Nettle's chaining calls advance the IV in place, so they work on a copy and the caller's IV
  // stays usable. A mode outside the chain below would return the zero-filled buffer.
  Bytes out(in.size()), iv = iv0;
  if (mode == "ECB")
    (enc ? c->encrypt : c->decrypt)(enc ? ectx.data() : dctx.data(), in.size(), out.data(), in.data());
  else if (mode == "CBC" && enc)
    cbc_encrypt(ectx.data(), c->encrypt, 16, iv.data(), in.size(), out.data(), in.data());
  else if (mode == "CBC")
    cbc_decrypt(dctx.data(), c->decrypt, 16, iv.data(), in.size(), out.data(), in.data());
  else if (mode == "CFB")
    (enc ? cfb_encrypt : cfb_decrypt)(ectx.data(), c->encrypt, 16, iv.data(), in.size(), out.data(), in.data());
  else if (mode == "CFB8")
    (enc ? cfb8_encrypt : cfb8_decrypt)(ectx.data(), c->encrypt, 16, iv.data(), in.size(), out.data(), in.data());
  else if (mode == "CTR")
    ctr_crypt(ectx.data(), c->encrypt, 16, iv.data(), in.size(), out.data(), in.data());
  return out;
}

// Ours, over random pieces.
Bytes ours_run(const std::string &name, bool enc, const Bytes &key, const Bytes &iv, const Bytes &in,
               std::mt19937 &rng) {
  Cipher ci(name);
  EXPECT_EQ(ci.init(enc, key, iv), 1);
  EXPECT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
  // One block of slack beyond the input leaves room for output at any point of the run, and the
  // buffer is cut to the true length at the end.
  Bytes out(in.size() + 16);
  size_t total = 0, outl = 0;
  for (size_t off = 0; off < in.size();) {
    // A piece may be 0 bytes, which exercises empty updates without advancing off. The minimum
    // keeps the last piece inside the input. An empty message skips the loop and reaches only the
    // final call.
    const size_t n = std::min<size_t>(std::uniform_int_distribution<size_t>(0, 70)(rng), in.size() - off);
    EXPECT_EQ(ci.update(out.data() + total, &outl, out.size() - total, in.data() + off, n), 1);
    total += outl;
    off += n;
  }
  EXPECT_EQ(ci.final(out.data() + total, &outl, out.size() - total), 1);
  // The length is what the updates and the final wrote together, so bytes lost or added by
  // buffering show up as a mismatch with Nettle.
  out.resize(total + outl);
  return out;
}

class AesProvNettle : public ::testing::TestWithParam<Caps> {};

TEST_P(AesProvNettle, RandomMessagesInRandomPieces) {
  CapsScope caps(GetParam().word);
  // The fixed seed gives each capability setting the same sequence of cases. ours_run draws its
  // piece sizes from this generator too, so a change in the number of draws alters the cases that
  // follow.
  std::mt19937 rng(0x5eed);
  for (const char *mode : {"ECB", "CBC", "CFB", "CFB8", "CTR"}) {
    const bool blocks = std::string(mode) == "ECB" || std::string(mode) == "CBC";
    for (int trial = 0; trial < 60; ++trial) {
      // The key size cycles with period 3 and the direction with period 2, so six consecutive
      // trials cover each pairing and 60 trials cover each ten times.
      const size_t key_bytes = 16 + 8 * (trial % 3);
      const Bytes key = ctest::pattern(key_bytes, rng()), iv = ctest::pattern(16, rng());
      size_t len = std::uniform_int_distribution<size_t>(0, 300)(rng);
      // ECB and CBC run without padding and need whole blocks: a drawn length of 45 becomes 45 -
      // 13 = 32.
      if (blocks) len -= len % 16;
      const Bytes msg = ctest::pattern(len, rng());
      const std::string name = "AES-" + std::to_string(key_bytes * 8) + "-" + mode;
      const bool enc = trial % 2 == 0;
      // ECB rows have an IV length of 0, so our side gets an empty IV there, while nettle_run
      // receives one and ignores it for ECB.
      EXPECT_EQ(hex(ours_run(name, enc, key, blocks && std::string(mode) == "ECB" ? Bytes{} : iv, msg, rng)),
                hex(nettle_run(mode, enc, key, iv, msg)))
          << name << " enc " << enc << " len " << len;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, AesProvNettle, ::testing::ValuesIn(capability_settings()), caps_name);

}  // namespace
