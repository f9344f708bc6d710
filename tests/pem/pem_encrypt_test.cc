// Encryption headers: the parser's cases, the header writers, decryption
// with the callback's answers, the default callback, and blocks made by an
// independent implementation decrypting here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/ui.h"
#include "tests/pem/pem_support.h"
#include "tests/support/err_records.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/kat_file.h"
#include "tests/support/with_intuition.h"

namespace {

using qtest::pem::Answer;
using qtest::pem::answer_cb;
using qtest::pem::Bytes;
using qtest::pem::unescape;

std::vector<qtest::KatCase> independent() {
  return qtest::pem::vector_cases("independent.txt");
}

TEST(PemCipherInfo, HeadersThatParse) {
  const struct {
    const char *header;
    const char *cipher;  // null: not encrypted
    const char *iv;
  } cases[] = {
      {nullptr, nullptr, ""},
      {"", nullptr, ""},
      {"\nanything", nullptr, ""},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n", "AES-128-CBC",
       "00112233445566778899aabbccddeeff"},
      {"Proc-Type:\t4, \tENCRYPTED \r\nDEK-Info:  DES-EDE3-CBC ,0123456789abcdef trailing\n", "DES-EDE3-CBC",
       "0123456789abcdef"},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: DES-CBC,fedcba9876543210", "DES-CBC", "fedcba9876543210"},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: RC4\n", "RC4", ""},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.header != nullptr ? k.header : "(null)");
    std::string text = k.header != nullptr ? k.header : "";
    EVP_CIPHER_INFO info;
    memset(&info, 0xA5, sizeof(info));
    ASSERT_EQ(PEM_get_EVP_CIPHER_INFO(k.header != nullptr ? text.data() : nullptr, &info), 1);
    if (k.cipher == nullptr) {
      EXPECT_EQ(info.cipher, nullptr);
      EXPECT_EQ(qtest::hex(info.iv, sizeof(info.iv)), std::string(32, '0'));
      continue;
    }
    ASSERT_NE(info.cipher, nullptr);
    EXPECT_EQ(info.cipher, EVP_get_cipherbyname(k.cipher));
    const std::string iv = k.iv;
    EXPECT_EQ(qtest::hex(info.iv, iv.size() / 2), iv);
  }
}

TEST(PemCipherInfo, HeadersThatFail) {
  const struct {
    const char *header;
    int reason;  // 0: no reason
  } cases[] = {
      {"DEK-Info: AES-128-CBC,00\n", PEM_R_NOT_PROC_TYPE},
      {"Proc-Type: 3,ENCRYPTED\n", 0},
      {"Proc-Type: 4;ENCRYPTED\n", 0},
      {"Proc-Type: 4,MIC-ONLY\n", PEM_R_NOT_ENCRYPTED},
      {"Proc-Type: 4,ENCRYPTEDX\nDEK-Info: AES-128-CBC,00\n", PEM_R_NOT_ENCRYPTED},
      {"Proc-Type: 4,ENCRYPTED", PEM_R_NOT_ENCRYPTED},
      {"Proc-Type: 4,ENCRYPTED more\nDEK-Info: AES-128-CBC,00\n", PEM_R_SHORT_HEADER},
      {"Proc-Type: 4,ENCRYPTED\nComment: x\n", PEM_R_NOT_DEK_INFO},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: NO-SUCH-CIPHER,00\n", PEM_R_UNSUPPORTED_ENCRYPTION},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC 00112233445566778899AABBCCDDEEFF\n", PEM_R_MISSING_DEK_IV},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC\n", PEM_R_MISSING_DEK_IV},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: RC4,00\n", PEM_R_UNEXPECTED_DEK_IV},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: DES-CBC,0123456789ABCDE\n", PEM_R_BAD_IV_CHARS},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: DES-CBC,0123456789ABCDEG\n", PEM_R_BAD_IV_CHARS},
      {"Proc-Type: 4,ENCRYPTED\nDEK-Info: DES-CBC,01234567", PEM_R_BAD_IV_CHARS},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.header);
    std::string text = k.header;
    EVP_CIPHER_INFO info;
    ERR_clear_error();
    EXPECT_EQ(PEM_get_EVP_CIPHER_INFO(text.data(), &info), 0);
    const auto errs = qtest::drain_errors();
    if (k.reason == 0) {
      EXPECT_TRUE(errs.empty());
    } else {
      ASSERT_EQ(errs.size(), 1u);
      EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_PEM, 0, k.reason));
    }
  }
}

