// The "file" store loader: a file named by a plain (AmigaOS) path or a
// "file:" URI, an attached stream, or a directory. From a stream it reads
// one object per load through a decoder chain that ends in its object
// decoders and offers every object to the store's result conversion; from a
// directory it hands back the names of the entries, optionally only those a
// hashed-name search fits.
#include <cstdio>
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/decoder.h"
#include "include/internal/store.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/decoder.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/store.h"
#include "include/korvane/x509.h"
#include "providers/common/bio_prov.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/storemgmt/storemgmt.h"
#include "runtime/runtime.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Serves store loads from one of two sources, and the kind chosen at open or attach decides which
// fields of the context count and which branch load, eof and close take. A stream builds its
// decoder chain on the first load, from the parameters set by then, and keeps it for later loads.
// A directory is always read one entry ahead: opening fetches the first name, and each load
// fetches the next before it hands out the current one, so eof can answer without reading. Closing
// releases the source first and then the context.
enum class Kind : int32_t { kStream = 0, kDir = 1 };

// Eight hexadecimal digits of a 32-bit name hash and the terminator.
constexpr size_t kSearchNameSize = 9;

// Comes zeroed from new_ctx, so pointers start null and the search and expected type start unset.
// It owns its strings, the decoder chain and the stream, but free_ctx does not release the stream
// or the directory listing.
struct FileCtx {
  PROV_CTX *provctx;
  char *uri;  // null for an attached stream
  Kind kind;
  // kStream
  BIO *file;
  // Null until the first load.
  KRVN_DECODER_CTX *decoderctx;
  char *input_type;
  char *propq;
  // kDir
  KORVANE_DIR_CTX *dirctx;
  // Set only when a read gives no entry and no error, which keeps a failed read apart from the
  // end.
  bool end_reached;
  // An empty string means no search, so names are not filtered by hash.
  char search_name[kSearchNameSize];
  // The entry read ahead, which the next load looks at first; null at the end or after a failed
  // read.
  const char *last_entry;
  int32_t last_errno;
  // 0 accepts any type. It narrows the decoding of a stream and the search in a directory.
  int32_t expected_type;
};

// Copies uri, so the caller keeps its own string. When either allocation fails nothing is left
// behind, an error is raised and the result is null.
FileCtx *new_ctx(PROV_CTX *provctx, const char *uri, Kind kind) {
  auto *ctx = static_cast<FileCtx *>(KRVN_zalloc(sizeof(FileCtx)));
  if (ctx != nullptr && uri != nullptr && (ctx->uri = KRVN_strdup(uri)) == nullptr) {
    KRVN_free(ctx);
    ctx = nullptr;
  }
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PROV_LIB);
    return nullptr;
  }
  ctx->provctx = provctx;
  ctx->kind = kind;
  return ctx;
}

// The caller must already have dealt with the stream or the listing, since the pointers to them go
// with the context.
void free_ctx(FileCtx *ctx) {
  if (ctx->kind == Kind::kStream) {
    KRVN_DECODER_CTX_free(ctx->decoderctx);
    KRVN_free(ctx->propq);
    KRVN_free(ctx->input_type);
  }
  KRVN_free(ctx->uri);
  KRVN_free(ctx);
}

// Takes over source only on success; on null the caller still has to free it.
FileCtx *file_open_stream(BIO *source, const char *uri, PROV_CTX *provctx) {
  FileCtx *ctx = new_ctx(provctx, uri, Kind::kStream);
  if (ctx != nullptr) ctx->file = source;
  return ctx;
}

// A null entry can mean the end or a failure, and only the error number tells them apart. It is
// cleared first so that a value left by an earlier call is not taken for a read error.
void read_entry(FileCtx *ctx, const char *directory) {
  rt_set_toolkit_errno(0);
  ctx->last_entry = krvn_call(krvn_dir_reader_get()->read, &ctx->dirctx, directory);
  ctx->last_errno = rt_get_toolkit_errno();
  if (ctx->last_entry == nullptr && ctx->last_errno == 0) ctx->end_reached = true;
}

void end_listing(FileCtx *ctx) {
  if (ctx->dirctx != nullptr) krvn_call(krvn_dir_reader_get()->end, &ctx->dirctx);
}

