// Passphrase sources: fixed strings, parameter-style callbacks, PEM-style
// callbacks and user-interface methods, the cache, the refusals, and the
// per-opener prompt buffer with password reading through it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/internal/passphrase.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/ui.h"
#include "tests/support/err_records.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/with_intuition.h"

namespace {

// Holds the passphrase data for one test and clears it when the scope ends, which also covers an
// early return from a failed ASSERT.
struct Source {
  krvn_passphrase_data_st data{};
  ~Source() { krvn_pw_clear_passphrase_data(&data); }
};

// Asks for a passphrase and returns it as a string built from the reported length, so no
// terminator is needed. The size must not exceed the 64 bytes of buf. A failure also returns an
// empty string, so callers have to look at ok to tell it from an empty passphrase. The starting
// length of 99 is longer than buf, so it cannot be mistaken for a real answer.
std::string ask(krvn_passphrase_data_st *d, size_t size, int *ok, const KRVN_PARAM *params = nullptr) {
  char buf[64];
  size_t len = 99;
  *ok = krvn_pw_get_passphrase(buf, size, &len, params, 0, d);
  return *ok ? std::string(buf, len) : std::string();
}

TEST(Passphrase, FixedStringsAreCutToTheBuffer) {
  Source s;
  const char twenty[] = "abcdefghijklmnopqrst";
  // The length of 20 leaves out the NUL. An answer too long for the buffer is shortened, not
  // refused: size 10 gives the first ten letters.
  ASSERT_EQ(krvn_pw_set_passphrase(&s.data, reinterpret_cast<const unsigned char *>(twenty), 20), 1);
  int ok = 0;
  EXPECT_EQ(ask(&s.data, 10, &ok), "abcdefghij");
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(ask(&s.data, 64, &ok), twenty);
  // An empty passphrase is a source in its own right: the request succeeds with length 0 instead
  // of reporting that no method is set.
  ASSERT_EQ(krvn_pw_set_passphrase(&s.data, reinterpret_cast<const unsigned char *>(""), 0), 1);
  EXPECT_EQ(ask(&s.data, 64, &ok), "");
  EXPECT_EQ(ok, 1);
  // Through the PEM-style adapter.
  char buf[8];
  // The PEM-style form returns the length of the answer, so 0 here stands for the empty
  // passphrase.
  EXPECT_EQ(krvn_pw_pem_password(buf, sizeof(buf), 0, &s.data), 0);
}

int g_calls = 0;
// Reads its answer through arg on every call, so a test can change the array to see whether the
// callback was asked again. It cuts the answer to size and writes no terminator.
int counting_cb(char *pass, size_t size, size_t *len, const KRVN_PARAM *, void *arg) {
  ++g_calls;
  const char *answer = static_cast<const char *>(arg);
  *len = std::min(size, strlen(answer));
  memcpy(pass, answer, *len);
  return 1;
}

TEST(Passphrase, CachingAsksTheCallbackOnce) {
  Source s;
  char answer[] = "from the callback";
  g_calls = 0;
  ASSERT_EQ(krvn_pw_set_krvn_passphrase_cb(&s.data, counting_cb, answer), 1);
  int ok = 0;
  EXPECT_EQ(ask(&s.data, 64, &ok), answer);
  EXPECT_EQ(ask(&s.data, 64, &ok), answer);
  EXPECT_EQ(g_calls, 2);
  krvn_pw_enable_passphrase_caching(&s.data);
  // Answers given before caching was enabled were not kept, so this request still reaches the
  // callback, as call 3, and fills the cache.
  EXPECT_EQ(ask(&s.data, 64, &ok), answer);
  answer[0] = 'F';  // a callback asked again would answer this
  EXPECT_EQ(ask(&s.data, 64, &ok), "from the callback");
  EXPECT_EQ(g_calls, 3);
  // Drops the stored answer but keeps the callback, so the next request is call 4 and sees the
  // changed first letter.
  krvn_pw_clear_passphrase_cache(&s.data);
  EXPECT_EQ(ask(&s.data, 64, &ok), answer);
  EXPECT_EQ(g_calls, 4);
  // A new source starts without the cache and without caching.
  ASSERT_EQ(krvn_pw_set_krvn_passphrase_cb(&s.data, counting_cb, answer), 1);
  EXPECT_EQ(s.data.flag_cache_passphrase, 0u);
  EXPECT_EQ(s.data.cached_passphrase, nullptr);
}

TEST(Passphrase, RefusalsCarryTheirReasonAndText) {
  Source s;
  ERR_clear_error();
  EXPECT_EQ(krvn_pw_set_passphrase(nullptr, reinterpret_cast<const unsigned char *>("x"), 1), 0);
  EXPECT_EQ(krvn_pw_set_passphrase(&s.data, nullptr, 1), 0);
  EXPECT_EQ(krvn_pw_set_krvn_passphrase_cb(&s.data, nullptr, nullptr), 0);
  const auto nulls = qtest::drain_errors();
  EXPECT_EQ(nulls.size(), 3u);
  for (const auto &e : nulls) EXPECT_EQ(e.code, static_cast<uint32_t>(ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_PASSED_NULL_PARAMETER)));

