// Decoder contexts and instances: building a context's set of decoders
// (by hand, or widened with the decoders that feed the present ones), its
// settings and getters, and the export of an object a decoder referenced.
#include <cstddef>
#include <cstring>

#include "runtime/runtime.h"
#include "crypto/encode_decode/decoder_local.h"
#include "crypto/encode_decode/endecoder_instance.h"
#include "include/internal/decoder.h"
#include "include/internal/err.h"
#include "include/internal/provider.h"
#include "include/internal/refcount.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// Builds and frees the sets of decoder instances that decoding contexts work with. An instance
// pairs a counted reference on a decoder with that decoder's provider context; a context lists its
// instances in a stack or, as a copy, in a block right behind itself. A template goes through
// share_instances before copy_of, which gives a copy the shared records and one count on their
// set; instance_ctx then makes a copy's provider contexts on demand. KRVN_DECODER_CTX_add_extra
// widens a stack backwards, round by round, with decoders that feed the present ones. Freeing runs
// the cleanup callback, then frees the instances, the shared set, the passphrase data and the
// context.
void *new_decoder_ctx(const KRVN_DECODER *decoder) {
  if (decoder->head.newctx == nullptr) return nullptr;
  return krvn_call(decoder->head.newctx, krvn_provider_ctx(decoder->head.prov));
}

// A decoder without the pair keeps no context of its own: nothing to free.
void free_decoder_ctx(const KRVN_DECODER *decoder, void *decoderctx) {
  if (decoder->head.freectx != nullptr && decoderctx != nullptr) krvn_call(decoder->head.freectx, decoderctx);
}

// ---- widening with feeding decoders ----

struct Collected {
  KORVANE_STACK *decoders;  // one reference each
};

// Takes a reference before pushing, because the stack keeps decoder beyond this callback. A
// decoder that cannot be referenced or pushed is left out without stopping the walk, and a failed
// push gives its reference back.
void collect_all(KRVN_DECODER *decoder, void *arg) {
  auto *c = static_cast<Collected *>(arg);
  if (!KRVN_DECODER_up_ref(decoder)) return;
  if (KORVANE_sk_push(c->decoders, decoder) <= 0) KRVN_DECODER_free(decoder);
}

// Gives KRVN_DECODER_free the void pointer signature that KORVANE_sk_pop_free calls.
void free_decoder(void *d) { KRVN_DECODER_free(static_cast<KRVN_DECODER *>(d)); }

// Each round runs both passes over the same window, kSameForm first, so decoders that keep the
// form stand in the stack before those that bring in a new one.
enum class Pass { kSameForm, kNewForm };

// Whether an instance in [from, to) already comes from the row of decoder.
bool row_present(const KRVN_DECODER_CTX *ctx, int from, int to, const KRVN_DECODER *decoder) {
  // Compares algodef pointers, not decoder objects, so two objects made from one row count as the
  // same. An empty window, such as the new one when a round starts, finds nothing.
  for (int i = from; i < to; ++i)
    if (krvn::decoder::instance_at(ctx, i)->decoder->head.algodef == decoder->head.algodef) return true;
  return false;
}

