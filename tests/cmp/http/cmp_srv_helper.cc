// The server side of the HTTP tests: the small CA of tests/cmp/srv_fixture.h
// behind KRVN_CMP_SRV_process_request, fed by cmp_http_server.py over its
// standard input and output. Each request is a 4-byte big-endian length and
// the DER message; each answer the same, length 0 when there is none.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/cmp/srv_fixture.h"

namespace {

bool read_exact(unsigned char *buf, size_t n) { return std::fread(buf, 1, n, stdin) == n; }

void write_framed(const unsigned char *der, size_t n) {
  const unsigned char len[4] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                                static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
  std::fwrite(len, 1, 4, stdout);
  if (n > 0) std::fwrite(der, 1, n, stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
  using namespace qtest::cmp;
  Ca ca;
  Srv srv = new_server(&ca);
  unsigned char len[4];
  while (read_exact(len, 4)) {
    const size_t n = (size_t{len[0]} << 24) | (size_t{len[1]} << 16) | (size_t{len[2]} << 8) | len[3];
    std::vector<unsigned char> der(n);
    if (n > 0 && !read_exact(der.data(), n)) return 1;
    const unsigned char *p = der.data();
    Msg req(d2i_KRVN_CMP_MSG(nullptr, &p, static_cast<long>(n)));
    Msg rsp(req ? KRVN_CMP_SRV_process_request(srv.get(), req.get()) : nullptr);
    unsigned char *out = nullptr;
    const int out_len = rsp ? i2d_KRVN_CMP_MSG(rsp.get(), &out) : 0;
    write_framed(out, out_len > 0 ? static_cast<size_t>(out_len) : 0);
    KRVN_free(out);
    ERR_clear_error();
  }
  return 0;
}
