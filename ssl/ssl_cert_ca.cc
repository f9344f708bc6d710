// The lists of certificate-authority names of contexts and connections,
// and the loaders that fill them from the subjects of the certificates in
// PEM files, directories and store URIs.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/lhash.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/store.h"
#include "runtime/runtime.h"
#include "ssl/ssl_hs_support.h"

// Keeps lists of CA names for contexts and connections and fills them with certificate subjects.
// Setters take ownership of a list, getters lend one out, and a connection without its own list
// falls back to its context's. The file and directory loaders skip duplicates through a hash table
// that borrows names owned by the list, so the table must never free them. The store loader
// instead searches the list itself, using a comparison function installed for the duration of the
// call.
KRVN_DEFINE_LHASH_OF(X509_NAME)

namespace {

using NameList = KORVANE_STACK_OF(X509_NAME);
using OwnedX509 = krvn::Owned<X509, X509_free>;
using OwnedName = krvn::Owned<X509_NAME, X509_NAME_free>;
using OwnedBio = krvn::Owned<BIO, BIO_free_all>;
// Frees the table alone; the names in it belong to a list.
void free_name_table(KORVANE_LHASH_OF(X509_NAME) *lh) { lh_X509_NAME_free(lh); }
using NameTable = krvn::Owned<KORVANE_LHASH_OF(X509_NAME), free_name_table>;
// Frees the list together with the names in it, unlike free_name_table.
void free_names(NameList *sk) { sk_X509_NAME_pop_free(sk, X509_NAME_free); }
using OwnedNames = krvn::Owned<NameList, free_names>;

// The field becomes the owner of the new list, and whatever it held before is freed, so pointers
// lent out by the getters end here.
void set0_list(NameList *&field, NameList *list) {
  free_names(field);
  field = list;
}

// Appends a copy of the certificate's subject and leaves x with the caller. The list is passed by
// reference so that the first name can create it in the owner's field. Duplicates are not looked
// for.
int add_ca_name(NameList *&list, const X509 *x) {
  if (x == nullptr) return 0;
  if (list == nullptr && (list = sk_X509_NAME_new_null()) == nullptr) return 0;
  OwnedName name(X509_NAME_dup(X509_get0_subject_name(x)));
  if (!name) return 0;
  if (!sk_X509_NAME_push(list, name.get())) return 0;
  // The list owns the name only after a successful push; until then the local owner frees it on
  // return.
  name.release();
  return 1;
}

// Equal encodings must hash alike for the table to find them. The canonical hash is coarser than
// xname_cmp: names that differ only in letter case share a hash but compare as different, so both
// are kept.
uint32_t xname_hash(const X509_NAME *a) {
  // The hash is the default library context's: a failure counts as 0 and
  // leaves equality to the comparison.
  return static_cast<uint32_t>(X509_NAME_canonical_hash_ex(a, nullptr, nullptr, nullptr));
}

// Names in the order of their DER encodings: by length, then by bytes;
// -2 when either cannot be encoded.
int xname_cmp(const X509_NAME *a, const X509_NAME *b) {
  unsigned char *abuf = nullptr, *bbuf = nullptr;
  // Given a null buffer pointer, the encoder allocates the output itself, which is why both
  // buffers are freed below on every path. Encodings of 40 and 52 bytes compare as -12 without
  // their bytes being looked at.
  int alen = i2d_X509_NAME(a, &abuf), blen = i2d_X509_NAME(b, &bbuf);
  int ret;
  if (alen < 0 || blen < 0)
    ret = -2;
  else if (alen != blen)
    ret = alen - blen;
  else
    ret = memcmp(abuf, bbuf, static_cast<size_t>(alen));
  KRVN_free(abuf);
  KRVN_free(bbuf);
  return ret;
}

// The stack hands its comparison function pointers to its elements, so each is dereferenced once
// before the names are compared.
int xname_sk_cmp(const X509_NAME *const *a, const X509_NAME *const *b) { return xname_cmp(*a, *b); }

// A name table holding the list's names (borrowed).
KORVANE_LHASH_OF(X509_NAME) *table_of(NameList *list) {
  KORVANE_LHASH_OF(X509_NAME) *lh = lh_X509_NAME_new(xname_hash, xname_cmp);
  KRVN_RAISE_FOR_RETURN_IF(lh == nullptr, "table_of", ERR_LIB_SSL, ERR_R_CRYPTO_LIB, nullptr);
  // Seeding the table with what the list already holds lets the loaders skip names that were there
  // before the call.
  for (int i = 0; i < sk_X509_NAME_num(list); i++) lh_X509_NAME_insert(lh, sk_X509_NAME_value(list, i));
  return lh;
}

// Reads every PEM certificate of a file, appending the subject names the
// table does not hold yet; 1 at the end of the file.
int add_file_cert_subjects_to_stack(NameList *stack, const char *file, KORVANE_LHASH_OF(X509_NAME) *names) {
  OwnedBio in(BIO_new(BIO_s_file()));
  KRVN_RAISE_FOR_RETURN_IF(!in, "SSL_add_file_cert_subjects_to_stack", ERR_LIB_SSL, ERR_R_BIO_LIB, 0);
  // A file that cannot be opened is a failure, whereas one that opens but holds no certificate
  // counts as success with nothing added.
  if (BIO_read_filename(in.get(), file) <= 0) return 0;
  for (;;) {
    OwnedX509 x(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
    if (!x) break;
    OwnedName name(X509_NAME_dup(X509_get0_subject_name(x.get())));
    if (!name) return 0;
    // A repeated subject is skipped, and its copy is freed by the local owner.
    if (lh_X509_NAME_retrieve(names, name.get()) != nullptr) continue;
    if (!sk_X509_NAME_push(stack, name.get())) return 0;
    // The list owns the name since the push, so the local owner lets go and the table merely
    // borrows it. Inserting it also catches repeats later in the same file.
    lh_X509_NAME_insert(names, name.release());
  }
  // Running out of PEM data shows up as a failed read that queues an error, so the queue is
  // cleared before success is reported.
  ERR_clear_error();
  return 1;
}

// The certificates a store URI yields; names lead to further URIs while
// depth remains.
int add_uris_recursive(NameList *stack, const char *uri, int depth) {
  KRVN_STORE_CTX *ctx = KRVN_STORE_open_ex(uri, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (ctx == nullptr) return 0;
  int ok = 1;
  while (!KRVN_STORE_eof(ctx) && !KRVN_STORE_error(ctx)) {
    KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
    // A load can yield nothing without the store being finished; the loop condition decides
    // whether to go on.
    if (info == nullptr) continue;
    int type = KRVN_STORE_INFO_get_type(info);
    bool failed = false;
    if (type == KRVN_STORE_INFO_NAME) {
      // The depth bounds the recursion. Started with 1, a URI that lists names has each of them
      // opened with depth 0, and names found at that level are not followed.
      if (depth > 0) ok = add_uris_recursive(stack, KRVN_STORE_INFO_get0_NAME(info), depth - 1);
    } else if (type == KRVN_STORE_INFO_CERT) {
      const X509_NAME *subject = X509_get0_subject_name(KRVN_STORE_INFO_get0_CERT(info));
      OwnedName name(subject != nullptr ? X509_NAME_dup(subject) : nullptr);
      if (!name) {
        failed = true;
      } else if (sk_X509_NAME_find(stack, name.get()) < 0) {
        if (sk_X509_NAME_push(stack, name.get()))
          name.release();
        else
          failed = true;
      }
    }
    // Freed before the failure check so that both outcomes release it. The name pushed above is a
    // copy and does not depend on it.
    KRVN_STORE_INFO_free(info);
    if (failed) {
      KRVN_STORE_close(ctx);
      return 0;
    }
  }
  ERR_clear_error();
  KRVN_STORE_close(ctx);
  return ok;
}

}  // namespace

extern "C" {

void SSL_CTX_set0_CA_list(SSL_CTX *ctx, KORVANE_STACK_OF(X509_NAME) *name_list) { set0_list(ctx->ca_names, name_list); }

void SSL_set0_CA_list(SSL *s, KORVANE_STACK_OF(X509_NAME) *name_list) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc != nullptr) set0_list(sc->ca_names, name_list);
}

const KORVANE_STACK_OF(X509_NAME) *SSL_CTX_get0_CA_list(const SSL_CTX *ctx) { return ctx->ca_names; }

// Returns the connection's own list if it has one, otherwise the context's. The two are never
// merged, and the result stays owned by whichever holds it.
const KORVANE_STACK_OF(X509_NAME) *SSL_get0_CA_list(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return nullptr;
  return sc->ca_names != nullptr ? sc->ca_names : s->ctx->ca_names;
}

void SSL_CTX_set_client_CA_list(SSL_CTX *ctx, KORVANE_STACK_OF(X509_NAME) *name_list) {
  set0_list(ctx->client_ca_names, name_list);
}

void SSL_set_client_CA_list(SSL *s, KORVANE_STACK_OF(X509_NAME) *name_list) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc != nullptr) set0_list(sc->client_ca_names, name_list);
}

