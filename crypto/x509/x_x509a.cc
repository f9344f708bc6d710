// The auxiliary form (a certificate followed by its trust data) and the
// accessors of that trust data: alias, key identifier, trusted and
// rejected purposes.
#include "include/internal/x509_cert.h"
#include "include/korvane/crypto.h"
#include "include/korvane/asn1.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

// The record for writing, made when the certificate has none.
X509_CERT_AUX *aux_get(X509 *x) {
  if (x == nullptr) return nullptr;
  // The record is created only when something is to be stored, so reading or clearing leaves a
  // certificate without trust data as it was. That matters because i2d_x509_aux_internal appends a
  // record whenever aux is set, even an empty one.
  if (x->aux == nullptr) x->aux = X509_CERT_AUX_new();
  return x->aux;
}

// A null value removes the field; the string is made when absent.
template <typename String>
int set_aux_string(X509 *x, String *X509_CERT_AUX::*field, String *(*make)(), const unsigned char *bytes,
                   int len) {
  // Removal succeeds even when there is nothing to remove, a null x included, whereas storing a
  // value on a null x returns 0 through aux_get.
  if (bytes == nullptr) {
    if (x != nullptr && x->aux != nullptr && x->aux->*field != nullptr) {
      ASN1_STRING_free(x->aux->*field);
      x->aux->*field = nullptr;
    }
    return 1;
  }
  X509_CERT_AUX *aux = aux_get(x);
  if (aux == nullptr) return 0;
  if (aux->*field == nullptr) {
    aux->*field = make();
    if (aux->*field == nullptr) return 0;
  }
  return ASN1_STRING_set(aux->*field, bytes, len);
}

unsigned char *get_aux_string(const X509 *x, ASN1_STRING *X509_CERT_AUX::*field, int *len) {
  // When null is returned, *len is left unwritten, so callers must test the pointer before they
  // use the length. The bytes still belong to the certificate's string: they must not be freed,
  // and a later set or removal of the field can invalidate them.
  if (x == nullptr || x->aux == nullptr || x->aux->*field == nullptr) return nullptr;
  const ASN1_STRING *s = x->aux->*field;
  if (len != nullptr) *len = s->length;
  return s->data;
}

using ObjectList = KORVANE_STACK_OF(ASN1_OBJECT);

// A copy of obj joins the list, which is made when absent.
int add_object(X509 *x, ObjectList *X509_CERT_AUX::*list, const ASN1_OBJECT *obj) {
  ASN1_OBJECT *copy = nullptr;
  if (obj != nullptr) {
    // Copying comes before the record is touched, so a failed copy leaves x unchanged. Until the
    // push succeeds the copy belongs to this function, which is why the later failure paths free
    // it.
    copy = OBJ_dup(obj);
    if (copy == nullptr) return 0;
  }
  X509_CERT_AUX *aux = aux_get(x);
  if (aux != nullptr && aux->*list == nullptr) aux->*list = sk_ASN1_OBJECT_new_null();
  if (aux == nullptr || aux->*list == nullptr) {
    ASN1_OBJECT_free(copy);
    return 0;
  }
  // A null obj still creates the list and succeeds, so X509_add1_trust_object with null leaves an
  // empty trust list rather than none. X509_add1_reject_object turns null away before it gets
  // here.
  if (copy == nullptr) return 1;
  if (sk_ASN1_OBJECT_push(aux->*list, copy) == 0) {
    ASN1_OBJECT_free(copy);
    return 0;
  }
  return 1;
}

void clear_objects(X509 *x, ObjectList *X509_CERT_AUX::*list) {
  if (x == nullptr || x->aux == nullptr) return;
  sk_ASN1_OBJECT_pop_free(x->aux->*list, ASN1_OBJECT_free);
  // Nulling the pointer lets the next add_object make a fresh list. The record itself stays, so
  // X509_has_aux still answers 1 after a clear.
  x->aux->*list = nullptr;
}

