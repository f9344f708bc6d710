// A tunnel through an HTTP proxy with the CONNECT method, for TLS to the
// server behind it.
#include <cstring>

#include "crypto/http/http_local.h"
#include "include/internal/err.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

constexpr int kLineBufSize = 8192;
constexpr int kMinStatusLine = 13;  // "HTTP/1.x nnn" and a line end

// "Proxy-Authorization: Basic" with user ":" password in Base64; both texts
// are secrets and are wiped.
bool write_authorization(BIO *out, const char *user, const char *pass) {
  if (pass == nullptr) pass = "";
  const size_t len = std::strlen(user) + 1 + std::strlen(pass);
  if (len > INT32_MAX / 2) return false;
  auto *plain = static_cast<char *>(KRVN_malloc(len + 1));
  const size_t enc_len = 4 * ((len + 2) / 3) + 1;
  auto *enc = static_cast<unsigned char *>(KRVN_malloc(enc_len));
  bool ok = plain != nullptr && enc != nullptr &&
            BIO_snprintf(plain, len + 1, "%s:%s", user, pass) == static_cast<int>(len) &&
            EVP_EncodeBlock(enc, reinterpret_cast<unsigned char *>(plain), static_cast<int>(len)) >= 0 &&
            BIO_printf(out, "Proxy-Authorization: Basic %s\r\n", reinterpret_cast<char *>(enc)) > 0;
  KRVN_clear_free(plain, plain != nullptr ? len + 1 : 0);
  KRVN_clear_free(enc, enc != nullptr ? enc_len : 0);
  return ok;
}

void report(BIO *bio_err, const char *fmt, const char *prog, const char *what) {
  if (bio_err != nullptr) BIO_printf(bio_err, fmt, prog, what);
}

}  // namespace

extern "C" {

int KRVN_HTTP_proxy_connect(BIO *bio, const char *server, const char *port, const char *proxyuser,
                            const char *proxypass, int timeout, BIO *bio_err, const char *prog) {
  auto *mbuf = static_cast<char *>(KRVN_malloc(kLineBufSize));
  BIO *fbio = BIO_new(BIO_f_buffer());
  const time_t max_time = krvn::http::deadline_after(timeout);
  int ret = 0;
  bool pushed = false;

  if (bio == nullptr || server == nullptr || (bio_err != nullptr && prog == nullptr)) {
    ERR_raise(ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER);
    goto end;
  }
  if (port == nullptr || *port == '\0') port = "443";
  if (mbuf == nullptr || fbio == nullptr) {
    if (bio_err != nullptr) BIO_printf(bio_err, "%s: out of memory", prog);
    goto end;
  }
  BIO_push(fbio, bio);
  pushed = true;

  if (BIO_printf(fbio, "CONNECT %s:%s HTTP/1.0\r\n", server, port) <= 0 ||
      BIO_printf(fbio, "Proxy-Connection: Keep-Alive\r\n") <= 0)
    goto end;
  if (proxyuser != nullptr && !write_authorization(fbio, proxyuser, proxypass)) goto end;
  if (BIO_printf(fbio, "\r\n") <= 0) goto end;
  while (BIO_flush(fbio) <= 0 && BIO_should_retry(fbio)) {
  }

  for (;;) {
    // Lines already buffered are there to be read without waiting.
    if (BIO_ctrl_pending(fbio) == 0) {
      const int rv = BIO_wait(fbio, max_time, krvn::http::kNapMs);
      if (rv <= 0) {
        report(bio_err, "%s: HTTP CONNECT %s\n", prog, rv == 0 ? "timed out" : "failed waiting for data");
        goto end;
      }
    }
    const int read_len = BIO_gets(fbio, mbuf, kLineBufSize);
    // A proxy that closed the connection sends nothing more to wait for.
    if (read_len <= 0 && !BIO_should_retry(fbio)) {
      ERR_raise(ERR_LIB_HTTP, HTTP_R_FAILED_READING_DATA);
      report(bio_err, "%s: HTTP CONNECT %s\n", prog, "failed reading data");
      goto end;
    }
    if (read_len < kMinStatusLine) continue;

    if (std::strncmp(mbuf, "HTTP/", 5) != 0) {
      ERR_raise(ERR_LIB_HTTP, HTTP_R_HEADER_PARSE_ERROR);
      if (bio_err != nullptr) BIO_printf(bio_err, "%s: HTTP CONNECT failed, non-HTTP response\n", prog);
      goto end;
    }
    char *p = mbuf + 5;
    if (std::strncmp(p, "1.", 2) != 0) {
      ERR_raise(ERR_LIB_HTTP, HTTP_R_RECEIVED_WRONG_HTTP_VERSION);
      if (bio_err != nullptr) BIO_printf(bio_err, "%s: HTTP CONNECT failed, bad HTTP version %.*s\n", prog, 3, p);
      goto end;
    }
    p += 3;
    if (std::strncmp(p, " 2", 2) == 0) break;
    if (krvn::http::is_space(*p)) ++p;
    size_t n = std::strlen(p);
    while (n > 0 && krvn::http::is_space(p[n - 1])) p[--n] = '\0';
    ERR_raise_data(ERR_LIB_HTTP, HTTP_R_CONNECT_FAILURE, "reason=%s", p);
    report(bio_err, "%s: HTTP CONNECT failed, reason=%s\n", prog, p);
    goto end;
  }

  // The rest of the proxy's header, up to its empty line.
  while (BIO_gets(fbio, mbuf, kLineBufSize) > 2) {
  }
  ret = 1;

end:
  if (fbio != nullptr) {
    if (pushed) {
      BIO_flush(fbio);
      BIO_pop(fbio);
    }
    BIO_free(fbio);
  }
  KRVN_free(mbuf);
  return ret;
}

}  // extern "C"
