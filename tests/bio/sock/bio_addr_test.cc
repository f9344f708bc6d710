// Socket address records, host-and-service texts and name lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/bio_addr.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "platform/exec/exec_control.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/socket_task.h"

namespace {

using qtest::drain_errors;

// Checks address records, the splitting of host-and-service texts and name lookup by comparing
// return values, output pointers and the error queue. The tests share a rhythm: call, look at the
// outputs, then drain the queue, which also empties it for the next step. Texts handed out by the
// library pass through a helper that copies and frees them, and lookup lists are flattened into
// plain values before they are compared. The closing tests do without the fixture, because one
// needs a task that has no socket library and the other measures what an opener leaves behind.
class BioAddrTest : public qtest::SocketTaskTest {};

// Frees the lookup list at the end of the scope, also when a failed ASSERT returns from the test
// early. Copying an instance would free the same list twice.
struct Owned {
  BIO_ADDRINFO *list = nullptr;
  ~Owned() { BIO_ADDRINFO_free(list); }
};

// Takes ownership of a text the library allocated. A null becomes "<null>", so a comparison fails
// with a readable value instead of building a std::string from a null pointer.
std::string take(char *text) {
  std::string s = text != nullptr ? text : "<null>";
  KRVN_free(text);
  return s;
}

TEST_F(BioAddrTest, RecordsAreEmptyOrIpv4AndCopyAsTheFamilySays) {
  BIO_ADDR *a = BIO_ADDR_new();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(BIO_ADDR_family(a), BSD_AF_UNSPEC);
  EXPECT_EQ(BIO_ADDR_rawport(a), 0);
  EXPECT_EQ(BIO_ADDR_rawaddress(a, nullptr, nullptr), 0);
  EXPECT_EQ(BIO_ADDR_sockaddr_size(a), 16u);
  // The socket address sits at the very start of the record, which is why the memcmp on the
  // duplicate further down may compare the record itself with a bsd_sockaddr_in.
  EXPECT_EQ(static_cast<const void *>(BIO_ADDR_sockaddr(a)), static_cast<const void *>(a));

  const unsigned char ip[4] = {127, 0, 0, 1};
  ASSERT_EQ(BIO_ADDR_rawmake(a, BSD_AF_INET, ip, 4, 8080), 1);
  unsigned char raw[16];
  std::memcpy(raw, BIO_ADDR_sockaddr(a), 16);
  // 8080 is 0x1F90 (31 * 256 + 144), so the port bytes are 0x1F, 0x90. The leading length byte
  // stays 0 here, because rawmake does not fill it.
  const unsigned char want[16] = {0, 2, 0x1F, 0x90, 127, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(raw, want, 16), 0) << "length byte, family, port and address in network order";
  unsigned char got[4] = {};
  size_t len = 0;
  EXPECT_EQ(BIO_ADDR_rawaddress(a, got, &len), 1);
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(std::memcmp(got, ip, 4), 0);

  // A 16-byte (IPv6-sized) address or another family leaves the record alone.
  const unsigned char v6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  // Port 443 differs from the 8080 already stored, so even a partly applied refusal would show up
  // in the memcmp below.
  EXPECT_EQ(BIO_ADDR_rawmake(a, BSD_AF_INET, v6, 16, 443), 0);
  EXPECT_EQ(BIO_ADDR_rawmake(a, 28, ip, 4, 443), 0);
  EXPECT_EQ(std::memcmp(BIO_ADDR_sockaddr(a), want, 16), 0);

  // A copy keeps the length byte; an empty source clears; other families are refused.
  bsd_sockaddr_in in{};
  in.sin_len = 16;
  in.sin_family = BSD_AF_INET;
  // The port is two bytes with the high one first: 0 * 256 + 7 reads back as 7.
  in.sin_port[1] = 7;
  std::memcpy(in.sin_addr, ip, 4);
  BIO_ADDR *b = BIO_ADDR_new();
  ASSERT_EQ(BIO_ADDR_make(b, reinterpret_cast<bsd_sockaddr *>(&in)), 1);
  BIO_ADDR *c = BIO_ADDR_dup(b);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::memcmp(c, &in, 16), 0);
  BIO_ADDR *empty = BIO_ADDR_new();
  // The destination still holds port 7 at this point, so the zero port afterwards shows that the
  // copy cleared it.
  EXPECT_EQ(BIO_ADDR_copy(c, empty), 1);
  EXPECT_EQ(BIO_ADDR_family(c), BSD_AF_UNSPEC);
  EXPECT_EQ(BIO_ADDR_rawport(c), 0);
  BIO_ADDR_free(empty);
  BIO_ADDR_free(c);

