// Whole keys in PEM: certtool's keys read; every key type written here in
// each form reads back equal; an encrypted key asks once; the refusals;
// certtool reads our encrypted PKCS#8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "tests/pem/keys/counting_kdf.h"
#include "tests/pem/pem_support.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"

namespace {

using qtest::Pkey;
using qtest::pem::Answer;
using qtest::pem::answer_cb;
using qtest::pem::bio_text;

constexpr char kPass[] = "Sesame-Passphrase";

std::string key_file(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/pem_keys/" + name, std::ios::binary);
  if (!in) throw qtest::KatError("cannot open " + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

Bio mem_of(const std::string &text) { return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))); }

Pkey read_private(const std::string &text, Answer *a = nullptr) {
  Bio in = mem_of(text);
  return Pkey(PEM_read_bio_PrivateKey(in.get(), nullptr, a != nullptr ? answer_cb : nullptr, a));
}

Pkey read_public(const std::string &text) {
  Bio in = mem_of(text);
  return Pkey(PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr));
}

template <class Write>
std::string written(Write write) {
  Bio out(BIO_new(BIO_s_mem()));
  if (write(out.get()) != 1) return {};
  return bio_text(out.get());
}

std::string first_line(const std::string &pem) { return pem.substr(0, pem.find('\n')); }

Pkey generate(const char *type) {
  if (std::string(type) == "RSA") return Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024)));
  if (std::string(type) == "EC") return Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (std::string(type) == "DH") {
    qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    EVP_PKEY *key = nullptr;
    if (ctx == nullptr || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_group_name(ctx.get(), "ffdhe2048") != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
      return nullptr;
    return Pkey(key);
  }
  return Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, type));
}

class PemKeys : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { EXPECT_EQ(ERR_peek_error(), 0u) << "errors left on the queue"; ERR_clear_error(); }
};

// Each of certtool's private keys reads, and its public key file reads to
// the same public key.
TEST_F(PemKeys, CerttoolKeysRead) {
  struct Case {
    const char *priv, *pub, *type;
  } cases[] = {
      {"rsa.pem", "rsa_pub.pem", "RSA"},        {"rsa_pkcs8.pem", "rsa_pub.pem", "RSA"},
      {"p256.pem", "p256_pub.pem", "EC"},       {"p256_pkcs8.pem", "p256_pub.pem", "EC"},
      {"dsa.pem", "dsa_pub.pem", "DSA"},        {"ed25519.pem", "ed25519_pub.pem", "ED25519"},
  };
  for (const Case &c : cases) {
    Pkey priv = read_private(key_file(c.priv));
    ASSERT_NE(priv, nullptr) << c.priv;
    EXPECT_TRUE(EVP_PKEY_is_a(priv.get(), c.type)) << c.priv;
    Pkey pub = read_public(key_file(c.pub));
    ASSERT_NE(pub, nullptr) << c.pub;
    EXPECT_EQ(EVP_PKEY_eq(priv.get(), pub.get()), 1) << c.priv;
  }
}

// certtool's PBES2 key (600000 iterations) decrypts, after one question.
TEST_F(PemKeys, CerttoolEncryptedPkcs8Reads) {
  Answer a{static_cast<int>(strlen(kPass)), kPass};
  Pkey key = read_private(key_file("rsa_pkcs8_enc.pem"), &a);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(a.rwflag, 0);
  Pkey plain = read_private(key_file("rsa.pem"));
  EXPECT_EQ(EVP_PKEY_eq(key.get(), plain.get()), 1);
}

struct Form {
  const char *name;
  const char *label;  // the first line written
  std::string (*write)(EVP_PKEY *);
  bool asks;  // reading it back takes a passphrase
};

std::string plain_pkcs8(EVP_PKEY *k) {
  return written([&](BIO *b) { return PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr); });
}
std::string encrypted_pkcs8(EVP_PKEY *k) {
  return written([&](BIO *b) {
    return PEM_write_bio_PKCS8PrivateKey(b, k, EVP_aes_256_cbc(), kPass, static_cast<int>(strlen(kPass)), nullptr,
                                         nullptr);
  });
}
// The user data is the passphrase when neither it nor a callback is given.
std::string encrypted_by_user_data(EVP_PKEY *k) {
  return written([&](BIO *b) {
    return PEM_write_bio_PrivateKey(b, k, EVP_aes_128_cbc(), nullptr, 0, nullptr, const_cast<char *>(kPass));
  });
}
std::string traditional_aes128(EVP_PKEY *k) {
  return written([&](BIO *b) {
    return PEM_write_bio_PrivateKey_traditional(b, k, EVP_aes_128_cbc(),
                                                reinterpret_cast<const unsigned char *>(kPass),
                                                static_cast<int>(strlen(kPass)), nullptr, nullptr);
  });
}
std::string traditional_des3(EVP_PKEY *k) {
  return written([&](BIO *b) {
    return PEM_write_bio_PrivateKey_traditional(b, k, EVP_des_ede3_cbc(),
                                                reinterpret_cast<const unsigned char *>(kPass),
                                                static_cast<int>(strlen(kPass)), nullptr, nullptr);
  });
}

