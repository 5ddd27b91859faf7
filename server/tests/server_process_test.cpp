// Servers as they are deployed: two instances sharing channels through
// Redis, the port fallback the desktop host relies on, and quillex-server
// itself started, used and stopped by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/system/system_error.hpp>
#include <regex>

#include "http_client.hpp"
#include "live_server.hpp"
#include "redis_process.hpp"

using namespace quillex::server;
using namespace quillex::server::test_support;
namespace json = boost::json;

namespace {

constexpr char kChannel[] = "0123456789abcdef0123456789abcdef";

// quillex-server with its standard output on a pipe.
class ServerProcess {
 public:
  // Runs the built server with the given arguments after the executable path, its standard output
  // on a pipe the test reads.
  explicit ServerProcess(std::vector<std::string> args) {
    args.insert(args.begin(), QUILLEX_SERVER_EXECUTABLE);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    // In the child, standard output becomes the pipe's write end and the read end is closed.
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      std::vector<char*> argv;
      // argv points into the strings of args, which live until execv replaces the process image.
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // If execv fails the child leaves with 127 through _exit, without running the test process's
      // exit handlers or flushing its buffers a second time.
      _exit(127);
    }
    // The parent drops its copy of the write end; otherwise reads would never see end-of-file
    // after the child exits.
    close(out[1]);
    output_ = fdopen(out[0], "r");
  }
  // A process not yet stopped is killed and reaped so no child outlives the test; stop sets pid_
  // to 0 to skip this.
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
  }

  // Reads one line of at most 511 characters, newline included; end-of-file gives an empty string,
  // which the tests take as "printed nothing".
  std::string readLine() {
    char line[512] = {};
    return fgets(line, sizeof line, output_) ? std::string(line) : std::string();
  }

  // Sends the signal and answers the exit status.
  int stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

 private:
  pid_t pid_ = 0;
  FILE* output_ = nullptr;
};

// Takes the port from the server's first line, which must start with the listening text and have a
// space after the port; any other line gives 0.
std::uint16_t listeningPort(const std::string& line) {
  std::smatch match;
  static const std::regex pattern(R"(^quillex-server listening on http://127\.0\.0\.1:(\d+) )");
  return std::regex_search(line, match, pattern) ? static_cast<std::uint16_t>(std::stoi(match[1])) : 0;
}

}  // namespace

// Two in-process servers with separate RedisStores on one Redis: what one is told, the other must
// report.
TEST(ServerInstances, TwoServersShareAChannelThroughRedis) {
  const RedisAddress redis = freshRedis();
  LiveServer board(std::make_unique<RedisStore>(redis));
  LiveServer overlay(std::make_unique<RedisStore>(redis));
  const std::string channel = std::string("\"channel\":\"") + kChannel + "\"";
  const std::string query = std::string("?channel=") + kChannel;

  postJson(overlay.port, "/api/overlay/presence", "{" + channel + ",\"sourceId\":\"obs\"}");
  // Both sides are parsed, so key order and spacing in the JSON do not matter.
  EXPECT_EQ(json::parse(request(board.port, http::verb::get, "/api/overlay/presence" + query).body()),
            json::parse(R"({"active":true,"receiverId":"obs"})"));
  postJson(board.port, "/api/overlay/frame", "{" + channel + ",\"payload\":{\"page\":{\"id\":\"p\"}}}");
  const json::value frame = json::parse(request(overlay.port, http::verb::get, "/api/overlay/frame" + query).body());
  EXPECT_EQ(frame.at("payload"), json::parse(R"({"page":{"id":"p"}})"));
  postJson(board.port, "/api/overlay/signal",
           "{" + channel + R"(,"signalType":"offer","sessionId":"s","description":{"type":"offer","sdp":"v=0"}})");
  EXPECT_EQ(
      json::parse(request(overlay.port, http::verb::get, "/api/overlay/signal" + query + "&signalType=offer").body()),
      json::parse(R"({"sessionId":"s","description":{"type":"offer","sdp":"v=0"}})"));
}

