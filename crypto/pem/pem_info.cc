// A stream of PEM blocks read into X509_INFO records (a key, a certificate
// and a list that belong together) and one record written back. Keys with
// encryption headers stay encrypted in the record until someone asks.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

// Header text longer than this carries encryption fields ("Proc-Type:").
constexpr size_t kPlainHeaderLimit = 10;

enum class Kind { kNone, kCert, kCrl, kKey };

// One block as PEM_read_bio handed it over; what is still owned here is
// freed, the body wiped (it may be a decrypted key).
struct Block {
  char *name = nullptr;
  char *header = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  ~Block() {
    KRVN_free(name);
    KRVN_free(header);
    if (data != nullptr) KRVN_clear_free(data, static_cast<size_t>(len));
  }
};

bool holds_anything(const X509_INFO *info) {
  return info->x509 != nullptr || info->crl != nullptr || info->x_pkey != nullptr || info->enc_data != nullptr;
}

// The key type a "<TYPE> PRIVATE KEY" name gives; EVP_PKEY_NONE when the
// name leaves it open.
int key_type_of(const char *name) {
  if (std::strncmp(name, "PRIVATE KEY", 11) == 0 || std::strcmp(name, "ENCRYPTED PRIVATE KEY") == 0)
    return EVP_PKEY_NONE;
  const char *at = std::strstr(name, " PRIVATE KEY");
  if (at == nullptr) return EVP_PKEY_NONE;
  char type[64];
  const size_t n = static_cast<size_t>(at - name);
  if (n >= sizeof type) return EVP_PKEY_NONE;
  std::memcpy(type, name, n);
  type[n] = '\0';
  return evp_pkey_name2type(type);
}

class Reader {
 public:
  Reader(KORVANE_STACK_OF(X509_INFO) * list, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq)
      : list_(list), first_new_(sk_X509_INFO_num(list)), cb_(cb), u_(u), libctx_(libctx), propq_(propq) {}

  ~Reader() { X509_INFO_free(cur_); }

  bool start() { return (cur_ = X509_INFO_new()) != nullptr; }

  // Pushes the current record and starts another.
  bool next_record() {
    if (sk_X509_INFO_push(list_, cur_) == 0) return false;
    cur_ = X509_INFO_new();
    return cur_ != nullptr;
  }

  bool finish() {
    if (!holds_anything(cur_)) return true;
    if (sk_X509_INFO_push(list_, cur_) == 0) return false;
    cur_ = nullptr;
    return true;
  }

  // Takes back the records this reading pushed.
  void undo() {
    while (sk_X509_INFO_num(list_) > first_new_) X509_INFO_free(sk_X509_INFO_pop(list_));
  }

  bool take(Block &b) {
    Kind kind = Kind::kNone;
    bool raw = false;
    int key_type = EVP_PKEY_NONE;
    if (std::strcmp(b.name, "CERTIFICATE") == 0 || std::strcmp(b.name, "X509 CERTIFICATE") == 0 ||
        std::strcmp(b.name, "TRUSTED CERTIFICATE") == 0) {
      if (cur_->x509 != nullptr && !next_record()) return false;
      if ((cur_->x509 = X509_new_with_libctx(libctx_, propq_)) == nullptr) return false;
      kind = Kind::kCert;
    } else if (std::strcmp(b.name, "X509 CRL") == 0) {
      if (cur_->crl != nullptr && !next_record()) return false;
      kind = Kind::kCrl;
    } else if (std::strstr(b.name, "PRIVATE KEY") != nullptr) {
      if (cur_->x_pkey != nullptr && !next_record()) return false;
      key_type = key_type_of(b.name);
      KRVN_free(cur_->enc_data);
      cur_->enc_data = nullptr;
      cur_->enc_len = 0;
      if ((cur_->x_pkey = X509_PKEY_new()) == nullptr) return false;
      raw = std::strlen(b.header) > kPlainHeaderLimit || std::strcmp(b.name, "ENCRYPTED PRIVATE KEY") == 0;
      kind = Kind::kKey;
    } else {
      return true;
    }
    EVP_CIPHER_INFO cipher;
    if (PEM_get_EVP_CIPHER_INFO(b.header, &cipher) == 0) return false;
    if (raw) {
      // Kept as read, with the name it came under, so a write gives back
      // a block that reads as the same kind of key.
      cur_->enc_cipher = cipher;
      cur_->enc_data = reinterpret_cast<char *>(b.data);
      cur_->enc_len = static_cast<int>(b.len);
      b.data = nullptr;
      KRVN_free(cur_->enc_name);
      cur_->enc_name = b.name;
      b.name = nullptr;
      return true;
    }
    if (PEM_do_header(&cipher, b.data, &b.len, cb_, u_) == 0) return false;
    const unsigned char *p = b.data;
    bool ok = false;
    switch (kind) {
      case Kind::kCert: {
        const bool aux = std::strcmp(b.name, "TRUSTED CERTIFICATE") == 0;
        ok = (aux ? d2i_X509_AUX(&cur_->x509, &p, b.len) : d2i_X509(&cur_->x509, &p, b.len)) != nullptr;
        break;
      }
      case Kind::kCrl:
        ok = d2i_X509_CRL(&cur_->crl, &p, b.len) != nullptr;
        break;
      case Kind::kKey:
        ok = (key_type != EVP_PKEY_NONE
                  ? d2i_PrivateKey_ex(key_type, &cur_->x_pkey->dec_pkey, &p, b.len, libctx_, propq_)
                  : d2i_AutoPrivateKey_ex(&cur_->x_pkey->dec_pkey, &p, b.len, libctx_, propq_)) != nullptr;
        break;
      case Kind::kNone:
        break;
    }
    if (!ok) ERR_raise(ERR_LIB_PEM, ERR_R_ASN1_LIB);
    return ok;
  }

