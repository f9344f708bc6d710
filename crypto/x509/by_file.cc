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

void *read_pem(BIO *in, d2i_of_void *d2i, const char *name) {
  return PEM_ASN1_read_bio(d2i, name, in, nullptr, no_passphrase, nullptr);
}

X509 *read_pem_cert(BIO *in, KRVN_LIB_CTX *libctx, const char *propq) {
  X509 *x = static_cast<X509 *>(read_pem(in, reinterpret_cast<d2i_of_void *>(d2i_X509_AUX), "TRUSTED CERTIFICATE"));
  if (x != nullptr && krvn_x509_set_library_context(x, libctx, propq) == 0) {
    X509_free(x);
    return nullptr;
  }
  return x;
}

bool is_no_start_line(uint32_t e) { return ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_NO_START_LINE; }

class Bio {
 public:
  explicit Bio(BIO *b) : b_(b) {}
  ~Bio() { BIO_free(b_); }
  Bio(const Bio &) = delete;
  Bio &operator=(const Bio &) = delete;
  BIO *get() const { return b_; }

 private:
  BIO *b_;
};

// Reads every certificate and list of a PEM file, in file order; other
// blocks (keys, parameters) are passed over. Null with "PEM lib" when a
// block cannot be read.
KORVANE_STACK_OF(X509_OBJECT) *read_bundle(BIO *in, KRVN_LIB_CTX *libctx, const char *propq) {
  KORVANE_STACK_OF(X509_OBJECT) *out = sk_X509_OBJECT_new_null();
  if (out == nullptr) return nullptr;
  for (;;) {
    char *name = nullptr, *header = nullptr;
    unsigned char *data = nullptr;
    long len = 0;
    ERR_set_mark();
    if (PEM_read_bio(in, &name, &header, &data, &len) == 0) {
      if (is_no_start_line(ERR_peek_last_error())) {
        ERR_pop_to_mark();
        return out;
      }
      ERR_clear_last_mark();
      break;
    }
    ERR_clear_last_mark();
    const unsigned char *p = data;
    X509_OBJECT *obj = X509_OBJECT_new();
    bool ok = obj != nullptr;
    if (ok && (std::strcmp(name, "CERTIFICATE") == 0 || std::strcmp(name, "X509 CERTIFICATE") == 0 ||
               std::strcmp(name, "TRUSTED CERTIFICATE") == 0)) {
      X509 *x = std::strcmp(name, "TRUSTED CERTIFICATE") == 0 ? d2i_X509_AUX(nullptr, &p, len) : d2i_X509(nullptr, &p, len);
      ok = x != nullptr && krvn_x509_set_library_context(x, libctx, propq) != 0;
      obj->type = X509_LU_X509;
      obj->data.x509 = x;
    } else if (ok && std::strcmp(name, "X509 CRL") == 0) {
      X509_CRL *crl = d2i_X509_CRL(nullptr, &p, len);
      ok = crl != nullptr && krvn_x509_crl_set_library_context(crl, libctx, propq) != 0;
      obj->type = X509_LU_CRL;
      obj->data.crl = crl;
    }
    KRVN_free(name);
    KRVN_free(header);
    KRVN_free(data);
    if (ok && obj->type == X509_LU_NONE) {
      X509_OBJECT_free(obj);
      continue;
    }
    if (!ok || sk_X509_OBJECT_push(out, obj) == 0) {
      if (obj != nullptr && obj->data.ptr == nullptr) obj->type = X509_LU_NONE;
      X509_OBJECT_free(obj);
      break;
    }
  }
  sk_X509_OBJECT_pop_free(out, X509_OBJECT_free);
  return nullptr;
}

int load_default_file(X509_LOOKUP *ctx, KRVN_LIB_CTX *libctx, const char *propq) {
  const char *file = krvn_safe_getenv(X509_get_default_cert_file_env());
  if (file == nullptr) file = X509_get_default_cert_file();
  const int n = X509_load_cert_crl_file_ex(ctx, file, X509_FILETYPE_PEM, libctx, propq);
  if (n == 0) ERR_raise(ERR_LIB_X509, X509_R_LOADING_DEFAULTS);
  return n;
}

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

KRVN_GLOBAL(static, X509_LOOKUP_METHOD, file_method,
            {const_cast<char *>("Load file into cache"), nullptr, nullptr, nullptr, nullptr, by_file_ctrl, nullptr,
             nullptr, nullptr, nullptr, nullptr, by_file_ctrl_ex});

