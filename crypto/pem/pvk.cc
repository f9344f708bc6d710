// PVK files: a 24-byte header, a salt and a private-key BLOB whose body
// may be RC4-encrypted under SHA-1 of salt and passphrase.
#include <climits>
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/err.h"
#include "include/internal/key_blob.h"
#include "include/internal/owned.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/pem.h"
#include "include/korvane/rand.h"
#include "runtime/runtime.h"

namespace {

using CipherCtx = krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using Cipher = krvn::Owned<EVP_CIPHER, EVP_CIPHER_free>;

constexpr unsigned int kPvkHeaderLen = 24;
constexpr uint32_t kPvkMagic = 0xB0B5F11E;
// Together with the salt limit this caps a body at 102400 + 10240 = 112640 bytes, so the length
// sums and the casts to int on the reading side cannot overflow.
constexpr unsigned int kMaxKeyLen = 102400;
constexpr unsigned int kMaxSaltLen = 10240;
constexpr unsigned int kSaltLen = 16;
// SHA-1 yields 20 bytes; RC4 is keyed with the first 16 and the last 4 go unused.
constexpr size_t kDerivedLen = 20;
constexpr int kRc4KeyLen = 16;
// The weak form keeps the first 5 key bytes and zeroes the rest of 16.
constexpr size_t kWeakKeyLen = 5;
// These first BLOB bytes stay in clear even in an encrypted file. The encrypted part begins with
// the private-key magic, which is what lets the reader tell whether a key was right.
constexpr size_t kClearPrefix = 8;
constexpr uint32_t kMagicRsaPrivate = 0x32415352;
constexpr uint32_t kMagicDssPrivate = 0x32535344;
constexpr int kEvpRsa = 6;
constexpr int kEvpDsa = 116;

// A derived key that is wiped however the function leaves.
struct DerivedKey {
  unsigned char bytes[kDerivedLen] = {};
  DerivedKey() = default;
  DerivedKey(const DerivedKey &) = delete;
  DerivedKey &operator=(const DerivedKey &) = delete;
  ~DerivedKey() { KORVANE_cleanse(bytes, sizeof bytes); }
  // Zeroes bytes 5 to 15. RC4 still gets a 16-byte key, so the result differs from RC4 under a
  // 5-byte key.
  void weaken() { std::memset(bytes + kWeakKeyLen, 0, kRc4KeyLen - kWeakKeyLen); }
};

// The same for the passphrase buffer a callback fills.
struct Passphrase {
  char buf[PEM_BUFSIZE];
  // Stays negative until ask() has run; the derivation casts it to size_t, so it may only be used
  // after ask() returned true.
  int len = -1;
  Passphrase() = default;
  Passphrase(const Passphrase &) = delete;
  Passphrase &operator=(const Passphrase &) = delete;
  ~Passphrase() { KORVANE_cleanse(buf, sizeof buf); }
  // The callback's answer; a length beyond the buffer is refused like a
  // failure, as the derivation would read past it.
  bool ask(pem_password_cb *cb, void *u, int rwflag, int min_len) {
    len = cb != nullptr ? krvn_call_or(-1, cb, buf, PEM_BUFSIZE, rwflag, u) : PEM_def_callback(buf, PEM_BUFSIZE, rwflag, u);
    // The reader passes a minimum of 0 and so accepts an empty passphrase, the writer passes 1 and
    // does not; a failure answer of -1 is below both. A length of exactly PEM_BUFSIZE is allowed,
    // since the length travels with the buffer and no terminator is needed.
    return len >= min_len && len <= PEM_BUFSIZE;
  }
};

// SHA-1 of salt and passphrase through the "PVKKDF" derivation. 1/0.
int derive_pvk_key(DerivedKey &key, const unsigned char *salt, unsigned int saltlen, const Passphrase &pass,
                   KRVN_LIB_CTX *libctx, const char *propq) {
  krvn::Owned<EVP_KDF, EVP_KDF_free> kdf(EVP_KDF_fetch(libctx, "PVKKDF", propq));
  if (!kdf) return 0;
  krvn::Owned<EVP_KDF_CTX, EVP_KDF_CTX_free> kctx(EVP_KDF_CTX_new(kdf.get()));
  if (!kctx) return 0;
  char digest[] = "SHA1";
  // Salt, password, digest, the optional property query and the end marker: five at most, so
  // another parameter needs a larger array.
  KRVN_PARAM params[5];
  size_t n = 0;
  params[n++] = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, const_cast<unsigned char *>(salt), saltlen);
  params[n++] = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_PASSWORD, const_cast<char *>(pass.buf),
                                                  static_cast<size_t>(pass.len));
  params[n++] = KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, digest, 0);
  if (propq != nullptr)
    params[n++] = KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_PROPERTIES, const_cast<char *>(propq), 0);
  params[n] = KRVN_PARAM_construct_end();
  return EVP_KDF_derive(kctx.get(), key.bytes, kDerivedLen, params);
}