// One pass over the previous window [prev_start, prev_end); what it adds
// extends the new window, which ends at the stack's end.
void widen_pass(KRVN_DECODER_CTX *ctx, KORVANE_STACK *collected, int prev_start, int prev_end, int new_start,
                Pass pass) {
  // prev_end is fixed by the caller, so instances added here are not visited until the next round
  // makes them its previous window.
  for (int i = prev_start; i < prev_end; ++i) {
    const char *wanted = krvn::decoder::instance_at(ctx, i)->input_type;
    // Shared by the whole inner loop, since every decoder there is tested against the same wanted
    // name; it starts at 0 again for the next wanted name.
    int visit_cache = 0;
    for (int j = 0; j < KORVANE_sk_num(collected); ++j) {
      auto *decoder = static_cast<KRVN_DECODER *>(KORVANE_sk_value(collected, j));
      if (!krvn_decoder_fast_is_a(decoder, wanted, &visit_cache)) continue;
      // Read again for each candidate, so that a decoder added a moment ago, or by the first pass
      // of this round, is already seen as present.
      const int new_end = krvn::decoder::num_instances(ctx);
      if (row_present(ctx, prev_start, prev_end, decoder) || row_present(ctx, new_start, new_end, decoder)) continue;
      KRVN_DECODER_INSTANCE *inst = krvn::decoder::instance_with_new_ctx(decoder);
      if (inst == nullptr) continue;
      // Same form: the decoder is named for the form it reads, so it
      // unwraps and passes the data on as it was.
      const bool same = krvn_decoder_fast_is_a(decoder, inst->input_type, &inst->input_type_id) != 0;
      // The form read is only known from the finished instance, so one is made first and dropped
      // again when it belongs to the other pass. The context owns it only once the addition
      // succeeds.
      if (same != (pass == Pass::kSameForm) || !krvn_decoder_ctx_add_decoder_inst(ctx, inst))
        krvn_decoder_instance_free(inst);
    }
  }
}

// Bounds the widening where decoders feed each other. row_present looks only at the previous and
// the new window, so with A reading what B gives and B reading what A gives, a stack of A grows by
// B, A, B and so on, one a round, and stops at 1 + 11 = 12 instances.
constexpr int kMaxWidenings = 11;

}  // namespace

namespace krvn::decoder {
namespace {

// Drops one count; the last holder gives back the decoder references and frees the set. Only the
// first count records are visited, which lets share_instances call this on a set it has filled
// halfway.
void release_shared(SharedInstances *set) {
  if (set == nullptr || !krvn::refcount::down_is_last(set->refs)) return;
  for (int i = 0; i < set->count; ++i) KRVN_DECODER_free(set->recs[i].decoder);
  KRVN_free(set);
}

}  // namespace
}  // namespace krvn::decoder