constexpr Form kPkcs8Forms[] = {
    {"plain PKCS#8", "-----BEGIN PRIVATE KEY-----", plain_pkcs8, false},
    {"PBES2 AES-256-CBC", "-----BEGIN ENCRYPTED PRIVATE KEY-----", encrypted_pkcs8, true},
    {"user data", "-----BEGIN ENCRYPTED PRIVATE KEY-----", encrypted_by_user_data, true},
};
constexpr Form kTraditionalForms[] = {
    {"AES-128-CBC headers", nullptr, traditional_aes128, true},
    {"DES-EDE3-CBC headers", nullptr, traditional_des3, true},
};

void expect_round_trip(EVP_PKEY *key, const Form &f, const char *type) {
  SCOPED_TRACE(std::string(type) + ", " + f.name);
  const std::string pem = f.write(key);
  ASSERT_FALSE(pem.empty());
  if (f.label != nullptr) {
    EXPECT_EQ(first_line(pem), f.label);
  }
  Answer a{static_cast<int>(strlen(kPass)), kPass};
  Pkey back = read_private(pem, &a);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(key, back.get()), 1);
  EXPECT_EQ(a.calls, f.asks ? 1 : 0);
}

// Every key type as PKCS#8, plain and encrypted, and the types with a
// traditional form under both kinds of encryption headers; the public
// halves as SubjectPublicKeyInfo.
TEST_F(PemKeys, EveryKeyTypeRoundTrips) {
  for (const char *type : {"RSA", "EC", "DH", "X25519", "X448", "ED25519", "ED448", "SM2"}) {
    Pkey key = generate(type);
    ASSERT_NE(key, nullptr) << type;
    for (const Form &f : kPkcs8Forms) expect_round_trip(key.get(), f, type);
    const std::string pub = written([&](BIO *b) { return PEM_write_bio_PUBKEY(b, key.get()); });
    EXPECT_EQ(first_line(pub), "-----BEGIN PUBLIC KEY-----") << type;
    Pkey back = read_public(pub);
    ASSERT_NE(back, nullptr) << type;
    EXPECT_EQ(EVP_PKEY_eq(key.get(), back.get()), 1) << type;
  }
  for (const char *file : {"rsa.pem", "p256.pem", "dsa.pem"}) {
    Pkey key = read_private(key_file(file));
    ASSERT_NE(key, nullptr) << file;
    for (const Form &f : kTraditionalForms) expect_round_trip(key.get(), f, file);
    expect_round_trip(key.get(), kPkcs8Forms[1], file);
  }
}