  in.sin_family = 28;
  EXPECT_EQ(BIO_ADDR_make(b, reinterpret_cast<bsd_sockaddr *>(&in)), 0);
  EXPECT_EQ(BIO_ADDR_rawport(b), 7) << "a refused make leaves the record";
  // Writing through the non-const pointer goes round the family check of BIO_ADDR_make. It is how
  // the test gets a record with family 28, which dup and copy must then refuse as a source.
  std::memcpy(BIO_ADDR_sockaddr_noconst(b), &in, 16);
  EXPECT_EQ(BIO_ADDR_dup(b), nullptr);
  EXPECT_EQ(BIO_ADDR_copy(a, b), 0);
  EXPECT_EQ(BIO_ADDR_copy(nullptr, a), 0);
  EXPECT_EQ(BIO_ADDR_copy(a, nullptr), 0);
  EXPECT_EQ(BIO_ADDR_dup(nullptr), nullptr);
  BIO_ADDR_clear(b);
  EXPECT_EQ(BIO_ADDR_family(b), BSD_AF_UNSPEC);
  BIO_ADDR_free(b);
  BIO_ADDR_free(a);
  BIO_ADDR_free(nullptr);
  // The refusals above report through their return values alone and queue no error.
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(BioAddrTest, TextsAreNumericAndThePortIsReadUnsigned) {
  BIO_ADDR *a = BIO_ADDR_new();
  EXPECT_EQ(BIO_ADDR_hostname_string(a, 1), nullptr) << "an empty record has no text";
  EXPECT_EQ(BIO_ADDR_service_string(a, 1), nullptr);
  const unsigned char ip[4] = {192, 168, 7, 200};
  // 65535 has the top bit of its 16 bits set; read as a signed value it would come out as -1.
  ASSERT_EQ(BIO_ADDR_rawmake(a, BSD_AF_INET, ip, 4, 65535), 1);
  EXPECT_EQ(take(BIO_ADDR_hostname_string(a, 0)), "192.168.7.200");
  EXPECT_EQ(take(BIO_ADDR_service_string(a, 0)), "65535");
  ASSERT_EQ(BIO_ADDR_rawmake(a, BSD_AF_INET, ip, 4, 443), 1);
  EXPECT_EQ(take(BIO_ADDR_service_string(a, 1)), "443");
  EXPECT_EQ(BIO_ADDR_path_string(a), nullptr);
  BIO_ADDR_free(a);
  EXPECT_TRUE(drain_errors().empty());
}

// Marks an output the parser must leave alone.
char kUntouched[] = "untouched";

// One text with the outcome expected for both outputs. Each output can be left alone, set to null
// or set to a new string, and the first two are told apart by pointer, not by content. A reason of
// 0 stands for success with an empty error queue.
struct ParseCase {
  const char *text;
  BIO_hostserv_priorities prio;
  int result;
  const char *host;     // nullptr: stored null
  const char *service;  // kUntouched: not written
  int reason;
};

TEST_F(BioAddrTest, HostAndServiceTextsSplitAtTheirColon) {
  // Brackets shield the colons of an address, so "[::1]:443" splits after the bracket while a bare
  // "::1" is ambiguous. An empty part or "*" stores null, but a part whose colon is absent is not
  // written: "example.com:" nulls the service, "[::1]" leaves it alone. The priority decides where
  // a text without a colon goes, so "443" becomes a service and "localhost" a host.
  const ParseCase cases[] = {
      {"[::1]:443", BIO_PARSE_PRIO_HOST, 1, "::1", "443", 0},
      {"[::1]", BIO_PARSE_PRIO_HOST, 1, "::1", kUntouched, 0},
      {"[]:80", BIO_PARSE_PRIO_HOST, 1, nullptr, "80", 0},
      {"*:80", BIO_PARSE_PRIO_HOST, 1, nullptr, "80", 0},
      {"example.com:", BIO_PARSE_PRIO_HOST, 1, "example.com", nullptr, 0},
      {"host:*", BIO_PARSE_PRIO_SERV, 1, "host", nullptr, 0},
      {"443", BIO_PARSE_PRIO_SERV, 1, kUntouched, "443", 0},
      {"localhost", BIO_PARSE_PRIO_HOST, 1, "localhost", kUntouched, 0},
      {"*", BIO_PARSE_PRIO_HOST, 1, nullptr, kUntouched, 0},
      {"[host", BIO_PARSE_PRIO_HOST, 0, kUntouched, kUntouched, BIO_R_MALFORMED_HOST_OR_SERVICE},
      {"[h]x", BIO_PARSE_PRIO_HOST, 0, kUntouched, kUntouched, BIO_R_MALFORMED_HOST_OR_SERVICE},
      {"[h]:s:x", BIO_PARSE_PRIO_HOST, 0, kUntouched, kUntouched, BIO_R_MALFORMED_HOST_OR_SERVICE},
      {"::1", BIO_PARSE_PRIO_HOST, 0, kUntouched, kUntouched, BIO_R_AMBIGUOUS_HOST_OR_SERVICE},
      {"a:b:c", BIO_PARSE_PRIO_SERV, 0, kUntouched, kUntouched, BIO_R_AMBIGUOUS_HOST_OR_SERVICE},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.text);
    char *host = kUntouched, *service = kUntouched;
    EXPECT_EQ(BIO_parse_hostserv(c.text, &host, &service, c.prio), c.result);
    auto check = [](char *got, const char *want) {
      // This compares addresses: the output must still point at the marker array itself.
      if (want == kUntouched) {
        EXPECT_EQ(got, kUntouched);
      } else if (want == nullptr) {
        EXPECT_EQ(got, nullptr);
      } else {
        // An ASSERT inside the lambda leaves just the lambda, so the service and the error queue
        // are still checked after a bad host.
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, want);
      }
      // The marker is a static array and must not reach KRVN_free; whatever the parser stored
      // belongs to the caller.
      if (got != kUntouched) KRVN_free(got);
    };
    check(host, c.host);
    check(service, c.service);
    auto errors = drain_errors();
    if (c.reason == 0) {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].code, ERR_PACK(ERR_LIB_BIO, 0, c.reason));
    }
  }
  // Null outputs are allowed and simply not filled.
  EXPECT_EQ(BIO_parse_hostserv("h:80", nullptr, nullptr, BIO_PARSE_PRIO_HOST), 1);
}

