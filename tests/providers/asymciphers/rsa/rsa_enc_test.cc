// RSA encryption and decryption of the default provider through the key
// API: the published OAEP examples, round trips of every padding, the
// parameters and their names, the sizes and refusals, the TLS pre-master
// form, and malformed blocks with implicit rejection on and off.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/proverr.h"
#include "include/korvane/rsaerr.h"
#include "rsa_enc_support.h"
#include "tests/support/err_records.h"

namespace {

using rsaenc::Bytes;
using rsaenc::Pkey;
using rsaenc::PkeyCtx;
using rsaenc::Settings;
using qtest::unhex;

// Drives RSA encryption and decryption from the key API down to the provider and back. A test
// takes a fixture or generated key, chains parameters onto a Settings, lets rsaenc::start turn
// both into an initialised context and sends bytes through rsaenc::run, which returns the
// operation's result and fills the output. A refusal is judged twice, by that result and by the
// reason left on the error queue, so the queue has to be emptied before a step whose errors are
// examined. The OAEP tests build on the settings made here, which leave the digest unset unless
// one is named.
Settings oaep(const char *md = nullptr) {
  Settings s;
  s.text("pad-mode", "oaep");
  if (md != nullptr) s.text("digest", md);
  return s;
}

// The examples decrypt to their messages, and their seeds, handed to the
// encoder as the random stream, give their ciphertexts.
TEST(RsaCipherOaepExamples, DecryptAndEncryptExactly) {
  // No digest is named in these settings, so the SHA-1 examples also prove the default that the
  // cipher falls back on.
  for (const qtest::KatCase &c : padtest::vectors("oaep_sha1.txt")) {
    Pkey key = rsaenc::key_of(c);
    ASSERT_NE(key, nullptr) << c.where();
    Settings s = oaep();
    PkeyCtx d = rsaenc::start(key.get(), false, &s);
    ASSERT_NE(d, nullptr) << c.where();
    Bytes out;
    ASSERT_EQ(rsaenc::run(d.get(), false, unhex(c["Ct"]), out), 1) << c.where();
    EXPECT_EQ(out, unhex(c["Msg"])) << c.where();

    PkeyCtx e = rsaenc::start(key.get(), true, &s);
    ASSERT_NE(e, nullptr) << c.where();
    // The seed is queued only after the decryption and both starts, so the encryption alone draws
    // from it. Nothing left afterwards means the encoder took the whole seed, and the equal
    // ciphertext means it used those bytes in the right order.
    padtest::QueuedRand rand(unhex(c["Seed"]));
    ASSERT_EQ(rsaenc::run(e.get(), true, unhex(c["Msg"]), out), 1) << c.where();
    EXPECT_EQ(rand.left(), 0u) << c.where();
    EXPECT_EQ(out, unhex(c["Ct"])) << c.where();
  }
}

// Every padding the cipher offers, on keys of two to five primes.
TEST(RsaCipher, RoundTripsOfEveryPadding) {
  // The last field is what the padding takes away from the modulus. PKCS #1 needs 11 bytes; OAEP
  // needs twice its digest plus 2, so 2*20+2 = 42 for SHA-1 and 2*32+2 = 66 for SHA-256. With a
  // modulus of 256 bytes the longest messages are 245, 214 and 190 bytes.
  struct Mode {
    const char *what;
    Settings settings;
    size_t longest;  // below the modulus' length
  };
  std::vector<Mode> modes;
  modes.push_back({"pkcs1", Settings(), 11});
  modes.push_back({"oaep sha1", oaep(), 42});
  modes.push_back({"oaep sha256, label", oaep("SHA2-256").octets("oaep-label", {'l', 'b', 'l'}), 66});
  // The mask digest does not count towards the overhead: with SHA-512 for MGF1 the limit is still
  // the 66 of SHA-256.
  modes.push_back({"oaep sha256, mgf1 sha512", oaep("SHA256").text("mgf1-digest", "SHA512"), 66});
  for (const char *name : {"two-prime 2048", "three-prime 3072", "five-prime 2560"}) {
    Pkey key = rsaenc::fixture_key(name);
    ASSERT_NE(key, nullptr);
    const size_t k = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
    for (Mode &m : modes) {
      // One context for each direction serves all the lengths below, so a run must leave nothing
      // behind that changes the next.
      PkeyCtx e = rsaenc::start(key.get(), true, &m.settings), d = rsaenc::start(key.get(), false, &m.settings);
      ASSERT_TRUE(e != nullptr && d != nullptr) << name << " " << m.what;
      // The ends of the range: an empty message has to succeed and come back empty, and k less the
      // overhead is the last length that fits.
      for (size_t len : {size_t{0}, size_t{1}, k - m.longest}) {
        Bytes msg(len, 0x6D), ct, pt;
        ASSERT_EQ(rsaenc::run(e.get(), true, msg, ct), 1) << name << " " << m.what << " " << len;
        EXPECT_EQ(ct.size(), k);
        ASSERT_EQ(rsaenc::run(d.get(), false, ct, pt), 1) << name << " " << m.what << " " << len;
        EXPECT_EQ(pt, msg) << name << " " << m.what << " " << len;
      }
      Bytes ct;
      // One byte past the limit, for example 246 bytes under PKCS #1 with a 256-byte modulus, is
      // refused for its size.
      EXPECT_LE(rsaenc::run(e.get(), true, Bytes(k - m.longest + 1, 0x6D), ct), 0) << name << " " << m.what;
      EXPECT_EQ(qtest::take_last_reason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE) << name << " " << m.what;
    }
    // Raw blocks: exactly the modulus' length, below the modulus.
    Settings raw;
    raw.text("pad-mode", "none");
    PkeyCtx e = rsaenc::start(key.get(), true, &raw), d = rsaenc::start(key.get(), false, &raw);
    Bytes block(k, 0x3C), ct, pt;
    // The modulus fills all k bytes, so its top byte is not zero, and a block with a zero first
    // byte is surely smaller. With 0x3C in front that would depend on the key.
    block[0] = 0;
    ASSERT_EQ(rsaenc::run(e.get(), true, block, ct), 1);
    ASSERT_EQ(rsaenc::run(d.get(), false, ct, pt), 1);
    EXPECT_EQ(pt, block);
    // A raw block that is one byte short is refused; the cipher does not fill it up with zeros.
    // The reason is not examined here, only cleared, so that the next key starts with an empty
    // queue.
    EXPECT_LE(rsaenc::run(e.get(), true, Bytes(k - 1, 0x3C), ct), 0);
    ERR_clear_error();
  }
}

// A run's OAEP settings are both its digests and its label: another of
// any of them fails the decryption.
TEST(RsaCipher, OaepSettingsMustMatch) {
  Pkey key = rsaenc::fixture_key("two-prime 2048");
  Settings enc = oaep("SHA256").octets("oaep-label", {'a'});
  PkeyCtx e = rsaenc::start(key.get(), true, &enc);
  Bytes ct;
  ASSERT_EQ(rsaenc::run(e.get(), true, {1, 2, 3}, ct), 1);
  // Each entry departs from the encryption's settings: another label, no label, another digest
  // with the same label, and lastly the mask digest alone.
  std::vector<Settings> others;
  others.push_back(oaep("SHA256").octets("oaep-label", {'b'}));
  others.push_back(oaep("SHA256"));
  others.push_back(oaep("SHA1").octets("oaep-label", {'a'}));
  others.push_back(oaep("SHA256").octets("oaep-label", {'a'}).text("mgf1-digest", "SHA1"));
  for (size_t i = 0; i < others.size(); ++i) {
    PkeyCtx d = rsaenc::start(key.get(), false, &others[i]);
    ASSERT_NE(d, nullptr) << i;
    Bytes pt;
    EXPECT_EQ(rsaenc::run(d.get(), false, ct, pt), 0) << i;
    // The reason is the same whichever setting differs, so the error does not tell a caller which
    // one it was.
    EXPECT_EQ(qtest::take_last_reason(), RSA_R_OAEP_DECODING_ERROR) << i;
  }
}

// Gives each test a new key handle and two shorthands for reading and setting context parameters,
// so that the tests can follow one context through a series of changes.
class RsaCipherParams : public ::testing::Test {
 protected:
  void SetUp() override { key_ = rsaenc::fixture_key("two-prime 2048"); }
  // Reads a parameter as text. The buffer starts zeroed, so an empty name reads back as an empty
  // string, and the returned string is a copy that outlives the buffer.
  std::string get_text(EVP_PKEY_CTX *c, const char *key) {
    char buf[64] = {};
    KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(key, buf, sizeof buf), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_CTX_get_params(c, p), 1) << key;
    return buf;
  }
  // Takes the settings by value so that a chained temporary can be passed; the copy keeps the
  // parameter array alive for the whole call.
  int set(EVP_PKEY_CTX *c, Settings s) { return EVP_PKEY_CTX_set_params(c, s.get()); }
  Pkey key_;
};

