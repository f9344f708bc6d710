// The HTTP client's own work, without a network: URLs split per second,
// and whole request exchanges over memory streams (a POST with a 256-byte
// body, a response header of five lines and a 1 KiB DER body, read and
// measured) per second. No independent library offers this client's
// functions, so the figures stand alone.
#include <benchmark/benchmark.h>

#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/http.h"

namespace {

void parse_url(benchmark::State &state) {
  for (auto _ : state) {
    char *host = nullptr, *port = nullptr, *path = nullptr;
    int ssl = 0;
    KRVN_HTTP_parse_url("https://user@ocsp.example.test:8443/a/b?c=d#e", &ssl, nullptr, &host, &port, nullptr,
                        &path, nullptr, nullptr);
    benchmark::DoNotOptimize(host);
    KRVN_free(host);
    KRVN_free(port);
    KRVN_free(path);
  }
  state.SetItemsProcessed(state.iterations());
}

void exchange(benchmark::State &state) {
  std::string body = "\x30\x82\x03\xfc";
  body += std::string(1020, 'x');
  const std::string response = "HTTP/1.1 200 OK\r\nServer: bench\r\nContent-Type: application/ocsp-response\r\n"
                               "Content-Length: 1024\r\nConnection: close\r\n\r\n" + body;
  const std::string req(256, 'r');
  for (auto _ : state) {
    BIO *w = BIO_new(BIO_s_mem());
    BIO *r = BIO_new_mem_buf(response.data(), static_cast<int>(response.size()));
    BIO *reqbio = BIO_new_mem_buf(req.data(), static_cast<int>(req.size()));
    KRVN_HTTP_REQ_CTX *rctx = KRVN_HTTP_REQ_CTX_new(w, r, 0);
    KRVN_HTTP_set1_request(rctx, "/ocsp", nullptr, "application/ocsp-request", reqbio, "application/ocsp-response",
                           1, 0, 0, 0);
    BIO *resp = KRVN_HTTP_REQ_CTX_exchange(rctx);
    benchmark::DoNotOptimize(resp);
    KRVN_HTTP_REQ_CTX_free(rctx);
    BIO_free(reqbio);
    BIO_free(r);
    BIO_free(w);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(parse_url);
BENCHMARK(exchange);

}  // namespace
