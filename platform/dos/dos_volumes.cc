// The volume table: AmigaOS volume names mapped to host folders, and the
// translation of AmigaOS paths into host paths inside those folders.

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/exec/exec.h"
#include "platform/dos/dos_internal.h"

namespace qx_dos {
namespace {

struct Volume {
  std::string name;
  std::string folder;
  MsgPort *handler;  // stands for the volume's file system
};

std::mutex &g_volume_lock = *new std::mutex;
std::vector<Volume> &g_volumes = *new std::vector<Volume>;
bool g_loaded = false;
// Volumes outside the table and host paths share one handler.
MsgPort g_host_handler = {};

void load(const char *table) {
  for (Volume &v : g_volumes) delete v.handler;
  g_volumes.clear();
  g_loaded = true;
  if (table == nullptr) return;
  std::string all = table;
  size_t at = 0;
  while (at <= all.size()) {
    size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    std::string entry = all.substr(at, end - at);
    at = end + 1;
    size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == entry.size()) continue;
    std::string name = entry.substr(0, eq);
    if (name.back() == ':') name.pop_back();
    std::string folder = entry.substr(eq + 1);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    g_volumes.push_back({name, folder, new MsgPort{}});
  }
}

// Components of the path after the colon. A slash after the colon is
// relative to the volume, empty components are skipped, and ".." may climb
// only as far as the volume's own folder.
bool join_inside(const std::string &folder, const std::string &rest, std::string *host) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    std::string c = rest.substr(at, end - at);
    at = end + 1;
    if (c.empty() || c == ".") continue;
    if (c.find(':') != std::string::npos) return false;
    if (c == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  *host = folder;
  for (const std::string &c : parts) {
    if (host->empty() || host->back() != '/') *host += '/';
    *host += c;
  }
  return true;
}

}  // namespace

bool resolve(const char *amiga_path, std::string *host, MsgPort **port) {
  if (amiga_path == nullptr) {
    set_io_err(ERROR_OBJECT_NOT_FOUND);
    return false;
  }
  std::string path = amiga_path;
  size_t colon = path.find(':');
  if (colon == std::string::npos) {
    *host = path.empty() ? "." : path;
    if (port != nullptr) *port = &g_host_handler;
    return true;
  }
  std::string name = path.substr(0, colon);
  // The console of the process: what a program's standard output is.
  if (same_name(name.c_str(), "CONSOLE") && colon + 1 == path.size()) {
    *host = "/dev/stdout";
    if (port != nullptr) *port = &g_host_handler;
    return true;
  }
  std::lock_guard<std::mutex> g(g_volume_lock);
  if (!g_loaded) load(std::getenv("QUORIX_VOLUMES"));
  for (const Volume &v : g_volumes) {
    if (!same_name(v.name.c_str(), name.c_str())) continue;
    if (!join_inside(v.folder, path.substr(colon + 1), host)) {
      set_io_err(ERROR_INVALID_COMPONENT_NAME);
      return false;
    }
    if (port != nullptr) *port = v.handler;
    return true;
  }
  set_io_err(ERROR_DEVICE_NOT_MOUNTED);
  return false;
}

}  // namespace qx_dos

extern "C" void qx_dos_set_volumes(const char *table) {
  std::lock_guard<std::mutex> g(qx_dos::g_volume_lock);
  qx_dos::load(table != nullptr ? table : std::getenv("QUORIX_VOLUMES"));
}
