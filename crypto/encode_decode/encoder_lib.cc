// Encoder contexts: their instances and settings, and the chain that writes
// one object through them. The chain is chosen from the top down (the last
// encoder, which writes to the caller, first) and runs from the bottom up:
// the deepest chosen encoder receives the constructed object, every level
// above it the output of the level below, kept in memory.
#include <cstring>

#include "runtime/runtime.h"
#include "crypto/encode_decode/encoder_local.h"
#include "crypto/encode_decode/endecoder_instance.h"
#include "crypto/encode_decode/endecoder_meth.h"
#include "include/internal/core_bio.h"
#include "include/internal/encoder.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/provider.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/krvn_encodererr.h"

namespace {

namespace ed = krvn::endecoder;

constexpr int kLib = ERR_LIB_KRVN_ENCODER;

using OwnedBio = krvn::Owned<BIO, BIO_free_all>;

void free_instance_record(KRVN_ENCODER_INSTANCE *inst) { krvn_encoder_instance_free(inst); }

bool same_text(const char *a, const char *b) { return KORVANE_strcasecmp(a, b) == 0; }

// The provider context of a new instance; false when newctx gave none. An
// encoder without newctx has no context, and that is no failure.
bool new_encoder_ctx(const KRVN_ENCODER *encoder, void **encoderctx) {
  *encoderctx = nullptr;
  if (encoder->head.newctx == nullptr) return true;
  *encoderctx = krvn_call(encoder->head.newctx, krvn_provider_ctx(encoder->head.prov));
  return *encoderctx != nullptr;
}

void free_encoder_ctx(const KRVN_ENCODER *encoder, void *encoderctx) {
  if (encoder->head.freectx != nullptr) krvn_call(encoder->head.freectx, encoderctx);
}

// Bytes moved out of a memory stream: wiped when freed, since an encoded
// private key is as secret as the key.
struct Output {
  unsigned char *data = nullptr;  // null for an empty output
  size_t length = 0;
  size_t allocated = 0;
  bool present = false;

