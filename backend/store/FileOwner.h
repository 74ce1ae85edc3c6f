#pragma once
// Who owns a file and who this process runs as, for the lines that tell an operator why a file could
// not be used: a database restored by root, left root's, that the server's user may not open.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace zalt::backend {

// The user's name ("zalt-server"), or its number when it has none.
std::string userName(uid_t uid);
std::string groupName(gid_t gid);

// After the system refused `path` for its permissions (EACCES or EPERM in `error`): who owns it, its
// mode and who this process runs as, " (o arquivo é do usuário root, grupo root, modo 0600, e o
// zalt-server roda como o usuário nobody)". Empty after any other error.
std::string permissionNote(const std::filesystem::path& path, int error);

} // namespace zalt::backend
