// Key BLOBs against blobs written from the layout alone, the header
// refusals, and the lengths that must not wrap.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/key_blob.h"
#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"
#include "tests/pem/pvk/blob_support.h"

namespace {

using blobtest::Bytes;

// Writes RSA and DSA keys as public or private BLOBs, and reads BLOBs through both the pointer
// readers and the stream readers, whose reasons for the same fault can differ. write_blob serves
// the writing tests: it checks that the result is the byte count or -1, and returns an empty
// vector on failure, so a refusal shows as empty plus a reason in the error queue. The reading
// tests damage a real BLOB or build one with header. blobtest::last_reason empties the queue,
// which keeps one check's errors out of the next.
Bytes write_blob(const EVP_PKEY *pk, bool pub) {
  blobtest::Bio out(BIO_new(BIO_s_mem()));
  const int n = pub ? i2b_PublicKey_bio(out.get(), pk) : i2b_PrivateKey_bio(out.get(), pk);
  Bytes b = blobtest::contents(out.get());
  EXPECT_EQ(n, n < 0 ? -1 : static_cast<int>(b.size()));
  return n < 0 ? Bytes{} : b;
}

// Written here, the BLOBs are byte for byte those of the layout; read
// back from memory and from a stream, they are the key again.
TEST(KeyBlob, CerttoolKeysMatchTheLayoutAndReadBack) {
  for (const char *name : {"rsa2048", "dsa1024"}) {
    SCOPED_TRACE(name);
    const qtest::KatCase c = blobtest::key_case(name);
    qtest::Pkey key = blobtest::der_key(name);
    ASSERT_NE(key, nullptr);
    for (const bool pub : {true, false}) {
      SCOPED_TRACE(pub ? "public" : "private");
      const Bytes want = qtest::unhex(c[pub ? "Public" : "Private"]);
      EXPECT_EQ(qtest::hex(write_blob(key.get(), pub).data(), want.size()), c[pub ? "Public" : "Private"]);
      const unsigned char *p = want.data();
      qtest::Pkey mem(pub ? b2i_PublicKey(&p, static_cast<long>(want.size()))
                          : b2i_PrivateKey(&p, static_cast<long>(want.size())));
      ASSERT_NE(mem, nullptr);
      // Unlike the d2i functions, a successful read leaves the caller's pointer where it was.
      EXPECT_EQ(p, want.data());
      EXPECT_TRUE(EVP_PKEY_is_a(mem.get(), c["Type"].c_str()));
      EXPECT_EQ(EVP_PKEY_eq(mem.get(), key.get()), 1);
      blobtest::Bio in = blobtest::mem_of(want);
      qtest::Pkey bio(pub ? b2i_PublicKey_bio(in.get()) : b2i_PrivateKey_bio(in.get()));
      ASSERT_NE(bio, nullptr);
      EXPECT_EQ(EVP_PKEY_eq(bio.get(), key.get()), 1);
      // The private BLOB's key is whole again: it writes the same BLOB.
      if (!pub) {
        // EVP_PKEY_eq compares only the public parts, so the private numbers are checked by
        // writing them out again.
        EXPECT_EQ(write_blob(bio.get(), false), want);
      }
    }
  }
}

TEST(KeyBlob, Rsa2048LayoutStartsAsItMust) {
  qtest::Pkey key = blobtest::der_key("rsa2048");
  const Bytes pub = write_blob(key.get(), true), priv = write_blob(key.get(), false);
  // Public: 20 bytes up to the end of the exponent and a 256-byte modulus make 276. Private: 20,
  // the modulus, five halves of 128 and a private exponent of 256 make 1172. A wrong size stops
  // the test before the prefixes are read.
  ASSERT_EQ(pub.size(), 276u);
  ASSERT_EQ(priv.size(), 1172u);
  // Bytes 8 to 11 spell RSA1, then come 2048 as 00080000 and the exponent 65537 as 01000100, both
  // little-endian.
  EXPECT_EQ(qtest::hex(pub.data(), 20), "0602000000a40000525341310008000001000100");
  EXPECT_EQ(qtest::hex(priv.data(), 12), "0702000000a4000052534132");
}

// A header of 16 bytes: type, version, magic and bit length.
Bytes header(unsigned char type, unsigned char version, const char *magic, uint32_t bitlen) {
  Bytes h(16, 0);
  h[0] = type;
  h[1] = version;
  h[5] = 0xa4;
  for (int i = 0; i < 4; ++i) {
    h[8 + i] = static_cast<unsigned char>(magic[i]);
    // Lowest byte first: 512 is stored as 00 02 00 00.
    h[12 + i] = static_cast<unsigned char>(bitlen >> (8 * i));
  }
  return h;
}

TEST(KeyBlob, HeadersThatAreRefused) {
  // Type 6 is public and 7 private; a magic ending in 1 is public, in 2 private. The second and
  // third rows hold the same blob: read as private its type is wrong, read as public its magic is.
  struct Case {
    const char *name;
    Bytes blob;
    bool pub;
    int reason;
  } cases[] = {
      {"version 3", header(7, 3, "RSA2", 512), false, PEM_R_BAD_VERSION_NUMBER},
      {"public type asked as private", header(6, 2, "RSA2", 512), false, PEM_R_EXPECTING_PRIVATE_KEY_BLOB},
      {"private magic in a public blob", header(6, 2, "RSA2", 512), true, PEM_R_EXPECTING_PUBLIC_KEY_BLOB},
      {"public magic in a private blob", header(7, 2, "DSS1", 512), false, PEM_R_EXPECTING_PRIVATE_KEY_BLOB},
      {"unknown magic", header(7, 2, "RSA3", 512), false, PEM_R_BAD_MAGIC_NUMBER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ERR_clear_error();
    const unsigned char *p = c.blob.data();
    const long n = static_cast<long>(c.blob.size());
    EXPECT_EQ(c.pub ? b2i_PublicKey(&p, n) : b2i_PrivateKey(&p, n), nullptr);
    // The header's own reason comes first, the reader's after it.
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), c.reason);
    EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_KEYBLOB_HEADER_PARSE_ERROR));
    blobtest::Bio in = blobtest::mem_of(c.blob);
    EXPECT_EQ(c.pub ? b2i_PublicKey_bio(in.get()) : b2i_PrivateKey_bio(in.get()), nullptr);
    // The stream reader adds no reason of its own, so here the header's reason is also the newest.
    EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, c.reason));
  }
}