X509_LOOKUP_METHOD *X509_LOOKUP_file(void) { return &KRVN_G(file_method); }

int X509_load_cert_file_ex(X509_LOOKUP *ctx, const char *file, int type, KRVN_LIB_CTX *libctx, const char *propq) {
  Bio in(file == nullptr ? nullptr : BIO_new_file(file, "rb"));
  KRVN_RAISE_RETURN_IF(in.get() == nullptr, ERR_LIB_X509, ERR_R_BIO_LIB, 0);
  X509_STORE *xs = ctx->store_ctx;
  if (type == X509_FILETYPE_PEM) {
    int count = 0;
    for (;;) {
      ERR_set_mark();
      X509 *x = read_pem_cert(in.get(), libctx, propq);
      if (x == nullptr) {
        if (is_no_start_line(ERR_peek_last_error()) && count > 0) {
          ERR_pop_to_mark();
          return count;
        }
        ERR_clear_last_mark();
        KRVN_RAISE_RETURN(ERR_LIB_X509, count == 0 ? X509_R_NO_CERTIFICATE_FOUND : ERR_R_PEM_LIB, 0);
      }
      ERR_clear_last_mark();
      const int added = X509_STORE_add_cert(xs, x);
      X509_free(x);
      if (added == 0) return 0;
      ++count;
    }
  }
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

int X509_load_crl_file(X509_LOOKUP *ctx, const char *file, int type) {
  Bio in(file == nullptr ? nullptr : BIO_new_file(file, "rb"));
  KRVN_RAISE_RETURN_IF(in.get() == nullptr, ERR_LIB_X509, ERR_R_BIO_LIB, 0);
  X509_STORE *xs = ctx->store_ctx;
  if (type == X509_FILETYPE_PEM) {
    int count = 0;
    for (;;) {
      // The end of the blocks is no error; what the caller had queued
      // before stays.
      ERR_set_mark();
      auto *crl = static_cast<X509_CRL *>(read_pem(in.get(), reinterpret_cast<d2i_of_void *>(d2i_X509_CRL), "X509 CRL"));
      if (crl == nullptr) {
        if (is_no_start_line(ERR_peek_last_error()) && count > 0) {
          ERR_pop_to_mark();
          return count;
        }
        ERR_clear_last_mark();
        KRVN_RAISE_RETURN(ERR_LIB_X509, count == 0 ? X509_R_NO_CRL_FOUND : ERR_R_PEM_LIB, 0);
      }
      ERR_clear_last_mark();
      const int added = X509_STORE_add_crl(xs, crl);
      X509_CRL_free(crl);
      if (added == 0) return 0;
      ++count;
    }
  }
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
  if (type != X509_FILETYPE_PEM) return X509_load_cert_file_ex(ctx, file, type, libctx, propq);
  KORVANE_STACK_OF(X509_OBJECT) *objs = nullptr;
  {
    Bio in(file == nullptr ? nullptr : BIO_new_file(file, "r"));
    KRVN_RAISE_RETURN_IF(in.get() == nullptr, ERR_LIB_X509, ERR_R_BIO_LIB, 0);
    objs = read_bundle(in.get(), libctx, propq);
  }
  KRVN_RAISE_RETURN_IF(objs == nullptr, ERR_LIB_X509, ERR_R_PEM_LIB, 0);
  int count = 0;
  for (int i = 0; i < sk_X509_OBJECT_num(objs); ++i) {
    X509_OBJECT *obj = sk_X509_OBJECT_value(objs, i);
    const int added = obj->type == X509_LU_X509 ? X509_STORE_add_cert(ctx->store_ctx, obj->data.x509)
                                                : X509_STORE_add_crl(ctx->store_ctx, obj->data.crl);
    if (added == 0) {
      count = 0;
      break;
    }
    ++count;
  }
  const bool failed = count == 0 && sk_X509_OBJECT_num(objs) > 0;
  const bool empty = sk_X509_OBJECT_num(objs) == 0;
  sk_X509_OBJECT_pop_free(objs, X509_OBJECT_free);
  if (failed) return 0;
  KRVN_RAISE_RETURN_IF(empty, ERR_LIB_X509, X509_R_NO_CERTIFICATE_OR_CRL_FOUND, 0);
  return count;
}

int X509_load_cert_crl_file(X509_LOOKUP *ctx, const char *file, int type) {
  return X509_load_cert_crl_file_ex(ctx, file, type, nullptr, nullptr);
}

}  // extern "C"
