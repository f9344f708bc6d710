// Cipher method records fetched from providers: the constructor over an
// algorithm row's dispatch table with the constants read once from the
// provider, the counted life, the walk over every provided cipher, the
// questions passed on to the provider, and the overlap test the update
// paths share.
#include <climits>
#include <cstdint>

#include "crypto/evp/evp_method.h"
#include "include/internal/evp_cipher.h"
#include "include/internal/evp_fetch.h"
#include "include/korvane/core_names.h"

namespace {

// Which consistency count a dispatch number adds to.
enum class Counted { kContext, kCipher, kNeither };

// Each instantiation has the same plain signature, so kSlots can hold fields of different function
// types in one array. The result tells take_functions whether this call filled the field.
template <auto Field>
bool store(EVP_CIPHER *cipher, void (*fn)(void)) {
  return krvn::evp::take_first(cipher->*Field, fn);
}

// Ties a dispatch number to the field it fills and to the count it raises; take_functions needs no
// case per function.
struct FunctionSlot {
  int id;
  Counted counted;
  bool (*store)(EVP_CIPHER *cipher, void (*fn)(void));
};

// The one-shot is kNeither because take_functions looks at ccipher itself instead of counting it.
// A number with no row here is passed over without an error, so a provider may list functions this
// table does not know.
constexpr FunctionSlot kSlots[] = {
    {KRVN_FUNC_CIPHER_NEWCTX, Counted::kContext, store<&evp_cipher_st::newctx>},
    {KRVN_FUNC_CIPHER_ENCRYPT_INIT, Counted::kCipher, store<&evp_cipher_st::einit>},
    {KRVN_FUNC_CIPHER_DECRYPT_INIT, Counted::kCipher, store<&evp_cipher_st::dinit>},
    {KRVN_FUNC_CIPHER_UPDATE, Counted::kCipher, store<&evp_cipher_st::cupdate>},
    {KRVN_FUNC_CIPHER_FINAL, Counted::kCipher, store<&evp_cipher_st::cfinal>},
    {KRVN_FUNC_CIPHER_CIPHER, Counted::kNeither, store<&evp_cipher_st::ccipher>},
    {KRVN_FUNC_CIPHER_FREECTX, Counted::kContext, store<&evp_cipher_st::freectx>},
    {KRVN_FUNC_CIPHER_DUPCTX, Counted::kNeither, store<&evp_cipher_st::dupctx>},
    {KRVN_FUNC_CIPHER_GET_PARAMS, Counted::kNeither, store<&evp_cipher_st::get_params>},
    {KRVN_FUNC_CIPHER_GET_CTX_PARAMS, Counted::kNeither, store<&evp_cipher_st::get_ctx_params>},
    {KRVN_FUNC_CIPHER_SET_CTX_PARAMS, Counted::kNeither, store<&evp_cipher_st::set_ctx_params>},
    {KRVN_FUNC_CIPHER_GETTABLE_PARAMS, Counted::kNeither, store<&evp_cipher_st::gettable_params>},
    {KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, Counted::kNeither, store<&evp_cipher_st::gettable_ctx_params>},
    {KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, Counted::kNeither, store<&evp_cipher_st::settable_ctx_params>},
};

// Fills the functions of the dispatch table into their fields, the first
// of each number only, and says whether the set makes a usable cipher:
// new and free, and either the whole streaming set (final optional) or a
// one-shot alone.
bool take_functions(EVP_CIPHER *cipher, const KRVN_DISPATCH *fns) {
  int context_fns = 0, cipher_fns = 0;
  // A null table behaves like an empty one: both counts stay 0 and the context check below refuses
  // it. The entry with function_id 0 ends the table.
  for (; fns != nullptr && fns->function_id != 0; ++fns) {
    for (const FunctionSlot &slot : kSlots) {
      if (slot.id != fns->function_id) continue;
      // Only a store that took effect is counted. A table with KRVN_FUNC_CIPHER_NEWCTX twice and
      // no KRVN_FUNC_CIPHER_FREECTX therefore reaches 1, not 2, and is refused.
      if (slot.store(cipher, fns->function)) {
        if (slot.counted == Counted::kContext) ++context_fns;
        if (slot.counted == Counted::kCipher) ++cipher_fns;
      }
      break;
    }
  }
  if (context_fns != 2) return false;
  // With no streaming function at all, the one-shot has to carry the cipher alone.
  if (cipher_fns == 0) return cipher->ccipher != nullptr;
  // A partial streaming set is refused even beside a one-shot: encrypt init and update alone count
  // 2 and fail here.
  return cipher_fns == 3 || cipher_fns == 4;
}

// The provider's fixed answers, read once into the record's legacy
// fields and flag word.
bool cache_constants(EVP_CIPHER *cipher) {
  // The zeros are the defaults: a parameter the provider leaves unanswered reads as length 0, mode
  // 0 or flag off.
  size_t blksz = 0, ivlen = 0, keylen = 0;
  unsigned int mode = 0;
  int aead = 0, custom_iv = 0, cts = 0, multiblock = 0, randkey = 0;
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_BLOCK_SIZE, &blksz),
      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &ivlen),
      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &keylen),
      KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_MODE, &mode),
      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_AEAD, &aead),
      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_CUSTOM_IV, &custom_iv),
      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_CTS, &cts),
      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK, &multiblock),
      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_HAS_RAND_KEY, &randkey),
      KRVN_PARAM_construct_end(),
  };
  if (evp_cipher_call_get_params(cipher, params) <= 0) return false;
  // The lengths arrive as size_t but the fields are 32 bits wide, so the range is checked before
  // the casts; with a 64-bit size_t, 4294967312 would otherwise narrow to 16. Every failing return
  // comes before the first write to the record.
  if (blksz > INT_MAX || ivlen > INT_MAX || keylen > INT_MAX) return false;
  cipher->block_size = static_cast<int32_t>(blksz);
  cipher->iv_len = static_cast<int32_t>(ivlen);
  cipher->key_len = static_cast<int32_t>(keylen);
  // The mode is the starting value of the flag word and the flags are added by OR;
  // EVP_CIPHER_get_mode later masks it out again with EVP_CIPH_MODE.
  uint32_t flags = mode;
  if (aead != 0) flags |= EVP_CIPH_FLAG_AEAD_CIPHER;
  if (custom_iv != 0) flags |= EVP_CIPH_CUSTOM_IV;
  if (cts != 0) flags |= EVP_CIPH_FLAG_CTS;
  if (multiblock != 0) flags |= EVP_CIPH_FLAG_TLS1_1_MULTIBLOCK;
  // Derived from the record, not asked of the provider, so take_functions must already have stored
  // the one-shot.
  if (cipher->ccipher != nullptr) flags |= EVP_CIPH_FLAG_CUSTOM_CIPHER;
  if (randkey != 0) flags |= EVP_CIPH_RAND_KEY;
  // Here the name's presence in the gettable list decides; no value is read.
  if (KRVN_PARAM_locate_const(EVP_CIPHER_gettable_ctx_params(cipher), KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS) !=
      nullptr)
    flags |= EVP_CIPH_FLAG_CUSTOM_ASN1;
  cipher->flags = flags;
  return true;
}