TEST(PemHeaders, ProcTypeAndDekInfoLines) {
  char buf[PEM_BUFSIZE] = "";
  PEM_proc_type(buf, PEM_TYPE_ENCRYPTED);
  const unsigned char iv[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  PEM_dek_info(buf, "DES-CBC", 8, reinterpret_cast<const char *>(iv));
  EXPECT_STREQ(buf, "Proc-Type: 4,ENCRYPTED\nDEK-Info: DES-CBC,0123456789ABCDEF\n");
  const struct {
    int type;
    const char *line;
  } kinds[] = {{PEM_TYPE_MIC_ONLY, "Proc-Type: 4,MIC-ONLY\n"},
               {PEM_TYPE_MIC_CLEAR, "Proc-Type: 4,MIC-CLEAR\n"},
               {7, "Proc-Type: 4,BAD-TYPE\n"}};
  for (const auto &k : kinds) {
    buf[0] = '\0';
    PEM_proc_type(buf, k.type);
    EXPECT_STREQ(buf, k.line);
  }
}

TEST(PemHeaders, WritersStopAtTheEndOfTheBuffer) {
  char buf[PEM_BUFSIZE];
  memset(buf, 'x', sizeof(buf));
  buf[PEM_BUFSIZE - 30] = '\0';
  PEM_dek_info(buf, "AES-128-CBC", 16, "0123456789abcdef");
  // "DEK-Info: AES-128-CBC," and 3 hex pairs fit in 29 bytes with the end.
  EXPECT_EQ(strlen(buf), static_cast<size_t>(PEM_BUFSIZE - 30 + 22 + 6));
  buf[PEM_BUFSIZE - 10] = '\0';
  PEM_proc_type(buf, PEM_TYPE_ENCRYPTED);
  EXPECT_EQ(strlen(buf), static_cast<size_t>(PEM_BUFSIZE - 10));
}

// Decrypts the first independent block with the given callback; the result.
int decrypt_first(pem_password_cb *cb, void *u, Bytes *plain = nullptr) {
  const qtest::KatCase c = independent().front();
  const std::string pem = unescape(c["Pem"]);
  BIO *bp = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  char *name = nullptr, *header = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  EXPECT_EQ(PEM_read_bio(bp, &name, &header, &data, &len), 1);
  EVP_CIPHER_INFO info;
  EXPECT_EQ(PEM_get_EVP_CIPHER_INFO(header, &info), 1);
  const long read_len = len;
  const int ok = PEM_do_header(&info, data, &len, cb, u);
  if (ok == 1 && plain != nullptr) plain->assign(data, data + len);
  KRVN_free(name);
  KRVN_free(header);
  KRVN_clear_free(data, static_cast<uint32_t>(read_len));
  BIO_free(bp);
  return ok;
}

TEST(PemDoHeader, CallbackAnswers) {
  const qtest::KatCase c = independent().front();
  Answer right{static_cast<int>(c["Passphrase"].size()), c["Passphrase"]};
  Bytes plain;
  ASSERT_EQ(decrypt_first(answer_cb, &right, &plain), 1);
  EXPECT_EQ(plain, qtest::unhex(c["Der"]));
  EXPECT_EQ(right.calls, 1);
  EXPECT_EQ(right.rwflag, 0);
  EXPECT_EQ(right.size, PEM_BUFSIZE);
  const struct {
    const char *what;
    int result;
    int reason;
  } refusals[] = {
      {"negative", -1, PEM_R_BAD_PASSWORD_READ},
      {"beyond the buffer", PEM_BUFSIZE + 1, PEM_R_BAD_PASSWORD_READ},
      {"wrong passphrase", 5, PEM_R_BAD_DECRYPT},
  };
  for (const auto &k : refusals) {
    SCOPED_TRACE(k.what);
    Answer a{k.result, "wrong"};
    ERR_clear_error();
    EXPECT_EQ(decrypt_first(answer_cb, &a), 0);
    EXPECT_EQ(qtest::take_last_reason(), k.reason);
  }
}

TEST(PemDoHeader, NotEncryptedLeavesTheDataAlone) {
  EVP_CIPHER_INFO info;
  char empty[] = "";
  ASSERT_EQ(PEM_get_EVP_CIPHER_INFO(empty, &info), 1);
  unsigned char data[4] = {1, 2, 3, 4};
  long len = 4;
  Answer a{-1, ""};
  EXPECT_EQ(PEM_do_header(&info, data, &len, answer_cb, &a), 1);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(data[3], 4);
  EXPECT_EQ(a.calls, 0);
}

// Blocks encrypted by Nettle under the MD5-derived key read here, also with
// an empty passphrase (a callback answering 0).
TEST(PemDoHeader, IndependentBlocksDecrypt) {
  for (const qtest::KatCase &c : independent()) {
    SCOPED_TRACE(c.where());
    const std::string pem = unescape(c["Pem"]);
    BIO *bp = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    unsigned char *data = nullptr;
    long len = 0;
    Answer a{static_cast<int>(c["Passphrase"].size()), c["Passphrase"]};
    ASSERT_EQ(PEM_bytes_read_bio(&data, &len, nullptr, "ANY PRIVATE KEY", bp, answer_cb, &a), 1);
    EXPECT_EQ(Bytes(data, data + len), qtest::unhex(c["Der"]));
    KRVN_clear_free(data, static_cast<uint32_t>(len));
    BIO_free(bp);
    // The default callback takes the user data as the passphrase.
    if (!c["Passphrase"].empty()) {
      bp = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
      std::string pass = c["Passphrase"];
      ASSERT_EQ(PEM_bytes_read_bio(&data, &len, nullptr, "RSA PRIVATE KEY", bp, nullptr, pass.data()), 1);
      EXPECT_EQ(Bytes(data, data + len), qtest::unhex(c["Der"]));
      KRVN_clear_free(data, static_cast<uint32_t>(len));
      BIO_free(bp);
    }
  }
}

TEST(PemDoHeader, PassphraseAndPlaintextAreWipedOnFailure) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  const qtest::KatCase c = independent().front();
  const Bytes der = qtest::unhex(c["Der"]);
  // A wrong passphrase of its own: it must not be left in freed memory.
  Answer a{16, "Sesame-Passphrase"};
  qtest::freed::secret.assign(a.pass.begin(), a.pass.end() - 1);
  EXPECT_EQ(decrypt_first(answer_cb, &a), 0);
  EXPECT_EQ(qtest::freed::leaks, 0);
  // The right one: the plaintext key's private part must not be left either.
  Answer right{static_cast<int>(c["Passphrase"].size()), c["Passphrase"]};
  qtest::freed::secret.assign(der.begin() + 200, der.begin() + 232);
  Bytes plain;
  EXPECT_EQ(decrypt_first(answer_cb, &right, &plain), 1);
  EXPECT_EQ(qtest::freed::leaks, 0);
  qtest::freed::secret.clear();
  ERR_clear_error();
}

