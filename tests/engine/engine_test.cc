// Engine records and their two reference counts, the list, and the
// control protocol over a command table.
#include <cstring>

#include "engine_fixture.h"

namespace {

using namespace etest;

TEST_F(Engines, ListRefusesDuplicateIdAndWalksWithOneReference) {
  ENGINE *a = make_engine("alpha");
  ENGINE *b = make_engine("beta");
  ENGINE *dup = make_engine("alpha", "another");
  ASSERT_EQ(ENGINE_add(a), 1);
  ASSERT_EQ(ENGINE_add(b), 1);
  EXPECT_EQ(ENGINE_add(dup), 0);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_CONFLICTING_ENGINE_ID), eng(ENGINE_R_INTERNAL_LIST_ERROR)}));
  EXPECT_EQ(dup->struct_ref, 1);
  ENGINE_free(dup);

  // Ours and the list's: a walk adds one at a time and gives it back.
  std::vector<std::string> ids;
  for (ENGINE *e = ENGINE_get_first(); e != nullptr; e = ENGINE_get_next(e)) {
    ids.emplace_back(ENGINE_get_id(e));
    EXPECT_EQ(a->struct_ref + b->struct_ref, 5);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"alpha", "beta"}));
  ids.clear();
  for (ENGINE *e = ENGINE_get_last(); e != nullptr; e = ENGINE_get_prev(e)) ids.emplace_back(ENGINE_get_id(e));
  EXPECT_EQ(ids, (std::vector<std::string>{"beta", "alpha"}));
  EXPECT_EQ(a->struct_ref + b->struct_ref, 4);

  ENGINE *found = ENGINE_by_id("beta");
  EXPECT_EQ(found, b);
  EXPECT_EQ(b->struct_ref, 3);
  ENGINE_free(found);

  ASSERT_EQ(ENGINE_remove(a), 1);
  EXPECT_EQ(a->struct_ref, 1);
  EXPECT_EQ(ENGINE_remove(a), 0);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_ENGINE_IS_NOT_IN_THE_LIST), eng(ENGINE_R_INTERNAL_LIST_ERROR)}));
  ENGINE *first = ENGINE_get_first();
  EXPECT_EQ(first, b);
  ENGINE_free(first);
  ENGINE_free(a);
  ENGINE_free(b);
}

TEST_F(Engines, AddNeedsIdAndName) {
  ENGINE *e = ENGINE_new();
  EXPECT_EQ(ENGINE_add(e), 0);
  EXPECT_EQ(ENGINE_set_id(e, nullptr), 0);
  EXPECT_EQ(ENGINE_add(nullptr), 0);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_ID_OR_NAME_MISSING), {ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, ""},
                                        {ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, ""}}));
  ENGINE_free(e);
}

int finish_calls = 0;
int destroy_calls = 0;
int init_result = 1;
int count_init(ENGINE *) { return init_result; }
int count_finish(ENGINE *) { return ++finish_calls; }
int count_destroy(ENGINE *) { return ++destroy_calls; }

TEST_F(Engines, FunctionalReferencesRunHandlersAtTheEnds) {
  finish_calls = destroy_calls = 0;
  ENGINE *e = make_engine("counted");
  ENGINE_set_init_function(e, count_init);
  ENGINE_set_finish_function(e, count_finish);
  ENGINE_set_destroy_function(e, count_destroy);

  init_result = 0;
  EXPECT_EQ(ENGINE_init(e), 0);
  EXPECT_EQ(e->funct_ref, 0);
  EXPECT_EQ(e->struct_ref, 1);
  init_result = 1;
  ASSERT_EQ(ENGINE_init(e), 1);
  ASSERT_EQ(ENGINE_init(e), 1);
  EXPECT_EQ(e->funct_ref, 2);
  EXPECT_EQ(e->struct_ref, 3);
  EXPECT_EQ(ENGINE_finish(e), 1);
  EXPECT_EQ(finish_calls, 0);
  EXPECT_EQ(ENGINE_finish(e), 1);
  EXPECT_EQ(finish_calls, 1);
  EXPECT_EQ(e->struct_ref, 1);
  EXPECT_EQ(destroy_calls, 0);
  ENGINE_free(e);
  EXPECT_EQ(destroy_calls, 1);
  EXPECT_TRUE(queued().empty());
}

