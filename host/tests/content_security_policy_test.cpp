// The page's policy read from its index.html, as the host sends it where the
// web engine allows headers.
#include "content_security_policy.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace quillex::host;

TEST(ContentSecurityPolicyTest, ReadsThePolicyOfThePagesMetaElementHoweverItIsWritten) {
  const QByteArray policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; object-src 'none'";
  const std::vector<std::pair<QByteArray, QByteArray>> pages = {
      {"<head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\"></head>",
       policy},
      {"<META CONTENT=\"" + policy + "\" HTTP-EQUIV='content-security-policy' />", policy},
      {"<meta http-equiv=Content-Security-Policy\n      content=\"default-src 'self';\n  img-src data:\">",
       "default-src 'self'; img-src data:"},
      // Only the enforcing policy, and nothing from other elements.
      {"<meta http-equiv=\"Content-Security-Policy-Report-Only\" content=\"default-src 'none'\">", ""},
      {"<meta name=\"description\" content=\"Velmoran白板\"><title>x</title>", ""},
      {"", ""},
  };
  for (const auto& [html, expected] : pages) EXPECT_EQ(contentSecurityPolicyOf(html), expected) << html.toStdString();
}
