// A peer program written in Python on a loopback port (an HTTP server, a
// relay, a responder): started through the shell, it prints its port and
// process number on its first line and serves until it is stopped. The
// test reads the port and, at the end, stops the process and reaps it.
#ifndef QUORIX_TESTS_SUPPORT_PYTHON_PEER_H
#define QUORIX_TESTS_SUPPORT_PYTHON_PEER_H

#include <signal.h>

#include <cstdio>
#include <string>

namespace qtest {

class PythonPeer {
 public:
  PythonPeer() = default;
  PythonPeer(const PythonPeer &) = delete;
  PythonPeer &operator=(const PythonPeer &) = delete;
  ~PythonPeer() { stop(); }

  // Runs `python script args`; false when it did not name its port.
  bool start(const std::string &python, const std::string &script, const std::string &args = "") {
    stop();
    const std::string command = "exec " + python + " " + script + (args.empty() ? "" : " " + args);
    peer_ = popen(command.c_str(), "r");
    if (peer_ == nullptr) return false;
    if (fscanf(peer_, "%d %d", &port_, &pid_) == 2) return true;
    stop();
    return false;
  }
  void stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (peer_ != nullptr) pclose(peer_);
    peer_ = nullptr;
    pid_ = 0;
    port_ = 0;
  }
  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  FILE *peer_ = nullptr;
  int pid_ = 0;
  int port_ = 0;
};

}  // namespace qtest

#endif
