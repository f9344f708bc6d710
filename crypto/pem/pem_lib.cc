// Reading the wanted block: which type names stand for which, the skip to
// a block of a wanted type, its decryption, and the bridge to a DER decoder.
#include <cstring>

#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/pem.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "runtime/runtime.h"

namespace {

// Looks through a BIO for the next PEM block whose name is acceptable for the wanted one, decrypts
// the body when its header asks for that, and returns the bytes or passes them to a DER decoder.
// The exported readers lead into bytes_read, which keeps one block at a time in a Block and asks
// name_matches about it. A block that is passed over is wiped before the next is read. On success
// the body moves out to the caller, who then has to free it with the matching ordinary or secure
// call.
constexpr char kAnyPrivateKey[] = "ANY PRIVATE KEY";
constexpr char kParameters[] = "PARAMETERS";
constexpr char kPrivateKey[] = "PRIVATE KEY";

// A wanted name and one other name that is taken for it.
struct Alias {
  const char *wanted;
  const char *found;
};
// Each row works in one direction and rows do not chain. Asking for "TRUSTED CERTIFICATE" takes
// "CERTIFICATE" but not the reverse, and "CMS" takes "PKCS7" without also taking "PKCS #7 SIGNED
// DATA".
static constexpr Alias kAliases[] = {
    {"ANY PRIVATE KEY", "ENCRYPTED PRIVATE KEY"},
    {"ANY PRIVATE KEY", "PRIVATE KEY"},
    {"DH PARAMETERS", "X9.42 DH PARAMETERS"},
    {"CERTIFICATE", "X509 CERTIFICATE"},
    {"CERTIFICATE REQUEST", "NEW CERTIFICATE REQUEST"},
    {"TRUSTED CERTIFICATE", "CERTIFICATE"},
    {"TRUSTED CERTIFICATE", "X509 CERTIFICATE"},
    {"PKCS7", "CERTIFICATE"},
    {"PKCS7", "PKCS #7 SIGNED DATA"},
    {"CMS", "CERTIFICATE"},
    {"CMS", "PKCS7"},
};

using HasDecoder = bool (*)(const EVP_PKEY_ASN1_METHOD *);
bool has_traditional_decoder(const EVP_PKEY_ASN1_METHOD *m) { return m->old_priv_decode != nullptr; }
bool has_parameter_decoder(const EVP_PKEY_ASN1_METHOD *m) { return m->param_decode != nullptr; }

// Whether the found name is a key type's prefix, a space and `suffix`,
// for a key type whose method has the decoder asked for.
bool key_type_name(const char *found, const char *suffix, HasDecoder has) {
  const int prefix = krvn_pem_check_suffix(found, suffix);
  if (prefix <= 0) return false;
  ENGINE *e = nullptr;
  const EVP_PKEY_ASN1_METHOD *m = EVP_PKEY_asn1_find_str(&e, found, prefix);
  const bool ok = m != nullptr && has(m);
  // The method can belong to the engine returned in e, so has(m) is evaluated before that
  // reference is given up.
  ENGINE_finish(e);
  return ok;
}

bool name_matches(const char *found, const char *wanted) {
  if (strcmp(found, wanted) == 0) return true;
  for (const Alias &a : kAliases) {
    if (strcmp(a.wanted, wanted) == 0 && strcmp(a.found, found) == 0) return true;
  }
  // The alias rows have already accepted "ENCRYPTED PRIVATE KEY" by now, so "ENCRYPTED" is not
  // looked up as if it were a key type.
  if (strcmp(wanted, kAnyPrivateKey) == 0) return key_type_name(found, kPrivateKey, has_traditional_decoder);
  if (strcmp(wanted, kParameters) == 0) return key_type_name(found, kParameters, has_parameter_decoder);
  return false;
}

// The name, header and body of one block, wiped and freed together.
struct Block {
  explicit Block(bool s) : secure(s) {}
  ~Block() { clear(); }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;

