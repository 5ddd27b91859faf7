/*
 * Runs isOpenableAddress over two tables of addresses, one case per parameterized test. Every
 * Opened address must be accepted: http, https, mailto and tel, with the scheme in any letter
 * case. Every Refused address must not be.
 */
#include "address_policy.hpp"

#include <gtest/gtest.h>

using quillex::host::isOpenableAddress;

namespace {

struct AddressCase {
  const char* address;
  bool openable;
};

// Makes a failing case print as its quoted address rather than as the raw bytes of the struct.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << '"' << c.address << '"'; }

class AddressPolicy : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressPolicy, OpensOnlyWebMailAndPhoneAddresses) {
  EXPECT_EQ(isOpenableAddress(QString::fromUtf8(GetParam().address)), GetParam().openable) << GetParam().address;
}

// An underscore in the host is accepted, and so is a loopback address with a port.
INSTANTIATE_TEST_SUITE_P(
    Opened, AddressPolicy,
    testing::Values(AddressCase{"https://example.com/a?b=c", true}, AddressCase{"http://127.0.0.1:8080/", true},
                    AddressCase{"mailto:someone@example.com", true}, AddressCase{"tel:10086", true},
                    AddressCase{"https://_underscore.example", true},
                    // Schemes are case-insensitive.
                    AddressCase{"HTTPS://example.com", true}, AddressCase{"Https://example.com/", true},
                    AddressCase{"hTtP://example.com", true}, AddressCase{"MAILTO:someone@example.com", true},
                    AddressCase{"Tel:10086", true}));

// Refused cases include a scheme with no host or a space before the host, a space before the whole
// address, and a mailto with no address. Also refused are tel with a plus sign, schemes such as
// file, javascript and ftp in any letter case, the asset origin's own scheme, and hosts written
// with non-ASCII letters.
INSTANTIATE_TEST_SUITE_P(
    Refused, AddressPolicy,
    testing::Values(AddressCase{"", false}, AddressCase{"file:///etc/passwd", false},
                    AddressCase{"FILE:///etc/passwd", false}, AddressCase{"javascript:alert(1)", false},
                    AddressCase{"JavaScript:alert(1)", false}, AddressCase{"ftp://example.com", false},
                    AddressCase{"https://", false}, AddressCase{"HTTPS://", false},
                    AddressCase{"https:// example.com", false}, AddressCase{"https:///x", false},
                    AddressCase{"HTTPSS://example.com", false}, AddressCase{"mailto:", false},
                    AddressCase{"mailto: a@b", false}, AddressCase{"tel:+10086", false},
                    AddressCase{" https://example.com", false}, AddressCase{" HTTPS://example.com", false},
                    AddressCase{"quillex://app.quillex.local/", false}, AddressCase{"ms-settings:display", false},
                    AddressCase{"https:例子.com", false}, AddressCase{"https://例子.测试", false}));

}  // namespace