// Reads the first entry at once, so a directory that cannot be read fails here rather than at the
// first load. If that read finds no entry and no error, the open still succeeds with end_reached
// set.
FileCtx *file_open_dir(const char *path, const char *uri, PROV_CTX *provctx) {
  FileCtx *ctx = new_ctx(provctx, uri, Kind::kDir);
  if (ctx == nullptr) return nullptr;
  read_entry(ctx, path);
  if (ctx->last_entry == nullptr && ctx->last_errno != 0) {
    ERR_raise_data(ERR_LIB_SYS, ctx->last_errno, "Calling KORVANE_DIR_read(\"%s\")", path);
    end_listing(ctx);
    free_ctx(ctx);
    return nullptr;
  }
  return ctx;
}

// A path a URI names, and whether it must be absolute.
struct PathCandidate {
  const char *path;
  bool absolute;
};

void *file_open(void *provctx, const char *uri) {
  PathCandidate paths[2] = {};
  int count = 0;
  // Lets the stat error of a first candidate be dropped when the second one is found.
  ERR_set_mark();
  if (KORVANE_strncasecmp(uri, "file:", 5) != 0) {
    paths[count++] = {uri, false};
  } else {
    const char *p = uri + 5;
    if (std::strncmp(p, "//", 2) != 0) {
      // The whole text comes first, so an existing file that really has this name wins over the
      // URI reading.
      paths[count++] = {uri, false};
      paths[count++] = {p, true};
    } else if (KORVANE_strncasecmp(p + 2, "localhost/", 10) == 0) {
      // Skips the two slashes and the nine letters of "localhost" but keeps the slash after it,
      // which starts the path.
      paths[count++] = {p + 2 + 9, true};
    } else if (p[2] == '/') {
      paths[count++] = {p + 2, true};
    } else {
      ERR_clear_last_mark();
      ERR_raise(ERR_LIB_PROV, PROV_R_URI_AUTHORITY_UNSUPPORTED);
      return nullptr;
    }
  }
  const char *path = nullptr;
  struct rt_stat st = {};
  for (int i = 0; i < count && path == nullptr; ++i) {
    // Checked only when the candidate's turn comes: "file:abc" still opens if a file of exactly
    // that name exists, and is refused as a relative path otherwise.
    if (paths[i].absolute && paths[i].path[0] != '/') {
      ERR_clear_last_mark();
      ERR_raise_data(ERR_LIB_PROV, PROV_R_PATH_MUST_BE_ABSOLUTE, "Given path=%s", paths[i].path);
      return nullptr;
    }
    if (rt_stat(paths[i].path, &st) < 0)
      ERR_raise_data(ERR_LIB_SYS, rt_get_errno(), "calling stat(%s)", paths[i].path);
    else
      path = paths[i].path;
  }
  if (path == nullptr) {
    // Only the mark goes; the stat errors stay for the caller.
    ERR_clear_last_mark();
    return nullptr;
  }
  ERR_pop_to_mark();
  auto *pctx = static_cast<PROV_CTX *>(provctx);
  // The loop stops at the first success, so st describes path.
  if ((st.mode & RT_S_IFMT) == RT_S_IFDIR) return file_open_dir(path, uri, pctx);
  BIO *bio = BIO_new_file(path, "rb");
  if (bio == nullptr) return nullptr;
  FileCtx *ctx = file_open_stream(bio, uri, pctx);
  if (ctx == nullptr) BIO_free(bio);
  return ctx;
}

// There is no URI to keep, and the context is always a stream. The BIO made here around cin
// belongs to the context and is freed by file_close.
void *file_attach(void *provctx, KRVN_CORE_BIO *cin) {
  auto *pctx = static_cast<PROV_CTX *>(provctx);
  BIO *bio = krvn_bio_new_from_core_bio(pctx, cin);
  if (bio == nullptr) return nullptr;
  FileCtx *ctx = file_open_stream(bio, nullptr, pctx);
  if (ctx == nullptr) BIO_free(bio);
  return ctx;
}

