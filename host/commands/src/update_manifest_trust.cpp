// Which certificates the update request trusts: the system's, unless the
// environment names a PEM file (QUILLEX_UPDATE_CA_FILE) for a staging or test
// server with a certificate of its own, as QUILLEX_UPDATE_ORIGIN names its
// address. Then that file's certificates are trusted, and only they: a file
// that cannot be read or holds none trusts nothing, so the request fails
// instead of falling back. Servers are always verified.
#include <QSslCertificate>

#include "quillex_host/update_manifest.hpp"

namespace quillex::host {

std::optional<QSslConfiguration> updateManifestTls() {
  const QString path = qEnvironmentVariable("QUILLEX_UPDATE_CA_FILE");
  if (path.isEmpty()) return std::nullopt;
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setCaCertificates(
      QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString));
  return configuration;
}

}  // namespace quillex::host
