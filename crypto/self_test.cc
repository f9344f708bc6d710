// Self-test events: each one refills the parameter array from the record's
// texts and hands it to the callback.
#include <cstring>

#include "crypto/self_test_local.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"

namespace {

KRVN_PARAM utf8_record(const char *key, const char *text) {
  // The callback only reads the texts; the record type carries no const.
  return KRVN_PARAM{key, KRVN_PARAM_UTF8_STRING, const_cast<char *>(text),
                    static_cast<uint32_t>(std::strlen(text)), KRVN_PARAM_NOT_MODIFIED};
}

void fill_params(KRVN_SELF_TEST *st) {
  st->params[0] = utf8_record(KRVN_PROV_PARAM_SELF_TEST_PHASE, st->phase);
  st->params[1] = utf8_record(KRVN_PROV_PARAM_SELF_TEST_TYPE, st->type);
  st->params[2] = utf8_record(KRVN_PROV_PARAM_SELF_TEST_DESC, st->desc);
  st->params[3] = KRVN_PARAM{nullptr, 0, nullptr, 0, 0};
}

int report(KRVN_SELF_TEST *st) {
  fill_params(st);
  return krvn_call(st->cb, static_cast<const KRVN_PARAM *>(st->params), st->cb_arg);
}

}  // namespace

extern "C" {

KRVN_SELF_TEST *KRVN_SELF_TEST_new(KRVN_CALLBACK *cb, void *cbarg) {
  auto *st = static_cast<KRVN_SELF_TEST *>(KRVN_zalloc(sizeof(KRVN_SELF_TEST)));
  if (st == nullptr) return nullptr;
  st->phase = "";
  st->type = "";
  st->desc = "";
  st->cb = cb;
  st->cb_arg = cbarg;
  if (cb != nullptr) fill_params(st);
  return st;
}

void KRVN_SELF_TEST_free(KRVN_SELF_TEST *st) { KRVN_free(st); }

void KRVN_SELF_TEST_onbegin(KRVN_SELF_TEST *st, const char *type, const char *desc) {
  if (st == nullptr || st->cb == nullptr) return;
  st->phase = KRVN_SELF_TEST_PHASE_START;
  // A missing text is reported as empty rather than read through null.
  st->type = type != nullptr ? type : "";
  st->desc = desc != nullptr ? desc : "";
  report(st);
}

void KRVN_SELF_TEST_onend(KRVN_SELF_TEST *st, int ret) {
  if (st == nullptr || st->cb == nullptr) return;
  st->phase = ret == 1 ? KRVN_SELF_TEST_PHASE_PASS : KRVN_SELF_TEST_PHASE_FAIL;
  report(st);
  st->phase = KRVN_SELF_TEST_PHASE_NONE;
  st->type = KRVN_SELF_TEST_PHASE_NONE;
  st->desc = KRVN_SELF_TEST_PHASE_NONE;
}

int KRVN_SELF_TEST_oncorrupt_byte(KRVN_SELF_TEST *st, unsigned char *bytes) {
  if (st == nullptr || st->cb == nullptr) return 0;
  st->phase = KRVN_SELF_TEST_PHASE_CORRUPT;
  if (report(st) == 0) {
    bytes[0] ^= 1;
    return 1;
  }
  return 0;
}

}  // extern "C"
