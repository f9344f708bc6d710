// The request's fields read and written from outside: version, subject,
// key, signature, the attribute list, and the extension-request attribute
// through which a request asks for X.509v3 extensions.
#include "include/internal/err.h"
#include "include/internal/x509_attribute.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_pubkey.h"
#include "include/internal/x509_req.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "runtime/runtime.h"

// The request functions on the attribute list: a null request is refused
// here, the list's own errors are the list functions'.
#define KRVN_REQUIRE_REQ(req, value) \
  KRVN_RAISE_RETURN_IF((req) == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, value)

namespace {

// Reads and edits a request's fields in place, and converts between its extension-request
// attribute and a list of X.509v3 extensions. The get0 functions return pointers into the request,
// so those die with it. The body has a kept encoding, and each attribute change that succeeds sets
// enc.modified so that the fields are encoded afresh. Reading extensions walks the NID list behind
// extension_nids, which is shared by all requests. Adding them works on one NID: it merges with
// what that attribute already carries and puts a single new attribute in its place.
constexpr int kNidExtReq = 172;
constexpr int kNidMsExtReq = 171;
// Order matters to X509_REQ_extensions_decoded, which tries 172 before 171. The closing 0 ends
// each walk over the list.
constexpr int kDefaultExtensionNids[] = {kNidExtReq, kNidMsExtReq, 0};

}  // namespace

KRVN_GLOBAL(static, const int *, extension_nids, kDefaultExtensionNids);

namespace {

// The extensions carried by the first attribute of nid: an empty stack
// when there is none, null (with the reason raised) when its value is not
// an encoded list of extensions.
X509_EXTENSIONS *extensions_of(const X509_REQ *req, int nid, const char *func) {
  const int idx = X509at_find_attr_by_nid(req->req_info.attributes, nid, -1);
  // A missing attribute is not an error: callers tell it from a bad one by an empty stack as
  // against null.
  if (idx < 0) return sk_X509_EXTENSION_new_null();
  X509_ATTRIBUTE *attr = sk_X509_ATTRIBUTE_value(req->req_info.attributes, idx);
  // Only the first value of the attribute's set is looked at.
  const ASN1_TYPE *ext = X509_ATTRIBUTE_get0_type(attr, 0);
  if (ext == nullptr || ext->type != V_ASN1_SEQUENCE) {
    KRVN_RAISE_FOR(func, ERR_LIB_X509, X509_R_WRONG_TYPE);
    return nullptr;
  }
  // Decoding advances the pointer it is given, so a local one is passed and the attribute's own
  // data pointer stays at the start.
  const unsigned char *p = ext->value.sequence->data;
  return d2i_X509_EXTENSIONS(nullptr, &p, ext->value.sequence->length);
}

void free_extensions(X509_EXTENSIONS *exts) { sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free); }

}  // namespace

