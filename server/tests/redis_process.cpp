/*
 * Runs one redis-server child per test process and gives tests its address and a way to send it
 * commands. process() builds the RedisProcess on first use; its constructor probes for a free
 * loopback port, forks and execs redis-server without persistence, and polls until a hiredis
 * connection answers, trying up to five ports. freshRedis flushes every key on each call, and
 * redisCommand sends one command over the same held connection and turns the reply into text. The
 * child gets SIGTERM from the destructor, or through PR_SET_PDEATHSIG when the test process dies.
 */
#include "redis_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace quillex::server::test_support {
namespace {

// Binding port 0 lets the kernel pick a free port, read back with getsockname; the socket is
// closed before Redis binds, so another process can take the port meanwhile, which the
// constructor's retries cover.
int freeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

struct ContextDeleter {
  void operator()(redisContext* context) const { redisFree(context); }
};
using Context = std::unique_ptr<redisContext, ContextDeleter>;

// A failed allocation and a connection error both come back as null, with a one-second connect
// timeout.
Context connect(int port) {
  Context context(redisConnectWithTimeout("127.0.0.1", port, timeval{1, 0}));
  if (!context || context->err) return nullptr;
  return context;
}

class RedisProcess {
 public:
  RedisProcess() {
    // A write to a connection Redis closed must fail, not end the process.
    signal(SIGPIPE, SIG_IGN);
    // A port taken between the probe and the start is tried again.
    for (int attempt = 0; attempt < 5 && !context_; ++attempt) start(freeLoopbackPort());
  }
  ~RedisProcess() { stop(); }

  int port() const { return port_; }
  redisContext* context() const { return context_.get(); }

 private:
  void start(int port) {
    const std::string portText = std::to_string(port);
    // --save "" and --appendonly no keep Redis from writing any data file.
    std::vector<std::string> args = {
        "redis-server", "--port", portText,     "--bind",  "127.0.0.1",        "--save", "",
        "--appendonly", "no",     "--loglevel", "warning", "--protected-mode", "yes"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Ends with the test process, even one that crashed.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      execvp("redis-server", argv.data());
      // Reached only when execvp fails; _exit ends the child without running the parent's exit
      // handlers or static destructors.
      _exit(127);
    }
    if (pid_ < 0) {
      pid_ = 0;
      return;
    }
    // Waits for it to answer, not a measurement: a slow machine only waits longer.
    for (int i = 0; i < 200 && !context_; ++i) {
      // Clearing pid_ keeps stop from signalling a process that has already been reaped.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {  // exited: the port was taken
        pid_ = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      context_ = connect(port);
    }
    if (context_)
      port_ = port;
    else
      stop();
  }

  void stop() {
    context_.reset();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }

  pid_t pid_ = 0;
  int port_ = 0;
  Context context_;
};

// Made on first call and destroyed at exit, which stops the server.
RedisProcess& process() {
  static RedisProcess redis;
  return redis;
}

// Integers become decimal text, nil becomes "", and statuses, strings and errors their text; a
// reply without str, such as an array, gives "".
std::string replyText(const redisReply* reply) {
  if (!reply) return "<no reply>";
  switch (reply->type) {
    case REDIS_REPLY_INTEGER:
      return std::to_string(reply->integer);
    case REDIS_REPLY_NIL:
      return "";
    default:
      return reply->str ? std::string(reply->str, reply->len) : "";
  }
}

}  // namespace

RedisAddress freshRedis() {
  RedisProcess& redis = process();
  if (!redis.context()) {
    ADD_FAILURE() << "redis-server did not start (scripts/install-deps.sh test installs it)";
    // The test is already marked failed; the address lets it go on building a store.
    return {"127.0.0.1", 1};
  }
  // Empties every database before each test; the reply is freed unread.
  freeReplyObject(redisCommand(redis.context(), "FLUSHALL"));
  return {"127.0.0.1", redis.port()};
}

std::string redisCommand(const std::vector<std::string>& args) {
  if (!process().context()) return "<no redis>";
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  auto* reply = static_cast<redisReply*>(
      redisCommandArgv(process().context(), static_cast<int>(argv.size()), argv.data(), nullptr));
  const std::string text = replyText(reply);
  freeReplyObject(reply);
  return text;
}

}  // namespace quillex::server::test_support