  // The refused calls above left the source unset, so this request finds no method to ask.
  int ok = 1;
  ask(&s.data, 64, &ok);
  EXPECT_EQ(ok, 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].data, "No password method specified");

  int not_text = 5;
  // The type of "info" is checked before the source: s still has no method, yet the error concerns
  // the prompt information.
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_int("info", &not_text), KRVN_PARAM_construct_end()};
  ask(&s.data, 64, &ok, params);
  EXPECT_EQ(ok, 0);
  errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].data, "Prompt info data type incorrect");
}

TEST(PasswordPrompt, KeepsSeventyNineCharacters) {
  EXPECT_EQ(EVP_get_pw_prompt(), nullptr);
  const std::string hundred(100, 'p');
  EVP_set_pw_prompt(hundred.c_str());
  ASSERT_NE(EVP_get_pw_prompt(), nullptr);
  EXPECT_EQ(std::string(EVP_get_pw_prompt()), hundred.substr(0, 79));
  // A shorter prompt has to end at its own length, without the tail of the longer one before it.
  EVP_set_pw_prompt("short");
  EXPECT_STREQ(EVP_get_pw_prompt(), "short");
  // Null removes the prompt, which also restores the unset state this test expects at its start.
  EVP_set_pw_prompt(nullptr);
  EXPECT_EQ(EVP_get_pw_prompt(), nullptr);
}

int g_pem_calls = 0;
// Returns the number of bytes written, or -1 when arg is null, which lets a test play a user who
// gives up.
int pem_cb(char *buf, int size, int rwflag, void *arg) {
  ++g_pem_calls;
  const char *answer = static_cast<const char *>(arg);
  if (answer == nullptr) return -1;
  int n = static_cast<int>(strlen(answer));
  if (n > size) n = size;
  memcpy(buf, answer, static_cast<size_t>(n));
  (void)rwflag;
  return n;
}

TEST(Passphrase, PemCallbacksAreAskedThroughTheFramework) {
  Source s;
  char answer[] = "pem answer";
  ASSERT_EQ(krvn_pw_set_pem_password_cb(&s.data, pem_cb, answer), 1);
  krvn_pw_enable_passphrase_caching(&s.data);
  g_pem_calls = 0;
  int ok = 0;
  EXPECT_EQ(ask(&s.data, 64, &ok), answer);
  EXPECT_EQ(ask(&s.data, 5, &ok), "pem a") << "the cache is cut to the buffer";
  EXPECT_EQ(g_pem_calls, 1) << "the second answer comes from the cache";

  // Setting a source again drops the cached answer. Otherwise the request below would succeed from
  // the cache and not reach the callback that returns -1.
  ASSERT_EQ(krvn_pw_set_pem_password_cb(&s.data, pem_cb, nullptr), 1);
  ERR_clear_error();
  ask(&s.data, 64, &ok);
  EXPECT_EQ(ok, 0);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs.back().code, static_cast<uint32_t>(ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_INTERRUPTED_OR_CANCELLED)));
}

using PassphraseUi = qtest::WithIntuition;

TEST_F(PassphraseUi, AUserInterfaceSourcePromptsWithItsInformation) {
  Source s;
  ASSERT_EQ(krvn_pw_set_ui_method(&s.data, UI_Korvane(), nullptr), 1);
  // Two answers are scripted because the encrypting callback asks a second time to verify. The
  // decrypting one below asks once.
  qx_intuition_script_typed(1, "typed twice");
  qx_intuition_script_typed(1, "typed twice");
  char buf[64];
  size_t len = 0;
  char info[] = "PEM";
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("info", info, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_pw_passphrase_callback_enc(buf, sizeof(buf), &len, params, &s.data), 1);
  EXPECT_EQ(std::string(buf, len), "typed twice");
  ASSERT_EQ(qx_intuition_count(), 2) << "asked again to verify";
  EXPECT_STREQ(qx_intuition_text(0), "Please enter pass phrase for PEM");
  EXPECT_STREQ(qx_intuition_title(1), "Verifying input");
  EXPECT_EQ(qx_intuition_hidden(0), 1);

  // Cancel in the requester is an error of the interface, not a cancellation.
  qx_intuition_reset();
  ERR_clear_error();
  EXPECT_EQ(krvn_pw_passphrase_callback_dec(buf, sizeof(buf), &len, nullptr, &s.data), 0);
  EXPECT_EQ(qx_intuition_count(), 1);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_UI_LIB));
}

