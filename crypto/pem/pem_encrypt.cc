// The encryption headers of a PEM block (Proc-Type and DEK-Info), the key
// derived from a passphrase, the decryption of a body in place, and the
// default password callback.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "runtime/runtime.h"

namespace {

constexpr char kProcType[] = "Proc-Type:";
constexpr char kDekInfo[] = "DEK-Info:";
constexpr char kEncrypted[] = "ENCRYPTED";
constexpr char kDefaultPrompt[] = "Enter PEM pass phrase:";
// Cipher names are short; a longer run of text names no cipher.
constexpr size_t kCipherNameMax = 80;
// A passphrase that encrypts must be at least this long.
constexpr int kEncryptMinLength = 4;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char *skip_blanks(const char *p) {
  while (is_blank(*p)) ++p;
  return p;
}

bool ends_cipher_name(char c) { return c == '\0' || is_blank(c) || c == ',' || c == '\r' || c == '\n'; }

// The text of a Proc-Type kind.
const char *proc_type_word(int type) {
  switch (type) {
    case PEM_TYPE_ENCRYPTED:
      return "ENCRYPTED";
    case PEM_TYPE_MIC_ONLY:
      return "MIC-ONLY";
    case PEM_TYPE_MIC_CLEAR:
      return "MIC-CLEAR";
    default:
      return "BAD-TYPE";
  }
}

// Appends `text` to the terminated text in the header buffer when all of
// it and the terminator fit; false when it does not.
bool append_whole(char *buf, const char *text) {
  const size_t used = strlen(buf);
  const size_t n = strlen(text);
  if (used + n + 1 > PEM_BUFSIZE) return false;
  memcpy(buf + used, text, n + 1);
  return true;
}

// Reads 2 * n hexadecimal digits into iv; false at any other character.
bool read_iv(const char *p, unsigned char *iv, int n) {
  for (int i = 0; i < n; ++i) {
    const int hi = KORVANE_hexchar2int(static_cast<unsigned char>(p[2 * i]));
    if (hi < 0) return false;
    const int lo = KORVANE_hexchar2int(static_cast<unsigned char>(p[2 * i + 1]));
    if (lo < 0) return false;
    iv[i] = static_cast<unsigned char>((hi << 4) | lo);
  }
  return true;
}

// The cipher named from p on (up to the name's end), or null.
const EVP_CIPHER *cipher_named(const char *p, const char **end) {
  size_t n = 0;
  while (!ends_cipher_name(p[n])) ++n;
  *end = p + n;
  if (n == 0 || n >= kCipherNameMax) return nullptr;
  char name[kCipherNameMax];
  memcpy(name, p, n);
  name[n] = '\0';
  return EVP_get_cipherbyname(name);
}

// Parses the DEK-Info line's value (after "DEK-Info:") into the record.
int parse_dek_info(const char *p, EVP_CIPHER_INFO *cipher) {
  const char *end = nullptr;
  cipher->cipher = cipher_named(skip_blanks(p), &end);
  p = skip_blanks(end);
  KRVN_RAISE_RETURN_IF(cipher->cipher == nullptr, ERR_LIB_PEM, PEM_R_UNSUPPORTED_ENCRYPTION, 0);
  const int iv_len = EVP_CIPHER_get_iv_length(cipher->cipher);
  // An IV beyond the record's room could not be held; no such cipher is built.
  KRVN_RAISE_RETURN_IF(iv_len < 0 || iv_len > EVP_MAX_IV_LENGTH, ERR_LIB_PEM, PEM_R_UNSUPPORTED_ENCRYPTION, 0);
  if (iv_len > 0) {
    KRVN_RAISE_RETURN_IF(*p != ',', ERR_LIB_PEM, PEM_R_MISSING_DEK_IV, 0);
    ++p;
  } else {
    KRVN_RAISE_RETURN_IF(*p == ',', ERR_LIB_PEM, PEM_R_UNEXPECTED_DEK_IV, 0);
  }
  KRVN_RAISE_RETURN_IF(!read_iv(p, cipher->iv, iv_len), ERR_LIB_PEM, PEM_R_BAD_IV_CHARS, 0);
  return 1;
}

// The cipher step of PEM_do_header: decrypts in place, the length becomes
// the plaintext's. A failed final step leaves the update's count.
int decrypt_in_place(const EVP_CIPHER_INFO *cipher, const unsigned char *key, unsigned char *data, long *plen) {
  if (*plen < 0 || *plen > 0x7fffffffL) return 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return 0;
  int done = 0, last = 0;
  int ok = EVP_DecryptInit_ex(ctx, cipher->cipher, nullptr, key, cipher->iv) &&
           EVP_DecryptUpdate(ctx, data, &done, data, static_cast<int>(*plen));
  if (ok) {
    *plen = done;
    ok = EVP_DecryptFinal_ex(ctx, data + done, &last);
    if (ok) *plen += last;
  }
  EVP_CIPHER_CTX_free(ctx);
  return ok ? 1 : 0;
}

}  // namespace

