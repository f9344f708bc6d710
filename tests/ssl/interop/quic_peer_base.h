// The QUIC peers' programs as scripts/setup unpacks them, and the least
// of HTTP/3 a client needs to fetch a file from the example server,
// without the test framework: the interop tests and the transfer
// benchmark share them.
#ifndef QUORIX_TESTS_SSL_INTEROP_QUIC_PEER_BASE_H
#define QUORIX_TESTS_SSL_INTEROP_QUIC_PEER_BASE_H

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace qtest::interop {

inline const std::string kQuicPeerBin = QUORIX_QUIC_PEERS "/bin/";
inline const std::string kQuicPeerLib = QUORIX_QUIC_PEERS "/lib";

// Whether scripts/setup has unpacked both programs.
inline bool quic_peers_present() {
  return access((kQuicPeerBin + "gtlsserver").c_str(), X_OK) == 0 &&
         access((kQuicPeerBin + "gtlsclient").c_str(), X_OK) == 0;
}

// A peer program's command line: its libraries beside it, none installed.
inline std::string quic_peer_command(const std::string &program, const std::string &args) {
  return "env LD_LIBRARY_PATH=" + kQuicPeerLib + " " + kQuicPeerBin + program + " " + args;
}

// Whether a UDP socket is bound to the port (any address): the server
// prints nothing when it is ready with -q, so the system's table says it.
inline bool udp_port_bound(unsigned short port) {
  char want[8];
  snprintf(want, sizeof want, ":%04X ", port);
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // "  sl  local_address rem_address ...": the local address is the
    // second field.
    const size_t start = line.find(':');
    const size_t local = start == std::string::npos ? start : line.find_first_not_of(' ', start + 1);
    if (local != std::string::npos && line.compare(local + 8, 6, want) == 0) return true;
  }
  return false;
}

// The least HTTP/3 (RFC 9114) with the static QPACK table only (RFC 9204):
// the control stream's opening, a GET request's HEADERS frame, and the
// reading of a response's frames.
namespace h3 {

// A QUIC variable-length integer.
inline void put_varint(std::vector<unsigned char> &out, uint64_t v) {
  if (v < 64) {
    out.push_back(static_cast<unsigned char>(v));
  } else if (v < 16384) {
    out.push_back(static_cast<unsigned char>(0x40 | v >> 8));
    out.push_back(static_cast<unsigned char>(v));
  } else {
    for (int i = 3; i >= 0; i--)
      out.push_back(static_cast<unsigned char>(i == 3 ? 0x80 | (v >> 24 & 0x3f) : v >> (8 * i)));
  }
}
// Reads one at `pos`, moving it on; false when the bytes end first.
inline bool get_varint(const std::vector<unsigned char> &in, size_t &pos, uint64_t &v) {
  if (pos >= in.size()) return false;
  const size_t len = size_t{1} << (in[pos] >> 6);
  if (in.size() - pos < len) return false;
  v = in[pos] & 0x3f;
  for (size_t i = 1; i < len; i++) v = v << 8 | in[pos + i];
  pos += len;
  return true;
}

// A unidirectional control stream's type (0) and an empty SETTINGS frame.
inline std::vector<unsigned char> control_stream() { return {0x00, 0x04, 0x00}; }

// A QPACK string literal of a short value, without Huffman coding.
inline void put_string(std::vector<unsigned char> &out, const std::string &s) {
  if (s.size() < 127) {
    out.push_back(static_cast<unsigned char>(s.size()));
  } else {
    out.push_back(0x7f);
    for (size_t rest = s.size() - 127;; rest >>= 7) {
      out.push_back(static_cast<unsigned char>(rest < 128 ? rest : 0x80 | (rest & 0x7f)));
      if (rest < 128) break;
    }
  }
  out.insert(out.end(), s.begin(), s.end());
}

// The HEADERS frame of "GET https://authority/path": no dynamic table
// (both prefix bytes 0), :method GET and :scheme https indexed (static
// 17 and 23), :authority and :path literals named by static 0 and 1.
inline std::vector<unsigned char> get_request(const std::string &path, const std::string &authority) {
  std::vector<unsigned char> fields = {0x00, 0x00, 0xc0 | 17, 0xc0 | 23, 0x50 | 0};
  put_string(fields, authority);
  fields.push_back(0x50 | 1);
  put_string(fields, path);
  std::vector<unsigned char> frame = {0x01};
  put_varint(frame, fields.size());
  frame.insert(frame.end(), fields.begin(), fields.end());
  return frame;
}

// A response read from its stream's bytes: the status of its HEADERS
// frame and the body its DATA frames carry, frame by frame as they come.
class Response {
 public:
  // Takes more of the stream; false when the frames make no sense.
  bool take(const unsigned char *d, size_t n) {
    pending_.insert(pending_.end(), d, d + n);
    for (;;) {
      size_t pos = 0;
      uint64_t type = 0, length = 0;
      if (!get_varint(pending_, pos, type) || !get_varint(pending_, pos, length)) return true;
      if (type == 0 && status_ != 0) {
        // DATA: its payload goes to the body as it comes, whole or not.
        const size_t now = static_cast<size_t>(std::min<uint64_t>(length, pending_.size() - pos));
        body_.insert(body_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(pos),
                     pending_.begin() + static_cast<std::ptrdiff_t>(pos + now));
        if (now < length) {
          // What is left of the frame stays a frame header of its own.
          std::vector<unsigned char> rest;
          put_varint(rest, 0);
          put_varint(rest, length - now);
          pending_ = rest;
          return true;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos + now));
        continue;
      }
      if (pending_.size() - pos < length) return true;
      if (type == 1 && status_ == 0) {
        // The status is the first field line: an indexed static :status
        // entry (24 to 28: 103, 200, 304, 404, 503), or a literal of
        // three digits named by one (its index past the 4-bit prefix).
        const unsigned char *f = pending_.data() + pos;
        static const int kStatus[] = {103, 200, 304, 404, 503};
        if (length >= 3 && (f[2] & 0xc0) == 0xc0 && (f[2] & 0x3f) >= 24 && (f[2] & 0x3f) <= 28) {
          status_ = kStatus[(f[2] & 0x3f) - 24];
        } else if (length >= 8 && f[2] == 0x5f && f[3] >= 24 - 15 && f[4] == 3) {
          status_ = (f[5] - '0') * 100 + (f[6] - '0') * 10 + (f[7] - '0');
        } else {
          return false;
        }
      } else if (type == 0) {
        return false;  // DATA before HEADERS
      }
      // Other frames (trailers, reserved types) are skipped.
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos + length));
    }
  }
  int status() const { return status_; }
  const std::vector<unsigned char> &body() const { return body_; }
  // Whether the stream ended between frames.
  bool whole() const { return pending_.empty(); }

 private:
  std::vector<unsigned char> pending_;
  std::vector<unsigned char> body_;
  int status_ = 0;
};

}  // namespace h3

}  // namespace qtest::interop

#endif
