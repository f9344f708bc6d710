// The prompting framework driven by a scripted method: the order of the
// operations and the states they fail in, the answer checks, the texts the
// framework builds, user data, and the wrapper of a password callback.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/ui.h"
#include "tests/support/err_records.h"

namespace {

using qtest::drain_errors;

// The code as the queue holds it: the UI library, function 0 and the reason. The cast matches the
// unsigned type of the recorded codes.
uint32_t ui_reason(int reason) { return static_cast<uint32_t>(ERR_PACK(ERR_LIB_UI, 0, reason)); }

// A method whose operations answer what the test sets and log what they saw.
struct Script {
  // What each operation returns. 1 is success and 0 a failure; for flush and read, -1 stands for
  // an interruption, which UI_process turns into -2.
  int open = 1, write = 1, flush = 1, read = 1, close = 1;
  // Once this is empty, the reader succeeds without storing anything.
  std::deque<std::string> answers;  // what the reader stores, in turn
  std::vector<std::string> log;
};
// The operations are plain functions without an argument for test data, so they find the script
// here. It is valid only between SetUp and TearDown of a Scripted test.
Script *g_script = nullptr;

int s_open(UI *) {
  g_script->log.push_back("open");
  return g_script->open;
}
int s_write(UI *, UI_STRING *uis) {
  g_script->log.push_back(std::string("write:") + UI_get0_output_string(uis));
  return g_script->write;
}
int s_flush(UI *) {
  g_script->log.push_back("flush");
  return g_script->flush;
}
int s_read(UI *ui, UI_STRING *uis) {
  g_script->log.push_back(std::string("read:") + UI_get0_output_string(uis));
  // A scripted failure returns before an answer is taken from the queue or stored.
  if (g_script->read != 1) return g_script->read;
  const auto type = UI_get_string_type(uis);
  // Information and error strings pass through the reader too, but have no answer. Skipping them
  // keeps the queue in step with the strings that do.
  if (type == UIT_INFO || type == UIT_ERROR || g_script->answers.empty()) return 1;
  std::string a = g_script->answers.front();
  g_script->answers.pop_front();
  // The conventions are opposite: UI_set_result gives 0 on success and the reader 1. An answer
  // refused for its length therefore becomes a read failure.
  return UI_set_result(ui, uis, a.c_str()) == 0 ? 1 : 0;
}
int s_close(UI *) {
  g_script->log.push_back("close");
  return g_script->close;
}

// Connects a method made of the s_ functions to script_, so a test sets results and answers there,
// calls UI_process, and reads the log afterwards.
class Scripted : public testing::Test {
 protected:
  void SetUp() override {
    g_script = &script_;
    method_ = UI_create_method("scripted");
    ASSERT_NE(method_, nullptr);
    UI_method_set_opener(method_, s_open);
    UI_method_set_writer(method_, s_write);
    UI_method_set_flusher(method_, s_flush);
    UI_method_set_reader(method_, s_read);
    UI_method_set_closer(method_, s_close);
    ui_ = UI_new_method(method_);
    ASSERT_NE(ui_, nullptr);
    ERR_clear_error();
  }
  void TearDown() override {
    // The UI goes before its method, whose data destructor may still be called while the UI is
    // freed. ui_ is null here when a test has already freed it.
    UI_free(ui_);
    UI_destroy_method(method_);
    g_script = nullptr;
  }
  Script script_;
  UI_METHOD *method_ = nullptr;
  UI *ui_ = nullptr;
};

TEST(NullMethod, CannotReadButHasNothingToDoWithoutStrings) {
  UI *ui = UI_new_method(UI_null());
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(UI_process(ui), 0) << "no strings";
  char buf[8];
  ASSERT_EQ(UI_add_input_string(ui, "p", 0, buf, 0, 7), 1);
  // -2 is the result of an interruption, not of a failure (-1). The prompt is not redoable either,
  // unlike an answer of the wrong length.
  EXPECT_EQ(UI_process(ui), -2);
  EXPECT_EQ(UI_ctrl(ui, UI_CTRL_IS_REDOABLE, 0, nullptr, nullptr), 0);
  UI_free(ui);
}

TEST_F(Scripted, DrivesOpenWriteFlushReadCloseInOrder) {
  char buf[8];
  UI_add_info_string(ui_, "info");
  UI_add_input_string(ui_, "pass", 0, buf, 0, 7);
  script_.answers = {"secret"};
  EXPECT_EQ(UI_process(ui_), 0);
  // All strings are written before the flush and read after it, in the order they were added. The
  // information string is handed to both writer and reader.
  const std::vector<std::string> want = {"open", "write:info", "write:pass", "flush", "read:info", "read:pass",
                                         "close"};
  EXPECT_EQ(script_.log, want);
  // Strings count from 0 in the order of adding, so 0 is the information and 1 the password. The
  // length of 6 leaves out the NUL.
  EXPECT_STREQ(UI_get0_result(ui_, 1), "secret");
  EXPECT_EQ(UI_get_result_length(ui_, 1), 6);
  EXPECT_EQ(UI_get_result_length(ui_, 0), -1) << "an info string has no answer";
}

// The table names a step by a pointer to its Script member. A step that returns 0 gives -1 and one
// error carrying the state; flush or read returning -1 gives -2 and leaves the queue empty.
TEST_F(Scripted, EachFailingStepEndsWithItsState) {
  struct Case {
    int Script::*step;
    int value;
    int result;
    const char *state;  // null: no "processing error"
  };
  const Case cases[] = {
      {&Script::open, 0, -1, "while opening session"},  {&Script::write, 0, -1, "while writing strings"},
      {&Script::flush, 0, -1, "while flushing"},        {&Script::flush, -1, -2, nullptr},
      {&Script::read, 0, -1, "while reading strings"},  {&Script::read, -1, -2, nullptr},
      {&Script::close, 0, -1, "while closing session"},
  };
  char buf[8];
  UI_add_input_string(ui_, "pass", 0, buf, 0, 7);
  for (const Case &c : cases) {
    // Empties the log and sets all steps back to 1. g_script stays valid because the object is
    // assigned in place, not replaced.
    script_ = Script();
    script_.*c.step = c.value;
    ERR_clear_error();
    EXPECT_EQ(UI_process(ui_), c.result) << c.state;
    // This holds even when opening failed: the log is then "open" followed by "close".
    EXPECT_EQ(script_.log.back(), "close") << "closing always runs";
    const auto errs = drain_errors();
    if (c.state == nullptr) {
      EXPECT_TRUE(errs.empty());
    } else {
      ASSERT_EQ(errs.size(), 1u);
      EXPECT_EQ(errs[0].code, ui_reason(UI_R_PROCESSING_ERROR));
      EXPECT_EQ(errs[0].data, c.state);
    }
  }
}

TEST_F(Scripted, AnswersAreHeldToTheirBounds) {
  // Five bytes are the maximum of 4 and the NUL. The fill of 'x' leaves no NUL behind by chance,
  // so the string comparison proves that one was written.
  char buf[5];
  memset(buf, 'x', sizeof(buf));
  UI_add_input_string(ui_, "pass", 0, buf, 2, 4);
  script_.answers = {"abcd"};
  EXPECT_EQ(UI_process(ui_), 0);
  EXPECT_STREQ(buf, "abcd") << "the maximum fits with its NUL";

  const struct {
    const char *answer;
    int reason;
  } refused[] = {{"abcde", UI_R_RESULT_TOO_LARGE}, {"a", UI_R_RESULT_TOO_SMALL}};
  for (const auto &r : refused) {
    // The string stays in the UI and is asked again with bounds 2 to 4: "abcde" has 5 characters
    // and is too large, "a" has 1 and is too small.
    script_.answers = {r.answer};
    ERR_clear_error();
    EXPECT_EQ(UI_process(ui_), -1) << r.answer;
    EXPECT_EQ(UI_ctrl(ui_, UI_CTRL_IS_REDOABLE, 0, nullptr, nullptr), 1) << "may be asked again";
    const auto errs = drain_errors();
    // UI_set_result queues the reason with the text of the bounds, then UI_process adds the state.
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_EQ(errs[0].code, ui_reason(r.reason));
    EXPECT_EQ(errs[0].data, "You must type in 2 to 4 characters");
    EXPECT_EQ(errs[1].data, "while reading strings");
  }
}

// The answer is scanned for the first character found in either set, and the first character of
// that set is stored. In "x y" the x and the blank match nothing and y gives 'y'; "Y" also gives
// 'y', since "yY" begins with it. "z" matches nothing: the result is '\0' and processing still
// succeeds.
TEST_F(Scripted, BooleansKeepTheFirstOkOrCancelCharacter) {
  const struct {
    const char *answer;
    char stored;
  } cases[] = {{"x y", 'y'}, {"Y", 'y'}, {"N", 'n'}, {"z", '\0'}};
  for (const auto &c : cases) {
    UI *ui = UI_new_method(method_);
    char result = '?';
    ASSERT_EQ(UI_add_input_boolean(ui, "go on?", "action", "yY", "nN", 0, &result), 1);
    script_.answers = {c.answer};
    EXPECT_EQ(UI_process(ui), 0);
    EXPECT_EQ(result, c.stored) << c.answer;
    UI_free(ui);
  }
}

TEST_F(Scripted, AddingChecksItsArguments) {
  char result = 0;
  // The n stands in both sets, which queues an error but does not stop the adding. The return
  // value is the number of strings now in the UI.
  EXPECT_EQ(UI_add_input_boolean(ui_, "q", nullptr, "yn", "nN", 0, &result), 1) << "still added";
  auto errs = drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, ui_reason(UI_R_COMMON_OK_AND_CANCEL_CHARACTERS));

