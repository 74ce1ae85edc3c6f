/*
 * Turns user and group ids into names and, after a permission refusal, builds a parenthesised
 * Portuguese note naming the owner, group and mode of the path and the user this process runs as;
 * the note is empty for any other error.
 */
#include "store/FileOwner.h"

#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zalt::backend {

// Falls back to the decimal uid when the lookup fails, finds no entry, or the 16384-byte buffer is
// too small (ERANGE), so a name is always returned.
std::string userName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::string groupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{}, *found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

std::string permissionNote(const std::filesystem::path& path, int error) {
    // Only permission errors get a note; missing files or other errors return the empty string so
    // callers can append it unconditionally.
    if (error != EACCES && error != EPERM) return {};
    const std::string runsAs = "o zalt-server roda como o usuário " + userName(::geteuid());
    struct stat st {};
    // If the path cannot even be stat'ed, only the running user is reported.
    if (::stat(path.c_str(), &st) != 0) return " (" + runsAs + ")";
    char mode[8];
    // Keeps permission and special bits only, printed as four octal digits: st_mode 0100644 gives
    // "0644".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string(" (") + (S_ISDIR(st.st_mode) ? "a pasta" : "o arquivo") + " é do usuário " +
           userName(st.st_uid) + ", grupo " + groupName(st.st_gid) + ", modo " + mode + ", e " + runsAs + ")";
}

} // namespace zalt::backend
