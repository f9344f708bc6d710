// A CMP peer over real HTTP on loopback for the tests of either side: a
// Python server (started with its request log as its first argument)
// and a client context pointed at it.
#ifndef QUORIX_TESTS_CMP_HTTP_PEER_FIXTURE_H
#define QUORIX_TESTS_CMP_HTTP_PEER_FIXTURE_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "include/korvane/cmp.h"
#include "tests/cmp/srv_fixture.h"
#include "tests/support/python_peer.h"
#include "tests/support/socket_task.h"
#include "tests/support/temp_folder.h"

namespace qtest::cmp {

class HttpPeerTest : public qtest::SocketTaskTest {
 protected:
  void TearDown() override {
    peer_.stop();
    qtest::SocketTaskTest::TearDown();
  }
  // Starts `script LOG [args]`.
  void start(const std::string &script, const std::string &args) {
    log_path_ = (folder_.path() / "requests.log").string();
    ASSERT_TRUE(peer_.start(QUORIX_SYSTEM_PYTHON3, script, log_path_ + " " + args))
        << "the server names its port and process";
  }
  // A client for the server's path, with or without a MAC.
  Ctx client(bool mac, const char *path = "/pkix/") {
    Ctx ctx = new_client(mac);
    KRVN_CMP_CTX_set1_server(ctx.get(), "127.0.0.1");
    KRVN_CMP_CTX_set_serverPort(ctx.get(), peer_.port());
    KRVN_CMP_CTX_set1_serverPath(ctx.get(), path);
    KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_MSG_TIMEOUT, 20);
    capture_log(ctx.get());
    return ctx;
  }
  // What the server logged, a line per request.
  std::string requests() {
    std::ifstream in(log_path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  int port() const { return peer_.port(); }

  qtest::TempFolder folder_{"cmp_http"};
  std::string log_path_;
  qtest::PythonPeer peer_;
};

}  // namespace qtest::cmp

#endif
