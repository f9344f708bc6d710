// OCSP extensions: the nine list operations of requests, request entries,
// basic responses and single responses; nonces added, compared and copied;
// and the values of the status-specific extensions built from text.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/ocsp.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

// The nine operations of a record whose extension list is reached as
// `list(a)`.
#define KRVN_OCSP_EXT_FUNCS(X, list)                                                                 \
  extern "C" int X##_get_ext_count(X *a) { return X509v3_count_exts(list(a)); }                      \
  extern "C" int X##_get_ext_by_NID(X *a, int nid, int lastpos) {                                    \
    return X509v3_find_ext_by_nid(list(a), nid, lastpos);                                            \
  }                                                                                                  \
  extern "C" int X##_get_ext_by_OBJ(X *a, const ASN1_OBJECT *obj, int lastpos) {                     \
    return X509v3_find_ext_by_object(list(a), obj, lastpos);                                         \
  }                                                                                                  \
  extern "C" int X##_get_ext_by_critical(X *a, int crit, int lastpos) {                              \
    return X509v3_find_ext_by_critical(list(a), crit, lastpos);                                      \
  }                                                                                                  \
  extern "C" X509_EXTENSION *X##_get_ext(X *a, int loc) { return X509v3_ext_at(list(a), loc); }      \
  extern "C" X509_EXTENSION *X##_delete_ext(X *a, int loc) { return X509v3_remove_ext_at(list(a), loc); } \
  extern "C" void *X##_get1_ext_d2i(X *a, int nid, int *crit, int *idx) {                            \
    return X509V3_get_ext_decoded(list(a), nid, crit, idx);                                          \
  }                                                                                                  \
  extern "C" int X##_add1_ext_i2d(X *a, int nid, void *value, int crit, unsigned long flags) {       \
    return X509V3_add1_i2d(&list(a), nid, value, crit, flags);                                       \
  }                                                                                                  \
  extern "C" int X##_add_ext(X *a, X509_EXTENSION *ex, int loc) {                                    \
    return X509v3_add_ext(&list(a), ex, loc) != nullptr ? 1 : 0;                                     \
  }

namespace {

// These numbers select the type when an extension is looked up or encoded, so each has to be
// paired with a value of the matching structure.
constexpr int kNidNonce = 366;
constexpr int kNidCrlId = 367;
constexpr int kNidAcceptableResponses = 368;
constexpr int kNidArchiveCutoff = 370;
constexpr int kNidServiceLocator = 371;
// Not an extension type like those above: it names the access method inside a service locator.
constexpr int kNidAdOcsp = 178;
constexpr int kDefaultNonceLength = 16;

// The four accessors return a reference to the list pointer itself, not a copy. The adding
// operations take its address, so a list created for a record that had none ends up stored in the
// record.
KORVANE_STACK_OF(X509_EXTENSION) *&request_exts(OCSP_REQUEST *a) { return a->tbsRequest.requestExtensions; }
KORVANE_STACK_OF(X509_EXTENSION) *&onereq_exts(OCSP_ONEREQ *a) { return a->singleRequestExtensions; }
KORVANE_STACK_OF(X509_EXTENSION) *&basic_exts(OCSP_BASICRESP *a) { return a->tbsResponseData.responseExtensions; }
KORVANE_STACK_OF(X509_EXTENSION) *&single_exts(OCSP_SINGLERESP *a) { return a->singleExtensions; }

// The nonce's value is the DER of an OCTET STRING of the nonce bytes, kept
// as raw bytes by its extension method; random bytes when none are given.
// Given bytes are taken at their given length only: the default length
// belongs to random nonces, and applying it to a caller's buffer would read
// past what the caller said it holds.
int ocsp_add1_nonce(KORVANE_STACK_OF(X509_EXTENSION) **exts, const unsigned char *val, int len) {
  KRVN_RAISE_RETURN_IF(val != nullptr && len <= 0, ERR_LIB_OCSP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // Only random nonces get here with a length of 0 or less, since given bytes were checked above.
  // A null val with a positive len asks for that many random bytes.
  if (len <= 0) len = kDefaultNonceLength;
  // Size of header plus content: the default 16 bytes need 18, stored as 04 10 and then the nonce.
  const int size = ASN1_object_size(0, len, V_ASN1_OCTET_STRING);
  if (size < 0) return 0;
  krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> value(ASN1_OCTET_STRING_new());
  unsigned char *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(size)));
  // Either allocation may have failed. The buffer does not belong to the string yet, so it is
  // freed by hand here, while value cleans up after itself.
  if (!value || buf == nullptr) {
    KRVN_free(buf);
    return 0;
  }
  // The string takes the buffer, so every path below frees it with the
  // string.
  ASN1_STRING_set0(value.get(), buf, size);
  // ASN1_put_object moves p past the header, to where the nonce bytes go; buf stays at the start
  // as the string's data.
  unsigned char *p = buf;
  ASN1_put_object(&p, 0, len, V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL);
  if (val != nullptr)
    std::memcpy(p, val, static_cast<size_t>(len));
  else if (RAND_bytes(p, len) <= 0)
    return 0;
  // The replace flag keeps a second call from leaving two nonces in the list: an existing one is
  // exchanged. The extension is marked non-critical.
  return X509V3_add1_i2d(exts, kNidNonce, value.get(), 0, X509V3_ADD_REPLACE) > 0 ? 1 : 0;
}