TEST(PemDefCallback, UserDataIsThePassphrase) {
  char buf[8];
  char pass[] = "0123456789";
  EXPECT_EQ(PEM_def_callback(buf, 8, 0, pass), 8);
  EXPECT_EQ(std::string(buf, 8), "01234567");
  char shorter[] = "abc";
  EXPECT_EQ(PEM_def_callback(buf, 8, 1, shorter), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST(PemDefCallback, NoAnswerFailsWithAnEmptyBuffer) {
  // Without user data the callback asks the prompting framework; when no
  // answer comes the buffer is zeroed and the result is -1.
  char buf[32];
  memset(buf, 'x', sizeof(buf));
  ERR_clear_error();
  EXPECT_EQ(PEM_def_callback(buf, sizeof(buf), 0, nullptr), -1);
  EXPECT_EQ(std::string(buf, sizeof(buf)), std::string(sizeof(buf), '\0'));
  EXPECT_EQ(qtest::take_last_reason(), PEM_R_PROBLEMS_GETTING_PASSWORD);
}

using PemDefCallbackPrompts = qtest::WithIntuition;

TEST_F(PemDefCallbackPrompts, EncryptingAsksTwiceAndWantsFourCharacters) {
  char buf[64];
  qx_intuition_script_typed(1, "secret");
  qx_intuition_script_typed(1, "secret");
  EXPECT_EQ(PEM_def_callback(buf, sizeof(buf), 1, nullptr), 6);
  EXPECT_EQ(std::string(buf, 6), "secret");
  EXPECT_EQ(qx_intuition_count(), 2) << "asked again to verify";

  qx_intuition_reset();
  qx_intuition_script_typed(1, "abc");
  ERR_clear_error();
  EXPECT_EQ(PEM_def_callback(buf, sizeof(buf), 1, nullptr), -1) << "three characters are too few to encrypt with";
  bool too_small = false;
  for (uint32_t e; (e = ERR_get_error()) != 0;)
    too_small |= ERR_GET_LIB(e) == ERR_LIB_UI && ERR_GET_REASON(e) == UI_R_RESULT_TOO_SMALL;
  EXPECT_TRUE(too_small);

  // Decrypting asks once and takes any length.
  qx_intuition_reset();
  qx_intuition_script_typed(1, "ab");
  EXPECT_EQ(PEM_def_callback(buf, sizeof(buf), 0, nullptr), 2);
  EXPECT_EQ(qx_intuition_count(), 1);
}

}  // namespace
