// Fuzz target of the HTTP response reader: a GET is written to a memory
// stream and the input, after its first byte, is the server's answer read
// from another; the first byte chooses what the request expects (an ASN.1
// body or any, a content type, keep-alive) and the reader's buffer size.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/http.h"

namespace {

const int kBufSizes[] = {0, 1, 16, 100};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const bool asn1 = (choice & 1) != 0;
  BIO *wbio = BIO_new(BIO_s_mem());
  BIO *rbio = qfuzz::mem_in(data + 1, size - 1);
  KRVN_HTTP_REQ_CTX *rctx =
      wbio != nullptr && rbio != nullptr ? KRVN_HTTP_REQ_CTX_new(wbio, rbio, kBufSizes[choice >> 3 & 3]) : nullptr;
  if (rctx != nullptr && KRVN_HTTP_REQ_CTX_set_request_line(rctx, 0, "example.com", "80", "/ocsp") == 1 &&
      KRVN_HTTP_REQ_CTX_set_expected(rctx, (choice & 4) != 0 ? "application/ocsp-response" : nullptr, asn1 ? 1 : 0,
                                     0, (choice & 2) != 0 ? 1 : 0) == 1) {
    KRVN_HTTP_REQ_CTX_set_max_response_length(rctx, (choice & 0x20) != 0 ? 64 : 0);
    KRVN_HTTP_REQ_CTX_set_max_response_hdr_lines(rctx, (choice & 0x40) != 0 ? 4 : 0);
    if (asn1) {
      ASN1_VALUE *val = nullptr;
      if (KRVN_HTTP_REQ_CTX_nbio_d2i(rctx, &val, ASN1_SEQUENCE_ANY_it()) == 1)
        ASN1_item_free(val, ASN1_SEQUENCE_ANY_it());
    } else {
      int rv = -1;
      for (int n = 0; n < 64 && rv == -1; n++) rv = KRVN_HTTP_REQ_CTX_nbio(rctx);
      if (rv == 1) {
        BIO *body = KRVN_HTTP_REQ_CTX_get0_mem_bio(rctx);
        char buf[256];
        while (body != nullptr && BIO_read(body, buf, sizeof buf) > 0) {
        }
      }
    }
    KRVN_HTTP_REQ_CTX_get_resp_len(rctx);
    KRVN_HTTP_is_alive(rctx);
  }
  KRVN_HTTP_REQ_CTX_free(rctx);
  BIO_free(rbio);
  BIO_free(wbio);
  qfuzz::settle();
  return 0;
}
