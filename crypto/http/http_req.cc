// The HTTP request context: a request built in a memory stream, sent to
// the write stream and its response header read and checked line by line,
// as a state machine that returns whenever a stream asks for a retry.
#include <cstdint>
#include <cstring>

#include "crypto/http/http_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

constexpr int kNoRead = 0x1000;

// Request-line parts and header fields often come from elsewhere (a URL, a
// server's redirection): a line break in one would end the line and let the
// rest become headers or a second request of the sender's choosing.
bool splits_line(const char *text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }
enum : int {
  kError = kNoRead,
  kAddHeaders,
  kWriteInit,
  kWriteHdr1,
  kWriteHdr,
  kWriteReq,
  kFlush,
  kFirstLine = 1,
  kHeaders,
  kHeadersError,
  kRedirect,
  kAsn1Header,
  kAsn1Content,
  kAsn1Done = kNoRead | 7,
  kStream,
};

constexpr int kDefaultBufSize = 4096;
constexpr size_t kDefaultMaxRespLen = 102400;
constexpr size_t kDefaultMaxHdrLines = 256;
constexpr const char kStatusPrefix[] = "HTTP/1.";
constexpr size_t kMaxContentShown = 60;

// The malformed status line, cut and made printable for the error data.
void raise_malformed_line1(const char *line) {
  if (std::strncmp(line, kStatusPrefix, sizeof kStatusPrefix - 1) == 0) line += sizeof kStatusPrefix - 1;
  char shown[kMaxContentShown + 1];
  size_t i = 0;
  for (; i < kMaxContentShown && line[i] != '\0'; ++i)
    shown[i] = krvn_ctype_check(static_cast<unsigned char>(line[i]), CTYPE_MASK_print) != 0 ? line[i] : ' ';
  shown[i] = '\0';
  ERR_raise_data(ERR_LIB_HTTP, HTTP_R_HEADER_PARSE_ERROR, "content=%s", shown);
}

// The status code of a status line (0 when malformed); every code but 200,
// 301 and 302 is recorded as the failure it is.
int parse_line1(char *line, int *found_keep_alive) {
  if (std::strncmp(line, kStatusPrefix, sizeof kStatusPrefix - 1) != 0) {
    raise_malformed_line1(line);
    return 0;
  }
  *found_keep_alive = line[sizeof kStatusPrefix - 1] > '0' ? 1 : 0;
  char *code = line;
  while (*code != '\0' && !krvn::http::is_space(*code)) ++code;
  while (*code != '\0' && krvn::http::is_space(*code)) ++code;
  char *reason = code;
  while (*reason != '\0' && !krvn::http::is_space(*reason)) ++reason;
  unsigned long value = 0;
  if (*code == '\0' || *reason == '\0') {
    raise_malformed_line1(line);
    return 0;
  }
  *reason++ = '\0';
  if (KORVANE_strtoul(code, nullptr, 10, &value) == 0) {
    reason[-1] = ' ';
    raise_malformed_line1(line);
    return 0;
  }
  if (value > 999) value = 999;
  while (krvn::http::is_space(*reason)) ++reason;
  size_t n = std::strlen(reason);
  while (n > 0 && krvn::http::is_space(reason[n - 1])) reason[--n] = '\0';

  const int status = static_cast<int>(value);
  if (status == 200 || status == 301 || status == 302) return status;
  const int why = status < 400 ? HTTP_R_STATUS_CODE_UNSUPPORTED : HTTP_R_RECEIVED_ERROR;
  if (*reason == '\0')
    ERR_raise_data(ERR_LIB_HTTP, why, "code=%s", code);
  else
    ERR_raise_data(ERR_LIB_HTTP, why, "code=%s, reason=%s", code, reason);
  return status;
}

bool check_set_resp_len(KRVN_HTTP_REQ_CTX *rctx, size_t len) {
  if (rctx->max_resp_len != 0 && len > rctx->max_resp_len) {
    ERR_raise_data(ERR_LIB_HTTP, HTTP_R_MAX_RESP_LEN_EXCEEDED, "length=%zu, max=%zu", len, rctx->max_resp_len);
    return false;
  }
  if (rctx->resp_len != 0 && len != rctx->resp_len) {
    ERR_raise_data(ERR_LIB_HTTP, HTTP_R_INCONSISTENT_CONTENT_LENGTH, "ASN.1 length=%zu, Content-Length=%zu", len,
                   rctx->resp_len);
    return false;
  }
  rctx->resp_len = len;
  return true;
}

