// Fuzz target of time stamps. The first byte chooses what the rest is: a
// request (0), which is printed, written again (it must read back to the
// same encoding) and answered by TS_RESP_create_response of a fixed
// authority (the P-256 authority of tests/vectors/ts, SHA-256 and SHA-1
// imprints, a fixed time and serial), whose answer is printed and verified
// against the request; a response (1), printed and verified with
// TS_RESP_verify_response against the independent authority's request of
// tests/vectors/ts/verify_responses.txt under the fixture root; or a token
// (2, a PKCS#7 signed message), verified with TS_RESP_verify_token the
// same way. Bit 2 of the byte adds the signature check to what the
// request asks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/ts.h"

namespace {

// 2027-06-01, inside the fixtures' validity.
constexpr long kNow = 1811808000;

// The request of verify_responses.txt, which its responses answer.
constexpr char kRequestHex[] =
    "30450201013031300d060960864801650304020105000420861dfa60b978fd715946fe721931fa352254276d958aadfb21962372"
    "4fea410a06042a0304010204012345670101ff";

ASN1_INTEGER *fixed_serial(TS_RESP_CTX *, void *) {
  ASN1_INTEGER *serial = ASN1_INTEGER_new();
  if (serial != nullptr && ASN1_INTEGER_set(serial, 4096) != 1) {
    ASN1_INTEGER_free(serial);
    return nullptr;
  }
  return serial;
}

int fixed_time(TS_RESP_CTX *, void *, long *sec, long *usec) {
  *sec = kNow;
  *usec = 250000;
  return 1;
}

struct Fixed {
  X509 *root, *tsa;
  EVP_PKEY *tsa_key;
  TS_REQ *request;
};

const Fixed &fixed() {
  static const Fixed f = [] {
    Fixed made{qfuzz::vector_der_cert("ts/root.der"), qfuzz::vector_der_cert("ts/tsa_ec.der"),
               qfuzz::vector_der_key("ts/tsa_ec_key.der"), nullptr};
    long len = 0;
    unsigned char *der = KORVANE_hexstr2buf(kRequestHex, &len);
    const unsigned char *p = der;
    made.request = der != nullptr ? d2i_TS_REQ(nullptr, &p, len) : nullptr;
    KRVN_free(der);
    if (made.request == nullptr) std::abort();
    return made;
  }();
  return f;
}

X509_STORE *new_store() {
  X509_STORE *store = X509_STORE_new();
  if (store != nullptr) X509_STORE_add_cert(store, fixed().root);
  return store;
}

// A verification context for what req asked, under the fixture root.
TS_VERIFY_CTX *verify_ctx(TS_REQ *req, bool signature) {
  TS_VERIFY_CTX *ctx = TS_REQ_to_TS_VERIFY_CTX(req, nullptr);
  if (ctx == nullptr) return nullptr;
  if (signature) TS_VERIFY_CTX_add_flags(ctx, TS_VFY_SIGNATURE);
  TS_VERIFY_CTX_set0_store(ctx, new_store());
  return ctx;
}

void print_response(TS_RESP *resp) {
  BIO *out = qfuzz::sink();
  TS_RESP_print_bio(out, resp);
  if (TS_TST_INFO *info = TS_RESP_get_tst_info(resp); info != nullptr) TS_TST_INFO_print_bio(out, info);
  BIO_free(out);
}

TS_RESP_CTX *authority() {
  TS_RESP_CTX *ctx = TS_RESP_CTX_new();
  ASN1_OBJECT *policy = OBJ_txt2obj("1.2.3.4.1", 1);
  const bool ok = ctx != nullptr && policy != nullptr && TS_RESP_CTX_set_signer_cert(ctx, fixed().tsa) == 1 &&
                  TS_RESP_CTX_set_signer_key(ctx, fixed().tsa_key) == 1 &&
                  TS_RESP_CTX_set_def_policy(ctx, policy) == 1 && TS_RESP_CTX_add_md(ctx, EVP_sha256()) == 1 &&
                  TS_RESP_CTX_add_md(ctx, EVP_sha1()) == 1 && TS_RESP_CTX_set_accuracy(ctx, 1, 500, 0) == 1 &&
                  TS_RESP_CTX_set_serial_cb(ctx, fixed_serial, nullptr) == 1 &&
                  TS_RESP_CTX_set_time_cb(ctx, fixed_time, nullptr) == 1;
  ASN1_OBJECT_free(policy);
  if (!ok) {
    TS_RESP_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

void request(const uint8_t *data, size_t size, bool signature) {
  const unsigned char *p = data;
  TS_REQ *req = d2i_TS_REQ(nullptr, &p, static_cast<long>(size));
  if (req == nullptr) return;
  BIO *out = qfuzz::sink();
  TS_REQ_print_bio(out, req);
  BIO_free(out);
  unsigned char *der = nullptr;
  const int len = i2d_TS_REQ(req, &der);
  if (len > 0) {
    const unsigned char *q = der;
    TS_REQ *again = d2i_TS_REQ(nullptr, &q, len);
    unsigned char *der2 = nullptr;
    if (again == nullptr || i2d_TS_REQ(again, &der2) != len || std::memcmp(der, der2, static_cast<size_t>(len)) != 0)
      std::abort();
    KRVN_free(der2);
    TS_REQ_free(again);
  }
  KRVN_free(der);
  TS_RESP_CTX *ctx = authority();
  BIO *in = qfuzz::mem_in(data, size);
  TS_RESP *resp = ctx != nullptr && in != nullptr ? TS_RESP_create_response(ctx, in) : nullptr;
  if (resp != nullptr) {
    print_response(resp);
    if (TS_VERIFY_CTX *vctx = verify_ctx(req, signature); vctx != nullptr) {
      TS_RESP_verify_response(vctx, resp);
      TS_VERIFY_CTX_free(vctx);
    }
    TS_RESP_free(resp);
  }
  BIO_free(in);
  TS_RESP_CTX_free(ctx);
  TS_REQ_free(req);
}

void response(const uint8_t *data, size_t size, bool signature) {
  const unsigned char *p = data;
  TS_RESP *resp = d2i_TS_RESP(nullptr, &p, static_cast<long>(size));
  if (resp == nullptr) return;
  print_response(resp);
  if (TS_VERIFY_CTX *vctx = verify_ctx(fixed().request, signature); vctx != nullptr) {
    TS_RESP_verify_response(vctx, resp);
    TS_VERIFY_CTX_free(vctx);
  }
  TS_RESP_free(resp);
}

void token(const uint8_t *data, size_t size, bool signature) {
  const unsigned char *p = data;
  PKCS7 *tok = d2i_PKCS7(nullptr, &p, static_cast<long>(size));
  if (tok == nullptr) return;
  if (TS_VERIFY_CTX *vctx = verify_ctx(fixed().request, signature); vctx != nullptr) {
    TS_RESP_verify_token(vctx, tok);
    TS_VERIFY_CTX_free(vctx);
  }
  PKCS7_free(tok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  fixed();
  const bool signature = (data[0] & 4) != 0;
  switch (data[0] & 3) {
    case 0:
      request(data + 1, size - 1, signature);
      break;
    case 1:
      response(data + 1, size - 1, signature);
      break;
    default:
      token(data + 1, size - 1, signature);
      break;
  }
  qfuzz::settle();
  return 0;
}
