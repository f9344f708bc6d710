// Server-info: extension payloads a server returns with its certificate
// (signed certificate timestamps and the like), kept with the current slot
// as version-2 records and read from buffers or PEM files.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto_str.h"
#include "ssl/ssl_hs_support.h"

namespace {

// A version-1 record is a version-2 record of this context (ClientHello,
// TLS 1.2 ServerHello, EncryptedExtensions, TLS 1.3 Certificate).
constexpr unsigned char kV1Context[4] = {0x00, 0x00, 0x01, 0xD0};
constexpr char kV1Prefix[] = "SERVERINFO FOR ";
constexpr char kV2Prefix[] = "SERVERINFOV2 FOR ";
constexpr size_t kV1PrefixLen = sizeof kV1Prefix - 1;
constexpr size_t kV2PrefixLen = sizeof kV2Prefix - 1;
// The extension context of an entry of a TLS 1.3 Certificate message.
constexpr unsigned int kTls13CertificateContext = 0x1000;

using OwnedBytes = krvn::OwnedBytes<unsigned char>;
using OwnedBio = krvn::Owned<BIO, BIO_free_all>;

uint16_t be16(const unsigned char *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// One record of a server-info buffer.
struct Record {
  uint32_t context;
  uint16_t type;
  const unsigned char *data;
  size_t len;
};

// Reads the next record at *pos; false when what remains is not one.
bool next_record(unsigned int version, const unsigned char *buf, size_t len, size_t &pos, Record &r) {
  size_t left = len - pos;
  r.context = 0x1D0;
  if (version == SSL_SERVERINFOV2) {
    if (left < 4) return false;
    r.context = static_cast<uint32_t>(buf[pos]) << 24 | static_cast<uint32_t>(buf[pos + 1]) << 16 |
                static_cast<uint32_t>(buf[pos + 2]) << 8 | buf[pos + 3];
    pos += 4;
    left -= 4;
  }
  if (left < 4) return false;
  r.type = be16(buf + pos);
  r.len = be16(buf + pos + 2);
  if (left - 4 < r.len) return false;
  r.data = buf + pos + 4;
  pos += 4 + r.len;
  return true;
}

// Appends bytes to a growing buffer; false when memory runs out.
bool append(OwnedBytes &buf, size_t &len, const unsigned char *p, size_t n) {
  auto *grown = static_cast<unsigned char *>(KRVN_realloc(buf.get(), len + n));
  if (grown == nullptr) return false;
  buf.release();
  buf.reset(grown);
  memcpy(grown + len, p, n);
  len += n;
  return true;
}

// One PEM block of a server-info file onto the version-2 buffer.
int add_pem_block(const char *name, const unsigned char *data, long data_len, OwnedBytes &buf, size_t &len) {
  size_t name_len = strlen(name);
  size_t n = static_cast<size_t>(data_len);
  KRVN_RAISE_FOR_RETURN_IF(name_len < kV1PrefixLen, "SSL_CTX_use_serverinfo_file", ERR_LIB_SSL,
                           SSL_R_PEM_NAME_TOO_SHORT, 0);
  if (strncmp(name, kV1Prefix, kV1PrefixLen) == 0) {
    KRVN_RAISE_FOR_RETURN_IF(n < 4 || static_cast<size_t>(be16(data + 2)) + 4 != n, "SSL_CTX_use_serverinfo_file",
                             ERR_LIB_SSL, SSL_R_BAD_DATA, 0);
    return append(buf, len, kV1Context, sizeof kV1Context) && append(buf, len, data, n) ? 1 : 0;
  }
  KRVN_RAISE_FOR_RETURN_IF(name_len < kV2PrefixLen, "SSL_CTX_use_serverinfo_file", ERR_LIB_SSL,
                           SSL_R_PEM_NAME_TOO_SHORT, 0);
  KRVN_RAISE_FOR_RETURN_IF(strncmp(name, kV2Prefix, kV2PrefixLen) != 0, "SSL_CTX_use_serverinfo_file", ERR_LIB_SSL,
                           SSL_R_PEM_NAME_BAD_PREFIX, 0);
  KRVN_RAISE_FOR_RETURN_IF(n < 8 || static_cast<size_t>(be16(data + 6)) + 8 != n, "SSL_CTX_use_serverinfo_file",
                           ERR_LIB_SSL, SSL_R_BAD_DATA, 0);
  return append(buf, len, data, n) ? 1 : 0;
}

}  // namespace

extern "C" {

int serverinfo_process_buffer(unsigned int version, const unsigned char *serverinfo, size_t serverinfo_length,
                              SSL_CTX *ctx) {
  if (serverinfo == nullptr || serverinfo_length == 0) return 0;
  if (version != SSL_SERVERINFOV1 && version != SSL_SERVERINFOV2) return 0;
  size_t pos = 0;
  while (pos < serverinfo_length) {
    Record r;
    if (!next_record(version, serverinfo, serverinfo_length, pos, r)) return 0;
    if (ctx != nullptr) {
      const int registered =
          version == SSL_SERVERINFOV1 || r.context == 0x1D0
              ? SSL_CTX_add_server_custom_ext(ctx, r.type, serverinfo_srv_add_cb, nullptr, nullptr,
                                              serverinfo_srv_parse_cb, nullptr)
              : SSL_CTX_add_custom_ext(ctx, r.type, r.context, serverinfoex_srv_add_cb, nullptr, nullptr,
                                       serverinfoex_srv_parse_cb, nullptr);
      if (!registered) return 0;
    }
  }
  return 1;
}

int serverinfo_find_extension(const unsigned char *serverinfo, size_t serverinfo_length, unsigned int extension_type,
                              const unsigned char **extension_data, size_t *extension_length) {
  *extension_data = nullptr;
  *extension_length = 0;
  if (serverinfo == nullptr || serverinfo_length == 0) return -1;
  size_t pos = 0;
  while (pos < serverinfo_length) {
    Record r;
    if (serverinfo_length - pos < 8 || !next_record(SSL_SERVERINFOV2, serverinfo, serverinfo_length, pos, r))
      return -1;
    if (r.type == extension_type) {
      *extension_data = r.data;
      *extension_length = r.len;
      return 1;
    }
  }
  return 0;
}

// The extension of the type from the server-info of the certificate this
// handshake chose: 1 send it, 0 nothing to send, -1 a broken buffer.
int serverinfo_srv_add_cb(SSL *s, unsigned int ext_type, const unsigned char **out, size_t *outlen, int *al,
                          void * /*arg*/) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) {
    *al = SSL_AD_INTERNAL_ERROR;
    return -1;
  }
  const unsigned char *serverinfo = nullptr;
  size_t serverinfo_length = 0;
  if (ssl_get_server_cert_serverinfo(sc, &serverinfo, &serverinfo_length) == 0) return 0;
  const int found = serverinfo_find_extension(serverinfo, serverinfo_length, ext_type, out, outlen);
  if (found == -1) {
    *al = SSL_AD_INTERNAL_ERROR;
    return -1;
  }
  return found;
}