// The request's nonce extension, or null.
X509_EXTENSION *request_nonce(OCSP_REQUEST *req) {
  // The first nonce found, borrowed from the request.
  const int i = OCSP_REQUEST_get_ext_by_NID(req, kNidNonce, -1);
  return i >= 0 ? OCSP_REQUEST_get_ext(req, i) : nullptr;
}

// The extension of nid made from value, which is freed here either way.
template <class T, void (*Free)(T *)>
X509_EXTENSION *make_ext(int nid, T *value) {
  // Ownership is taken before the null test, so a builder's result can be passed in directly: a
  // failed builder gives null, and nothing is encoded. Free has to be the function that matches T.
  krvn::Owned<T, Free> owned(value);
  if (!owned) return nullptr;
  return X509V3_EXT_i2d(nid, 0, owned.get());
}

// Text that is not a well-formed GeneralizedTime gives null, and the half-made value is freed on
// the way out. On success the caller owns the result.
ASN1_GENERALIZEDTIME *time_from_text(const char *text) {
  krvn::Owned<ASN1_GENERALIZEDTIME, ASN1_GENERALIZEDTIME_free> t(ASN1_GENERALIZEDTIME_new());
  if (!t || ASN1_GENERALIZEDTIME_set_string(t.get(), text) == 0) return nullptr;
  return t.release();
}

// crlUrl, crlNum and crlTime, each only when given.
OCSP_CRLID *crlid_value(const char *url, const long *n, const char *tim) {
  krvn::Owned<OCSP_CRLID, OCSP_CRLID_free> cid(OCSP_CRLID_new());
  if (!cid) return nullptr;
  if (url != nullptr) {
    // Each field is attached to cid before it is filled, so an early return frees it together with
    // the structure. The length -1 makes ASN1_STRING_set measure the text itself.
    cid->crlUrl = ASN1_IA5STRING_new();
    if (cid->crlUrl == nullptr || ASN1_STRING_set(cid->crlUrl, url, -1) == 0) return nullptr;
  }
  if (n != nullptr) {
    cid->crlNum = ASN1_INTEGER_new();
    if (cid->crlNum == nullptr || ASN1_INTEGER_set(cid->crlNum, *n) == 0) return nullptr;
  }
  if (tim != nullptr) {
    cid->crlTime = time_from_text(tim);
    if (cid->crlTime == nullptr) return nullptr;
  }
  return cid.release();
}

