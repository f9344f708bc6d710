// 64 MiB QUIC downloads on one stream, in one run with the rows
// interleaved, in wall time (each row's work is split between processes):
//   download/<suite>/ours-gtlsserver       our client, over a UDP socket of
//                                          the task's socket library, from
//                                          the HTTP/3 example server over
//                                          GnuTLS on 127.0.0.1
//   download/<suite>/gtlsclient-gtlsserver the example client (--download)
//                                          of the same path from the same
//                                          server
//   download/<suite>/ours-memory           our client from the in-process
//                                          server channel over memory
//                                          datagram pairs (bench/quic_memory_pair.h),
//                                          with the server's packets per
//                                          datagram and datagrams per flush
// for AES-128-GCM and ChaCha20-Poly1305. Each iteration is one connection
// and one download. The ratios are what to read: ours-gtlsserver over
// gtlsclient-gtlsserver is our client against theirs at the same server;
// ours-memory over gtlsclient-gtlsserver is our two ends against theirs.
// The example programs come from scripts/setup (build/peers/); without
// them their rows skip.
//   build/release/bench/quic_transfer_bench
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "bench/quic_memory_pair.h"
#include "frame/task_entries.h"
#include "include/internal/bio_addr.h"
#include "include/quorix/quorix.h"
#include "platform/bsdsocket/bsdsocket.h"
#include "platform/exec/exec.h"
#include "runtime/sockets.h"
#include "ssl/quic/quic_impl_local.h"
#include "tests/ssl/interop/quic_peer_base.h"

