// The ASN1_OBJECT record: life cycle and its DER element.
#include <string.h>

#include "crypto/objects/obj_local.h"
#include "include/internal/err.h"
#include "include/internal/packet.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

void free_names(ASN1_OBJECT *a) {
  KRVN_free(const_cast<char *>(a->sn));
  KRVN_free(const_cast<char *>(a->ln));
  a->sn = nullptr;
  a->ln = nullptr;
}

// Whether some subidentifier of the content begins with a zero group (an
// 0x80 octet that opens an arc), which a minimal encoding never has.
bool starts_arc_with_zero_group(const unsigned char *data, size_t len) {
  PACKET content;
  if (!packet_buf_init(&content, data, len)) return true;
  bool arc_start = true;
  uint32_t c = 0;
  while (packet_get_1(&content, &c)) {
    if (c == 0x80 && arc_start) return true;
    arc_start = (c & 0x80) == 0;
  }
  return false;
}

}  // namespace

extern "C" {

ASN1_OBJECT *ASN1_OBJECT_new(void) {
  ASN1_OBJECT *ret = static_cast<ASN1_OBJECT *>(KRVN_zalloc(sizeof(ASN1_OBJECT)));
  if (ret == nullptr) return nullptr;
  ret->flags = ASN1_OBJECT_FLAG_DYNAMIC;
  return ret;
}

void ASN1_OBJECT_free(ASN1_OBJECT *a) {
  if (a == nullptr) return;
  if ((a->flags & ASN1_OBJECT_FLAG_DYNAMIC_STRINGS) != 0) free_names(a);
  if ((a->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA) != 0) {
    KRVN_free(const_cast<unsigned char *>(a->data));
    a->data = nullptr;
    a->length = 0;
  }
  if ((a->flags & ASN1_OBJECT_FLAG_DYNAMIC) != 0) KRVN_free(a);
}

ASN1_OBJECT *ASN1_OBJECT_create(int nid, unsigned char *data, int len, const char *sn,
                                const char *ln) {
  ASN1_OBJECT o;
  o.sn = sn;
  o.ln = ln;
  o.nid = nid;
  o.length = len;
  o.data = data;
  o.flags = ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
            ASN1_OBJECT_FLAG_DYNAMIC_DATA;
  return OBJ_dup(&o);
}

int i2d_ASN1_OBJECT(const ASN1_OBJECT *a, unsigned char **pp) {
  if (a == nullptr || a->data == nullptr) return 0;
  const int n = ASN1_object_size(0, a->length, V_ASN1_OBJECT);
  if (pp == nullptr || n == -1) return n;
  unsigned char *p;
  bool allocated = false;
  if (*pp == nullptr) {
    p = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(n)));
    if (p == nullptr) return 0;
    allocated = true;
  } else {
    p = *pp;
  }
  unsigned char *start = p;
  ASN1_put_object(&p, 0, a->length, V_ASN1_OBJECT, V_ASN1_UNIVERSAL);
  memcpy(p, a->data, static_cast<size_t>(a->length));
  *pp = allocated ? start : p + a->length;
  return n;
}

ASN1_OBJECT *d2i_ASN1_OBJECT(ASN1_OBJECT **a, const unsigned char **pp, long length) {
  const unsigned char *p = *pp;
  int32_t len = 0;
  int tag = 0;
  int xclass = 0;
  const int inf = ASN1_get_object(&p, &len, &tag, &xclass, length);
  KRVN_RAISE_RETURN_IF((inf & KRVN_ASN1_HDR_ERROR) != 0,
                       ERR_LIB_ASN1, ASN1_R_BAD_OBJECT_HEADER, nullptr);
  KRVN_RAISE_RETURN_IF(tag != V_ASN1_OBJECT, ERR_LIB_ASN1, ASN1_R_EXPECTING_AN_OBJECT, nullptr);
  ASN1_OBJECT *ret = krvn_c2i_ASN1_OBJECT(a, &p, len);
  if (ret != nullptr) *pp = p;
  return ret;
}

