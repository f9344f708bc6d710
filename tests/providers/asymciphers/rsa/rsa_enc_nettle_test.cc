// The provider's RSA cipher against Nettle: PKCS #1 v1.5 both ways, OAEP
// with SHA-256 both ways through an encoder and decoder over Nettle's
// SHA-256, MGF1 and RSA, and the synthetic messages of implicit rejection
// recomputed over Nettle's SHA-256 and HMAC.
#include <gmp.h>
#include <nettle/hmac.h>
#include <nettle/pkcs1.h>
#include <nettle/pss-mgf1.h>
#include <nettle/rsa.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <random>

#include "rsa_enc_support.h"
#include "tests/support/gmp_bytes.h"
#include "tests/support/nettle_rsa_key.h"

namespace {

using rsaenc::Bytes;
using rsaenc::Pkey;
using rsaenc::PkeyCtx;
using rsaenc::Settings;

using qtest::mpz_bytes;
using qtest::mpz_of;

// One generator with a fixed seed serves all draws, so a run repeats exactly. Messages, seeds and
// ciphertexts depend on the order of the draws, and a new draw changes all that follow it.
std::mt19937 &rng() {
  static std::mt19937 r(0x0AE9);
  return r;
}

// Has the signature Nettle expects of a random callback and is also called directly to fill
// messages. The context pointer is unused, and each byte is the low eight bits of one generator
// output.
void random_func(void *, size_t n, uint8_t *dst) {
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(rng()());
}

using NettleKey = qtest::NettleRsaKey;

// pss_mgf1 works on copies of the hash state and adds the block counter itself, so the seed must
// be absorbed but the digest not taken.
Bytes mgf1(const Bytes &seed, size_t len) {
  sha256_ctx s;
  sha256_init(&s);
  sha256_update(&s, seed.size(), seed.data());
  Bytes mask(len);
  pss_mgf1(&s, &nettle_sha256, len, mask.data());
  return mask;
}

Bytes sha256(const Bytes &in) {
  sha256_ctx s;
  sha256_init(&s);
  sha256_update(&s, in.size(), in.data());
  Bytes out(SHA256_DIGEST_SIZE);
  sha256_digest(&s, out.size(), out.data());
  return out;
}

constexpr size_t kH = SHA256_DIGEST_SIZE;

// EME-OAEP with SHA-256 for both the label and MGF1.
Bytes oaep_encode(const Bytes &msg, const Bytes &label, size_t k) {
  // The data block is the label hash, zeros, 0x01 and the message, k - kH - 1 bytes in all. With k
  // = 256 and a message of 32 bytes, it is resized to 190, and 1 + 32 more bytes make 223. The
  // message may be at most k - 2 * kH - 2 bytes long, since beyond that the resize would cut into
  // the hash.
  Bytes db = sha256(label);
  db.resize(k - kH - 1 - msg.size() - 1, 0);
  db.push_back(0x01);
  db.insert(db.end(), msg.begin(), msg.end());
  Bytes seed(kH);
  random_func(nullptr, kH, seed.data());
  // The order matters: the data block is masked from the plain seed, then the seed from the masked
  // block, which lets the decoder recover the seed first.
  const Bytes db_mask = mgf1(seed, db.size());
  for (size_t i = 0; i < db.size(); ++i) db[i] ^= db_mask[i];
  const Bytes seed_mask = mgf1(db, kH);
  for (size_t i = 0; i < kH; ++i) seed[i] ^= seed_mask[i];
  // The leading zero byte keeps the block, read as a number, below the modulus.
  Bytes em = {0};
  em.insert(em.end(), seed.begin(), seed.end());
  em.insert(em.end(), db.begin(), db.end());
  return em;
}

// The message, or nothing when the block is not one for this label.
bool oaep_decode(const Bytes &em, const Bytes &label, Bytes &msg) {
  Bytes seed(em.begin() + 1, em.begin() + 1 + kH), db(em.begin() + 1 + kH, em.end());
  const Bytes seed_mask = mgf1(db, kH);
  for (size_t i = 0; i < kH; ++i) seed[i] ^= seed_mask[i];
  const Bytes db_mask = mgf1(seed, db.size());
  for (size_t i = 0; i < db.size(); ++i) db[i] ^= db_mask[i];
  // The label hash fills the first kH bytes of the unmasked block, so a wrong label fails here, as
  // does a damaged mask.
  if (em[0] != 0 || !std::equal(db.begin(), db.begin() + kH, sha256(label).begin())) return false;
  size_t i = kH;
  while (i < db.size() && db[i] == 0) ++i;
  // Reaching the end means there were zeros but no 0x01. An empty message is different: 0x01 is
  // then the last byte and an empty result is returned.
  if (i == db.size() || db[i] != 0x01) return false;
  msg.assign(db.begin() + static_cast<long>(i) + 1, db.end());
  return true;
}

Bytes raw_public(const NettleKey &key, const Bytes &block) {
  mpz_t m;
  mpz_init(m);
  mpz_of(m, block);
  mpz_powm(m, m, key.pub.e, key.pub.n);
  Bytes out = mpz_bytes(m, key.size());
  // The result is written at the full modulus size, because a number loses its leading zeros and
  // the block format counts on them.
  mpz_clear(m);
  return out;
}

Bytes raw_private(const NettleKey &key, const Bytes &ct) {
  mpz_t c, m;
  mpz_init(c);
  mpz_init(m);
  mpz_of(c, ct);
  rsa_compute_root(&key.priv, m, c);
  Bytes out = mpz_bytes(m, key.size());
  mpz_clear(c);
  mpz_clear(m);
  return out;
}

// fixture_ must stay the first member: the Nettle key and the provider key are both built from it,
// and members are initialised in the order they are declared.
class RsaCipherNettle : public ::testing::Test {
 protected:
  const qtest::KatCase &fixture_ = rsatest::fixture(rsaenc::kHostileKey);
  NettleKey nettle_{fixture_};
  Pkey key_ = rsaenc::key_of(fixture_);
};

TEST_F(RsaCipherNettle, Pkcs1BothWays) {
  PkeyCtx e = rsaenc::start(key_.get(), true), d = rsaenc::start(key_.get(), false);
  // The last length is the largest that fits, since a type 2 block spends 11 bytes on two leading
  // bytes, at least eight of padding and a zero. For a modulus of 256 bytes that is 245.
  for (size_t len : {size_t{0}, size_t{1}, size_t{48}, nettle_.size() - 11}) {
    Bytes msg(len);
    random_func(nullptr, len, msg.data());
    mpz_t c;
    mpz_init(c);
    ASSERT_EQ(rsa_encrypt(&nettle_.pub, nullptr, random_func, len, msg.data(), c), 1);
    Bytes pt;
    ASSERT_EQ(rsaenc::run(d.get(), false, mpz_bytes(c, nettle_.size()), pt), 1) << len;
    EXPECT_EQ(pt, msg) << len;

    Bytes ct;
    ASSERT_EQ(rsaenc::run(e.get(), true, msg, ct), 1) << len;
    mpz_of(c, ct);
    Bytes theirs(nettle_.size());
    // The length goes in as the room available and comes back as the size of the message, to which
    // the buffer is then cut.
    size_t theirs_len = theirs.size();
    ASSERT_EQ(rsa_decrypt_tr(&nettle_.pub, &nettle_.priv, nullptr, random_func, &theirs_len, theirs.data(), c), 1)
        << len;
    theirs.resize(theirs_len);
    EXPECT_EQ(theirs, msg) << len;
    mpz_clear(c);
  }
}

TEST_F(RsaCipherNettle, OaepSha256BothWays) {
  const Bytes label = {'n', 'e', 't'};
  Settings s;
  s.text("pad-mode", "oaep").text("digest", "SHA2-256").octets("oaep-label", label);
  PkeyCtx e = rsaenc::start(key_.get(), true, &s), d = rsaenc::start(key_.get(), false, &s);
  const size_t k = nettle_.size();
  for (size_t len : {size_t{0}, size_t{1}, size_t{32}, k - 2 * kH - 2}) {
    Bytes msg(len);
    random_func(nullptr, len, msg.data());
    Bytes pt;
    ASSERT_EQ(rsaenc::run(d.get(), false, raw_public(nettle_, oaep_encode(msg, label, k)), pt), 1) << len;
    EXPECT_EQ(pt, msg) << len;

    Bytes ct, theirs;
    ASSERT_EQ(rsaenc::run(e.get(), true, msg, ct), 1) << len;
    ASSERT_TRUE(oaep_decode(raw_private(nettle_, ct), label, theirs)) << len;
    EXPECT_EQ(theirs, msg) << len;
    // The same block read under an empty label must fail, which proves that the provider really
    // hashed the label it was given.
    EXPECT_FALSE(oaep_decode(raw_private(nettle_, ct), {}, theirs)) << len;
  }
}

// The synthetic message of implicit rejection, from the private exponent
// and the ciphertext.
class Synthetic {
 public:
  // Derives the key for both streams: HMAC over the ciphertext, keyed with the hash of d. d is
  // written at the full modulus size, because leading zeros change the hash.
  Synthetic(const NettleKey &key, const Bytes &ct) : k_(key.size()) {
    const Bytes d = mpz_bytes(key.priv.d, k_);
    const Bytes key_hash = sha256(d);
    hmac_sha256_ctx h;
    hmac_sha256_set_key(&h, key_hash.size(), key_hash.data());
    hmac_sha256_update(&h, ct.size(), ct.data());
    hmac_sha256_digest(&h, sizeof kdk_, kdk_);
  }