int last_cmd = 0;
long last_num = 0;
std::string last_text;
int record_ctrl(ENGINE *, int cmd, long i, void *p, void (*)(void)) {
  last_cmd = cmd;
  last_num = i;
  last_text = p != nullptr ? static_cast<const char *>(p) : "";
  return cmd == 202 ? 0 : 1;
}

const ENGINE_CMD_DEFN kCmds[] = {
    {200, "COUNT", "How many", ENGINE_CMD_FLAG_NUMERIC},
    {201, "PATH", nullptr, ENGINE_CMD_FLAG_STRING},
    {202, "GO", "Refuses", ENGINE_CMD_FLAG_NO_INPUT},
    {205, "HIDDEN", "Not runnable", ENGINE_CMD_FLAG_INTERNAL},
    {0, nullptr, nullptr, 0},
};

TEST_F(Engines, CommandTableAnswers) {
  ENGINE *e = make_engine("ctl");
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_HAS_CTRL_FUNCTION, 0, nullptr, nullptr), 0);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_FIRST_CMD_TYPE, 0, nullptr, nullptr), -1);
  EXPECT_EQ(ENGINE_ctrl(e, 300, 0, nullptr, nullptr), 0);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_NO_CONTROL_FUNCTION), eng(ENGINE_R_NO_CONTROL_FUNCTION)}));

  ENGINE_set_ctrl_function(e, record_ctrl);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_FIRST_CMD_TYPE, 0, nullptr, nullptr), 0);
  ENGINE_set_cmd_defns(e, kCmds);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_HAS_CTRL_FUNCTION, 0, nullptr, nullptr), 1);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_FIRST_CMD_TYPE, 0, nullptr, nullptr), 200);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_NEXT_CMD_TYPE, 200, nullptr, nullptr), 201);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_NEXT_CMD_TYPE, 205, nullptr, nullptr), 0);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FROM_NAME, 0, const_cast<char *>("GO"), nullptr), 202);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_NAME_LEN_FROM_CMD, 201, nullptr, nullptr), 4);
  char buf[32];
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_NAME_FROM_CMD, 200, buf, nullptr), 5);
  EXPECT_STREQ(buf, "COUNT");
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_DESC_LEN_FROM_CMD, 201, nullptr, nullptr), 0);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_DESC_FROM_CMD, 200, buf, nullptr), 8);
  EXPECT_STREQ(buf, "How many");
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FLAGS, 202, nullptr, nullptr), 4);
  EXPECT_TRUE(queued().empty());

  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FROM_NAME, 0, const_cast<char *>("NOPE"), nullptr), -1);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FLAGS, 203, nullptr, nullptr), -1);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_NAME_FROM_CMD, 200, nullptr, nullptr), -1);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_INVALID_CMD_NAME), eng(ENGINE_R_INVALID_CMD_NUMBER),
                                        {ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, ""}}));

  EXPECT_EQ(ENGINE_cmd_is_executable(e, 205), 0);
  EXPECT_EQ(ENGINE_cmd_is_executable(e, 200), 1);
  EXPECT_EQ(ENGINE_ctrl(e, 300, 7, nullptr, nullptr), 1);
  EXPECT_EQ(last_cmd, 300);

  // With the manual flag the engine answers the table queries itself.
  ENGINE_set_flags(e, ENGINE_FLAGS_MANUAL_CMD_CTRL);
  EXPECT_EQ(ENGINE_ctrl(e, ENGINE_CTRL_GET_FIRST_CMD_TYPE, 0, nullptr, nullptr), 1);
  EXPECT_EQ(last_cmd, ENGINE_CTRL_GET_FIRST_CMD_TYPE);
  ENGINE_free(e);
}

