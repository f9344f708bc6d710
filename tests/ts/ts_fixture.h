// What the time-stamp tests share: requests built field by field, the
// authority's fixed clock, owners, the fixture keys and certificates, and
// the newest error's reason and text.
#ifndef QUORIX_TESTS_TS_TS_FIXTURE_H
#define QUORIX_TESTS_TS_TS_FIXTURE_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "crypto/ts/ts_local.h"
#include "include/internal/ts.h"
#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509_vfy.h"
#include "tests/cms/cms_fixture.h"

namespace qtest {

// The 1 accepts dotted numbers and does no name lookup. The caller frees the object unless it
// passes it to a set0 function.
inline ASN1_OBJECT *oid(const char *text) { return OBJ_txt2obj(text, 1); }

// The key type is worked out from the encoding, so RSA and EC keys load the same way. The caller
// frees the key; a failed decoding gives null.
inline EVP_PKEY *load_key(const std::string &name) {
  const Bytes der = read_vector(name);
  const unsigned char *p = der.data();
  return d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
}

inline std::string vector_path(const std::string &name) { return std::string(QUORIX_VECTORS_DIR) + "/" + name; }

// A file that cannot be opened gives empty bytes and no test failure, so callers that need the
// content must check for it.
inline Bytes read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of the statement, so the file is complete when
// another program is started on it. Earlier content is discarded.
inline void write_file(const std::string &path, const Bytes &b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The independent encodings of structures.txt.
inline std::vector<KatCase> ts_structures() { return read_kat(vector_path("ts/structures.txt")); }

// An unknown name records a failure without stopping the test and returns empty bytes.
inline Bytes ts_structure(const std::string &name) {
  for (const auto &c : ts_structures())
    if (c["Name"] == name) return unhex(c["Der"]);
  ADD_FAILURE() << "no case " << name;
  return {};
}

// A request as a client builds it: version 1, a SHA-256 imprint, the
// given policy, nonce and certificate request.
struct RequestSpec {
  long version = 1;
  const char *digest_oid = "2.16.840.1.101.3.4.2.1";
  // Independent of digest_oid, so a test can build an imprint whose length does not suit its
  // algorithm.
  int digest_len = 32;
  // Puts an INTEGER where the algorithm parameter would be absent.
  bool integer_parameter = false;
  const char *policy = nullptr;
  // Zero means no nonce, so a request with a nonce of value 0 cannot be described here.
  long nonce = 0;
  bool cert_req = false;
  bool extension = false;
};

// The return values of the setters are not checked; the caller owns the request.
inline TS_REQ *request_of(const RequestSpec &s) {
  TS_REQ *req = TS_REQ_new();
  TS_REQ_set_version(req, s.version);
  // This is the request's own imprint, filled in place, so it is neither set back nor freed.
  TS_MSG_IMPRINT *imprint = TS_REQ_get_msg_imprint(req);
  X509_ALGOR *alg = X509_ALGOR_new();
  ASN1_OBJECT *alg_oid = oid(s.digest_oid);
  if (s.integer_parameter) {
    ASN1_INTEGER *seven = ASN1_INTEGER_new();
    ASN1_INTEGER_set(seven, 7);
    // alg now owns both the object and the integer, so freeing alg below releases all three.
    X509_ALGOR_set0(alg, alg_oid, V_ASN1_INTEGER, seven);
  } else {
    X509_ALGOR_set0(alg, alg_oid, V_ASN1_UNDEF, nullptr);
  }
  TS_MSG_IMPRINT_set_algo(imprint, alg);
  X509_ALGOR_free(alg);
  // The token tests compare the imprint with this same filling of A5 bytes, so both must change
  // together.
  std::vector<unsigned char> digest(static_cast<size_t>(s.digest_len), 0xA5);
  TS_MSG_IMPRINT_set_msg(imprint, digest.data(), s.digest_len);
  if (s.policy != nullptr) {
    ASN1_OBJECT *p = oid(s.policy);
    TS_REQ_set_policy_id(req, p);
    ASN1_OBJECT_free(p);
  }
  if (s.nonce != 0) {
    ASN1_INTEGER *n = ASN1_INTEGER_new();
    ASN1_INTEGER_set(n, s.nonce);
    TS_REQ_set_nonce(req, n);
    ASN1_INTEGER_free(n);
  }
  TS_REQ_set_cert_req(req, s.cert_req ? 1 : 0);
  if (s.extension) {
    ASN1_OCTET_STRING *v = ASN1_OCTET_STRING_new();
    // 05 00 is an encoded NULL. The length is given because the value contains a zero byte.
    ASN1_OCTET_STRING_set(v, reinterpret_cast<const unsigned char *>("\x05\x00"), 2);
    ASN1_OBJECT *ext_oid = oid("1.2.3.4.5");
    X509_EXTENSION *ext = X509_EXTENSION_create_by_OBJ(nullptr, ext_oid, 0, v);
    TS_REQ_add_ext(req, ext, -1);
    X509_EXTENSION_free(ext);
    ASN1_OBJECT_free(ext_oid);
    ASN1_OCTET_STRING_free(v);
  }
  return req;
}

inline Bytes request_der(const RequestSpec &s) {
  TS_REQ *req = request_of(s);
  const Bytes der = item_der(req, TS_REQ_it());
  TS_REQ_free(req);
  return der;
}

// 2026-12-30 12:34:56 UTC.
constexpr long kNoon = 1798634096;

// The authority's clock in these tests: the system clock needs a task's
// timer, which a test program does not start.
inline int fixed_clock(TS_RESP_CTX *, void *, long *sec, long *usec) {
  *sec = kNoon;
  *usec = 120000;
  // 120000 microseconds are 0.12 seconds, so a precision of 3 digits gives ".12" in the token's
  // time. 1 reports that the reading is valid.
  return 1;
}

struct RespFree {
  void operator()(TS_RESP *r) const { TS_RESP_free(r); }
};
using RespPtr = std::unique_ptr<TS_RESP, RespFree>;

struct ReqFree {
  void operator()(TS_REQ *r) const { TS_REQ_free(r); }
};
using ReqPtr = std::unique_ptr<TS_REQ, ReqFree>;

struct VerifyCtxFree {
  void operator()(TS_VERIFY_CTX *c) const { TS_VERIFY_CTX_free(c); }
};
using VerifyCtxPtr = std::unique_ptr<TS_VERIFY_CTX, VerifyCtxFree>;

// A failed decoding gives an empty pointer. Bytes after the response are not noticed, as the
// advanced pointer is dropped.
inline RespPtr decode_response(const Bytes &der) {
  const unsigned char *p = der.data();
  return RespPtr(d2i_TS_RESP(nullptr, &p, static_cast<long>(der.size())));
}

// A store trusting the fixture certificate of that name.
inline X509_STORE *store_of(const std::string &cert) {
  X509_STORE *store = X509_STORE_new();
  // An empty name gives a store that trusts nothing.
  if (!cert.empty()) {
    CertPtr root = load_cert(cert);
    // The store holds its own reference, so root may release its one at the end of the block.
    X509_STORE_add_cert(store, root.get());
  }
  return store;
}

// The newest error: its library, reason and added text.
struct LastError {
  int lib = 0;
  int reason = 0;
  std::string data;
};
inline LastError last_error() {
  const char *data = nullptr;
  int flags = 0;
  // Peeking leaves the error in the queue. The text belongs to that queue, so it is copied into
  // the result and survives a later clearing.
  const unsigned long e = ERR_peek_last_error_data(&data, &flags);
  LastError out;
  out.lib = ERR_GET_LIB(e);
  out.reason = ERR_GET_REASON(e);
  // Without this flag the attached data is not marked as text and is left out.
  if (data != nullptr && (flags & ERR_TXT_STRING) != 0) out.data = data;
  return out;
}

// What a printer wrote.
template <typename T>
std::string printed(int (*print)(BIO *, T *), T *value, int *result = nullptr) {
  BIO *mem = BIO_new(BIO_s_mem());
  const int r = print(mem, value);
  if (result != nullptr) *result = r;
  char *p = nullptr;
  const long n = BIO_get_mem_data(mem, &p);
  // The pointer leads into the BIO's buffer, so the text must be copied before the BIO is freed. A
  // length of zero or less gives an empty string.
  std::string out(p, static_cast<size_t>(n > 0 ? n : 0));
  BIO_free(mem);
  return out;
}

}  // namespace qtest

#endif
