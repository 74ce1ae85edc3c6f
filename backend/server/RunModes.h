#pragma once
// What zalt-server does once its options are read, each giving the process's exit status: serve the
// database (Serve.cpp), or instead copy it (--backup-to, BackupRun.cpp) or put a copy in its place
// (--restore-from, RestoreRun.cpp), or end sessions in it (--end-sessions, EndSessionsRun.cpp). The
// signals they wait for are blocked before (Signals.h).

#include "server/ServerOptions.h"

#include <cstdio>
#include <string>

namespace zalt::server {

// Serves until SIGINT or SIGTERM; SIGHUP reads the certificate and key again.
int serve(const ServerOptions& opt);

// --backup-to: a line on stderr saying which copy was made, or why none was (exit status 1); and why
// the old copies were not removed (exit status 1 too: the folder fills up).
int backUp(const ServerOptions& opt);

// --restore-from: a line on stderr saying what was restored and where the database it replaced went,
// or why nothing was (exit status 1).
int restore(const ServerOptions& opt);

// --end-sessions: a line on stderr saying how many sessions ended, or why none did (exit status 1, and
// for an account that names no user of the database: a typo ends nothing).
int endSessions(const ServerOptions& opt);

// Writes what a run mode says on its way, one line each.
inline void say(const std::string& line) {
    std::fprintf(stderr, "zalt-server: %s\n", line.c_str());
}

} // namespace zalt::server
