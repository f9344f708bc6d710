// The request context as the request layer and the connection layer both
// see it, and the helpers they share.
#ifndef QUORIX_CRYPTO_HTTP_LOCAL_H
#define QUORIX_CRYPTO_HTTP_LOCAL_H

#include <cstddef>
#include <ctime>

#include "include/internal/ctype.h"
#include "include/korvane/http.h"

struct krvn_http_req_ctx_st {
  int state;
  char *buf;
  int buf_size;
  int free_wbio;  // the write stream chain was made by KRVN_HTTP_open
  BIO *wbio;
  BIO *rbio;
  KRVN_HTTP_bio_cb_t upd_fn;
  void *upd_arg;
  int use_ssl;
  char *proxy;
  char *server;
  char *port;
  BIO *mem;
  BIO *req;
  int method_POST;
  int text;
  char *expected_ct;
  int expect_asn1;
  unsigned char *pos;
  long len_to_send;
  size_t resp_len;
  size_t max_resp_len;
  int keep_alive;  // 0 no, 1 preferred, 2 required
  time_t max_time;
  time_t max_total_time;
  char *redirection_url;  // points into buf
  size_t max_hdr_lines;
  // What the response header showed so far: it may arrive over many calls.
  size_t resp_hdr_lines;
  int found_keep_alive;
  int found_expected_ct;
};

namespace krvn::http {

// The nap between two looks at a stream that asked for a retry.
inline constexpr unsigned int kNapMs = 100;

inline bool is_space(char c) { return krvn_ctype_check(static_cast<unsigned char>(c), CTYPE_MASK_space) != 0; }

// Seconds since 1970.
time_t now();

// The deadline `timeout` seconds from now, or 0 (none) for a time-out of 0 or less.
inline time_t deadline_after(int timeout) { return timeout > 0 ? now() + timeout : 0; }

}  // namespace krvn::http

extern "C" {
// The body and its headers (Content-Type, Content-Length, and Connection
// when keep-alive is wanted); the request then holds a reference.
int krvn_http_req_ctx_set1_content(KRVN_HTTP_REQ_CTX *rctx, const char *content_type, BIO *req);
}

#endif
