// Writing one PEM block, and an object through its DER encoder, plain or
// encrypted under a passphrase with the encryption headers.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "include/internal/err.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/rand.h"
#include "runtime/runtime.h"

namespace {

// The writer encodes 5120 input bytes at a time into 8192 bytes of text.
constexpr int kChunk = 5 * PEM_BUFSIZE;
constexpr int kTextBuffer = 8 * PEM_BUFSIZE;
// Room after the encoding for the cipher's padding.
constexpr int kPadRoom = 20;
// What the two header lines need besides the cipher's name and IV digits.
constexpr size_t kHeaderFixed = 36;

bool write_all(BIO *bp, const void *p, size_t n) {
  return n == 0 || BIO_write(bp, p, static_cast<int>(n)) == static_cast<int>(n);
}

bool write_line(BIO *bp, const char *head, const char *name) {
  return write_all(bp, head, strlen(head)) && write_all(bp, name, strlen(name)) && write_all(bp, "-----\n", 6);
}

// The body as base64 lines; the count of characters written, or -1.
long write_body(BIO *bp, EVP_ENCODE_CTX *ctx, const unsigned char *data, long len) {
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(kTextBuffer));
  if (buf == nullptr) return -1;
  long total = 0;
  int outl = 0;
  bool ok = true;
  while (ok && len > 0) {
    const int n = len > kChunk ? kChunk : static_cast<int>(len);
    if (!EVP_EncodeUpdate(ctx, buf, &outl, data, n)) {
      ERR_raise(ERR_LIB_PEM, ERR_R_EVP_LIB);
      ok = false;
    } else if (!write_all(bp, buf, static_cast<size_t>(outl))) {
      ERR_raise(ERR_LIB_PEM, ERR_R_BIO_LIB);
      ok = false;
    }
    total += outl;
    data += n;
    len -= n;
  }
  if (ok) {
    EVP_EncodeFinal(ctx, buf, &outl);
    if (!write_all(bp, buf, static_cast<size_t>(outl))) {
      ERR_raise(ERR_LIB_PEM, ERR_R_BIO_LIB);
      ok = false;
    }
    total += outl;
  }
  KRVN_clear_free(buf, kTextBuffer);
  return ok ? total : -1;
}

// A cipher the headers can carry: a name, an IV of 1 to 16 bytes, and both
// within the header buffer.
bool header_can_carry(const EVP_CIPHER *enc) {
  const char *name = EVP_CIPHER_get0_name(enc);
  const int iv_len = EVP_CIPHER_get_iv_length(enc);
  return name != nullptr && iv_len >= 1 && iv_len <= EVP_MAX_IV_LENGTH &&
         strlen(name) + 2 * static_cast<size_t>(iv_len) + kHeaderFixed <= PEM_BUFSIZE;
}

// The secrets of one encrypted write, wiped on every way out.
struct Secrets {
  ~Secrets() {
    KORVANE_cleanse(key, sizeof(key));
    KORVANE_cleanse(iv, sizeof(iv));
    KORVANE_cleanse(buf, sizeof(buf));
  }
  unsigned char key[EVP_MAX_KEY_LENGTH] = {};
  unsigned char iv[EVP_MAX_IV_LENGTH] = {};
  char buf[PEM_BUFSIZE] = {};
};

// Encrypts data (len bytes, room for padding after it) in place; the
// ciphertext's length, or -1.
int encrypt_in_place(const EVP_CIPHER *enc, const Secrets &s, unsigned char *data, int len) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return -1;
  int done = 0, last = 0;
  const bool ok = EVP_EncryptInit_ex(ctx, enc, nullptr, s.key, s.iv) &&
                  EVP_EncryptUpdate(ctx, data, &done, data, len) && EVP_EncryptFinal_ex(ctx, data + done, &last);
  EVP_CIPHER_CTX_free(ctx);
  return ok ? done + last : -1;
}

