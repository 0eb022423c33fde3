#pragma once

#include "ranking/HttpServer.h"
#include "ranking/RankingService.h"
#include "ranking/RankingStore.h"

#include <chrono>
#include <string>
#include <vector>

// The server's command line:
//   sinkwin-ranking [--listen ADDR:PORT] [--database URL|FILE] [--token-file FILE] ...
// The keeper token comes from SINKWIN_RANKING_TOKEN or --token-file, never from an argument.
namespace RankingCommandLine {

struct Settings {
    HttpServer::Options http;
    RankingService::Options service;
    std::string database; // empty: the embedded default
    // How long a call may wait for a database server (PostgreSQL) that does not answer.
    std::chrono::seconds databaseTimeout = RankingStore::kTimeout;
    // Worker threads that may wait on the database at once; 0: three in four of them.
    unsigned databaseThreads = 0;
    std::string tokenFile;
    bool help = false;
    bool version = false;
};

// Reads the arguments into `settings`; returns an error message, or an empty text.
std::string parse(const std::vector<std::string>& args, Settings* settings);

// Reads the keeper token from the environment or the token file into `settings`; returns an
// error message, or an empty text.
std::string readToken(Settings* settings, const char* environmentToken);

const char* helpText();
std::string versionText();

} // namespace RankingCommandLine