  void clear() {
    if (data != nullptr) KRVN_clear_free(data, allocated);
    *this = Output{};
  }
  // Takes the stream's buffer, which is left empty.
  bool take_from(BIO *mem) {
    BUF_MEM *buf = nullptr;
    if (BIO_get_mem_ptr(mem, &buf) <= 0 || buf == nullptr) return false;
    clear();
    data = reinterpret_cast<unsigned char *>(buf->data);
    length = buf->length;
    allocated = buf->max;
    present = true;
    buf->data = nullptr;
    buf->length = buf->max = 0;
    return true;
  }
};

// One level of the chain. The fields from prev on are handed up from the
// level below.
struct ProcessData {
  KRVN_ENCODER_CTX *ctx;
  BIO *bio;  // the caller's
  int current_index;  // candidates lie below it
  int level;
  KRVN_ENCODER_INSTANCE *next_inst;  // the one chosen above; null at the top
  int count_output_structure;        // -1 when no structure is wanted
  KRVN_ENCODER_INSTANCE *prev_inst;
  Output running;
  const char *data_type;  // the name of the chain's first encoder
};

int encoder_process(ProcessData *data);

// Whether inst can sit at this level; when it carries the wanted structure
// the level's count for it grows by one.
bool candidate(const ProcessData &data, const KRVN_ENCODER_INSTANCE *inst, int *count) {
  const KRVN_ENCODER_CTX *ctx = data.ctx;
  if (data.next_inst == nullptr) {
    if (ctx->output_type != nullptr && !same_text(ctx->output_type, inst->output_type)) return false;
  } else if (KRVN_ENCODER_is_a(data.next_inst->encoder, inst->output_type) == 0) {
    // The encoder above must be named after what this one writes.
    return false;
  }
  *count = data.count_output_structure;
  if (ctx->output_structure != nullptr && inst->output_structure != nullptr) {
    if (!same_text(ctx->output_structure, inst->output_structure)) return false;
    ++*count;
  }
  return true;
}

// Chooses this level's encoder: the first candidate, from the top of the
// stack down, whose own chain below works (1) or that has none below (-1).
// -1 and a null instance when none does.
int choose(ProcessData *data, KRVN_ENCODER_INSTANCE **chosen, int *chosen_count) {
  *chosen = nullptr;
  for (int i = data->current_index - 1; i >= 0; --i) {
    KRVN_ENCODER_INSTANCE *inst = sk_KRVN_ENCODER_INSTANCE_value(data->ctx->encoder_insts, i);
    int count = 0;
    if (!candidate(*data, inst, &count)) continue;
    ProcessData next = {};
    next.ctx = data->ctx;
    next.current_index = i;
    next.level = data->level + 1;
    next.next_inst = inst;
    // The count carries every structured encoder from the top down to
    // this one, so a structure the chain's last encoder gives is seen
    // at the bottom.
    next.count_output_structure = count;
    const int ok = encoder_process(&next);
    data->prev_inst = next.prev_inst;
    data->running = next.running;
    data->data_type = next.data_type;
    if (ok != 0) {
      *chosen = inst;
      *chosen_count = count;
      return ok;
    }
  }
  return -1;
}

int encode_level(ProcessData *data, KRVN_ENCODER_INSTANCE *inst, const void *object, const KRVN_PARAM *abstract,
                 BIO *out) {
  KRVN_CORE_BIO *cbio = krvn_core_bio_new_from_bio(out);
  if (cbio == nullptr) return 0;
  KRVN_ENCODER_CTX *ctx = data->ctx;
  const int ok = krvn_call(inst->encoder->encode, inst->encoderctx, cbio, object, abstract, ctx->selection,
                           krvn_pw_passphrase_callback_enc, static_cast<void *>(&ctx->pwdata));
  krvn_core_bio_free(cbio);
  data->prev_inst = inst;
  return ok != 0 ? 1 : 0;
}

int encoder_process(ProcessData *data) {
  const bool top = data->next_inst == nullptr;
  KRVN_ENCODER_CTX *ctx = data->ctx;
  if (top) data->count_output_structure = ctx->output_structure == nullptr ? -1 : 0;

  KRVN_ENCODER_INSTANCE *inst = nullptr;
  int count = 0;
  int ok = choose(data, &inst, &count);
  if (inst == nullptr) return -1;

  const void *object = nullptr;
  bool constructed = false;
  KRVN_PARAM abstract[4];
  const KRVN_PARAM *abstract_arg = nullptr;
  Output below = data->running;
  data->running = Output{};
  if (ok == -1) {
    // This encoder is the chain's first. A wanted structure that nothing
    // from the top down to here gives cannot be written.
    if (count == 0) return 0;
    object = krvn_call(ctx->construct, inst, ctx->construct_data);
    constructed = true;
    data->data_type = KRVN_ENCODER_get0_name(inst->encoder);
    ok = object != nullptr ? 1 : 0;
  } else if (!below.present || data->prev_inst == nullptr) {
    ERR_raise(kLib, ERR_R_INTERNAL_ERROR);
    ok = 0;
  } else {
    KRVN_PARAM *p = abstract;
    *p++ = KRVN_PARAM_construct_utf8_string("data-type", const_cast<char *>(data->data_type), 0);
    if (data->prev_inst->output_structure != nullptr)
      *p++ = KRVN_PARAM_construct_utf8_string("data-structure", const_cast<char *>(data->prev_inst->output_structure),
                                              0);
    *p++ = KRVN_PARAM_construct_octet_string("data", below.data, below.length);
    *p = KRVN_PARAM_construct_end();
    abstract_arg = abstract;
  }

  OwnedBio mem;
  if (ok == 1) {
    BIO *out = data->bio;
    if (!top) {
      mem.reset(BIO_new(BIO_s_mem()));
      out = mem.get();
    }
    ok = out != nullptr ? encode_level(data, inst, object, abstract_arg, out) : 0;
  }
  below.clear();
  if (ok == 1 && !top && !data->running.take_from(mem.get())) ok = 0;
  mem.reset();
  // Whatever construct took, even when it gave nothing, is released.
  if (constructed) krvn_call(ctx->cleanup, ctx->construct_data);
  return ok;
}

// The setters' shared step: a null context is refused for func, the
// public call, else the value is stored as it is.
template <auto Field, class V>
int set_field(const char *func, KRVN_ENCODER_CTX *ctx, V value) {
  KRVN_RAISE_FOR_RETURN_IF(ctx == nullptr, func, kLib, ERR_R_PASSED_NULL_PARAMETER, 0);
  ctx->*Field = value;
  return 1;
}

// One of the passphrase source's setters on the context's source.
template <class... P, class... A>
int on_passphrase_source(const char *func, KRVN_ENCODER_CTX *ctx, int (*setter)(krvn_passphrase_data_st *, P...),
                         A... args) {
  KRVN_RAISE_FOR_RETURN_IF(ctx == nullptr, func, kLib, ERR_R_PASSED_NULL_PARAMETER, 0);
  return setter(&ctx->pwdata, args...);
}

}  // namespace

