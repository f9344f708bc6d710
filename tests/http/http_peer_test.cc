// One GET and one POST against Python's http.server on a loopback port,
// started and stopped here: the client speaks to a server we did not write.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "include/korvane/crypto.h"
#include "include/korvane/http.h"
#include "runtime/runtime.h"
#include "tests/http/http_server.h"
#include "tests/support/socket_task.h"

extern char **environ;

namespace {

class PythonPeer : public qtest::SocketTaskTest {
 protected:
  void SetUp() override {
    qtest::SocketTaskTest::SetUp();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char *argv[] = {const_cast<char *>(QUORIX_PYTHON), const_cast<char *>(QUORIX_HTTP_PEER), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, QUORIX_PYTHON, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE *f = fdopen(out[0], "r");
    char line[16] = {};
    ASSERT_NE(fgets(line, sizeof line, f), nullptr) << "the peer names its port";
    fclose(f);
    port_ = std::to_string(std::stoi(line));
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    qtest::SocketTaskTest::TearDown();
  }
  pid_t pid_ = 0;
  std::string port_;
};

TEST_F(PythonPeer, AGetAndAPost) {
  const std::string url = "http://127.0.0.1:" + port_ + "/where?x=1";
  BIO *resp = KRVN_HTTP_get(url.c_str(), "", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, "text/plain",
                            0, 0, 20);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(qtest::read_all(resp), "path=/where?x=1 host=127.0.0.1");
  BIO_free_all(resp);

  BIO *body = BIO_new_mem_buf("hello", 5);
  resp = KRVN_HTTP_transfer(nullptr, "127.0.0.1", port_.c_str(), "/post", 0, "", nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, nullptr, "application/x-test", body, "application/x-test", 1, 0, 20, 0);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(qtest::read_all(resp), "\x30\x05hello");
  BIO_free(resp);
  BIO_free(body);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
