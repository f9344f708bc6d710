// A stand-in provider operation and a stand-in legacy method for the
// control translation: the operation keeps every parameter it is set and
// answers gets from what a test gives it; the legacy method keeps every
// control it is called with and answers get controls through their p2.
#ifndef QUORIX_TESTS_EVP_CTRL_PARAMS_RECORDER_SUPPORT_H
#define QUORIX_TESTS_EVP_CTRL_PARAMS_RECORDER_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace rec {

// A parameter as the operation received it or answers it: its text form
// is decimal for numbers, hex for octets and the text itself for UTF-8.
struct Param {
  std::string key;
  uint32_t type = 0;
  std::string value;
};

// What a legacy get control stores through p2.
enum class Answer { kNone, kInt, kMd, kCipher, kOid, kBytes, kBn };

struct Ctrl {
  int cmd = 0;
  int p1 = 0;
  void *p2 = nullptr;
  std::string p2_text;  // the object's name, the bytes in hex or the text, by what the test expects
};

struct Recorder {
  std::vector<Param> set;
  std::vector<Param> answers;  // for gets, by key
  std::vector<Ctrl> ctrls;
  // The legacy method's answer to the next get control.
  Answer answer = Answer::kNone;
  std::string answer_value;
  int answer_ret = 1;
  // How the legacy method reads a set control's p2.
  Answer p2_kind = Answer::kNone;
};

// The recorder every stand-in reports to.
Recorder &the();
void reset();

// A context in the provider state for the operation, the key type and the
// stand-in operation; the record is the test's own and never freed by the
// toolkit.
struct ProviderCtx {
  EVP_PKEY_CTX ctx{};
  KRVN_PKEY_OP_METHOD method{};
  EVP_KEYMGMT keymgmt{};
  int algctx = 0;
  ProviderCtx(int keytype, const char *keytype_name, int operation);
  ~ProviderCtx();
};

// A context in the legacy state, run by the stand-in legacy method.
struct LegacyCtx {
  EVP_PKEY_CTX ctx{};
  EVP_PKEY_METHOD pmeth{};
  LegacyCtx(int keytype, const char *keytype_name, int operation);
  ~LegacyCtx();
};

std::string hex(const void *p, size_t n);

// A test that starts and ends with an empty error queue and recorder.
template <class Base>
class Clean : public Base {
 protected:
  void SetUp() override {
    ERR_clear_error();
    reset();
  }
  void TearDown() override {
    reset();
    ERR_clear_error();
  }
};
std::string text_of(const KRVN_PARAM &p);

}  // namespace rec

#endif