// An expected type without parameters also accepts the same type with any.
bool content_type_matches(const char *expected, const char *actual) {
  if (KORVANE_strcasecmp(expected, actual) == 0) return true;
  if (std::strchr(expected, ';') != nullptr) return false;
  const char *semi = std::strchr(actual, ';');
  const size_t n = std::strlen(expected);
  return semi != nullptr && static_cast<size_t>(semi - actual) == n && KORVANE_strncasecmp(expected, actual, n) == 0;
}

// What one header field means; false ends the exchange (a Location found
// while redirected included).
bool take_field(KRVN_HTTP_REQ_CTX *rctx, const char *key, char *value) {
  if (rctx->state == kRedirect && KORVANE_strcasecmp(key, "Location") == 0) {
    rctx->redirection_url = value;
    return false;
  }
  if (rctx->state == kHeaders && rctx->expected_ct != nullptr && KORVANE_strcasecmp(key, "Content-Type") == 0) {
    if (!content_type_matches(rctx->expected_ct, value)) {
      ERR_raise_data(ERR_LIB_HTTP, HTTP_R_UNEXPECTED_CONTENT_TYPE, "expected=%s, actual=%s", rctx->expected_ct, value);
      return false;
    }
    rctx->found_expected_ct = 1;
  }
  if (KORVANE_strcasecmp(key, "Connection") == 0) {
    if (KORVANE_strcasecmp(value, "keep-alive") == 0)
      rctx->found_keep_alive = 1;
    else if (KORVANE_strcasecmp(value, "close") == 0)
      rctx->found_keep_alive = 0;
  } else if (KORVANE_strcasecmp(key, "Content-Length") == 0) {
    unsigned long len = 0;
    if (KORVANE_strtoul(value, nullptr, 10, &len) == 0) {
      ERR_raise_data(ERR_LIB_HTTP, HTTP_R_ERROR_PARSING_CONTENT_LENGTH, "input=%s", value);
      return false;
    }
    if (!check_set_resp_len(rctx, len)) return false;
  }
  return true;
}

// Splits "name: value" in place; false for a line without a colon or
// without a line end.
bool split_field(char *line, char **value) {
  char *colon = std::strchr(line, ':');
  if (colon == nullptr) return false;
  *colon = '\0';
  char *v = colon + 1;
  while (krvn::http::is_space(*v)) ++v;
  char *end = std::strchr(v, '\r');
  if (end == nullptr) end = std::strchr(v, '\n');
  if (end == nullptr) return false;
  *end = '\0';
  *value = v;
  return true;
}

bool is_blank_line(const char *line) {
  while (*line == '\r' || *line == '\n') ++line;
  return *line == '\0';
}

enum class Step { kReadMore, kDone, kFailed, kNext };

// The end of the response header: what was found decides the rest.
Step end_of_header(KRVN_HTTP_REQ_CTX *rctx) {
  if (rctx->keep_alive != 0 && rctx->found_keep_alive == 0) {
    const bool required = rctx->keep_alive == 2;
    rctx->keep_alive = 0;
    if (required) {
      ERR_raise(ERR_LIB_HTTP, HTTP_R_SERVER_CANCELED_CONNECTION);
      return Step::kFailed;
    }
  }
  if (rctx->state == kHeadersError) return Step::kFailed;
  if (rctx->expected_ct != nullptr && rctx->found_expected_ct == 0) {
    ERR_raise_data(ERR_LIB_HTTP, HTTP_R_MISSING_CONTENT_TYPE, "expected=%s", rctx->expected_ct);
    return Step::kFailed;
  }
  if (rctx->state == kRedirect) {
    ERR_raise(ERR_LIB_HTTP, HTTP_R_MISSING_REDIRECT_LOCATION);
    return Step::kFailed;
  }
  if (rctx->expect_asn1 == 0) {
    rctx->state = kStream;
    return Step::kDone;
  }
  rctx->state = kAsn1Header;
  rctx->resp_hdr_lines = 0;
  return Step::kNext;
}

