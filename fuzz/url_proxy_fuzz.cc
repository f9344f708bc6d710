// Fuzz target of the URL splitters and the proxy's CONNECT reply. The
// first byte's bit 0 chooses: the rest as a URL through KRVN_parse_url,
// KRVN_HTTP_parse_url and KRVN_HTTP_adapt_proxy (a port it gives must be
// 0..65535, and a URL it refuses leaves no output); or the rest as what a
// proxy answers to KRVN_HTTP_proxy_connect, over a stream pair whose other
// end holds the reply and then ends, with proxy credentials when bit 1 is
// set.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/http.h"

namespace {

void check_url(const std::string &url) {
  char *scheme = nullptr, *user = nullptr, *host = nullptr, *port = nullptr, *path = nullptr, *query = nullptr,
       *frag = nullptr;
  int port_num = -1;
  const int ok = KRVN_parse_url(url.c_str(), &scheme, &user, &host, &port, &port_num, &path, &query, &frag);
  if (ok == 1 && (port_num < 0 || port_num > 65535 || host == nullptr || path == nullptr)) std::abort();
  if (ok != 1 && (scheme != nullptr || host != nullptr || path != nullptr || port_num != 0)) std::abort();
  for (char *s : {scheme, user, host, port, path, query, frag}) KRVN_free(s);
  int ssl = -1;
  scheme = user = host = port = path = query = frag = nullptr;
  port_num = -1;
  if (KRVN_HTTP_parse_url(url.c_str(), &ssl, &user, &host, &port, &port_num, &path, &query, &frag) == 1 &&
      (port_num < 0 || port_num > 65535 || (ssl != 0 && ssl != 1)))
    std::abort();
  for (char *s : {user, host, port, path, query, frag}) KRVN_free(s);
  KRVN_HTTP_adapt_proxy(url.c_str(), "localhost,.example.com", "www.example.com", 1);
  KRVN_HTTP_adapt_proxy("proxy.example.net:3128", url.c_str(), "www.example.com", 0);
}

void proxy_reply(const uint8_t *data, size_t size, bool credentials) {
  BIO *ours = nullptr, *proxy = nullptr;
  if (BIO_new_bio_pair(&ours, 4096, &proxy, size + 1) != 1) return;
  if (size == 0 || BIO_write(proxy, data, static_cast<int>(size)) == static_cast<int>(size)) {
    BIO_shutdown_wr(proxy);
    BIO *diag = qfuzz::sink();
    KRVN_HTTP_proxy_connect(ours, "target.test", "443", credentials ? "user" : nullptr,
                            credentials ? "secret" : nullptr, 1, diag, "fuzz");
    BIO_free(diag);
  }
  BIO_free(ours);
  BIO_free(proxy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  if ((data[0] & 1) == 0)
    check_url(std::string(reinterpret_cast<const char *>(data + 1), size - 1));
  else
    proxy_reply(data + 1, size - 1, (data[0] & 2) != 0);
  qfuzz::settle();
  return 0;
}
