// The print context of the item printer and the scan context, plain
// records of option words that their owners set and read.
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"

// The scan state words are reserved for a walker the toolkit does not have;
// they stay zero.
struct asn1_sctx_st {
  const ASN1_ITEM *it;
  const ASN1_TEMPLATE *tt;
  uint32_t flags;
  int32_t skidx;
  int32_t depth;
  int32_t sname;
  int32_t fname;
  int32_t prim_type;
  int32_t field;
  int (*scan_cb)(ASN1_SCTX *ctx);
  void *app_data;
};

extern "C" {

ASN1_PCTX *ASN1_PCTX_new(void) {
  return static_cast<ASN1_PCTX *>(KRVN_zalloc(sizeof(ASN1_PCTX)));
}

void ASN1_PCTX_free(ASN1_PCTX *p) { KRVN_free(p); }

// Each option word has its getter and setter, named after the word.
#define KRVN_PCTX_WORD(word)                                                  \
  unsigned long ASN1_PCTX_get_##word(const ASN1_PCTX *p) { return p->word; } \
  void ASN1_PCTX_set_##word(ASN1_PCTX *p, unsigned long value) {              \
    p->word = static_cast<uint32_t>(value);                                   \
  }

KRVN_PCTX_WORD(flags)
KRVN_PCTX_WORD(nm_flags)
KRVN_PCTX_WORD(cert_flags)
KRVN_PCTX_WORD(oid_flags)
KRVN_PCTX_WORD(str_flags)

#undef KRVN_PCTX_WORD

ASN1_SCTX *ASN1_SCTX_new(int (*scan_cb)(ASN1_SCTX *ctx)) {
  auto *p = static_cast<ASN1_SCTX *>(KRVN_zalloc(sizeof(ASN1_SCTX)));
  if (p == nullptr) return nullptr;
  p->scan_cb = scan_cb;
  return p;
}

void ASN1_SCTX_free(ASN1_SCTX *p) { KRVN_free(p); }

const ASN1_ITEM *ASN1_SCTX_get_item(ASN1_SCTX *p) { return p->it; }
const ASN1_TEMPLATE *ASN1_SCTX_get_template(ASN1_SCTX *p) { return p->tt; }
unsigned long ASN1_SCTX_get_flags(ASN1_SCTX *p) { return p->flags; }
void ASN1_SCTX_set_app_data(ASN1_SCTX *p, void *data) { p->app_data = data; }
void *ASN1_SCTX_get_app_data(ASN1_SCTX *p) { return p->app_data; }

}  // extern "C"