// One header line from the memory stream.
Step header_line(KRVN_HTTP_REQ_CTX *rctx) {
  char *data = nullptr;
  const long held = BIO_get_mem_data(rctx->mem, &data);
  if (held <= 0 || std::memchr(data, '\n', static_cast<size_t>(held)) == nullptr) {
    if (held >= rctx->buf_size) return Step::kFailed;
    return Step::kReadMore;
  }
  char *line = rctx->buf;
  const int n = BIO_gets(rctx->mem, line, rctx->buf_size);
  if (n <= 0) return BIO_should_retry(rctx->mem) ? Step::kReadMore : Step::kFailed;
  ++rctx->resp_hdr_lines;
  if (rctx->max_hdr_lines != 0 && rctx->resp_hdr_lines > rctx->max_hdr_lines) {
    ERR_raise(ERR_LIB_HTTP, HTTP_R_RESPONSE_TOO_MANY_HDRLINES);
    return Step::kFailed;
  }
  if (n >= rctx->buf_size - 1) {
    ERR_raise(ERR_LIB_HTTP, HTTP_R_RESPONSE_LINE_TOO_LONG);
    return Step::kFailed;
  }

  if (rctx->state == kFirstLine) {
    switch (parse_line1(line, &rctx->found_keep_alive)) {
      case 200:
        rctx->state = kHeaders;
        break;
      case 301:
      case 302:
        if (rctx->method_POST == 0) {
          rctx->state = kRedirect;
          break;
        }
        ERR_raise(ERR_LIB_HTTP, HTTP_R_REDIRECTION_NOT_ENABLED);
        rctx->state = kHeadersError;
        break;
      default:
        rctx->state = kHeadersError;
        break;
    }
    return Step::kNext;
  }
  if (is_blank_line(line)) return end_of_header(rctx);
  char *value = nullptr;
  if (split_field(line, &value) && !take_field(rctx, line, value))
    return rctx->redirection_url != nullptr ? Step::kDone : Step::kFailed;
  return Step::kNext;
}

// The DER header of the body gives the length to wait for.
Step asn1_header(KRVN_HTTP_REQ_CTX *rctx) {
  const unsigned char *p = nullptr;
  const long held = BIO_get_mem_data(rctx->mem, &p);
  if (held < 2) return Step::kReadMore;
  if (p[0] != 0x30) {
    ERR_raise(ERR_LIB_HTTP, HTTP_R_MISSING_ASN1_ENCODING);
    return Step::kFailed;
  }
  uint64_t len = p[1];
  if ((p[1] & 0x80) != 0) {
    const int count = p[1] & 0x7F;
    if (count < 1 || count > 4) {
      ERR_raise(ERR_LIB_HTTP, HTTP_R_ERROR_PARSING_ASN1_LENGTH);
      return Step::kFailed;
    }
    // Only the length bytes are needed, so a short body is not kept waiting.
    if (held < 2 + count) return Step::kReadMore;
    len = 0;
    for (int i = 0; i < count; ++i) len = (len << 8) | p[2 + i];
    len += static_cast<uint64_t>(count);
  }
  len += 2;
  if (len > SIZE_MAX) {
    ERR_raise(ERR_LIB_HTTP, HTTP_R_ERROR_PARSING_ASN1_LENGTH);
    return Step::kFailed;
  }
  if (!check_set_resp_len(rctx, static_cast<size_t>(len))) return Step::kFailed;
  rctx->state = kAsn1Content;
  return Step::kNext;
}

// Reads what the state wants into the memory stream: 1 done, 0 failed, -1 retry.
int read_more(KRVN_HTTP_REQ_CTX *rctx) {
  int n;
  if (rctx->expect_asn1 != 0) {
    n = BIO_read(rctx->rbio, rctx->buf, rctx->buf_size);
  } else {
    ERR_set_mark();
    n = BIO_gets(rctx->rbio, rctx->buf, rctx->buf_size);
    if (n == -2) {
      ERR_pop_to_mark();
      n = BIO_get_line(rctx->rbio, rctx->buf, rctx->buf_size);
    } else {
      ERR_clear_last_mark();
    }
  }
  if (n <= 0) {
    if (BIO_should_retry(rctx->rbio)) return -1;
    ERR_raise(ERR_LIB_HTTP, HTTP_R_FAILED_READING_DATA);
    return 0;
  }
  return BIO_write(rctx->mem, rctx->buf, n) == n ? 1 : 0;
}

