// The modes over our AES against Nettle's modes over its AES: random keys,
// IVs and lengths from 0 to 5000, unaligned and in-place buffers, one call
// or many calls of random lengths (which enter the whole-block loops in
// the middle of a block).
#include <gtest/gtest.h>
#include <nettle/cbc.h>
#include <nettle/ccm.h>
#include <nettle/cfb.h>
#include <nettle/ctr.h>
#include <nettle/gcm.h>
#include <nettle/nettle-meta.h>
#include <nettle/xts.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "modes_support.h"

namespace {

using namespace modestest;

// Compares the mode functions with Nettle on generated inputs. trials builds each Trial and passes
// it to a test's lambda, which computes Nettle's answer with a NettleKey and then runs the mode
// functions through ours, which places the data at the trial's offsets or in place. The reverse
// direction reuses a copy of the Trial with the ciphertext as its data. Where a test splits its
// input, in_pieces makes the calls, and the chaining state lives outside the lambda so that it
// carries across them.
struct Trial {
  const nettle_cipher *cipher;
  Bytes key, iv, data;
  size_t in_at, out_at;
  bool in_place;
};

// Deterministic random trials; every fifth one in place.
template <class F>
void trials(int count, size_t max_len, size_t iv_len, F f) {
  // The fixed seed makes each run repeat the same inputs. Tests that need more random values use
  // their own generator, so their draws do not change the trials.
  std::mt19937 rng(20240611);
  const nettle_cipher *ciphers[] = {&nettle_aes128, &nettle_aes192, &nettle_aes256};
  for (int t = 0; t < count; ++t) {
    Trial tr;
    // Key sizes rotate by three and in-place runs come every fifth trial, so each key size meets
    // an in-place run within 15 trials.
    tr.cipher = ciphers[t % 3];
    auto rnd = [&](size_t n) {
      Bytes b(n);
      for (auto &x : b) x = static_cast<unsigned char>(rng());
      return b;
    };
    tr.key = rnd(tr.cipher->key_size);
    tr.iv = rnd(iv_len);
    // The first 40 trials use lengths 0 to 39 in order, covering each offset in the first two
    // blocks. Later ones draw from 0 to max_len inclusive.
    size_t len = t < 40 ? static_cast<size_t>(t) : rng() % (max_len + 1);
    tr.data = rnd(len);
    tr.in_at = rng() % 4;
    tr.out_at = rng() % 4;
    tr.in_place = t % 5 == 0;
    f(tr);
  }
}

struct NettleKey {
  // Nettle's key contexts are used here as raw bytes whose size the cipher descriptor gives. Both
  // schedules are set up at once.
  std::vector<unsigned char> enc, dec;
  NettleKey(const nettle_cipher *c, const Bytes &key) : enc(c->context_size), dec(c->context_size) {
    c->set_encrypt_key(enc.data(), key.data());
    c->set_decrypt_key(dec.data(), key.data());
  }
};

// Runs our function over an unaligned copy (or in place) and returns the output.
template <class F>
Bytes ours(const Trial &tr, size_t out_len, F f) {
  // The 8 spare bytes leave room for an offset of up to 3.
  Bytes in(tr.data.size() + 8), out(out_len + 8);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!tr.data.empty()) std::memcpy(in.data() + tr.in_at, tr.data.data(), tr.data.size());
  unsigned char *src = in.data() + tr.in_at;
  // In place, the output lands in the input buffer, so out_len must fit there after in_at. The
  // callers pass the data's own size.
  unsigned char *dst = tr.in_place ? src : out.data() + tr.out_at;
  f(src, dst);
  return Bytes(dst, dst + out_len);
}