// Both encoders of the auxiliary form: the certificate, then its trust
// data when it has any.
int i2d_x509_aux_internal(const X509 *a, unsigned char **out) {
  // Encoding moves *out past the bytes written, so the start is kept to rewind it if the trust
  // data fails. With a 900-byte certificate and 40 bytes of trust data, success returns 940 with
  // *out moved on by 940.
  unsigned char *start = out != nullptr ? *out : nullptr;
  int length = i2d_X509(a, out);
  if (length <= 0 || a == nullptr) return length;
  if (a->aux == nullptr) return length;
  const int tmplen = i2d_X509_CERT_AUX(a->aux, out);
  if (tmplen < 0) {
    if (start != nullptr) *out = start;
    return tmplen;
  }
  return length + tmplen;
}

}  // namespace

extern "C" {

X509 *d2i_X509_AUX(X509 **a, const unsigned char **in, long len) {
  const bool freeret = a == nullptr || *a == nullptr;
  // Decoding advances q, and *in follows only on success, so a failed call leaves the caller's
  // position alone.
  const unsigned char *q = *in;
  X509 *ret = d2i_X509(a, &q, len);
  if (ret == nullptr) return nullptr;
  // With len 940 and a 900-byte certificate, 40 bytes go to the trust data decoder; with len 900
  // nothing is left and the plain certificate is accepted.
  const long left = len - (q - *in);
  if (left > 0 && d2i_X509_CERT_AUX(&ret->aux, &q, left) == nullptr) {
    // Only a certificate created by this call is freed; an object the caller passed in remains the
    // caller's even on failure.
    if (freeret) {
      X509_free(ret);
      if (a != nullptr) *a = nullptr;
    }
    return nullptr;
  }
  *in = q;
  return ret;
}

int i2d_X509_AUX(const X509 *a, unsigned char **out) {
  // A null out only measures, and a non-null *out is written to and advanced. A null *out gets a
  // new buffer that the caller must release, with *out at its start rather than its end.
  if (out == nullptr || *out != nullptr) return i2d_x509_aux_internal(a, out);
  const int length = i2d_x509_aux_internal(a, nullptr);
  if (length <= 0) return length;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(length)));
  if (buf == nullptr) return -1;
  // The encoder advances the pointer it is given, so it works on p while buf keeps the address to
  // return or free.
  unsigned char *p = buf;
  const int written = i2d_x509_aux_internal(a, &p);
  if (written <= 0) {
    KRVN_free(buf);
    *out = nullptr;
    return written;
  }
  *out = buf;
  return written;
}

int X509_alias_set1(X509 *x, const unsigned char *name, int len) {
  return set_aux_string(x, &X509_CERT_AUX::alias, ASN1_UTF8STRING_new, name, len);
}

int X509_keyid_set1(X509 *x, const unsigned char *id, int len) {
  return set_aux_string(x, &X509_CERT_AUX::keyid, ASN1_OCTET_STRING_new, id, len);
}

unsigned char *X509_alias_get0(X509 *x, int *len) { return get_aux_string(x, &X509_CERT_AUX::alias, len); }

unsigned char *X509_keyid_get0(X509 *x, int *len) { return get_aux_string(x, &X509_CERT_AUX::keyid, len); }

int X509_add1_trust_object(X509 *x, const ASN1_OBJECT *obj) { return add_object(x, &X509_CERT_AUX::trust, obj); }

int X509_add1_reject_object(X509 *x, const ASN1_OBJECT *obj) {
  if (obj == nullptr) return 0;
  return add_object(x, &X509_CERT_AUX::reject, obj);
}

void X509_trust_clear(X509 *x) { clear_objects(x, &X509_CERT_AUX::trust); }

void X509_reject_clear(X509 *x) { clear_objects(x, &X509_CERT_AUX::reject); }

KORVANE_STACK_OF(ASN1_OBJECT) *X509_get0_trust_objects(X509 *x) {
  return x != nullptr && x->aux != nullptr ? x->aux->trust : nullptr;
}

KORVANE_STACK_OF(ASN1_OBJECT) *X509_get0_reject_objects(X509 *x) {
  return x != nullptr && x->aux != nullptr ? x->aux->reject : nullptr;
}

int X509_has_aux(const X509 *x) { return x != nullptr && x->aux != nullptr ? 1 : 0; }

}  // extern "C"
