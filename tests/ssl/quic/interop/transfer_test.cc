// Our QUIC client's streams against the HTTP/3 example server: files of
// the server's folder fetched and checked byte for byte, from nothing to
// ten megabytes; sixteen requests at once; small receive windows with a
// slow reader; loss both ways; our STOP_SENDING; and our close in the
// middle of a transfer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ssl/quic/interop/quic_client.h"
#include "tests/support/socket_task.h"

namespace qtest::interop {
namespace {

class QuicTransfer : public qtest::SocketTaskTest {};

// The server answers an empty file of its folder with 404, so nothing is
// fetched as its generated path "/0", which is empty too.
TEST_F(QuicTransfer, FilesOfEachSize) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  const size_t sizes[] = {0, 1, 1200, 65536, 10000000};
  std::vector<std::vector<unsigned char>> files;
  for (const size_t n : sizes) files.push_back(server.add_file(std::to_string(n) + ".bin", n, static_cast<uint32_t>(n)));
  ASSERT_TRUE(server.start()) << server.output();
  QuicClient client(server, {});
  ASSERT_TRUE(client.connect()) << server.output();
  for (size_t i = 0; i < files.size(); i++) {
    SCOPED_TRACE(std::to_string(sizes[i]) + " bytes");
    h3::Response response;
    const std::string path = sizes[i] == 0 ? "/0" : "/" + std::to_string(sizes[i]) + ".bin";
    ASSERT_TRUE(client.fetch(path, response)) << client.describe();
    EXPECT_EQ(response.status(), 200);
    EXPECT_TRUE(response.whole());
    EXPECT_TRUE(response.body() == files[i]) << response.body().size() << " bytes";
  }
}

TEST_F(QuicTransfer, SixteenStreamsAtOnce) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  std::vector<std::vector<unsigned char>> files;
  for (uint32_t i = 0; i < 16; i++) files.push_back(server.add_file("f" + std::to_string(i), 40000 + 1000 * i, i));
  ASSERT_TRUE(server.start()) << server.output();
  QuicClient client(server, {});
  ASSERT_TRUE(client.connect()) << server.output();
  std::vector<SSL *> streams;
  for (size_t i = 0; i < files.size(); i++) streams.push_back(client.request("/f" + std::to_string(i)));
  std::vector<h3::Response> got;
  ASSERT_TRUE(client.read_responses(streams, got, 1500)) << client.describe();
  for (size_t i = 0; i < files.size(); i++) {
    EXPECT_EQ(SSL_get_stream_id(streams[i]), 4 * i);
    EXPECT_EQ(got[i].status(), 200);
    EXPECT_TRUE(got[i].body() == files[i]) << "stream " << i << ": " << got[i].body().size() << " bytes";
  }
}

// Windows of 16 KiB for the stream and 64 KiB for the connection, and a
// reader that takes 4 KiB at a time with a pause after each: the server
// goes on only as our MAX_STREAM_DATA and MAX_DATA come. (This server
// sends no STREAM_DATA_BLOCKED or DATA_BLOCKED when it waits for them, so
// its log shows our updates instead.)
TEST_F(QuicTransfer, SlowReaderSmallWindows) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  const std::vector<unsigned char> file = server.add_file("f.bin", 300000, 9);
  ASSERT_TRUE(server.start("", true)) << server.output();
  QuicClient client(server, {});
  shrink_windows(reinterpret_cast<QUIC_CONNECTION *>(client.conn())->ch, 16384);
  ASSERT_TRUE(client.connect()) << server.output();
  SSL *s = client.request("/f.bin");
  ASSERT_NE(s, nullptr);
  h3::Response response;
  std::vector<unsigned char> buf(4096);
  for (int kind = SSL_ERROR_NONE; kind != SSL_ERROR_ZERO_RETURN && client.in_time();) {
    size_t n = 0;
    if (SSL_read_ex(s, buf.data(), buf.size(), &n) == 1) {
      ASSERT_TRUE(response.take(buf.data(), n));
      kind = SSL_ERROR_NONE;
    } else {
      kind = SSL_get_error_kind(s, 0);
      ASSERT_TRUE(kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_ZERO_RETURN) << client.describe();
    }
    // Every read is followed by a pause of the network's.
    client.idle();
    client.drain_server_streams();
  }
  EXPECT_TRUE(response.body() == file) << response.body().size() << " bytes";
  EXPECT_GE(server.frames_received("MAX_STREAM_DATA"), 4u);
  EXPECT_GT(server.frames_received("MAX_DATA"), 0u);
}

// The server loses one datagram in twenty each way.
TEST_F(QuicTransfer, LossBothWays) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  const std::vector<unsigned char> file = server.add_file("f.bin", 1000000, 11);
  ASSERT_TRUE(server.start("-t 0.05 -r 0.05")) << server.output();
  QuicClient client(server, {});
  ASSERT_TRUE(client.connect()) << server.output();
  h3::Response response;
  ASSERT_TRUE(client.fetch("/f.bin", response)) << client.describe();
  EXPECT_TRUE(response.body() == file) << response.body().size() << " bytes";
}

// A stream freed while the server still sends asks it to stop: the
// server resets its side, and the connection serves the next request.
TEST_F(QuicTransfer, StopSendingEndsServerStream) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  const std::vector<unsigned char> file = server.add_file("f.bin", 30000, 12);
  ASSERT_TRUE(server.start("", true)) << server.output();
  QuicClient client(server, {});
  ASSERT_TRUE(client.connect()) << server.output();
  SSL *s = client.request("/10000000");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(client.read_some(s, 100000)) << client.describe();
  client.forget(s);
  for (int i = 0; i < 20; i++) client.idle();
  EXPECT_NE(server.wait_for_frame("STOP_SENDING", "id=0x0 "), "") << server.output().substr(0, 3000);
  EXPECT_NE(server.wait_for_frame("RESET_STREAM", "id=0x0 ", true), "");
  h3::Response response;
  ASSERT_TRUE(client.fetch("/f.bin", response)) << client.describe();
  EXPECT_TRUE(response.body() == file);
}

// Our close while ten megabytes come: the shutdown does not wait for the
// server's stream, ends terminated, and the server logs our close.
TEST_F(QuicTransfer, CloseDuringTransfer) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  ASSERT_TRUE(server.start("", true)) << server.output();
  QuicClient client(server, {});
  ASSERT_TRUE(client.connect()) << server.output();
  SSL *s = client.request("/10000000");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(client.read_some(s, 200000)) << client.describe();
  ASSERT_EQ(client.shutdown(0, nullptr), 1) << client.describe();
  unsigned char buf[16];
  size_t n = 0;
  EXPECT_EQ(SSL_read_ex(s, buf, sizeof buf, &n), 0);
  EXPECT_NE(server.wait_for_frame("CONNECTION_CLOSE"), "");
}

}  // namespace
}  // namespace qtest::interop