  // Three refusals, one error each: no ok characters, no prompt, no result buffer.
  EXPECT_LE(UI_add_input_boolean(ui_, "q", nullptr, nullptr, "n", 0, &result), 0);
  EXPECT_LE(UI_add_input_string(ui_, nullptr, 0, &result, 0, 0), 0);
  EXPECT_LE(UI_add_input_string(ui_, "p", 0, nullptr, 0, 0), 0);
  errs = drain_errors();
  ASSERT_EQ(errs.size(), 3u);
  EXPECT_EQ(errs[0].code, static_cast<uint32_t>(ERR_PACK(ERR_LIB_UI, 0, ERR_R_PASSED_NULL_PARAMETER)));
  EXPECT_EQ(errs[2].code, ui_reason(UI_R_NO_RESULT_BUFFER));
  // The count of 2 shows that the refused calls added nothing: the boolean is the first string and
  // this the second.
  EXPECT_EQ(UI_add_info_string(ui_, "counted"), 2);

  EXPECT_EQ(UI_get0_result(ui_, -1), nullptr);
  // With two strings the valid indexes are 0 and 1, so 2 is the first one too large.
  EXPECT_EQ(UI_get_result_length(ui_, 2), -1);
  errs = drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(errs[0].code, ui_reason(UI_R_INDEX_TOO_SMALL));
  EXPECT_EQ(errs[1].code, ui_reason(UI_R_INDEX_TOO_LARGE));
}