TEST(ServerInstances, ATakenPortFallsBackToAFreeOneOnlyWhenAsked) {
  // The first server holds a port, then two more servers try to take the same one.
  LiveServer first(Backend::memory);
  MemoryStore store;
  RequestHandler handler(store, nullptr, {});
  HttpServer strict(handler);
  // Without the third argument a taken port makes listen throw.
  EXPECT_THROW(strict.listen("127.0.0.1", first.port), boost::system::system_error);
  HttpServer lenient(handler);
  // With true, listen answers the port it actually got, which must differ from the taken one and
  // not be 0.
  const std::uint16_t port = lenient.listen("127.0.0.1", first.port, true);
  EXPECT_NE(port, first.port);
  EXPECT_NE(port, 0);
  // The returned port serves only after start; an empty frame read answers 204.
  lenient.start();
  EXPECT_EQ(request(port, http::verb::get, std::string("/api/overlay/frame?channel=") + kChannel).result(),
            http::status::no_content);
}

TEST(QuillexServer, ServesUntilSigtermAndSaysWhereItListens) {
  // Port 0 lets the system choose, so the port has to be read from the first printed line.
  ServerProcess server({"--port", "0", "--assets", builtPageFolder().string(), "--origin", "https://board.example.com",
                        "--store", "memory"});
  const std::string line = server.readLine();
  const std::uint16_t port = listeningPort(line);
  ASSERT_NE(port, 0) << line;
  EXPECT_NE(line.find("store: memory, page: "), std::string::npos) << line;
  // The body comes from the built page folder on disk, not from the in-memory files of other
  // tests.
  EXPECT_EQ(request(port, http::verb::get, "/").body(), "<!doctype html><title>overlay</title>");
  const Answer allowed = request(port, http::verb::get, std::string("/api/overlay/presence?channel=") + kChannel, {},
                                 {{"Origin", "https://board.example.com"}});
  EXPECT_EQ(allowed[http::field::access_control_allow_origin], "https://board.example.com");
  // SIGTERM ends the server with status 0, after which it prints one last line.
  EXPECT_EQ(server.stop(SIGTERM), 0);
  EXPECT_EQ(server.readLine(), "quillex-server stopped\n");
}

TEST(QuillexServer, KeepsChannelsInRedisWhenToldTo) {
  const RedisAddress redis = freshRedis();
  // Without --assets the server runs relay only, as its printed line confirms.
  ServerProcess server({"--port", "0", "--store", "redis", "--redis", "127.0.0.1:" + std::to_string(redis.port)});
  const std::string line = server.readLine();
  const std::uint16_t port = listeningPort(line);
  ASSERT_NE(port, 0) << line;
  EXPECT_NE(line.find("store: redis, relay only"), std::string::npos) << line;
  postJson(port, "/api/overlay/presence", std::string("{\"channel\":\"") + kChannel + "\",\"sourceId\":\"obs\"}");
  // Checks in Redis itself that the heartbeat's sourceId landed; the braces around the channel
  // form a Redis hash tag, so every key of one channel falls in the same cluster slot.
  EXPECT_EQ(redisCommand({"GET", std::string("quillex:overlay:{") + kChannel + "}:presence"}), "obs");
  // SIGINT stops the server with status 0 as well.
  EXPECT_EQ(server.stop(SIGINT), 0);
}

TEST(QuillexServer, RefusesBadOptionsAndAnUnreachableRedis) {
  // Faulty arguments exit with 2; a Redis that cannot be reached or an assets folder that does not
  // exist exit with 1.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--port", "70000"}, 2},
      {{"--store", "disk"}, 2},
      {{"--origin", "*"}, 2},
      {{"--frobnicate", "1"}, 2},
      {{"--port"}, 2},
      {{"--port", "0", "--store", "redis", "--redis", "127.0.0.1:1"}, 1},
      {{"--port", "0", "--assets", "/nonexistent/quillex"}, 1},
  };
  for (const auto& [args, status] : cases) {
    ServerProcess server(args);
    // args[0] names the case in a failure message.
    EXPECT_EQ(server.readLine(), "") << args[0];  // says nothing on standard output: it never listened
    // stop(0) sends no signal, so it waits for the server to exit on its own and answers that
    // status.
    EXPECT_EQ(server.stop(0), status) << args[0];
  }
}