// Wraps the two-argument release in the one-argument form that Owned and make_ext expect, and
// frees the elements as well as the stack.
void free_objects(KORVANE_STACK_OF(ASN1_OBJECT) *sk) { sk_ASN1_OBJECT_pop_free(sk, ASN1_OBJECT_free); }

// Names without an object identifier are left out.
KORVANE_STACK_OF(ASN1_OBJECT) *accept_value(char **oids) {
  krvn::Owned<KORVANE_STACK_OF(ASN1_OBJECT), free_objects> sk(sk_ASN1_OBJECT_new_null());
  if (!sk) return nullptr;
  // The array ends at a null pointer. A null array, or one with no known name, gives an empty
  // stack and not a failure.
  for (; oids != nullptr && *oids != nullptr; oids++) {
    const int nid = OBJ_txt2nid(*oids);
    if (nid == NID_undef) continue;
    ASN1_OBJECT *obj = OBJ_nid2obj(nid);
    // The stack owns obj only once the push has succeeded, so on failure it is released here and
    // the stack frees the earlier ones.
    if (obj == nullptr || sk_ASN1_OBJECT_push(sk.get(), obj) == 0) {
      ASN1_OBJECT_free(obj);
      return nullptr;
    }
  }
  return sk.release();
}

// One OCSP access description whose location is the URL as a URI name.
ACCESS_DESCRIPTION *ocsp_location(const char *url) {
  krvn::Owned<ACCESS_DESCRIPTION, ACCESS_DESCRIPTION_free> ad(ACCESS_DESCRIPTION_new());
  if (!ad) return nullptr;
  // The new description already holds a method object, which has to go before the pointer is
  // replaced.
  ASN1_OBJECT_free(ad->method);
  ad->method = OBJ_nid2obj(kNidAdOcsp);
  if (ad->method == nullptr) return nullptr;
  krvn::Owned<ASN1_IA5STRING, ASN1_IA5STRING_free> uri(ASN1_IA5STRING_new());
  if (!uri || ASN1_STRING_set(uri.get(), url, -1) == 0) return nullptr;
  // release() passes the string to the location at the moment it is stored; up to then an early
  // return would have freed it through uri.
  GENERAL_NAME_set0_value(ad->location, GEN_URI, uri.release());
  return ad.release();
}

// Copies the issuer, so the caller's name is not tied to the result. Everything built hangs from
// sloc, so any failure part-way frees the issuer, the list and the descriptions already pushed.
OCSP_SERVICELOC *svcloc_value(const X509_NAME *issuer, const char **urls) {
  krvn::Owned<OCSP_SERVICELOC, OCSP_SERVICELOC_free> sloc(OCSP_SERVICELOC_new());
  if (!sloc) return nullptr;
  X509_NAME_free(sloc->issuer);
  sloc->issuer = X509_NAME_dup(issuer);
  if (sloc->issuer == nullptr) return nullptr;
  // With no URLs the locator stays null, so the optional field is absent and not an empty list.
  if (urls == nullptr || *urls == nullptr) return sloc.release();
  sloc->locator = sk_ACCESS_DESCRIPTION_new_null();
  if (sloc->locator == nullptr) return nullptr;
  for (; *urls != nullptr; urls++) {
    ACCESS_DESCRIPTION *ad = ocsp_location(*urls);
    if (ad == nullptr) return nullptr;
    // Until it is pushed, the description belongs to this loop and must be freed here.
    if (sk_ACCESS_DESCRIPTION_push(sloc->locator, ad) == 0) {
      ACCESS_DESCRIPTION_free(ad);
      return nullptr;
    }
  }
  return sloc.release();
}

}  // namespace

// Each line defines the nine functions for one record type, such as OCSP_REQUEST_get_ext_count.
// They stand outside the unnamed namespace because they need external linkage, and after it
// because they call the accessors defined there.
KRVN_OCSP_EXT_FUNCS(OCSP_REQUEST, request_exts)
KRVN_OCSP_EXT_FUNCS(OCSP_ONEREQ, onereq_exts)
KRVN_OCSP_EXT_FUNCS(OCSP_BASICRESP, basic_exts)
KRVN_OCSP_EXT_FUNCS(OCSP_SINGLERESP, single_exts)

