// The settings of a cipher context: controls (a legacy record's own, or
// translated into one provider parameter exchange), context parameters,
// the cached key and IV lengths, padding, key length, random keys and the
// context flags.
#include <climits>
#include <cstring>

#include "runtime/runtime.h"
#include "include/korvane/rand.h"
#include "include/internal/err.h"
#include "include/internal/evp_cipher.h"
#include "include/internal/provider.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

// What a control's number and pointer become as one provider parameter.
enum class Kind : uint8_t { Size, Uint, Octet };
// Size and Uint values travel through local variables in simple_control, while Octet hands the
// caller's own buffer to the provider, with the control's number as its length.
enum class Way : uint8_t { Set, Get };
// What a negative number does before any provider call.
enum class Negative : uint8_t {
  Passed,      // taken as it is
  // simple_control returns before it builds a parameter, so the provider never sees the number and
  // no error is raised.
  Zero,        // the control answers 0
  MinusOne,    // the control answers -1, not turned into an error
  EmptyOctet,  // the octet value is sent with length 0
};

// One row turns one control code into one parameter exchange. A row with int_result set needs a
// pointer to a writable int from the caller, because simple_control stores through it after a
// successful get.
struct SimpleControl {
  int code;
  const char *name;
  Kind kind;
  Way way;
  Negative negative;
  bool int_result;  // a get whose value is written to an int at the pointer
};

// Controls that are one parameter each; the rest are handled in code.
constexpr SimpleControl kSimpleControls[] = {
    {EVP_CTRL_GET_RC2_KEY_BITS, KRVN_CIPHER_PARAM_RC2_KEYBITS, Kind::Size, Way::Get, Negative::Passed, true},
    {EVP_CTRL_SET_RC2_KEY_BITS, KRVN_CIPHER_PARAM_RC2_KEYBITS, Kind::Size, Way::Set, Negative::Passed, false},
    {EVP_CTRL_GET_RC5_ROUNDS, KRVN_CIPHER_PARAM_ROUNDS, Kind::Uint, Way::Get, Negative::Zero, true},
    {EVP_CTRL_SET_RC5_ROUNDS, KRVN_CIPHER_PARAM_ROUNDS, Kind::Uint, Way::Set, Negative::Zero, false},
    {EVP_CTRL_RAND_KEY, KRVN_CIPHER_PARAM_RANDOM_KEY, Kind::Octet, Way::Get, Negative::Passed, false},
    {EVP_CTRL_AEAD_GET_TAG, KRVN_CIPHER_PARAM_AEAD_TAG, Kind::Octet, Way::Get, Negative::Passed, false},
    {EVP_CTRL_AEAD_SET_TAG, KRVN_CIPHER_PARAM_AEAD_TAG, Kind::Octet, Way::Set, Negative::Passed, false},
    {EVP_CTRL_AEAD_SET_IV_FIXED, KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, Kind::Octet, Way::Set, Negative::Passed,
     false},
    {EVP_CTRL_GCM_IV_GEN, KRVN_CIPHER_PARAM_AEAD_TLS1_GET_IV_GEN, Kind::Octet, Way::Get, Negative::EmptyOctet, false},
    {EVP_CTRL_AEAD_SET_MAC_KEY, KRVN_CIPHER_PARAM_AEAD_MAC_KEY, Kind::Octet, Way::Set, Negative::MinusOne, false},
    {EVP_CTRL_GCM_SET_IV_INV, KRVN_CIPHER_PARAM_AEAD_TLS1_SET_IV_INV, Kind::Octet, Way::Set, Negative::Zero, false},
    {EVP_CTRL_SET_SPEED, KRVN_CIPHER_PARAM_SPEED, Kind::Uint, Way::Set, Negative::Zero, false},
};

// A control's answer, and whether it stands as it is (a -1 that is not
// "not implemented").
struct Answer {
  int value;
  // EVP_CIPHER_CTX_ctrl raises "operation not implemented" and answers 0 for a -1 with this false.
  // With it true, the caller receives the -1 itself.
  bool as_is;
};