using ReadPassword = qtest::WithIntuition;

TEST_F(ReadPassword, ReadsWithTheDefaultPromptAndVerifies) {
  EVP_set_pw_prompt("Default prompt:");
  char buf[16];
  qx_intuition_script_typed(1, "same");
  qx_intuition_script_typed(1, "same");
  // A null prompt selects the default set above, and the final 1 asks for verification. Success is
  // 0 here and failure -1, unlike the krvn_pw calls, which return 1 and 0.
  EXPECT_EQ(EVP_read_pw_string(buf, sizeof(buf), nullptr, 1), 0);
  EXPECT_STREQ(buf, "same");
  ASSERT_EQ(qx_intuition_count(), 2);
  EXPECT_STREQ(qx_intuition_text(1), "Default prompt:");

  qx_intuition_script_typed(1, "same");
  qx_intuition_script_typed(1, "other");
  EXPECT_EQ(EVP_read_pw_string(buf, sizeof(buf), nullptr, 1), -1) << "the second answer differs";
  EVP_set_pw_prompt(nullptr);
  ERR_clear_error();
}

TEST_F(ReadPassword, TheAnswerAndItsNulFitTheBuffer) {
  const struct {
    // The length counts the terminating NUL: with 5, "abcd" fits and "abcde" is too large. The
    // minimum counts characters alone, so "abc" fails against 4. A length of 20000 is accepted for
    // a short answer.
    int len, min;
    const char *typed;
    int result;
    int reason;
  } cases[] = {
      {5, 0, "abcd", 0, 0},
      {5, 0, "abcde", -1, UI_R_RESULT_TOO_LARGE},
      {20000, 0, "abcde", 0, 0},
      {16, 4, "abc", -1, UI_R_RESULT_TOO_SMALL},
  };
  for (const auto &c : cases) {
    std::string buf(static_cast<size_t>(c.len), 'x');
    qx_intuition_script_typed(1, c.typed);
    ERR_clear_error();
    EXPECT_EQ(EVP_read_pw_string_min(buf.data(), c.min, c.len, "p", 0), c.result) << c.typed;
    if (c.result == 0) {
      EXPECT_STREQ(buf.c_str(), c.typed);
    } else {
      const auto errs = qtest::drain_errors();
      ASSERT_FALSE(errs.empty());
      EXPECT_EQ(errs[0].code, static_cast<uint32_t>(ERR_PACK(ERR_LIB_UI, 0, c.reason)));
    }
  }
  char one[1];
  // A size of 0 leaves no room even for the NUL, so the call must fail.
  EXPECT_EQ(EVP_read_pw_string(one, 0, "p", 0), -1);
}

TEST(PassphraseSecrets, AnswersAreWipedBeforeTheirBuffersAreFreed) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  Library *base = IExec->OpenLibrary(IExec, "intuition.library", 50);
  ASSERT_NE(base, nullptr);
  auto *intuition = reinterpret_cast<IntuitionIFace *>(IExec->GetInterface(IExec, base, "main", 1, nullptr));
  // This test does not use the WithIntuition fixture, so it opens the library and sets the
  // interface itself. The end undoes this in reverse: the pointer is cleared, then the interface
  // dropped, then the library closed.
  KRVN_G(IIntuition) = intuition;
  const std::string answer = "wiped secret";
  qtest::freed::secret.assign(answer.begin(), answer.end());
  qx_intuition_reset();
  qx_intuition_script_typed(1, answer.c_str());
  qx_intuition_script_typed(1, answer.c_str());
  {
    // The inner block ends the life of s before the leak count is read, so the buffers released by
    // its cleanup are covered as well.
    Source s;
    ASSERT_EQ(krvn_pw_set_ui_method(&s.data, UI_Korvane(), nullptr), 1);
    char buf[64];
    size_t len = 0;
    ASSERT_EQ(krvn_pw_passphrase_callback_enc(buf, sizeof(buf), &len, nullptr, &s.data), 1);
    EXPECT_EQ(std::string(buf, len), answer);
  }
  EXPECT_EQ(qtest::freed::leaks, 0) << "an answer was left in freed memory";
  qtest::freed::secret.clear();
  KRVN_G(IIntuition) = nullptr;
  IExec->DropInterface(IExec, reinterpret_cast<Interface *>(intuition));
  IExec->CloseLibrary(IExec, base);
  qx_intuition_reset();
}

}  // namespace
