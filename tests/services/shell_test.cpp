/*
 * Checks which addresses ShellOpen hands to the opener, which it turns down itself, and that the
 * opener's answer becomes its own result.
 */
#include "platform/forms/services/shell.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace forms {
namespace {

struct AddressCase {
  const char* address;
  bool opened;
};

TEST(ShellOpenTest, OnlyWebAndMailAddressesReachTheOpener) {
  // Upper case in the scheme and blanks around the address are accepted. A scheme with nothing
  // after it is refused, and so is a blank inside the host.
  const AddressCase cases[] = {
      {"http://HyperLink1/", true},
      {"https://www.example.com/support?x=1", true},
      {"HTTP://Upper.Case/", true},
      {"mailto:support@example.com", true},
      {"  http://padded.example/  ", true},
      {"", false},
      {"http://", false},
      {"mailto:", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"xterm", false},
      {"javascript:alert(1)", false},
      {"ftp://files.example/", false},
      {"http://bad host/", false},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.address);
    // A new list for each address, so the count is one or zero.
    std::vector<QUrl> opened;
    ScopedShellOpener opener([&](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
    EXPECT_EQ(ShellOpen(c.address), c.opened);
    EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
  }
}

TEST(ShellOpenTest, TheOpenersAnswerIsReturned) {
  ScopedShellOpener opener([](const QUrl&) { return false; });
  EXPECT_FALSE(ShellOpen("http://unreachable.example/"));
}

}  // namespace
}  // namespace forms
