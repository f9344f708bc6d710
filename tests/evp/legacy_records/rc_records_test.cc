// The built-in RC2, RC4, RC4-HMAC-MD5 and RC5 records: the published known
// answers, RC2's effective key size and its RFC 2268 parameters, RC5's
// round count, and TLS records through RC4-HMAC-MD5.
#include <gtest/gtest.h>

#include "des_records.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/hmac.h"
#include "include/korvane/md5.h"
#include "include/korvane/rc2.h"
#include "include/korvane/rc4.h"
#include "include/korvane/rc5.h"

namespace {

using namespace desrec;

TEST(RcRecords, Numbers) {
  const Numbers cases[] = {
      {EVP_rc2_ecb, nullptr, 38, 8, 16, 0, 0x49, true},
      {EVP_rc2_cbc, nullptr, 37, 8, 16, 8, 0x4a, true},
      {EVP_rc2_40_cbc, nullptr, 98, 8, 5, 8, 0x4a, true},
      {EVP_rc2_64_cbc, nullptr, 166, 8, 8, 8, 0x4a, true},
      {EVP_rc2_cfb64, nullptr, 39, 1, 16, 8, 0x4b, true},
      {EVP_rc2_ofb, nullptr, 40, 1, 16, 8, 0x4c, true},
      {EVP_rc4, nullptr, 5, 1, 16, 0, 0x8, false},
      {EVP_rc4_40, nullptr, 97, 1, 5, 0, 0x8, false},
      {EVP_rc4_hmac_md5, nullptr, 915, 1, 16, 0, 0x200008, false},
      {EVP_rc5_32_12_16_ecb, nullptr, 121, 8, 16, 0, 0x49, false},
      {EVP_rc5_32_12_16_cbc, nullptr, 120, 8, 16, 8, 0x4a, false},
      {EVP_rc5_32_12_16_cfb64, nullptr, 122, 1, 16, 8, 0x4b, false},
      {EVP_rc5_32_12_16_ofb, nullptr, 123, 1, 16, 8, 0x4c, false},
  };
  for (const Numbers &n : cases) expect_numbers(n);
  // The cipher data: a setting beside the schedule, or the stream states.
  EXPECT_EQ(EVP_rc2_cbc()->ctx_size, 260);
  EXPECT_EQ(EVP_rc4()->ctx_size, 258);
  EXPECT_EQ(EVP_rc4_hmac_md5()->ctx_size, 540);
  EXPECT_EQ(EVP_rc5_32_12_16_ofb()->ctx_size, 144);
}

// A context with the key's own length; for RC2 the effective key bits are
// set after control 0 and before the key.
Bytes run_keyed(const EVP_CIPHER *rec, bool enc, const Bytes &key, const Bytes &iv, const Bytes &in, int rc2_bits,
                size_t piece) {
  LegacyCtx c(rec, enc ? 1 : 0);
  c.get()->key_len = static_cast<int>(key.size());
  if (rc2_bits > 0) {
    EXPECT_EQ(c.ctrl(EVP_CTRL_SET_RC2_KEY_BITS, rc2_bits, nullptr), 1);
  }
  EXPECT_EQ(c.init(key, iv16(iv)), 1);
  return c.run(in, piece);
}

TEST(RcRecords, PublishedKnownAnswers) {
  for (auto &c : ctest::vectors("rc2/rfc2268.txt")) {
    SCOPED_TRACE(c["Key"] + " bits " + c["EffectiveBits"]);
    const int bits = std::stoi(c["EffectiveBits"]);
    EXPECT_EQ(hex(run_keyed(EVP_rc2_ecb(), true, unhex(c["Key"]), {}, unhex(c["Plaintext"]), bits, 8)),
              c["Ciphertext"]);
    EXPECT_EQ(hex(run_keyed(EVP_rc2_ecb(), false, unhex(c["Key"]), {}, unhex(c["Ciphertext"]), bits, 8)),
              c["Plaintext"]);
  }
  for (auto &c : ctest::vectors("rc5/rc5_32_12_16.txt")) {
    SCOPED_TRACE(c["Key"]);
    EXPECT_EQ(hex(run_keyed(EVP_rc5_32_12_16_ecb(), true, unhex(c["Key"]), {}, unhex(c["Plaintext"]), 0, 8)),
              c["Ciphertext"]);
    EXPECT_EQ(hex(run_keyed(EVP_rc5_32_12_16_ecb(), false, unhex(c["Key"]), {}, unhex(c["Ciphertext"]), 0, 8)),
              c["Plaintext"]);
  }
  // RC4-40 is RC4 with a 5-byte default; RC4-HMAC-MD5 outside a TLS record
  // is RC4 as well.
  for (auto &c : ctest::vectors("rc4/rfc6229.txt")) {
    const Bytes key = unhex(c["Key"]);
    const size_t offset = std::stoul(c["Offset"]), n = offset + unhex(c["Keystream"]).size();
    SCOPED_TRACE(c["Key"] + " at " + c["Offset"]);
    const aesrec::Getter records[] = {key.size() == 5 ? EVP_rc4_40 : EVP_rc4, EVP_rc4_hmac_md5};
    for (aesrec::Getter get : records) {
      LegacyCtx ctx(get(), 1);
      if (get == EVP_rc4_hmac_md5) ctx.get()->key_len = static_cast<int>(key.size());
      ASSERT_EQ(ctx.get()->key_len, static_cast<int>(key.size()));
      ASSERT_EQ(ctx.init(key, Bytes{}), 1);
      const Bytes ks = ctx.run(Bytes(n, 0), 7);
      EXPECT_EQ(hex(Bytes(ks.begin() + static_cast<long>(offset), ks.end())), c["Keystream"]);
    }
  }
}

TEST(RcRecords, EveryModeRoundTripsAndCarriesItsPosition) {
  const Bytes key = ctest::pattern(16, 5), data = ctest::pattern(40, 6), iv = ctest::pattern(8, 7);
  const aesrec::Getter records[] = {EVP_rc2_cbc, EVP_rc2_40_cbc, EVP_rc2_64_cbc, EVP_rc2_cfb64, EVP_rc2_ofb,
                                    EVP_rc5_32_12_16_cbc, EVP_rc5_32_12_16_cfb64, EVP_rc5_32_12_16_ofb};
  for (aesrec::Getter get : records) {
    const EVP_CIPHER *rec = get();
    SCOPED_TRACE(EVP_CIPHER_get_nid(rec));
    const bool stream = EVP_CIPHER_get_block_size(rec) == 1;
    const Bytes sealed = run_keyed(rec, true, key, iv, data, 0, 40);
    EXPECT_NE(hex(sealed), hex(data));
    EXPECT_EQ(hex(run_keyed(rec, false, key, iv, sealed, 0, stream ? 3 : 8)), hex(data));
  }
  // The CBC records differ only in their default key length, which is the
  // effective key size control 0 starts from.
  for (aesrec::Getter get : {EVP_rc2_cbc, EVP_rc2_40_cbc, EVP_rc2_64_cbc}) {
    LegacyCtx c(get(), 1);
    int bits = 0;
    ASSERT_EQ(c.ctrl(EVP_CTRL_GET_RC2_KEY_BITS, 0, &bits), 1);
    EXPECT_EQ(bits, c.get()->key_len * 8);
  }
  EXPECT_EQ(hex(run_keyed(EVP_rc2_40_cbc(), true, key, iv, data, 0, 40)),
            hex(run_keyed(EVP_rc2_cbc(), true, key, iv, data, 40, 40)));
}

// An envelope context over an application's copy of a record, which keeps
// the envelope on the record's own functions.
struct EnvCtx {
  EnvCtx(aesrec::Getter get, int enc) : rec(EVP_CIPHER_meth_dup(get())), ctx(EVP_CIPHER_CTX_new()) {
    EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), rec.get(), nullptr, nullptr, nullptr, enc), 1);
  }
  int bits() {
    int b = 0;
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GET_RC2_KEY_BITS, 0, &b), 1);
    return b;
  }
  aesrec::Record rec;
  aesrec::Ctx ctx;
};

