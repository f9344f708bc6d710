// The built-in object table and its indexes, as constant data.
#include <stdint.h>

#include "crypto/objects/obj_local.h"

namespace {

const unsigned char kContent[] = {
#include "crypto/objects/obj_content.inc"
};

}  // namespace

const ASN1_OBJECT krvn_obj_nid_table[kObjNumNids] = {
#include "crypto/objects/obj_table_1.inc"
#include "crypto/objects/obj_table_2.inc"
};

const uint32_t krvn_obj_by_data[] = {
#define KRVN_OBJ_INDEX_BY_DATA
#include "crypto/objects/obj_index.inc"
#undef KRVN_OBJ_INDEX_BY_DATA
};
const int krvn_obj_by_data_count = sizeof(krvn_obj_by_data) / sizeof(krvn_obj_by_data[0]);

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