namespace krvn::decoder {

KRVN_DECODER_INSTANCE *instance_with_new_ctx(KRVN_DECODER *decoder) {
  void *decoderctx = new_decoder_ctx(decoder);
  // A null context is a failure only when the decoder has a newctx; without one it is the normal
  // state and the instance is still made.
  if (decoderctx == nullptr && decoder->head.newctx != nullptr) return nullptr;
  KRVN_DECODER_INSTANCE *inst = krvn_decoder_instance_new(decoder, decoderctx);
  // krvn_decoder_instance_new takes over decoderctx only when it succeeds, so on failure the
  // context is still ours to free.
  if (inst == nullptr) free_decoder_ctx(decoder, decoderctx);
  return inst;
}

bool share_instances(KRVN_DECODER_CTX *templ) {
  const int count = num_instances(templ);
  // Room for at least one record, so an empty template still gets a whole SharedInstances, with a
  // count of 0.
  const size_t size = offsetof(SharedInstances, recs) + static_cast<size_t>(count > 0 ? count : 1) *
                                                            sizeof(KRVN_DECODER_INSTANCE);
  auto *set = static_cast<SharedInstances *>(KRVN_malloc(static_cast<uint32_t>(size)));
  KRVN_RAISE_RETURN_IF(set == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_CRYPTO_LIB, false);
  set->refs = 1;
  set->count = 0;
  for (int i = 0; i < count; ++i) {
    KRVN_DECODER_INSTANCE *rec = &set->recs[i];
    *rec = *instance_at(templ, i);
    // The template's provider context stays its own: copied along, it would be freed by the
    // template and by every copy.
    rec->decoderctx = nullptr;
    // Set here although this record lies in the set, because copy_of copies the bytes as they are
    // and its records must carry the mark.
    rec->in_block = true;
    if (!KRVN_DECODER_up_ref(rec->decoder)) {
      release_shared(set);
      KRVN_RAISE_RETURN(ERR_LIB_KRVN_DECODER, ERR_R_INTERNAL_ERROR, false);
    }
    // Raised only after the reference is taken. If the third of five decoders fails, count is 2
    // and release_shared gives back exactly those two.
    set->count = i + 1;
  }
  // The old set goes only once the new one is complete, so a failure above leaves templ->shared as
  // it was. On the first call there is none, which release_shared accepts.
  release_shared(templ->shared);
  templ->shared = set;
  return true;
}

KRVN_DECODER_CTX *copy_of(const KRVN_DECODER_CTX *templ, size_t extra, void **extra_out) {
  // A copy is made for every decode: its records share its allocation and
  // borrow the set's references, so the copy costs one block and a count.
  SharedInstances *set = templ->shared;
  const int count = set != nullptr ? set->count : 0;
  const size_t records = sizeof(KRVN_DECODER_CTX) + static_cast<size_t>(count) * sizeof(KRVN_DECODER_INSTANCE);
  constexpr size_t kAlign = alignof(std::max_align_t);
  // Rounds up to the next multiple of kAlign: with an alignment of 16, records ending at 200 put
  // the extra bytes at (200 + 15) / 16 * 16 = 208.
  const size_t extra_at = (records + kAlign - 1) / kAlign * kAlign;
  const size_t size = extra > 0 ? extra_at + extra : records;
  // Only the head is cleared: the records are copied over whole.
  auto *ctx = static_cast<KRVN_DECODER_CTX *>(KRVN_malloc(static_cast<uint32_t>(size)));
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_CRYPTO_LIB, nullptr);
  std::memset(ctx, 0, sizeof *ctx);
  // Only the selection is taken from the template. The input type and structure, the callbacks and
  // the passphrase data start out zeroed, for the caller to set.
  ctx->selection = templ->selection;
  // Without shared records the copy takes no count and keeps a null set, so KRVN_DECODER_CTX_free
  // has nothing to release for it.
  if (count > 0) {
    krvn::refcount::add(set->refs);
    ctx->shared = set;
    ctx->inst_block = reinterpret_cast<KRVN_DECODER_INSTANCE *>(ctx + 1);
    ctx->num_block = count;
    std::memcpy(ctx->inst_block, set->recs, static_cast<size_t>(count) * sizeof(KRVN_DECODER_INSTANCE));
  }
  if (extra > 0) {
    *extra_out = reinterpret_cast<unsigned char *>(ctx) + extra_at;
    std::memset(*extra_out, 0, extra);
  }
  return ctx;
}

void *instance_ctx(KRVN_DECODER_INSTANCE *inst) {
  // Returns at once for a context already made and for a decoder that has no newctx, where null is
  // the right answer. Callers tell that null from a failure by looking at newctx.
  if (inst->decoderctx != nullptr || inst->decoder->head.newctx == nullptr) return inst->decoderctx;
  inst->decoderctx = new_decoder_ctx(inst->decoder);
  KRVN_RAISE_RETURN_IF(inst->decoderctx == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_INTERNAL_ERROR, nullptr);
  return inst->decoderctx;
}

}  // namespace krvn::decoder

