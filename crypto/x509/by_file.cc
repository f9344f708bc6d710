// The file lookup: whole PEM or DER files of certificates and lists,
// loaded into the store's cache at once. It keeps no state of its own.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/safe_getenv.h"
#include "runtime/runtime.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_crl.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/x509err.h"
#include "include/korvane/pem.h"
#include "include/korvane/pemerr.h"
#include "include/korvane/x509_vfy.h"

namespace {

// Encrypted blocks have no place in a certificate file: they fail as
// with an empty passphrase, without a prompt.
int no_passphrase(char *, int, int, void *) { return 0; }

// Passes no object to reuse, so each block gives a new one that the caller owns. Null means the
// end of the blocks as well as a real error; load_pem_blocks tells them apart by the error queue.
void *read_pem(BIO *in, d2i_of_void *d2i, const char *name) {
  return PEM_ASN1_read_bio(d2i, name, in, nullptr, no_passphrase, nullptr);
}

// The decoder also accepts the trust settings that may follow a certificate. The library context
// is set before anyone else sees the object; if that fails, the certificate is freed and the null
// result counts as a failed block.
X509 *read_pem_cert(BIO *in, KRVN_LIB_CTX *libctx, const char *propq) {
  X509 *x = static_cast<X509 *>(read_pem(in, reinterpret_cast<d2i_of_void *>(d2i_X509_AUX), "TRUSTED CERTIFICATE"));
  if (x != nullptr && krvn_x509_set_library_context(x, libctx, propq) == 0) {
    X509_free(x);
    return nullptr;
  }
  return x;
}

// Both parts are compared, since a reason code has a meaning only within its library.
bool is_no_start_line(uint32_t e) { return ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_NO_START_LINE; }

// Adds every block a PEM file holds to the store, one object at a time:
// the number added, or 0 with the reason recorded against func. The end of
// the blocks is no error, and what the caller had queued before stays;
// a file with none gives none_reason.
template <class Read, class Add, class T>
int load_pem_blocks(const char *func, int none_reason, Read read, Add add, void (*free_fn)(T *)) {
  int count = 0;
  for (;;) {
    // The mark separates the errors of this one read from what was queued earlier. Each pass
    // removes it again, by a pop or by a clear.
    ERR_set_mark();
    T *obj = read();
    if (obj == nullptr) {
      // Two good blocks give count 2, and the third read then ends with "no start line": that
      // error alone is dropped and 2 is returned. With count 0 the same error is a failure, and a
      // malformed block is one at any count.
      if (is_no_start_line(ERR_peek_last_error()) && count > 0) {
        ERR_pop_to_mark();
        return count;
      }
      // Removes the mark but keeps the read's errors, so the error raised next stands on top of
      // their cause.
      ERR_clear_last_mark();
      KRVN_RAISE_FOR(func, ERR_LIB_X509, count == 0 ? none_reason : ERR_R_PEM_LIB);
      return 0;
    }
    ERR_clear_last_mark();
    const int added = add(obj);
    // Drops the reader's reference whether or not the store accepted the object, so a failed add
    // leaks nothing.
    free_fn(obj);
    // Objects added from earlier blocks stay in the store although the result is 0.
    if (added == 0) return 0;
    ++count;
  }
}

// Closes the BIO on every return path, including the early ones inside the error macros. It may
// hold null, which BIO_free accepts.
class Bio {
 public:
  explicit Bio(BIO *b) : b_(b) {}
  ~Bio() { BIO_free(b_); }
  // A copy would free the same BIO twice.
  Bio(const Bio &) = delete;
  Bio &operator=(const Bio &) = delete;
  BIO *get() const { return b_; }

 private:
  BIO *b_;
};

// The environment variable wins over the built-in path. The file is read as PEM and may mix
// certificates and lists; a failure gets a second error saying that the defaults were being
// loaded.
int load_default_file(X509_LOOKUP *ctx, KRVN_LIB_CTX *libctx, const char *propq) {
  const char *file = krvn_safe_getenv(X509_get_default_cert_file_env());
  if (file == nullptr) file = X509_get_default_cert_file();
  const int n = X509_load_cert_crl_file_ex(ctx, file, X509_FILETYPE_PEM, libctx, propq);
  if (n == 0) ERR_raise(ERR_LIB_X509, X509_R_LOADING_DEFAULTS);
  return n;
}

// Only PEM and the default take lists as well as certificates; other types go to the certificate
// loader. Counts are folded to 1, so a file of three certificates answers 1, not 3.
int by_file_ctrl_ex(X509_LOOKUP *ctx, int cmd, const char *argp, long argl, char **, KRVN_LIB_CTX *libctx,
                    const char *propq) {
  if (cmd != X509_L_FILE_LOAD) return 0;
  int n;
  if (argl == X509_FILETYPE_DEFAULT)
    n = load_default_file(ctx, libctx, propq);
  else if (argl == X509_FILETYPE_PEM)
    n = X509_load_cert_crl_file_ex(ctx, argp, X509_FILETYPE_PEM, libctx, propq);
  else
    n = X509_load_cert_file_ex(ctx, argp, static_cast<int>(argl), libctx, propq);
  return n != 0 ? 1 : 0;
}

int by_file_ctrl(X509_LOOKUP *ctx, int cmd, const char *argp, long argl, char **ret) {
  return by_file_ctrl_ex(ctx, cmd, argp, argl, ret, nullptr, nullptr);
}

}  // namespace