// RC4 over len bytes from in to out under the first 16 key bytes. 1/0.
int rc4_run(EVP_CIPHER_CTX *cctx, const EVP_CIPHER *rc4, const DerivedKey &key, const unsigned char *in,
            unsigned char *out, int len, bool enc) {
  int outl = 0, finl = 0;
  // Setting the key on each call restarts the keystream, which lets the reader run the same
  // context a second time under the weakened key. RC4 is a stream cipher: the output is as long as
  // the input, and the writer can pass one pointer as both.
  const int init = enc ? EVP_EncryptInit_ex(cctx, rc4, nullptr, key.bytes, nullptr)
                       : EVP_DecryptInit_ex(cctx, rc4, nullptr, key.bytes, nullptr);
  if (init == 0) return 0;
  if (enc) return EVP_EncryptUpdate(cctx, out, &outl, in, len) != 0 && EVP_EncryptFinal_ex(cctx, out + outl, &finl) != 0;
  return EVP_DecryptUpdate(cctx, out, &outl, in, len) != 0 && EVP_DecryptFinal_ex(cctx, out + outl, &finl) != 0;
}

bool is_private_magic(const unsigned char *p) {
  const uint32_t magic = krvn::load_le32(p);
  return magic == kMagicRsaPrivate || magic == kMagicDssPrivate;
}

// The key object of the BLOB of a PVK body (salt, then the BLOB), read as
// the memory reader reads it.
void *decode_blob(const unsigned char *p, unsigned int keylen, int *isdss, int *ispub) {
  unsigned int magic = 0, bitlen = 0;
  // The flags arrive preset by the entry points: 0 for RSA, 1 for DSA, -1 where the caller takes
  // either. Errors here are raised under the name of the calling function, not of this helper.
  KRVN_RAISE_FOR_RETURN_IF(krvn_do_blob_header(&p, keylen, &magic, &bitlen, isdss, ispub) <= 0, "do_PVK_body_key",
                           ERR_LIB_PEM, PEM_R_KEYBLOB_HEADER_PARSE_ERROR, nullptr);
  // Compares what follows the first 16 bytes with the size that the bit length calls for; a keylen
  // of 600 leaves 584 bytes for the key's numbers.
  KRVN_RAISE_FOR_RETURN_IF(uint64_t{keylen} - 16 < krvn_blob_length(bitlen, *isdss, *ispub), "do_PVK_body_key",
                           ERR_LIB_PEM, PEM_R_KEYBLOB_TOO_SHORT, nullptr);
  // The returned pointer has lost its type, so isdss is the only record of which kind of key it
  // is.
  void *key = *isdss != 0 ? static_cast<void *>(krvn_b2i_DSA_after_header(&p, bitlen, *ispub))
                          : static_cast<void *>(krvn_b2i_RSA_after_header(&p, bitlen, *ispub));
  KRVN_RAISE_FOR_RETURN_IF(key == nullptr, "do_PVK_body_key", ERR_LIB_PEM, PEM_R_UNSUPPORTED_PUBLIC_KEY_TYPE,
                           nullptr);
  return key;
}

// The body is saltlen bytes of salt followed by keylen bytes of BLOB. An encrypted BLOB is
// decrypted into a separate buffer, first with the full key and then, if no private magic appears,
// with the weak one, because the header does not say which strength was used.
void *do_PVK_body_key(const unsigned char *body, unsigned int saltlen, unsigned int keylen, pem_password_cb *cb,
                      void *u, int *isdss, int *ispub, KRVN_LIB_CTX *libctx, const char *propq) {
  CipherCtx cctx(EVP_CIPHER_CTX_new());
  KRVN_RAISE_RETURN_IF(!cctx, ERR_LIB_PEM, ERR_R_EVP_LIB, nullptr);
  // The salt length alone decides whether the BLOB is encrypted.
  if (saltlen == 0) return decode_blob(body, keylen, isdss, ispub);

  Passphrase pass;
  KRVN_RAISE_RETURN_IF(!pass.ask(cb, u, 0, 0), ERR_LIB_PEM, PEM_R_BAD_PASSWORD_READ, nullptr);
  // The work buffer holds the decrypted BLOB.
  krvn::SecretBytes work(static_cast<unsigned char *>(KRVN_malloc(size_t{keylen} + 8)), size_t{keylen} + 8);
  if (work.get() == nullptr) return nullptr;
  DerivedKey key;
  if (derive_pvk_key(key, body, saltlen, pass, libctx, propq) == 0) return nullptr;
  const unsigned char *blob = body + saltlen;
  // Must come before the copy and the subtraction below: a keylen of 5 would otherwise wrap around
  // when 8 is taken off.
  KRVN_RAISE_RETURN_IF(keylen < kClearPrefix, ERR_LIB_PEM, PEM_R_PVK_TOO_SHORT, nullptr);
  std::memcpy(work.get(), blob, kClearPrefix);
  Cipher rc4(EVP_CIPHER_fetch(libctx, "RC4", propq));
  if (!rc4) return nullptr;
  const int enclen = static_cast<int>(keylen - kClearPrefix);
  if (!rc4_run(cctx.get(), rc4.get(), key, blob + kClearPrefix, work.get() + kClearPrefix, enclen, false))
    return nullptr;
  if (!is_private_magic(work.get() + kClearPrefix)) {
    key.weaken();
    // Starts again from the untouched ciphertext in body, as the work buffer now holds the output
    // of the first attempt.
    if (!rc4_run(cctx.get(), rc4.get(), key, blob + kClearPrefix, work.get() + kClearPrefix, enclen, false))
      return nullptr;
    // With neither strength giving a known magic, a wrong passphrase and damaged data look the
    // same, and both end as a bad decrypt.
    KRVN_RAISE_RETURN_IF(!is_private_magic(work.get() + kClearPrefix), ERR_LIB_PEM, PEM_R_BAD_DECRYPT, nullptr);
  }
  // The clear prefix and the decrypted rest now lie next to each other, so the BLOB parses just
  // like one from an unencrypted file.
  return decode_blob(work.get(), keylen, isdss, ispub);
}

