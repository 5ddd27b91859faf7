// Prints the hardware encoder status of this machine as JSON: a way to check
// a probe on a real machine without starting the host.
#include <cstdio>

#include "quillex_host/encoder_status.hpp"

int main() {
  using namespace quillex::host;
  const std::string json = encoderStatusJson(encoderStatus(makePlatformEncoderProbe()->probe()));
  std::fputs(json.c_str(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
