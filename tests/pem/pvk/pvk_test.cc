// PVK files: clear and encrypted round trips, the weak key, a wrong or
// overlong passphrase, and the header refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/key_blob.h"
#include "include/korvane/dsa.h"
#include "include/korvane/pem.h"
#include "include/korvane/provider.h"
#include "tests/pem/pvk/blob_support.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/legacy_provider.h"

namespace {

using blobtest::Bytes;

// RC4 and the PVK key derivation live in the legacy provider.
class Pvk : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(qtest::keep_legacy_loaded()); }
  void TearDown() override { ERR_clear_error(); }
};

// The user data is the passphrase; "long" answers more than the buffer.
int passphrase_cb(char *buf, int size, int, void *u) {
  const char *pass = static_cast<const char *>(u);
  if (std::strcmp(pass, "long") == 0) return size + 1;
  const int n = static_cast<int>(std::strlen(pass));
  std::memcpy(buf, pass, static_cast<size_t>(n));
  return n;
}

Bytes write_pvk(const EVP_PKEY *pk, int level, const char *pass) {
  blobtest::Bio out(BIO_new(BIO_s_mem()));
  const int n = i2b_PVK_bio(out.get(), pk, level, passphrase_cb, const_cast<char *>(pass));
  const Bytes b = blobtest::contents(out.get());
  if (n < 0) return Bytes{};
  EXPECT_EQ(n, static_cast<int>(b.size()));
  return b;
}

qtest::Pkey read_pvk(const Bytes &file, const char *pass) {
  blobtest::Bio in = blobtest::mem_of(file);
  return qtest::Pkey(b2i_PVK_bio(in.get(), passphrase_cb, const_cast<char *>(pass)));
}

TEST_F(Pvk, EveryLevelReadsBackToTheKey) {
  for (const char *name : {"rsa2048", "dsa1024"}) {
    qtest::Pkey key = blobtest::der_key(name);
    ASSERT_NE(key, nullptr);
    const Bytes blob = qtest::unhex(blobtest::key_case(name)["Private"]);
    for (const int level : {0, 1, 2}) {
      SCOPED_TRACE(std::string(name) + " level " + std::to_string(level));
      const Bytes file = write_pvk(key.get(), level, "secret");
      const size_t salt = level != 0 ? 16 : 0;
      ASSERT_EQ(file.size(), 24 + salt + blob.size());
      EXPECT_EQ(qtest::hex(file.data(), 4), "1ef1b5b0");
      EXPECT_EQ(file[8], std::strcmp(name, "rsa2048") == 0 ? 1 : 2);
      EXPECT_EQ(file[12], level != 0 ? 1 : 0);
      EXPECT_EQ(file[16], salt);
      // The first 8 bytes of the BLOB stay in clear, the rest only at level 0.
      const size_t clear = level != 0 ? 8 : blob.size();
      EXPECT_EQ(Bytes(file.begin() + 24 + salt, file.begin() + 24 + salt + clear),
                Bytes(blob.begin(), blob.begin() + clear));
      qtest::Pkey back = read_pvk(file, "secret");
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(EVP_PKEY_eq(back.get(), key.get()), 1);
    }
  }
}

// Files written from the format alone, with the full and the weak key.
TEST_F(Pvk, FilesMadeElsewhereRead) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/key_blob/pvk_files.txt");
  ASSERT_FALSE(cases.empty());
  for (const qtest::KatCase &c : cases) {
    SCOPED_TRACE(c.where());
    qtest::Pkey key = blobtest::der_key(c["Name"]);
    qtest::Pkey back = read_pvk(qtest::unhex(c["Pvk"]), c["Pass"].c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(back.get(), key.get()), 1);
  }
}

TEST_F(Pvk, WeakAndFullKeysDifferOnlyInTheEncryptedPart) {
  qtest::Pkey key = blobtest::der_key("rsa2048");
  Bytes weak, full;
  {
    qtest::FixedRand fixed;
    weak = write_pvk(key.get(), 1, "secret");
  }
  {
    qtest::FixedRand fixed;
    full = write_pvk(key.get(), 2, "secret");
  }
  ASSERT_EQ(weak.size(), full.size());
  const size_t blob_at = 24 + 16;
  EXPECT_EQ(Bytes(weak.begin(), weak.begin() + blob_at + 8), Bytes(full.begin(), full.begin() + blob_at + 8));
  EXPECT_NE(Bytes(weak.begin() + blob_at + 8, weak.begin() + blob_at + 12),
            Bytes(full.begin() + blob_at + 8, full.begin() + blob_at + 12));
}

