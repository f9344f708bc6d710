// Key decoding contexts: a decoder context that reads a key into an
// EVP_PKEY through the key managers of the wanted type. The expensive
// collection over every provider runs once per request; later requests
// copy the cached template.
#include <cstring>

#include "runtime/runtime.h"
#include "crypto/encode_decode/decoder_local.h"
#include "include/internal/decoder.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/namemap.h"
#include "include/internal/provider.h"
#include "include/internal/refcount.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace {

// Private and public key, domain and other parameters: what an import
// takes when the context names no selection.
constexpr int kEverything = 0x87;

// What a template's copies read and never change: held by a count, so a
// copy outlives a flush of its template.
struct PkeyShared {
  int32_t refs;
  char *propquery;          // owned, or null
  KORVANE_STACK *keymgmts;  // of EVP_KEYMGMT, one reference each
};

// The construct data of a key decoding context.
struct PkeyData {
  KRVN_LIB_CTX *libctx;
  int selection;
  PkeyShared *shared;       // one reference
  char *object_type;        // the last "data-type" seen: short_type, or owned
  EVP_PKEY **object;        // the caller's result slot
  bool in_context;          // lies in its decoding context's block, which frees it
  // Every key type's name fits here: a decode copies it without allocating.
  char short_type[32];
};

void forget_object_type(PkeyData *data) {
  if (data->object_type != data->short_type) KRVN_free(data->object_type);
  data->object_type = nullptr;
}

bool keep_object_type(PkeyData *data, const char *type) {
  const size_t n = std::strlen(type);
  char *copy = n < sizeof data->short_type ? data->short_type : KRVN_strdup(type);
  if (copy == nullptr) return false;
  // The old name may be the buffer the new one goes to: it is let go first.
  if (data->object_type != data->short_type) KRVN_free(data->object_type);
  if (copy == data->short_type) std::memcpy(copy, type, n + 1);
  data->object_type = copy;
  return true;
}

EVP_KEYMGMT *keymgmt_at(const KORVANE_STACK *sk, int i) {
  return static_cast<EVP_KEYMGMT *>(KORVANE_sk_value(sk, i));
}

void free_keymgmt(void *k) { EVP_KEYMGMT_free(static_cast<EVP_KEYMGMT *>(k)); }

void release_shared(PkeyShared *shared) {
  if (shared == nullptr || !krvn::refcount::down_is_last(shared->refs)) return;
  KORVANE_sk_pop_free(shared->keymgmts, free_keymgmt);
  KRVN_free(shared->propquery);
  KRVN_free(shared);
}

void decoder_clean_pkey_construct_arg(void *arg) {
  auto *data = static_cast<PkeyData *>(arg);
  if (data == nullptr) return;
  release_shared(data->shared);
  forget_object_type(data);
  if (!data->in_context) KRVN_free(data);
}

// The first collected key manager of the decoder's provider that can load
// the object type, else one fetched by it; null when none.
EVP_KEYMGMT *choose_keymgmt(const PkeyData *data, const KRVN_PROVIDER *decoder_prov) {
  // Without a type ever named there is nothing to choose or fetch by.
  if (data->object_type == nullptr) return nullptr;
  const KORVANE_STACK *keymgmts = data->shared->keymgmts;
  // EVP_KEYMGMT_is_a for each candidate, with the type's number looked up
  // once, and only when a candidate's own name is not the very text.
  // A decoder without a provider shares no key manager's.
  int type_id = -1;
  for (int i = 0; decoder_prov != nullptr && i < KORVANE_sk_num(keymgmts); ++i) {
    EVP_KEYMGMT *k = keymgmt_at(keymgmts, i);
    if (EVP_KEYMGMT_get0_provider(k) != decoder_prov || !evp_keymgmt_has_load(k)) continue;
    const char *own_name = EVP_KEYMGMT_get0_name(k);
    if (own_name == nullptr || std::strcmp(own_name, data->object_type) != 0) {
      if (type_id < 0)
        type_id = krvn_namemap_name2num(krvn_namemap_stored(krvn_provider_libctx(decoder_prov)), data->object_type);
      if (type_id == 0 || evp_keymgmt_get_number(k) != type_id) continue;
    }
    return EVP_KEYMGMT_up_ref(k) ? k : nullptr;
  }
  return EVP_KEYMGMT_fetch(data->libctx, data->object_type, data->shared->propquery);
}

// The key data behind the reference: loaded when the key manager shares
// the decoder's provider, else exported by the decoder and imported.
void *key_data(KRVN_DECODER_INSTANCE *inst, EVP_KEYMGMT *keymgmt, const PkeyData *data, const void *ref,
               size_t ref_sz) {
  if (EVP_KEYMGMT_get0_provider(keymgmt) == inst->decoder->head.prov) return evp_keymgmt_load(keymgmt, ref, ref_sz);
  evp_keymgmt_util_try_import_data_st import = {keymgmt, nullptr, 0,
                                                 data->selection != 0 ? data->selection : kEverything};
  // What the import made is the answer, whatever the export says.
  KRVN_DECODER_export(inst, ref, ref_sz, evp_keymgmt_util_try_import, &import);
  return import.keydata;
}