// RFC 2268's parameters: SEQUENCE { INTEGER version, OCTET STRING IV }.
std::string written_parameters(EVP_CIPHER_CTX *c) {
  ASN1_TYPE *t = ASN1_TYPE_new();
  EXPECT_EQ(EVP_CIPHER_param_to_asn1(c, t), 1);
  unsigned char *der = nullptr;
  const int len = i2d_ASN1_TYPE(t, &der);
  const std::string h = len > 0 ? hex(der, static_cast<size_t>(len)) : "";
  KRVN_free(der);
  ASN1_TYPE_free(t);
  return h;
}

int read_parameters(EVP_CIPHER_CTX *c, const std::string &der_hex) {
  const Bytes der = unhex(der_hex);
  const unsigned char *p = der.data();
  ASN1_TYPE *t = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size()));
  EXPECT_NE(t, nullptr);
  const int r = EVP_CIPHER_asn1_to_param(c, t);
  ASN1_TYPE_free(t);
  return r;
}

TEST(RcRecords, Rc2ParametersCarryTheEffectiveKeySize) {
  const std::string iv = "0102030405060708";
  const Bytes key = ctest::pattern(16, 4);
  struct Write {
    aesrec::Getter get;
    int set_bits;  // 0: as control 0 left them
    std::string der;
  };
  const Write writes[] = {
      {EVP_rc2_40_cbc, 0, "300e020200a00408" + iv},
      {EVP_rc2_64_cbc, 0, "300d0201780408" + iv},
      {EVP_rc2_cbc, 0, "300d02013a0408" + iv},  // the 15-byte form
      {EVP_rc2_cbc, 80, "300d0201000408" + iv},  // no version for 80 bits
  };
  for (const Write &w : writes) {
    EnvCtx c(w.get, 1);
    if (w.set_bits != 0) {
      ASSERT_EQ(EVP_CIPHER_CTX_ctrl(c.ctx.get(), EVP_CTRL_SET_RC2_KEY_BITS, w.set_bits, nullptr), 1);
    }
    ASSERT_EQ(EVP_CipherInit_ex(c.ctx.get(), nullptr, nullptr, key.data(), unhex(iv).data(), -1), 1);
    EXPECT_EQ(written_parameters(c.ctx.get()), w.der);
  }

  // Reading 128-bit parameters turns a 40-bit context into a 128-bit one
  // with a 16-byte key and the parameters' IV.
  EnvCtx c(EVP_rc2_40_cbc, 0);
  EXPECT_EQ(c.bits(), 40);
  ERR_clear_error();
  EXPECT_EQ(read_parameters(c.ctx.get(), "300d02013a0408" + iv), 8);
  EXPECT_EQ(c.bits(), 128);
  EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(c.ctx.get()), 16);
  EXPECT_EQ(hex(EVP_CIPHER_CTX_initial_iv(c.ctx.get()), 8), iv);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // The context then decrypts as RC2-CBC with those parameters does.
  const Bytes plain = ctest::pattern(16, 21);
  ASSERT_EQ(EVP_CipherInit_ex(c.ctx.get(), nullptr, nullptr, key.data(), nullptr, -1), 1);
  Bytes out(16);
  ASSERT_EQ(EVP_Cipher(c.ctx.get(), out.data(), run_keyed(EVP_rc2_cbc(), true, key, unhex(iv), plain, 0, 16).data(),
                       16),
            1);
  EXPECT_EQ(hex(out), hex(plain));

  // An unknown version, an IV of the wrong size, or a value of another
  // shape is refused and leaves the key size alone.
  const std::string refused[] = {"300d0201640408" + iv, "300902013a0404" + iv.substr(0, 8),
                                 "300f02013a040a" + iv + "0000", "0408" + iv};
  for (const std::string &der : refused) {
    SCOPED_TRACE(der);
    EnvCtx r(EVP_rc2_40_cbc, 0);
    EXPECT_EQ(read_parameters(r.ctx.get(), der), -1);
    EXPECT_EQ(r.bits(), 40);
    EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(r.ctx.get()), 5);
  }
  ERR_clear_error();
  EnvCtx r(EVP_rc2_cbc, 0);
  EXPECT_EQ(read_parameters(r.ctx.get(), "300d0201640408" + iv), -1);
  const std::vector<qtest::ErrRecord> errors = qtest::drain_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(ERR_GET_REASON(errors.front().code), EVP_R_UNSUPPORTED_KEY_SIZE);
  EXPECT_EQ(r.rec->set_asn1_parameters(r.ctx.get(), nullptr), 0);
  EXPECT_EQ(r.rec->get_asn1_parameters(r.ctx.get(), nullptr), 0);
}

