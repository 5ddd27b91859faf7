// The overlay relay on 127.0.0.1, started with the host, so a board and the
// overlay view in OBS on the same machine meet without any outside service.
// It also serves the built page from the host's compiled-in resources: OBS
// opens the overlay link from this loopback address, outside the host's own
// scheme. Nothing is written to disk.
#pragma once

#include <QString>
#include <memory>

namespace quillex::host {

class OverlayServer {
 public:
  // Fixed, so the overlay link pasted into OBS keeps working across
  // restarts; when another program holds it, a free port is taken instead.
  static constexpr quint16 kDefaultPort = 47321;

  // `allowedOrigin`: the page that may use the relay from elsewhere (the
  // asset origin); `resourceRoot`: the resource folder of the built page.
  // Never throws: a server that cannot start answers an empty origin.
  OverlayServer(const QString& allowedOrigin, const QString& resourceRoot, quint16 port = kDefaultPort);
  ~OverlayServer();

  // "http://127.0.0.1:47321", or empty when the server could not start.
  QString origin() const;
  // Why it could not start.
  QString error() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  QString origin_;
  QString error_;
};

}  // namespace quillex::host
