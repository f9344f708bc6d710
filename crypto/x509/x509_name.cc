// The entries of a distinguished name: lookup by object, insertion and
// deletion that keep the RDN numbers a non-decreasing run without gaps,
// and entries made from an object, a NID or a field name.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/x509_name.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"

namespace {

// Keeps a name as a flat stack of entries in which neighbours with the same set number form one
// RDN. The add functions that take an object, a NID or a field name build a temporary entry
// through the matching create function and pass it to X509_NAME_add_entry, which stores a copy and
// settles the numbers. X509_NAME_delete_entry does the reverse and hands the entry out. Both mark
// the name as modified. Callers get positions in the stack, and these shift with each insertion or
// deletion before them.
X509_NAME_ENTRY *entry_of(const X509_NAME *name, int i) {
  return sk_X509_NAME_ENTRY_value(name->entries, i);
}

// Moves every entry from `from` on into the next RDN up (by = 1) or down.
void renumber_from(X509_NAME *name, int from, int by) {
  const int n = sk_X509_NAME_ENTRY_num(name->entries);
  for (int i = from; i < n; i++) entry_of(name, i)->set += by;
}

// Adds a temporary entry made for the call and frees it.
int add_temporary(X509_NAME *name, X509_NAME_ENTRY *ne, int loc, int set) {
  // A failed create call arrives here as null, which lets the callers nest it in the argument
  // list.
  if (ne == nullptr) return 0;
  const int ret = X509_NAME_add_entry(name, ne, loc, set);
  X509_NAME_ENTRY_free(ne);
  return ret;
}

}  // namespace

extern "C" {

int X509_NAME_count_entries(const X509_NAME *name) {
  return name != nullptr ? sk_X509_NAME_ENTRY_num(name->entries) : 0;
}

X509_NAME_ENTRY *X509_NAME_entry_at(const X509_NAME *name, int loc) {
  if (name == nullptr || loc < 0 || loc >= sk_X509_NAME_ENTRY_num(name->entries)) return nullptr;
  return entry_of(name, loc);
}

// The search starts after lastpos: pass -1 first, then each result to get the next match. Returns
// -1 when there are no more.
int X509_NAME_find_entry_by_object(const X509_NAME *name, const ASN1_OBJECT *obj, int lastpos) {
  if (name == nullptr) return -1;
  if (lastpos < 0) lastpos = -1;
  const int n = sk_X509_NAME_ENTRY_num(name->entries);
  for (int i = lastpos + 1; i < n; i++)
    if (OBJ_cmp(entry_of(name, i)->object, obj) == 0) return i;
  return -1;
}

// An unknown NID gives -2, to tell it from -1 for an entry that is not in the name.
int X509_NAME_find_entry_by_nid(const X509_NAME *name, int nid, int lastpos) {
  const ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  if (obj == nullptr) return -2;
  return X509_NAME_find_entry_by_object(name, obj, lastpos);
}

// Reads the first match only. A null buf asks for the full length, without the terminator.
// Otherwise the result is the number of bytes copied, so a cut value shows only by comparing the
// two.
int X509_NAME_get_text_by_object(const X509_NAME *name, const ASN1_OBJECT *obj, char *buf,
                                 int len) {
  const int i = X509_NAME_find_entry_by_object(name, obj, -1);
  if (i < 0) return -1;
  const ASN1_STRING *data = entry_of(name, i)->value;
  if (buf == nullptr) return data->length;
  if (len <= 0) return 0;
  // One byte is kept for the terminator: a 5-byte value with len = 4 copies 3 bytes.
  const int n = data->length < len - 1 ? data->length : len - 1;
  if (n > 0) memcpy(buf, data->data, static_cast<size_t>(n));
  buf[n] = '\0';
  return n;
}

int X509_NAME_get_text_by_nid(const X509_NAME *name, int nid, char *buf, int len) {
  const ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  if (obj == nullptr) return -1;
  return X509_NAME_get_text_by_object(name, obj, buf, len);
}

// A loc outside the name appends. With numbers 0,1,2 and loc = 1, set = 0 starts a new RDN and
// gives 0,1,2,3; set = -1 joins the entry before and gives 0,0,1,2; set = 1 joins the entry at loc
// and gives 0,1,1,2.
int X509_NAME_add_entry(X509_NAME *name, const X509_NAME_ENTRY *ne, int loc, int set) {
  if (name == nullptr) return 0;
  const int n = sk_X509_NAME_ENTRY_num(name->entries);
  if (loc > n || loc < 0) loc = n;
  // set 0 starts an RDN of its own, so everything after it moves up one.
  bool move_up = set == 0;
  name->modified = 1;
  if (set == -1) {
    // There is no entry before the first to join, so it becomes an RDN of its own.
    if (loc == 0) {
      set = 0;
      move_up = true;
    } else {
      set = entry_of(name, loc - 1)->set;
    }
  } else if (loc >= n) {
    // At the end there is no entry at loc to join, so the new one always starts the next RDN.
    set = loc == 0 ? 0 : entry_of(name, loc - 1)->set + 1;
  } else {
    set = entry_of(name, loc)->set;
  }
  X509_NAME_ENTRY *copy = X509_NAME_ENTRY_dup(ne);
  if (copy == nullptr) return 0;
  copy->set = set;
  if (sk_X509_NAME_ENTRY_insert(name->entries, copy, loc) == 0) {
    X509_NAME_ENTRY_free(copy);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_CRYPTO_LIB, 0);
  }
  // Starts past the new entry, which already has its final number.
  if (move_up) renumber_from(name, loc + 1, 1);
  return 1;
}

