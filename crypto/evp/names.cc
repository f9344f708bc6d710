// The built-in digests in the name table, under their identifiers' names
// and a fixed set of aliases; look-up by name, falling back on the names a
// provider gave the name map; iteration; and the tables' end at close.
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/evp_md.h"
#include "include/internal/namemap.h"
#include "include/internal/objects.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/objects.h"

namespace {

const EVP_MD *md_by_table_name(const char *name) {
  return reinterpret_cast<const EVP_MD *>(OBJ_NAME_get(name, OBJ_NAME_TYPE_MD_METH));
}

void add_alias(const char *alias, const char *target) {
  OBJ_NAME_add(alias, OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, target);
}

struct first_record {
  const EVP_MD *md;
};
void find_first_record(const char *name, void *vdata) {
  auto *data = static_cast<first_record *>(vdata);
  if (data->md == nullptr) data->md = md_by_table_name(name);
}

struct do_all_args {
  void (*fn)(const EVP_MD *md, const char *from, const char *to, void *x);
  void *arg;
};
void do_all_adapter(const OBJ_NAME *nm, void *varg) {
  auto *args = static_cast<do_all_args *>(varg);
  if (nm->alias != 0)
    krvn_call(args->fn, static_cast<const EVP_MD *>(nullptr), nm->name, nm->data, args->arg);
  else
    krvn_call(args->fn, reinterpret_cast<const EVP_MD *>(nm->data), nm->name, static_cast<const char *>(nullptr),
              args->arg);
}

void md_do_all(void (*walk)(int, void (*)(const OBJ_NAME *, void *), void *),
               void (*fn)(const EVP_MD *, const char *, const char *, void *), void *arg) {
  KORVANE_init_crypto(KORVANE_INIT_ADD_ALL_DIGESTS, nullptr);
  do_all_args args = {fn, arg};
  walk(OBJ_NAME_TYPE_MD_METH, do_all_adapter, &args);
}

}  // namespace

extern "C" {

int EVP_add_digest(const EVP_MD *md) {
  const char *sn = OBJ_nid2sn(md->type);
  const char *data = reinterpret_cast<const char *>(md);
  if (OBJ_NAME_add(sn, OBJ_NAME_TYPE_MD_METH, data) == 0) return 0;
  int r = OBJ_NAME_add(OBJ_nid2ln(md->type), OBJ_NAME_TYPE_MD_METH, data);
  if (r == 0) return 0;
  if (md->pkey_type != 0 && md->pkey_type != md->type) {
    r = OBJ_NAME_add(OBJ_nid2sn(md->pkey_type), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, sn);
    if (r == 0) return 0;
    r = OBJ_NAME_add(OBJ_nid2ln(md->pkey_type), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, sn);
  }
  return r;
}

// The registration list: the results of the single adds are not kept.
void krvn_add_all_digests_int(void) {
  EVP_add_digest(EVP_md4());
  EVP_add_digest(EVP_md5());
  add_alias("ssl3-md5", "MD5");
  EVP_add_digest(EVP_md5_sha1());
  EVP_add_digest(EVP_sha1());
  add_alias("ssl3-sha1", "SHA1");
  add_alias("RSA-SHA1-2", "RSA-SHA1");
  EVP_add_digest(EVP_mdc2());
  EVP_add_digest(EVP_ripemd160());
  add_alias("ripemd", "RIPEMD160");
  add_alias("rmd160", "RIPEMD160");
  EVP_add_digest(EVP_sha224());
  EVP_add_digest(EVP_sha256());
  EVP_add_digest(EVP_sha384());
  EVP_add_digest(EVP_sha512());
  EVP_add_digest(EVP_sha512_224());
  EVP_add_digest(EVP_sha512_256());
  EVP_add_digest(EVP_whirlpool());
  EVP_add_digest(EVP_sm3());
  EVP_add_digest(EVP_blake2b512());
  EVP_add_digest(EVP_blake2s256());
  EVP_add_digest(EVP_sha3_224());
  EVP_add_digest(EVP_sha3_256());
  EVP_add_digest(EVP_sha3_384());
  EVP_add_digest(EVP_sha3_512());
  EVP_add_digest(EVP_shake128());
  EVP_add_digest(EVP_shake256());
}

// No cipher record exists yet; the cipher families enter here as they are
// built.
void krvn_add_all_ciphers_int(void) {}

const EVP_MD *evp_get_digestbyname_ex(KRVN_LIB_CTX *libctx, const char *name) {
  if (KORVANE_init_crypto(KORVANE_INIT_ADD_ALL_DIGESTS, nullptr) == 0) return nullptr;
  if (const EVP_MD *md = md_by_table_name(name); md != nullptr) return md;

  KRVN_NAMEMAP *map = krvn_namemap_stored(libctx);
  int id = krvn_namemap_name2num(map, name);
  if (id == 0) {
    // A provider that offers the name enters its names into the map.
    ERR_set_mark();
    EVP_MD_free(EVP_MD_fetch(libctx, name, nullptr));
    ERR_pop_to_mark();
    id = krvn_namemap_name2num(map, name);
    if (id == 0) return nullptr;
  }
  first_record found = {nullptr};
  if (krvn_namemap_doall_names(map, id, find_first_record, &found) == 0) return nullptr;
  return found.md;
}

const EVP_MD *EVP_get_digestbyname(const char *name) { return evp_get_digestbyname_ex(nullptr, name); }

void EVP_MD_do_all(void (*fn)(const EVP_MD *md, const char *from, const char *to, void *x), void *arg) {
  md_do_all(OBJ_NAME_do_all, fn, arg);
}

void EVP_MD_do_all_sorted(void (*fn)(const EVP_MD *md, const char *from, const char *to, void *x), void *arg) {
  md_do_all(OBJ_NAME_do_all_sorted, fn, arg);
}

// At library close. The password-based encryption table and the key
// methods an application added join this as they are built.
void evp_cleanup_int(void) {
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_KDF_METH);
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_CIPHER_METH);
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_MD_METH);
  OBJ_NAME_cleanup(-1);
  OBJ_sigid_free();
}

}  // extern "C"