KORVANE_STACK_OF(X509_NAME) *SSL_CTX_get_client_CA_list(const SSL_CTX *ctx) { return ctx->client_ca_names; }

// The answer depends on the role: a client gets the names its peer sent, a server the names it is
// configured with, its own list before the context's.
KORVANE_STACK_OF(X509_NAME) *SSL_get_client_CA_list(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return nullptr;
  if (!sc->server) return sc->s3.tmp.peer_ca_names;
  return sc->client_ca_names != nullptr ? sc->client_ca_names : s->ctx->client_ca_names;
}

const KORVANE_STACK_OF(X509_NAME) *SSL_get0_peer_CA_list(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? sc->s3.tmp.peer_ca_names : nullptr;
}

int SSL_CTX_add1_to_CA_list(SSL_CTX *ctx, const X509 *x) { return add_ca_name(ctx->ca_names, x); }

// On a connection with no list of its own this starts a new one rather than extending the
// context's, and from then on SSL_get0_CA_list returns the new list alone.
int SSL_add1_to_CA_list(SSL *s, const X509 *x) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? add_ca_name(sc->ca_names, x) : 0;
}

int SSL_CTX_add_client_CA(SSL_CTX *ctx, X509 *x) { return add_ca_name(ctx->client_ca_names, x); }

