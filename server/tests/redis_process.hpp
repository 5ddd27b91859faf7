// A real redis-server for the tests: one per test process, on a loopback
// port of its own, without persistence, stopped when the process ends.
#pragma once

#include <string>
#include <vector>

#include "quillex_server/redis_store.hpp"

namespace quillex::server::test_support {

// Starts the server on first use and empties it on every call, so each test
// begins with no keys. Fails the calling test when redis-server cannot run.
RedisAddress freshRedis();

// One command's answer as text (integers and statuses too), "" for nil.
std::string redisCommand(const std::vector<std::string>& args);

}  // namespace quillex::server::test_support