struct Entry {
  int family, socktype, protocol;
  std::string host;
  unsigned port;
};

// Follows the next links and copies the fields of each node, so the result does not depend on the
// list staying alive. A null list gives an empty vector.
std::vector<Entry> entries(const BIO_ADDRINFO *list) {
  std::vector<Entry> out;
  for (const BIO_ADDRINFO *e = list; e != nullptr; e = BIO_ADDRINFO_next(e)) {
    const BIO_ADDR *a = BIO_ADDRINFO_address(e);
    out.push_back({BIO_ADDRINFO_family(e), BIO_ADDRINFO_socktype(e), BIO_ADDRINFO_protocol(e),
                   take(BIO_ADDR_hostname_string(a, 1)), BIO_ADDR_rawport(a)});
  }
  return out;
}

TEST_F(BioAddrTest, ALookupWithoutHostGivesTheAnyAddressForClientsAndServers) {
  for (BIO_lookup_type type : {BIO_LOOKUP_CLIENT, BIO_LOOKUP_SERVER}) {
    // Declared inside the loop so that the first list is freed before the second lookup fills a
    // new pointer.
    Owned r;
    ASSERT_EQ(BIO_lookup(nullptr, "4433", type, BSD_AF_UNSPEC, BSD_SOCK_STREAM, &r.list), 1);
    auto e = entries(r.list);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].family, BSD_AF_INET);
    EXPECT_EQ(e[0].socktype, BSD_SOCK_STREAM);
    EXPECT_EQ(e[0].protocol, BSD_IPPROTO_TCP);
    EXPECT_EQ(e[0].host, "0.0.0.0");
    EXPECT_EQ(e[0].port, 4433u);
    EXPECT_EQ(BIO_ADDRINFO_sockaddr_size(r.list), 0u) << "the length field is not filled";
  }
  Owned r;
  // Without a service the port is 0, and a socket type of 3 leaves the protocol at 0 instead of
  // TCP or UDP.
  ASSERT_EQ(BIO_lookup_ex(nullptr, nullptr, BIO_LOOKUP_CLIENT, BSD_AF_INET, 3, 0, &r.list), 1);
  auto e = entries(r.list);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].protocol, 0) << "neither stream nor datagram";
  EXPECT_EQ(e[0].port, 0u);
  EXPECT_EQ(BIO_lookup_ex(nullptr, "1", 2, BSD_AF_INET, BSD_SOCK_STREAM, 0, &r.list), 0);
  // This is the first drain of the test, so finding a single error also shows that the three
  // successful lookups queued none.
  auto errors = drain_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, ERR_PACK(ERR_LIB_BIO, 0, ERR_R_INTERNAL_ERROR));
}