extern "C" {

// ---- instances ----

KRVN_DECODER_INSTANCE *krvn_decoder_instance_new(KRVN_DECODER *decoder, void *decoderctx) {
  KRVN_RAISE_RETURN_IF(decoder == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  auto *inst = static_cast<KRVN_DECODER_INSTANCE *>(KRVN_zalloc(sizeof(KRVN_DECODER_INSTANCE)));
  if (inst == nullptr) return nullptr;
  krvn::endecoder::Form form;
  if (!krvn::endecoder::read_form(&decoder->head, ERR_LIB_KRVN_DECODER, "decoder", "input", &form)) {
    KRVN_free(inst);
    return nullptr;
  }
  // The reference is taken after the form is read, so the failure paths up to here have only the
  // zeroed memory to free.
  if (!KRVN_DECODER_up_ref(decoder)) {
    KRVN_free(inst);
    KRVN_RAISE_RETURN(ERR_LIB_KRVN_DECODER, ERR_R_INTERNAL_ERROR, nullptr);
  }
  inst->input_type = form.type;
  inst->input_structure = form.structure;
  inst->decoder = decoder;
  inst->decoderctx = decoderctx;
  // Looked up now, so that every copy of a template has it already; a name
  // not in the map yet is looked up again when asked.
  krvn_decoder_fast_is_a(decoder, form.type, &inst->input_type_id);
  return inst;
}

KRVN_DECODER_INSTANCE *krvn_decoder_instance_dup(const KRVN_DECODER_INSTANCE *src) {
  auto *inst = static_cast<KRVN_DECODER_INSTANCE *>(KRVN_memdup(src, sizeof(*src)));
  KRVN_RAISE_RETURN_IF(inst == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_INTERNAL_ERROR, nullptr);
  // On failure only the memory may go: the record still holds the source's provider context, which
  // krvn_decoder_instance_free would free.
  if (!KRVN_DECODER_up_ref(inst->decoder)) {
    KRVN_free(inst);
    KRVN_RAISE_RETURN(ERR_LIB_KRVN_DECODER, ERR_R_INTERNAL_ERROR, nullptr);
  }
  // The copy's provider side starts afresh, when it is first needed: the
  // source's settings stay its own.
  inst->decoderctx = nullptr;
  inst->in_block = false;
  return inst;
}

void krvn_decoder_instance_free(KRVN_DECODER_INSTANCE *inst) {
  if (inst == nullptr || inst->decoder == nullptr) return;
  // Must come before the decoder is let go, since freectx is reached through the decoder.
  free_decoder_ctx(inst->decoder, inst->decoderctx);
  // A block's record goes with its context, its decoder with the shared set.
  if (inst->in_block) return;
  KRVN_DECODER_free(inst->decoder);
  KRVN_free(inst);
}

int krvn_decoder_ctx_add_decoder_inst(KRVN_DECODER_CTX *ctx, KRVN_DECODER_INSTANCE *inst) {
  if (ctx->decoder_insts == nullptr) {
    // A copy's first addition: from now on its stack lists the block's
    // records before the added ones; the template's set stays as it was.
    KORVANE_STACK *sk = KORVANE_sk_new_reserve(nullptr, ctx->num_block + 1);
    // The block's records and the new one have their room reserved, so the pushes below need no
    // further memory. On a 0 from this function inst still belongs to the caller.
    KRVN_RAISE_RETURN_IF(sk == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_CRYPTO_LIB, 0);
    for (int i = 0; i < ctx->num_block; ++i) KORVANE_sk_push(sk, &ctx->inst_block[i]);
    ctx->decoder_insts = sk;
  }
  return KORVANE_sk_push(ctx->decoder_insts, inst) > 0 ? 1 : 0;
}

// ---- contexts ----

KRVN_DECODER_CTX *KRVN_DECODER_CTX_new(void) {
  return static_cast<KRVN_DECODER_CTX *>(KRVN_zalloc(sizeof(KRVN_DECODER_CTX)));
}

void KRVN_DECODER_CTX_free(KRVN_DECODER_CTX *ctx) {
  if (ctx == nullptr) return;
  // Runs first, while the rest of the context is still whole, and whenever it is set, even with a
  // null construct_data.
  if (ctx->cleanup != nullptr) krvn_call(ctx->cleanup, ctx->construct_data);
  // Once a copy has a stack, that stack lists the block's records too. Only one of the two
  // branches may run, or their provider contexts would be freed twice.
  if (ctx->decoder_insts != nullptr)
    KORVANE_sk_pop_free(ctx->decoder_insts,
                        [](void *inst) { krvn_decoder_instance_free(static_cast<KRVN_DECODER_INSTANCE *>(inst)); });
  else
    // A block's records own only the provider contexts a decode made, a
    // few of dozens.
    for (int i = 0; i < ctx->num_block; ++i)
      if (ctx->inst_block[i].decoderctx != nullptr) krvn_decoder_instance_free(&ctx->inst_block[i]);
  // The records' decoders go last: their contexts were freed through them.
  krvn::decoder::release_shared(ctx->shared);
  krvn_pw_clear_passphrase_data(&ctx->pwdata);
  KRVN_free(ctx);
}

// Stores the value as given: strings and construct_data are not copied, so they must stay valid as
// long as the context uses them. Replacing construct_data does not run cleanup on the former one.
#define KRVN_DECODER_CTX_SETTER(name, field, type)                                               \
  int KRVN_DECODER_CTX_set_##name(KRVN_DECODER_CTX *ctx, type value) {                           \
    KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0); \
    ctx->field = value;                                                                          \
    return 1;                                                                                    \
  }
