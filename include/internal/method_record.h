// The method records that applications and engines build for the key types
// (RSA, DSA, DH): a record owns a copy of its name, a duplicate is the same
// table with a name of its own, and every other field is a plain slot.
#ifndef QUORIX_INTERNAL_METHOD_RECORD_H
#define QUORIX_INTERNAL_METHOD_RECORD_H

#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"

namespace krvn::method_record {

// Some records keep the name as const char *: it is theirs all the same.
template <class M>
void free_name(M *m) {
  KRVN_free(const_cast<char *>(m->name));
}

template <class M>
M *make(const char *name, int flags) {
  auto *m = static_cast<M *>(KRVN_zalloc(sizeof(M)));
  if (m == nullptr) return nullptr;
  m->name = KRVN_strdup(name);
  if (m->name == nullptr) {
    KRVN_free(m);
    return nullptr;
  }
  m->flags = flags;
  return m;
}

template <class M>
void release(M *m) {
  if (m == nullptr) return;
  free_name(m);
  KRVN_free(m);
}

template <class M>
M *dup(const M *m) {
  auto *ret = static_cast<M *>(KRVN_malloc(sizeof(M)));
  if (ret == nullptr) return nullptr;
  *ret = *m;
  ret->name = KRVN_strdup(m->name);
  if (ret->name == nullptr) {
    KRVN_free(ret);
    return nullptr;
  }
  return ret;
}

// The old name stays when the copy cannot be made.
template <class M>
int set1_name(M *m, const char *name) {
  char *copy = KRVN_strdup(name);
  if (copy == nullptr) return 0;
  free_name(m);
  m->name = copy;
  return 1;
}

template <class M>
int set0_app_data(M *m, void *app_data) {
  m->app_data = static_cast<decltype(m->app_data)>(app_data);
  return 1;
}

}  // namespace krvn::method_record

// The life-cycle functions of a record type, within extern "C"; each is
// named in full so that it stays findable by its name.
#define KRVN_METHOD_RECORD_FUNCTIONS(Record, NEW, FREE, DUP, GET0_NAME, SET1_NAME, GET0_APP_DATA, SET0_APP_DATA)      \
  Record *NEW(const char *name, int flags) { return krvn::method_record::make<Record>(name, flags); }               \
  void FREE(Record *meth) { krvn::method_record::release(meth); }                                                  \
  Record *DUP(const Record *meth) { return krvn::method_record::dup(meth); }                                       \
  const char *GET0_NAME(const Record *meth) { return meth->name; }                                                 \
  int SET1_NAME(Record *meth, const char *name) { return krvn::method_record::set1_name(meth, name); }             \
  void *GET0_APP_DATA(const Record *meth) { return meth->app_data; }                                               \
  int SET0_APP_DATA(Record *meth, void *app_data) { return krvn::method_record::set0_app_data(meth, app_data); }

// The getter and setter of one field of a method record, as the public
// functions of its key type; within extern "C".
#define KRVN_METHOD_FIELD(Record, getter, setter, field)                  \
  decltype(Record::field) getter(const Record *meth) { return meth->field; } \
  int setter(Record *meth, decltype(Record::field) value) {               \
    meth->field = value;                                                  \
    return 1;                                                             \
  }

#endif