TEST_F(BioAddrTest, HostsAndNumericServicesResolveToTheirAddresses) {
  Owned r;
  ASSERT_EQ(BIO_lookup_ex("127.0.0.1", "8080", BIO_LOOKUP_CLIENT, BSD_AF_INET, BSD_SOCK_DGRAM, 0, &r.list), 1);
  auto e = entries(r.list);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].socktype, BSD_SOCK_DGRAM);
  EXPECT_EQ(e[0].protocol, BSD_IPPROTO_UDP);
  EXPECT_EQ(e[0].host, "127.0.0.1");
  EXPECT_EQ(e[0].port, 8080u);

  Owned named;
  // Just the port is compared here, since the number of entries for a name with an unspecified
  // family is left open.
  ASSERT_EQ(BIO_lookup("localhost", "65535", BIO_LOOKUP_CLIENT, BSD_AF_UNSPEC, BSD_SOCK_STREAM, &named.list), 1);
  ASSERT_NE(named.list, nullptr);
  EXPECT_EQ(entries(named.list)[0].port, 65535u);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(BioAddrTest, ServiceNamesAreAskedForWithTheSocketTypesProtocol) {
  Owned r;
  ASSERT_EQ(BIO_lookup(nullptr, "https", BIO_LOOKUP_CLIENT, BSD_AF_INET, BSD_SOCK_STREAM, &r.list), 1);
  EXPECT_EQ(entries(r.list)[0].port, 443u);
  // The stand-in knows ssh over tcp only: asked for "udp" it answers nothing.
  Owned s;
  ASSERT_EQ(BIO_lookup(nullptr, "ssh", BIO_LOOKUP_CLIENT, BSD_AF_INET, BSD_SOCK_STREAM, &s.list), 1);
  EXPECT_EQ(entries(s.list)[0].port, 22u);
  // A non-null marker that is compared but never dereferenced. Had the pointer started as null, a
  // lookup that wrote null on failure would look the same as one that left it alone.
  BIO_ADDRINFO *kept = reinterpret_cast<BIO_ADDRINFO *>(&kUntouched);
  BIO_ADDRINFO *res = kept;
  EXPECT_EQ(BIO_lookup(nullptr, "ssh", BIO_LOOKUP_CLIENT, BSD_AF_INET, BSD_SOCK_DGRAM, &res), 0);
  EXPECT_EQ(res, kept) << "a failure before the list is built leaves the result";
  auto errors = drain_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(ERR_SYSTEM_ERROR(errors[0].code));
  EXPECT_EQ(errors[0].data, "calling getservbyname()");
}

TEST_F(BioAddrTest, BadFamiliesServicesAndHostsAreRefused) {
  struct Bad {
    const char *host, *service;
    int family;
    uint32_t code;
    const char *data;
  };
  // The table keeps a pointer into this string, so it has to outlive the loop.
  const std::string long_name(300, 'a');
  // The numeric services sit just outside the accepted range of 1 to 65535, or carry a trailing
  // letter or a sign. Each row must leave exactly one error and a null result.
  const Bad cases[] = {
      {nullptr, "0", BSD_AF_INET, ERR_PACK(ERR_LIB_BIO, 0, BIO_R_MALFORMED_HOST_OR_SERVICE), ""},
      {nullptr, "65536", BSD_AF_INET, ERR_PACK(ERR_LIB_BIO, 0, BIO_R_MALFORMED_HOST_OR_SERVICE), ""},
      {nullptr, "80x", BSD_AF_INET, ERR_PACK(ERR_LIB_BIO, 0, BIO_R_MALFORMED_HOST_OR_SERVICE), ""},
      {nullptr, "-1", BSD_AF_INET, ERR_PACK(ERR_LIB_BIO, 0, BIO_R_MALFORMED_HOST_OR_SERVICE), ""},
      {nullptr, "80", 28, ERR_PACK(ERR_LIB_BIO, 0, BIO_R_UNSUPPORTED_PROTOCOL_FAMILY), ""},
      {long_name.c_str(), "80", BSD_AF_INET, ERR_PACK(ERR_LIB_SYS, 0, 1000), "calling gethostbyname()"},
  };
  for (const Bad &c : cases) {
    SCOPED_TRACE(c.service);
    BIO_ADDRINFO *res = nullptr;
    EXPECT_EQ(BIO_lookup(c.host, c.service, BIO_LOOKUP_CLIENT, c.family, BSD_SOCK_STREAM, &res), 0);
    EXPECT_EQ(res, nullptr);
    auto errors = drain_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, c.code);
    EXPECT_EQ(errors[0].data, c.data);
  }
}

