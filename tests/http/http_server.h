// A small HTTP server of the test's own: a thread that accepts connections
// on 127.0.0.1 and answers each request with what the test's handler makes
// of it. It reads a request up to its empty line and the body its
// Content-Length announces; an answer that says "keep-alive" keeps the
// connection for the next request, any other closes it. The same server
// plays the proxy: it sees proxy-form request lines and CONNECT.
#ifndef QUORIX_TESTS_HTTP_SERVER_H
#define QUORIX_TESTS_HTTP_SERVER_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "include/korvane/bio.h"
#include "runtime/runtime.h"
#include "tests/support/loopback.h"
#include "tests/support/socket_task.h"

namespace qtest {

class HttpServer {
 public:
  struct Seen {
    int connection;  // counts from 0
    std::string request;
  };
  using Handler = std::function<std::string(const std::string &request)>;

  explicit HttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = loopback_listener();
    port_ = std::to_string(local_port(listener_));
    thread_ = std::thread([this] { run(); });
  }
  ~HttpServer() {
    stop_ = true;
    // A connection that closes at once wakes the accepting thread.
    const int s = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
    BIO_ADDR *a = loopback_addr(local_port(listener_));
    BIO_connect(s, a, 0);
    BIO_ADDR_free(a);
    BIO_closesocket(s);
    thread_.join();
    BIO_closesocket(listener_);
  }
  const std::string &port() const { return port_; }
  std::string url(const std::string &path = "") const { return "http://127.0.0.1:" + port_ + path; }
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  int connections() const { return connections_; }

 private:
  static bool wait_readable(int s) {
    return BIO_socket_wait(s, 1, static_cast<time_t>(rt_time(nullptr)) + 1) == 1;
  }
  // One request, or false when the peer closed or stopped sending.
  bool read_request(int c, std::string *req) {
    std::string data;
    size_t need = std::string::npos;
    for (;;) {
      const size_t end = data.find("\r\n\r\n");
      if (need == std::string::npos && end != std::string::npos) {
        need = end + 4;
        const size_t cl = data.find("Content-Length: ");
        if (cl != std::string::npos && cl < end) need += std::stoul(data.substr(cl + 16));
      }
      if (need != std::string::npos && data.size() >= need) break;
      int tries = 0;
      while (!wait_readable(c))
        if (stop_ || ++tries > 10) return false;
      char buf[1024];
      const int n = static_cast<int>(krvn::rt::recv(c, buf, sizeof buf, 0));
      if (n <= 0) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    *req = data;
    return true;
  }
  void serve(int c, int connection) {
    std::string req;
    while (read_request(c, &req)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({connection, req});
      }
      const std::string resp = handler_(req);
      for (size_t off = 0; off < resp.size();) {
        const int n = static_cast<int>(krvn::rt::send(c, resp.data() + off, static_cast<int32_t>(resp.size() - off), 0));
        if (n <= 0) return;
        off += static_cast<size_t>(n);
      }
      if (resp.find("eep-alive") == std::string::npos) return;
    }
  }
  void run() {
    SocketTask task;
    if (!task.begin()) return;
    while (!stop_) {
      if (!wait_readable(listener_)) continue;
      const int c = BIO_accept(listener_, nullptr);
      if (c < 0) continue;
      serve(c, connections_++);
      BIO_closesocket(c);
    }
    task.end();
  }

  Handler handler_;
  int listener_ = -1;
  std::string port_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<Seen> seen_;
  std::thread thread_;
};

// Everything a response stream holds. A connection is non-blocking when
// its exchange had a time-out, so the body may still be on its way.
inline std::string read_all(BIO *b) {
  std::string out;
  char buf[256];
  for (;;) {
    const int n = BIO_read(b, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (BIO_method_type(b) == BIO_TYPE_MEM || !BIO_should_retry(b) ||
               BIO_wait(b, static_cast<time_t>(rt_time(nullptr)) + 10, 100) <= 0) {
      return out;
    }
  }
}

// The request line of a request.
inline std::string request_line(const std::string &req) { return req.substr(0, req.find("\r\n")); }

}  // namespace qtest

#endif