// Passes only the cipher and its algctx, so unlike EVP_CIPHER_CTX_set_params it cannot refresh
// key_len or iv_len. A caller that changes a length through it must update or invalidate the
// cached value itself.
int set_ctx(EVP_CIPHER_CTX *ctx, const KRVN_PARAM params[]) {
  return evp_cipher_call_set_ctx_params(ctx->cipher, ctx->algctx, params);
}

int get_ctx(EVP_CIPHER_CTX *ctx, KRVN_PARAM params[]) {
  return evp_cipher_call_get_ctx_params(ctx->cipher, ctx->algctx, params);
}

// Folds a get's status and its size into one int answer, where 0 means failure. A size above
// INT_MAX also gives 0, since the cast could otherwise turn it negative: with ret 1, a size of 100
// gives 100 and INT_MAX + 1 gives 0.
int size_answer(int ret, size_t value) {
  if (ret <= 0) return 0;
  return value > static_cast<size_t>(INT_MAX) ? 0 : static_cast<int>(value);
}

Answer simple_control(EVP_CIPHER_CTX *ctx, const SimpleControl &row, int arg, void *ptr) {
  if (arg < 0) {
    if (row.negative == Negative::Zero) return {0, false};
    if (row.negative == Negative::MinusOne) return {-1, true};
  }
  // The parameter holds the address of size or uint, not a copy, so a get writes its result here.
  // Both must therefore live until the provider call has returned.
  size_t size = static_cast<size_t>(arg);
  unsigned int uint = static_cast<unsigned int>(arg);
  // The second element stays as the end marker that terminates the list; only the first is
  // replaced below.
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  switch (row.kind) {
    case Kind::Size:
      params[0] = KRVN_PARAM_construct_size_t(row.name, &size);
      break;
    case Kind::Uint:
      params[0] = KRVN_PARAM_construct_uint(row.name, &uint);
      break;
    case Kind::Octet:
      // A negative number that gets this far is sent as length 0, for rows marked Passed as well
      // as EmptyOctet. Casting -1 directly would announce a buffer of the largest possible size.
      params[0] = KRVN_PARAM_construct_octet_string(row.name, ptr, arg < 0 ? 0 : static_cast<size_t>(arg));
      break;
  }
  if (row.way == Way::Set) return {set_ctx(ctx, params), false};
  const int ret = get_ctx(ctx, params);
  // The caller's int is written only after a successful get, so a failed one leaves it as it was.
  // The control still answers with the provider's status, not the value.
  if (ret > 0 && row.int_result)
    *static_cast<int *>(ptr) = static_cast<int>(row.kind == Kind::Size ? size : uint);
  return {ret, false};
}

// A new cached length: the cache is marked unknown before the provider
// is asked, and is read back from it afterwards.
Answer set_length(EVP_CIPHER_CTX *ctx, const char *name, int32_t &cached, size_t value) {
  // Clearing first means that even a failed set leaves no stale length behind. The set does not
  // fill the cache again: the next EVP_CIPHER_CTX_get_key_length or EVP_CIPHER_CTX_get_iv_length
  // finds -1 and asks the provider.
  cached = -1;
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(name, &value), KRVN_PARAM_construct_end()};
  return {set_ctx(ctx, params), false};
}

// Two exchanges in a fixed order: the additional data goes in first, then the padding size is read
// back, and that size is the control's answer. If either step fails, its status is returned
// instead.
Answer tls_aad(EVP_CIPHER_CTX *ctx, int arg, void *ptr) {
  KRVN_PARAM params[2] = {
      KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, ptr, static_cast<size_t>(arg)),
      KRVN_PARAM_construct_end()};
  int ret = set_ctx(ctx, params);
  if (ret <= 0) return {ret, false};
  size_t pad = 0;
  params[0] = KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD, &pad);
  ret = get_ctx(ctx, params);
  if (ret <= 0) return {ret, false};
  return {static_cast<int>(pad), false};
}