TEST_F(PemKeys, TraditionalFormsCarryTheTypesLabel) {
  struct Case {
    const char *file, *label;
  } cases[] = {
      {"rsa.pem", "-----BEGIN RSA PRIVATE KEY-----"},
      {"p256.pem", "-----BEGIN EC PRIVATE KEY-----"},
      {"dsa.pem", "-----BEGIN DSA PRIVATE KEY-----"},
  };
  for (const Case &c : cases) {
    Pkey key = read_private(key_file(c.file));
    ASSERT_NE(key, nullptr);
    const std::string pem = written(
        [&](BIO *b) { return PEM_write_bio_PrivateKey_traditional(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    EXPECT_EQ(first_line(pem), c.label);
    Pkey back = read_private(pem);
    ASSERT_NE(back, nullptr) << c.file;
    EXPECT_EQ(EVP_PKEY_eq(key.get(), back.get()), 1);
  }
}

// An SM2 key written in its own structure comes back as SM2.
TEST_F(PemKeys, Sm2PrivateKeyReadsBack) {
  Pkey key = generate("SM2");
  ASSERT_NE(key, nullptr);
  const std::string pem = written([&](BIO *b) {
    KRVN_ENCODER_CTX *ectx =
        KRVN_ENCODER_CTX_new_for_pkey(key.get(), KRVN_KEYMGMT_SELECT_ALL, "PEM", "type-specific", nullptr);
    const int ret = ectx != nullptr ? KRVN_ENCODER_to_bio(ectx, b) : 0;
    KRVN_ENCODER_CTX_free(ectx);
    return ret;
  });
  EXPECT_EQ(first_line(pem), "-----BEGIN SM2 PRIVATE KEY-----");
  Pkey back = read_private(pem);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(EVP_PKEY_is_a(back.get(), "SM2"));
  EXPECT_EQ(EVP_PKEY_eq(key.get(), back.get()), 1);
}

TEST_F(PemKeys, ParametersRoundTripWithoutAQuestion) {
  Pkey dh = generate("DH");
  Pkey dsa = read_private(key_file("dsa.pem"));
  Pkey ec = generate("EC");
  for (EVP_PKEY *key : {dh.get(), dsa.get(), ec.get()}) {
    ASSERT_NE(key, nullptr);
    const std::string pem = written([&](BIO *b) { return PEM_write_bio_Parameters(b, key); });
    ASSERT_FALSE(pem.empty());
    EXPECT_NE(first_line(pem).find("PARAMETERS-----"), std::string::npos) << first_line(pem);
    Bio in = mem_of(pem);
    Pkey back(PEM_read_bio_Parameters(in.get(), nullptr));
    ASSERT_NE(back, nullptr) << first_line(pem);
    EXPECT_EQ(EVP_PKEY_parameters_eq(key, back.get()), 1);
  }
}

// A certificate before the key is skipped without a trace.
TEST_F(PemKeys, AnUnrelatedBlockBeforeTheKeyIsSkipped) {
  const std::string cert = qtest::pem::vector_file("rfc7468_certificate.pem");
  Pkey key = read_private(cert + key_file("p256.pem"));
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(EVP_PKEY_is_a(key.get(), "EC"));
  // The public-key reader passes over a private key for the public one.
  Pkey pub = read_public(key_file("rsa.pem") + key_file("p256_pub.pem"));
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(key.get(), pub.get()), 1);
}

// A stream that hands out its text once and cannot tell a position, as a
// pipe or socket does.
struct OneWay {
  std::string text;
  size_t at = 0;
};

int one_way_read(BIO *b, char *out, int n) {
  auto *w = static_cast<OneWay *>(BIO_get_data(b));
  const size_t k = std::min(static_cast<size_t>(n), w->text.size() - w->at);
  std::memcpy(out, w->text.data() + w->at, k);
  w->at += k;
  return static_cast<int>(k);
}

long one_way_ctrl(BIO *b, int cmd, long, void *) {
  auto *w = static_cast<OneWay *>(BIO_get_data(b));
  if (cmd == BIO_CTRL_EOF) return w->at == w->text.size() ? 1 : 0;
  return cmd == BIO_C_FILE_TELL || cmd == BIO_C_FILE_SEEK ? -1 : 0;
}

// The reader puts a filter on such a stream that can go back, and takes
// it off again.
TEST_F(PemKeys, AStreamThatCannotSeekIsReadThroughAFilter) {
  OneWay w{qtest::pem::vector_file("rfc7468_certificate.pem") + key_file("rsa.pem")};
  BIO_METHOD *m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "one way");
  ASSERT_NE(m, nullptr);
  BIO_meth_set_read(m, one_way_read);
  BIO_meth_set_ctrl(m, one_way_ctrl);
  BIO *in = BIO_new(m);
  ASSERT_NE(in, nullptr);
  BIO_set_data(in, &w);
  BIO_set_init(in, 1);
  ASSERT_LT(BIO_tell(in), 0);
  Pkey key(PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr));
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(EVP_PKEY_is_a(key.get(), "RSA"));
  EXPECT_EQ(BIO_next(in), nullptr);
  BIO_free(in);
  BIO_meth_free(m);
}

