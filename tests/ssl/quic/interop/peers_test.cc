// The harness on its own: the example client fetches from the example
// server what the tests fetch with ours, a file of the folder checked
// byte for byte and a generated path, with and without address
// validation, so that a failing row of our client is never the harness's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ssl/interop/quic_peer.h"

namespace {

using namespace qtest::interop;

std::vector<unsigned char> read_all(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(QuicPeers, ExampleClientFetchesFromExampleServer) {
  QUORIX_NEED_QUIC_PEERS();
  for (const char *options : {"", "-V"}) {
    SCOPED_TRACE(std::string("server options: ") + options);
    QuicServer server;
    const std::vector<unsigned char> file = server.add_file("seeded.bin", 65536, 1);
    ASSERT_TRUE(server.start(options)) << server.output();
    qtest::TempFolder downloads("quorix_quic_dl");
    const std::string base = "https://127.0.0.1:" + std::to_string(server.port());
    const std::string command =
        "timeout 120 " +
        quic_peer_command("gtlsclient", "-q --exit-on-all-streams-close --download=" + downloads.path().string() +
                                             " 127.0.0.1 " + std::to_string(server.port()) + " " + base +
                                             "/seeded.bin " + base + "/100") +
        " >" + (downloads.path() / "client.log").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_all(downloads.path() / "client.log").data();
    EXPECT_EQ(read_all(downloads.path() / "seeded.bin"), file);
    EXPECT_EQ(read_all(downloads.path() / "100"), std::vector<unsigned char>(100, 0));
  }
}

}  // namespace