namespace krvn::pem {

int derive_key(const EVP_CIPHER *cipher, const unsigned char *iv, const char *pass, int pass_len,
               unsigned char *key) {
  return EVP_BytesToKey(cipher, EVP_md5(), iv, reinterpret_cast<const unsigned char *>(pass), pass_len, 1, key,
                        nullptr) > 0
             ? 1
             : 0;
}

int ask_passphrase(const char *func, pem_password_cb *cb, char *buf, int rwflag, void *u, int negative) {
  const int n =
      cb != nullptr ? krvn_call_or(-1, cb, buf, PEM_BUFSIZE, rwflag, u) : PEM_def_callback(buf, PEM_BUFSIZE, rwflag, u);
  KRVN_RAISE_FOR_RETURN_IF(n < 0, func, ERR_LIB_PEM, negative, -1);
  KRVN_RAISE_FOR_RETURN_IF(n > PEM_BUFSIZE, func, ERR_LIB_PEM, PEM_R_BAD_PASSWORD_READ, -1);
  return n;
}

}  // namespace krvn::pem

extern "C" {

int PEM_get_EVP_CIPHER_INFO(char *header, EVP_CIPHER_INFO *cipher) {
  cipher->cipher = nullptr;
  memset(cipher->iv, 0, sizeof(cipher->iv));
  if (header == nullptr || *header == '\0' || *header == '\n') return 1;
  const char *p = header;
  KRVN_RAISE_RETURN_IF(strncmp(p, kProcType, sizeof(kProcType) - 1) != 0, ERR_LIB_PEM, PEM_R_NOT_PROC_TYPE, 0);
  p = skip_blanks(p + sizeof(kProcType) - 1);
  if (p[0] != '4' || p[1] != ',') return 0;
  p = skip_blanks(p + 2);
  KRVN_RAISE_RETURN_IF(strncmp(p, kEncrypted, sizeof(kEncrypted) - 1) != 0, ERR_LIB_PEM, PEM_R_NOT_ENCRYPTED, 0);
  p += sizeof(kEncrypted) - 1;
  KRVN_RAISE_RETURN_IF(!is_blank(*p) && *p != '\r' && *p != '\n', ERR_LIB_PEM, PEM_R_NOT_ENCRYPTED, 0);
  while (is_blank(*p) || *p == '\r') ++p;
  KRVN_RAISE_RETURN_IF(*p != '\n', ERR_LIB_PEM, PEM_R_SHORT_HEADER, 0);
  ++p;
  KRVN_RAISE_RETURN_IF(strncmp(p, kDekInfo, sizeof(kDekInfo) - 1) != 0, ERR_LIB_PEM, PEM_R_NOT_DEK_INFO, 0);
  return parse_dek_info(p + sizeof(kDekInfo) - 1, cipher);
}

int PEM_do_header(EVP_CIPHER_INFO *cipher, unsigned char *data, long *plen, pem_password_cb *callback, void *u) {
  if (cipher->cipher == nullptr) return 1;
  char buf[PEM_BUFSIZE];
  unsigned char key[EVP_MAX_KEY_LENGTH];
  const int klen = krvn::pem::ask_passphrase(__func__, callback, buf, 0, u, PEM_R_BAD_PASSWORD_READ);
  int ok = 0;
  if (klen >= 0 && krvn::pem::derive_key(cipher->cipher, cipher->iv, buf, klen, key)) {
    ok = decrypt_in_place(cipher, key, data, plen);
    if (!ok) ERR_raise(ERR_LIB_PEM, PEM_R_BAD_DECRYPT);
  }
  KORVANE_cleanse(buf, sizeof(buf));
  KORVANE_cleanse(key, sizeof(key));
  return ok;
}

void PEM_proc_type(char *buf, int type) {
  const char *word = proc_type_word(type);
  char line[48];
  const size_t head = sizeof("Proc-Type: 4,") - 1;
  memcpy(line, "Proc-Type: 4,", head);
  const size_t n = strlen(word);
  memcpy(line + head, word, n);
  line[head + n] = '\n';
  line[head + n + 1] = '\0';
  append_whole(buf, line);
}

void PEM_dek_info(char *buf, const char *type, int len, const char *str) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (!append_whole(buf, "DEK-Info: ") || !append_whole(buf, type) || !append_whole(buf, ",")) return;
  for (int i = 0; i < len; ++i) {
    const auto b = static_cast<unsigned char>(str[i]);
    const char pair[3] = {kHex[b >> 4], kHex[b & 0x0f], '\0'};
    if (!append_whole(buf, pair)) return;
  }
  append_whole(buf, "\n");
}

int PEM_def_callback(char *buf, int num, int rwflag, void *userdata) {
  if (num < 0) KRVN_RAISE_RETURN(ERR_LIB_PEM, PEM_R_PROBLEMS_GETTING_PASSWORD, -1);
  if (userdata != nullptr) {
    size_t n = strlen(static_cast<const char *>(userdata));
    if (n > static_cast<size_t>(num)) n = static_cast<size_t>(num);
    memcpy(buf, userdata, n);
    return static_cast<int>(n);
  }
  const char *prompt = EVP_get_pw_prompt();
  if (prompt == nullptr) prompt = kDefaultPrompt;
  const int min_len = rwflag ? kEncryptMinLength : 0;
  if (num == 0 || EVP_read_pw_string_min(buf, min_len, num, prompt, rwflag) != 0) {
    ERR_raise(ERR_LIB_PEM, PEM_R_PROBLEMS_GETTING_PASSWORD);
    memset(buf, 0, static_cast<size_t>(num));
    return -1;
  }
  return static_cast<int>(strlen(buf));
}

}  // extern "C"