int decoder_construct_pkey(KRVN_DECODER_INSTANCE *inst, const KRVN_PARAM *params, void *arg) {
  auto *data = static_cast<PkeyData *>(arg);
  // The first of each name, as KRVN_PARAM_locate_const finds it, in one
  // walk over the object's few parameters.
  const KRVN_PARAM *type_param = nullptr;
  const KRVN_PARAM *p = nullptr;
  for (const KRVN_PARAM *q = params; q != nullptr && q->key != nullptr; ++q) {
    if (type_param == nullptr && q->key[0] == 'd' && std::strcmp(q->key, "data-type") == 0)
      type_param = q;
    else if (p == nullptr && q->key[0] == 'r' && std::strcmp(q->key, "reference") == 0)
      p = q;
  }
  if (type_param != nullptr) {
    const char *type = nullptr;
    if (!KRVN_PARAM_get_utf8_string_ptr(type_param, &type) || !keep_object_type(data, type)) return 0;
  }
  if (p == nullptr || p->data_type != KRVN_PARAM_OCTET_STRING) return 0;
  EVP_KEYMGMT *keymgmt = choose_keymgmt(data, inst->decoder->head.prov);
  if (keymgmt == nullptr) return *data->object != nullptr ? 1 : 0;
  void *keydata = key_data(inst, keymgmt, data, p->data, p->data_size);
  EVP_PKEY *pkey = keydata != nullptr ? evp_keymgmt_util_make_pkey(keymgmt, keydata) : nullptr;
  if (keydata != nullptr && pkey == nullptr) evp_keymgmt_freedata(keymgmt, keydata);
  EVP_KEYMGMT_free(keymgmt);
  if (pkey == nullptr) return 0;
  EVP_PKEY_free(*data->object);
  *data->object = pkey;
  return 1;
}

// ---- building a template ----

struct Collection {
  KRVN_LIB_CTX *libctx;
  KRVN_DECODER_CTX *ctx;
  const char *keytype;
  int keytype_id;
  int sm2_id;  // 0 unless the key type is the EC one, which SM2 keys share
  int added;
  bool error;
  bool keytype_resolved;
  KORVANE_STACK *keymgmts;
};

void collect_keymgmt(EVP_KEYMGMT *keymgmt, void *arg) {
  auto *c = static_cast<Collection *>(arg);
  if (c->keytype != nullptr) {
    if (!c->keytype_resolved) {
      const KRVN_NAMEMAP *map = krvn_namemap_stored(c->libctx);
      c->keytype_id = krvn_namemap_name2num(map, c->keytype);
      if (c->keytype_id != 0 &&
          (std::strcmp(c->keytype, "id-ecPublicKey") == 0 || std::strcmp(c->keytype, "1.2.840.10045.2.1") == 0))
        c->sm2_id = krvn_namemap_name2num(map, "SM2");
      c->keytype_resolved = true;
    }
    if (c->keytype_id == 0) return;
    const int id = evp_keymgmt_get_number(keymgmt);
    if (id != c->keytype_id && (c->sm2_id == 0 || id != c->sm2_id)) return;
  }
  if (!EVP_KEYMGMT_up_ref(keymgmt)) return;
  if (KORVANE_sk_push(c->keymgmts, keymgmt) <= 0) {
    EVP_KEYMGMT_free(keymgmt);
    c->error = true;
  }
}

void collect_decoder(KRVN_DECODER *decoder, void *arg) {
  auto *c = static_cast<Collection *>(arg);
  if (c->error) return;
  if (decoder->head.does_selection != nullptr &&
      !krvn_call(decoder->head.does_selection, krvn_provider_ctx(decoder->head.prov), c->ctx->selection))
    return;
  for (int i = 0; i < KORVANE_sk_num(c->keymgmts) && !c->error; ++i) {
    if (evp_keymgmt_get_number(keymgmt_at(c->keymgmts, i)) != decoder->head.name_id) continue;
    KRVN_DECODER_INSTANCE *inst = krvn::decoder::instance_with_new_ctx(decoder);
    if (inst == nullptr || !krvn_decoder_ctx_add_decoder_inst(c->ctx, inst)) {
      krvn_decoder_instance_free(inst);
      c->error = true;
      return;
    }
    ++c->added;
  }
}