void *do_PVK_key_bio(BIO *in, pem_password_cb *cb, void *u, int *isdss, int *ispub, KRVN_LIB_CTX *libctx,
                     const char *propq) {
  unsigned char hdr[kPvkHeaderLen];
  KRVN_RAISE_RETURN_IF(BIO_read(in, hdr, kPvkHeaderLen) != static_cast<int>(kPvkHeaderLen), ERR_LIB_PEM,
                       PEM_R_PVK_DATA_TOO_SHORT, nullptr);
  const unsigned char *p = hdr;
  unsigned int saltlen = 0, keylen = 0;
  if (krvn_do_PVK_header(&p, kPvkHeaderLen, 0, &saltlen, &keylen) == 0) return nullptr;
  // Both lengths were limited by the header check above. If both are 0, one byte is requested, so
  // that a null pointer can only mean a failed allocation.
  const size_t buflen = size_t{saltlen} + keylen;
  // The clear BLOB of an unencrypted file is in here.
  krvn::SecretBytes buf(static_cast<unsigned char *>(KRVN_malloc(buflen != 0 ? buflen : 1)), buflen);
  if (buf.get() == nullptr) return nullptr;
  KRVN_RAISE_RETURN_IF(BIO_read(in, buf.get(), static_cast<int>(buflen)) != static_cast<int>(buflen), ERR_LIB_PEM,
                       PEM_R_PVK_DATA_TOO_SHORT, nullptr);
  return do_PVK_body_key(buf.get(), saltlen, keylen, cb, u, isdss, ispub, libctx, propq);
}

}  // namespace