 private:
  KORVANE_STACK_OF(X509_INFO) * list_;
  const int first_new_;
  X509_INFO *cur_ = nullptr;
  pem_password_cb *cb_;
  void *u_;
  KRVN_LIB_CTX *libctx_;
  const char *propq_;
};

// The blocks of one reading; false on a failure (recorded), true at the
// end of the input.
bool read_blocks(BIO *bp, Reader &r) {
  for (;;) {
    Block b;
    ERR_set_mark();
    if (PEM_read_bio(bp, &b.name, &b.header, &b.data, &b.len) == 0) {
      if (ERR_GET_REASON(ERR_peek_last_error()) == PEM_R_NO_START_LINE) {
        ERR_pop_to_mark();
        return true;
      }
      ERR_clear_last_mark();
      return false;
    }
    ERR_clear_last_mark();
    if (!r.take(b)) return false;
  }
}

}  // namespace

extern "C" {

KORVANE_STACK_OF(X509_INFO) *PEM_X509_INFO_read_bio_ex(BIO *bp, KORVANE_STACK_OF(X509_INFO) *sk, pem_password_cb *cb,
                                                       void *u, KRVN_LIB_CTX *libctx, const char *propq) {
  KORVANE_STACK_OF(X509_INFO) *list = sk != nullptr ? sk : sk_X509_INFO_new_null();
  KRVN_RAISE_RETURN_IF(list == nullptr, ERR_LIB_PEM, ERR_R_CRYPTO_LIB, nullptr);
  bool ok;
  {
    Reader r(list, cb, u, libctx, propq);
    ok = r.start() && read_blocks(bp, r) && r.finish();
    if (!ok) r.undo();
  }
  if (ok) return list;
  if (sk == nullptr) sk_X509_INFO_free(list);
  return nullptr;
}

KORVANE_STACK_OF(X509_INFO) *PEM_X509_INFO_read_bio(BIO *bp, KORVANE_STACK_OF(X509_INFO) *sk, pem_password_cb *cb,
                                                    void *u) {
  return PEM_X509_INFO_read_bio_ex(bp, sk, cb, u, nullptr, nullptr);
}

int PEM_X509_INFO_write_bio(BIO *bp, const X509_INFO *xi, EVP_CIPHER *enc, const unsigned char *kstr, int klen,
                            pem_password_cb *cb, void *u) {
  if (enc != nullptr) {
    const char *name = EVP_CIPHER_get0_name(enc);
    KRVN_RAISE_RETURN_IF(name == nullptr || std::strlen(name) + 36 + 2 * EVP_CIPHER_get_iv_length(enc) > PEM_BUFSIZE,
                         ERR_LIB_PEM, PEM_R_UNSUPPORTED_CIPHER, 0);
  }
  if (xi->x_pkey != nullptr) {
    if (xi->enc_data != nullptr && xi->enc_len > 0) {
      KRVN_RAISE_RETURN_IF(enc == nullptr, ERR_LIB_PEM, PEM_R_CIPHER_IS_NULL, 0);
      const EVP_CIPHER *stored = xi->enc_cipher.cipher;
      const char *stored_name = stored != nullptr ? EVP_CIPHER_get0_name(stored) : nullptr;
      KRVN_RAISE_RETURN_IF(stored_name == nullptr, ERR_LIB_PEM, PEM_R_UNSUPPORTED_CIPHER, 0);
      char buf[PEM_BUFSIZE];
      buf[0] = '\0';
      PEM_proc_type(buf, PEM_TYPE_ENCRYPTED);
      PEM_dek_info(buf, stored_name, EVP_CIPHER_get_iv_length(stored),
                   reinterpret_cast<const char *>(xi->enc_cipher.iv));
      const char *label = xi->enc_name != nullptr ? xi->enc_name : "RSA PRIVATE KEY";
      const int n = PEM_write_bio(bp, label, buf, reinterpret_cast<const unsigned char *>(xi->enc_data), xi->enc_len);
      KORVANE_cleanse(buf, sizeof buf);
      if (n <= 0) return 0;
    } else {
      // Only RSA keys have a block of their own here; another key records
      // "expecting an rsa key" and fails the write.
      const RSA *rsa = EVP_PKEY_get0_RSA(xi->x_pkey->dec_pkey);
      if (rsa == nullptr) return 0;
      if (PEM_write_bio_RSAPrivateKey(bp, rsa, enc, kstr, klen, cb, u) <= 0) return 0;
    }
  }
  if (xi->x509 != nullptr && PEM_write_bio_X509(bp, xi->x509) <= 0) return 0;
  return 1;
}

}  // extern "C"