extern "C" {

void krvn_encoder_instance_free(KRVN_ENCODER_INSTANCE *inst) {
  if (inst == nullptr) return;
  if (inst->encoder != nullptr) {
    free_encoder_ctx(inst->encoder, inst->encoderctx);
    KRVN_ENCODER_free(inst->encoder);
  }
  KRVN_free(inst);
}

KRVN_ENCODER_CTX *KRVN_ENCODER_CTX_new(void) {
  return static_cast<KRVN_ENCODER_CTX *>(KRVN_zalloc(sizeof(KRVN_ENCODER_CTX)));
}

void KRVN_ENCODER_CTX_free(KRVN_ENCODER_CTX *ctx) {
  if (ctx == nullptr) return;
  sk_KRVN_ENCODER_INSTANCE_pop_free(ctx->encoder_insts, free_instance_record);
  KRVN_free(ctx->construct_data);
  krvn_pw_clear_passphrase_data(&ctx->pwdata);
  KRVN_free(ctx);
}

int KRVN_ENCODER_CTX_set_selection(KRVN_ENCODER_CTX *ctx, int selection) {
  KRVN_RAISE_RETURN_IF(ctx != nullptr && selection == 0, kLib, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  return set_field<&KRVN_ENCODER_CTX::selection>(__func__, ctx, selection);
}

int KRVN_ENCODER_CTX_set_output_type(KRVN_ENCODER_CTX *ctx, const char *output_type) {
  return set_field<&KRVN_ENCODER_CTX::output_type>(__func__, output_type != nullptr ? ctx : nullptr, output_type);
}

int KRVN_ENCODER_CTX_set_output_structure(KRVN_ENCODER_CTX *ctx, const char *output_structure) {
  return set_field<&KRVN_ENCODER_CTX::output_structure>(__func__, output_structure != nullptr ? ctx : nullptr,
                                                        output_structure);
}

int KRVN_ENCODER_CTX_set_construct(KRVN_ENCODER_CTX *ctx, KRVN_ENCODER_CONSTRUCT *construct) {
  return set_field<&KRVN_ENCODER_CTX::construct>(__func__, ctx, construct);
}

int KRVN_ENCODER_CTX_set_construct_data(KRVN_ENCODER_CTX *ctx, void *construct_data) {
  return set_field<&KRVN_ENCODER_CTX::construct_data>(__func__, ctx, construct_data);
}

int KRVN_ENCODER_CTX_set_cleanup(KRVN_ENCODER_CTX *ctx, KRVN_ENCODER_CLEANUP *cleanup) {
  return set_field<&KRVN_ENCODER_CTX::cleanup>(__func__, ctx, cleanup);
}

int KRVN_ENCODER_CTX_get_num_encoders(KRVN_ENCODER_CTX *ctx) {
  if (ctx == nullptr || ctx->encoder_insts == nullptr) return 0;
  return sk_KRVN_ENCODER_INSTANCE_num(ctx->encoder_insts);
}

int KRVN_ENCODER_CTX_add_encoder(KRVN_ENCODER_CTX *ctx, KRVN_ENCODER *encoder) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || encoder == nullptr, kLib, ERR_R_PASSED_NULL_PARAMETER, 0);
  void *encoderctx = nullptr;
  if (!new_encoder_ctx(encoder, &encoderctx)) return 0;
  auto *inst = static_cast<KRVN_ENCODER_INSTANCE *>(KRVN_zalloc(sizeof(KRVN_ENCODER_INSTANCE)));
  const bool allocated = inst != nullptr;
  if (!allocated || KRVN_ENCODER_up_ref(encoder) == 0) {
    free_encoder_ctx(encoder, encoderctx);
    KRVN_free(inst);
    KRVN_RAISE_RETURN_IF(allocated, kLib, ERR_R_INTERNAL_ERROR, 0);
    return 0;
  }
  inst->encoder = encoder;
  inst->encoderctx = encoderctx;
  // From here the instance owns the provider context: freeing it frees
  // that once, with the reference it took.
  krvn::Owned<KRVN_ENCODER_INSTANCE, free_instance_record> owned(inst);
  ed::Form forms = {};
  if (!ed::read_form(&encoder->head, kLib, "encoder", "output", &forms)) return 0;
  inst->output_type = forms.type;
  inst->output_structure = forms.structure;
  if (ctx->encoder_insts == nullptr) {
    ctx->encoder_insts = sk_KRVN_ENCODER_INSTANCE_new_null();
    KRVN_RAISE_RETURN_IF(ctx->encoder_insts == nullptr, kLib, ERR_R_CRYPTO_LIB, 0);
  }
  KRVN_RAISE_RETURN_IF(sk_KRVN_ENCODER_INSTANCE_push(ctx->encoder_insts, inst) <= 0, kLib, ERR_R_CRYPTO_LIB, 0);
  owned.release();
  return 1;
}