TEST(RcRecords, Rc2KeyBitsControls) {
  LegacyCtx c(EVP_rc2_cbc(), 1);
  int bits = 0;
  for (int refused : {0, -8}) EXPECT_EQ(c.ctrl(EVP_CTRL_SET_RC2_KEY_BITS, refused, nullptr), 0);
  ASSERT_EQ(c.ctrl(EVP_CTRL_GET_RC2_KEY_BITS, 0, &bits), 1);
  EXPECT_EQ(bits, 128);
  EXPECT_EQ(c.ctrl(EVP_CTRL_GET_RC2_KEY_BITS, 0, nullptr), 0);
  for (int other : {EVP_CTRL_GET_RC5_ROUNDS, EVP_CTRL_RAND_KEY, EVP_CTRL_AEAD_TLS1_AAD})
    EXPECT_EQ(c.ctrl(other, 0, &bits), -1);
}

TEST(RcRecords, Rc5RoundsAndKeyLengths) {
  const Bytes key = ctest::pattern(16, 8), block = ctest::pattern(8, 9);
  LegacyCtx c(EVP_rc5_32_12_16_ecb(), 1);
  int rounds = 0;
  ASSERT_EQ(c.ctrl(EVP_CTRL_GET_RC5_ROUNDS, 0, &rounds), 1);
  EXPECT_EQ(rounds, 12);
  for (int refused : {10, 0, -12, 20}) {
    ERR_clear_error();
    EXPECT_EQ(c.ctrl(EVP_CTRL_SET_RC5_ROUNDS, refused, nullptr), 0);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_UNSUPPORTED_NUMBER_OF_ROUNDS);
  }
  ASSERT_EQ(c.ctrl(EVP_CTRL_GET_RC5_ROUNDS, 0, &rounds), 1);
  EXPECT_EQ(rounds, 12);

  // Each accepted count reaches the schedule.
  Bytes last;
  for (int r : {8, 12, 16}) {
    LegacyCtx e(EVP_rc5_32_12_16_ecb(), 1);
    ASSERT_EQ(e.ctrl(EVP_CTRL_SET_RC5_ROUNDS, r, nullptr), 1);
    ASSERT_EQ(e.init(key, Bytes{}), 1);
    const Bytes out = e.run(block, 8);
    RC5_32_KEY ks;
    ASSERT_EQ(RC5_32_set_key(&ks, 16, key.data(), r), 1);
    unsigned char want[8];
    RC5_32_ecb_encrypt(block.data(), want, &ks, RC5_ENCRYPT);
    EXPECT_EQ(hex(out), hex(want, 8)) << r;
    EXPECT_NE(hex(out), hex(last));
    last = out;
  }

  // Key lengths up to 255 bytes; 256 is refused.
  const Bytes big = ctest::pattern(256, 10);
  for (int len : {0, 1, 255, 256, -1}) {
    LegacyCtx k(EVP_rc5_32_12_16_cbc(), 1);
    k.get()->key_len = len;
    ERR_clear_error();
    const bool fits = len >= 0 && len <= 255;
    EXPECT_EQ(k.init(big, Bytes(16, 0)), fits ? 1 : 0) << len;
    if (!fits) {
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_BAD_KEY_LENGTH);
    }
  }
}

