// The AES-GCM record's own functions: the IV controls of TLS (fixed field,
// generated and received invocation fields), the TLS header control and
// the one-call record path, the tag controls, and a long IV that a copied
// context owns by itself.
#include <gtest/gtest.h>

#include "aead_support.h"

namespace {

using namespace aead;
using aesrec::LegacyCtx;

const Bytes kKey = unhex("feffe9928665731c6d6a8f9467308308");

EVP_AES_GCM_CTX *gcm(LegacyCtx &c) { return c.state<EVP_AES_GCM_CTX>(); }

std::string iv_of(LegacyCtx &c) { return hex(gcm(c)->iv, static_cast<size_t>(gcm(c)->ivlen)); }

// A context with its key set, as the TLS layer prepares one.
void keyed(LegacyCtx &c) {
  ASSERT_EQ(c.init_ctrl_result(), 1);
  ASSERT_EQ(c.init(kKey.data(), nullptr), 1);
}

TEST(GcmRecordControls, FixedFieldTakesFourBytesAndDrawsTheRest) {
  LegacyCtx enc(EVP_aes_128_gcm(), 1);
  keyed(enc);
  Bytes fixed = unhex("0a0b0c0d0e"), whole = unhex("000102030405060708090a0b");
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, fixed.data()), 1);
  const std::string first = iv_of(enc);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, fixed.data()), 1);
  EXPECT_EQ(first.substr(0, 8), "0a0b0c0d");
  EXPECT_EQ(iv_of(enc).substr(0, 8), "0a0b0c0d");
  EXPECT_NE(iv_of(enc).substr(8), first.substr(8)) << "each fixed field gets fresh random bytes after it";
  EXPECT_EQ(gcm(enc)->iv_gen, 1);
  // 12 - 5 leaves fewer than 8 bytes to count.
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 5, fixed.data()), 0);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 3, fixed.data()), 0);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, -1, whole.data()), 1);
  EXPECT_EQ(iv_of(enc), hex(whole));

  // Decrypting, the invocation field comes with each record: nothing is
  // drawn into it.
  LegacyCtx dec(EVP_aes_128_gcm(), 0);
  keyed(dec);
  EXPECT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, fixed.data()), 1);
  EXPECT_EQ(iv_of(dec), "0a0b0c0d0000000000000000");
}

TEST(GcmRecordControls, GeneratedInvocationFieldCountsAndWraps) {
  LegacyCtx enc(EVP_aes_128_gcm(), 1);
  Bytes out(12);
  Bytes iv = unhex("0a0b0c0d00000000000000ff");
  EXPECT_EQ(enc.ctrl(EVP_CTRL_GCM_IV_GEN, 8, out.data()), 0) << "no key, no fixed field";
  keyed(enc);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_GCM_IV_GEN, 8, out.data()), 0) << "no fixed field";
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, -1, iv.data()), 1);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_GCM_IV_GEN, 8, out.data()), 1);
  EXPECT_EQ(hex(out.data(), 8), "00000000000000ff");
  EXPECT_EQ(iv_of(enc), "0a0b0c0d0000000000000100");
  EXPECT_EQ(gcm(enc)->iv_set, 1);
  // An argument outside 1..IV length hands out the whole IV.
  ASSERT_EQ(enc.ctrl(EVP_CTRL_GCM_IV_GEN, 0, out.data()), 1);
  EXPECT_EQ(hex(out), "0a0b0c0d0000000000000100");

  // The counter is the last 8 bytes alone: all ones wrap to zero.
  iv = unhex("0a0b0c0dffffffffffffffff");
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, -1, iv.data()), 1);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_GCM_IV_GEN, 8, out.data()), 1);
  EXPECT_EQ(iv_of(enc), "0a0b0c0d0000000000000000");
}