extern "C" {

// An absent version field reads as 0, the one value X509_REQ_verify_ex accepts.
long X509_REQ_get_version(const X509_REQ *req) {
  return req->req_info.version != nullptr ? ASN1_INTEGER_get(req->req_info.version) : 0;
}

X509_NAME *X509_REQ_get0_subject_name(const X509_REQ *req) { return req->req_info.subject; }

X509_PUBKEY *X509_REQ_get0_public_key_info(const X509_REQ *req) { return req->req_info.pubkey; }

// The key is borrowed from the request; X509_REQ_get1_public_key gives one that the caller has to
// free.
EVP_PKEY *X509_REQ_get0_public_key(const X509_REQ *req) {
  return req != nullptr ? X509_PUBKEY_get0(req->req_info.pubkey) : nullptr;
}

// The name the message protocols use for the same borrowed key.
EVP_PKEY *X509_REQ_get0_pubkey(const X509_REQ *req) { return X509_REQ_get0_public_key(req); }

int X509_REQ_check_private_key(const X509_REQ *req, EVP_PKEY *pkey) {
  return krvn_x509_check_private_key(X509_REQ_get0_public_key(req), pkey);
}

EVP_PKEY *X509_REQ_get1_public_key(const X509_REQ *req) {
  return req != nullptr ? X509_PUBKEY_get(req->req_info.pubkey) : nullptr;
}

// Either output may be null when not wanted. Both results point into the request and must not be
// freed.
void X509_REQ_get0_signature(const X509_REQ *req, const ASN1_BIT_STRING **psig, const X509_ALGOR **palg) {
  if (psig != nullptr) *psig = req->signature;
  if (palg != nullptr) *palg = &req->sig_alg;
}

// Takes ownership of psig and frees the signature held before. The signature lies outside
// req_info, so the body's kept encoding is still good.
void X509_REQ_set0_signature(X509_REQ *req, ASN1_BIT_STRING *psig) {
  ASN1_BIT_STRING_free(req->signature);
  req->signature = psig;
}

int X509_REQ_set1_signature_algo(X509_REQ *req, X509_ALGOR *palg) { return X509_ALGOR_copy(&req->sig_alg, palg); }

int X509_REQ_get_signature_nid(const X509_REQ *req) { return OBJ_obj2nid(req->sig_alg.algorithm); }

// Forces the body to be encoded from its current fields, so earlier direct edits show up in the
// bytes to be signed.
int i2d_re_X509_REQ_tbs(X509_REQ *req, unsigned char **pp) {
  KRVN_REQUIRE_REQ(req, 0);
  req->req_info.enc.modified = 1;
  return i2d_X509_REQ_INFO(&req->req_info, pp);
}

// A null request gives -1, because 0 is a valid count here and a valid index in the two searches
// below.
int X509_REQ_get_attr_count(const X509_REQ *req) {
  KRVN_REQUIRE_REQ(req, -1);
  return X509at_attr_count(req->req_info.attributes);
}

// The search begins after lastpos, so -1 starts it. With matches at 1 and 3, passing -1 gives 1,
// passing 1 gives 3, and passing 3 gives a negative result.
int X509_REQ_get_attr_by_NID(const X509_REQ *req, int nid, int lastpos) {
  KRVN_REQUIRE_REQ(req, -1);
  return X509at_find_attr_by_nid(req->req_info.attributes, nid, lastpos);
}

int X509_REQ_get_attr_by_OBJ(const X509_REQ *req, const ASN1_OBJECT *obj, int lastpos) {
  KRVN_REQUIRE_REQ(req, -1);
  return X509at_find_attr_by_object(req->req_info.attributes, obj, lastpos);
}

X509_ATTRIBUTE *X509_REQ_get_attr(const X509_REQ *req, int loc) {
  KRVN_REQUIRE_REQ(req, nullptr);
  return X509at_get_attr(req->req_info.attributes, loc);
}

// The removed attribute passes to the caller, who frees it. When nothing is removed, the kept
// encoding stays valid.
X509_ATTRIBUTE *X509_REQ_delete_attr(X509_REQ *req, int loc) {
  KRVN_REQUIRE_REQ(req, nullptr);
  X509_ATTRIBUTE *attr = X509at_delete_attr(req->req_info.attributes, loc);
  if (attr != nullptr) req->req_info.enc.modified = 1;
  return attr;
}

// The list's address is passed because the first add has to create the list. The same holds for
// the three variants below.
int X509_REQ_add1_attr(X509_REQ *req, X509_ATTRIBUTE *attr) {
  KRVN_REQUIRE_REQ(req, 0);
  if (X509at_add1_attr(&req->req_info.attributes, attr) == nullptr) return 0;
  req->req_info.enc.modified = 1;
  return 1;
}

int X509_REQ_add1_attr_by_OBJ(X509_REQ *req, const ASN1_OBJECT *obj, int type, const unsigned char *bytes,
                              int len) {
  KRVN_REQUIRE_REQ(req, 0);
  if (X509at_add1_attr_by_OBJ(&req->req_info.attributes, obj, type, bytes, len) == nullptr) return 0;
  req->req_info.enc.modified = 1;
  return 1;
}

int X509_REQ_add1_attr_by_NID(X509_REQ *req, int nid, int type, const unsigned char *bytes, int len) {
  KRVN_REQUIRE_REQ(req, 0);
  if (X509at_add1_attr_by_NID(&req->req_info.attributes, nid, type, bytes, len) == nullptr) return 0;
  req->req_info.enc.modified = 1;
  return 1;
}

int X509_REQ_add1_attr_by_txt(X509_REQ *req, const char *attrname, int type, const unsigned char *bytes,
                              int len) {
  KRVN_REQUIRE_REQ(req, 0);
  if (X509at_add1_attr_by_txt(&req->req_info.attributes, attrname, type, bytes, len) == nullptr) return 0;
  req->req_info.enc.modified = 1;
  return 1;
}

// The cast only fits the public signature: the default table is constant and must not be written
// through this pointer.
int *X509_REQ_get_extension_nids(void) { return const_cast<int *>(KRVN_G(extension_nids)); }

// Stores the pointer, not a copy, so the array must end in 0 and outlive its use. Null turns
// recognition off: X509_REQ_extension_nid then gives 0 and X509_REQ_extensions_decoded gives null.
void X509_REQ_set_extension_nids(int *nids) { KRVN_G(extension_nids) = nids; }

// A nid of 0 is refused at once, since 0 is the list's end mark and not an entry.
int X509_REQ_extension_nid(int nid) {
  const int *nids = KRVN_G(extension_nids);
  if (nids == nullptr || nid == 0) return 0;
  for (; *nids != 0; nids++)
    if (*nids == nid) return 1;
  return 0;
}

// Returns the extensions of the first listed NID that has any; the caller owns the stack. An empty
// stack means the request asks for none, null means failure or no NID list.
X509_EXTENSIONS *X509_REQ_extensions_decoded(const X509_REQ *req) {
  const int *nids = KRVN_G(extension_nids);
  if (req == nullptr || nids == nullptr) return nullptr;
  for (; *nids != 0; nids++) {
    X509_EXTENSIONS *exts = extensions_of(req, *nids, __func__);
    // A malformed attribute ends the search, even if a later NID would decode.
    if (exts == nullptr) return nullptr;
    if (sk_X509_EXTENSION_num(exts) > 0) return exts;
    // The stack has no entries at this point, so freeing the stack alone is enough.
    sk_X509_EXTENSION_free(exts);
  }
  return sk_X509_EXTENSION_new_null();
}

int X509_REQ_add_extensions_nid(X509_REQ *req, const X509_EXTENSIONS *exts, int nid) {
  // Having nothing to add counts as success, and this is tested before the request is, so a null
  // request also gives 1 here.
  if (exts == nullptr || sk_X509_EXTENSION_num(exts) == 0) return 1;
  KRVN_REQUIRE_REQ(req, 0);
  const int old = X509at_find_attr_by_nid(req->req_info.attributes, nid, -1);
  X509_EXTENSIONS *merged = nullptr;
  if (old >= 0) {
    merged = extensions_of(req, nid, __func__);
    if (merged == nullptr) return 0;
    // Merging is done on the decoded copy, so a failure up to the encoding step leaves the request
    // as it was.
    if (X509v3_add_extensions(&merged, exts) == nullptr) {
      free_extensions(merged);
      return 0;
    }
  }
  unsigned char *der = nullptr;
  // Encoding comes before the old attribute is deleted, as that attribute is the only other holder
  // of the earlier extensions.
  const int len = i2d_X509_EXTENSIONS(merged != nullptr ? merged : exts, &der);
  free_extensions(merged);
  if (len <= 0) return 0;
  int ok = 1;
  // The old attribute has to go first, because extensions_of reads only the first attribute of a
  // NID.
  if (old >= 0) {
    X509_ATTRIBUTE *gone = X509at_delete_attr(req->req_info.attributes, old);
    ok = gone != nullptr;
    X509_ATTRIBUTE_free(gone);
  }
  if (ok != 0) ok = X509at_add1_attr_by_NID(&req->req_info.attributes, nid, V_ASN1_SEQUENCE, der, len) != nullptr;
  KRVN_free(der);
  if (ok != 0) req->req_info.enc.modified = 1;
  return ok;
}

int X509_REQ_add_extensions(X509_REQ *req, const X509_EXTENSIONS *exts) {
  return X509_REQ_add_extensions_nid(req, exts, kNidExtReq);
}

}  // extern "C"
