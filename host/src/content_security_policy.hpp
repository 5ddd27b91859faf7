// The page's Content-Security-Policy, as its own index.html declares it in a
// meta element: one text for the web deployment and the desktop host, kept
// where the page is built. Where the web engine lets the scheme handler send
// headers (Qt 6.6 and later), the host sends the same text as a header too.
#pragma once

#include <QByteArray>

namespace quillex::host {

// The content of the page's <meta http-equiv="Content-Security-Policy">, or
// empty when it has none.
QByteArray contentSecurityPolicyOf(const QByteArray& html);

}  // namespace quillex::host
