// Our QUIC client driven by immediate polling alone: each turn asks
// SSL_poll (zero timeout) what the connection and its streams can do,
// does only that, and when nothing can be done hands the connection its
// events; it fetches a 1 MiB file of the server's folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ssl/quic/interop/quic_client.h"
#include "tests/support/socket_task.h"

namespace qtest::interop {
namespace {

// Each turn builds a fresh list of poll items with the connection first, then acts on the events
// reported: streams are opened or accepted from the first item, bytes written or read on the
// others. Unsent bytes sit in two vectors that shrink as writes succeed, and the response gathers
// what the request stream brings. The loop ends when that stream has ended or the client's time
// has run out.
class QuicPollInterop : public qtest::SocketTaskTest {};

constexpr uint64_t kExceptionConn = SSL_POLL_EVENT_EC, kReadable = SSL_POLL_EVENT_R, kWritable = SSL_POLL_EVENT_W,
                   kIncomingUni = SSL_POLL_EVENT_ISU, kOutgoingBidi = SSL_POLL_EVENT_OSB, kOutgoingUni = SSL_POLL_EVENT_OSU;

SSL_POLL_ITEM item_of(SSL *s, uint64_t events) {
  SSL_POLL_ITEM item{};
  item.desc.type = BIO_POLL_DESCRIPTOR_TYPE_SSL;
  item.desc.value.custom = s;
  item.events = events;
  return item;
}

TEST_F(QuicPollInterop, PollDrivenFetch) {
  QUORIX_NEED_QUIC_PEERS();
  QuicServer server;
  const std::vector<unsigned char> file = server.add_file("f.bin", 1 << 20, 21);
  ASSERT_TRUE(server.start()) << server.output();
  QuicClient client(server, {});
  SSL *conn = client.conn();
  // The first call starts the connection; the rest is the poll's.
  ASSERT_EQ(SSL_connect(conn), -1);
  // No datagram has been pumped yet, so the handshake can only stop and ask for the network.
  ASSERT_EQ(SSL_get_error_kind(conn, -1), SSL_ERROR_WANT_READ);

  SslPtr control, request;
  std::vector<SslPtr> theirs;
  std::vector<unsigned char> to_control = h3::control_stream(), to_request = h3::get_request("/f.bin", "127.0.0.1");
  h3::Response response;
  bool ended = false;
  std::vector<unsigned char> buf(16384);
  while (!ended && client.in_time()) {
    // The connection's events, then each stream's.
    std::vector<SSL_POLL_ITEM> items = {item_of(conn, kExceptionConn | kIncomingUni | kOutgoingBidi | kOutgoingUni)};
    // The control stream is polled only while bytes are left for it, so that being writable with
    // nothing to send never makes it count as ready.
    if (control && !to_control.empty()) items.push_back(item_of(control.get(), kWritable));
    if (request) items.push_back(item_of(request.get(), kReadable | (to_request.empty() ? 0 : kWritable)));
    for (const SslPtr &s : theirs) items.push_back(item_of(s.get(), kReadable));
    const struct timeval zero = {0, 0};
    size_t ready = 0;
    ASSERT_EQ(SSL_poll(items.data(), items.size(), sizeof(SSL_POLL_ITEM), &zero, 0, &ready), 1) << client.describe();
    for (const SSL_POLL_ITEM &it : items) ASSERT_EQ(it.revents & SSL_POLL_EVENT_F, 0u);
    if (ready == 0) {
      // The poll itself never waits; the pause of 1 to 20 ms and the connection's timers are here.
      client.idle();
      continue;
    }
    const uint64_t conn_events = items[0].revents;
    ASSERT_EQ(conn_events & kExceptionConn, 0u) << client.describe();
    if ((conn_events & kOutgoingUni) && !control) control.reset(SSL_new_stream(conn, kUnidirectional));
    if ((conn_events & kOutgoingBidi) && !request) request.reset(SSL_new_stream(conn, 0));
    // One stream is accepted a turn; it joins the poll list from the next turn on.
    if (conn_events & kIncomingUni) {
      SSL *s = SSL_accept_stream(conn, kAcceptNoBlock);
      ASSERT_NE(s, nullptr) << "polled an incoming stream, accepted none";
      theirs.emplace_back(s);
    }
    for (size_t i = 1; i < items.size(); i++) {
      SSL *s = static_cast<SSL *>(items[i].desc.value.custom);
      const uint64_t ev = items[i].revents;
      // The server's streams match neither of ours and get null, so nothing is written to them.
      std::vector<unsigned char> *pending = s == control.get() ? &to_control : s == request.get() ? &to_request : nullptr;
      if ((ev & kWritable) && pending != nullptr && !pending->empty()) {
        size_t n = 0;
        ASSERT_EQ(SSL_write_ex(s, pending->data(), pending->size(), &n), 1) << client.describe();
        // A write may take only part of the bytes; the rest waits for a later writable event.
        pending->erase(pending->begin(), pending->begin() + static_cast<std::ptrdiff_t>(n));
        // Concluding tells the server that the request is whole. The control stream is left open,
        // as HTTP/3 treats its closing as a connection error.
        if (s == request.get() && pending->empty()) {
          ASSERT_EQ(SSL_stream_conclude(s, 0), 1);
        }
      }
      if (ev & kReadable) {
        size_t n = 0;
        if (SSL_read_ex(s, buf.data(), buf.size(), &n) == 1) {
          if (s == request.get()) {
            ASSERT_TRUE(response.take(buf.data(), n));
          }
        } else {
          // Readable with nothing to read: the end of the stream.
          ASSERT_EQ(SSL_get_error_kind(s, 0), SSL_ERROR_ZERO_RETURN) << client.describe();
          if (s == request.get()) ended = true;
        }
      }
    }
    // What the turn wrote lies in the memory pair until it is pumped to the socket.
    if (client.shuttle()) client.shuttle()->pump(0);
  }
  ASSERT_TRUE(ended) << client.describe();
  EXPECT_EQ(response.status(), 200);
  EXPECT_TRUE(response.body() == file) << response.body().size() << " bytes";
  // HTTP/3's control stream and the two QPACK streams, encoder and decoder.
  EXPECT_EQ(theirs.size(), 3u);
}

}  // namespace
}  // namespace qtest::interop
