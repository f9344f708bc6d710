// RC4-HMAC-MD5 records: the MAC appended and checked, the header's length
// rewritten for the MAC, forged records refused without leaving plaintext,
// MAC keys of every size, and the fixed answers.
#include <gtest/gtest.h>

#include "include/korvane/md5.h"
#include "rc4_hmac_md5.h"

namespace {

using namespace rc4md5;
using pctest::hex;

// 20 bytes stay below the 64-byte MD5 block, so HMAC uses this key without hashing it.
const Bytes kMacKey = ctest::pattern(20, 77);
const Bytes kPayload = ctest::pattern(100, 78);

// Decrypts a whole record under a fresh context; the reported length, or
// 0 with `ok` cleared.
size_t open(Record &r, const Bytes &rec, Bytes *out, Bytes *hdr, int *ok) {
  *hdr = header(rec.size());
  // The parameter points at the caller's header, so the provider's rewritten length lands in *hdr,
  // where tests can read it.
  EXPECT_EQ(r.aad(*hdr), 1);
  // The non-zero fill lets the forgery test tell an output that was wiped from one never written.
  out->assign(rec.size(), 0xcc);
  size_t outl = 0;
  *ok = r.ci.update(out->data(), &outl, out->size(), rec.data(), rec.size());
  return outl;
}

// Both contexts keep their RC4 position between records, so records must be opened in the order
// they were sealed.
TEST(Rc4HmacMd5, RecordsRoundTripWithTheHeaderRewritten) {
  Record enc(true, kMacKey), dec(false, kMacKey);
  const Bytes rec = enc.seal(kPayload);
  ASSERT_EQ(rec.size(), 116u);
  Bytes out, hdr;
  int ok = 0;
  EXPECT_EQ(open(dec, rec, &out, &hdr, &ok), 100u);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + 100)), hex(kPayload));
  // The header went in with the record length, 116 or 0x0074, and comes back with 116 - 16 = 100,
  // or 0x0064.
  EXPECT_EQ(hex(Bytes(hdr.end() - 2, hdr.end())), "0064") << "the MAC covers the payload length";
  // The keystream runs on across records.
  const Bytes second = enc.seal(kPayload);
  // Key, header and payload are the same as before, so the difference comes from the advanced
  // keystream.
  EXPECT_NE(hex(second), hex(rec));
  EXPECT_EQ(open(dec, second, &out, &hdr, &ok), 100u);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + 100)), hex(kPayload));
}

TEST(Rc4HmacMd5, AForgedRecordLeavesNothing) {
  // The flipped bit falls in the first payload byte, inside the payload, in the first MAC byte and
  // in the last one.
  for (size_t at : {0, 57, 100, 115}) {
    Record enc(true, kMacKey), dec(false, kMacKey);
    Bytes rec = enc.seal(kPayload);
    rec[at] ^= 0x01;
    Bytes out, hdr;
    int ok = 1;
    ERR_clear_error();
    open(dec, rec, &out, &hdr, &ok);
    EXPECT_EQ(ok, 0) << at;
    EXPECT_EQ(pctest::last_reason(), PROV_R_CIPHER_OPERATION_FAILED) << at;
    // The whole output is compared, so the 16 bytes where the MAC was decrypted must be zero too.
    EXPECT_EQ(hex(out), hex(Bytes(out.size(), 0))) << at << ": no plaintext handed out";
    // The failed record is no longer pending: a call without a header is
    // plain RC4, not judged against the old length.
    Bytes any(10);
    size_t outl = 0;
    EXPECT_EQ(dec.ci.cipher(any.data(), &outl, any.size(), any.data(), any.size()), 1) << at;
  }
}

TEST(Rc4HmacMd5, HeadersThatCannotBeAreRefused) {
  Record enc(true, kMacKey), dec(false, kMacKey);
  Bytes twelve = header(100);
  // 12 bytes, one short of the 13-byte header.
  twelve.pop_back();
  EXPECT_EQ(enc.aad(twelve), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_DATA);
  // A record being opened has to hold at least the 16-byte MAC. The limit belongs to opening: a
  // sealing context accepts smaller payload lengths, such as the 5 used in FixedAnswers.
  Bytes shorter_than_mac = header(15);
  EXPECT_EQ(dec.aad(shorter_than_mac), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_DATA);
  Bytes h = header(100);
  ASSERT_EQ(enc.aad(h), 1);
  Bytes buf(120);
  size_t outl = 0;
  // The header announced 100 bytes, so the call must bring 116. The buffer has room for 120, which
  // rules out a lack of space as the cause.
  EXPECT_EQ(enc.ci.update(buf.data(), &outl, buf.size(), buf.data(), 117), 0) << "not payload + MAC";
}

// HMAC replaces a key longer than 64 bytes with its digest, so the 100-byte key and its 16-byte
// MD5 give the same record. Each Record is new and uses the default RC4 key, so the keystreams
// match and a difference can come from the MAC alone.
TEST(Rc4HmacMd5, LongMacKeysAreHashedFirst) {
  const Bytes long_key = ctest::pattern(100, 5);
  Bytes digest(16);
  MD5(long_key.data(), long_key.size(), digest.data());
  EXPECT_EQ(hex(Record(true, long_key).seal(kPayload)), hex(Record(true, digest).seal(kPayload)));
  const Bytes block_key = ctest::pattern(64, 5);
  Bytes block_digest(16);
  MD5(block_key.data(), block_key.size(), block_digest.data());
  EXPECT_NE(hex(Record(true, block_key).seal(kPayload)), hex(Record(true, block_digest).seal(kPayload)))
      << "a key of one block is used as it is";
}

TEST(Rc4HmacMd5, FixedAnswers) {
  int aead = 0;
  // ivlen starts at 9 so that the expected 0 proves the value was written.
  size_t keylen = 0, ivlen = 9, blocksize = 0;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_AEAD, &aead),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &keylen),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &ivlen),
                    KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_BLOCK_SIZE, &blocksize), KRVN_PARAM_construct_end()};
  // Called straight from the dispatch table, as these answers need no context.
  ASSERT_EQ(pdtest::fn<KRVN_FUNC_cipher_get_params_fn>(destest::legacy("RC4-HMAC-MD5"), KRVN_FUNC_CIPHER_GET_PARAMS)(p),
            1);
  EXPECT_EQ(aead, 1);
  EXPECT_EQ(keylen, 16u);
  EXPECT_EQ(ivlen, 0u);
  EXPECT_EQ(blocksize, 1u);
  Record r(true, kMacKey);
  Bytes h = header(5);
  ASSERT_EQ(r.aad(h), 1);
  // The pad is what a record grows by: the 5-byte payload announced here would give 21 bytes.
  EXPECT_EQ(r.ci.get_uint(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD), 16u);
}

}  // namespace