TEST(RcRecords, Rc4KeyLengths) {
  for (aesrec::Getter get : {EVP_rc4, EVP_rc4_40, EVP_rc4_hmac_md5}) {
    LegacyCtx c(get(), 1);
    c.get()->key_len = 0;
    EXPECT_EQ(c.init(Bytes(16, 1), Bytes{}), 0);
    c.get()->key_len = -3;
    EXPECT_EQ(c.init(Bytes(16, 1), Bytes{}), 0);
  }
}

// TLS records through RC4-HMAC-MD5: sequence number, type, version and the
// length field.
Bytes tls_header(size_t len) {
  Bytes h = unhex("0000000000000007170303");
  h.push_back(static_cast<unsigned char>(len >> 8));
  h.push_back(static_cast<unsigned char>(len));
  return h;
}

struct TlsCtx {
  TlsCtx(bool enc, const Bytes &rc4key, const Bytes &mackey) : c(EVP_rc4_hmac_md5(), enc ? 1 : 0) {
    EXPECT_EQ(c.init(rc4key, Bytes{}), 1);
    EXPECT_EQ(c.ctrl(EVP_CTRL_AEAD_SET_MAC_KEY, static_cast<int>(mackey.size()), const_cast<unsigned char *>(mackey.data())),
              1);
  }
  LegacyCtx c;
};

// What a record must become: RC4 over the payload and its HMAC-MD5 over
// header and payload, from the plain RC4 record and the HMAC function.
Bytes expected_record(const Bytes &rc4key, const Bytes &mackey, const Bytes &header, const Bytes &payload) {
  Bytes mac(16);
  unsigned int maclen = 0;
  const Bytes macd = cat(header, payload);
  EXPECT_NE(HMAC(EVP_md5(), mackey.data(), static_cast<int>(mackey.size()), macd.data(), macd.size(), mac.data(),
                 &maclen),
            nullptr);
  LegacyCtx rc4(EVP_rc4(), 1);
  EXPECT_EQ(rc4.init(rc4key, Bytes{}), 1);
  return rc4.run(cat(payload, mac), 1000);
}