// As with SSL_add1_to_CA_list, the first name added gives the connection a separate list that
// hides the context's client list.
int SSL_add_client_CA(SSL *s, X509 *x) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? add_ca_name(sc->client_ca_names, x) : 0;
}

// Copies the list and each name in it, so the result is independent and belongs to the caller. A
// failure part way frees what was copied.
KORVANE_STACK_OF(X509_NAME) *SSL_dup_CA_list(const KORVANE_STACK_OF(X509_NAME) *sk) {
  int num = sk_X509_NAME_num(sk);
  // The count of a null stack is -1, which is raised to 0 here; the loop then does not run and the
  // caller gets an empty list, not null.
  OwnedNames ret(sk_X509_NAME_new_reserve(nullptr, num > 0 ? num : 0));
  KRVN_RAISE_RETURN_IF(!ret, ERR_LIB_SSL, ERR_R_CRYPTO_LIB, nullptr);
  for (int i = 0; i < num; i++) {
    X509_NAME *name = X509_NAME_dup(sk_X509_NAME_value(sk, i));
    KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_SSL, ERR_R_X509_LIB, nullptr);
    sk_X509_NAME_push(ret.get(), name);  // room was reserved
  }
  return ret.release();
}

// Unlike SSL_dup_CA_list, this keeps a null source null, so an unset list stays distinct from an
// empty one. *dst is overwritten without being freed and is left alone on failure.
int ssl_dup_ca_names(KORVANE_STACK_OF(X509_NAME) **dst, const KORVANE_STACK_OF(X509_NAME) *src) {
  if (src == nullptr) {
    *dst = nullptr;
    return 1;
  }
  KORVANE_STACK_OF(X509_NAME) *copy = SSL_dup_CA_list(src);
  if (copy == nullptr) return 0;
  *dst = copy;
  return 1;
}