TEST_F(Scripted, DupFormsOwnTheirTexts) {
  char buf[8], verify[8], result = 0;
  std::string prompt = "changing";
  ASSERT_EQ(UI_dup_input_string(ui_, prompt.c_str(), 0, buf, 0, 7), 1);
  ASSERT_EQ(UI_dup_verify_string(ui_, prompt.c_str(), 0, verify, 0, 7, buf), 2);
  ASSERT_EQ(UI_dup_input_boolean(ui_, prompt.c_str(), "act", "y", "n", 0, &result), 3);
  ASSERT_EQ(UI_dup_info_string(ui_, prompt.c_str()), 4);
  ASSERT_EQ(UI_dup_error_string(ui_, prompt.c_str()), 5);
  // Changes the source after all five strings were added. A UI that had kept the pointer could no
  // longer log "changing".
  prompt.assign("overwritten");
  // Used by the input, the verification and the boolean, in that order. The first two must be
  // equal for the verification to pass.
  script_.answers = {"a", "a", "y"};
  EXPECT_EQ(UI_process(ui_), 0);
  // Entry 0 of the log is "open", so the five writes are entries 1 to 5.
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(script_.log[i], "write:changing");
}

TEST(ConstructPrompt, NamesTheObjectWithNothingAfterIt) {
  // A null UI is accepted and gives the built-in wording. The text is allocated for the caller,
  // who frees it with CRYPTO_free. Without an object name the " for " part is left out, and
  // without a description there is no prompt at all.
  char *p = UI_construct_prompt(nullptr, "pass phrase", "key.pem");
  EXPECT_STREQ(p, "Please enter pass phrase for key.pem");
  CRYPTO_free(p, __FILE__, __LINE__);
  p = UI_construct_prompt(nullptr, "pass phrase", nullptr);
  EXPECT_STREQ(p, "Please enter pass phrase");
  CRYPTO_free(p, __FILE__, __LINE__);
  EXPECT_EQ(UI_construct_prompt(nullptr, nullptr, "x"), nullptr);
}