int write_encrypted(const char *name, BIO *bp, const EVP_CIPHER *enc, const unsigned char *kstr, int klen,
                    pem_password_cb *cb, void *u, unsigned char *data, int len) {
  Secrets s;
  const char *pass = reinterpret_cast<const char *>(kstr);
  if (kstr == nullptr) {
    klen = cb != nullptr ? krvn_call_or(-1, cb, s.buf, PEM_BUFSIZE, 1, u) : PEM_def_callback(s.buf, PEM_BUFSIZE, 1, u);
    // A length beyond the buffer would have the derivation read past it.
    KRVN_RAISE_RETURN_IF(klen <= 0 || klen > PEM_BUFSIZE, ERR_LIB_PEM, PEM_R_READ_KEY, 0);
    pass = s.buf;
  }
  KRVN_RAISE_RETURN_IF(klen < 0, ERR_LIB_PEM, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  const int iv_len = EVP_CIPHER_get_iv_length(enc);
  if (RAND_bytes(s.iv, iv_len) <= 0) return 0;
  if (!krvn::pem::derive_key(enc, s.iv, pass, klen, s.key)) return 0;
  // The header text goes where the passphrase was.
  KORVANE_cleanse(s.buf, sizeof(s.buf));
  PEM_proc_type(s.buf, PEM_TYPE_ENCRYPTED);
  PEM_dek_info(s.buf, EVP_CIPHER_get0_name(enc), iv_len, reinterpret_cast<const char *>(s.iv));
  const int n = encrypt_in_place(enc, s, data, len);
  if (n < 0) return 0;
  return PEM_write_bio(bp, name, s.buf, data, n) > 0 ? 1 : 0;
}

}  // namespace

extern "C" {

int PEM_write_bio(BIO *bp, const char *name, const char *hdr, const unsigned char *data, long len) {
  KRVN_RAISE_RETURN_IF(len < 0, ERR_LIB_PEM, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  EVP_ENCODE_CTX *ctx = EVP_ENCODE_CTX_new();
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_PEM, ERR_R_EVP_LIB, 0);
  EVP_EncodeInit(ctx);
  long total = -1;
  const bool has_header = hdr != nullptr && *hdr != '\0';
  if (!write_line(bp, "-----BEGIN ", name) ||
      (has_header && (!write_all(bp, hdr, strlen(hdr)) || !write_all(bp, "\n", 1)))) {
    ERR_raise(ERR_LIB_PEM, ERR_R_BIO_LIB);
  } else if ((total = write_body(bp, ctx, data, len)) >= 0 && !write_line(bp, "-----END ", name)) {
    ERR_raise(ERR_LIB_PEM, ERR_R_BIO_LIB);
    total = -1;
  }
  EVP_ENCODE_CTX_free(ctx);
  return total > 0 ? static_cast<int>(total) : 0;
}

int PEM_ASN1_write_bio(i2d_of_void *i2d, const char *name, BIO *bp, const void *x, const EVP_CIPHER *enc,
                       const unsigned char *kstr, int klen, pem_password_cb *cb, void *u) {
  KRVN_RAISE_RETURN_IF(enc != nullptr && !header_can_carry(enc), ERR_LIB_PEM, PEM_R_UNSUPPORTED_CIPHER, 0);
  const int dsize = krvn_call_or(0, i2d, x, static_cast<unsigned char **>(nullptr));
  KRVN_RAISE_RETURN_IF(dsize <= 0 || dsize > 0x7fffffff - kPadRoom, ERR_LIB_PEM, ERR_R_ASN1_LIB, 0);
  const auto room = static_cast<uint32_t>(dsize + kPadRoom);
  auto *data = static_cast<unsigned char *>(KRVN_malloc(room));
  if (data == nullptr) return 0;
  unsigned char *p = data;
  const int len = krvn_call_or(0, i2d, x, &p);
  int ret = 0;
  if (len <= 0 || len > dsize)
    ERR_raise(ERR_LIB_PEM, ERR_R_ASN1_LIB);
  else if (enc == nullptr)
    ret = PEM_write_bio(bp, name, "", data, len) > 0 ? 1 : 0;
  else
    ret = write_encrypted(name, bp, enc, kstr, klen, cb, u, data, len);
  KRVN_clear_free(data, room);
  return ret;
}

}  // extern "C"
