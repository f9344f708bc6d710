// The SP 800-108 key-based derivation through the envelope: the NIST cases
// in counter and feedback mode over HMAC and CMAC, the fixed-input layout,
// the mode names, the counter-width limit, KMAC, and what it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using qtest::unhex;

TEST(Kbkdf, NistCounterAndFeedbackCases) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/kbkdf_acvp.txt")) {
    const Bytes key = unhex(c["Key"]), label = unhex(c["Label"]);
    const bool feedback = c["Mode"] == "feedback";
    // Counter cases and cases marked with a dash have no IV. The seed parameter is then not sent
    // at all, as the check on iv below shows.
    const Bytes iv = feedback && c["IV"] != "-" ? unhex(c["IV"]) : Bytes();
    int r = std::stoi(c["R"]), zero = 0;
    Kdf kdf("KBKDF");
    Params p;
    p.text(KRVN_KDF_PARAM_MAC, c["Mac"]).text(KRVN_KDF_PARAM_MODE, c["Mode"]);
    // CMAC is built on a block cipher and HMAC on a digest, so each case names only the one its
    // MAC needs.
    if (c["Mac"] == "CMAC")
      p.text(KRVN_KDF_PARAM_CIPHER, c["Cipher"]);
    else
      p.text(KRVN_KDF_PARAM_DIGEST, c["Digest"]);
    p.bytes(KRVN_KDF_PARAM_KEY, key).bytes(KRVN_KDF_PARAM_SALT, label).integer(KRVN_KDF_PARAM_KBKDF_R, &r);
    // The cases give the whole fixed input as one string, sent here as the label. The zero byte
    // and the length that are otherwise added must both be switched off, or they would change what
    // is hashed.
    p.integer(KRVN_KDF_PARAM_KBKDF_USE_L, &zero).integer(KRVN_KDF_PARAM_KBKDF_USE_SEPARATOR, &zero);
    if (!iv.empty()) p.bytes(KRVN_KDF_PARAM_SEED, iv);
    ASSERT_EQ(kdf.set(p.get()), 1) << c.where();
    EXPECT_EQ(kdf.derive(c["Output"].size() / 2), c["Output"]) << c.where();
    // The copy is made after a derive, which shows that deriving leaves the context's inputs in
    // place.
    EXPECT_EQ(kdf.derive_from_copy(c["Output"].size() / 2), c["Output"]) << c.where() << " copy";
  }
}

// HMAC-SHA256 keyed with 32 bytes of 0x0b, counter mode unless told.
void prime(Kdf &kdf, const std::string &mode = "counter") {
  // Salt, info, seed and counter width are left alone, so each test sets only the parts it is
  // about. An empty mode string is sent like any other.
  static const Bytes key(32, 0x0b);
  Params p;
  p.text(KRVN_KDF_PARAM_MAC, "HMAC").text(KRVN_KDF_PARAM_DIGEST, "SHA256").text(KRVN_KDF_PARAM_MODE, mode);
  p.bytes(KRVN_KDF_PARAM_KEY, key);
  ASSERT_EQ(kdf.set(p.get()), 1) << mode;
}

// Builds the fixed input by hand and compares. The first context is given label and context
// separately and adds the rest itself. The second gets the finished string, 5 + 1 + 8 + 4 = 18
// bytes, as its label with both additions switched off. Equal keys prove the order: label, zero
// byte, context, length.
TEST(Kbkdf, DefaultLayoutSeparatesLabelAndContextAndEndsWithL) {
  const Bytes label = unhex("4c6162656c"), context = unhex("0102030405060708");
  Kdf kdf("KBKDF");
  prime(kdf);
  // Context given in two records is joined in order.
  const Bytes head(context.begin(), context.begin() + 3), tail(context.begin() + 3, context.end());
  Params p;
  p.bytes(KRVN_KDF_PARAM_SALT, label).bytes(KRVN_KDF_PARAM_INFO, head).bytes(KRVN_KDF_PARAM_INFO, tail);
  const std::string got = kdf.derive(42, p.get());
  Bytes whole = label;
  whole.push_back(0);
  whole.insert(whole.end(), context.begin(), context.end());
  // 42 bytes are 336 bits, which is 0x150, written as four bytes with the high byte first.
  const Bytes l = unhex("00000150");  // 42 bytes as bits
  whole.insert(whole.end(), l.begin(), l.end());
  Kdf flat("KBKDF");
  prime(flat);
  int zero = 0;
  Params q;
  q.bytes(KRVN_KDF_PARAM_SALT, whole).integer(KRVN_KDF_PARAM_KBKDF_USE_L, &zero);
  q.integer(KRVN_KDF_PARAM_KBKDF_USE_SEPARATOR, &zero);
  EXPECT_EQ(flat.derive(42, q.get()), got);
  // Two refused derives would both return an empty string and compare equal, so the length is
  // checked as well.
  ASSERT_EQ(got.size(), 84u);
}