// Encoders that would feed the present ones are not looked for: a key
// encoder writes every form itself.
int KRVN_ENCODER_CTX_add_extra(KRVN_ENCODER_CTX *, KRVN_LIB_CTX *, const char *) { return 1; }

int KRVN_ENCODER_CTX_set_params(KRVN_ENCODER_CTX *ctx, const KRVN_PARAM params[]) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, kLib, ERR_R_PASSED_NULL_PARAMETER, 0);
  int ok = 1;
  for (int i = 0; i < KRVN_ENCODER_CTX_get_num_encoders(ctx); ++i) {
    KRVN_ENCODER_INSTANCE *inst = sk_KRVN_ENCODER_INSTANCE_value(ctx->encoder_insts, i);
    auto *set = inst->encoder->head.set_ctx_params;
    if (set != nullptr && inst->encoderctx != nullptr && krvn_call(set, inst->encoderctx, params) == 0) ok = 0;
  }
  return ok;
}

int KRVN_ENCODER_CTX_set_cipher(KRVN_ENCODER_CTX *ctx, const char *cipher_name, const char *propquery) {
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_utf8_string("cipher", const_cast<char *>(cipher_name), 0),
      KRVN_PARAM_construct_utf8_string("properties", const_cast<char *>(propquery), 0),
      KRVN_PARAM_construct_end(),
  };
  return KRVN_ENCODER_CTX_set_params(ctx, params);
}

int KRVN_ENCODER_CTX_set_passphrase(KRVN_ENCODER_CTX *ctx, const unsigned char *kstr, size_t klen) {
  return on_passphrase_source(__func__, ctx, krvn_pw_set_passphrase, kstr, klen);
}

