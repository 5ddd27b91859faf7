/*
 * Scans the page's meta tags for an http-equiv that names Content-Security-Policy, quoted or
 * unquoted. It returns the content attribute of the first such tag, with &amp; decoded and
 * whitespace collapsed.
 */
#include "content_security_policy.hpp"

#include <QRegularExpression>

namespace quillex::host {

QByteArray contentSecurityPolicyOf(const QByteArray& html) {
  static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression isPolicy(
      QStringLiteral("\\bhttp-equiv\\s*=\\s*([\"']?)content-security-policy\\1(?=[\\s/>])"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression content(QStringLiteral("\\bcontent\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QString text = QString::fromUtf8(html);
  for (auto tags = meta.globalMatch(text); tags.hasNext();) {
    const QString tag = tags.next().captured();
    if (!isPolicy.match(tag).hasMatch()) continue;
    const QRegularExpressionMatch value = content.match(tag);
    if (!value.hasMatch()) continue;
    // Capture 1 is null when the single-quoted form matched; content='a  b' gives "a  b", and
    // simplified() makes it "a b".
    QString policy = value.captured(1).isNull() ? value.captured(2) : value.captured(1);
    return policy.replace(QLatin1String("&amp;"), QLatin1String("&")).simplified().toUtf8();
  }
  return {};
}

}  // namespace quillex::host