// The construct data, key managers and decoders of a new template.
bool setup_for_pkey(KRVN_DECODER_CTX *templ, const char *keytype, KRVN_LIB_CTX *libctx, const char *propquery) {
  auto *data = static_cast<PkeyData *>(KRVN_zalloc(sizeof(PkeyData)));
  if (data == nullptr) return false;
  data->shared = static_cast<PkeyShared *>(KRVN_zalloc(sizeof(PkeyShared)));
  if (data->shared == nullptr) {
    decoder_clean_pkey_construct_arg(data);
    return false;
  }
  data->shared->refs = 1;
  if (propquery != nullptr && (data->shared->propquery = KRVN_strdup(propquery)) == nullptr) {
    decoder_clean_pkey_construct_arg(data);
    return false;
  }
  data->shared->keymgmts = KORVANE_sk_new_null();
  if (data->shared->keymgmts == nullptr) {
    decoder_clean_pkey_construct_arg(data);
    KRVN_RAISE_RETURN(ERR_LIB_KRVN_DECODER, ERR_R_CRYPTO_LIB, false);
  }
  data->libctx = libctx;
  data->selection = templ->selection;
  Collection c = {libctx, templ, keytype, 0, 0, 0, false, false, data->shared->keymgmts};
  EVP_KEYMGMT_do_all_provided(libctx, collect_keymgmt, &c);
  KRVN_DECODER_do_all_provided(libctx, collect_decoder, &c);
  if (c.error || c.added == 0) {
    // Without a decoder the template has nothing to construct with: the
    // caller's copy then fails when it decodes.
    decoder_clean_pkey_construct_arg(data);
    return !c.error;
  }
  templ->construct = decoder_construct_pkey;
  templ->construct_data = data;
  templ->cleanup = decoder_clean_pkey_construct_arg;
  return true;
}

int set_propquery(KRVN_DECODER_CTX *ctx, const char *propquery) {
  if (propquery == nullptr) return 1;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("properties", const_cast<char *>(propquery), 0),
                         KRVN_PARAM_construct_end()};
  return KRVN_DECODER_CTX_set_params(ctx, params);
}

KRVN_DECODER_CTX *new_template(int selection, const char *keytype, KRVN_LIB_CTX *libctx, const char *propquery) {
  KRVN_DECODER_CTX *templ = KRVN_DECODER_CTX_new();
  KRVN_RAISE_RETURN_IF(templ == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_KRVN_DECODER_LIB, nullptr);
  templ->selection = selection;
  if (setup_for_pkey(templ, keytype, libctx, propquery) && KRVN_DECODER_CTX_add_extra(templ, libctx, propquery) &&
      set_propquery(templ, propquery) && krvn::decoder::share_instances(templ))
    return templ;
  KRVN_DECODER_CTX_free(templ);
  KRVN_RAISE_RETURN(ERR_LIB_KRVN_DECODER, ERR_R_KRVN_DECODER_LIB, nullptr);
}

// ---- the caller's copy ----

struct CopyArgs {
  EVP_PKEY **pkey;
  const char *input_type;
  const char *input_structure;
  const char *propquery;
};

// The construct data of a copy, in the copy's own block: the template's
// shared part with the caller's slot. Set on dest with its cleanup at
// once, so a later failure lets its reference go.
void copy_construct_data(KRVN_DECODER_CTX *dest, PkeyData *data, const PkeyData *src, EVP_PKEY **pkey) {
  data->in_context = true;
  dest->construct_data = data;
  dest->cleanup = decoder_clean_pkey_construct_arg;
  data->libctx = src->libctx;
  data->selection = src->selection;
  data->object = pkey;
  krvn::refcount::add(src->shared->refs);
  data->shared = src->shared;
}

KRVN_DECODER_CTX *copy_for_pkey(const KRVN_DECODER_CTX *src, void *varg) {
  const auto *args = static_cast<const CopyArgs *>(varg);
  const auto *src_data = static_cast<const PkeyData *>(src->construct_data);
  void *data = nullptr;
  KRVN_DECODER_CTX *dest = krvn::decoder::copy_of(src, src_data != nullptr ? sizeof(PkeyData) : 0, &data);
  KRVN_RAISE_RETURN_IF(dest == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_KRVN_DECODER_LIB, nullptr);
  dest->start_input_type = args->input_type;
  dest->input_structure = args->input_structure;
  dest->construct = src->construct;
  if (src_data != nullptr) copy_construct_data(dest, static_cast<PkeyData *>(data), src_data, args->pkey);
  dest->cleanup = src->cleanup;
  if (set_propquery(dest, args->propquery) != 0) return dest;
  KRVN_DECODER_CTX_free(dest);
  KRVN_RAISE_RETURN(ERR_LIB_KRVN_DECODER, ERR_R_KRVN_DECODER_LIB, nullptr);
}

}  // namespace

extern "C" {

KRVN_DECODER_CTX *KRVN_DECODER_CTX_new_for_pkey(EVP_PKEY **pkey, const char *input_type, const char *input_struct,
                                                const char *keytype, int selection, KRVN_LIB_CTX *libctx,
                                                const char *propquery) {
  const krvn::decoder::CacheKey key = {input_type, input_struct, keytype, selection, propquery};
  CopyArgs args = {pkey, input_type, input_struct, propquery};
  const krvn::decoder::TemplateCopy copy = {copy_for_pkey, &args};
  KRVN_DECODER_CTX *ctx = nullptr;
  const int cached = krvn::decoder::cache_copy_cached(libctx, key, copy, &ctx);
  if (cached != 0) return ctx;
  KRVN_DECODER_CTX *templ = new_template(selection, keytype, libctx, propquery);
  if (templ == nullptr) return nullptr;
  return krvn::decoder::cache_insert_and_copy(libctx, key, templ, copy);
}

}  // extern "C"