extern "C" {

// Moves *in past the header only on success. The two lengths are stored before they are checked,
// so after a failure they may hold refused values and must not be used.
int krvn_do_PVK_header(const unsigned char **in, unsigned int length, int skip_magic, unsigned int *psaltlen,
                       unsigned int *pkeylen) {
  const unsigned char *p = *in;
  if (skip_magic != 0) {
    // The caller has already consumed the 4-byte magic, which leaves 20 of the 24 bytes.
    KRVN_RAISE_RETURN_IF(length < kPvkHeaderLen - 4, ERR_LIB_PEM, PEM_R_PVK_TOO_SHORT, 0);
  } else {
    KRVN_RAISE_RETURN_IF(length < kPvkHeaderLen, ERR_LIB_PEM, PEM_R_PVK_TOO_SHORT, 0);
    KRVN_RAISE_RETURN_IF(krvn::load_le32(p) != kPvkMagic, ERR_LIB_PEM, PEM_R_BAD_MAGIC_NUMBER, 0);
    p += 4;
  }
  // The reserved word and the key type are not looked at.
  const uint32_t is_encrypted = krvn::load_le32(p + 8);
  *psaltlen = krvn::load_le32(p + 12);
  *pkeylen = krvn::load_le32(p + 16);
  // This refusal returns 0 without raising an error of its own, unlike the others here.
  if (*pkeylen > kMaxKeyLen || *psaltlen > kMaxSaltLen) return 0;
  // Only one mismatch is refused. A salt with the encrypted flag at 0 passes, and the body is then
  // treated as encrypted, because the reader goes by the salt length.
  KRVN_RAISE_RETURN_IF(is_encrypted != 0 && *psaltlen == 0, ERR_LIB_PEM, PEM_R_INCONSISTENT_HEADER, 0);
  *in = p + 20;
  return 1;
}

RSA *b2i_RSA_PVK_bio_ex(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq) {
  int isdss = 0, ispub = 0;
  return static_cast<RSA *>(do_PVK_key_bio(in, cb, u, &isdss, &ispub, libctx, propq));
}

DSA *b2i_DSA_PVK_bio_ex(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq) {
  int isdss = 1, ispub = 0;
  return static_cast<DSA *>(do_PVK_key_bio(in, cb, u, &isdss, &ispub, libctx, propq));
}

EVP_PKEY *b2i_PVK_bio_ex(BIO *in, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx, const char *propq) {
  // -1 leaves the kind open; after a successful read isdss tells which type the pointer has.
  int isdss = -1, ispub = -1;
  void *key = do_PVK_key_bio(in, cb, u, &isdss, &ispub, libctx, propq);
  return evp_pkey_new0_key(key, isdss != 0 ? kEvpDsa : kEvpRsa);
}

EVP_PKEY *b2i_PVK_bio(BIO *in, pem_password_cb *cb, void *u) { return b2i_PVK_bio_ex(in, cb, u, nullptr, nullptr); }

// Returns the number of bytes written, or -1. An enclevel of 0 writes the BLOB in clear, 1
// encrypts under the weak key, and any other value uses the full 16 bytes.
int i2b_PVK_bio_ex(BIO *out, const EVP_PKEY *pk, int enclevel, pem_password_cb *cb, void *u, KRVN_LIB_CTX *libctx,
                   const char *propq) {
  // Called without a buffer it only reports the size. For a BLOB of 600 bytes the encrypted file
  // takes 24 + 16 + 600 = 640 bytes.
  const int pklen = krvn_i2b_private_blob(nullptr, pk);
  if (pklen < 0) return -1;
  const unsigned int saltlen = enclevel != 0 ? kSaltLen : 0;
  const size_t total = kPvkHeaderLen + saltlen + static_cast<size_t>(pklen);
  if (total > INT_MAX) return -1;
  // The file holds the private BLOB in clear until it is encrypted.
  krvn::SecretBytes buf(static_cast<unsigned char *>(KRVN_malloc(total)), total);
  if (buf.get() == nullptr) return -1;
  CipherCtx cctx(EVP_CIPHER_CTX_new());
  if (!cctx) return -1;
  unsigned char *p = buf.get();
  krvn::store_le32(p, kPvkMagic);
  krvn::store_le32(p + 4, 0);
  krvn::store_le32(p + 8, EVP_PKEY_is_a(pk, "RSA") ? 1 : 2);
  krvn::store_le32(p + 12, enclevel != 0 ? 1 : 0);
  krvn::store_le32(p + 16, saltlen);
  krvn::store_le32(p + 20, static_cast<uint32_t>(pklen));
  p += kPvkHeaderLen;
  // The salt is generated directly in its place in the file, so the derivation below uses the very
  // bytes a reader will find there.
  const unsigned char *salt = p;
  if (enclevel != 0 && RAND_bytes_ex(libctx, p, saltlen, 0) <= 0) return -1;
  p += saltlen;
  // Kept because the next call moves p past the BLOB.
  unsigned char *blob = p;
  // The length is already in the header, so the second pass must produce exactly what the first
  // one announced.
  if (krvn_i2b_private_blob(&p, pk) != pklen) return -1;
  if (enclevel != 0) {
    Passphrase pass;
    if (!pass.ask(cb, u, 1, 1)) {
      KRVN_RAISE_FOR("i2b_PVK", ERR_LIB_PEM, PEM_R_BAD_PASSWORD_READ);
      return -1;
    }
    DerivedKey key;
    if (derive_pvk_key(key, salt, saltlen, pass, libctx, propq) == 0) return -1;
    Cipher rc4(EVP_CIPHER_fetch(libctx, "RC4", propq));
    if (!rc4) return -1;
    if (enclevel == 1) key.weaken();
    // Encrypts in place, leaving out the 8 clear bytes that the reader copies unchanged.
    if (!rc4_run(cctx.get(), rc4.get(), key, blob + kClearPrefix, blob + kClearPrefix, pklen - 8, true)) return -1;
  }
  const int len = static_cast<int>(total);
  // Output happens only here, in one write, so an earlier failure leaves nothing in out.
  KRVN_RAISE_RETURN_IF(BIO_write(out, buf.get(), len) != len, ERR_LIB_PEM, PEM_R_BIO_WRITE_FAILURE, -1);
  return len;
}

int i2b_PVK_bio(BIO *out, const EVP_PKEY *pk, int enclevel, pem_password_cb *cb, void *u) {
  return i2b_PVK_bio_ex(out, pk, enclevel, cb, u, nullptr, nullptr);
}

}  // extern "C"