// A label matches only as written.
TEST_F(PemKeys, LowerCaseLabelsMatchNothing) {
  std::string pem = key_file("ed25519.pem");
  for (const char *from : {"BEGIN PRIVATE KEY", "END PRIVATE KEY"}) {
    const size_t at = pem.find(from);
    ASSERT_NE(at, std::string::npos);
    std::string lower = from;
    for (size_t i = 4; i < lower.size(); ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
    pem.replace(at, lower.size(), lower);
  }
  EXPECT_EQ(read_private(pem), nullptr);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
}

// One question, whether the passphrase is right or wrong, for both kinds
// of encrypted private key.
TEST_F(PemKeys, AnEncryptedKeyAsksOnce) {
  Pkey key = read_private(key_file("rsa.pem"));
  ASSERT_NE(key, nullptr);
  for (auto write : {traditional_aes128, encrypted_pkcs8}) {
    const std::string pem = write(key.get());
    Answer wrong{5, "wrong"};
    EXPECT_EQ(read_private(pem, &wrong), nullptr);
    EXPECT_EQ(wrong.calls, 1);
    EXPECT_NE(ERR_peek_error(), 0u);
    ERR_clear_error();
    Answer none{0, ""};
    EXPECT_EQ(read_private(pem, &none), nullptr);
    EXPECT_EQ(none.calls, 1);
    ERR_clear_error();
  }
}

// A wrong passphrase is tried once: the key methods do not decrypt again
// what the decoders refused, so no refusal is queued twice, and PKCS#8's
// key is derived once, which a second decryption that queues nothing
// would still change. The keys are written from a fixed random stream:
// under a random salt and IV a wrong passphrase's last block comes out
// with valid padding about once in 256 writes, and is refused later.
TEST_F(PemKeys, AWrongPassphraseDecryptsOnce) {
  Pkey key = read_private(key_file("p256.pem"));
  ASSERT_NE(key, nullptr);
  auto written = [&key](std::string (*write)(EVP_PKEY *)) {
    qtest::FixedRand fixed;
    return write(key.get());
  };
  for (auto write : {encrypted_pkcs8, traditional_aes128}) {
    Answer wrong{5, "wrong"};
    EXPECT_EQ(read_private(written(write), &wrong), nullptr);
    const auto errs = qtest::drain_errors();
    EXPECT_FALSE(errs.empty());
    for (size_t i = 0; i < errs.size(); ++i)
      for (size_t j = i + 1; j < errs.size(); ++j)
        EXPECT_FALSE(errs[i].code == errs[j].code && errs[i].file == errs[j].file && errs[i].line == errs[j].line)
            << ERR_reason_error_string(errs[i].code) << " at " << errs[i].file << ":" << errs[i].line
            << " queued twice";
  }
  const std::string pem = written(encrypted_pkcs8);
  kdfcount::Counting counting;
  ASSERT_TRUE(counting.ok());
  Answer right{static_cast<int>(strlen(kPass)), kPass};
  EXPECT_NE(read_private(pem, &right), nullptr);
  EXPECT_EQ(kdfcount::derivations, 1) << "the right passphrase";
  kdfcount::derivations = 0;
  Answer wrong{5, "wrong"};
  EXPECT_EQ(read_private(pem, &wrong), nullptr);
  ERR_clear_error();
  EXPECT_EQ(kdfcount::derivations, 1) << "a wrong passphrase";
}

TEST_F(PemKeys, EncryptedPkcs8DerReadsBack) {
  Pkey key = read_private(key_file("p256.pem"));
  ASSERT_NE(key, nullptr);
  const std::string der = written([&](BIO *b) {
    return i2d_PKCS8PrivateKey_bio(b, key.get(), EVP_aes_256_cbc(), kPass, static_cast<int>(strlen(kPass)), nullptr,
                                   nullptr);
  });
  ASSERT_FALSE(der.empty());
  EXPECT_EQ(static_cast<unsigned char>(der[0]), 0x30);
  Answer right{static_cast<int>(strlen(kPass)), kPass};
  Bio in = mem_of(der);
  Pkey back(d2i_PKCS8PrivateKey_bio(in.get(), nullptr, answer_cb, &right));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(key.get(), back.get()), 1);
  // An answer longer than the buffer is refused before it is used.
  Answer too_long{PEM_BUFSIZE + 1, kPass};
  Bio again = mem_of(der);
  EXPECT_EQ(d2i_PKCS8PrivateKey_bio(again.get(), nullptr, answer_cb, &too_long), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), PEM_R_BAD_PASSWORD_READ);
}

#ifdef QUORIX_CERTTOOL
// What certtool makes of a key file with the passphrase: its exit status.
int certtool_status(const std::string &pem, const char *passphrase) {
  char path[] = "/tmp/pem_keys_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  FILE *f = fdopen(fd, "w");
  std::fwrite(pem.data(), 1, pem.size(), f);
  std::fclose(f);
  const std::string cmd = std::string(QUORIX_CERTTOOL) + " -k --infile " + path + " --password " + passphrase +
                          " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  unlink(path);
  return status;
}

TEST_F(PemKeys, CerttoolReadsOurEncryptedPkcs8) {
  Pkey key = read_private(key_file("rsa.pem"));
  ASSERT_NE(key, nullptr);
  const std::string pem = encrypted_pkcs8(key.get());
  EXPECT_EQ(certtool_status(pem, kPass), 0);
  EXPECT_NE(certtool_status(pem, "wrong"), 0);
}
#endif

}  // namespace
