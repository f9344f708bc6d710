// The object database's inner entries for the toolkit's other modules.
#ifndef QUORIX_INTERNAL_OBJECTS_H
#define QUORIX_INTERNAL_OBJECTS_H

#include "include/korvane/asn1.h"

extern "C" {
// `lock` 1 takes the added-object lock, 0: the caller holds it.
int krvn_obj_obj2nid(const ASN1_OBJECT *a, int lock);
int krvn_obj_add_object(const ASN1_OBJECT *obj, int lock);
// Frees every added object, the table and the lock; run by the toolkit's clean-up.
void krvn_obj_cleanup_int(void);
// OBJ_find_sigid_algs; `lock` 0: the caller holds the signature lock.
int krvn_obj_find_sigid_algs(int signid, int *pdig_nid, int *ppkey_nid, int lock);
// The text OBJ_obj2txt(buf, size, obj, 0) writes, for obj of the given nid
// (OBJ_obj2nid's answer, which is not asked again): a known name that fits
// comes back as it is, with nothing written; any other text is written into
// buf, which comes back. Null where OBJ_obj2txt writes nothing.
const char *krvn_obj_name_text(const ASN1_OBJECT *obj, int nid, char *buf, int size);
// Decodes content octets only (no header); known identifiers give the shared record.
ASN1_OBJECT *krvn_c2i_ASN1_OBJECT(ASN1_OBJECT **a, const unsigned char **pp, long len);
}

#endif