namespace {

using namespace qtest::interop;

constexpr uint64_t kTotal = uint64_t{64} << 20;
// The server's generated path of kTotal zero bytes.
const std::string kPath = "/67108864";

struct Suite {
  const char *name;
  const char *ours;
  const char *priority;  // the example client's
};
constexpr Suite kSuites[] = {
    {"AES-128-GCM", "TLS_AES_128_GCM_SHA256", "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM"},
    {"ChaCha20-Poly1305", "TLS_CHACHA20_POLY1305_SHA256",
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+CHACHA20-POLY1305"},
};

// Runs a shell command, true when it exits 0.
bool run(const std::string &command) { return std::system(command.c_str()) == 0; }

// The example server for every row of the run, on a port the system had
// free and a folder of its own for the example client's downloads; it
// writes its process number to a file first, so that it can be stopped.
class Server {
 public:
  bool start() {
    if (!quic_peers_present()) return false;
    folder_ = "/tmp/quorix_quic_bench_" + std::to_string(getpid());
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0;
    if (fd >= 0) close(fd);
    if (!bound || !run("mkdir -p " + folder_)) return false;
    port_ = ntohs(a.sin_port);
    const std::string vectors = QUORIX_VECTORS_DIR "/ssl/clnt_kex/";
    const std::string command =
        "echo $$ >" + folder_ + "/pid; exec " +
        quic_peer_command("gtlsserver", "-q --max-dyn-length=64M -d /tmp 127.0.0.1 " + std::to_string(port_) + " " +
                                            vectors + "ec_key.pem " + vectors + "ec_cert.pem");
    in_ = popen(command.c_str(), "w");
    for (int i = 0; i < 400 && in_ != nullptr && !udp_port_bound(port_); i++) usleep(25000);
    return in_ != nullptr && udp_port_bound(port_);
  }
  ~Server() {
    if (in_ != nullptr) {
      std::ifstream pid_file(folder_ + "/pid");
      int pid = 0;
      if (pid_file >> pid && pid > 0) kill(pid, SIGTERM);
      pclose(in_);
    }
    if (!folder_.empty()) run("rm -rf " + folder_);
  }
  unsigned short port() const { return port_; }
  const std::string &folder() const { return folder_; }
  bool started() const { return started_; }
  bool started_ = false;

 private:
  FILE *in_ = nullptr;
  unsigned short port_ = 0;
  std::string folder_;
};
Server *server = nullptr;

std::string url() {
  return "https://127.0.0.1:" + std::to_string(server->port()) + kPath;
}

void theirs(benchmark::State &state, const Suite &suite) {
  if (!server->started()) return state.SkipWithError("the example programs are missing (scripts/setup)");
  const std::string command =
      quic_peer_command("gtlsclient", std::string("-q --exit-on-all-streams-close --ciphers=") + suite.priority +
                                          " --download=" + server->folder() + " 127.0.0.1 " +
                                          std::to_string(server->port()) + " " + url());
  for (auto _ : state)
    if (!run(command)) return state.SkipWithError("the example client failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// Our client as an application writes one: blocking, over a UDP socket,
// the request a GET by the least HTTP/3 (as the interop tests send it),
// the response's frames counted, not parsed.
bool our_download(const Suite &suite) {
  hbench::CtxPtr ctx(SSL_CTX_new(KRVN_QUIC_client_method()));
  if (!ctx || SSL_CTX_set_ciphersuites(ctx.get(), suite.ours) != 1) return false;
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  SSL *conn = SSL_new(ctx.get());
  if (conn == nullptr) return false;
  const int s = krvn::rt::socket(BSD_AF_INET, BSD_SOCK_DGRAM, 0);
  BIO *b = s >= 0 ? BIO_new_dgram(s, BIO_CLOSE) : nullptr;
  BIO_ADDR peer;
  const unsigned char loopback[4] = {127, 0, 0, 1};
  static const unsigned char h3[] = {2, 'h', '3'};
  bool ok = b != nullptr && BIO_ADDR_rawmake(&peer, BSD_AF_INET, loopback, 4, server->port()) == 1 &&
            BIO_ctrl(b, BIO_CTRL_DGRAM_SET_PEER, 0, &peer) == 1;
  if (b != nullptr) SSL_set_bio(conn, b, b);
  ok = ok && SSL_set_alpn_protos(conn, h3, sizeof h3) == 0 && SSL_set_default_stream_mode(conn, 0) == 1 &&
       SSL_set1_initial_peer_addr(conn, &peer) == 1 && SSL_set_blocking_mode(conn, 1) == 1 && SSL_connect(conn) == 1;
  SSL *control = ok ? SSL_new_stream(conn, 1) : nullptr;
  SSL *request = ok ? SSL_new_stream(conn, 0) : nullptr;
  const std::vector<unsigned char> settings = h3::control_stream();
  const std::vector<unsigned char> headers = h3::get_request(kPath, "127.0.0.1");
  size_t n = 0;
  ok = control != nullptr && request != nullptr && SSL_write_ex(control, settings.data(), settings.size(), &n) == 1 &&
       SSL_write_ex(request, headers.data(), headers.size(), &n) == 1 && SSL_stream_conclude(request, 0) == 1;
  std::vector<unsigned char> buf(65536);
  uint64_t got = 0;
  while (ok && SSL_read_ex(request, buf.data(), buf.size(), &n) == 1) got += n;
  ok = ok && SSL_get_error_kind(request, 0) == SSL_ERROR_ZERO_RETURN && got > kTotal;
  SSL_free(request);
  SSL_free(control);
  SSL_shutdown_ex(conn, 1, nullptr, 0);
  SSL_free(conn);
  return ok;
}

void ours(benchmark::State &state, const Suite &suite) {
  if (!server->started()) return state.SkipWithError("the example programs are missing (scripts/setup)");
  for (auto _ : state)
    if (!our_download(suite)) return state.SkipWithError(hbench::failure("our download failed").c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void memory(benchmark::State &state, const Suite &suite) {
  uint64_t packets = 0, datagrams = 0, flushes = 0;
  for (auto _ : state) {
    qbench::quic::MemoryPair pair(suite.ours);
    if (!pair.connect() || !pair.download(kTotal))
      return state.SkipWithError(hbench::failure("the memory pair failed").c_str());
    packets += pair.packets();
    datagrams += pair.datagrams();
    flushes += pair.flushes();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
  state.counters["packets/datagram"] = static_cast<double>(packets) / static_cast<double>(datagrams);
  state.counters["datagrams/flush"] = static_cast<double>(datagrams) / static_cast<double>(flushes);
}

void register_all() {
  // The socket library for our client, as a program's task opens it.
  Library *base = qx_exec_iface()->OpenLibrary(qx_exec_iface(), BSDSOCKET_NAME, 4);
  TagItem tags[] = {{QUORIX_SocketBase, reinterpret_cast<QX_WORD>(base)}, {TAG_END, 0}};
  frame_task_init(nullptr, tags);
  static Server the_server;
  server = &the_server;
  the_server.started_ = the_server.start();
  for (const Suite &s : kSuites) {
    const std::string row = std::string("download/") + s.name + "/";
    using Row = void (*)(benchmark::State &, const Suite &);
    const std::pair<const char *, Row> rows[] = {{"ours-gtlsserver", ours}, {"gtlsclient-gtlsserver", theirs},
                                                 {"ours-memory", memory}};
    for (const auto &[who, f] : rows)
      benchmark::RegisterBenchmark((row + who).c_str(), [f, &s](benchmark::State &st) { f(st, s); })
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
  }
}

}  // namespace

int main(int argc, char **argv) { return qbench::run_interleaved(argc, argv, register_all); }