KRVN_DECODER_CTX_SETTER(selection, selection, int)
KRVN_DECODER_CTX_SETTER(input_type, start_input_type, const char *)
KRVN_DECODER_CTX_SETTER(input_structure, input_structure, const char *)
KRVN_DECODER_CTX_SETTER(construct, construct, KRVN_DECODER_CONSTRUCT *)
KRVN_DECODER_CTX_SETTER(construct_data, construct_data, void *)
KRVN_DECODER_CTX_SETTER(cleanup, cleanup, KRVN_DECODER_CLEANUP *)
#undef KRVN_DECODER_CTX_SETTER

KRVN_DECODER_CONSTRUCT *KRVN_DECODER_CTX_get_construct(KRVN_DECODER_CTX *ctx) {
  return ctx != nullptr ? ctx->construct : nullptr;
}
void *KRVN_DECODER_CTX_get_construct_data(KRVN_DECODER_CTX *ctx) {
  return ctx != nullptr ? ctx->construct_data : nullptr;
}
KRVN_DECODER_CLEANUP *KRVN_DECODER_CTX_get_cleanup(KRVN_DECODER_CTX *ctx) {
  return ctx != nullptr ? ctx->cleanup : nullptr;
}

int KRVN_DECODER_CTX_get_num_decoders(KRVN_DECODER_CTX *ctx) { return krvn::decoder::num_instances(ctx); }

// The instance takes a reference of its own, so the caller keeps and later frees the one it came
// with.
int KRVN_DECODER_CTX_add_decoder(KRVN_DECODER_CTX *ctx, KRVN_DECODER *decoder) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || decoder == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_DECODER_INSTANCE *inst = krvn::decoder::instance_with_new_ctx(decoder);
  if (inst == nullptr) return 0;
  if (!krvn_decoder_ctx_add_decoder_inst(ctx, inst)) {
    krvn_decoder_instance_free(inst);
    return 0;
  }
  return 1;
}

int KRVN_DECODER_CTX_add_extra(KRVN_DECODER_CTX *ctx, KRVN_LIB_CTX *libctx, const char *) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0);
  // Without a stack there is nothing to widen here, and that counts as success.
  if (ctx->decoder_insts == nullptr) return 1;
  Collected collected = {KORVANE_sk_new_null()};
  KRVN_RAISE_RETURN_IF(collected.decoders == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_CRYPTO_LIB, 0);
  KRVN_DECODER_do_all_provided(libctx, collect_all, &collected);

  int prev_start = 0;
  int prev_end = krvn::decoder::num_instances(ctx);
  for (int round = 0; round < kMaxWidenings; ++round) {
    // The new window begins where the previous one ends, so the two together form one unbroken run
    // of the stack.
    const int new_start = krvn::decoder::num_instances(ctx);
    widen_pass(ctx, collected.decoders, prev_start, prev_end, new_start, Pass::kSameForm);
    widen_pass(ctx, collected.decoders, prev_start, prev_end, new_start, Pass::kNewForm);
    const int new_end = krvn::decoder::num_instances(ctx);
    // A round that added nothing would leave the next one an empty window to search.
    if (new_end == new_start) break;
    prev_start = new_start;
    prev_end = new_end;
  }
  // The added instances hold references of their own, so all the collected ones can go.
  KORVANE_sk_pop_free(collected.decoders, free_decoder);
  return 1;
}

