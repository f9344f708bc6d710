// The control protocol: the generic commands answered from an engine's
// command table, and the calls that run a command by name.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "include/internal/err.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

bool terminal(const ENGINE_CMD_DEFN *defn) { return defn->cmd_num == 0 || defn->cmd_name == nullptr; }

// The entry carrying exactly num, or null.
const ENGINE_CMD_DEFN *by_number(const ENGINE_CMD_DEFN *defn, unsigned int num) {
  if (defn == nullptr) return nullptr;
  while (!terminal(defn) && defn->cmd_num < num) defn++;
  return !terminal(defn) && defn->cmd_num == num ? defn : nullptr;
}

int copy_text(const char *text, void *p) {
  size_t len = std::strlen(text);
  std::memcpy(p, text, len + 1);
  return static_cast<int>(len);
}

int int_ctrl_helper(ENGINE *e, int cmd, long i, void *p) {
  const ENGINE_CMD_DEFN *defns = e->cmd_defns;
  if (cmd == ENGINE_CTRL_GET_FIRST_CMD_TYPE)
    return defns == nullptr || terminal(defns) ? 0 : static_cast<int>(defns->cmd_num);
  if ((cmd == ENGINE_CTRL_GET_CMD_FROM_NAME || cmd == ENGINE_CTRL_GET_NAME_FROM_CMD ||
       cmd == ENGINE_CTRL_GET_DESC_FROM_CMD) &&
      p == nullptr)
    KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, -1);
  if (cmd == ENGINE_CTRL_GET_CMD_FROM_NAME) {
    if (defns != nullptr)
      for (const ENGINE_CMD_DEFN *d = defns; !terminal(d); d++)
        if (std::strcmp(d->cmd_name, static_cast<const char *>(p)) == 0) return static_cast<int>(d->cmd_num);
    KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ENGINE_R_INVALID_CMD_NAME, -1);
  }
  const ENGINE_CMD_DEFN *d = by_number(defns, static_cast<unsigned int>(i));
  KRVN_RAISE_RETURN_IF(d == nullptr, ERR_LIB_ENGINE, ENGINE_R_INVALID_CMD_NUMBER, -1);
  const char *desc = d->cmd_desc != nullptr ? d->cmd_desc : "";
  switch (cmd) {
    case ENGINE_CTRL_GET_NEXT_CMD_TYPE: return terminal(d + 1) ? 0 : static_cast<int>(d[1].cmd_num);
    case ENGINE_CTRL_GET_NAME_LEN_FROM_CMD: return static_cast<int>(std::strlen(d->cmd_name));
    case ENGINE_CTRL_GET_NAME_FROM_CMD: return copy_text(d->cmd_name, p);
    case ENGINE_CTRL_GET_DESC_LEN_FROM_CMD: return static_cast<int>(std::strlen(desc));
    case ENGINE_CTRL_GET_DESC_FROM_CMD: return copy_text(desc, p);
    default: return static_cast<int>(d->cmd_flags);
  }
}

// The command's number, or 0 when the engine cannot run a command of that
// name; the optional flag turns the latter into a quiet success (-1).
int resolve(ENGINE *e, const char *cmd_name, int cmd_optional) {
  int num;
  if (e->ctrl == nullptr ||
      (num = ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FROM_NAME, 0, const_cast<char *>(cmd_name), nullptr)) <= 0) {
    if (cmd_optional) {
      ERR_clear_error();
      return -1;
    }
    KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ENGINE_R_INVALID_CMD_NAME, 0);
  }
  return num;
}

}  // namespace