// One list for both kinds. A directory ignores "properties" and "input-type", while a stream
// refuses "subject".
constexpr KRVN_PARAM kSettable[] = {
    param_descr("properties", KRVN_PARAM_UTF8_STRING, 0),
    param_descr("expect", KRVN_PARAM_INTEGER, 0),
    param_descr("subject", KRVN_PARAM_OCTET_STRING, 0),
    param_descr("input-type", KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

const KRVN_PARAM *file_settable_ctx_params(void *) { return kSettable; }

// Replaces *field by a copy of the parameter's text; false when it is not one.
bool replace_text(const KRVN_PARAM *p, char **field) {
  const char *value = nullptr;
  if (KRVN_PARAM_get_utf8_string_ptr(p, &value) == 0) return false;
  char *copy = KRVN_strdup(value);
  if (copy == nullptr) return false;
  // The old text is freed only once the copy exists, so a failure leaves the field as it was.
  KRVN_free(*field);
  *field = copy;
  return true;
}

// Parameters are applied one after another, so those handled before a failing one stay in force.
// For a stream they must arrive before the first load, because the decoder chain is built only
// once.
int file_set_ctx_params(void *loaderctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<FileCtx *>(loaderctx);
  if (params == nullptr) return 1;
  const KRVN_PARAM *p;
  if (ctx->kind == Kind::kStream) {
    if ((p = KRVN_PARAM_locate_const(params, "properties")) != nullptr && !replace_text(p, &ctx->propq)) return 0;
    if ((p = KRVN_PARAM_locate_const(params, "input-type")) != nullptr && !replace_text(p, &ctx->input_type))
      return 0;
  }
  if ((p = KRVN_PARAM_locate_const(params, "expect")) != nullptr) {
    int expected = 0;
    if (KRVN_PARAM_get_int(p, &expected) == 0) return 0;
    ctx->expected_type = expected;
  }
  if ((p = KRVN_PARAM_locate_const(params, "subject")) == nullptr) return 1;
  if (ctx->kind != Kind::kDir) {
    ERR_raise(ERR_LIB_PROV, PROV_R_SEARCH_ONLY_SUPPORTED_FOR_DIRECTORIES);
    return 0;
  }
  const void *der = nullptr;
  size_t der_len = 0;
  if (KRVN_PARAM_get_octet_string_ptr(p, &der, &der_len) == 0) return 0;
  const auto *q = static_cast<const unsigned char *>(der);
  X509_NAME *name = d2i_X509_NAME(nullptr, &q, static_cast<long>(der_len));
  if (name == nullptr) return 0;
  int ok = 0;
  // Success is reported through ok, so a hash of 0 is not mistaken for a failure.
  const unsigned long hash = X509_NAME_canonical_hash_ex(name, krvn_prov_ctx_get0_libctx(ctx->provctx), nullptr, &ok);
  X509_NAME_free(name);
  if (ok == 0) return 0;
  // Cut to 32 bits and padded with zeros to eight digits: a hash of 0x1a2b3c becomes "001a2b3c"
  // and finds entries such as "001a2b3c.0".
  std::snprintf(ctx->search_name, sizeof ctx->search_name, "%08lx", hash & 0xffffffffUL);
  return 1;
}

// Carries the caller's callback through the decoder chain for the length of one load.
struct ConstructData {
  KRVN_CALLBACK *object_cb;
  void *object_cbarg;
};

// Passes a decoded object's parameters straight to the caller's callback, whose result goes back
// to the decoder unchanged.
int file_load_construct(KRVN_DECODER_INSTANCE *, const KRVN_PARAM *params, void *construct_data) {
  const auto *data = static_cast<const ConstructData *>(construct_data);
  return krvn_call(data->object_cb, params, data->object_cbarg);
}

// Nothing to release: the construct data is a local variable of file_load_file.
void file_load_cleanup(void *) {}

// Adds one decoder instance for each row of the table, up to the row without a name.
bool add_object_decoders(FileCtx *ctx) {
  for (const KRVN_ALGORITHM *row = krvn_file_store_object_decoders; row->algorithm_names != nullptr; ++row) {
    KRVN_DECODER *decoder = krvn_decoder_from_algorithm(0, row, nullptr);
    if (decoder == nullptr) {
      ERR_raise(ERR_LIB_PROV, ERR_R_KRVN_DECODER_LIB);
      return false;
    }
    KRVN_DECODER_INSTANCE *inst = krvn_decoder_instance_new(decoder, ctx->provctx);
    // This function's own reference is no longer needed, whether or not the instance was made.
    KRVN_DECODER_free(decoder);
    if (inst == nullptr) return false;
    if (krvn_decoder_ctx_add_decoder_inst(ctx->decoderctx, inst) == 0) {
      // Freed here only because the chain did not take it; after a successful add it is the
      // chain's.
      krvn_decoder_instance_free(inst);
      ERR_raise(ERR_LIB_PROV, ERR_R_KRVN_DECODER_LIB);
      return false;
    }
  }
  return true;
}

// Reads the input type, expected type and property query as they stand now; later changes to them
// do not reach the chain.
bool file_setup_decoders(FileCtx *ctx) {
  ctx->decoderctx = KRVN_DECODER_CTX_new();
  bool ok = ctx->decoderctx != nullptr && KRVN_DECODER_CTX_set_input_type(ctx->decoderctx, ctx->input_type) != 0;
  // Only certificates and revocation lists narrow the input structure; with another expected type
  // the chain stays open to all its decoders.
  if (ok && ctx->expected_type == KRVN_STORE_INFO_CERT)
    ok = KRVN_DECODER_CTX_set_input_structure(ctx->decoderctx, "Certificate") != 0;
  else if (ok && ctx->expected_type == KRVN_STORE_INFO_CRL)
    ok = KRVN_DECODER_CTX_set_input_structure(ctx->decoderctx, "CertificateList") != 0;
  if (!ok) {
    ERR_raise(ERR_LIB_PROV, ERR_R_KRVN_DECODER_LIB);
    return false;
  }
  if (!add_object_decoders(ctx)) return false;
  if (KRVN_DECODER_CTX_add_extra(ctx->decoderctx, krvn_prov_ctx_get0_libctx(ctx->provctx), ctx->propq) == 0 ||
      KRVN_DECODER_CTX_set_construct(ctx->decoderctx, file_load_construct) == 0 ||
      KRVN_DECODER_CTX_set_cleanup(ctx->decoderctx, file_load_cleanup) == 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_KRVN_DECODER_LIB);
    return false;
  }
  return true;
}

// The chain and the stream's position carry over between calls, so each load continues where the
// previous one stopped.
int file_load_file(FileCtx *ctx, KRVN_CALLBACK *object_cb, void *object_cbarg, KRVN_PASSPHRASE_CALLBACK *pw_cb,
                   void *pw_cbarg) {
  if (ctx->decoderctx == nullptr && !file_setup_decoders(ctx)) return 0;
  ConstructData data = {object_cb, object_cbarg};
  // Set for every load, since the chain is reused while the callbacks may differ from call to
  // call.
  if (KRVN_DECODER_CTX_set_construct_data(ctx->decoderctx, &data) == 0 ||
      KRVN_DECODER_CTX_set_passphrase_cb(ctx->decoderctx, pw_cb, pw_cbarg) == 0)
    return 0;
  ERR_set_mark();
  const int ret = KRVN_DECODER_from_bio(ctx->decoderctx, ctx->file);
  // The end of the file with nothing left to decode is no failure.
  const uint32_t last = ERR_peek_last_error();
  // Drops only the errors raised since the mark. The decoder's result is returned as it is, so
  // such a load can yield 0 without leaving an error.
  if (BIO_eof(ctx->file) != 0 && ERR_GET_LIB(last) == ERR_LIB_KRVN_DECODER && ERR_GET_REASON(last) == ERR_R_UNSUPPORTED)
    ERR_pop_to_mark();
  else
    ERR_clear_last_mark();
  // The data lives on this function's stack, so the chain must not keep pointing at it.
  KRVN_DECODER_CTX_set_construct_data(ctx->decoderctx, nullptr);
  return ret;
}

// An empty string is refused, so a name that stops after the dot does not fit.
bool is_decimal(const char *p) {
  if (*p == '\0') return false;
  for (; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// Whether a hashed-directory entry fits the search: the hash, '.', an
// optional 'r' (revocation lists only) and a sequence number.
bool entry_fits(const FileCtx *ctx, const char *entry) {
  if (ctx->search_name[0] == '\0') return true;
  const int expected = ctx->expected_type;
  // Hashed names stand for certificates and revocation lists only, so a search for any other type
  // fits nothing.
  if (expected != 0 && expected != KRVN_STORE_INFO_CERT && expected != KRVN_STORE_INFO_CRL) return false;
  const size_t len = std::strlen(ctx->search_name);
  // Case does not matter in the hash. A match means entry has at least len characters, so
  // entry[len] is at worst its terminator.
  if (KORVANE_strncasecmp(entry, ctx->search_name, len) != 0 || entry[len] != '.') return false;
  const char *p = entry + len + 1;
  // "1a2b3c4d.r0" is taken as a revocation list and "1a2b3c4d.0" as a certificate; with no
  // expected type both fit.
  const bool crl = *p == 'r';
  if (crl) {
    if (expected != 0 && expected != KRVN_STORE_INFO_CRL) return false;
    ++p;
  } else if (expected == KRVN_STORE_INFO_CRL) {
    return false;
  }
  return is_decimal(p);
}

// Builds on the URI as the caller gave it, so a "file:" prefix stays in the name. "dir" and
// "a.pem" need 3 + 1 + 5 + 1 = 10 bytes for "dir/a.pem"; "dir/" needs no extra slash and gives the
// same name. The caller frees the result.
char *entry_name(const FileCtx *ctx, const char *entry) {
  const size_t ulen = std::strlen(ctx->uri);
  const bool slash = ulen > 0 && ctx->uri[ulen - 1] == '/';
  const size_t size = ulen + (slash ? 0 : 1) + std::strlen(entry) + 1;
  auto *name = static_cast<char *>(KRVN_malloc(size));
  if (name != nullptr) std::snprintf(name, size, "%s%s%s", ctx->uri, slash ? "" : "/", entry);
  return name;
}

// Passes over entries that start with a dot or do not fit the search, and hands out at most one
// name per call. If no remaining entry fits, the result is 0 even though eof had not yet reported
// the end.
int file_load_dir_entry(FileCtx *ctx, KRVN_CALLBACK *object_cb, void *object_cbarg) {
  while (ctx->last_entry != nullptr) {
    char *name = nullptr;
    if (ctx->last_entry[0] != '.' && entry_fits(ctx, ctx->last_entry)) {
      name = entry_name(ctx, ctx->last_entry);
      if (name == nullptr) return 0;
    }
    // Replaces last_entry, so the name had to be copied before. Reading on before the callback
    // runs also brings end_reached up to date for the next eof.
    read_entry(ctx, ctx->uri);
    if (name != nullptr) {
      int type = 1;  // a name
      KRVN_PARAM params[] = {KRVN_PARAM_construct_int("type", &type),
                             KRVN_PARAM_construct_utf8_string("data", name, 0), KRVN_PARAM_construct_end()};
      const int ret = krvn_call(object_cb, static_cast<const KRVN_PARAM *>(params), object_cbarg);
      // The callback sees the name only during the call and must copy it to keep it.
      KRVN_free(name);
      return ret;
    }
  }
  // Running out of entries is not an error; a failed read is raised with the error number it left.
  if (!ctx->end_reached) ERR_raise(ERR_LIB_SYS, ctx->last_errno);
  return 0;
}

// The passphrase callback matters only for streams, since a directory hands out names without
// opening the files.
int file_load(void *loaderctx, KRVN_CALLBACK *object_cb, void *object_cbarg, KRVN_PASSPHRASE_CALLBACK *pw_cb,
              void *pw_cbarg) {
  auto *ctx = static_cast<FileCtx *>(loaderctx);
  if (ctx->kind == Kind::kDir) return file_load_dir_entry(ctx, object_cb, object_cbarg);
  return file_load_file(ctx, object_cb, object_cbarg, pw_cb, pw_cbarg);
}

int file_eof(void *loaderctx) {
  auto *ctx = static_cast<FileCtx *>(loaderctx);
  if (ctx->kind == Kind::kDir) return ctx->end_reached ? 1 : 0;
  // Bytes still buffered mean there is more to decode, so they are checked before the end-of-file
  // state.
  if (BIO_pending(ctx->file) != 0) return 0;
  return BIO_eof(ctx->file) != 0 ? 1 : 0;
}

// Releases the source while the context still holds the pointer to it, then the context itself.
int file_close(void *loaderctx) {
  auto *ctx = static_cast<FileCtx *>(loaderctx);
  if (ctx->kind == Kind::kDir)
    end_listing(ctx);
  else
    BIO_free(ctx->file);
  free_ctx(ctx);
  return 1;
}

}  // namespace

extern "C" {

// Open and attach both return a FileCtx, and the set, load, eof and close entries take it back as
// their first argument. After close it must not be used again.
const KRVN_DISPATCH krvn_file_store_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_OPEN, file_open),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_ATTACH, file_attach),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_SETTABLE_CTX_PARAMS, file_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_SET_CTX_PARAMS, file_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_LOAD, file_load),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_EOF, file_eof),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_STORE_CLOSE, file_close),
    KRVN_DISPATCH_END,
};

}  // extern "C"
