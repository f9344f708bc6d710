// Digest records built by the application: a legacy record filled field by
// field, each field settable once while it is zero. Contexts always run
// such a record's own functions.
#include "runtime/runtime.h"
#include "crypto/evp/evp_method.h"
#include "include/internal/evp_md.h"
#include "include/korvane/crypto.h"

using krvn::evp::set_once;

extern "C" {

// Makes, fills and reads digest records owned by an application. EVP_MD_meth_new gives an empty
// record marked EVP_ORIG_METH, or null if none could be allocated; the setters then fill it
// through set_once, and contexts call the stored functions. Because a field takes one value, a
// setting cannot be corrected later, and a value of zero leaves the field open.
EVP_MD *EVP_MD_meth_new(int md_type, int pkey_type) {
  EVP_MD *md = evp_md_new();
  if (md != nullptr) {
    md->type = md_type;
    md->pkey_type = pkey_type;
    md->origin = EVP_ORIG_METH;
  }
  return md;
}

// Allocates through evp_md_new like EVP_MD_meth_new. Fields that were set in the source count as
// set in the copy, so their setters refuse a new value.
EVP_MD *EVP_MD_meth_dup(const EVP_MD *md) { return krvn::evp::meth_dup<EVP_MD, evp_md_new>(md); }

void EVP_MD_meth_free(EVP_MD *md) { krvn::evp::meth_free(md); }

int EVP_MD_meth_set_input_blocksize(EVP_MD *md, int blocksize) { return set_once(md->block_size, blocksize); }

// A final writes the result size into the caller's buffer of
// EVP_MAX_MD_SIZE bytes, so a larger size is refused here.
int EVP_MD_meth_set_result_size(EVP_MD *md, int resultsize) {
  // A size of exactly EVP_MAX_MD_SIZE is accepted. A refusal here leaves the field unset, so a
  // valid size can still follow.
  if (resultsize > EVP_MAX_MD_SIZE) return 0;
  return set_once(md->md_size, resultsize);
}

// This is the size of the state behind md_data, so it has to match the struct that the record's
// functions cast to.
int EVP_MD_meth_set_app_datasize(EVP_MD *md, int datasize) { return set_once(md->ctx_size, datasize); }
// All flags have to be combined in one call; a second call does not add to the first.
int EVP_MD_meth_set_flags(EVP_MD *md, unsigned long flags) { return set_once(md->flags, flags); }
int EVP_MD_meth_set_init(EVP_MD *md, int (*init)(EVP_MD_CTX *ctx)) { return set_once(md->init, init); }
int EVP_MD_meth_set_update(EVP_MD *md, int (*update)(EVP_MD_CTX *ctx, const void *data, size_t count)) {
  return set_once(md->update, update);
}
int EVP_MD_meth_set_final(EVP_MD *md, int (*final)(EVP_MD_CTX *ctx, unsigned char *md)) {
  return set_once(md->final, final);
}
int EVP_MD_meth_set_copy(EVP_MD *md, int (*copy)(EVP_MD_CTX *to, const EVP_MD_CTX *from)) {
  return set_once(md->copy, copy);
}
int EVP_MD_meth_set_cleanup(EVP_MD *md, int (*cleanup)(EVP_MD_CTX *ctx)) { return set_once(md->cleanup, cleanup); }
// Stored as md_ctrl, the field the built-in records use for controls such as the SHAKE output
// length.
int EVP_MD_meth_set_ctrl(EVP_MD *md, int (*ctrl)(EVP_MD_CTX *ctx, int cmd, int p1, void *p2)) {
  return set_once(md->md_ctrl, ctrl);
}

// The getters read the fields directly: md must not be null, and a 0 or null result means the
// field was not set.
int EVP_MD_meth_get_input_blocksize(const EVP_MD *md) { return md->block_size; }
int EVP_MD_meth_get_result_size(const EVP_MD *md) { return md->md_size; }
int EVP_MD_meth_get_app_datasize(const EVP_MD *md) { return md->ctx_size; }
unsigned long EVP_MD_meth_get_flags(const EVP_MD *md) { return md->flags; }
int (*EVP_MD_meth_get_init(const EVP_MD *md))(EVP_MD_CTX *ctx) { return md->init; }
int (*EVP_MD_meth_get_update(const EVP_MD *md))(EVP_MD_CTX *ctx, const void *data, size_t count) { return md->update; }
int (*EVP_MD_meth_get_final(const EVP_MD *md))(EVP_MD_CTX *ctx, unsigned char *md) { return md->final; }
int (*EVP_MD_meth_get_copy(const EVP_MD *md))(EVP_MD_CTX *to, const EVP_MD_CTX *from) { return md->copy; }
int (*EVP_MD_meth_get_cleanup(const EVP_MD *md))(EVP_MD_CTX *ctx) { return md->cleanup; }
int (*EVP_MD_meth_get_ctrl(const EVP_MD *md))(EVP_MD_CTX *ctx, int cmd, int p1, void *p2) { return md->md_ctrl; }

}  // extern "C"