// Calls f(offset, length) over [0, len) in one piece or in pieces of random
// lengths, some of them shorter than a block.
template <class F>
void in_pieces(size_t len, bool split, std::mt19937 &rng, F f) {
  // Empty input makes no call here, so the caller's IV and position keep their starting values.
  size_t at = 0;
  while (at < len) {
    size_t n = len - at;
    // About a third of the pieces are 0 to 15 bytes and the rest 0 to 199, cut to what remains. A
    // draw of zero makes an empty call and does not advance, which also checks that such a call
    // leaves the state alone.
    if (split) n = std::min(n, static_cast<size_t>(rng() % 3 == 0 ? rng() % 16 : rng() % 200));
    f(at, n);
    at += n;
  }
}

// OFB's keystream is the block function iterated on the IV; Nettle has no
// OFB of its own, so the reference XORs its encryptions.
Bytes nettle_ofb(const nettle_cipher *c, const void *ctx, Bytes iv, const Bytes &data) {
  // iv is taken by value because it serves as the feedback register and is overwritten.
  Bytes out(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    // A new keystream block is made at each multiple of 16. For 20 bytes that is at i = 0 and i =
    // 16, and the last 12 bytes of the second block go unused.
    if (i % 16 == 0) c->encrypt(ctx, 16, iv.data(), iv.data());
    out[i] = static_cast<unsigned char>(data[i] ^ iv[i % 16]);
  }
  return out;
}

TEST(ModesAgainstNettle, CfbAndOfbInOneOrManyCalls) {
  std::mt19937 rng(9);
  // A failed ASSERT returns from the lambda it stands in, not from the whole test, so trials still
  // goes on to the next input.
  trials(200, 5000, 16, [&](const Trial &tr) {
    NettleKey nk(tr.cipher, tr.key);
    Key k(tr.key);
    Bytes ncfb(tr.data.size()), niv = tr.iv;
    cfb_encrypt(nk.enc.data(), tr.cipher->encrypt, 16, niv.data(), tr.data.size(), ncfb.data(), tr.data.data());
    const Bytes nofb = nettle_ofb(tr.cipher, nk.enc.data(), tr.iv, tr.data);
    for (bool split : {false, true}) {
      for (int mode = 0; mode < 3; ++mode) {  // CFB encryption, CFB decryption, OFB
        // The copy keeps the trial's offsets and in-place flag, and only the data changes for
        // decryption.
        Trial run = tr;
        if (mode == 1) run.data = ncfb;
        const Bytes &want = mode == 0 ? ncfb : mode == 1 ? tr.data : nofb;
        // A fresh IV and position for each run, declared outside the lambdas so that successive
        // pieces continue the same stream.
        Bytes iv = tr.iv;
        int num = 0;
        Bytes got = ours(run, run.data.size(), [&](const unsigned char *s, unsigned char *d) {
          in_pieces(run.data.size(), split, rng, [&](size_t at, size_t n) {
            if (mode < 2)
              CRYPTO_cfb128_encrypt(s + at, d + at, n, &k.enc, iv.data(), &num, mode == 0, aes_enc);
            else
              CRYPTO_ofb128_encrypt(s + at, d + at, n, &k.enc, iv.data(), &num, aes_enc);
          });
        });
        ASSERT_EQ(got, want) << tr.data.size() << " mode " << mode << " split " << split;
        // num is the position within the current block, however the input was split: 37 bytes
        // leave 5.
        ASSERT_EQ(num, static_cast<int>(tr.data.size() % 16));
      }
    }
  });
}

TEST(ModesAgainstNettle, Cbc) {
  trials(200, 5000, 16, [](Trial tr) {
    // CBC here takes whole blocks, so the length is rounded down: 37 becomes 32, and lengths under
    // 16 become empty.
    tr.data.resize(tr.data.size() & ~size_t{15});
    NettleKey nk(tr.cipher, tr.key);
    Key k(tr.key);
    Bytes theirs(tr.data.size()), niv = tr.iv;
    cbc_encrypt(nk.enc.data(), tr.cipher->encrypt, 16, niv.data(), tr.data.size(), theirs.data(), tr.data.data());
    Bytes iv = tr.iv;
    Bytes got = ours(tr, tr.data.size(), [&](const unsigned char *s, unsigned char *d) {
      CRYPTO_cbc128_encrypt(s, d, tr.data.size(), &k.enc, iv.data(), aes_enc);
    });
    ASSERT_EQ(got, theirs) << tr.data.size();
    // The next IV is the last ciphertext block, which exists only when there was data.
    if (!tr.data.empty()) {
      ASSERT_EQ(iv, niv);
    }
    Trial back = tr;
    back.data = theirs;
    Bytes iv2 = tr.iv;
    Bytes plain = ours(back, tr.data.size(), [&](const unsigned char *s, unsigned char *d) {
      CRYPTO_cbc128_decrypt(s, d, theirs.size(), &k.dec, iv2.data(), aes_dec);
    });
    ASSERT_EQ(plain, tr.data);
  });
}