TEST_F(RsaCipherParams, PadModeNamesAndNumbers) {
  PkeyCtx c = rsaenc::start(key_.get(), false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(get_text(c.get(), "pad-mode"), "pkcs1");
  // This spelling is accepted as a second name for the mode, but it reads back under the usual
  // one.
  ASSERT_EQ(set(c.get(), Settings().text("pad-mode", "oeap")), 1);
  EXPECT_EQ(get_text(c.get(), "pad-mode"), "oaep");
  int mode = 0;
  // The type of the request decides the form of the answer: the mode just read as text comes back
  // here as its number. Setting takes both forms as well.
  KRVN_PARAM as_int[] = {KRVN_PARAM_construct_int("pad-mode", &mode), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_get_params(c.get(), as_int), 1);
  EXPECT_EQ(mode, RSA_PKCS1_OAEP_PADDING);
  ASSERT_EQ(set(c.get(), Settings().integer("pad-mode", RSA_NO_PADDING)), 1);
  EXPECT_EQ(get_text(c.get(), "pad-mode"), "none");

  // PSS is for signatures; names are matched exactly.
  for (Settings s : {Settings().text("pad-mode", "pss"), Settings().integer("pad-mode", RSA_PKCS1_PSS_PADDING),
                     Settings().text("pad-mode", "OAEP"), Settings().text("pad-mode", "x931")})
    EXPECT_EQ(set(c.get(), s), 0);
  // The four refused settings left the mode as it was before them.
  EXPECT_EQ(get_text(c.get(), "pad-mode"), "none");
  ERR_clear_error();
}

TEST_F(RsaCipherParams, OaepWithoutDigestIsSha1Throughout) {
  PkeyCtx c = rsaenc::start(key_.get(), true);
  // Before OAEP is chosen there is no digest to report. Choosing the mode without naming one is
  // what fixes SHA-1, for the label hash and the mask alike.
  EXPECT_EQ(get_text(c.get(), "digest"), "");
  EXPECT_EQ(get_text(c.get(), "mgf1-digest"), "");
  ASSERT_EQ(set(c.get(), Settings().text("pad-mode", "oaep")), 1);
  EXPECT_EQ(get_text(c.get(), "digest"), "SHA1");
  EXPECT_EQ(get_text(c.get(), "mgf1-digest"), "SHA1");
  ASSERT_EQ(set(c.get(), Settings().text("mgf1-digest", "SHA2-384")), 1);
  EXPECT_EQ(get_text(c.get(), "mgf1-digest"), "SHA2-384");
  // Changing the mask digest must not pull the OAEP digest along with it.
  EXPECT_EQ(get_text(c.get(), "digest"), "SHA1");
  // A name that fetches nothing leaves no digest behind.
  EXPECT_EQ(set(c.get(), Settings().text("digest", "no-such-digest")), 0);
  EXPECT_EQ(get_text(c.get(), "digest"), "");
  EXPECT_EQ(set(c.get(), Settings().text("digest", std::string(50, 'a'))), 0);
  ERR_clear_error();
}

TEST_F(RsaCipherParams, LabelVersionsAndRejectionReadBack) {
  PkeyCtx c = rsaenc::start(key_.get(), false);
  // Starts at a value that is neither on nor off, so the 1 below can only have been written by the
  // getter.
  unsigned ir = 7;
  KRVN_PARAM get_ir[] = {KRVN_PARAM_construct_uint("implicit-rejection", &ir), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_get_params(c.get(), get_ir), 1);
  EXPECT_EQ(ir, 1u);
  ASSERT_EQ(set(c.get(), Settings()
                             .octets("oaep-label", {'x', 'y', 'z'})
                             .uint("tls-client-version", 0x0303)
                             .uint("tls-negotiated-version", 0x0301)
                             .uint("implicit-rejection", 0)),
            1);
  unsigned client = 0, negotiated = 0;
  // The label is asked for as a pointer: the getter stores an address here and the length in the
  // parameter's return_size. That is why the length is checked before the bytes are compared.
  void *label = nullptr;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_uint("tls-client-version", &client),
                    KRVN_PARAM_construct_uint("tls-negotiated-version", &negotiated),
                    KRVN_PARAM_construct_uint("implicit-rejection", &ir),
                    KRVN_PARAM_construct_octet_ptr("oaep-label", &label, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_get_params(c.get(), p), 1);
  EXPECT_EQ(client, 0x0303u);
  EXPECT_EQ(negotiated, 0x0301u);
  EXPECT_EQ(ir, 0u);
  ASSERT_EQ(p[3].return_size, 3u);
  EXPECT_EQ(std::memcmp(label, "xyz", 3), 0);

  // The copy has a label of its own: each context frees its own.
  EVP_PKEY_CTX *dup = EVP_PKEY_CTX_dup(c.get());
  ASSERT_NE(dup, nullptr);
  // The original goes first. Had the copy merely shared its label, the read below would touch
  // freed memory.
  c.reset();
  void *dup_label = nullptr;
  KRVN_PARAM q[] = {KRVN_PARAM_construct_octet_ptr("oaep-label", &dup_label, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_get_params(dup, q), 1);
  ASSERT_EQ(q[0].return_size, 3u);
  EXPECT_EQ(std::memcmp(dup_label, "xyz", 3), 0);
  EVP_PKEY_CTX_free(dup);
}

// The refusal comes when the context is started, before any data is given, so no context is
// returned for either direction.
TEST(RsaCipher, PssKeysAreRefusedBothWays) {
  Pkey pss = rsaenc::generate("RSA-PSS", 1024);
  ASSERT_NE(pss, nullptr);
  for (bool encrypt : {true, false}) {
    ERR_clear_error();
    EXPECT_EQ(rsaenc::start(pss.get(), encrypt), nullptr) << encrypt;
    bool found = false;
    // The whole queue is searched, because the refusal need not be its last record. The number in
    // the record's data tells the directions apart: 512 for encryption, 1024 for decryption.
    for (const qtest::ErrRecord &r : qtest::drain_errors())
      if (ERR_GET_REASON(r.code) == PROV_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE)
        found = r.data == (encrypt ? "operation: 512" : "operation: 1024");
    EXPECT_TRUE(found) << encrypt;
  }
}

// Size queries, buffers one byte short, and inputs the key cannot take.
TEST(RsaCipher, SizesAndShortBuffers) {
  Pkey key = rsaenc::fixture_key("two-prime 2048");
  // The last field is the output room the cipher insists on. It is the modulus' 256 bytes except
  // in the TLS mode, where the answer is 48 bytes whatever the key.
  struct Case {
    const char *what;
    Settings s;
    bool encrypt;
    size_t size;
  };
  std::vector<Case> cases;
  cases.push_back({"encrypt", Settings(), true, 256});
  cases.push_back({"decrypt", Settings(), false, 256});
  cases.push_back({"oaep decrypt", oaep(), false, 256});
  cases.push_back({"tls decrypt", Settings().integer("pad-mode", 7).uint("tls-client-version", 0x0303), false, 48});
  for (Case &c : cases) {
    PkeyCtx ctx = rsaenc::start(key.get(), c.encrypt, &c.s);
    ASSERT_NE(ctx, nullptr) << c.what;
    // The ciphertext here is junk, which does no harm: the size query and the refusal of a short
    // buffer both come before the block's contents matter.
    const Bytes in(c.encrypt ? 16 : 256, 0x01);
    size_t len = 0;
    ASSERT_EQ(c.encrypt ? EVP_PKEY_encrypt(ctx.get(), nullptr, &len, in.data(), in.size())
                        : EVP_PKEY_decrypt(ctx.get(), nullptr, &len, in.data(), in.size()),
              1)
        << c.what;
    EXPECT_EQ(len, c.size) << c.what;
    Bytes out;
    ERR_clear_error();
    EXPECT_EQ(rsaenc::run(ctx.get(), c.encrypt, in, out, c.size - 1), 0) << c.what;
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_BAD_LENGTH) << c.what;
    // The output still holds its 0xEE fill, so the refused call wrote nothing into the short
    // buffer.
    EXPECT_EQ(out, Bytes(c.size - 1, 0xEE)) << c.what;
  }
  // A ciphertext longer than the modulus.
  PkeyCtx d = rsaenc::start(key.get(), false);
  Bytes out;
  EXPECT_EQ(rsaenc::run(d.get(), false, Bytes(257, 0x01), out), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_DATA_GREATER_THAN_MOD_LEN);
  Settings s = oaep();
  PkeyCtx od = rsaenc::start(key.get(), false, &s);
  EXPECT_EQ(rsaenc::run(od.get(), false, Bytes(257, 0x01), out), 0);
  // The same overlong input gives another reason under OAEP than under PKCS #1: the first reports
  // a failed decryption, the second the length itself.
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_FAILED_TO_DECRYPT);
}