TEST(RcRecords, Rc4HmacMd5SealsAndOpensTlsRecords) {
  const Bytes rc4key = ctest::pattern(16, 11), payload = ctest::pattern(100, 12);
  for (size_t mackey_len : {16, 64, 100}) {
    const Bytes mackey = ctest::pattern(mackey_len, 13);
    SCOPED_TRACE(mackey_len);
    TlsCtx enc(true, rc4key, mackey);
    Bytes h = tls_header(100);
    ASSERT_EQ(enc.c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, h.data()), 16);
    EXPECT_EQ(hex(h), hex(tls_header(100)));
    Bytes rec = payload;
    rec.resize(116);
    ASSERT_EQ(enc.c.cipher(rec.data(), rec.data(), rec.size()), 1);
    EXPECT_EQ(hex(rec), hex(expected_record(rc4key, mackey, tls_header(100), payload)));

    TlsCtx dec(false, rc4key, mackey);
    Bytes dh = tls_header(116);
    ASSERT_EQ(dec.c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, dh.data()), 16);
    EXPECT_EQ(hex(dh), hex(tls_header(100)));  // 00 74 became 00 64
    Bytes out(116);
    ASSERT_EQ(dec.c.cipher(out.data(), rec.data(), rec.size()), 1);
    EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + 100)), hex(payload));
  }
  // A MAC key longer than a block counts as its MD5 digest.
  const Bytes long_key = ctest::pattern(100, 14);
  Bytes digest(16);
  MD5(long_key.data(), long_key.size(), digest.data());
  Bytes a = payload, b = payload;
  a.resize(116);
  b.resize(116);
  for (auto [key, out] : {std::pair<const Bytes *, Bytes *>{&long_key, &a}, std::pair<const Bytes *, Bytes *>{&digest, &b}}) {
    TlsCtx t(true, rc4key, *key);
    Bytes h = tls_header(100);
    ASSERT_EQ(t.c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, h.data()), 16);
    ASSERT_EQ(t.c.cipher(out->data(), out->data(), 116), 1);
  }
  EXPECT_EQ(hex(a), hex(b));
}

TEST(RcRecords, Rc4HmacMd5RefusesWhatDoesNotFit) {
  const Bytes rc4key = ctest::pattern(16, 15), mackey = ctest::pattern(20, 16), payload = ctest::pattern(100, 17);
  TlsCtx enc(true, rc4key, mackey);
  Bytes h = tls_header(100);
  EXPECT_EQ(enc.c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 12, h.data()), -1);
  EXPECT_EQ(enc.c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 14, h.data()), -1);
  ASSERT_EQ(enc.c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, h.data()), 16);
  Bytes rec = payload;
  rec.resize(116);
  EXPECT_EQ(enc.c.cipher(rec.data(), rec.data(), 115), 0);
  EXPECT_EQ(enc.c.cipher(rec.data(), rec.data(), 117), 0);
  ASSERT_EQ(enc.c.cipher(rec.data(), rec.data(), 116), 1);

  // A negative MAC-key length is no length; a decryption header must leave
  // room for the MAC.
  int unused = 0;
  EXPECT_EQ(enc.c.ctrl(EVP_CTRL_AEAD_SET_MAC_KEY, -1, &unused), 0);
  EXPECT_EQ(enc.c.ctrl(EVP_CTRL_RAND_KEY, 0, &unused), -1);
  TlsCtx dec(false, rc4key, mackey);
  Bytes short_header = tls_header(15);
  EXPECT_EQ(dec.c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, short_header.data()), -1);
  EXPECT_EQ(hex(short_header), hex(tls_header(15)));
}

// A changed byte anywhere fails the record, leaves nothing of it in the
// output and no record pending: the next call is plain RC4 again.
TEST(RcRecords, Rc4HmacMd5ForgedRecordsGiveNothing) {
  const Bytes rc4key = ctest::pattern(16, 18), mackey = ctest::pattern(32, 19), payload = ctest::pattern(100, 20);
  const Bytes good = expected_record(rc4key, mackey, tls_header(100), payload);
  for (size_t at : {0, 50, 99, 100, 115}) {
    SCOPED_TRACE(at);
    TlsCtx dec(false, rc4key, mackey);
    Bytes h = tls_header(116);
    ASSERT_EQ(dec.c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, h.data()), 16);
    Bytes forged = good;
    forged[at] ^= 0x01;
    Bytes out(116, 0xaa);
    EXPECT_EQ(dec.c.cipher(out.data(), forged.data(), forged.size()), 0);
    EXPECT_EQ(hex(out), hex(Bytes(116, 0)));
    Bytes more(10, 0);
    EXPECT_EQ(dec.c.cipher(more.data(), more.data(), more.size()), 1);
  }
}

}  // namespace