// Near 2^32 a 32-bit sum would wrap to a small length, and the body
// readers would read past the input.
TEST(KeyBlob, HugeBitLengthsDoNotWrap) {
  // Rounding up to whole bytes adds 7, and to half-length bytes 15. 0xFFFFFFF0 is the largest
  // value that can take 15 within 32 bits, and 0xFFFFFFF9 the smallest that wraps with 7.
  for (const uint32_t bitlen : {0xFFFFFFF0u, 0xFFFFFFF9u, 0xFFFFFFFFu}) {
    for (const char *magic : {"RSA1", "RSA2", "DSS1", "DSS2"}) {
      SCOPED_TRACE(std::string(magic) + " " + std::to_string(bitlen));
      const bool pub = magic[3] == '1';
      Bytes blob = header(pub ? 6 : 7, 2, magic, bitlen);
      // With the filler the input is 80 bytes, so there is a body to start on if a length came out
      // small.
      blob.resize(blob.size() + 64, 0x5a);
      const unsigned char *p = blob.data();
      const long n = static_cast<long>(blob.size());
      EXPECT_EQ(pub ? b2i_PublicKey(&p, n) : b2i_PrivateKey(&p, n), nullptr);
      EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_KEYBLOB_TOO_SHORT));
      blobtest::Bio in = blobtest::mem_of(blob);
      EXPECT_EQ(pub ? b2i_PublicKey_bio(in.get()) : b2i_PrivateKey_bio(in.get()), nullptr);
      // The pointer reader finds its input too short, while the stream reader rejects the claimed
      // length itself as too long.
      EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_HEADER_TOO_LONG));
    }
  }
  // The two zeros select the private RSA body: 4 bytes of exponent, two full lengths and five
  // halves. For 2048 bits that is 4 + 512 + 640 = 1156, and with the 16-byte header the 1172 seen
  // above. Here it is 0x90000004, too big for a signed 32-bit integer.
  const uint64_t length = krvn_blob_length(0xFFFFFFFFu, 0, 0);
  EXPECT_EQ(length, 4 + 2 * uint64_t{0x20000000} + 5 * uint64_t{0x10000000});
}