ASN1_OBJECT *krvn_c2i_ASN1_OBJECT(ASN1_OBJECT **a, const unsigned char **pp, long len) {
  if (len < 1 || len > INT32_MAX || pp == nullptr || *pp == nullptr ||
      ((*pp)[len - 1] & 0x80) != 0) {
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_INVALID_OBJECT_ENCODING, nullptr);
  }
  const unsigned char *p = *pp;
  ASN1_OBJECT tobj;
  tobj.sn = nullptr;
  tobj.ln = nullptr;
  tobj.nid = NID_undef;
  tobj.length = static_cast<int32_t>(len);
  tobj.data = p;
  tobj.flags = 0;
  const int nid = OBJ_obj2nid(&tobj);
  if (nid != NID_undef) {
    ASN1_OBJECT *known = OBJ_nid2obj(nid);
    if (known != nullptr) {
      if (a != nullptr) {
        if (*a != known) ASN1_OBJECT_free(*a);
        *a = known;
      }
      *pp += len;
      return known;
    }
  }
  KRVN_RAISE_RETURN_IF(starts_arc_with_zero_group(p, static_cast<size_t>(len)), ERR_LIB_ASN1, ASN1_R_INVALID_OBJECT_ENCODING, nullptr);
  ASN1_OBJECT *ret;
  if (a == nullptr || *a == nullptr || ((*a)->flags & ASN1_OBJECT_FLAG_DYNAMIC) == 0) {
    ret = ASN1_OBJECT_new();
    if (ret == nullptr) return nullptr;
  } else {
    ret = *a;
  }
  unsigned char *data = const_cast<unsigned char *>(ret->data);
  ret->data = nullptr;
  // Content the record does not own is never written into or released.
  const bool owned = (ret->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA) != 0;
  if (data == nullptr || ret->length < len || !owned) {
    ret->length = 0;
    if (owned) KRVN_free(data);
    data = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
    if (data == nullptr) {
      ERR_raise(ERR_LIB_ASN1, ERR_R_MALLOC_FAILURE);
      if (a == nullptr || ret != *a) ASN1_OBJECT_free(ret);
      return nullptr;
    }
    ret->flags |= ASN1_OBJECT_FLAG_DYNAMIC_DATA;
  }
  memcpy(data, p, static_cast<size_t>(len));
  if ((ret->flags & ASN1_OBJECT_FLAG_DYNAMIC_STRINGS) != 0) {
    free_names(ret);
    ret->flags &= ~static_cast<uint32_t>(ASN1_OBJECT_FLAG_DYNAMIC_STRINGS);
  }
  ret->data = data;
  ret->length = static_cast<int32_t>(len);
  ret->sn = nullptr;
  ret->ln = nullptr;
  if (a != nullptr) *a = ret;
  *pp += len;
  return ret;
}

int i2t_ASN1_OBJECT(char *buf, int buf_len, const ASN1_OBJECT *a) {
  return OBJ_obj2txt(buf, buf_len, a, 0);
}

int i2a_ASN1_OBJECT(BIO *bp, const ASN1_OBJECT *a) {
  if (a == nullptr || a->data == nullptr) return BIO_write(bp, "NULL", 4);
  char small[80];
  char *p = small;
  int i = i2t_ASN1_OBJECT(small, sizeof(small), a);
  if (i > 79) {
    KRVN_RAISE_RETURN_IF(i == INT32_MAX, ERR_LIB_ASN1, ASN1_R_LENGTH_TOO_LONG, -1);
    p = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(i) + 1));
    if (p == nullptr) return -1;
    i = i2t_ASN1_OBJECT(p, i + 1, a);
  }
  if (i <= 0) {
    if (p != small) KRVN_free(p);
    int w = BIO_write(bp, "<INVALID>", 9);
    if (w <= 0) return w;
    return w + BIO_dump(bp, a->data, a->length);
  }
  BIO_write(bp, p, i);
  if (p != small) KRVN_free(p);
  return i;
}

}  // extern "C"