// The multi-record controls: a set, then a get of the size the caller
// needs; a failed set is answered as it is.
Answer multiblock(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  size_t size = 0;
  // The arrays are sized for the longest lists built below, three parameters and an end marker for
  // a set, two and an end marker for a get.
  KRVN_PARAM set[4];
  KRVN_PARAM get[3];
  // This control uses only the number, as the fragment size, and leaves before ptr is read as a
  // parameter block.
  if (type == EVP_CTRL_TLS1_1_MULTIBLOCK_MAX_BUFSIZE) {
    size_t frag = static_cast<size_t>(arg);
    set[0] = KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_MAX_SEND_FRAGMENT, &frag);
    set[1] = KRVN_PARAM_construct_end();
    if (set_ctx(ctx, set) <= 0) return {0, false};
    get[0] = KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_MAX_BUFSIZE, &size);
    get[1] = KRVN_PARAM_construct_end();
    return {size_answer(get_ctx(ctx, get), size), false};
  }
  if (type == EVP_CTRL_TLS1_1_MULTIBLOCK_AAD && arg < 16) return {0, false};
  auto *mb = static_cast<EVP_CTRL_TLS1_1_MULTIBLOCK_PARAM *>(ptr);
  // The octet constructor takes a non-const pointer, hence the cast; inp appears only in the set
  // lists, as input for the provider.
  auto *inp = const_cast<unsigned char *>(mb->inp);
  if (type == EVP_CTRL_TLS1_1_MULTIBLOCK_AAD) {
    set[0] = KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_AAD, inp, mb->len);
    set[1] = KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_INTERLEAVE, &mb->interleave);
    set[2] = KRVN_PARAM_construct_end();
    get[0] = KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_AAD_PACKLEN, &size);
    // The get points at the same interleave field the set read from, so a value the provider
    // chooses is written back into the caller's block.
    get[1] = KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_INTERLEAVE, &mb->interleave);
    get[2] = KRVN_PARAM_construct_end();
  } else {
    set[0] = KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_ENC, mb->out, mb->len);
    set[1] = KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_ENC_IN, inp, mb->len);
    set[2] = KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_INTERLEAVE, &mb->interleave);
    set[3] = KRVN_PARAM_construct_end();
    get[0] = KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_ENC_LEN, &size);
    get[1] = KRVN_PARAM_construct_end();
  }
  const int ret = set_ctx(ctx, set);
  // Marked as_is so that a -1 from the provider reaches the caller unchanged. A failure of the get
  // that follows is reported as 0 through size_answer.
  if (ret <= 0) return {ret, true};
  return {size_answer(get_ctx(ctx, get), size), false};
}

// A control code as the provider sees it; -1 stands for "not translated".
Answer provider_control(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  // The table is searched before the switch, so a code listed there never reaches a case below.
  for (const SimpleControl &row : kSimpleControls)
    if (row.code == type) return simple_control(ctx, row, arg, ptr);
  switch (type) {
    case EVP_CTRL_INIT:
      return {1, false};
    case EVP_CTRL_SET_KEY_LENGTH:
      if (arg < 0) return {0, false};
      // An unchanged length succeeds without a provider call and keeps the cache. An unknown cache
      // holds -1 and cannot match here, since negative numbers have already been turned away.
      if (arg == ctx->key_len) return {1, false};
      return set_length(ctx, KRVN_CIPHER_PARAM_KEYLEN, ctx->key_len, static_cast<size_t>(arg));
    case EVP_CTRL_AEAD_SET_IVLEN:
      if (arg < 0) return {0, false};
      if (arg == ctx->iv_len) return {1, false};
      return set_length(ctx, KRVN_CIPHER_PARAM_IVLEN, ctx->iv_len, static_cast<size_t>(arg));
    case EVP_CTRL_CCM_SET_L:
      // L bytes of length field leave 15 - L for the nonce.
      if (arg < 2 || arg > 8) return {0, false};
      // The accepted range of 2 to 8 gives IV lengths from 13 down to 7; for example, an arg of 3
      // asks for 15 - 3 = 12 bytes.
      return set_length(ctx, KRVN_CIPHER_PARAM_IVLEN, ctx->iv_len, static_cast<size_t>(15 - arg));
    case EVP_CTRL_AEAD_TLS1_AAD:
      return tls_aad(ctx, arg, ptr);
    case EVP_CTRL_TLS1_1_MULTIBLOCK_AAD:
    case EVP_CTRL_TLS1_1_MULTIBLOCK_ENCRYPT:
    case EVP_CTRL_TLS1_1_MULTIBLOCK_MAX_BUFSIZE:
      return multiblock(ctx, type, arg, ptr);
    default:
      return {-1, false};
  }
}