// A mode is matched without regard to case and only over the characters given, so "count" means
// counter and "f" means feedback. An empty name matches counter. Names longer than a mode's, such
// as "counters", are refused.
TEST(Kbkdf, ModeNamesMatchOverTheGivenLength) {
  Kdf counter("KBKDF"), feedback("KBKDF");
  prime(counter, "counter");
  prime(feedback, "feedback");
  // Without an IV the first blocks agree; the second tells the modes apart.
  const std::string as_counter = counter.derive(64), as_feedback = feedback.derive(64);
  ASSERT_NE(as_counter, as_feedback);
  // The 64 hex digits are the first 32-byte block. Feedback mode puts the previous block in front
  // of the counter, and for the first block there is none.
  ASSERT_EQ(as_counter.substr(0, 64), as_feedback.substr(0, 64));
  const struct {
    const char *name;
    const std::string *expect;
  } cases[] = {{"COUNTER", &as_counter}, {"CoUnTeR", &as_counter}, {"count", &as_counter}, {"", &as_counter},
               {"f", &as_feedback},      {"FeedBack", &as_feedback}};
  for (const auto &c : cases) {
    Kdf kdf("KBKDF");
    prime(kdf, c.name);
    EXPECT_EQ(kdf.derive(64), *c.expect) << c.name;
  }
  for (const char *bad : {"ctr", "counters", "feedbackx"}) {
    Kdf kdf("KBKDF");
    ERR_clear_error();
    Params p;
    EXPECT_EQ(kdf.set(p.text(KRVN_KDF_PARAM_MODE, bad).get()), 0) << bad;
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_MODE) << bad;
  }
}

TEST(Kbkdf, CounterWidthLimitsTheOutput) {
  Kdf kdf("KBKDF");
  prime(kdf);
  int r = 12;
  ERR_clear_error();
  Params twelve;
  // A counter of 12 bits is refused, and this refusal leaves no error on the queue.
  EXPECT_EQ(kdf.set(twelve.integer(KRVN_KDF_PARAM_KBKDF_R, &r).get()), 0);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  r = 8;
  Params eight;
  ASSERT_EQ(kdf.set(eight.integer(KRVN_KDF_PARAM_KBKDF_R, &r).get()), 1);
  // With an 8-bit counter there are 256 blocks of 32 bytes, 8192 in all. That exact length is
  // refused, and one byte less is accepted.
  EXPECT_EQ(kdf.derive(8192), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_KEY_LENGTH);
  // 8191 bytes take 256 blocks; the last one's counter byte wraps to 00.
  const std::string out = kdf.derive(8191);
  ASSERT_EQ(out.size(), 2u * 8191);
  const Bytes key(32, 0x0b);
  // No label or context is set, so the input of the last block is six bytes: the wrapped counter,
  // the separator and the length, 8191 * 8 = 65528 bits, or 0xfff8.
  const unsigned char msg[] = {0x00, 0x00, 0x00, 0x00, 0xff, 0xf8};  // i, separator, L = 65528
  unsigned char block[32];
  ASSERT_NE(EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(), msg, sizeof msg, block,
                      sizeof block, nullptr),
            nullptr);
  // Skipping 255 blocks of 32 bytes passes 8160 bytes, or 16320 hex digits. That leaves 31 bytes,
  // so the last block is compared without its final byte.
  EXPECT_EQ(out.substr(2 * 255 * 32), qtest::hex(block, 31));
}

