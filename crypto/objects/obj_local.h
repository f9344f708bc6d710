// What the object modules share: the built-in table and the inner functions
// that run with the added-object lock already held.
#ifndef QUORIX_CRYPTO_OBJECTS_OBJ_LOCAL_H
#define QUORIX_CRYPTO_OBJECTS_OBJ_LOCAL_H

#include <stdint.h>

#include "include/internal/objects.h"
#include "include/internal/word_hash.h"
#include "include/korvane/asn1.h"

// Rows 0 .. kObjNumNids-1 of the built-in table describe NIDs 0 .. kObjNumNids-1.
constexpr int kObjNumNids = 1324;

extern const ASN1_OBJECT krvn_obj_nid_table[kObjNumNids];
extern const uint32_t krvn_obj_by_data[];
extern const int krvn_obj_by_data_count;

// The rows with content by the hash of their bytes, open-addressed with
// linear probing; 0 marks an empty slot (row 0 has no content). The hash
// is the word hash over the content (the last four bytes again when the
// length is no multiple of four): an identifier is a few words. The table
// is built at compile time, so the words are assembled from bytes.
constexpr int kObjDataSlots = 2048;
extern const uint16_t *const krvn_obj_by_data_hash;
constexpr uint32_t krvn_obj_data_word(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}
constexpr uint32_t krvn_obj_data_hash(const unsigned char *data, int length) {
  namespace wh = krvn::word_hash;
  uint32_t h = wh::start(static_cast<size_t>(length));
  if (length < 4) {
    uint32_t word = 0;
    for (int i = 0; i < length; ++i) word = word << 8 | data[i];
    h = wh::step(h, word);
  } else {
    int i = 0;
    for (; i + 4 <= length; i += 4) h = wh::step(h, krvn_obj_data_word(data + i));
    if (i < length) h = wh::step(h, krvn_obj_data_word(data + length - 4));
  }
  return wh::finish(h);
}
extern const uint32_t krvn_obj_by_sn[];
extern const uint32_t krvn_obj_by_ln[];
extern const int krvn_obj_by_name_count;

extern "C" {
// Lookups in the run-time additions; each takes the lock. 0 / null when absent.
ASN1_OBJECT *krvn_obj_added_by_nid(int nid, int *failed);
int krvn_obj_added_nid_by_name(const char *name, int long_name, int *failed);
// With `lock` 0 the caller holds the write lock.
int krvn_obj_added_nid_by_data(const ASN1_OBJECT *a, int lock, int *failed);
int krvn_obj_lock_write(void);
void krvn_obj_unlock(void);
}

#endif