// Reads a length parameter the caller set into a cached length; a value
// that is no int leaves the cache unknown and fails.
int cache_length(const KRVN_PARAM params[], const char *name, int32_t &cached) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, name);
  // An absent parameter is no failure: the caller did not set this length, so the cached one still
  // holds.
  if (p == nullptr) return 1;
  int value = 0;
  if (KRVN_PARAM_get_int(p, &value) == 0) {
    cached = -1;
    return 0;
  }
  cached = value;
  return 1;
}

// Mirrors the bit-length flag to a provider, which counts lengths itself.
void send_use_bits(EVP_CIPHER_CTX *ctx, unsigned int on) {
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_USE_BITS, &on), KRVN_PARAM_construct_end()};
  // The result is dropped because the flag functions return nothing. The flag in the context
  // stands even when there is no cipher or it takes no parameters.
  EVP_CIPHER_CTX_set_params(ctx, params);
}

}  // namespace

extern "C" {

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || ctx->cipher == nullptr, ERR_LIB_EVP, EVP_R_NO_CIPHER_SET, 0);
  Answer answer{0, false};
  if (ctx->cipher->prov != nullptr) {
    answer = provider_control(ctx, type, arg, ptr);
  } else {
    KRVN_RAISE_RETURN_IF(ctx->cipher->ctrl == nullptr, ERR_LIB_EVP, EVP_R_CTRL_NOT_IMPLEMENTED, 0);
    answer.value = krvn_call(ctx->cipher->ctrl, ctx, type, arg, ptr);
  }
  // The one place where -1 becomes an error. It covers untranslated codes, a legacy control's own
  // -1 and a provider's -1, unless the answer is marked as_is.
  KRVN_RAISE_RETURN_IF(answer.value == -1 && !answer.as_is, ERR_LIB_EVP, EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED, 0);
  return answer.value;
}

int EVP_CIPHER_CTX_set_params(EVP_CIPHER_CTX *ctx, const KRVN_PARAM *params) {
  if (ctx->cipher == nullptr || ctx->cipher->set_ctx_params == nullptr) return 0;
  int ret = krvn_call(ctx->cipher->set_ctx_params, ctx->algctx, params);
  // The caches follow the provider only once it has accepted the parameters. Both lengths are
  // always looked at, so a bad key length does not stop a good IV length from being cached, though
  // the call then answers 0.
  if (ret > 0) {
    if (cache_length(params, KRVN_CIPHER_PARAM_KEYLEN, ctx->key_len) == 0) ret = 0;
    if (cache_length(params, KRVN_CIPHER_PARAM_IVLEN, ctx->iv_len) == 0) ret = 0;
  }
  return ret;
}

int EVP_CIPHER_CTX_get_params(EVP_CIPHER_CTX *ctx, KRVN_PARAM *params) {
  if (ctx->cipher == nullptr || ctx->cipher->get_ctx_params == nullptr) return 0;
  return krvn_call(ctx->cipher->get_ctx_params, ctx->algctx, params);
}

const KRVN_PARAM *EVP_CIPHER_CTX_settable_params(EVP_CIPHER_CTX *ctx) {
  if (ctx->cipher == nullptr || ctx->cipher->settable_ctx_params == nullptr) return nullptr;
  return krvn_call(ctx->cipher->settable_ctx_params, ctx->algctx, krvn_provider_ctx(ctx->cipher->prov));
}