// The pre-master secret when the block and its version are right, 48
// random bytes and success when they are not.
TEST(RsaCipherTls, VersionsSelectTheSecretOrRandomBytes) {
  Pkey key = rsaenc::fixture_key("two-prime 2048");
  PkeyCtx e = rsaenc::start(key.get(), true);
  // Builds a 48-byte secret whose first two bytes carry the version, high byte first: 0x0301
  // becomes 3, 1. The secret is returned with its ciphertext so that the caller can compare.
  auto encrypt = [&](unsigned version) {
    Bytes secret(48, 0x77), ct;
    secret[0] = static_cast<unsigned char>(version >> 8);
    secret[1] = static_cast<unsigned char>(version);
    EXPECT_EQ(rsaenc::run(e.get(), true, secret, ct), 1);
    return std::make_pair(secret, ct);
  };
  // The secret is real when its version equals the client's, or the negotiated one where that is
  // not zero. So 0x0301 passes with client 0x0303 and negotiated 0x0301, while 0x0302, lying
  // between them, does not. A version above the client's, 0x0303 against 0x0302, fails too.
  struct Case {
    unsigned in_block, client, negotiated;
    bool real;
  } cases[] = {
      {0x0303, 0x0303, 0, true},       {0x0301, 0x0303, 0x0301, true}, {0x0302, 0x0303, 0, false},
      {0x0302, 0x0303, 0x0301, false}, {0x0303, 0x0302, 0x0301, false},
  };
  for (const Case &c : cases) {
    auto [secret, ct] = encrypt(c.in_block);
    Settings s;
    s.integer("pad-mode", 7).uint("tls-client-version", c.client).uint("tls-negotiated-version", c.negotiated);
    PkeyCtx d = rsaenc::start(key.get(), false, &s);
    Bytes out;
    // Success is expected in every row, also where the version is wrong. Only the comparison with
    // the secret tells them apart, and the error queue must stay empty in both cases.
    ASSERT_EQ(rsaenc::run(d.get(), false, ct, out, 48), 1) << std::hex << c.in_block << " " << c.client;
    ASSERT_EQ(out.size(), 48u);
    EXPECT_EQ(out == secret, c.real) << std::hex << c.in_block << " " << c.client;
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
  // A block that is no type 2 block at all gives random bytes too.
  Settings s;
  s.integer("pad-mode", 7).uint("tls-client-version", 0x0303);
  PkeyCtx d = rsaenc::start(key.get(), false, &s);
  Bytes out, again;
  const Bytes junk(256, 0x01);
  ASSERT_EQ(rsaenc::run(d.get(), false, junk, out, 48), 1);
  ASSERT_EQ(rsaenc::run(d.get(), false, junk, again, 48), 1);
  // Random bytes are drawn anew on each run, unlike the synthetic message of implicit rejection,
  // which repeats for the same block.
  EXPECT_NE(out, again);

  // Without a client version there is nothing to compare with, so this is an open failure and not
  // a random answer. The temporary settings live until the end of this statement, which covers the
  // start.
  PkeyCtx unset = rsaenc::start(key.get(), false, &Settings().integer("pad-mode", 7));
  EXPECT_EQ(rsaenc::run(unset.get(), false, junk, out, 48), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_BAD_TLS_CLIENT_VERSION);
}

// The hostile blocks: with implicit rejection a bad PKCS #1 block answers
// 1 and its synthetic message, the same on every run; without it, and for
// OAEP, it fails. Good blocks give their messages either way.
TEST(RsaCipherHostile, MalformedBlocks) {
  // The same fixture key is loaded twice: the low-level form helps to build the hostile blocks,
  // and the key API form decrypts them.
  rsatest::Rsa rsa = rsatest::key_from(rsatest::fixture(rsaenc::kHostileKey));
  Pkey key = rsaenc::fixture_key(rsaenc::kHostileKey);
  // Without this an empty case file would let the loop pass with nothing tested.
  ASSERT_FALSE(rsaenc::hostile_cases().empty());
  for (const qtest::KatCase &c : rsaenc::hostile_cases()) {
    const rsaenc::Hostile h = rsaenc::hostile(c, rsa.get());
    const bool good = c["Fault"] == "none";
    const std::string what = c.where() + " " + c["Fault"];
    if (h.oaep) {
      // A case may name a label of its own for decryption. The block is then well formed under its
      // own label and fails only because the labels differ.
      Settings s = oaep("SHA256").octets("oaep-label", c.has("DecryptLabel") ? unhex(c["DecryptLabel"]) : h.label);
      PkeyCtx d = rsaenc::start(key.get(), false, &s);
      Bytes out;
      ERR_clear_error();
      EXPECT_EQ(rsaenc::run(d.get(), false, h.ct, out), good ? 1 : 0) << what;
      if (good) {
        EXPECT_EQ(out, h.msg) << what;
      } else {
        EXPECT_EQ(qtest::take_last_reason(), RSA_R_OAEP_DECODING_ERROR) << what;
      }
      continue;
    }
    PkeyCtx d = rsaenc::start(key.get(), false);
    Bytes first, again;
    ERR_clear_error();
    ASSERT_EQ(rsaenc::run(d.get(), false, h.ct, first), 1) << what;
    ASSERT_EQ(rsaenc::run(d.get(), false, h.ct, again), 1) << what;
    // A rejected block must not show itself by a queued error either, since the result is 1 for
    // good and bad blocks alike.
    EXPECT_EQ(ERR_peek_error(), 0u) << what;
    EXPECT_EQ(first, again) << what;
    // The expected synthetic message comes from the case file, so the derivation is checked
    // exactly and not just for repeating itself.
    EXPECT_EQ(first, good ? h.msg : unhex(c["Synthetic"])) << what;

    Settings off;
    // The same block again with implicit rejection off: now the bad ones have to fail openly, with
    // a padding error.
    off.uint("implicit-rejection", 0);
    PkeyCtx explicit_ctx = rsaenc::start(key.get(), false, &off);
    Bytes out;
    EXPECT_EQ(rsaenc::run(explicit_ctx.get(), false, h.ct, out), good ? 1 : 0) << what;
    if (good) {
      EXPECT_EQ(out, h.msg) << what;
    } else {
      EXPECT_EQ(qtest::take_last_reason(), RSA_R_PADDING_CHECK_FAILED) << what;
    }
  }
}

}  // namespace
