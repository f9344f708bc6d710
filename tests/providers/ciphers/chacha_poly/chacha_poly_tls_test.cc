// TLS 1.2 records through ChaCha20-Poly1305's one-call path, by the
// provider cipher and by an application-built copy of the record: each
// record equals the normal path under RFC 7905's record nonce with the
// header data as additional data; a record of the wrong length or a
// changed tag fails; the header data and the connection IV are checked.
#include <gtest/gtest.h>

#include "chacha_poly_support.h"
#include "include/korvane/core_names.h"
#include "include/korvane/proverr.h"

namespace {

using namespace cptest;

const Bytes kKey = ctest::pattern(32, 0x7905);
const Bytes kIv = ctest::pattern(12, 0x1212);

struct Way {
  const char *what;
  const EVP_CIPHER *cipher;
  bool legacy;
};

// A context for one direction of a connection: the key, then the
// connection IV.
Ctx connection(const EVP_CIPHER *cipher, int enc) {
  Ctx ctx = started(cipher, kKey, {}, enc);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IV_FIXED, 12, const_cast<unsigned char *>(kIv.data())),
            1);
  return ctx;
}

class ChaChaPolyTls : public Settings {
 protected:
  void SetUp() override {
    Settings::SetUp();
    cipher_ = fetched();
    rec_ = record();
    ASSERT_NE(cipher_, nullptr);
    ASSERT_NE(rec_, nullptr);
  }
  std::vector<Way> ways() const { return {{"provider", cipher_.get(), false}, {"record", rec_.get(), true}}; }

 private:
  Fetched cipher_;
  Record rec_;
};

// Lengths on both sides of the short-record limit and records longer than
// a keystream run; sequence numbers whose every byte reaches the nonce.
TEST_P(ChaChaPolyTls, RecordsEqualTheNormalPathUnderTheRecordNonce) {
  const size_t lengths[] = {0, 1, 63, 64, 65, 300, 16384};
  const uint64_t seqs[] = {0, 1, 0x0102030405060708ull, 0xffffffffffffffffull};
  Fetched normal = fetched();
  for (const Way &w : ways()) {
    Ctx enc = connection(w.cipher, 1), dec = connection(w.cipher, 0);
    for (size_t len : lengths) {
      for (uint64_t seq : seqs) {
        const std::string where = std::string(w.what) + " " + std::to_string(len) + " bytes, record " +
                                  std::to_string(seq);
        const Bytes payload = ctest::pattern(len, static_cast<uint32_t>(len * 31 + seq));
        const Result expected = run(started(normal.get(), kKey, record_nonce(kIv, seq), 1).get(),
                                    tls_header(seq, len), payload, 0);
        ASSERT_TRUE(expected.ok) << where;

        Bytes buf = payload;
        buf.resize(len + 16, 0xee);
        int pad = 0;
        ASSERT_EQ(tls_record(enc.get(), tls_header(seq, len), buf, &pad), static_cast<int>(len + 16)) << where;
        EXPECT_EQ(pad, 16) << where;
        EXPECT_EQ(hex(buf), hex(expected.text) + hex(expected.tag)) << where;

        const int opened = tls_record(dec.get(), tls_header(seq, len + 16), buf, &pad);
        EXPECT_EQ(opened, static_cast<int>(w.legacy ? len + 16 : len)) << where << ": the record counts its tag";
        EXPECT_EQ(hex(buf.data(), len), hex(payload)) << where;
      }
    }
  }
}

// A changed byte anywhere fails the record and leaves zeros where the
// plaintext would be; the next record on the context is unharmed.
TEST_P(ChaChaPolyTls, AFailedRecordZeroesItsPayload) {
  for (const Way &w : ways()) {
    Ctx enc = connection(w.cipher, 1), dec = connection(w.cipher, 0);
    for (size_t len : {size_t{0}, size_t{64}, size_t{65}}) {
      for (size_t flip : {size_t{0}, len, len + 15}) {
        const Bytes payload = ctest::pattern(len, 9);
        Bytes buf = payload;
        buf.resize(len + 16);
        int pad = 0;
        ASSERT_EQ(tls_record(enc.get(), tls_header(7, len), buf, &pad), static_cast<int>(len + 16));
        const Bytes sealed = buf;
        buf[flip] ^= 0x20;
        EXPECT_EQ(tls_record(dec.get(), tls_header(7, len + 16), buf, &pad), -1) << w.what << " " << len << " " << flip;
        EXPECT_EQ(hex(buf.data(), len), std::string(2 * len, '0')) << w.what << " " << len << " " << flip;
        // The header data of another record number: another nonce.
        buf = sealed;
        EXPECT_EQ(tls_record(dec.get(), tls_header(8, len + 16), buf, &pad), -1) << w.what << " " << len;
        buf = sealed;
        EXPECT_GE(tls_record(dec.get(), tls_header(7, len + 16), buf, &pad), 0) << w.what << " " << len;
        EXPECT_EQ(hex(buf.data(), len), hex(payload)) << w.what << " " << len;
      }
    }
  }
}