// A received invocation field must fit inside the IV.
TEST(GcmRecordControls, ReceivedInvocationFieldMustFitTheIv) {
  Bytes field = unhex("1112131415161718191a1b1c1d"), fixed = unhex("0a0b0c0d");
  LegacyCtx dec(EVP_aes_128_gcm(), 0);
  keyed(dec);
  EXPECT_EQ(dec.ctrl(EVP_CTRL_GCM_SET_IV_INV, 8, field.data()), 0) << "no fixed field";
  ASSERT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, fixed.data()), 1);
  for (int bad : {-1, -8, 13, 64}) EXPECT_EQ(dec.ctrl(EVP_CTRL_GCM_SET_IV_INV, bad, field.data()), 0) << bad;
  EXPECT_EQ(iv_of(dec).substr(0, 8), "0a0b0c0d") << "a refused field changes nothing";
  EXPECT_EQ(gcm(dec)->iv_set, 0);
  ASSERT_EQ(dec.ctrl(EVP_CTRL_GCM_SET_IV_INV, 8, field.data()), 1);
  EXPECT_EQ(iv_of(dec), "0a0b0c0d1112131415161718");
  EXPECT_EQ(gcm(dec)->iv_set, 1);
  ASSERT_EQ(dec.ctrl(EVP_CTRL_GCM_SET_IV_INV, 12, field.data()), 1);
  EXPECT_EQ(iv_of(dec), "1112131415161718191a1b1c");

  LegacyCtx enc(EVP_aes_128_gcm(), 1);
  keyed(enc);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, fixed.data()), 1);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_GCM_SET_IV_INV, 8, field.data()), 0) << "encrypting draws its own";
}

// The record length of a TLS header loses the explicit IV, and the tag
// when decrypting.
TEST(GcmRecordControls, TlsHeaderLengthField) {
  struct Row {
    int enc, length, result, rewritten;
  } rows[] = {{1, 7, 0, -1}, {1, 8, 16, 0}, {1, 100, 16, 92}, {0, 23, 0, -1}, {0, 24, 16, 0}, {0, 300, 16, 276}};
  for (const Row &r : rows) {
    LegacyCtx c(EVP_aes_128_gcm(), r.enc);
    keyed(c);
    Bytes header = unhex("00000000000000011703030000");
    header[11] = static_cast<unsigned char>(r.length >> 8);
    header[12] = static_cast<unsigned char>(r.length);
    EXPECT_EQ(c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), r.result) << r.enc << " " << r.length;
    if (r.rewritten >= 0) {
      EXPECT_EQ((c.get()->buf[11] << 8) | c.get()->buf[12], r.rewritten);
    }
  }
  LegacyCtx c(EVP_aes_128_gcm(), 1);
  Bytes header(13, 0);
  EXPECT_EQ(c.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 12, header.data()), 0);
}

// Encrypts one TLS record of the payload in place; the record as sent.
Bytes tls_seal(const Bytes &fixed, Bytes header, const Bytes &payload) {
  LegacyCtx enc(EVP_aes_128_gcm(), 1);
  keyed(enc);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, const_cast<unsigned char *>(fixed.data())), 1);
  Bytes record(8 + payload.size() + 16, 0);
  std::copy(payload.begin(), payload.end(), record.begin() + 8);
  const int len = static_cast<int>(record.size());
  // A record to send states its explicit IV and payload, not the tag.
  header[11] = static_cast<unsigned char>((len - 16) >> 8);
  header[12] = static_cast<unsigned char>(len - 16);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), 16);
  EXPECT_EQ(enc.cipher(record.data(), record.data(), record.size()), len);
  EXPECT_EQ(gcm(enc)->tls_aad_len, -1) << "one record per header";
  EXPECT_EQ(enc.cipher(record.data(), record.data(), record.size()), -1) << "no IV for a second message";
  return record;
}