// Counts the calls of destroy_data. It is shared by the whole program, so a test sets it to 0
// before relying on it.
int g_destroyed = 0;
// Returns a heap copy that destroy_data must delete. The pointer passed in stays with the caller.
void *dup_data(UI *, void *d) { return new std::string(*static_cast<std::string *>(d)); }
void destroy_data(UI *, void *d) {
  ++g_destroyed;
  delete static_cast<std::string *>(d);
}

TEST_F(Scripted, UserDataCopiedByTheMethodIsDestroyedWithIt) {
  std::string mine = "mine";
  EXPECT_EQ(UI_dup_user_data(ui_, &mine), -1) << "no duplicator yet";
  EXPECT_EQ(drain_errors()[0].code, ui_reason(UI_R_USER_DATA_DUPLICATION_UNSUPPORTED));
  UI_method_set_data_duplicator(method_, dup_data, destroy_data);
  g_destroyed = 0;
  ASSERT_EQ(UI_dup_user_data(ui_, &mine), 0);
  EXPECT_NE(UI_get0_user_data(ui_), &mine);
  // UI_add_user_data hands back the data it replaces, except a copy made by the method: that one
  // is destroyed, so the caller gets null and the count becomes 1.
  EXPECT_EQ(UI_add_user_data(ui_, &mine), nullptr) << "a method copy is not handed back";
  EXPECT_EQ(g_destroyed, 1);
  // The data replaced now is the caller's own pointer. It comes back untouched and the destructor
  // is not called.
  EXPECT_EQ(UI_add_user_data(ui_, nullptr), &mine);
  ASSERT_EQ(UI_dup_user_data(ui_, &mine), 0);
  UI_free(ui_);
  // Keeps TearDown from freeing the same UI again.
  ui_ = nullptr;
  EXPECT_EQ(g_destroyed, 2);
}

TEST_F(Scripted, PrintErrorsHandsQueuedErrorsToTheWriter) {
  // The command returns the previous setting, so the first call gives 0 and the second 1.
  EXPECT_EQ(UI_ctrl(ui_, UI_CTRL_PRINT_ERRORS, 1, nullptr, nullptr), 0);
  EXPECT_EQ(UI_ctrl(ui_, UI_CTRL_PRINT_ERRORS, 1, nullptr, nullptr), 1);
  EXPECT_EQ(UI_ctrl(ui_, 99, 0, nullptr, nullptr), -1);  // queues "unknown control command"
  EXPECT_EQ(UI_process(ui_), 0);
  // The entries are open, one write, flush and close. No string was added, so the write is the
  // queued error and nothing is read.
  ASSERT_EQ(script_.log.size(), 4u);
  EXPECT_NE(script_.log[1].find("unknown control command"), std::string::npos) << script_.log[1];
  EXPECT_EQ(UI_ctrl(nullptr, UI_CTRL_IS_REDOABLE, 0, nullptr, nullptr), -1);
  ERR_clear_error();
}

