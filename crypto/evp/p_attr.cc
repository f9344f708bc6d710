// The attribute list a key carries (as PKCS#8 and PKCS#12 keep it): the
// list operations on the key's own list, which an add creates.
#include "include/internal/evp_pkey.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

extern "C" {

// Each function passes the key's attribute list to the matching X509at function. The lookups and
// the delete pass the list pointer itself, while the adders pass its address, so that a new list
// can be stored in the key. The key is dereferenced unchecked and must not be null.
int EVP_PKEY_get_attr_count(const EVP_PKEY *key) { return X509at_attr_count(key->attributes); }

int EVP_PKEY_get_attr_by_NID(const EVP_PKEY *key, int nid, int lastpos) {
  return X509at_find_attr_by_nid(key->attributes, nid, lastpos);
}

int EVP_PKEY_get_attr_by_OBJ(const EVP_PKEY *key, const ASN1_OBJECT *obj, int lastpos) {
  return X509at_find_attr_by_object(key->attributes, obj, lastpos);
}

X509_ATTRIBUTE *EVP_PKEY_get_attr(const EVP_PKEY *key, int loc) { return X509at_get_attr(key->attributes, loc); }

// The list pointer goes by value, so the key keeps the same pointer even after its last attribute
// is removed.
X509_ATTRIBUTE *EVP_PKEY_delete_attr(EVP_PKEY *key, int loc) { return X509at_delete_attr(key->attributes, loc); }

// The call yields a list pointer, which the comparison turns into 1, or 0 for null.
int EVP_PKEY_add1_attr(EVP_PKEY *key, X509_ATTRIBUTE *attr) {
  return X509at_add1_attr(&key->attributes, attr) != nullptr;
}

int EVP_PKEY_add1_attr_by_OBJ(EVP_PKEY *key, const ASN1_OBJECT *obj, int type, const unsigned char *bytes,
                              int len) {
  return X509at_add1_attr_by_OBJ(&key->attributes, obj, type, bytes, len) != nullptr;
}

int EVP_PKEY_add1_attr_by_NID(EVP_PKEY *key, int nid, int type, const unsigned char *bytes, int len) {
  return X509at_add1_attr_by_NID(&key->attributes, nid, type, bytes, len) != nullptr;
}

int EVP_PKEY_add1_attr_by_txt(EVP_PKEY *key, const char *attrname, int type, const unsigned char *bytes,
                              int len) {
  return X509at_add1_attr_by_txt(&key->attributes, attrname, type, bytes, len) != nullptr;
}

}  // extern "C"