int KRVN_ENCODER_CTX_set_passphrase_ui(KRVN_ENCODER_CTX *ctx, const UI_METHOD *ui_method, void *ui_data) {
  return on_passphrase_source(__func__, ctx, krvn_pw_set_ui_method, ui_method, ui_data);
}

int KRVN_ENCODER_CTX_set_pem_password_cb(KRVN_ENCODER_CTX *ctx, int (*cb)(char *buf, int size, int rwflag, void *u),
                                         void *cbarg) {
  return on_passphrase_source(__func__, ctx, krvn_pw_set_pem_password_cb, cb, cbarg);
}

int KRVN_ENCODER_CTX_set_passphrase_cb(KRVN_ENCODER_CTX *ctx, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg) {
  return on_passphrase_source(__func__, ctx, krvn_pw_set_krvn_passphrase_cb, cb, cbarg);
}

KRVN_ENCODER *KRVN_ENCODER_INSTANCE_get_encoder(KRVN_ENCODER_INSTANCE *inst) {
  KRVN_RAISE_RETURN_IF(inst == nullptr, kLib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return inst->encoder;
}

void *KRVN_ENCODER_INSTANCE_get_encoder_ctx(KRVN_ENCODER_INSTANCE *inst) {
  KRVN_RAISE_RETURN_IF(inst == nullptr, kLib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return inst->encoderctx;
}

const char *KRVN_ENCODER_INSTANCE_get_output_type(KRVN_ENCODER_INSTANCE *inst) {
  KRVN_RAISE_RETURN_IF(inst == nullptr, kLib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return inst->output_type;
}

const char *KRVN_ENCODER_INSTANCE_get_output_structure(KRVN_ENCODER_INSTANCE *inst) {
  KRVN_RAISE_RETURN_IF(inst == nullptr, kLib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return inst->output_structure;
}

int KRVN_ENCODER_to_bio(KRVN_ENCODER_CTX *ctx, BIO *out) {
  if (KRVN_ENCODER_CTX_get_num_encoders(ctx) == 0) {
    ERR_raise_data(kLib, KRVN_ENCODER_R_ENCODER_NOT_FOUND,
                   "No encoders were found. For standard encoders you need at least one of the default or base "
                   "providers available. Did you forget to load them?");
    return 0;
  }
  KRVN_RAISE_RETURN_IF(ctx->construct == nullptr || ctx->cleanup == nullptr, kLib, ERR_R_INIT_FAIL, 0);
  KRVN_RAISE_RETURN_IF(out == nullptr, kLib, ERR_R_PASSED_NULL_PARAMETER, 0);
  ProcessData top = {};
  top.ctx = ctx;
  top.bio = out;
  top.current_index = KRVN_ENCODER_CTX_get_num_encoders(ctx);
  const int ok = encoder_process(&top);
  top.running.clear();
  return ok == 1 ? 1 : 0;
}

int KRVN_ENCODER_to_data(KRVN_ENCODER_CTX *ctx, unsigned char **pdata, size_t *pdata_len) {
  KRVN_RAISE_RETURN_IF(pdata_len == nullptr, kLib, ERR_R_PASSED_NULL_PARAMETER, 0);
  OwnedBio mem(BIO_new(BIO_s_mem()));
  if (!mem || KRVN_ENCODER_to_bio(ctx, mem.get()) == 0) return 0;
  Output out;
  if (!out.take_from(mem.get())) return 0;
  if (pdata != nullptr && *pdata != nullptr) {
    if (*pdata_len < out.length) {
      out.clear();
      return 0;
    }
    if (out.length != 0) std::memcpy(*pdata, out.data, out.length);
    *pdata += out.length;
    *pdata_len -= out.length;
  } else {
    *pdata_len = out.length;
    if (pdata != nullptr) {
      *pdata = out.data;
      out = Output{};
    }
  }
  out.clear();
  return 1;
}

}  // extern "C"