// Sends what remains, then the body in chunks; 1 when all is sent.
int send_request(KRVN_HTTP_REQ_CTX *rctx) {
  for (;;) {
    while (rctx->len_to_send > 0) {
      size_t written = 0;
      if (BIO_write_ex(rctx->wbio, rctx->pos, static_cast<size_t>(rctx->len_to_send), &written) == 0) {
        if (BIO_should_retry(rctx->wbio)) return -1;
        rctx->state = kError;
        return 0;
      }
      if (rctx->state == kWriteHdr1) rctx->state = kWriteHdr;
      rctx->pos += written;
      rctx->len_to_send -= static_cast<long>(written);
    }
    if (rctx->state == kWriteHdr) {
      BIO_reset(rctx->mem);
      rctx->state = kWriteReq;
    }
    if (rctx->req == nullptr || BIO_eof(rctx->req) != 0) return 1;
    const int n = BIO_read(rctx->req, rctx->buf, rctx->buf_size);
    if (n <= 0) {
      if (BIO_should_retry(rctx->req)) return -1;
      ERR_raise(ERR_LIB_HTTP, HTTP_R_FAILED_READING_DATA);
      return 0;
    }
    rctx->pos = reinterpret_cast<unsigned char *>(rctx->buf);
    rctx->len_to_send = n;
  }
}

int fail(KRVN_HTTP_REQ_CTX *rctx) {
  rctx->state = kError;
  return 0;
}

}  // namespace

time_t krvn::http::now() { return static_cast<time_t>(rt_time(nullptr)); }

extern "C" {

KRVN_HTTP_REQ_CTX *KRVN_HTTP_REQ_CTX_new(BIO *wbio, BIO *rbio, int buf_size) {
  KRVN_RAISE_RETURN_IF(wbio == nullptr || rbio == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  auto *rctx = static_cast<KRVN_HTTP_REQ_CTX *>(KRVN_zalloc(sizeof(KRVN_HTTP_REQ_CTX)));
  if (rctx == nullptr) return nullptr;
  rctx->state = kError;
  rctx->buf_size = buf_size > 0 ? buf_size : kDefaultBufSize;
  rctx->buf = static_cast<char *>(KRVN_malloc(static_cast<size_t>(rctx->buf_size)));
  if (rctx->buf == nullptr) {
    KRVN_free(rctx);
    return nullptr;
  }
  rctx->wbio = wbio;
  rctx->rbio = rbio;
  rctx->max_hdr_lines = kDefaultMaxHdrLines;
  rctx->max_resp_len = kDefaultMaxRespLen;
  return rctx;
}

void KRVN_HTTP_REQ_CTX_free(KRVN_HTTP_REQ_CTX *rctx) {
  if (rctx == nullptr) return;
  if (rctx->free_wbio != 0) BIO_free_all(rctx->wbio);
  BIO_free(rctx->mem);
  BIO_free(rctx->req);
  KRVN_free(rctx->buf);
  KRVN_free(rctx->proxy);
  KRVN_free(rctx->server);
  KRVN_free(rctx->port);
  KRVN_free(rctx->expected_ct);
  KRVN_free(rctx);
}

BIO *KRVN_HTTP_REQ_CTX_get0_mem_bio(const KRVN_HTTP_REQ_CTX *rctx) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return rctx->mem;
}

size_t KRVN_HTTP_REQ_CTX_get_resp_len(const KRVN_HTTP_REQ_CTX *rctx) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  return rctx->resp_len;
}

void KRVN_HTTP_REQ_CTX_set_max_response_length(KRVN_HTTP_REQ_CTX *rctx, unsigned long len) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, );
  rctx->max_resp_len = len != 0 ? static_cast<size_t>(len) : kDefaultMaxRespLen;
}

void KRVN_HTTP_REQ_CTX_set_max_response_hdr_lines(KRVN_HTTP_REQ_CTX *rctx, size_t count) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, );
  rctx->max_hdr_lines = count;
}