// A record one byte short of or past payload + 16 fails and writes
// nothing; the record stays armed for a call of the right length.
TEST_P(ChaChaPolyTls, ARecordOfTheWrongLengthWritesNothing) {
  for (const Way &w : ways()) {
    for (int dir : {1, 0}) {
      Ctx ctx = connection(w.cipher, dir);
      const size_t len = 40;
      const Bytes header = tls_header(3, dir ? len : len + 16);
      int pad = 0;
      for (size_t total : {len + 15, len + 17}) {
        Bytes buf = ctest::pattern(total, 4);
        const Bytes before = buf;
        EXPECT_EQ(tls_record(ctx.get(), header, buf, &pad), -1) << w.what << " " << dir << " " << total;
        EXPECT_EQ(hex(buf), hex(before)) << w.what << " " << dir << " " << total;
      }
      if (dir == 1) {
        Bytes buf(len + 16, 0);
        EXPECT_EQ(EVP_Cipher(ctx.get(), buf.data(), buf.data(), static_cast<unsigned int>(buf.size())),
                  static_cast<int>(len + 16))
            << w.what;
      }
    }
  }
}

// The provider's settings: "tlsaad" of 13 bytes only, and when decrypting
// a length field of at least the tag; "tlsivfixed" of the whole 12 bytes
// only (this cipher has no explicit record IV); "tlsaadpad" reads 16.
TEST(ChaChaPolyTlsSettings, HeaderDataAndConnectionIv) {
  Fetched cipher = fetched();
  struct Case {
    const char *name;
    int enc;
    Bytes value;
    int result, reason;
  } cases[] = {
      {KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, 0, tls_header(1, 15), 0, PROV_R_INVALID_DATA},
      {KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, 0, tls_header(1, 16), 1, 0},
      {KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, 1, tls_header(1, 0), 1, 0},
      {KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, 1, Bytes(12, 1), 0, PROV_R_INVALID_DATA},
      {KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, 1, Bytes(14, 1), 0, PROV_R_INVALID_DATA},
      {KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, 1, Bytes(4, 1), 0, PROV_R_INVALID_IV_LENGTH},
      {KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, 0, Bytes(13, 1), 0, PROV_R_INVALID_IV_LENGTH},
      {KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, 0, Bytes(12, 1), 1, 0},
  };
  for (const Case &c : cases) {
    Ctx ctx = started(cipher.get(), kKey, {}, c.enc);
    Bytes v = c.value;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(c.name, v.data(), v.size()), KRVN_PARAM_construct_end()};
    ERR_clear_error();
    EXPECT_EQ(EVP_CIPHER_CTX_set_params(ctx.get(), p), c.result) << c.name << " " << v.size() << " " << c.enc;
    EXPECT_EQ(pctest::last_reason(), c.reason) << c.name << " " << v.size() << " " << c.enc;
  }
  Ctx ctx = started(cipher.get(), kKey, {}, 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IV_FIXED, 4, const_cast<unsigned char *>(kIv.data())),
            0);
  Bytes header = tls_header(1, 10);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), 16);
  size_t pad = 0;
  KRVN_PARAM get[] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD, &pad),
                      KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_CIPHER_CTX_get_params(ctx.get(), get), 1);
  EXPECT_EQ(pad, 16u);
}

// The same refusals of the record's controls.
TEST(ChaChaPolyTlsSettings, RecordControls) {
  Record rec = record();
  Ctx dec = started(rec.get(), kKey, {}, 0), enc = started(rec.get(), kKey, {}, 1);
  Bytes h15 = tls_header(1, 15), h16 = tls_header(1, 16), iv = kIv;
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(dec.get(), EVP_CTRL_AEAD_TLS1_AAD, 13, h15.data()), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(dec.get(), EVP_CTRL_AEAD_TLS1_AAD, 12, h16.data()), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(dec.get(), EVP_CTRL_AEAD_TLS1_AAD, 13, h16.data()), 16);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_AEAD_TLS1_AAD, 13, h15.data()), 16);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_AEAD_SET_IV_FIXED, 4, iv.data()), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_AEAD_SET_IV_FIXED, 11, iv.data()), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_AEAD_SET_IV_FIXED, 12, iv.data()), 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, ChaChaPolyTls, ::testing::ValuesIn(settings()), setting_name);

}  // namespace