  Bytes message() const {
    const Bytes msg = prf("message", k_ * 8);
    // 128 candidates of two bytes each, so 256 bytes of stream.
    const Bytes lengths = prf("length", 128 * 16);
    const size_t max_sep = k_ - 10;
    // The mask fills all bits below the highest one of max_sep. For k = 256, max_sep is 246 (0xF6)
    // and the mask becomes 0xFF, so a candidate 0x12F5 gives 245 and is taken, while 0x12F6 gives
    // 246 and is not.
    size_t mask = max_sep;
    for (size_t s = 1; s < 16; s <<= 1) mask |= mask >> s;
    size_t len = 0;
    for (size_t i = 0; i < lengths.size(); i += 2) {
      const size_t c = (static_cast<size_t>(lengths[i]) << 8 | lengths[i + 1]) & mask;
      // The last fitting candidate wins, not the first. If none fits, the length stays 0 and the
      // message is empty.
      if (c < max_sep) len = c;
    }
    return Bytes(msg.end() - static_cast<long>(len), msg.end());
  }

 private:
  // Each block is HMAC over a two-byte counter, the label and the wanted length in bits, both
  // numbers with the high byte first. For 2048 bits the tail is 08 00 and eight blocks of 32 bytes
  // are made. bits must be a multiple of 8 and fit in 16 bits.
  Bytes prf(const std::string &label, size_t bits) const {
    Bytes out;
    for (unsigned i = 0; out.size() < bits / 8; ++i) {
      const uint8_t head[2] = {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
      const uint8_t tail[2] = {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
      hmac_sha256_ctx h;
      hmac_sha256_set_key(&h, sizeof kdk_, kdk_);
      hmac_sha256_update(&h, 2, head);
      hmac_sha256_update(&h, label.size(), reinterpret_cast<const uint8_t *>(label.data()));
      hmac_sha256_update(&h, 2, tail);
      uint8_t block[SHA256_DIGEST_SIZE];
      hmac_sha256_digest(&h, sizeof block, block);
      out.insert(out.end(), block, block + sizeof block);
    }
    out.resize(bits / 8);
    return out;
  }
  size_t k_;
  uint8_t kdk_[SHA256_DIGEST_SIZE];
};

// The hostile file's synthetic messages, and those of random ciphertexts
// (nearly all no type 2 block), are the model's.
TEST_F(RsaCipherNettle, ImplicitRejectionGivesTheModelsMessage) {
  rsatest::Rsa rsa = rsatest::key_from(fixture_);
  PkeyCtx d = rsaenc::start(key_.get(), false);
  for (const qtest::KatCase &c : rsaenc::hostile_cases()) {
    // Only damaged PKCS #1 blocks have a synthetic message; intact ones decrypt to their own.
    if (c["Pad"] != "pkcs1" || c["Fault"] == "none") continue;
    const rsaenc::Hostile h = rsaenc::hostile(c, rsa.get());
    Bytes out;
    // A bad block must still return 1: the caller gets a made-up message instead of an error.
    ASSERT_EQ(rsaenc::run(d.get(), false, h.ct, out), 1) << c.where();
    const Bytes model = Synthetic(nettle_, h.ct).message();
    EXPECT_EQ(out, model) << c.where();
    EXPECT_EQ(qtest::hex(model.data(), model.size()), c["Synthetic"]) << c.where();
  }
  std::vector<size_t> lengths;
  for (int round = 0; round < 24; ++round) {
    Bytes ct(nettle_.size());
    random_func(nullptr, ct.size(), ct.data());
    // Clearing the top bit keeps the ciphertext below the modulus, whose own top bit is set at
    // full length.
    ct[0] &= 0x7F;
    Bytes out;
    ASSERT_EQ(rsaenc::run(d.get(), false, ct, out), 1) << round;
    Bytes em = raw_private(nettle_, ct), real;
    mpz_t m;
    mpz_init(m);
    mpz_of(m, em);
    size_t len = em.size();
    real.resize(len);
    // A random ciphertext may by chance hold a valid block, and the provider must then return its
    // real message, so Nettle decides which result to expect.
    const bool valid = pkcs1_decrypt(em.size(), m, &len, real.data()) == 1;
    mpz_clear(m);
    real.resize(len);
    EXPECT_EQ(out, valid ? real : Synthetic(nettle_, ct).message()) << round;
    lengths.push_back(out.size());
  }
  // The lengths follow the ciphertext, not one value a fault would give.
  std::sort(lengths.begin(), lengths.end());
  // unique only removes equal neighbours, hence the sort. More than 12 different lengths are
  // required of the 24 rounds.
  EXPECT_GT(std::unique(lengths.begin(), lengths.end()) - lengths.begin(), 12);
}

}  // namespace
