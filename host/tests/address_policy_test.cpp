#include "address_policy.hpp"

#include <gtest/gtest.h>

using quillex::host::isOpenableAddress;

TEST(AddressPolicy, OpensWebMailAndPhoneAddresses) {
  EXPECT_TRUE(isOpenableAddress(QStringLiteral("https://example.com/a?b=c")));
  EXPECT_TRUE(isOpenableAddress(QStringLiteral("http://127.0.0.1:8080/")));
  EXPECT_TRUE(isOpenableAddress(QStringLiteral("mailto:someone@example.com")));
  EXPECT_TRUE(isOpenableAddress(QStringLiteral("tel:10086")));
  EXPECT_TRUE(isOpenableAddress(QStringLiteral("https://_underscore.example")));
}

TEST(AddressPolicy, RefusesEverythingElse) {
  for (const char* address :
       {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "https://", "https:// example.com",
        "https:///x", "mailto:", "mailto: a@b", "tel:+10086", "HTTPS://example.com", " https://example.com",
        "quillex://app.quillex.local/", "ms-settings:display", "https:例子.com", "https://例子.测试"}) {
    EXPECT_FALSE(isOpenableAddress(QString::fromUtf8(address))) << address;
  }
}