int KRVN_DECODER_CTX_set_params(KRVN_DECODER_CTX *ctx, const KRVN_PARAM params[]) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0);
  int ok = 1;
  for (int i = 0; i < krvn::decoder::num_instances(ctx); ++i) {
    KRVN_DECODER_INSTANCE *inst = krvn::decoder::instance_at(ctx, i);
    if (inst->decoder->head.set_ctx_params == nullptr || inst->decoder->head.newctx == nullptr) continue;
    // Settings need a provider context to land in, so on a copy this makes one for each instance
    // that takes settings, not just for those a decode tries.
    void *decoderctx = krvn::decoder::instance_ctx(inst);
    // A failure is remembered but does not stop the loop: the remaining instances still get the
    // settings, and the result is 0 if any of them failed.
    if (decoderctx == nullptr || !krvn_call(inst->decoder->head.set_ctx_params, decoderctx, params)) ok = 0;
  }
  return ok;
}

// The passphrase setters refuse a null context like every other setter.
int KRVN_DECODER_CTX_set_passphrase(KRVN_DECODER_CTX *ctx, const unsigned char *kstr, size_t klen) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0);
  // The four passphrase setters all work on this one pwdata, which KRVN_DECODER_CTX_free clears.
  return krvn_pw_set_passphrase(&ctx->pwdata, kstr, klen);
}

int KRVN_DECODER_CTX_set_passphrase_ui(KRVN_DECODER_CTX *ctx, const UI_METHOD *ui_method, void *ui_data) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0);
  return krvn_pw_set_ui_method(&ctx->pwdata, ui_method, ui_data);
}

int KRVN_DECODER_CTX_set_pem_password_cb(KRVN_DECODER_CTX *ctx, pem_password_cb *cb, void *cbarg) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0);
  return krvn_pw_set_pem_password_cb(&ctx->pwdata, cb, cbarg);
}

int KRVN_DECODER_CTX_set_passphrase_cb(KRVN_DECODER_CTX *ctx, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0);
  return krvn_pw_set_krvn_passphrase_cb(&ctx->pwdata, cb, cbarg);
}

// ---- what an instance tells ----

KRVN_DECODER *KRVN_DECODER_INSTANCE_get_decoder(KRVN_DECODER_INSTANCE *inst) {
  KRVN_RAISE_RETURN_IF(inst == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // No reference is added for the caller; the decoder is held by the instance or, for a copy's
  // record, by the shared set.
  return inst->decoder;
}

void *KRVN_DECODER_INSTANCE_get_decoder_ctx(KRVN_DECODER_INSTANCE *inst) {
  KRVN_RAISE_RETURN_IF(inst == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return krvn::decoder::instance_ctx(inst);
}

const char *KRVN_DECODER_INSTANCE_get_input_type(KRVN_DECODER_INSTANCE *inst) {
  KRVN_RAISE_RETURN_IF(inst == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return inst->input_type;
}

const char *KRVN_DECODER_INSTANCE_get_input_structure(KRVN_DECODER_INSTANCE *inst, int *was_set) {
  KRVN_RAISE_RETURN_IF(inst == nullptr, ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (was_set != nullptr) *was_set = 0;
  return inst->input_structure;
}

int KRVN_DECODER_export(KRVN_DECODER_INSTANCE *inst, const void *reference, size_t reference_sz,
                        KRVN_CALLBACK *export_cb, void *export_cbarg) {
  KRVN_RAISE_RETURN_IF(inst == nullptr || reference == nullptr || export_cb == nullptr || export_cbarg == nullptr,
                       ERR_LIB_KRVN_DECODER, ERR_R_PASSED_NULL_PARAMETER, 0);
  // A decoder that cannot export gives 0 without an error recorded here, unlike the null arguments
  // above.
  if (inst->decoder->export_object == nullptr) return 0;
  void *decoderctx = krvn::decoder::instance_ctx(inst);
  // A null context stops the export only when newctx should have made one; a decoder without
  // newctx is called with null.
  if (decoderctx == nullptr && inst->decoder->head.newctx != nullptr) return 0;
  return krvn_call(inst->decoder->export_object, decoderctx, reference, reference_sz, export_cb,
                   export_cbarg);
}

}  // extern "C"