int X509_NAME_add_entry_by_OBJ(X509_NAME *name, const ASN1_OBJECT *obj, int type,
                               const unsigned char *bytes, int len, int loc, int set) {
  return add_temporary(name, X509_NAME_ENTRY_create_by_OBJ(nullptr, obj, type, bytes, len), loc,
                       set);
}

int X509_NAME_add_entry_by_NID(X509_NAME *name, int nid, int type, const unsigned char *bytes,
                               int len, int loc, int set) {
  return add_temporary(name, X509_NAME_ENTRY_create_by_NID(nullptr, nid, type, bytes, len), loc,
                       set);
}

int X509_NAME_add_entry_by_txt(X509_NAME *name, const char *field, int type,
                               const unsigned char *bytes, int len, int loc, int set) {
  return add_temporary(name, X509_NAME_ENTRY_create_by_txt(nullptr, field, type, bytes, len), loc,
                       set);
}

// The removed entry belongs to the caller, who must free it.
X509_NAME_ENTRY *X509_NAME_delete_entry(X509_NAME *name, int loc) {
  if (name == nullptr || loc < 0 || loc >= sk_X509_NAME_ENTRY_num(name->entries)) return nullptr;
  X509_NAME_ENTRY *ret = sk_X509_NAME_ENTRY_delete(name->entries, loc);
  name->modified = 1;
  if (loc == sk_X509_NAME_ENTRY_num(name->entries)) return ret;
  // Removing the middle of 0,1,2 leaves prev = 0 and next = 2, a gap, so the rest moves down.
  // Removing the second of 0,0,1 leaves 0 and 1, and nothing moves. At loc 0 the number before the
  // removed one stands in for prev.
  const int32_t prev = loc != 0 ? entry_of(name, loc - 1)->set : ret->set - 1;
  const int32_t next = entry_of(name, loc)->set;
  // The removed entry was alone in its RDN: close the gap it leaves.
  if (prev + 1 < next) renumber_from(name, loc, -1);
  return ret;
}

X509_NAME_ENTRY *X509_NAME_ENTRY_create_by_OBJ(X509_NAME_ENTRY **ne, const ASN1_OBJECT *obj,
                                               int type, const unsigned char *bytes, int len) {
  // A caller's entry is filled in place and is not freed on failure, though its object may have
  // been replaced by then.
  const bool callers = ne != nullptr && *ne != nullptr;
  X509_NAME_ENTRY *ret = callers ? *ne : X509_NAME_ENTRY_new();
  if (ret == nullptr) return nullptr;
  // The object goes first because X509_NAME_ENTRY_set_data looks up its NID for multibyte types.
  if (X509_NAME_ENTRY_set_object(ret, obj) == 0 ||
      X509_NAME_ENTRY_set_data(ret, type, bytes, len) == 0) {
    if (!callers) X509_NAME_ENTRY_free(ret);
    return nullptr;
  }
  if (ne != nullptr && *ne == nullptr) *ne = ret;
  return ret;
}