extern "C" {

// The nonce becomes part of tbsRequest, so it has to be added before OCSP_request_sign; adding it
// later would change what the signature covers.
int OCSP_request_add1_nonce(OCSP_REQUEST *req, unsigned char *val, int len) {
  return ocsp_add1_nonce(&req->tbsRequest.requestExtensions, val, len);
}

// Here too the list lies within the signed part, tbsResponseData, so the nonce goes in before the
// response is signed.
int OCSP_basic_add1_nonce(OCSP_BASICRESP *resp, unsigned char *val, int len) {
  return ocsp_add1_nonce(&resp->tbsResponseData.responseExtensions, val, len);
}

// Gives 1 for equal nonces, 0 for different ones, 2 when both are absent, 3 when only the response
// has one and -1 when only the request does. Callers must tell the values apart: a plain test for
// non-zero would also accept -1, the case where the responder left the nonce out.
int OCSP_check_nonce(OCSP_REQUEST *req, OCSP_BASICRESP *bs) {
  const int req_idx = OCSP_REQUEST_get_ext_by_NID(req, kNidNonce, -1);
  const int resp_idx = OCSP_BASICRESP_get_ext_by_NID(bs, kNidNonce, -1);
  if (req_idx < 0 && resp_idx < 0) return 2;
  if (req_idx >= 0 && resp_idx < 0) return -1;
  if (req_idx < 0) return 3;
  const X509_EXTENSION *req_ext = OCSP_REQUEST_get_ext(req, req_idx);
  const X509_EXTENSION *resp_ext = OCSP_BASICRESP_get_ext(bs, resp_idx);
  // Compares the extension values as whole byte strings, encoding included, so the same nonce
  // bytes wrapped differently count as different.
  return ASN1_OCTET_STRING_cmp(X509_EXTENSION_get0_value(req_ext), X509_EXTENSION_get0_value(resp_ext)) == 0 ? 1
                                                                                                                : 0;
}

// A request without a nonce gives 2, which is not an error; otherwise the result is 1 or 0 from
// the addition. The extension is appended at the end and does not replace a nonce the response
// already has, unlike OCSP_basic_add1_nonce.
int OCSP_copy_nonce(OCSP_BASICRESP *resp, OCSP_REQUEST *req) {
  X509_EXTENSION *ext = request_nonce(req);
  if (ext == nullptr) return 2;
  return OCSP_BASICRESP_add_ext(resp, ext, -1);
}

// n is a pointer so that a missing number can be told from the number 0. The caller owns the
// returned extension, and null means that a value was refused or an allocation failed.
X509_EXTENSION *OCSP_crlID_new(const char *url, long *n, char *tim) {
  return make_ext<OCSP_CRLID, OCSP_CRLID_free>(kNidCrlId, crlid_value(url, n, tim));
}

// Names that OBJ_txt2nid does not know are dropped without an error, so the extension may list
// fewer types than oids does.
X509_EXTENSION *OCSP_accept_responses_new(char **oids) {
  return make_ext<KORVANE_STACK_OF(ASN1_OBJECT), free_objects>(kNidAcceptableResponses, accept_value(oids));
}

X509_EXTENSION *OCSP_archive_cutoff_new(char *tim) {
  return make_ext<ASN1_GENERALIZEDTIME, ASN1_GENERALIZEDTIME_free>(kNidArchiveCutoff, time_from_text(tim));
}

// Both issuer and urls are only read; urls ends at a null pointer and may itself be null.
X509_EXTENSION *OCSP_url_svcloc_new(const X509_NAME *issuer, const char **urls) {
  return make_ext<OCSP_SERVICELOC, OCSP_SERVICELOC_free>(kNidServiceLocator, svcloc_value(issuer, urls));
}

}  // extern "C"
