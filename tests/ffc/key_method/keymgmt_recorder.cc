/*
 * Stands in for a real key manager by storing what it is given: an import puts a duplicate of the
 * parameter array into a Received, and an export passes that duplicate to the caller's callback.
 * One dispatch table serves all three algorithm rows, so the key types differ here by name only.
 * load() has to run before fetch(), which asks for the property string these rows carry.
 */
#include "keymgmt_recorder.h"

#include <gtest/gtest.h>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/provider.h"
#include "tests/support/pkey_mock.h"

namespace recorder {

namespace {

void *km_new(void *) { return new Received; }
void km_free(void *kd) {
  auto *r = static_cast<Received *>(kd);
  if (r == nullptr) return;
  KRVN_PARAM_free(r->params);
  delete r;
}
int km_has(const void *kd, int) { return kd != nullptr; }
// The earlier copy is freed first, so one object can take several imports. The counter goes up
// even when the duplication fails and the import returns 0.
int km_import(void *kd, int selection, const KRVN_PARAM params[]) {
  auto *r = static_cast<Received *>(kd);
  KRVN_PARAM_free(r->params);
  r->selection = selection;
  r->params = KRVN_PARAM_dup(params);
  ++r->imports;
  return r->params != nullptr;
}
// An object that has had no import holds a null array and fails here without running the callback.
// Otherwise the callback's result decides, reduced to 0 or 1.
int km_export(void *kd, int, KRVN_CALLBACK *cb, void *cbarg) {
  const auto *r = static_cast<const Received *>(kd);
  return r->params != nullptr && cb(r->params, cbarg);
}

// Answers both type queries with an empty list. The array is static because the caller keeps the
// pointer after the return.
const KRVN_PARAM *km_types(int) {
  static const KRVN_PARAM none[] = {KRVN_PARAM_construct_end()};
  return none;
}

const KRVN_DISPATCH kKeymgmt[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, km_has),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, km_import),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, km_types),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, km_export),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, km_types),
                                  {0, nullptr}};

const KRVN_ALGORITHM kRows[] = {{"DH:dhKeyAgreement", "provider=ffcrec", kKeymgmt, nullptr},
                                {"DHX:X9.42 DH:dhpublicnumber", "provider=ffcrec", kKeymgmt, nullptr},
                                {"DSA:dsaEncryption", "provider=ffcrec", kKeymgmt, nullptr},
                                {nullptr, nullptr, nullptr, nullptr}};
const pkeymock::OperationRows kOperations[] = {{KRVN_OP_KEYMGMT, kRows}, {0, nullptr}};

int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kOperations, out, provctx);
}

}  // namespace

// Loading a provider by name ends the default one's loading on first use,
// and the keys need its digests and random numbers.
void load() {
  static bool with_default = KRVN_PROVIDER_load(nullptr, "default") != nullptr;
  ASSERT_TRUE(with_default);
  ASSERT_TRUE(pkeymock::load("ffcrec", provider_init));
}

EVP_KEYMGMT *fetch(const char *name) { return EVP_KEYMGMT_fetch(nullptr, name, "provider=ffcrec"); }

}  // namespace recorder