TEST(KeyBlob, ShortBodiesAreRefused) {
  const qtest::KatCase c = blobtest::key_case("dsa1024");
  for (const char *field : {"Public", "Private"}) {
    SCOPED_TRACE(field);
    // The second letter tells Public from Private.
    const bool pub = field[1] == 'u';
    Bytes blob = qtest::unhex(c[field]);
    // One byte less leaves the header valid, so only the length check can refuse it. Here both
    // readers give the same reason.
    blob.pop_back();
    const unsigned char *p = blob.data();
    EXPECT_EQ(pub ? b2i_PublicKey(&p, long(blob.size())) : b2i_PrivateKey(&p, long(blob.size())), nullptr);
    EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_KEYBLOB_TOO_SHORT));
    blobtest::Bio in = blobtest::mem_of(blob);
    EXPECT_EQ(pub ? b2i_PublicKey_bio(in.get()) : b2i_PrivateKey_bio(in.get()), nullptr);
    EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_KEYBLOB_TOO_SHORT));
  }
}

// A DSA key with the 1024-bit key's p and g but q and x replaced.
qtest::Pkey dsa_with_q(int qbits) {
  qtest::Pkey src = blobtest::der_key("dsa1024");
  const DSA *d = EVP_PKEY_get0_DSA(src.get());
  const BIGNUM *p = nullptr, *g = nullptr, *y = nullptr;
  DSA_get0_pqg(d, &p, nullptr, &g);
  DSA_get0_key_pair(d, &y, nullptr);
  BIGNUM *q = BN_new(), *x = BN_new();
  // A single bit gives the exact size: for 224, q is 2^223 and x is 2^222, which stays below q.
  // Neither is a usable DSA value; only the lengths matter to the writer.
  BN_set_bit(q, qbits - 1);
  BN_set_bit(x, qbits - 2);
  DSA *dsa = DSA_new();
  // The set0 calls take ownership of what they are given. p, g and y still belong to src, so
  // copies go in, while the new q and x are handed over.
  DSA_set0_pqg(dsa, BN_dup(p), q, BN_dup(g));
  DSA_set0_key(dsa, BN_dup(y), x);
  qtest::Pkey pk(EVP_PKEY_new());
  EVP_PKEY_set1_DSA(pk.get(), dsa);
  // EVP_PKEY_set1_DSA took its own reference, so this drops only the local one.
  DSA_free(dsa);
  return pk;
}

// A DSA BLOB has a fixed 20 bytes for q, so 224 and 256 bits do not fit, and the RSA exponent has
// four bytes.
TEST(KeyBlob, KeysTheLayoutCannotHoldAreRefused) {
  qtest::Pkey q224 = dsa_with_q(224);
  qtest::Pkey q256 = blobtest::der_key("dsa2048");
  ASSERT_NE(q256, nullptr);
  for (EVP_PKEY *pk : {q224.get(), q256.get()}) {
    for (const bool pub : {true, false}) {
      EXPECT_TRUE(write_blob(pk, pub).empty());
      EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_UNSUPPORTED_KEY_COMPONENTS));
    }
  }
  // A public exponent of 33 bits.
  qtest::Pkey rsa = blobtest::der_key("rsa2048");
  RSA *r = RSAPrivateKey_dup(EVP_PKEY_get0_RSA(rsa.get()));
  const BIGNUM *n = nullptr, *d = nullptr;
  RSA_get0_key(r, &n, nullptr, &d);
  BIGNUM *e = BN_new();
  // Bits 32 and 0 make 2^32 + 1, an odd exponent one bit too long for its field.
  BN_set_bit(e, 32);
  BN_set_bit(e, 0);
  // Replaces and frees the old n and d of r, so they must be passed as copies.
  RSA_set0_key(r, BN_dup(n), e, BN_dup(d));
  qtest::Pkey big_e(EVP_PKEY_new());
  EVP_PKEY_set1_RSA(big_e.get(), r);
  RSA_free(r);
  EXPECT_TRUE(write_blob(big_e.get(), true).empty());
  EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_UNSUPPORTED_KEY_COMPONENTS));
  // Neither RSA nor DSA: refused without a reason.
  qtest::Pkey ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  ASSERT_NE(ec, nullptr);
  EXPECT_TRUE(write_blob(ec.get(), true).empty());
  // This can be 0 only because last_reason emptied the queue after the RSA refusal.
  EXPECT_EQ(ERR_peek_last_error(), 0u);
}

}  // namespace