TEST(ModesAgainstNettle, CtrBothFormsInOneOrManyCalls) {
  std::mt19937 rng(10);
  trials(200, 5000, 16, [&](Trial tr) {
    // Counters near the wrap of the low 64 bits carry into the high half.
    if (tr.data.size() % 3 == 0) std::fill(tr.iv.begin() + 8, tr.iv.end(), 0xFF);
    NettleKey nk(tr.cipher, tr.key);
    Key k(tr.key);
    Bytes theirs(tr.data.size()), nctr = tr.iv;
    ctr_crypt(nk.enc.data(), tr.cipher->encrypt, 16, nctr.data(), tr.data.size(), theirs.data(), tr.data.data());
    for (bool split : {false, true}) {
      for (int form = 0; form < 2; ++form) {
        if (form == 1 && tr.data.size() % 3 == 0) continue;  // that form counts in 32 bits only
        // ecount and num go with this IV: together they let a call resume in the middle of a
        // keystream block.
        Bytes iv = tr.iv;
        unsigned char ecount[16];
        unsigned int num = 0;
        Bytes got = ours(tr, tr.data.size(), [&](const unsigned char *s, unsigned char *d) {
          in_pieces(tr.data.size(), split, rng, [&](size_t at, size_t n) {
            if (form == 0)
              CRYPTO_ctr128_encrypt(s + at, d + at, n, &k.enc, iv.data(), ecount, &num, aes_enc);
            else
              CRYPTO_ctr128_encrypt_ctr32(s + at, d + at, n, &k.enc, iv.data(), ecount, &num, aes_ctr32);
          });
        });
        ASSERT_EQ(got, theirs) << tr.data.size() << " form " << form << " split " << split;
        ASSERT_EQ(num, tr.data.size() % 16);
        if (form == 0) {
          ASSERT_EQ(iv, nctr);
        }
      }
    }
  });
}