// Reads the distinct subject names of a PEM file into a new list owned by the caller. Null means a
// failure or a file that yielded no certificate.
KORVANE_STACK_OF(X509_NAME) *SSL_load_client_CA_file_ex(const char *file, KRVN_LIB_CTX *libctx, const char *propq) {
  NameTable names(lh_X509_NAME_new(xname_hash, xname_cmp));
  KRVN_RAISE_RETURN_IF(!names, ERR_LIB_SSL, ERR_R_CRYPTO_LIB, nullptr);
  OwnedBio in(BIO_new(BIO_s_file()));
  KRVN_RAISE_RETURN_IF(!in, ERR_LIB_SSL, ERR_R_BIO_LIB, nullptr);
  // Created up front so that the certificates are parsed into an object bound to the caller's
  // library context and property query.
  OwnedX509 x(X509_new_with_libctx(libctx, propq));
  KRVN_RAISE_RETURN_IF(!x, ERR_LIB_SSL, ERR_R_X509_LIB, nullptr);
  if (BIO_read_filename(in.get(), file) <= 0) return nullptr;
  // The names are hashed in the default library context: the caller's,
  // while the file is read.
  KRVN_LIB_CTX *prev = KRVN_LIB_CTX_set0_default(libctx);
  OwnedNames ret;
  bool failed = false;
  for (;;) {
    // The reader may replace or clear the pointer it is given, so ownership is lifted out for the
    // call and whatever comes back is taken up again, on failure too. The same object is reused
    // from one certificate to the next.
    X509 *p = x.release();
    const bool read = PEM_read_bio_X509(in.get(), &p, nullptr, nullptr) != nullptr;
    x.reset(p);
    if (!read) break;
    // The list is made only once a certificate has been read, which is how a file without any ends
    // up returning null.
    if (!ret && !(ret = OwnedNames(sk_X509_NAME_new_null()))) {
      ERR_raise(ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
      failed = true;
      break;
    }
    const X509_NAME *subject = X509_get0_subject_name(x.get());
    OwnedName name(subject != nullptr ? X509_NAME_dup(subject) : nullptr);
    if (!name) {
      failed = true;
      break;
    }
    if (lh_X509_NAME_retrieve(names.get(), name.get()) != nullptr) continue;
    if (!sk_X509_NAME_push(ret.get(), name.get())) {
      failed = true;
      break;
    }
    lh_X509_NAME_insert(names.get(), name.release());
  }
  // Failures inside the loop break out instead of returning, so that the previous default context
  // is restored on every path.
  KRVN_LIB_CTX_set0_default(prev);
  if (failed) return nullptr;
  // The error from the final read is dropped only if something was loaded; otherwise it stays
  // queued to explain the null result.
  if (ret) ERR_clear_error();
  return ret.release();
}

KORVANE_STACK_OF(X509_NAME) *SSL_load_client_CA_file(const char *file) {
  return SSL_load_client_CA_file_ex(file, nullptr, nullptr);
}

// Appends to the caller's list the subjects it lacks. Names added before a failure remain in it.
int SSL_add_file_cert_subjects_to_stack(KORVANE_STACK_OF(X509_NAME) *stack, const char *file) {
  NameTable names(table_of(stack));
  if (!names) return 0;
  return add_file_cert_subjects_to_stack(stack, file, names.get());
}

int SSL_add_dir_cert_subjects_to_stack(KORVANE_STACK_OF(X509_NAME) *stack, const char *dir) {
  NameTable names(table_of(stack));
  if (!names) return 0;
  KORVANE_DIR_CTX *d = nullptr;
  // Cleared first, so that a nonzero value after the loop can be put down to the directory
  // listing.
  rt_set_toolkit_errno(0);
  const char *entry;
  int ret = 1;
  // This platform lists no directory: the first read ends with EINVAL.
  // Where entries come, those naming directories hold no certificates of
  // their own and fail to read as files.
  while ((entry = KORVANE_DIR_read(&d)) != nullptr) {
    char buf[1024];
    // The 2 covers the slash and the terminating zero: a directory path of 1000 characters leaves
    // room for an entry of 22, and one of 23 is refused.
    if (strlen(dir) + strlen(entry) + 2 > sizeof buf) {
      ERR_raise(ERR_LIB_SSL, SSL_R_PATH_TOO_LONG);
      ret = 0;
      break;
    }
    int r = BIO_snprintf(buf, sizeof buf, "%s/%s", dir, entry);
    if (r <= 0 || r >= static_cast<int>(sizeof buf) ||
        !add_file_cert_subjects_to_stack(stack, buf, names.get())) {
      // The first entry that fails ends the whole walk, while subjects from earlier files stay in
      // the list.
      ret = 0;
      break;
    }
  }
  // Read before the error queue is touched: its operations take the
  // task's number over.
  const int32_t err = rt_get_toolkit_errno();
  if (ret == 1 && err != 0) {
    ERR_raise_data(ERR_LIB_SYS, err, "calling KORVANE_dir_read(%s)", dir);
    ERR_raise(ERR_LIB_SSL, ERR_R_SYS_LIB);
    ret = 0;
  }
  // The directory handle is closed here for every way out of the loop.
  if (d != nullptr) KORVANE_DIR_end(&d);
  return ret;
}

int SSL_add_store_cert_subjects_to_stack(KORVANE_STACK_OF(X509_NAME) *stack, const char *store) {
  // Lets the search inside add_uris_recursive compare names by encoding. The caller's own function
  // is put back afterwards, whatever the result.
  sk_X509_NAME_compfunc old = sk_X509_NAME_set_cmp_func(stack, xname_sk_cmp);
  int ret = add_uris_recursive(stack, store, 1);
  sk_X509_NAME_set_cmp_func(stack, old);
  return ret;
}

}  // extern "C"