int KRVN_HTTP_REQ_CTX_set_request_line(KRVN_HTTP_REQ_CTX *rctx, int method_POST, const char *server,
                                       const char *port, const char *path) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(splits_line(server) || splits_line(port) || splits_line(path), ERR_LIB_HTTP,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  BIO_free(rctx->mem);
  if ((rctx->mem = BIO_new(BIO_s_mem())) == nullptr) return 0;
  rctx->method_POST = method_POST != 0 ? 1 : 0;
  BIO *mem = rctx->mem;
  if (BIO_printf(mem, "%s ", rctx->method_POST != 0 ? "POST" : "GET") <= 0) return 0;
  if (server != nullptr) {
    if (BIO_printf(mem, "http://%s", server) <= 0) return 0;
    if (port != nullptr && BIO_printf(mem, ":%s", port) <= 0) return 0;
  }
  if (path == nullptr) {
    path = "/";
  } else if (std::strncmp(path, "http://", 7) == 0) {
    KRVN_RAISE_RETURN_IF(server != nullptr, ERR_LIB_HTTP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  } else if (path[0] != '/' && BIO_puts(mem, "/") <= 0) {
    return 0;
  }
  if (BIO_printf(mem, "%s HTTP/1.0\r\n", path) <= 0) return 0;
  rctx->resp_len = 0;
  rctx->len_to_send = 0;
  rctx->resp_hdr_lines = 0;
  rctx->found_keep_alive = 0;
  rctx->found_expected_ct = 0;
  rctx->redirection_url = nullptr;
  rctx->state = kAddHeaders;
  return 1;
}

int KRVN_HTTP_REQ_CTX_add1_header(KRVN_HTTP_REQ_CTX *rctx, const char *name, const char *value) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr || name == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(rctx->mem == nullptr, ERR_LIB_HTTP, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  KRVN_RAISE_RETURN_IF(splits_line(name) || splits_line(value), ERR_LIB_HTTP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if (BIO_puts(rctx->mem, name) <= 0) return 0;
  if (value != nullptr && (BIO_write(rctx->mem, ": ", 2) != 2 || BIO_puts(rctx->mem, value) < 0)) return 0;
  return BIO_write(rctx->mem, "\r\n", 2) == 2 ? 1 : 0;
}

int KRVN_HTTP_REQ_CTX_set_expected(KRVN_HTTP_REQ_CTX *rctx, const char *content_type, int asn1, int timeout,
                                   int keep_alive) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(keep_alive != 0 && rctx->state != kError && rctx->state != kAddHeaders, ERR_LIB_HTTP,
                       ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  KRVN_free(rctx->expected_ct);
  rctx->expected_ct = nullptr;
  if (content_type != nullptr && (rctx->expected_ct = KRVN_strdup(content_type)) == nullptr) return 0;
  rctx->expect_asn1 = asn1;
  if (timeout >= 0)
    rctx->max_time = krvn::http::deadline_after(timeout);
  else
    rctx->max_time = rctx->max_total_time;
  rctx->keep_alive = keep_alive;
  return 1;
}

int krvn_http_req_ctx_set1_content(KRVN_HTTP_REQ_CTX *rctx, const char *content_type, BIO *req) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(content_type != nullptr && req == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (rctx->keep_alive != 0 && KRVN_HTTP_REQ_CTX_add1_header(rctx, "Connection", "keep-alive") == 0) return 0;
  BIO_free(rctx->req);
  rctx->req = nullptr;
  if (req == nullptr) return 1;
  KRVN_RAISE_RETURN_IF(rctx->method_POST == 0, ERR_LIB_HTTP, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  if (content_type == nullptr) {
    rctx->text = 1;
  } else {
    rctx->text = KORVANE_strncasecmp(content_type, "text/", 5) == 0 ? 1 : 0;
    if (BIO_printf(rctx->mem, "Content-Type: %s\r\n", content_type) <= 0) return 0;
  }
  // A file's length is not what remains to be read of it.
  if (BIO_method_type(req) != BIO_TYPE_FILE) {
    const long len = BIO_ctrl(req, BIO_CTRL_INFO, 0, nullptr);
    if (len > 0 && BIO_printf(rctx->mem, "Content-Length: %ld\r\n", len) <= 0) return 0;
  }
  if (BIO_up_ref(req) == 0) return 0;
  rctx->req = req;
  return 1;
}

int KRVN_HTTP_REQ_CTX_set1_req(KRVN_HTTP_REQ_CTX *rctx, const char *content_type, const ASN1_ITEM *it,
                               const ASN1_VALUE *req) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  BIO *body = nullptr;
  if (req != nullptr && (body = ASN1_item_i2d_mem_bio(it, req)) == nullptr) return 0;
  const int rv = krvn_http_req_ctx_set1_content(rctx, content_type, body);
  BIO_free(body);
  return rv;
}

int KRVN_HTTP_REQ_CTX_nbio(KRVN_HTTP_REQ_CTX *rctx) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(rctx->mem == nullptr || rctx->wbio == nullptr || rctx->rbio == nullptr, ERR_LIB_HTTP,
                       ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  rctx->redirection_url = nullptr;
  bool read = (rctx->state & kNoRead) == 0;
  for (;;) {
    if (read) {
      const int rv = read_more(rctx);
      if (rv <= 0) return rv;
    }
    read = true;
    Step step = Step::kNext;
    switch (rctx->state) {
      case kError:
        return 0;
      case kAddHeaders:
        if (BIO_write(rctx->mem, "\r\n", 2) != 2) return fail(rctx);
        rctx->state = kWriteInit;
        [[fallthrough]];
      case kWriteInit:
        rctx->len_to_send = BIO_get_mem_data(rctx->mem, &rctx->pos);
        rctx->state = kWriteHdr1;
        [[fallthrough]];
      case kWriteHdr1:
      case kWriteHdr:
      case kWriteReq: {
        const int rv = send_request(rctx);
        if (rv <= 0) return rv;
        rctx->state = kFlush;
      }
        [[fallthrough]];
      case kFlush:
        if (BIO_flush(rctx->wbio) > 0) {
          rctx->state = kFirstLine;
          continue;
        }
        if (BIO_should_retry(rctx->wbio)) return -1;
        return fail(rctx);
      case kFirstLine:
      case kHeaders:
      case kHeadersError:
      case kRedirect:
        do {
          step = header_line(rctx);
        } while (step == Step::kNext && rctx->state <= kRedirect);
        break;
      case kAsn1Header:
        step = asn1_header(rctx);
        break;
      case kStream:
        return 1;
      default:
        break;
    }
    if (step == Step::kFailed) {
      if (rctx->redirection_url == nullptr) rctx->state = kError;
      return 0;
    }
    if (step == Step::kDone) return rctx->redirection_url != nullptr ? 0 : 1;
    if (step == Step::kReadMore) continue;
    if (rctx->state == kAsn1Header) {
      read = false;
      continue;
    }
    if (rctx->state == kAsn1Content || rctx->state == kAsn1Done) {
      if (static_cast<size_t>(BIO_get_mem_data(rctx->mem, nullptr)) >= rctx->resp_len) {
        rctx->state = kAsn1Done;
        return 1;
      }
    }
  }
}

int KRVN_HTTP_REQ_CTX_nbio_d2i(KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval, const ASN1_ITEM *it) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr || pval == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  const int rv = KRVN_HTTP_REQ_CTX_nbio(rctx);
  if (rv != 1) return rv;
  const unsigned char *p = nullptr;
  const long len = BIO_get_mem_data(rctx->mem, &p);
  return ASN1_item_d2i(pval, &p, len, it) != nullptr ? 1 : 0;
}

BIO *KRVN_HTTP_REQ_CTX_exchange(KRVN_HTTP_REQ_CTX *rctx) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  int rv;
  while ((rv = KRVN_HTTP_REQ_CTX_nbio(rctx)) == -1)
    if (BIO_wait(rctx->rbio, rctx->max_time, krvn::http::kNapMs) <= 0) return nullptr;
  if (rv == 0) {
    if (rctx->redirection_url == nullptr)
      ERR_raise(ERR_LIB_HTTP, rctx->len_to_send > 0 ? HTTP_R_ERROR_SENDING : HTTP_R_ERROR_RECEIVING);
    return nullptr;
  }
  return rctx->state == kStream ? rctx->rbio : rctx->mem;
}

}  // extern "C"