TEST_F(Engines, CommandsByNameAndText) {
  ENGINE *e = make_engine("ctl");
  ENGINE_set_ctrl_function(e, record_ctrl);
  ENGINE_set_cmd_defns(e, kCmds);

  EXPECT_EQ(ENGINE_ctrl_cmd_string(e, "NOPE", "1", 1), 1);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(ENGINE_ctrl_cmd(e, "NOPE", 0, nullptr, nullptr, 1), 1);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(ENGINE_ctrl_cmd_string(e, "NOPE", "1", 0), 0);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_INVALID_CMD_NAME), eng(ENGINE_R_INVALID_CMD_NAME)}));

  EXPECT_EQ(ENGINE_ctrl_cmd_string(e, "COUNT", "-42", 0), 1);
  EXPECT_EQ(last_cmd, 200);
  EXPECT_EQ(last_num, -42);
  EXPECT_EQ(ENGINE_ctrl_cmd_string(e, "PATH", "a/b", 0), 1);
  EXPECT_EQ(last_text, "a/b");
  EXPECT_EQ(ENGINE_ctrl_cmd(e, "COUNT", 9, nullptr, nullptr, 0), 1);
  EXPECT_EQ(last_num, 9);
  EXPECT_TRUE(queued().empty());

  struct Bad {
    const char *name, *arg;
    int reason;
  };
  for (const Bad &c : {Bad{"COUNT", "12a", ENGINE_R_ARGUMENT_IS_NOT_A_NUMBER},
                       Bad{"COUNT", "", ENGINE_R_ARGUMENT_IS_NOT_A_NUMBER},
                       Bad{"COUNT", nullptr, ENGINE_R_COMMAND_TAKES_INPUT},
                       Bad{"GO", "x", ENGINE_R_COMMAND_TAKES_NO_INPUT},
                       Bad{"HIDDEN", "x", ENGINE_R_CMD_NOT_EXECUTABLE}}) {
    EXPECT_EQ(ENGINE_ctrl_cmd_string(e, c.name, c.arg, 0), 0) << c.name;
    EXPECT_EQ(qtest::take_last_reason(), c.reason) << c.name << " " << (c.arg ? c.arg : "(null)");
  }
  // The command ran and answered 0.
  EXPECT_EQ(ENGINE_ctrl_cmd_string(e, "GO", nullptr, 0), 0);
  EXPECT_EQ(last_cmd, 202);
  EXPECT_TRUE(queued().empty());
  ENGINE_free(e);
}

}  // namespace

namespace {

using namespace etest;

EVP_PKEY *const kKey = reinterpret_cast<EVP_PKEY *>(&finish_calls);
EVP_PKEY *load_named(ENGINE *, const char *id, UI_METHOD *, void *) {
  return std::strcmp(id, "good") == 0 ? kKey : nullptr;
}
int client_cert(ENGINE *, SSL *, KORVANE_STACK_OF(X509_NAME) *, X509 **, EVP_PKEY **pkey, KORVANE_STACK_OF(X509) **,
                UI_METHOD *, void *) {
  *pkey = kKey;
  return 7;
}

TEST_F(Engines, KeysComeFromInitialisedEnginesOnly) {
  ENGINE *e = make_engine("keys");
  EXPECT_EQ(ENGINE_load_private_key(e, "good", nullptr, nullptr), nullptr);
  ASSERT_EQ(ENGINE_init(e), 1);
  EXPECT_EQ(ENGINE_load_public_key(e, "good", nullptr, nullptr), nullptr);
  EXPECT_EQ(ENGINE_load_private_key(nullptr, "good", nullptr, nullptr), nullptr);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_NOT_INITIALISED), eng(ENGINE_R_NO_LOAD_FUNCTION),
                                        {ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, ""}}));

  ENGINE_set_load_privkey_function(e, load_named);
  ENGINE_set_load_pubkey_function(e, load_named);
  ENGINE_set_load_ssl_client_cert_function(e, client_cert);
  EXPECT_EQ(ENGINE_load_private_key(e, "good", nullptr, nullptr), kKey);
  EXPECT_EQ(ENGINE_load_public_key(e, "good", nullptr, nullptr), kKey);
  EXPECT_EQ(ENGINE_load_private_key(e, "bad", nullptr, nullptr), nullptr);
  EXPECT_EQ(ENGINE_load_public_key(e, "bad", nullptr, nullptr), nullptr);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_FAILED_LOADING_PRIVATE_KEY), eng(ENGINE_R_FAILED_LOADING_PUBLIC_KEY)}));
  EVP_PKEY *pkey = nullptr;
  EXPECT_EQ(ENGINE_load_ssl_client_cert(e, nullptr, nullptr, nullptr, &pkey, nullptr, nullptr, nullptr), 7);
  EXPECT_EQ(pkey, kKey);
  ENGINE_finish(e);
  ENGINE_free(e);
}

}  // namespace