const KRVN_PARAM *EVP_CIPHER_CTX_gettable_params(EVP_CIPHER_CTX *ctx) {
  if (ctx->cipher == nullptr || ctx->cipher->gettable_ctx_params == nullptr) return nullptr;
  return krvn_call(ctx->cipher->gettable_ctx_params, ctx->algctx, krvn_provider_ctx(ctx->cipher->prov));
}

int EVP_CIPHER_CTX_get_block_size(const EVP_CIPHER_CTX *ctx) {
  return ctx->cipher != nullptr ? ctx->cipher->block_size : 0;
}

int EVP_CIPHER_CTX_get_key_length(const EVP_CIPHER_CTX *cctx) {
  // The cached lengths are a cache: filling one does not change the
  // context's meaning, so a const context may fill it.
  auto *ctx = const_cast<EVP_CIPHER_CTX *>(cctx);
  if (ctx->cipher == nullptr) return 0;
  // For a provider cipher, 0 counts as unknown just like -1 and the provider is asked. A legacy
  // cipher has nobody to ask, so its stored value is returned whatever it is.
  if (ctx->key_len > 0 || ctx->cipher->prov == nullptr) return ctx->key_len;
  size_t len = 0;
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &len), KRVN_PARAM_construct_end()};
  // A failure leaves the cache untouched, so the next call asks again.
  if (get_ctx(ctx, params) <= 0 || len > static_cast<size_t>(INT_MAX)) return -1;
  ctx->key_len = static_cast<int32_t>(len);
  return ctx->key_len;
}

int EVP_CIPHER_CTX_get_iv_length(const EVP_CIPHER_CTX *cctx) {
  auto *ctx = const_cast<EVP_CIPHER_CTX *>(cctx);
  const EVP_CIPHER *cipher = ctx->cipher;
  if (cipher == nullptr) return 0;
  // Here 0 is a known length, that of a cipher without an IV, so only a negative value leads to a
  // query. The key length getter differs in this.
  if (ctx->iv_len >= 0) return ctx->iv_len;
  int len = cipher->iv_len;
  if (cipher->get_ctx_params != nullptr) {
    size_t asked = static_cast<size_t>(len);
    KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_IVLEN, &asked),
                            KRVN_PARAM_construct_end()};
    const int ret = get_ctx(ctx, params);
    // A -1 is taken as "no answer to this query", and the cipher's fixed IV length is kept. Any
    // other result of 0 or below is a real failure and is passed on as -1.
    if (ret != -1) {
      if (ret <= 0) return -1;
      // A provider may succeed without filling in this parameter; the fixed length then stays in
      // force.
      if (KRVN_PARAM_modified(params) != 0) {
        if (asked > static_cast<size_t>(INT_MAX)) return -1;
        len = static_cast<int>(asked);
      }
    }
  } else if ((cipher->flags & EVP_CIPH_CUSTOM_IV_LENGTH) != 0) {
    // The control writes the length through the pointer, replacing the fixed value that len
    // started with.
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GET_IVLEN, 0, &len) <= 0) return -1;
  }
  ctx->iv_len = len;
  return len;
}

void EVP_CIPHER_CTX_set_flags(EVP_CIPHER_CTX *ctx, int flags) {
  const auto mask = static_cast<uint32_t>(flags);
  const bool had_bits = (ctx->flags & EVP_CIPH_FLAG_LENGTH_BITS) != 0;
  ctx->flags |= mask;
  // The provider is told only when the bit goes from off to on, so setting it again costs no call.
  // EVP_CIPHER_CTX_clear_flags does the same for the opposite change.
  if ((mask & EVP_CIPH_FLAG_LENGTH_BITS) != 0 && !had_bits) send_use_bits(ctx, 1);
}

void EVP_CIPHER_CTX_clear_flags(EVP_CIPHER_CTX *ctx, int flags) {
  const auto mask = static_cast<uint32_t>(flags);
  const bool had_bits = (ctx->flags & EVP_CIPH_FLAG_LENGTH_BITS) != 0;
  ctx->flags &= ~mask;
  if ((mask & EVP_CIPH_FLAG_LENGTH_BITS) != 0 && had_bits) send_use_bits(ctx, 0);
}