TEST(Methods, SettersAndGettersRefuseNull) {
  // Setters return 0 on success and -1 for a null method. Getters return null for a null method
  // and also for an operation that was never set, as in a new method.
  EXPECT_EQ(UI_method_set_reader(nullptr, s_read), -1);
  EXPECT_EQ(UI_method_get_reader(nullptr), nullptr);
  UI_METHOD *m = UI_create_method("m");
  EXPECT_EQ(UI_method_get_reader(m), nullptr);
  EXPECT_EQ(UI_method_set_reader(m, s_read), 0);
  EXPECT_EQ(UI_method_get_reader(m), s_read);
  UI_destroy_method(m);
  UI_destroy_method(nullptr);
}

TEST(DefaultMethod, IsTheRequesterMethodUntilOneIsSet) {
  EXPECT_EQ(UI_get_default_method(), UI_Korvane());
  // UI_new takes the default at the time of the call, hence the new UI has the null method.
  // Setting null afterwards brings back the built-in one, so other tests find the default
  // unchanged.
  UI_set_default_method(UI_null());
  UI *ui = UI_new();
  EXPECT_EQ(UI_get_method(ui), UI_null());
  UI_free(ui);
  UI_set_default_method(nullptr);
  EXPECT_EQ(UI_get_default_method(), UI_Korvane());
}

TEST(ReadPw, RefusesAnEmptyBuffer) {
  char buf[1];
  EXPECT_EQ(UI_UTIL_read_pw(buf, buf, 0, "p", 0), -1);
}

// The wrapped callback: answers with what `arg` says.
struct CbAnswer {
  // Returned as it is: the length of the answer, or a negative value for a refusal. It is
  // independent of text, so a case can claim a length without writing anything.
  int result;
  const char *text;
  int seen_size = 0, seen_rwflag = -1;
};
int answering_cb(char *buf, int size, int rwflag, void *arg) {
  auto *a = static_cast<CbAnswer *>(arg);
  a->seen_size = size;
  a->seen_rwflag = rwflag;
  // Copies the characters without a NUL, so the result is the only thing that tells where the
  // answer ends.
  if (a->text != nullptr) memcpy(buf, a->text, strlen(a->text));
  return a->result;
}

// The result decides: 6 stores "secret" and 0 stores an empty string, while 2000 exceeds the 1024
// offered and is refused with -2, like the negative results.
TEST(WrappedCallback, StoresTheAnswerAndRefusesEveryOtherResult) {
  const struct {
    int result;
    const char *text;
    int processed;
  } cases[] = {
      {6, "secret", 0},
      {0, nullptr, 0},
      {2000, nullptr, -2},  // above the length it was given
      {-1, nullptr, -2},
      {-5, nullptr, -2},  // any negative result is a refusal
  };
  UI_METHOD *m = UI_UTIL_wrap_read_pem_callback(answering_cb, 1);
  ASSERT_NE(m, nullptr);
  for (const auto &c : cases) {
    CbAnswer answer{c.result, c.text};
    UI *ui = UI_new_method(m);
    // The user data reaches the callback as its arg. The answer lives in the loop body and so
    // outlasts the UI that points to it.
    UI_add_user_data(ui, &answer);
    char buf[2048];
    // The callback writes no NUL, and with this fill a wrapper that failed to end the answer would
    // leave x characters after "secret".
    memset(buf, 'x', sizeof(buf));
    // The string allows 2047 characters, more than the callback is offered, so the size of 1024
    // seen below does not come from this maximum.
    UI_add_input_string(ui, "pass", 0, buf, 0, 2047);
    EXPECT_EQ(UI_process(ui), c.processed) << c.result;
    EXPECT_EQ(answer.seen_size, 1024) << "capped at the callback's buffer";
    EXPECT_EQ(answer.seen_rwflag, 1);
    if (c.processed == 0) {
      EXPECT_EQ(std::string(buf), c.text != nullptr ? c.text : "");
    }
    UI_free(ui);
  }
  UI_destroy_method(m);
  // A null callback stands for the PEM layer's default one.
  UI_METHOD *def = UI_UTIL_wrap_read_pem_callback(nullptr, 0);
  EXPECT_NE(def, nullptr);
  UI_destroy_method(def);
  ERR_clear_error();
}

}  // namespace
