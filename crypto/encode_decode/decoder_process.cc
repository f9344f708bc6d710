// The decoding chain: every fitting decoder tries the input of a level in
// turn, from the same position; the first that recognises it hands up an
// object, which a construct callback may accept or the next level reads.
#include <climits>
#include <cstring>

#include "runtime/runtime.h"
#include "crypto/encode_decode/decoder_local.h"
#include "include/internal/bio.h"
#include "include/internal/core_bio.h"
#include "include/internal/decoder.h"
#include "include/internal/err.h"
#include "include/internal/namemap.h"
#include "include/internal/provider.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/krvn_decodererr.h"
#include "include/korvane/params.h"

namespace {

// One level of the chain.
struct ProcessData {
  KRVN_DECODER_CTX *ctx;
  BIO *bio;       // read at this level
  int inst_index;  // the candidates are the instances below it
  int recursion;
  long told;  // where the top level's stream stands, as its caller told it; -1 below
  unsigned next_level_called : 1;
  unsigned construct_called : 1;
  unsigned structure_compared : 1;
};

bool same_text(const char *a, const char *b) { return KORVANE_strcasecmp(a, b) == 0; }

// What a level reads from the object a decoder handed up; false when it
// carries nothing the chain can go on with.
struct LevelInput {
  BIO *bio = nullptr;  // owned
  const char *data_type = nullptr;
  const char *data_structure = nullptr;
  // data_type's number in id_libctx's name map, looked up for the first
  // candidate: every candidate of the level is held against the same name.
  int data_type_id = -1;
  KRVN_LIB_CTX *id_libctx = nullptr;
};

// KRVN_DECODER_is_a(decoder, in->data_type), with the name's number kept.
bool reads_data_type(const KRVN_DECODER *decoder, LevelInput *in) {
  if (decoder->head.prov == nullptr) return false;
  KRVN_LIB_CTX *libctx = krvn_provider_libctx(decoder->head.prov);
  if (in->data_type_id < 0 || libctx != in->id_libctx) {
    in->data_type_id = krvn_namemap_name2num(krvn_namemap_stored(libctx), in->data_type);
    in->id_libctx = libctx;
  }
  return in->data_type_id != 0 && in->data_type_id == decoder->head.name_id;
}

// The object's "data", "data-type" and "data-structure", each the first of
// its name as KRVN_PARAM_locate_const would find it, in one walk: the
// names share their first four letters, so a key is told by its first
// letters and at most two comparisons of the rest.
struct ObjectParams {
  const KRVN_PARAM *data = nullptr;
  const KRVN_PARAM *type = nullptr;
  const KRVN_PARAM *structure = nullptr;
};

ObjectParams object_params(const KRVN_PARAM *p) {
  ObjectParams found;
  for (; p->key != nullptr; ++p) {
    const char *k = p->key;
    if (k[0] != 'd' || k[1] != 'a' || k[2] != 't' || k[3] != 'a') continue;
    const KRVN_PARAM **slot = nullptr;
    if (k[4] == '\0')
      slot = &found.data;
    else if (std::strcmp(k + 4, "-type") == 0)
      slot = &found.type;
    else if (std::strcmp(k + 4, "-structure") == 0)
      slot = &found.structure;
    if (slot != nullptr && *slot == nullptr) *slot = p;
  }
  return found;
}

bool read_object(const KRVN_PARAM *params, LevelInput *in) {
  const ObjectParams found = object_params(params);
  const KRVN_PARAM *p = found.data;
  if (p == nullptr || p->data_type != KRVN_PARAM_OCTET_STRING || p->data_size > INT_MAX) return false;
  in->bio = BIO_new_mem_buf(p->data, static_cast<int>(p->data_size));
  KRVN_RAISE_RETURN_IF(in->bio == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_BIO_LIB, false);
  p = found.type;
  if (p != nullptr && !KRVN_PARAM_get_utf8_string_ptr(p, &in->data_type)) return false;
  p = found.structure;
  if (p != nullptr && !KRVN_PARAM_get_utf8_string_ptr(p, &in->data_structure)) return false;
  // A key type's own structure says nothing the type does not.
  if (in->data_type != nullptr && in->data_structure != nullptr && same_text(in->data_structure, "type-specific"))
    in->data_structure = nullptr;
  return true;
}

// Whether inst may read this level's input; previous is the decoder that
// produced it (null at the top).
bool candidate(ProcessData *data, KRVN_DECODER_INSTANCE *inst, KRVN_DECODER *previous, LevelInput &in) {
  const KRVN_DECODER_CTX *ctx = data->ctx;
  if (previous == nullptr) {
    if (ctx->start_input_type != nullptr && !same_text(ctx->start_input_type, inst->input_type)) return false;
  } else if (!krvn_decoder_fast_is_a(previous, inst->input_type, &inst->input_type_id)) {
    // The next decoder reads what the previous one's name says it made.
    return false;
  }
  if (in.data_type != nullptr && !reads_data_type(inst->decoder, &in)) return false;
  if (in.data_structure != nullptr &&
      (inst->input_structure == nullptr || !same_text(in.data_structure, inst->input_structure)))
    return false;
  // The caller's structure is held against the first structured candidate
  // only; the levels below inherit the verdict.
  if (!data->structure_compared && ctx->input_structure != nullptr && inst->input_structure != nullptr) {
    data->structure_compared = 1;
    if (!same_text(ctx->input_structure, inst->input_structure)) return false;
  }
  return true;
}

int decoder_process(const KRVN_PARAM params[], void *arg) {
  auto *data = static_cast<ProcessData *>(arg);
  KRVN_DECODER_CTX *ctx = data->ctx;
  data->next_level_called = 1;
  ProcessData next = {ctx, nullptr, 0, data->recursion + 1, -1, 0, 0, 0};
  LevelInput in;
  KRVN_DECODER *previous = nullptr;
  BIO *bio = data->bio;
  int index = 0;
  int ok = 0;

  if (params == nullptr) {
    index = data->inst_index = krvn::decoder::num_instances(ctx);
  } else {
    KRVN_DECODER_INSTANCE *caller = krvn::decoder::instance_at(ctx, data->inst_index);
    previous = caller->decoder;
    data->construct_called = 0;
    if (ctx->construct != nullptr && krvn_call(ctx->construct, caller, params, ctx->construct_data) > 0) {
      data->construct_called = 1;
      return 1;
    }
    if (!read_object(params, &in)) {
      BIO_free(in.bio);
      return 0;
    }
    bio = in.bio;
    index = data->inst_index;
  }
  if (index == 0) {
    BIO_free(in.bio);
    return ok;
  }

  // A level's own stream is new, at its start; the top one's caller may
  // have told where it stands.
  const long start = params != nullptr ? 0 : data->told >= 0 ? data->told : BIO_tell(bio);
  KRVN_CORE_BIO *cbio = start >= 0 ? krvn_core_bio_new_from_bio(bio) : nullptr;
  if (cbio == nullptr) {
    ERR_raise(ERR_LIB_KRVN_DECODER, ERR_R_BIO_LIB);
    BIO_free(in.bio);
    return 0;
  }
  // Nothing has read the stream since it told its position.
  bool at_start = true;
  for (int i = index - 1; i >= 0; --i) {
    KRVN_DECODER_INSTANCE *inst = krvn::decoder::instance_at(ctx, i);
    if (!candidate(data, inst, previous, in)) continue;
    // Every candidate reads from the level's start.
    if (!at_start) {
      BIO_seek(bio, start);
      if (BIO_tell(bio) != start) break;
    }
    at_start = false;
    void *decoderctx = krvn::decoder::instance_ctx(inst);
    if (decoderctx == nullptr && inst->decoder->head.newctx != nullptr) {
      ok = 0;
      break;
    }
    ERR_set_mark();
    next.inst_index = i;
    next.structure_compared = data->structure_compared;
    ok = krvn_call(inst->decoder->decode, decoderctx, cbio, ctx->selection, decoder_process, &next,
                   krvn_pw_passphrase_callback_dec, &ctx->pwdata);
    data->construct_called = next.construct_called;
    if (ok == 0 || data->construct_called) {
      // Done, or a fatal error: its errors stay.
      ERR_clear_last_mark();
      break;
    }
    // Not this decoder's kind of input, or its output led nowhere: what it
    // recorded was only its looking.
    ERR_pop_to_mark();
    if (next.next_level_called) break;
  }
  krvn_core_bio_free(cbio);
  BIO_free(in.bio);
  return ok;
}

// Decodes from in; a stream made for the decode is known to stand at its
// start, any other is asked.
int decode_from(KRVN_DECODER_CTX *ctx, BIO *in, bool at_start) {
  if (krvn::decoder::num_instances(ctx) == 0) {
    ERR_raise_data(ERR_LIB_KRVN_DECODER, KRVN_DECODER_R_DECODER_NOT_FOUND,
                   "No decoders were found. For standard decoders you need at least one of the default or base "
                   "providers available. Did you forget to load them?");
    return 0;
  }
  const uint32_t last_error = ERR_peek_last_error();
  // Every candidate rereads from the level's start, which a stream that
  // cannot tell its position only allows through a buffer that keeps it.
  BIO *buffer = nullptr;
  const long told = at_start ? 0 : BIO_tell(in);
  if (told < 0) {
    buffer = BIO_new(BIO_f_readbuffer());
    if (buffer == nullptr) return 0;
    in = BIO_push(buffer, in);
  }
  ProcessData data = {ctx, in, 0, 0, told, 0, 0, 0};
  krvn_pw_enable_passphrase_caching(&ctx->pwdata);
  int ok = decoder_process(nullptr, &data);
  if (!data.construct_called) {
    if (ERR_peek_last_error() == last_error || ERR_peek_error() == 0) {
      const char *type = ctx->start_input_type;
      const char *structure = ctx->input_structure;
      const bool both = type != nullptr && structure != nullptr;
      ERR_raise_data(ERR_LIB_KRVN_DECODER, ERR_R_UNSUPPORTED, "No supported data to decode. %s%s%s%s%s%s",
                     both ? " " : "", type != nullptr ? "Input type: " : "", type != nullptr ? type : "",
                     both ? ", " : "", structure != nullptr ? "Input structure: " : "",
                     structure != nullptr ? structure : "");
    }
    ok = 0;
  }
  krvn_pw_clear_passphrase_cache(&ctx->pwdata);
  if (buffer != nullptr) {
    BIO_pop(buffer);
    BIO_free(buffer);
  }
  return ok;
}

}  // namespace

extern "C" {

int KRVN_DECODER_from_bio(KRVN_DECODER_CTX *ctx, BIO *in) {
  KRVN_RAISE_RETURN_IF(in == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0);
  return decode_from(ctx, in, false);
}

int KRVN_DECODER_from_data(KRVN_DECODER_CTX *ctx, const unsigned char **pdata, size_t *pdata_len) {
  KRVN_RAISE_RETURN_IF(pdata == nullptr || *pdata == nullptr || pdata_len == nullptr, ERR_LIB_KRVN_DECODER,
                       ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(*pdata_len > INT_MAX, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  BIO *bio = BIO_new_mem_buf(*pdata, static_cast<int>(*pdata_len));
  KRVN_RAISE_RETURN_IF(bio == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_BIO_LIB, 0);
  int ok = decode_from(ctx, bio, true);
  if (ok) {
    const char *rest = nullptr;
    const long left = bio_mem_left(bio, &rest);
    *pdata = reinterpret_cast<const unsigned char *>(rest);
    *pdata_len = left > 0 ? static_cast<size_t>(left) : 0;
  }
  BIO_free(bio);
  return ok;
}

}  // extern "C"
