// Where the toolkit looks for its configuration, engines and modules: fixed
// assigns on this platform, shared by the version and information texts.
#ifndef QUORIX_INTERNAL_INSTALL_DIRS_H
#define QUORIX_INTERNAL_INSTALL_DIRS_H

extern "C" {
const char *krvn_get_korvanedir(void);
const char *krvn_get_enginesdir(void);
const char *krvn_get_modulesdir(void);
const char *krvn_get_wininstallcontext(void);
}

#endif