extern "C" {

int ENGINE_ctrl(ENGINE *e, int cmd, long i, void *p, void (*f)(void)) {
  KRVN_RAISE_RETURN_IF(e == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, 0);
  bool ctrl_exists = e->ctrl != nullptr;
  if (cmd == ENGINE_CTRL_HAS_CTRL_FUNCTION) return ctrl_exists ? 1 : 0;
  if (cmd >= ENGINE_CTRL_GET_FIRST_CMD_TYPE && cmd <= ENGINE_CTRL_GET_CMD_FLAGS) {
    KRVN_RAISE_RETURN_IF(!ctrl_exists, ERR_LIB_ENGINE, ENGINE_R_NO_CONTROL_FUNCTION, -1);
    if ((e->flags & ENGINE_FLAGS_MANUAL_CMD_CTRL) == 0) return int_ctrl_helper(e, cmd, i, p);
  }
  KRVN_RAISE_RETURN_IF(!ctrl_exists, ERR_LIB_ENGINE, ENGINE_R_NO_CONTROL_FUNCTION, 0);
  return krvn_call(e->ctrl, e, cmd, i, p, f);
}

int ENGINE_cmd_is_executable(ENGINE *e, int cmd) {
  int flags = ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FLAGS, cmd, nullptr, nullptr);
  KRVN_RAISE_RETURN_IF(flags < 0, ERR_LIB_ENGINE, ENGINE_R_INVALID_CMD_NUMBER, 0);
  constexpr int kRunnable = ENGINE_CMD_FLAG_NO_INPUT | ENGINE_CMD_FLAG_NUMERIC | ENGINE_CMD_FLAG_STRING;
  return (flags & kRunnable) != 0 ? 1 : 0;
}

int ENGINE_ctrl_cmd(ENGINE *e, const char *cmd_name, long i, void *p, void (*f)(void), int cmd_optional) {
  KRVN_RAISE_RETURN_IF(e == nullptr || cmd_name == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, 0);
  int num = resolve(e, cmd_name, cmd_optional);
  if (num <= 0) return num < 0 ? 1 : 0;
  return ENGINE_ctrl(e, num, i, p, f) > 0 ? 1 : 0;
}

int ENGINE_ctrl_cmd_string(ENGINE *e, const char *cmd_name, const char *arg, int cmd_optional) {
  KRVN_RAISE_RETURN_IF(e == nullptr || cmd_name == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, 0);
  int num = resolve(e, cmd_name, cmd_optional);
  if (num <= 0) return num < 0 ? 1 : 0;
  KRVN_RAISE_RETURN_IF(!ENGINE_cmd_is_executable(e, num), ERR_LIB_ENGINE, ENGINE_R_CMD_NOT_EXECUTABLE, 0);
  int flags = ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FLAGS, num, nullptr, nullptr);
  KRVN_RAISE_RETURN_IF(flags < 0, ERR_LIB_ENGINE, ENGINE_R_INTERNAL_LIST_ERROR, 0);
  int rc;
  if ((flags & ENGINE_CMD_FLAG_NO_INPUT) != 0) {
    KRVN_RAISE_RETURN_IF(arg != nullptr, ERR_LIB_ENGINE, ENGINE_R_COMMAND_TAKES_NO_INPUT, 0);
    rc = ENGINE_ctrl(e, num, 0, nullptr, nullptr);
  } else {
    KRVN_RAISE_RETURN_IF(arg == nullptr, ERR_LIB_ENGINE, ENGINE_R_COMMAND_TAKES_INPUT, 0);
    if ((flags & ENGINE_CMD_FLAG_STRING) != 0) {
      rc = ENGINE_ctrl(e, num, 0, const_cast<char *>(arg), nullptr);
    } else if ((flags & ENGINE_CMD_FLAG_NUMERIC) != 0) {
      char *end = nullptr;
      long l = std::strtol(arg, &end, 10);
      KRVN_RAISE_RETURN_IF(end == arg || *end != '\0', ERR_LIB_ENGINE, ENGINE_R_ARGUMENT_IS_NOT_A_NUMBER, 0);
      rc = ENGINE_ctrl(e, num, l, nullptr, nullptr);
    } else {
      KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ENGINE_R_INTERNAL_LIST_ERROR, 0);
    }
  }
  return rc > 0 ? 1 : 0;
}

}  // extern "C"
