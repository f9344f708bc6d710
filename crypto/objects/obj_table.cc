// The built-in object table and its indexes, as constant data.
#include <stdint.h>

#include "crypto/objects/obj_local.h"

namespace {

constexpr unsigned char kContent[] = {
#include "crypto/objects/obj_content.inc"
};

}  // namespace

constexpr ASN1_OBJECT krvn_obj_nid_table[kObjNumNids] = {
#include "crypto/objects/obj_table_1.inc"
#include "crypto/objects/obj_table_2.inc"
};

constexpr uint32_t krvn_obj_by_data[] = {
#define KRVN_OBJ_INDEX_BY_DATA
#include "crypto/objects/obj_index.inc"
#undef KRVN_OBJ_INDEX_BY_DATA
};
constexpr int krvn_obj_by_data_count = sizeof(krvn_obj_by_data) / sizeof(krvn_obj_by_data[0]);

namespace {

struct DataSlots {
  uint16_t row[kObjDataSlots];
  bool sound;
};

constexpr int data_cmp(const ASN1_OBJECT &a, const ASN1_OBJECT &b) {
  if (a.length != b.length) return a.length - b.length;
  for (int i = 0; i < a.length; ++i)
    if (a.data[i] != b.data[i]) return a.data[i] - b.data[i];
  return 0;
}

// The row the binary search over the sorted index answers for o's
// content, step for step: of rows with equal content it is the one that
// search meets first.
constexpr uint32_t searched_row(const ASN1_OBJECT &o) {
  int lo = 0;
  int hi = krvn_obj_by_data_count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = data_cmp(o, krvn_obj_nid_table[krvn_obj_by_data[mid]]);
    if (c == 0) return krvn_obj_by_data[mid];
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return 0;
}

// The rows of the sorted index by the hash of their content (those without
// content are never looked up by it); of rows with equal content, the one
// the search over the index finds. A full table stops the build.
constexpr DataSlots data_slots() {
  DataSlots s{};
  s.sound = false;
  for (int k = 0; k < krvn_obj_by_data_count; ++k) {
    const ASN1_OBJECT &o = krvn_obj_nid_table[krvn_obj_by_data[k]];
    if (o.length <= 0) continue;
    const uint32_t n = searched_row(o);
    if (n == 0 || n >= kObjNumNids) return s;
    uint32_t i = krvn_obj_data_hash(o.data, o.length);
    for (int probes = 0;; ++probes, ++i) {
      if (probes == kObjDataSlots) return s;
      uint16_t &slot = s.row[i & (kObjDataSlots - 1)];
      if (slot == 0) {
        slot = static_cast<uint16_t>(n);
        break;
      }
      if (slot == n) break;
    }
  }
  s.sound = true;
  return s;
}

constexpr DataSlots kDataSlots = data_slots();
static_assert(kDataSlots.sound, "every row with content has a slot of its own");

}  // namespace

const uint16_t *const krvn_obj_by_data_hash = kDataSlots.row;

const uint32_t krvn_obj_by_sn[] = {
#define KRVN_OBJ_INDEX_BY_SN
#include "crypto/objects/obj_index.inc"
#undef KRVN_OBJ_INDEX_BY_SN
};

const uint32_t krvn_obj_by_ln[] = {
#define KRVN_OBJ_INDEX_BY_LN
#include "crypto/objects/obj_index.inc"
#undef KRVN_OBJ_INDEX_BY_LN
};
const int krvn_obj_by_name_count = sizeof(krvn_obj_by_sn) / sizeof(krvn_obj_by_sn[0]);