// These two give the counting calls the void pointer signature that the generic fetch and walk
// take as callbacks.
int up_ref_method(void *cipher) { return EVP_CIPHER_up_ref(static_cast<EVP_CIPHER *>(cipher)); }
void free_method(void *cipher) { EVP_CIPHER_free(static_cast<EVP_CIPHER *>(cipher)); }

// A refusal of the constructor: the record is still its own alone.
void *refuse(EVP_CIPHER *cipher) {
  evp_cipher_free_int(cipher);
  return nullptr;
}

}  // namespace

extern "C" {

EVP_CIPHER *evp_cipher_new(void) { return krvn::evp::new_record<EVP_CIPHER>(); }

void evp_cipher_free_int(EVP_CIPHER *cipher) { krvn::evp::free_record(cipher); }

// Builds one record in a fixed order: names, functions, provider, constants. Any step that fails
// ends in refuse, so the caller gets either a complete record or null. The result is a void
// pointer because the generic fetch calls this through a type-neutral callback.
void *evp_cipher_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  EVP_CIPHER *cipher = evp_cipher_new();
  KRVN_RAISE_RETURN_IF(cipher == nullptr, ERR_LIB_EVP, ERR_R_EVP_LIB, nullptr);
  if (!krvn::evp::take_names<EVP_CIPHER, &evp_cipher_st::nid, OBJ_NAME_TYPE_CIPHER_METH>(cipher, name_id, algodef,
                                                                                         prov))
    return refuse(cipher);
  // This has to come before cache_constants, which questions the provider through the functions
  // stored here.
  if (!take_functions(cipher, algodef->implementation)) {
    ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_PROVIDER_FUNCTIONS);
    return refuse(cipher);
  }
  cipher->prov = prov;
  // The record holds its own reference on the provider, taken before the constants are read. A
  // null provider is accepted and simply not counted.
  if (prov != nullptr) krvn_provider_up_ref(prov);
  if (!cache_constants(cipher)) {
    ERR_raise(ERR_LIB_EVP, EVP_R_CACHE_CONSTANTS_FAILED);
    return refuse(cipher);
  }
  return cipher;
}