// The payload of a received record, or nothing when it fails; the record
// is left as the record path left it.
std::optional<Bytes> tls_open(const Bytes &fixed, Bytes header, Bytes &record) {
  LegacyCtx dec(EVP_aes_128_gcm(), 0);
  keyed(dec);
  EXPECT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, const_cast<unsigned char *>(fixed.data())), 1);
  header[11] = static_cast<unsigned char>(record.size() >> 8);
  header[12] = static_cast<unsigned char>(record.size());
  if (dec.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()) != 16) return std::nullopt;
  const int n = dec.cipher(record.data(), record.data(), record.size());
  if (n < 0) return std::nullopt;
  return Bytes(record.begin() + 8, record.begin() + 8 + n);
}

TEST(GcmRecordTls, RecordIsTheMessageOfItsNonceAndHeader) {
  const Bytes fixed = unhex("0a0b0c0d"), header = unhex("00000000000000051703030000");
  for (size_t n : {size_t{0}, size_t{1}, size_t{64}, size_t{65}}) {
    const Bytes payload = ctest::pattern(n, 7);
    Bytes record = tls_seal(fixed, header, payload);
    // The same message by the ordinary calls: IV = fixed field and explicit
    // IV, AAD = the header stating the payload length.
    AeadMessage m{kKey, fixed, header, payload, Bytes(16)};
    m.iv.insert(m.iv.end(), record.begin(), record.begin() + 8);
    m.aad[11] = static_cast<unsigned char>(n >> 8);
    m.aad[12] = static_cast<unsigned char>(n);
    EXPECT_EQ(run_message(EVP_aes_128_gcm(), 1, m, 16), hex(record.data() + 8, record.size() - 8)) << n;

    Bytes received = record;
    EXPECT_EQ(tls_open(fixed, header, received), payload) << n;
    Bytes forged = record;
    forged.back() ^= 0x80;
    EXPECT_EQ(tls_open(fixed, header, forged), std::nullopt) << n;
    EXPECT_EQ(hex(forged.data() + 8, n), hex(Bytes(n, 0))) << "a failed record leaves no plaintext";
  }
}

TEST(GcmRecordTls, RecordShorterThanIvAndTagFails) {
  LegacyCtx enc(EVP_aes_128_gcm(), 1);
  keyed(enc);
  Bytes fixed = unhex("0a0b0c0d"), header = unhex("00000000000000011703030017");
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_IV_FIXED, 4, fixed.data()), 1);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_TLS1_AAD, 13, header.data()), 16);
  Bytes record(23, 0), other(24, 0);
  EXPECT_EQ(enc.cipher(record.data(), record.data(), record.size()), -1);
  EXPECT_EQ(enc.cipher(other.data(), record.data(), other.size()), -1) << "in place only";
}

TEST(GcmRecordTags, TagControlsFollowTheMessage) {
  const Bytes iv = unhex("cafebabefacedbaddecaf888"), pt = ctest::pattern(40, 3);
  LegacyCtx enc(EVP_aes_256_gcm(), 1);
  ASSERT_EQ(enc.init(Bytes(32, 1), iv), 1);
  Bytes ct(pt.size()), tag(17);
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 16, tag.data()), 0) << "no tag before the final call";
  ASSERT_EQ(enc.cipher(ct.data(), pt.data(), pt.size()), static_cast<int>(pt.size()));
  ASSERT_EQ(enc.cipher(nullptr, nullptr, 0), 0);
  EXPECT_EQ(enc.cipher(nullptr, nullptr, 0), -1) << "the IV is spent";
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 17, tag.data()), 0);
  ASSERT_EQ(enc.ctrl(EVP_CTRL_AEAD_GET_TAG, 16, tag.data()), 1);

  LegacyCtx dec(EVP_aes_256_gcm(), 0);
  ASSERT_EQ(dec.init(Bytes(32, 1), iv), 1);
  Bytes back(pt.size()), wrong = tag;
  wrong[0] ^= 1;
  EXPECT_EQ(dec.cipher(nullptr, nullptr, 0), -1) << "no expected tag";
  ASSERT_EQ(dec.cipher(back.data(), ct.data(), ct.size()), static_cast<int>(ct.size()));
  ASSERT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_TAG, 16, wrong.data()), 1);
  EXPECT_EQ(dec.cipher(nullptr, nullptr, 0), -1);
  EXPECT_EQ(gcm(dec)->iv_set, 1) << "a mismatch does not close the message";
  EXPECT_EQ(dec.ctrl(EVP_CTRL_AEAD_SET_TAG, 17, tag.data()), 0);

  LegacyCtx good(EVP_aes_256_gcm(), 0);
  ASSERT_EQ(good.init(Bytes(32, 1), iv), 1);
  ASSERT_EQ(good.cipher(back.data(), ct.data(), ct.size()), static_cast<int>(ct.size()));
  ASSERT_EQ(good.ctrl(EVP_CTRL_AEAD_SET_TAG, 16, tag.data()), 1);
  EXPECT_EQ(good.cipher(nullptr, nullptr, 0), 0);
  EXPECT_EQ(gcm(good)->iv_set, 0);
  EXPECT_EQ(hex(back), hex(pt));
  EXPECT_EQ(enc.ctrl(EVP_CTRL_AEAD_SET_TAG, 16, tag.data()), 0) << "only a decryption expects a tag";
}