  void clear() {
    free_text(name);
    free_text(header);
    if (data != nullptr) {
      // The free call has to match the allocator that PEM_read_bio_ex picked from the same flags
      // in bytes_read.
      if (secure)
        KRVN_secure_clear_free(data, static_cast<uint32_t>(read_len));
      else
        KRVN_clear_free(data, static_cast<uint32_t>(read_len));
    }
    name = header = nullptr;
    data = nullptr;
    len = read_len = 0;
  }
  void free_text(char *p) const {
    if (p == nullptr) return;
    const auto n = static_cast<uint32_t>(strlen(p) + 1);
    if (secure)
      KRVN_secure_clear_free(p, n);
    else
      KRVN_clear_free(p, n);
  }

  bool secure;
  char *name = nullptr;
  char *header = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  long read_len = 0;  // the body's length as read, for the wipe
};

int bytes_read(unsigned char **pdata, long *plen, char **pnm, const char *name, BIO *bp, pem_password_cb *cb,
               void *u, unsigned int flags) {
  Block b((flags & PEM_FLAG_SECURE) != 0);
  for (;;) {
    b.clear();
    // Running out of input is what ends the search when no name fits; the wanted name is then
    // added to the error.
    if (!PEM_read_bio_ex(bp, &b.name, &b.header, &b.data, &b.len, flags)) {
      const uint32_t oldest = ERR_peek_error();
      if (ERR_GET_LIB(oldest) == ERR_LIB_PEM && ERR_GET_REASON(oldest) == PEM_R_NO_START_LINE)
        ERR_add_error_data(2, "Expecting: ", name);
      return 0;
    }
    // PEM_do_header may shorten len when it strips padding. If 48 bytes decrypt to 43, the wipe
    // must still cover 48.
    b.read_len = b.len;
    if (name_matches(b.name, name)) break;
  }
  EVP_CIPHER_INFO cipher;
  if (!PEM_get_EVP_CIPHER_INFO(b.header, &cipher) || !PEM_do_header(&cipher, b.data, &b.len, cb, u)) return 0;
  *pdata = b.data;
  *plen = b.len;
  // Clearing the pointer passes ownership to the caller; otherwise the destructor of b would free
  // what was just handed out.
  b.data = nullptr;
  if (pnm != nullptr) {
    *pnm = b.name;
    b.name = nullptr;
  }
  return 1;
}

}  // namespace

extern "C" {

int krvn_pem_check_suffix(const char *pem_str, const char *suffix) {
  const size_t pem_len = strlen(pem_str);
  const size_t suffix_len = strlen(suffix);
  // Demands at least one character before the space and keeps the unsigned subtraction below from
  // wrapping. " PRIVATE KEY" has 12 characters against 11 + 1 and gives 0; "RSA PRIVATE KEY" has
  // 15 and gives 15 - 11 - 1 = 3, the length of "RSA".
  if (suffix_len + 1 >= pem_len) return 0;
  const size_t prefix = pem_len - suffix_len - 1;
  if (strcmp(pem_str + prefix + 1, suffix) != 0 || pem_str[prefix] != ' ') return 0;
  return static_cast<int>(prefix);
}

int PEM_bytes_read_bio(unsigned char **pdata, long *plen, char **pnm, const char *name, BIO *bp,
                       pem_password_cb *cb, void *u) {
  return bytes_read(pdata, plen, pnm, name, bp, cb, u, PEM_FLAG_COMPATIBLE);
}

int PEM_bytes_read_bio_secmem(unsigned char **pdata, long *plen, char **pnm, const char *name, BIO *bp,
                              pem_password_cb *cb, void *u) {
  return bytes_read(pdata, plen, pnm, name, bp, cb, u, PEM_FLAG_COMPATIBLE | PEM_FLAG_SECURE);
}

void *PEM_ASN1_read_bio(d2i_of_void *d2i, const char *name, BIO *bp, void **x, pem_password_cb *cb, void *u) {
  unsigned char *data = nullptr;
  long len = 0;
  if (!PEM_bytes_read_bio(&data, &len, nullptr, name, bp, cb, u)) return nullptr;
  // The decoder advances the pointer it is given, so it gets a copy and data still points at the
  // start for the free.
  const unsigned char *p = data;
  void *ret = krvn_call(d2i, x, &p, len);
  if (ret == nullptr) ERR_raise(ERR_LIB_PEM, ERR_R_ASN1_LIB);
  KRVN_clear_free(data, static_cast<uint32_t>(len));
  return ret;
}

}  // extern "C"
