// One GET and one POST against Python's http.server on a loopback port,
// started and stopped here: the client speaks to a server we did not write.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/crypto.h"
#include "include/korvane/http.h"
#include "runtime/runtime.h"
#include "http_server.h"
#include "tests/support/python_peer.h"
#include "tests/support/socket_task.h"

namespace {

// Runs a GET and a POST against a Python server process that SetUp starts and TearDown stops.
// SetUp leaves the peer's port as text in port_, from which the test makes its URL and connection
// arguments. Both answers are compared whole, and the error queue has to be empty at the end.
class PythonPeer : public qtest::SocketTaskTest {
 protected:
  void SetUp() override {
    qtest::SocketTaskTest::SetUp();
    ASSERT_TRUE(peer_.start(QUORIX_PYTHON, QUORIX_HTTP_PEER)) << "the peer names its port and process";
    port_ = std::to_string(peer_.port());
  }
  void TearDown() override {
    peer_.stop();
    qtest::SocketTaskTest::TearDown();
  }
  qtest::PythonPeer peer_;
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
  // The answer is a SEQUENCE tag, the length 5 and the five bytes sent, so it has the ASN.1 form
  // the call asks for.
  EXPECT_EQ(qtest::read_all(resp), "\x30\x05hello");
  BIO_free(resp);
  BIO_free(body);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
