#pragma once
// "Acquire Feed List": fills or updates the master feed list in one step from a camera server. For a
// console server it downloads the server's own feed list (XML, else text); for the other kinds it
// builds the feeds from the server's fixed picture paths. Each feed goes in through AddOrUpdateFeed.
// The Settings dialog shows it modal; it is loaded once and afterwards only hidden, so its entries stay
// for the rest of the run. It writes only the master list, never the settings file.

#include <QString>
#include <string>

#include "platform/forms/check_box.h"
#include "platform/forms/combo_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/frame.h"
#include "platform/forms/internet_transfer.h"
#include "platform/forms/label.h"
#include "platform/forms/text_box.h"
#include "viewer/controls/number_box.h"
#include "viewer/state/common.h"

namespace viewer {

// The kinds of server, in the order of the source list; the list index is the kind.
enum AcquireSource : forms::Integer {
  kConsoleSource = 0,
  kSingleImageSource = 1,
  kVideoServerSource = 2,
  kAxisSource = 3,
  kStardotSource = 4,
  kGenericSource = 5,
};

class AcquireDialog : public forms::Form {
 public:
  AcquireDialog();

  forms::Label Label1;
  forms::Label Label2;
  forms::Frame Frame1;
  forms::Label Label3;
  forms::ComboBox KR_Source;
  forms::Label Label4;
  forms::TextBox KR_Addr;
  forms::CheckBox RequireCredentials;
  forms::Label UsernamePrompt;
  forms::TextBox AcquireUsername;
  forms::Label PasswordPrompt;
  forms::TextBox AcquirePassword;
  forms::Frame InputFrame;
  NumberBox Inputs;
  forms::CommandButton Command1;
  forms::CommandButton Command2;
  forms::InternetTransfer Inet1;

 protected:
  void OnLoad() override;

 private:
  void KR_Source_Click();
  void RequireCredentials_Click();
  void Command1_Click();
  void Command2_Click();
  bool AcquireXmlFeedList();
  void AcquireTextFeedList(const std::string& base);
  std::string CredentialPart() const;
  std::string Base() const;
};

// The HTTP status of an answer's header text: the number after the first blank of its first line,
// when a blank follows it; 0 when the text has no CR LF or the line has no such number.
int StatusFromHeader(const std::string& header);

// A text percent-encoded for a URL: letters, digits, "_", "-", "~" and "." stay, every other byte of
// its UTF-8 form becomes "%" and two upper-case hexadecimal digits.
std::string URLEncode(const QString& text);

// Puts a feed into the master list: a feed of the same name (without regard to case; the last such)
// takes the new name and URL in its place, else the feed is appended. `names` is the list's index,
// made for the batch and kept up to date here. A name or URL longer than the settings file keeps, and
// a new feed for a list that already holds kMaxFeedCount, are refused with a run-time error that says
// so, and the list stays as it was.
void AddOrUpdateFeed(const QString& name, const QString& url, FeedNameIndex& names);

}  // namespace viewer