extern "C" {

// Without a search function this lookup answers no query itself: what it loads is found later in
// the store's cache. With no state, it needs no function to create or free any.
KRVN_GLOBAL(static, X509_LOOKUP_METHOD, file_method,
            {const_cast<char *>("Load file into cache"), nullptr, nullptr, nullptr, nullptr, by_file_ctrl, nullptr,
             nullptr, nullptr, nullptr, nullptr, by_file_ctrl_ex});

X509_LOOKUP_METHOD *X509_LOOKUP_file(void) { return &KRVN_G(file_method); }

int X509_load_cert_file_ex(X509_LOOKUP *ctx, const char *file, int type, KRVN_LIB_CTX *libctx, const char *propq) {
  // A null name leaves the BIO null, so it reports the same error as a file that cannot be opened.
  Bio in(file == nullptr ? nullptr : BIO_new_file(file, "rb"));
  KRVN_RAISE_RETURN_IF(in.get() == nullptr, ERR_LIB_X509, ERR_R_BIO_LIB, 0);
  X509_STORE *xs = ctx->store_ctx;
  if (type == X509_FILETYPE_PEM)
    return load_pem_blocks(
        __func__, X509_R_NO_CERTIFICATE_FOUND, [&] { return read_pem_cert(in.get(), libctx, propq); },
        [&](X509 *x) { return X509_STORE_add_cert(xs, x); }, X509_free);
  // DER holds a single certificate, so the result here is that of the one add, not a count.
  if (type == X509_FILETYPE_ASN1) {
    X509 *x = d2i_X509_bio(in.get(), nullptr);
    KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, X509_R_NO_CERTIFICATE_FOUND, 0);
    int ret = krvn_x509_set_library_context(x, libctx, propq) != 0 ? X509_STORE_add_cert(xs, x) : 0;
    X509_free(x);
    return ret;
  }
  KRVN_RAISE_RETURN(ERR_LIB_X509, X509_R_BAD_X509_FILETYPE, 0);
}

int X509_load_cert_file(X509_LOOKUP *ctx, const char *file, int type) {
  return X509_load_cert_file_ex(ctx, file, type, nullptr, nullptr);
}

// Follows the certificate loader step by step, but takes no library context to set on the lists.
int X509_load_crl_file(X509_LOOKUP *ctx, const char *file, int type) {
  Bio in(file == nullptr ? nullptr : BIO_new_file(file, "rb"));
  KRVN_RAISE_RETURN_IF(in.get() == nullptr, ERR_LIB_X509, ERR_R_BIO_LIB, 0);
  X509_STORE *xs = ctx->store_ctx;
  if (type == X509_FILETYPE_PEM)
    return load_pem_blocks(
        __func__, X509_R_NO_CRL_FOUND,
        [&] {
          return static_cast<X509_CRL *>(read_pem(in.get(), reinterpret_cast<d2i_of_void *>(d2i_X509_CRL), "X509 CRL"));
        },
        [&](X509_CRL *crl) { return X509_STORE_add_crl(xs, crl); }, X509_CRL_free);
  if (type == X509_FILETYPE_ASN1) {
    X509_CRL *crl = d2i_X509_CRL_bio(in.get(), nullptr);
    KRVN_RAISE_RETURN_IF(crl == nullptr, ERR_LIB_X509, X509_R_NO_CRL_FOUND, 0);
    const int ret = X509_STORE_add_crl(xs, crl);
    X509_CRL_free(crl);
    return ret;
  }
  KRVN_RAISE_RETURN(ERR_LIB_X509, X509_R_BAD_X509_FILETYPE, 0);
}

int X509_load_cert_crl_file_ex(X509_LOOKUP *ctx, const char *file, int type, KRVN_LIB_CTX *libctx,
                               const char *propq) {
  // Types other than PEM are read as certificates alone, so a DER list has to go through
  // X509_load_crl_file.
  if (type != X509_FILETYPE_PEM) return X509_load_cert_file_ex(ctx, file, type, libctx, propq);
  KORVANE_STACK_OF(X509_INFO) *infos = nullptr;
  {
    // The inner block closes the file before the store is touched. All blocks are parsed first, so
    // when parsing gives no result nothing has been added, unlike in load_pem_blocks.
    Bio in(file == nullptr ? nullptr : BIO_new_file(file, "r"));
    KRVN_RAISE_RETURN_IF(in.get() == nullptr, ERR_LIB_X509, ERR_R_BIO_LIB, 0);
    infos = PEM_X509_INFO_read_bio_ex(in.get(), nullptr, no_passphrase, nullptr, libctx, propq);
  }
  KRVN_RAISE_RETURN_IF(infos == nullptr, ERR_LIB_X509, ERR_R_PEM_LIB, 0);
  int count = 0;
  bool failed = false;
  for (int i = 0; i < sk_X509_INFO_num(infos) && !failed; ++i) {
    const X509_INFO *info = sk_X509_INFO_value(infos, i);
    // One entry can hold both a certificate and a list, and each counts: an entry with both adds
    // 2. Other contents, such as keys, are passed over.
    if (info->x509 != nullptr) {
      failed = X509_STORE_add_cert(ctx->store_ctx, info->x509) == 0;
      count += failed ? 0 : 1;
    }
    if (!failed && info->crl != nullptr) {
      failed = X509_STORE_add_crl(ctx->store_ctx, info->crl) == 0;
      count += failed ? 0 : 1;
    }
  }
  // Runs before the failure is reported, so the entries are freed on both paths. The store lives
  // on with its own references.
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  if (failed) return 0;
  // A file that parses but holds neither kind is an error, so 0 never means an empty success.
  KRVN_RAISE_RETURN_IF(count == 0, ERR_LIB_X509, X509_R_NO_CERTIFICATE_OR_CRL_FOUND, 0);
  return count;
}

int X509_load_cert_crl_file(X509_LOOKUP *ctx, const char *file, int type) {
  return X509_load_cert_crl_file_ex(ctx, file, type, nullptr, nullptr);
}

}  // extern "C"