// A 60-byte IV (SP 800-38D test case 6) lives in a buffer of its own; a
// copy made mid-message owns another and finishes alike. A copy whose IV
// shrank back to 12 bytes uses its own context IV, which still takes 16.
TEST(GcmRecordCopy, LongIvIsOwnedByEachCopy) {
  const auto cases = ctest::vectors("modes/gcm.txt");
  const auto it = std::find_if(cases.begin(), cases.end(), [](const qtest::KatCase &c) { return c["IV"].size() == 120; });
  ASSERT_NE(it, cases.end());
  const Bytes key = unhex((*it)["Key"]), iv = unhex((*it)["IV"]), aad = unhex((*it)["AAD"]),
              pt = unhex((*it)["Plaintext"]);
  Record rec = copy_of(EVP_aes_128_gcm());
  Ctx ctx(EVP_CIPHER_CTX_new()), twin(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), rec.get(), nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, 60, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx.get()), 60);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.data()), 1);
  int n = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size())), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_copy(twin.get(), ctx.get()), 1);
  auto *a = static_cast<EVP_AES_GCM_CTX *>(ctx->cipher_data), *b = static_cast<EVP_AES_GCM_CTX *>(twin->cipher_data);
  EXPECT_NE(a->iv, b->iv);
  EXPECT_NE(b->iv, twin->iv);
  EXPECT_EQ(b->gcm.key, &b->ks);
  EXPECT_EQ(hex(b->iv, 60), hex(a->iv, 60));
  for (EVP_CIPHER_CTX *c : {ctx.get(), twin.get()}) {
    Bytes out(pt.size()), tag(16);
    ASSERT_EQ(EVP_EncryptUpdate(c, out.data(), &n, pt.data(), static_cast<int>(pt.size())), 1);
    ASSERT_EQ(EVP_EncryptFinal_ex(c, out.data(), &n), 1);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, 16, tag.data()), 1);
    EXPECT_EQ(hex(out), (*it)["Ciphertext"]);
    EXPECT_EQ(hex(tag), (*it)["Tag"]);
  }

  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 1);
  Ctx small(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_CIPHER_CTX_copy(small.get(), ctx.get()), 1);
  auto *s = static_cast<EVP_AES_GCM_CTX *>(small->cipher_data);
  EXPECT_EQ(s->iv, small->iv);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(small.get(), EVP_CTRL_AEAD_SET_IVLEN, 16, nullptr), 1);
  Bytes iv16(16, 0x5a);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(small.get(), EVP_CTRL_AEAD_SET_IV_FIXED, -1, iv16.data()), 1);
  EXPECT_EQ(hex(s->iv, 16), hex(iv16));
}

}  // namespace