// The generic code handles records as void pointers; the constructor and the two adapters passed
// here make the cast back to EVP_CIPHER valid.
EVP_CIPHER *EVP_CIPHER_fetch(KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties) {
  return static_cast<EVP_CIPHER *>(evp_generic_fetch(ctx, KRVN_OP_CIPHER, algorithm, properties,
                                                     evp_cipher_from_algorithm, up_ref_method, free_method));
}

int EVP_CIPHER_up_ref(EVP_CIPHER *cipher) { return krvn::evp::dynamic_up_ref(cipher); }

void EVP_CIPHER_free(EVP_CIPHER *cipher) { krvn::evp::dynamic_free(cipher); }

void EVP_CIPHER_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_CIPHER *cipher, void *arg), void *arg) {
  // The caller's function and argument travel together through the walk's single argument pointer,
  // and do_all_adapter stands in as the type-neutral callback. The pair lives on this stack frame,
  // so it must not be kept beyond the call.
  krvn::evp::do_all_args<EVP_CIPHER> args = {fn, arg};
  evp_generic_do_all(libctx, KRVN_OP_CIPHER, krvn::evp::do_all_adapter<EVP_CIPHER>, &args,
                     evp_cipher_from_algorithm, up_ref_method, free_method);
}

int EVP_CIPHER_get_params(EVP_CIPHER *cipher, KRVN_PARAM params[]) { return krvn::evp::get_params(cipher, params); }

const KRVN_PARAM *EVP_CIPHER_gettable_params(const EVP_CIPHER *cipher) {
  return krvn::evp::gettable_params(cipher);
}

const KRVN_PARAM *EVP_CIPHER_gettable_ctx_params(const EVP_CIPHER *cipher) {
  return krvn::evp::ctx_param_list(cipher, &evp_cipher_st::gettable_ctx_params);
}

const KRVN_PARAM *EVP_CIPHER_settable_ctx_params(const EVP_CIPHER *cipher) {
  return krvn::evp::ctx_param_list(cipher, &evp_cipher_st::settable_ctx_params);
}

int evp_cipher_call_get_params(const EVP_CIPHER *cipher, KRVN_PARAM params[]) {
  return krvn::evp::call_get_params(cipher, params);
}

int evp_cipher_call_get_ctx_params(const EVP_CIPHER *cipher, void *algctx, KRVN_PARAM params[]) {
  return krvn::evp::call_get_ctx_params(cipher, algctx, params);
}

int evp_cipher_call_set_ctx_params(const EVP_CIPHER *cipher, void *algctx, const KRVN_PARAM params[]) {
  return krvn::evp::call_set_ctx_params(cipher, algctx, params);
}

// Both regions are taken to be len bytes long. Equal pointers give 0, since working in place is
// not a partial overlap. With len 16, starts 8 bytes apart give 1 in either order, and starts 16
// apart give 0 because the regions only touch.
int krvn_is_partially_overlapping(const void *ptr1, const void *ptr2, int len) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(ptr1);
  const uintptr_t b = reinterpret_cast<uintptr_t>(ptr2);
  // The subtraction is done on unsigned integers, where wrapping is defined. If ptr1 lies 8 below
  // ptr2, diff wraps to a huge value and 0 - diff gives the 8 back, so one of the two comparisons
  // sees the true distance.
  const uintptr_t diff = a - b;
  // A negative len turns into a huge n here; the len > 0 term in the result cancels it.
  const auto n = static_cast<uintptr_t>(len);
  // Branch-free: the operands may be secret-dependent lengths.
  return static_cast<int>((len > 0) & (diff != 0) & ((diff < n) | (0 - diff < n)));
}

}  // extern "C"