TEST_F(BioAddrTest, AFailedAllocationFreesThePartialListAndNullsTheResult) {
  // Each allocation of the lookup fails in turn; the list never leaks. A
  // first lookup makes the lookup lock, whose loss would end all lookups.
  BIO_ADDRINFO *warm = nullptr;
  ASSERT_EQ(BIO_lookup(nullptr, "80", BIO_LOOKUP_SERVER, BSD_AF_INET, BSD_SOCK_STREAM, &warm), 1);
  BIO_ADDRINFO_free(warm);
  bool failed_once = false;
  // Moves the failure one allocation further each round. The first round in which the fault does
  // not fire has passed the last allocation, so the lookup must succeed and the loop ends; 40 is
  // an upper bound.
  for (long step = 0; step < 40; ++step) {
    BIO_ADDRINFO *res = nullptr;
    qx_fault_arm(step);
    int ok = BIO_lookup(nullptr, "80", BIO_LOOKUP_SERVER, BSD_AF_INET, BSD_SOCK_STREAM, &res);
    const bool fired = qx_fault_fired() != 0;
    // The fault is disarmed before the clean-up, so that freeing the list and clearing the errors
    // run undisturbed.
    qx_fault_disarm();
    BIO_ADDRINFO_free(res);
    ERR_clear_error();
    if (!fired) {
      EXPECT_EQ(ok, 1);
      break;
    }
    // A fired fault need not make the lookup fail, so the null result is demanded only when it
    // did. The check after the loop makes sure that this happened at least once.
    if (ok == 0) {
      failed_once = true;
      EXPECT_EQ(res, nullptr);
    }
  }
  EXPECT_TRUE(failed_once);
}

// A task that registered without a socket library gets no error number
// from its socket calls; the failure's text names what is missing.
TEST(BioWithoutSocketLibrary, TheFailureNamesTheMissingLibrary) {
  // No fixture prepares the queue here, and the count of three below needs it to start empty: one
  // error comes from the lookup and two from BIO_socket.
  ERR_clear_error();
  BIO_ADDRINFO *res = nullptr;
  EXPECT_EQ(BIO_lookup("127.0.0.1", "80", BIO_LOOKUP_CLIENT, BSD_AF_INET, BSD_SOCK_STREAM, &res), 0);
  EXPECT_EQ(BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0), -1);
  auto errors = drain_errors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].code, ERR_PACK(ERR_LIB_SYS, 0, 1000));
  EXPECT_EQ(errors[0].data, "calling gethostbyname(): the task has no socket library (QUORIX_SocketBase)");
  EXPECT_EQ(errors[1].data, "calling socket(): the task has no socket library (QUORIX_SocketBase)");
  EXPECT_EQ(errors[2].code, ERR_PACK(ERR_LIB_BIO, 0, BIO_R_UNABLE_TO_CREATE_SOCKET));
}

TEST(BioLookupCleanUp, TheToolkitsCleanUpFreesTheLookupLock) {
  // Called before the baselines are taken, so that the libraries it opens are part of both counts
  // and do not look like leftovers.
  krvn::data::implicit_base();  // the system libraries it brings stay
  const long live = qx_exec_live_objects();
  const long leaks = qx_exec_pool_leaks();
  {
    // The inner scope ends the opener before the counts are compared. The list is freed by hand,
    // so what remains for the clean-up is what the lookup keeps for itself.
    qtest::FreshOpener opener;
    BIO_ADDRINFO *res = nullptr;
    ASSERT_EQ(BIO_lookup(nullptr, "80", BIO_LOOKUP_SERVER, BSD_AF_INET, BSD_SOCK_STREAM, &res), 1);
    BIO_ADDRINFO_free(res);
  }
  EXPECT_EQ(qx_exec_live_objects(), live) << "nothing of the opener's lookups outlives it";
  EXPECT_EQ(qx_exec_pool_leaks(), leaks);
}

}  // namespace