int EVP_CIPHER_CTX_test_flags(const EVP_CIPHER_CTX *ctx, int flags) {
  // Returns the matching bits themselves, not 1, so callers should test for nonzero.
  return static_cast<int>(ctx->flags & static_cast<uint32_t>(flags));
}

int EVP_CIPHER_CTX_set_padding(EVP_CIPHER_CTX *ctx, int pad) {
  if (pad != 0)
    ctx->flags &= ~static_cast<uint32_t>(EVP_CIPH_NO_PADDING);
  else
    ctx->flags |= EVP_CIPH_NO_PADDING;
  // For a legacy cipher the context flag changed above is the whole setting. A provider keeps its
  // own padding state and must be sent the value too.
  if (ctx->cipher != nullptr && ctx->cipher->prov == nullptr) return 1;
  auto value = static_cast<unsigned int>(pad);
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_PADDING, &value), KRVN_PARAM_construct_end()};
  return EVP_CIPHER_CTX_set_params(ctx, params) != 0 ? 1 : 0;
}

int EVP_CIPHER_CTX_set_key_length(EVP_CIPHER_CTX *ctx, int keylen) {
  const EVP_CIPHER *cipher = ctx->cipher;
  KRVN_RAISE_RETURN_IF(cipher == nullptr, ERR_LIB_EVP, EVP_R_NO_CIPHER_SET, 0);
  if (cipher->prov != nullptr) {
    // This comes before the settable check so that asking for the current length succeeds even on
    // a cipher whose key length is fixed.
    if (EVP_CIPHER_CTX_get_key_length(ctx) == keylen) return 1;
    KRVN_RAISE_RETURN_IF(KRVN_PARAM_locate_const(EVP_CIPHER_settable_ctx_params(cipher), KRVN_CIPHER_PARAM_KEYLEN) ==
                             nullptr,
                         ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH, 0);
    if (keylen < 0) return 0;
    size_t len = static_cast<size_t>(keylen);
    KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &len), KRVN_PARAM_construct_end()};
    if (set_ctx(ctx, params) <= 0) return 0;
    // The accepted length is stored directly, which spares the query that set_length leaves to the
    // next getter.
    ctx->key_len = keylen;
    return 1;
  }
  // A cipher with its own key length control decides for itself, even when the length is unchanged
  // or not positive, so this precedes the checks below.
  if ((cipher->flags & EVP_CIPH_CUSTOM_KEY_LENGTH) != 0)
    return EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_KEY_LENGTH, keylen, nullptr);
  if (EVP_CIPHER_CTX_get_key_length(ctx) == keylen) return 1;
  // No cipher code runs in this case; only the context's length changes.
  if (keylen > 0 && (cipher->flags & EVP_CIPH_VARIABLE_LENGTH) != 0) {
    ctx->key_len = keylen;
    return 1;
  }
  KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH, 0);
}

int EVP_CIPHER_CTX_rand_key(EVP_CIPHER_CTX *ctx, unsigned char *key) {
  const EVP_CIPHER *cipher = ctx->cipher;
  KRVN_RAISE_RETURN_IF(cipher == nullptr, ERR_LIB_EVP, EVP_R_NO_CIPHER_SET, 0);
  const int keylen = EVP_CIPHER_CTX_get_key_length(ctx);
  if ((cipher->flags & EVP_CIPH_RAND_KEY) != 0) {
    // A provider is asked for an octet value of the number's length, so it
    // is told how large the buffer is; a legacy record gets the usual 0.
    return EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_RAND_KEY, cipher->prov != nullptr ? keylen : 0, key);
  }
  // The getter can answer -1, which would become an enormous byte count in the cast below.
  if (keylen <= 0) return 0;
  KRVN_LIB_CTX *libctx = cipher->prov != nullptr ? krvn_provider_libctx(cipher->prov) : nullptr;
  return RAND_priv_bytes_ex(libctx, key, static_cast<size_t>(keylen), 0) > 0 ? 1 : 0;
}

}  // extern "C"