TEST(ModesAgainstNettle, Gcm) {
  std::mt19937 rng(7);
  trials(150, 5000, 12, [&](Trial tr) {
    // A 12-byte IV is used directly in the counter block, while other lengths are hashed into it.
    // About a third of the trials draw a length from 1 to 40 to reach the hashed path.
    tr.iv.resize(rng() % 3 == 0 ? 1 + rng() % 40 : 12);
    // Filled again because resize gives zeros for bytes beyond the original 12.
    for (auto &b : tr.iv) b = static_cast<unsigned char>(rng());
    Bytes aad(rng() % 70);
    for (auto &b : aad) b = static_cast<unsigned char>(rng());
    NettleKey nk(tr.cipher, tr.key);
    gcm_key gk;
    gcm_ctx gc;
    gcm_set_key(&gk, nk.enc.data(), tr.cipher->encrypt);
    gcm_set_iv(&gc, &gk, tr.iv.size(), tr.iv.data());
    gcm_update(&gc, &gk, aad.size(), aad.data());
    Bytes theirs(tr.data.size());
    gcm_encrypt(&gc, &gk, nk.enc.data(), tr.cipher->encrypt, tr.data.size(), theirs.data(), tr.data.data());
    unsigned char ntag[16];
    gcm_digest(&gc, &gk, nk.enc.data(), tr.cipher->encrypt, 16, ntag);

    Key k(tr.key);
    GCM128_CONTEXT *g = CRYPTO_gcm128_new(&k.enc, aes_enc);
    ASSERT_NE(g, nullptr);
    CRYPTO_gcm128_setiv(g, tr.iv.data(), tr.iv.size());
    ASSERT_EQ(CRYPTO_gcm128_aad(g, aad.data(), aad.size()), 0);
    Bytes got = ours(tr, tr.data.size(), [&](const unsigned char *s, unsigned char *d) {
      ASSERT_EQ(CRYPTO_gcm128_encrypt(g, s, d, tr.data.size()), 0);
    });
    ASSERT_EQ(got, theirs);
    // Nettle's tag is checked through finish, which returns 0 on a match.
    ASSERT_EQ(CRYPTO_gcm128_finish(g, ntag, 16), 0) << tr.data.size() << " iv " << tr.iv.size();

    CRYPTO_gcm128_setiv(g, tr.iv.data(), tr.iv.size());
    CRYPTO_gcm128_aad(g, aad.data(), aad.size());
    Trial back = tr;
    back.data = theirs;
    Bytes plain = ours(back, theirs.size(), [&](const unsigned char *s, unsigned char *d) {
      // Encryption above used the block form, so decrypting with the stream form also checks the
      // two against each other.
      ASSERT_EQ(CRYPTO_gcm128_decrypt_ctr32(g, s, d, theirs.size(), aes_ctr32), 0);
    });
    ASSERT_EQ(plain, tr.data);
    // One flipped bit must make finish report a mismatch. It is flipped back afterwards because
    // the last decryption below needs the true tag.
    ntag[0] ^= 0x40;
    ASSERT_EQ(CRYPTO_gcm128_finish(g, ntag, 16), 1);
    ntag[0] ^= 0x40;

    // Decryption by the block function, in pieces.
    CRYPTO_gcm128_setiv(g, tr.iv.data(), tr.iv.size());
    CRYPTO_gcm128_aad(g, aad.data(), aad.size());
    plain = ours(back, theirs.size(), [&](const unsigned char *s, unsigned char *d) {
      in_pieces(theirs.size(), true, rng, [&](size_t at, size_t n) {
        ASSERT_EQ(CRYPTO_gcm128_decrypt(g, s + at, d + at, n), 0);
      });
    });
    ASSERT_EQ(plain, tr.data);
    ASSERT_EQ(CRYPTO_gcm128_finish(g, ntag, 16), 0);
    // The context came from CRYPTO_gcm128_new, so it must be released once the last finish is
    // done.
    CRYPTO_gcm128_release(g);
  });
}