int serverinfoex_srv_add_cb(SSL *s, unsigned int ext_type, unsigned int context, const unsigned char **out,
                            size_t *outlen, X509 * /*x*/, size_t chainidx, int *al, void *arg) {
  // In a TLS 1.3 Certificate message the extension goes with the leaf only.
  if ((context & kTls13CertificateContext) != 0 && chainidx > 0) return 0;
  return serverinfo_srv_add_cb(s, ext_type, out, outlen, al, arg);
}

// A client has nothing to say in a server-info extension: any data is a
// decode error, an empty one is accepted.
int serverinfo_srv_parse_cb(SSL * /*s*/, unsigned int /*ext_type*/, const unsigned char * /*in*/, size_t inlen,
                            int *al, void * /*arg*/) {
  if (inlen != 0) {
    *al = SSL_AD_DECODE_ERROR;
    return 0;
  }
  return 1;
}

int serverinfoex_srv_parse_cb(SSL *s, unsigned int ext_type, unsigned int /*context*/, const unsigned char *in,
                              size_t inlen, X509 * /*x*/, size_t /*chainidx*/, int *al, void *arg) {
  return serverinfo_srv_parse_cb(s, ext_type, in, inlen, al, arg);
}

int SSL_CTX_use_serverinfo_ex(SSL_CTX *ctx, unsigned int version, const unsigned char *serverinfo,
                              size_t serverinfo_length) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || serverinfo == nullptr || serverinfo_length == 0, ERR_LIB_SSL,
                       ERR_R_PASSED_NULL_PARAMETER, 0);
  if (version == SSL_SERVERINFOV1) {
    OwnedBytes v2(static_cast<unsigned char *>(KRVN_malloc(serverinfo_length + sizeof kV1Context)));
    if (!v2) return 0;
    memcpy(v2.get(), kV1Context, sizeof kV1Context);
    memcpy(v2.get() + sizeof kV1Context, serverinfo, serverinfo_length);
    return SSL_CTX_use_serverinfo_ex(ctx, SSL_SERVERINFOV2, v2.get(), serverinfo_length + sizeof kV1Context);
  }
  KRVN_RAISE_RETURN_IF(!serverinfo_process_buffer(version, serverinfo, serverinfo_length, nullptr), ERR_LIB_SSL,
                       SSL_R_INVALID_SERVERINFO_DATA, 0);
  CERT_PKEY *key = ctx->cert->key;
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  auto *copy = static_cast<unsigned char *>(KRVN_realloc(key->serverinfo, serverinfo_length));
  if (copy == nullptr) return 0;
  key->serverinfo = copy;
  memcpy(copy, serverinfo, serverinfo_length);
  key->serverinfo_length = serverinfo_length;
  KRVN_RAISE_RETURN_IF(!serverinfo_process_buffer(version, serverinfo, serverinfo_length, ctx), ERR_LIB_SSL,
                       SSL_R_INVALID_SERVERINFO_DATA, 0);
  return 1;
}

