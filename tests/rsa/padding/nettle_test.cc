// PSS blocks and PKCS #1 v1.5 type 2 checks against Nettle's, on random
// inputs: moduli of every bit length modulo 8, SHA-256/384/512 and salts
// from none to the largest.
#include <gmp.h>
#include <nettle/nettle-meta.h>
#include <nettle/pkcs1.h>
#include <nettle/pss.h>

#include <random>

#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "pad_support.h"
#include "tests/support/gmp_bytes.h"

namespace {

using padtest::Bytes;
using padtest::QueuedRand;

// Compares PSS encoding and PKCS #1 v1.5 type 2 decoding with Nettle's on the same inputs. The PSS
// test hands one salt to both encoders, ours through QueuedRand, demands equal blocks and lets
// each side verify the other's. The type 2 test builds good and broken blocks and demands the same
// verdict, length and message. Blocks reach Nettle as GMP integers, and fixed generator seeds make
// the runs repeatable.
Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  for (auto &c : b) c = static_cast<unsigned char>(rng());
  return b;
}

using qtest::mpz_bytes;

TEST(PssNettle, SameBlocksAndEachAcceptsTheOther) {
  std::mt19937 rng(0x9551);
  struct Hash {
    const EVP_MD *(*ours)();
    const nettle_hash *theirs;
  } hashes[] = {{EVP_sha256, &nettle_sha256}, {EVP_sha384, &nettle_sha384}, {EVP_sha512, &nettle_sha512}};
  for (int bits : {1024, 1025, 1030, 1031, 2048, 2049, 3072, 4095, 4096}) {
    // Only the modulus's length matters to the encoding.
    padtest::Key key;
    Bytes n = random_bytes(rng, static_cast<size_t>(bits + 7) / 8);
    // Sets the top bit, then shifts it to where the length needs it: 1025 bits take 129 bytes and
    // a shift of 7, leaving a first byte of 1, while 1024 bits need no shift.
    n[0] = static_cast<unsigned char>((n[0] | 0x80) >> ((8 - bits % 8) % 8));
    key.r.n = padtest::bn_of(n);
    ASSERT_EQ(BN_num_bits(key.r.n), bits);
    const size_t num = n.size();
    for (const Hash &h : hashes) {
      const int hlen = EVP_MD_get_size(h.ours());
      // The encoding has one bit less than the modulus. For 1025 bits and SHA-256 it fills 128
      // bytes, not 129, so the largest salt is 128 - 32 - 2 = 94.
      const int max_salt = static_cast<int>((bits - 1 + 7) / 8) - hlen - 2;
      for (int slen : {0, 20, hlen, max_salt}) {
        // With 1024 bits and SHA-512 the limit is 62, below the digest-sized salt of 64.
        if (slen > max_salt) continue;
        const Bytes mhash = random_bytes(rng, static_cast<size_t>(hlen));
        const Bytes salt = random_bytes(rng, static_cast<size_t>(slen));
        Bytes em(num);
        {
          QueuedRand rand(salt);
          ASSERT_EQ(RSA_padding_add_PKCS1_PSS(key.get(), em.data(), mhash.data(), h.ours(), slen), 1)
              << bits << " " << hlen << " " << slen;
        }
        mpz_t m;
        mpz_init(m);
        ASSERT_EQ(pss_encode_mgf1(m, static_cast<size_t>(bits - 1), h.theirs, static_cast<size_t>(slen), salt.data(),
                                  mhash.data()),
                  1);
        // Padding to num bytes restores the leading zero byte that a 1025-bit modulus leaves in
        // front of the encoding.
        EXPECT_EQ(em, mpz_bytes(m, num)) << bits << " " << hlen << " " << slen;
        EXPECT_EQ(RSA_verify_PKCS1_PSS(key.get(), mhash.data(), h.ours(), mpz_bytes(m, num).data(), slen), 1);
        mpz_import(m, num, 1, 1, 1, 0, em.data());
        EXPECT_EQ(pss_verify_mgf1(m, static_cast<size_t>(bits - 1), h.theirs, static_cast<size_t>(slen),
                                  mhash.data()),
                  1);
        mpz_clear(m);
      }
    }
  }
}

// Blocks both sides must judge alike: well formed with any padding of
// eight bytes or more, and broken in the header or without a separator.
TEST(Pkcs1Type2Nettle, SameVerdictAndMessageOnRandomBlocks) {
  std::mt19937 rng(0x7e2);
  for (int round = 0; round < 400; ++round) {
    const size_t num = round % 2 == 0 ? 256 : 128;
    // At most num - 11, so that two header bytes, eight padding bytes and the separator still fit.
    const size_t mlen = rng() % (num - 11 + 1);
    Bytes block = random_bytes(rng, num);
    // A zero here would act as an earlier separator and change the message.
    for (size_t i = 2; i < num - mlen - 1; ++i)
      if (block[i] == 0) block[i] = 0x01;
    block[0] = 0;
    block[1] = 2;
    block[num - mlen - 1] = 0;
    switch (round % 5) {
      case 1:
        block[0] = static_cast<unsigned char>(1 + rng() % 255);
        break;
      case 2:
        block[1] = static_cast<unsigned char>(rng() % 2 == 0 ? 1 : 3);
        break;
      case 3:
        // Clears zeros from the message too, since any one of them could serve as the separator.
        for (size_t i = 2; i < num; ++i)
          if (block[i] == 0) block[i] = 0x02;
        break;
      default:
        break;
    }
    Bytes ours(num);
    const int got = RSA_padding_check_PKCS1_type_2(ours.data(), static_cast<int>(num), block.data(),
                                                   static_cast<int>(num), static_cast<int>(num));
    ERR_clear_error();
    mpz_t m;
    mpz_init(m);
    mpz_import(m, num, 1, 1, 1, 0, block.data());
    Bytes theirs(num);
    // Holds the buffer's capacity going in and the message length coming out.
    size_t len = num;
    const int ok = pkcs1_decrypt(num, m, &len, theirs.data());
    mpz_clear(m);
    ASSERT_EQ(got >= 0, ok == 1) << "round " << round;
    if (ok == 1) {
      ASSERT_EQ(static_cast<size_t>(got), len) << "round " << round;
      EXPECT_EQ(Bytes(ours.begin(), ours.begin() + got), Bytes(theirs.begin(), theirs.begin() + len));
    }
  }
}

}  // namespace