TEST(Kbkdf, FeedbackSeedMustBeOneBlock) {
  Kdf kdf("KBKDF");
  prime(kdf, "feedback");
  // HMAC-SHA256 blocks have 32 bytes, so a seed of 16 is too short. The set call accepts it, and
  // only the derive refuses it.
  const Bytes seed(16, 0x5a);
  Params p;
  ASSERT_EQ(kdf.set(p.bytes(KRVN_KDF_PARAM_SEED, seed).get()), 1);
  // A refused derivation leaves no partial key behind.
  Bytes out(40, 0xaa);
  ERR_clear_error();
  // The derive is called directly so that the buffer can be inspected. It was filled with 0xaa, so
  // the zeros found afterwards must have been written by the refused call.
  EXPECT_EQ(EVP_KDF_derive(kdf.get(), out.data(), out.size(), nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_SEED_LENGTH);
  EXPECT_EQ(out, Bytes(40, 0));
}

// NIST's KMAC128 sample 2: the Label is the customisation string, the
// Context the data, and the output length is part of the MAC.
TEST(Kbkdf, KmacIsOneCallWithLabelAsCustomisation) {
  // The sample's key is the 32 bytes 40 to 5f.
  Bytes key(32);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(0x40 + i);
  const std::string custom = "My Tagged Application";
  const Bytes label(custom.begin(), custom.end()), context = unhex("00010203");
  Kdf kdf("KBKDF");
  Params p;
  p.text(KRVN_KDF_PARAM_MAC, "KMAC128").bytes(KRVN_KDF_PARAM_KEY, key).bytes(KRVN_KDF_PARAM_SALT, label);
  p.bytes(KRVN_KDF_PARAM_INFO, context);
  ASSERT_EQ(kdf.set(p.get()), 1);
  const std::string want = "3b1fba963cd8b0b59e8c1a6d71888b7143651af8ba0a7070c0979e2811324aa5";
  EXPECT_EQ(kdf.derive(32), want);
  EXPECT_EQ(kdf.derive(32), want) << "derives again";
  EXPECT_EQ(kdf.derive_from_copy(32), want);
  // KMAC hashes the requested length along with the data, so a 16-byte result is not the first
  // half, 32 hex digits, of the longer one.
  EXPECT_NE(kdf.derive(16), want.substr(0, 32));
}

TEST(Kbkdf, RefusesOtherMacsAndMissingInputs) {
  {
    Kdf kdf("KBKDF");
    ERR_clear_error();
    Params p;
    // The set call refuses GMAC although a suitable cipher comes with it.
    EXPECT_EQ(kdf.set(p.text(KRVN_KDF_PARAM_MAC, "GMAC").text(KRVN_KDF_PARAM_CIPHER, "AES-128-GCM").get()), 0);
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_MAC);
  }
  {
    Kdf kdf("KBKDF");
    EXPECT_EQ(EVP_KDF_CTX_dup(kdf.get()), nullptr) << "no MAC, no copy";
    Params empty;
    // An empty key passes the set call but does not count as a key, so the derive reports that
    // none is set. The temporary array lives until the whole statement ends, long enough for the
    // set call to read it.
    ASSERT_EQ(kdf.set(empty.bytes(KRVN_KDF_PARAM_KEY, Bytes()).get()), 1);
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(16), "");
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_NO_KEY_SET);
    const Bytes key(16, 1);
    Params keyed;
    ASSERT_EQ(kdf.set(keyed.bytes(KRVN_KDF_PARAM_KEY, key).get()), 1);
    // The key is checked before the MAC, which is why the missing MAC is reported only now that a
    // key is present.
    EXPECT_EQ(kdf.derive(16), "");
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_MAC);
    EXPECT_EQ(EVP_KDF_CTX_get_kdf_size(kdf.get()), 0xFFFFFFFFu);
  }
  Kdf kdf("KBKDF");
  prime(kdf);
  ERR_clear_error();
  // With everything else in place, a length of zero is still refused.
  EXPECT_EQ(kdf.derive(0), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_KEY_LENGTH);
}

}  // namespace