TEST_F(Pvk, PassphraseFailures) {
  qtest::Pkey key = blobtest::der_key("dsa1024");
  const Bytes file = write_pvk(key.get(), 2, "secret");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(read_pvk(file, "wrong"), nullptr);
  EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_BAD_DECRYPT));
  // An answer longer than the buffer would have the derivation read past it.
  EXPECT_EQ(read_pvk(file, "long"), nullptr);
  EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_BAD_PASSWORD_READ));
  EXPECT_TRUE(write_pvk(key.get(), 2, "long").empty());
  EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_BAD_PASSWORD_READ));
  EXPECT_TRUE(write_pvk(key.get(), 2, "").empty());
  EXPECT_EQ(blobtest::last_reason(), std::make_pair(ERR_LIB_PEM, PEM_R_BAD_PASSWORD_READ));
}

// The salt length decides, not the flag: a cleared flag is still decrypted.
TEST_F(Pvk, SaltLengthDecidesEncryption) {
  qtest::Pkey key = blobtest::der_key("rsa2048");
  Bytes file = write_pvk(key.get(), 2, "secret");
  file[12] = 0;
  qtest::Pkey back = read_pvk(file, "secret");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(back.get(), key.get()), 1);
}

Bytes pvk_header(uint32_t encrypted, uint32_t saltlen, uint32_t keylen) {
  Bytes h(24, 0);
  const uint32_t fields[] = {0xB0B5F11E, 0, 1, encrypted, saltlen, keylen};
  for (size_t f = 0; f < 6; ++f)
    for (size_t i = 0; i < 4; ++i) h[4 * f + i] = static_cast<unsigned char>(fields[f] >> (8 * i));
  return h;
}

TEST_F(Pvk, HeadersThatAreRefused) {
  struct Case {
    const char *name;
    Bytes file;
    int reason;  // 0: no reason of its own
  } cases[] = {
      {"encrypted without salt", pvk_header(1, 0, 8), PEM_R_INCONSISTENT_HEADER},
      {"salt of 10241", pvk_header(1, 10241, 8), 0},
      {"key of 102401", pvk_header(0, 0, 102401), 0},
      {"bad magic", [] {
         Bytes h = pvk_header(0, 0, 8);
         h[0] = 0x1f;
         return h;
       }(),
       PEM_R_BAD_MAGIC_NUMBER},
      {"short header", Bytes(20, 0), PEM_R_PVK_DATA_TOO_SHORT},
      {"short body", pvk_header(0, 0, 300), PEM_R_PVK_DATA_TOO_SHORT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ERR_clear_error();
    EXPECT_EQ(read_pvk(c.file, "secret"), nullptr);
    EXPECT_EQ(blobtest::last_reason(), c.reason != 0 ? std::make_pair(ERR_LIB_PEM, c.reason) : std::make_pair(0, 0));
  }
}

// The raw readers hold to their key type.
TEST_F(Pvk, RawReadersRefuseTheOtherType) {
  qtest::Pkey key = blobtest::der_key("dsa1024");
  const Bytes file = write_pvk(key.get(), 0, "secret");
  blobtest::Bio in = blobtest::mem_of(file);
  EXPECT_EQ(b2i_RSA_PVK_bio_ex(in.get(), passphrase_cb, const_cast<char *>("secret"), nullptr, nullptr), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), PEM_R_EXPECTING_DSS_KEY_BLOB);
  ERR_clear_error();
  blobtest::Bio again = blobtest::mem_of(file);
  DSA *dsa = b2i_DSA_PVK_bio_ex(again.get(), passphrase_cb, const_cast<char *>("secret"), nullptr, nullptr);
  EXPECT_NE(dsa, nullptr);
  DSA_free(dsa);
}

}  // namespace