int SSL_CTX_use_serverinfo(SSL_CTX *ctx, const unsigned char *serverinfo, size_t serverinfo_length) {
  return SSL_CTX_use_serverinfo_ex(ctx, SSL_SERVERINFOV1, serverinfo, serverinfo_length);
}

int SSL_CTX_use_serverinfo_file(SSL_CTX *ctx, const char *file) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || file == nullptr, ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, 0);
  OwnedBio in(BIO_new(BIO_s_file()));
  KRVN_RAISE_RETURN_IF(!in, ERR_LIB_SSL, ERR_R_BUF_LIB, 0);
  KRVN_RAISE_RETURN_IF(BIO_read_filename(in.get(), file) <= 0, ERR_LIB_SSL, ERR_R_SYS_LIB, 0);
  OwnedBytes buf;
  size_t len = 0;
  for (size_t blocks = 0;; blocks++) {
    char *name = nullptr, *header = nullptr;
    unsigned char *data = nullptr;
    long data_len = 0;
    // The end of the file is no error of this call.
    ERR_set_mark();
    if (PEM_read_bio(in.get(), &name, &header, &data, &data_len) == 0) {
      ERR_pop_to_mark();
      KRVN_RAISE_RETURN_IF(blocks == 0, ERR_LIB_SSL, SSL_R_NO_PEM_EXTENSIONS, 0);
      break;
    }
    ERR_clear_last_mark();
    int ok = add_pem_block(name, data, data_len, buf, len);
    KRVN_free(name);
    KRVN_free(header);
    KRVN_free(data);
    if (!ok) return 0;
  }
  return SSL_CTX_use_serverinfo_ex(ctx, SSL_SERVERINFOV2, buf.get(), len);
}

}  // extern "C"