TEST(ModesAgainstNettle, Ccm) {
  std::mt19937 rng(8);
  trials(150, 5000, 13, [&](Trial tr) {
    const size_t nlen = 7 + rng() % 7;  // L from 8 down to 2
    tr.iv.resize(nlen);
    const unsigned int L = static_cast<unsigned int>(15 - nlen);
    // A two-byte length field can describe at most 0xFFFF bytes. The present limit of 5000 stays
    // below that, but a larger max_len would need this cut.
    if (L == 2 && tr.data.size() > 0xFFFF) tr.data.resize(0xFFFF);
    // CCM tags have even lengths from 4 to 16: a draw of 0 gives 4 and a draw of 6 gives 16.
    const unsigned int M = 4 + 2 * (rng() % 7);
    Bytes aad(rng() % 3 == 0 ? 0 : rng() % 100);
    for (auto &b : aad) b = static_cast<unsigned char>(rng());
    NettleKey nk(tr.cipher, tr.key);
    Bytes theirs(tr.data.size() + M);
    // Nettle's length argument counts the tag, so theirs holds the ciphertext followed by M tag
    // bytes.
    ccm_encrypt_message(nk.enc.data(), tr.cipher->encrypt, nlen, tr.iv.data(), aad.size(), aad.data(), M,
                        theirs.size(), theirs.data(), tr.data.data());
    Key k(tr.key);
    CCM128_CONTEXT c;
    CRYPTO_ccm128_init(&c, M, L, &k.enc, aes_enc);
    ASSERT_EQ(CRYPTO_ccm128_setiv(&c, tr.iv.data(), nlen, tr.data.size()), 0);
    CRYPTO_ccm128_aad(&c, aad.data(), aad.size());
    Bytes got = ours(tr, tr.data.size(), [&](const unsigned char *s, unsigned char *d) {
      ASSERT_EQ(CRYPTO_ccm128_encrypt(&c, s, d, tr.data.size()), 0);
    });
    // ours returned just the ciphertext, so the buffer grows to take the tag before it is compared
    // with Nettle's joined output.
    got.resize(tr.data.size() + M);
    ASSERT_EQ(CRYPTO_ccm128_tag(&c, got.data() + tr.data.size(), M), M);
    ASSERT_EQ(got, theirs) << tr.data.size() << " M " << M << " L " << L;

    ASSERT_EQ(CRYPTO_ccm128_setiv(&c, tr.iv.data(), nlen, tr.data.size()), 0);
    CRYPTO_ccm128_aad(&c, aad.data(), aad.size());
    Trial back = tr;
    // Decryption takes the ciphertext alone. The tag is left off and compared at the end.
    back.data.assign(theirs.begin(), theirs.end() - M);
    Bytes plain = ours(back, tr.data.size(), [&](const unsigned char *s, unsigned char *d) {
      ASSERT_EQ(CRYPTO_ccm128_decrypt(&c, s, d, tr.data.size()), 0);
    });
    ASSERT_EQ(plain, tr.data);
    Bytes tag(M);
    ASSERT_EQ(CRYPTO_ccm128_tag(&c, tag.data(), M), M);
    ASSERT_TRUE(std::equal(tag.begin(), tag.end(), theirs.end() - M));
  });
}

TEST(ModesAgainstNettle, Xts) {
  trials(150, 5000, 16, [](Trial tr) {
    // XTS needs at least one full block, so shorter trials are extended to 16 bytes with zeros.
    if (tr.data.size() < 16) tr.data.resize(16);
    // XTS is defined for AES-128 and AES-256 but not AES-192, so those trials keep the first 16
    // key bytes and switch cipher.
    if (tr.cipher == &nettle_aes192) {
      tr.cipher = &nettle_aes128;
      tr.key.resize(16);
    }
    Bytes key2 = tr.key;
    // Derives a tweak key that differs from the data key in each byte: 0x10 becomes 0x71. A byte
    // could stay the same only if 6b were 255 modulo 256, which is impossible because 6b is even.
    for (auto &b : key2) b = static_cast<unsigned char>(b * 7 + 1);
    NettleKey n1(tr.cipher, tr.key), n2(tr.cipher, key2);
    Bytes theirs(tr.data.size());
    xts_encrypt_message(n1.enc.data(), n2.enc.data(), tr.cipher->encrypt, tr.iv.data(), tr.data.size(),
                        theirs.data(), tr.data.data());
    Key k1(tr.key), k2(key2);
    XTS128_CONTEXT enc = {&k1.enc, &k2.enc, aes_enc, aes_enc}, dec = {&k1.dec, &k2.enc, aes_dec, aes_enc};
    Bytes got = ours(tr, tr.data.size(), [&](const unsigned char *s, unsigned char *d) {
      ASSERT_EQ(CRYPTO_xts128_encrypt(&enc, tr.iv.data(), s, d, tr.data.size(), 1), 0);
    });
    ASSERT_EQ(got, theirs) << tr.data.size();
    Trial back = tr;
    back.data = theirs;
    Bytes plain = ours(back, theirs.size(), [&](const unsigned char *s, unsigned char *d) {
      ASSERT_EQ(CRYPTO_xts128_encrypt(&dec, tr.iv.data(), s, d, theirs.size(), 0), 0);
    });
    ASSERT_EQ(plain, tr.data);
  });
}

}  // namespace
