// The RC2, RC4 and RC4-HMAC-MD5 records against Nettle's ARCTWO, ARCFOUR
// and HMAC-MD5 over random keys (of random length and effective size),
// IVs, lengths and ways of cutting the input.
#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <nettle/arctwo.h>
#include <nettle/hmac.h>

#include "des_records.h"
#include "tests/providers/ciphers/des/nettle_modes.h"

namespace {

using desrec::Bytes;
using desrec::LegacyCtx;
using destest::random_bytes;
using destest::RandomCase;

// Runs each record and Nettle on the same random input and compares the output bytes. The
// generators have fixed seeds, so a failing round comes back on the next run, and the traces give
// the sizes that led to it. Key length and effective bits must be in the context before init,
// because init builds the key schedule from them.
TEST(RcRecordsNettle, Rc2OnRandomInputs) {
  const std::pair<const char *, aesrec::Getter> modes[] = {
      {"ECB", EVP_rc2_ecb}, {"CBC", EVP_rc2_cbc}, {"CFB", EVP_rc2_cfb64}, {"OFB", EVP_rc2_ofb}};
  std::mt19937 rng(0x7c2);
  for (const auto &[mode, get] : modes)
    for (int round = 0; round < 16; ++round) {
      const Bytes key = random_bytes(rng, std::uniform_int_distribution<size_t>(1, 128)(rng));
      // 1024 bits is the full 128-byte key, so the effective size may be below or above the length
      // of the key drawn.
      const int bits = std::uniform_int_distribution<int>(1, 1024)(rng);
      const RandomCase c(rng, mode, round);
      SCOPED_TRACE(std::string(mode) + " key " + std::to_string(key.size()) + " bits " + std::to_string(bits));
      arctwo_ctx n;
      arctwo_set_key_ekb(&n, key.size(), key.data(), static_cast<unsigned>(bits));
      // The casts are needed because Nettle's ARCTWO functions take a typed context, while its
      // generic cipher type takes a void pointer.
      const Bytes want = destest::nettle_modes({&n, reinterpret_cast<nettle_cipher_func *>(arctwo_encrypt),
                                                reinterpret_cast<nettle_cipher_func *>(arctwo_decrypt)},
                                               mode, c.enc, c.iv, c.in);
      LegacyCtx ours(get(), c.enc ? 1 : 0);
      ours.get()->key_len = static_cast<int>(key.size());
      ASSERT_EQ(ours.ctrl(EVP_CTRL_SET_RC2_KEY_BITS, bits, nullptr), 1);
      ASSERT_EQ(ours.init(key, desrec::iv16(c.row_iv(mode))), 1);
      // The envelope hands the block modes whole blocks only.
      const bool blocks = EVP_CIPHER_get_block_size(get()) == 8;
      // Clearing the low three bits rounds down to whole blocks: 21 becomes 16, and 5 becomes 0,
      // which is raised to 8.
      const size_t piece = blocks ? std::max<size_t>(8, c.piece & ~size_t{7}) : std::max<size_t>(1, c.piece);
      EXPECT_EQ(ctest::hex(ours.run(c.in, piece)), ctest::hex(want));
    }
}

TEST(RcRecordsNettle, Rc4AndTlsRecordsOnRandomInputs) {
  std::mt19937 rng(0x7c4);
  for (int round = 0; round < 24; ++round) {
    const Bytes key = random_bytes(rng, std::uniform_int_distribution<size_t>(1, 256)(rng));
    const Bytes in = random_bytes(rng, std::uniform_int_distribution<size_t>(0, 700)(rng));
    arcfour_ctx a;
    arcfour_set_key(&a, key.size(), key.data());
    Bytes want(in.size());
    arcfour_crypt(&a, in.size(), want.data(), in.data());
    LegacyCtx ours(EVP_rc4(), 1);
    // Replaces the record's default of 16 bytes, so init reads the whole random key.
    ours.get()->key_len = static_cast<int>(key.size());
    ASSERT_EQ(ours.init(key, Bytes{}), 1);
    EXPECT_EQ(ctest::hex(ours.run(in, std::uniform_int_distribution<size_t>(1, 97)(rng))), ctest::hex(want));
  }
  // Records of random payloads and MAC keys, sealed by the record and
  // built from Nettle's parts.
  for (int round = 0; round < 12; ++round) {
    // MAC keys up to 130 bytes fall on both sides of MD5's 64-byte block; longer ones are hashed
    // first.
    const Bytes rc4key = random_bytes(rng, 16), mackey = random_bytes(rng, std::uniform_int_distribution<size_t>(0, 130)(rng));
    const Bytes payload = random_bytes(rng, std::uniform_int_distribution<size_t>(0, 600)(rng));
    // Eight sequence bytes, the type, the two version bytes and a big-endian payload length make
    // 13 bytes; a 600-byte payload ends the header with 02 58.
    Bytes header = ctest::unhex("00000000000000171703");
    header.push_back(0x03);
    header.push_back(static_cast<unsigned char>(payload.size() >> 8));
    header.push_back(static_cast<unsigned char>(payload.size()));
    hmac_md5_ctx h;
    hmac_md5_set_key(&h, mackey.size(), mackey.data());
    hmac_md5_update(&h, header.size(), header.data());
    hmac_md5_update(&h, payload.size(), payload.data());
    Bytes plain = payload;
    plain.resize(payload.size() + 16);
    // The MAC covers header and payload and goes behind the payload before RC4 runs, so it is
    // encrypted too.
    hmac_md5_digest(&h, 16, plain.data() + payload.size());
    arcfour_ctx a;
    arcfour_set_key(&a, rc4key.size(), rc4key.data());
    Bytes want(plain.size());
    arcfour_crypt(&a, plain.size(), want.data(), plain.data());

    SCOPED_TRACE("payload " + std::to_string(payload.size()) + " MAC key " + std::to_string(mackey.size()));
    LegacyCtx ours(EVP_rc4_hmac_md5(), 1);
    ASSERT_EQ(ours.init(rc4key, Bytes{}), 1);
    ASSERT_EQ(ours.ctrl(EVP_CTRL_AEAD_SET_MAC_KEY, static_cast<int>(mackey.size()), const_cast<unsigned char *>(mackey.data())), 1);
    // The header comes after both keys and before the data; 16 is the size the MAC adds.
    ASSERT_EQ(ours.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), 16);
    Bytes out(plain.size());
    // The length must be payload plus MAC, as the header announced.
    ASSERT_EQ(ours.cipher(out.data(), plain.data(), out.size()), 1);
    EXPECT_EQ(ctest::hex(out), ctest::hex(want));
  }
}

}  // namespace
