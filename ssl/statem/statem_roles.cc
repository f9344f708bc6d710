// The two sets of role functions the driver picks from by the server flag.
// Alone in its file: the driver's tests stand scripted role functions in
// its place at link time.
#include "ssl/statem/statem_local.h"

namespace {

constexpr krvn_statem_roles kClient = {
    krvn_statem_client_write_transition, krvn_statem_client_pre_work,
    krvn_statem_client_construct_message, krvn_statem_client_post_work,
    krvn_statem_client_read_transition, krvn_statem_client_max_message_size,
    krvn_statem_client_process_message, krvn_statem_client_post_process_message,
};

constexpr krvn_statem_roles kServer = {
    krvn_statem_server_write_transition, krvn_statem_server_pre_work,
    krvn_statem_server_construct_message, krvn_statem_server_post_work,
    krvn_statem_server_read_transition, krvn_statem_server_max_message_size,
    krvn_statem_server_process_message, krvn_statem_server_post_process_message,
};

}  // namespace

extern "C" const krvn_statem_roles *krvn_statem_role_functions(int server) {
  return server != 0 ? &kServer : &kClient;
}
