// The legacy rows against Nettle's Blowfish, CAST128, ARCTWO and ARCFOUR
// over random keys (of random length where the cipher allows), IVs,
// lengths and ways of cutting the input into update calls.
#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <nettle/arctwo.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/hmac.h>

#include "tests/providers/ciphers/des/nettle_modes.h"
#include "rc4_hmac_md5.h"

namespace {

using namespace destest;
using pctest::hex;

// Nettle gives each block function a first parameter of that cipher's own context type, while the
// mode helper takes one common function type. The cast drops the type check, so the context passed
// beside the function must be the one that cipher expects.
template <class F>
nettle_cipher_func *as_fn(F f) {
  return reinterpret_cast<nettle_cipher_func *>(f);
}

// Key bounds are in bytes and inclusive, since the distribution drawing from them includes both
// ends.
struct Family {
  const char *prefix;
  size_t min_key, max_key;
  bool rc2;  // the effective key size is set to the key's bits
};

// Whatever is neither BF nor CAST5 falls through to RC2, so a new family needs a branch here as
// well as a row in the test's table.
Bytes nettle_run(const Family &f, const std::string &mode, bool enc, const Bytes &key, const Bytes &iv,
                 const Bytes &in) {
  const std::string p = f.prefix;
  if (p == "BF") {
    blowfish_ctx c;
    // Nettle returns 0 for a weak key.
    EXPECT_EQ(blowfish_set_key(&c, key.size(), key.data()), 1);
    return nettle_modes({&c, as_fn(blowfish_encrypt), as_fn(blowfish_decrypt)}, mode, enc, iv, in);
  }
  if (p == "CAST5") {
    cast128_ctx c;
    cast5_set_key(&c, key.size(), key.data());
    return nettle_modes({&c, as_fn(cast128_encrypt), as_fn(cast128_decrypt)}, mode, enc, iv, in);
  }
  arctwo_ctx c;
  arctwo_set_key_ekb(&c, key.size(), key.data(), static_cast<unsigned>(key.size() * 8));
  return nettle_modes({&c, as_fn(arctwo_encrypt), as_fn(arctwo_decrypt)}, mode, enc, iv, in);
}

Bytes ours(const Family &f, const std::string &mode, const RandomCase &c, const Bytes &key) {
  Cipher ci(legacy(std::string(f.prefix) + "-" + mode));
  // Set before init expands the key, and equal to what nettle_run gives Nettle: a 5-byte key means
  // 40 bits on both sides.
  if (f.rc2 && ci.set_size(KRVN_CIPHER_PARAM_RC2_KEYBITS, key.size() * 8) != 1) return {};
  const Bytes iv = c.row_iv(mode);
  if (ci.init(c.enc, key, iv) != 1 || ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0) != 1) return {};
  return ci.run(c.in, c.piece);
}

TEST(LegacyNettle, BlockCiphersOnRandomInputs) {
  const Family families[] = {{"BF", 8, 56, false}, {"CAST5", 5, 16, false}, {"RC2", 1, 128, true}};
  // One generator runs through all the loops, so a family, mode or round added early changes the
  // inputs of the cases after it.
  std::mt19937 rng(0x1e9a);
  for (const Family &f : families)
    for (const char *mode : {"ECB", "CBC", "CFB", "OFB"})
      for (int round = 0; round < 10; ++round) {
        const Bytes key = random_bytes(rng, std::uniform_int_distribution<size_t>(f.min_key, f.max_key)(rng));
        const RandomCase c(rng, mode, round);
        SCOPED_TRACE(std::string(f.prefix) + "-" + mode + " key " + std::to_string(key.size()) + " round " +
                     std::to_string(round));
        EXPECT_EQ(hex(ours(f, mode, c, key)), hex(nettle_run(f, mode, c.enc, key, c.iv, c.in)));
      }
}

TEST(LegacyNettle, Rc4OnRandomKeysAndPieces) {
  std::mt19937 rng(0xa4c4);
  for (int round = 0; round < 20; ++round) {
    const Bytes key = random_bytes(rng, std::uniform_int_distribution<size_t>(1, 256)(rng));
    // RC4 has no mode of its own, so the case is drawn as for OFB and its IV goes unused.
    const RandomCase c(rng, "OFB", round);
    arcfour_ctx a;
    arcfour_set_key(&a, key.size(), key.data());
    Bytes want(c.in.size());
    // RC4 is the same operation both ways, so the reference ignores c.enc.
    arcfour_crypt(&a, c.in.size(), want.data(), c.in.data());
    Cipher ci(legacy("RC4"));
    ASSERT_EQ(ci.init(c.enc, key, Bytes{}), 1);
    EXPECT_EQ(hex(ci.run(c.in, c.piece)), hex(want)) << "key " << key.size();
  }
}

// The record is RC4 over payload and HMAC-MD5 of header and payload, for
// MAC keys below, at and above one MD5 block.
TEST(LegacyNettle, Rc4HmacMd5RecordsAreRc4OverPayloadAndHmac) {
  std::mt19937 rng(0x4d35);
  for (size_t maclen : {0, 20, 64, 65, 100}) {
    const Bytes key = random_bytes(rng, 16), mackey = random_bytes(rng, maclen);
    const Bytes payload = random_bytes(rng, std::uniform_int_distribution<size_t>(0, 300)(rng));
    rc4md5::Record r(true, mackey, key);
    const Bytes rec = r.seal(payload);

    arcfour_ctx a;
    arcfour_set_key(&a, key.size(), key.data());
    Bytes plain(rec.size());
    // One pass over the whole record suffices because the MAC is encrypted with the keystream that
    // follows directly on the payload's.
    arcfour_crypt(&a, rec.size(), plain.data(), rec.data());
    hmac_md5_ctx h;
    hmac_md5_set_key(&h, mackey.size(), mackey.data());
    // The MAC covers the payload length, not the record length: for 100 bytes the header ends in
    // 0064, not 0074.
    const Bytes hdr = rc4md5::header(payload.size());
    hmac_md5_update(&h, hdr.size(), hdr.data());
    hmac_md5_update(&h, payload.size(), payload.data());
    unsigned char mac[MD5_DIGEST_SIZE];
    hmac_md5_digest(&h, sizeof(mac), mac);
    EXPECT_EQ(hex(plain), hex(cat(payload, Bytes(mac, mac + sizeof(mac))))) << "MAC key " << maclen;
  }
}

}  // namespace