X509_NAME_ENTRY *X509_NAME_ENTRY_create_by_NID(X509_NAME_ENTRY **ne, int nid, int type,
                                               const unsigned char *bytes, int len) {
  ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  KRVN_RAISE_RETURN_IF(obj == nullptr, ERR_LIB_X509, X509_R_UNKNOWN_NID, nullptr);
  X509_NAME_ENTRY *ret = X509_NAME_ENTRY_create_by_OBJ(ne, obj, type, bytes, len);
  // The entry holds its own copy made by OBJ_dup, so this reference can go.
  ASN1_OBJECT_free(obj);
  return ret;
}

X509_NAME_ENTRY *X509_NAME_ENTRY_create_by_txt(X509_NAME_ENTRY **ne, const char *field,
                                               int type, const unsigned char *bytes, int len) {
  ASN1_OBJECT *obj = field != nullptr ? OBJ_txt2obj(field, 0) : nullptr;
  if (obj == nullptr) {
    ERR_raise_data(ERR_LIB_X509, X509_R_INVALID_FIELD_NAME, "name=%s",
                   field != nullptr ? field : "(null)");
    return nullptr;
  }
  X509_NAME_ENTRY *ret = X509_NAME_ENTRY_create_by_OBJ(ne, obj, type, bytes, len);
  ASN1_OBJECT_free(obj);
  return ret;
}

int X509_NAME_ENTRY_set_object(X509_NAME_ENTRY *ne, const ASN1_OBJECT *obj) {
  KRVN_RAISE_RETURN_IF(ne == nullptr || obj == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER,
                       0);
  ASN1_OBJECT_free(ne->object);
  ne->object = OBJ_dup(obj);
  return ne->object != nullptr ? 1 : 0;
}

int X509_NAME_ENTRY_set_data(X509_NAME_ENTRY *ne, int type, const unsigned char *bytes,
                             int len) {
  if (ne == nullptr || (bytes == nullptr && len != 0)) return 0;
  // V_ASN1_UNDEF and V_ASN1_APP_CHOOSE are negative and would have the flag bit set too, hence the
  // test for type > 0.
  if (type > 0 && (type & MBSTRING_FLAG) != 0)
    return ASN1_STRING_set_by_NID(&ne->value, bytes, len, type, OBJ_obj2nid(ne->object)) != nullptr
               ? 1
               : 0;
  // A negative len means a terminated string. It is measured here so that both the copy and the
  // type choice below see the real length.
  if (len < 0) len = static_cast<int>(strlen(reinterpret_cast<const char *>(bytes)));
  if (ne->value == nullptr) {
    ne->value = ASN1_STRING_new();
    if (ne->value == nullptr) return 0;
  }
  if (ASN1_STRING_set(ne->value, bytes, len) == 0) return 0;
  // V_ASN1_APP_CHOOSE picks a type that fits the bytes, and V_ASN1_UNDEF keeps the type the value
  // already has.
  if (type == V_ASN1_APP_CHOOSE)
    ne->value->type = ASN1_PRINTABLE_type(bytes, len);
  else if (type != V_ASN1_UNDEF)
    ne->value->type = type;
  return 1;
}

// The object, like the value below, remains the entry's and must not be freed by the caller.
ASN1_OBJECT *X509_NAME_ENTRY_get0_object(const X509_NAME_ENTRY *ne) {
  return ne != nullptr ? ne->object : nullptr;
}

ASN1_STRING *X509_NAME_ENTRY_get0_value(const X509_NAME_ENTRY *ne) {
  return ne != nullptr ? ne->value : nullptr;
}

int X509_NAME_ENTRY_set_number(const X509_NAME_ENTRY *ne) { return ne != nullptr ? ne->set : -1; }

}  // extern "C"
