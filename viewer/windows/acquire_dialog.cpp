/*
 * Fills the master feed list from a web server whose address the user enters. Command1_Click
 * tidies the address, lets Base build the common start of the URLs, and then either downloads a
 * list of feeds (XML first, plain text when the server does not answer that with 200) or makes up
 * feeds from the fixed URL pattern of the chosen source. Both ways end in AddOrUpdateFeed, which
 * changes the shared `common` feed by feed. The helpers report trouble by throwing, and the one
 * catch in Command1_Click shows it to the user.
 */
#include "viewer/windows/acquire_dialog.h"

#include <stdexcept>
#include <vector>

#include "platform/forms/errors.h"
#include "platform/forms/services/msgbox.h"
#include "platform/forms/services/xml_document.h"
#include "viewer/state/common.h"
#include "viewer/state/file_func.h"
#include "viewer/state/settings_file.h"
#include "viewer/state/user_folder.h"
#include "viewer/windows/design.h"

namespace viewer {
namespace {

using forms::False;
using forms::True;

constexpr const char* kUnsupportedListMessage = "Feed List not supported by the specified Kestrin Console Web Server";
constexpr const char* kUnsupportedListTitle = "Kestrin Feed List Acquire";
constexpr const char* kAcquiredMessage =
    "Acquired feeds have been added to the master feed list. You may now go back and adjust the feed names if "
    "necessary.";
constexpr const char* kFailedMessage =
    "There was an error acquiring the feed list. Please go back and check the details you entered are correct.";

[[noreturn]] void RaiseListError(const std::string& what) {
  throw forms::RuntimeError(forms::kInvalidProcedureCall, what);
}

// The failure message, and below it why the acquisition stopped.
std::string FailedMessage(const std::exception& error) { return std::string(kFailedMessage) + "\n\n" + error.what(); }

// The items of a text list: separated by commas or line ends, blanks before an item skipped, an item
// in double quotes taken without them (it may hold commas; what follows it up to the separator is
// dropped). The first item is read before the end is tested, so an empty list is an error, as reading
// past the end of a file is.
std::vector<QString> ReadTextListItems(const std::string& text) {
  // For example, "Gate, East" in quotes, then a comma, a blank, Yard and CR LF give two items,
  // `Gate, East` and `Yard`: the line end closes the last item and adds no empty one. Two commas
  // in a row do give an empty item between them.
  std::vector<QString> items;
  std::size_t pos = 0;
  const std::size_t end = text.size();
  auto isSeparator = [&](std::size_t at) { return text[at] == ',' || text[at] == '\r' || text[at] == '\n'; };
  do {
    if (pos >= end) RaiseListError("Input past end of file");
    while (pos < end && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::string item;
    if (pos < end && text[pos] == '"') {
      const std::size_t close = text.find('"', pos + 1);
      // Without a closing quote the item runs to the end of the text, line ends included.
      const std::size_t stop = close == std::string::npos ? end : close;
      item = text.substr(pos + 1, stop - pos - 1);
      pos = stop == end ? end : stop + 1;
      while (pos < end && !isSeparator(pos)) ++pos;
    } else {
      const std::size_t start = pos;
      while (pos < end && !isSeparator(pos)) ++pos;
      item = text.substr(start, pos - start);
      // For an empty item find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase is
      // still in range.
      item.erase(item.find_last_not_of(" \t") + 1);
    }
    if (pos < end && text[pos] == ',') {
      ++pos;
    } else if (pos < end && text[pos] == '\r') {
      // CR LF counts as one separator; taken singly, the two would put an empty item between
      // lines.
      pos += (pos + 1 < end && text[pos + 1] == '\n') ? 2 : 1;
    } else if (pos < end) {
      ++pos;  // a bare line feed
    }
    items.push_back(QString::fromUtf8(item));
  } while (pos < end);
  return items;
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// One of the server's lists. The transfer's own words for an answer that is too large speak of no list.
std::vector<std::uint8_t> DownloadList(forms::InternetTransfer& transfer, const std::string& url) {
  try {
    return transfer.OpenURL(url);
  } catch (const forms::RuntimeError& error) {
    if (error.Number() == forms::kInetAnswerTooLarge) RaiseListError("The feed list was not read: the list is larger than 16 MiB.");
    throw;
  }
}

}  // namespace

AcquireDialog::AcquireDialog()
    : forms::Form(QStringLiteral("Acquire")),
      Label1(*this, QStringLiteral("Label1")),
      Label2(*this, QStringLiteral("Label2")),
      Frame1(*this, QStringLiteral("Frame1")),
      Label3(Frame1, QStringLiteral("Label3")),
      KR_Source(Frame1, QStringLiteral("KR_Source"), forms::kDropDownList),
      Label4(Frame1, QStringLiteral("Label4")),
      KR_Addr(Frame1, QStringLiteral("KR_Addr")),
      RequireCredentials(Frame1, QStringLiteral("RequireCredentials")),
      UsernamePrompt(Frame1, QStringLiteral("UsernamePrompt")),
      AcquireUsername(Frame1, QStringLiteral("AcquireUsername")),
      PasswordPrompt(Frame1, QStringLiteral("PasswordPrompt")),
      AcquirePassword(Frame1, QStringLiteral("AcquirePassword")),
      InputFrame(*this, QStringLiteral("InputFrame")),
      Inputs(InputFrame, QStringLiteral("Inputs")),
      Command1(*this, QStringLiteral("Command1")),
      Command2(*this, QStringLiteral("Command2")),
      Inet1(*this, QStringLiteral("Inet1")) {
  SetCaption(QStringLiteral("Acquire Feed List"));
  SetBorderStyle(forms::kBorderFixedDialog);
  SetControlBox(False);
  SetMinButton(False);
  SetMaxButton(False);
  SetShowInTaskbar(False);
  SetStartUpPosition(forms::kStartCenterScreen);
  SetFont(DialogFont());
  SetScaleWidth(5985);
  SetScaleHeight(3540);

  Label1.SetCaption(QStringLiteral("Acquire Feed List from Kestrin"));
  Label1.SetFont(DialogFont(12, true));
  Place(Label1, 0, 60, 45, 5130, 315);
  Label2.SetCaption(QStringLiteral(
      "Kestrin Rovovez can set up the Master Feed List automatically by specifying the address of a web server "
      "providing a JPG output, and the type (Kestrin Console, Video Server, etc). Select the address and source "
      "type below, and click \"Acquire\" to set up the list automatically."));
  Label2.SetWordWrap(True);
  Place(Label2, 1, 60, 420, 5970, 825);
  Frame1.SetCaption(QStringLiteral("Kestrin Feed Source"));
  Place(Frame1, 2, 75, 1320, 4500, 2145);
  Label3.SetCaption(QStringLiteral("Image Source:"));
  Place(Label3, 3, 105, 315, 1410, 270);
  Place(KR_Source, 4, 1290, 270, 3060, 315);
  Label4.SetCaption(QStringLiteral("Image Address:"));
  Place(Label4, 9, 90, 723, 1320, 210);
  Place(KR_Addr, 5, 1290, 705, 3045, 285);
  RequireCredentials.SetCaption(QStringLiteral("Image source requires username and password"));
  Place(RequireCredentials, 13, 105, 1071, 3900, 240);
  UsernamePrompt.SetCaption(QStringLiteral("Username:"));
  UsernamePrompt.SetEnabled(False);
  Place(UsernamePrompt, 11, 120, 1449, 825, 225);
  AcquireUsername.SetEnabled(False);
  Place(AcquireUsername, 14, 1260, 1380, 3060, 285);
  PasswordPrompt.SetCaption(QStringLiteral("Password:"));
  PasswordPrompt.SetEnabled(False);
  Place(PasswordPrompt, 12, 120, 1815, 795, 225);  // widened from 750 so that the caption fits its font
  AcquirePassword.SetPasswordChar(QStringLiteral("*"));
  AcquirePassword.SetEnabled(False);
  Place(AcquirePassword, 15, 1260, 1770, 3060, 285);
  InputFrame.SetCaption(QStringLiteral("Video Inputs"));
  // Starts disabled, as the user name and password fields do; KR_Source_Click and
  // RequireCredentials_Click switch them on when the choice calls for them.
  InputFrame.SetEnabled(False);
  Place(InputFrame, 10, 4620, 1320, 1320, 1140);
  Inputs.Load(nullptr);  // a new instance: Min and Max at their defaults
  Inputs.SetValue(1);
  Inputs.SetEnabled(False);
  Place(Inputs, 6, 240, 495, 900, 285);
  Command1.SetCaption(QStringLiteral("Acquire"));
  Command1.SetDefault(True);
  Place(Command1, 7, 4800, 2565, 1035, 360);
  Command2.SetCaption(QStringLiteral("Close"));
  Command2.SetCancel(True);
  Place(Command2, 8, 4800, 3105, 1035, 345);

  // The handlers capture `this`, so the dialog must stay at its address for as long as its
  // controls can call them.
  KR_Source.Click = [this] { KR_Source_Click(); };
  RequireCredentials.Click = [this] { RequireCredentials_Click(); };
  Command1.Click = [this] { Command1_Click(); };
  Command2.Click = [this] { Command2_Click(); };
}

void AcquireDialog::OnLoad() {
  // The order matters: KR_Source_Click and Command1_Click compare ListIndex with the source
  // constants, so a new item needs its constant at the same place.
  for (const char* item : {"Kestrin Console", "Kestrin Tolvane/Brisken", "Kestrin Video Server",
                           "Axis Video Server/Camera", "Stardot Video Server", "Generic Video Server"}) {
    KR_Source.AddItem(QString::fromUtf8(item));
  }
  KR_Source.SetListIndex(kConsoleSource);
  Command1.SetEnabled(True);
  Command2.SetEnabled(True);
}

void AcquireDialog::KR_Source_Click() {
  // Relies on the sources with a chosen number of inputs standing last in the list; the video
  // server before them has a fixed four.
  const forms::Boolean multiInput = KR_Source.ListIndex() >= kAxisSource ? True : False;
  InputFrame.SetEnabled(multiInput);
  Inputs.SetEnabled(multiInput);
}

// Switching off leaves the typed name and password in their boxes; CredentialPart goes by the
// check box and then ignores them.
void AcquireDialog::RequireCredentials_Click() {
  const forms::Boolean on = RequireCredentials.Value() == 1 ? True : False;
  AcquireUsername.SetEnabled(on);
  AcquirePassword.SetEnabled(on);
  UsernamePrompt.SetEnabled(on);
  PasswordPrompt.SetEnabled(on);
}

// The user name and password are percent-encoded, so that an "@", ":" or "/" in them cannot end the
// user information early; the image source decodes them again.
std::string AcquireDialog::CredentialPart() const {
  if (RequireCredentials.Value() != 1) return {};
  // User "ann" with password "p@s" gives "ann:p%40s@". This part goes into each feed address built
  // from Base, so its encoded length counts towards the 126 bytes that AddOrUpdateFeed allows for
  // an address.
  return URLEncode(AcquireUsername.Text()) + ":" + URLEncode(AcquirePassword.Text()) + "@";
}

std::string AcquireDialog::Base() const { return "http://" + CredentialPart() + KR_Addr.Text().toStdString(); }

void AcquireDialog::Command1_Click() {
  // Keeps both buttons off while the acquisition runs. Each way out has to switch them on again,
  // the early return below included.
  Command1.SetEnabled(False);
  Command2.SetEnabled(False);
  try {
    QString address = KR_Addr.Text();
    address.replace(QLatin1Char('\\'), QLatin1Char('/'));
    KR_Addr.SetText(address);
    if (address.startsWith(QStringLiteral("http://"), Qt::CaseSensitive)) {
      address.remove(0, 7);
      KR_Addr.SetText(address);
    }
    if (address.endsWith(QLatin1Char('/'))) {
      address.chop(1);
      KR_Addr.SetText(address);
    }
    const std::string base = Base();
    const forms::Long inputs = Inputs.Value();
    // For the fixed patterns. A downloaded list makes its own once the download is done, so that it
    // knows the master list as it stands then.
    FeedNameIndex names(common);
    switch (KR_Source.ListIndex()) {
      case kConsoleSource:
        if (!AcquireXmlFeedList()) {
          const auto list = DownloadList(Inet1, base + "/feedlist.txt");
          // The header speaks of the latest transfer, here the text list and no longer the XML
          // one.
          if (StatusFromHeader(Inet1.GetHeader()) != 200) {
            forms::MsgBox(kUnsupportedListMessage, forms::vbOKOnly | forms::vbExclamation, kUnsupportedListTitle);
            Command1.SetEnabled(True);
            Command2.SetEnabled(True);
            return;
          }
          const std::filesystem::path file = UserFolder() / "tmplist.txt";
          if (!WriteBytesToFile(file, list)) RaiseListError("The feed list could not be written to " + file.string() + ".");
          FeedNameIndex listNames(common);
          for (const QString& item : ReadTextListItems(Text(list))) {
            AddOrUpdateFeed(item, QString::fromStdString(base + "/image.jpg?feed=" + URLEncode(item)), listNames);
          }
          RemoveFile(file);
        }
        break;
      case kSingleImageSource:
        AddOrUpdateFeed(QStringLiteral("Tolvane Feed"), QString::fromStdString(base + "/image.jpg"), names);
        break;
      case kVideoServerSource:
        // Always four feeds, ending in "?1" to "?4"; the number in Inputs plays no part.
        for (int k = 1; k <= 4; ++k) {
          AddOrUpdateFeed(QStringLiteral("KRVS Feed %1").arg(k),
                          QString::fromStdString(base + "/camera.cgi?" + std::to_string(k)), names);
        }
        break;
      case kAxisSource:
      case kStardotSource:
      case kGenericSource:
        for (forms::Long i = 1; i <= inputs; ++i) {
          const std::string n = std::to_string(i);
          if (KR_Source.ListIndex() == kAxisSource) {
            AddOrUpdateFeed(QStringLiteral("Axis Feed %1").arg(i),
                            QString::fromStdString(base + "/axis-cgi/jpg/image.cgi?" + n), names);
          } else if (KR_Source.ListIndex() == kStardotSource) {
            // The names count from 1 but the addresses from 0: with 3 inputs, "Stardot Feed 1" to
            // "Stardot Feed 3" get "?0" to "?2".
            AddOrUpdateFeed(QStringLiteral("Stardot Feed %1").arg(i),
                            QString::fromStdString(base + "/jpeg.cgi?" + std::to_string(i - 1)), names);
          } else {
            AddOrUpdateFeed(QStringLiteral("Feed %1").arg(i), QString::fromStdString(base + n), names);
          }
        }
        break;
      default:
        break;
    }
    forms::MsgBox(kAcquiredMessage, forms::vbOKOnly);
    Hide();
  } catch (const std::exception& error) {
    // Downloads that cannot be made, files that cannot be written, lists that do not read: one message
    // with the reason. Feeds put in before the failure stay.
    forms::MsgBox(FailedMessage(error), forms::vbOKOnly);
  }
  // Needed after success too: Hide only puts the form out of sight, and its buttons must work when
  // it is shown again.
  Command1.SetEnabled(True);
  Command2.SetEnabled(True);
}

void AcquireDialog::Command2_Click() { Hide(); }

// False has one meaning, a status other than 200, and sends the caller on to the text list. A
// failed download or a list that does not read throws instead, so a damaged XML list is never
// followed by a try at the text one.
bool AcquireDialog::AcquireXmlFeedList() {
  const std::string base = Base();
  const auto list = DownloadList(Inet1, base + "/feedlist.xml");
  if (StatusFromHeader(Inet1.GetHeader()) != 200) return false;
  // The document loads from a path, so the bytes must be on disk first.
  const std::filesystem::path file = UserFolder() / "tmplist.xml";
  if (!WriteBytesToFile(file, list)) RaiseListError("The feed list could not be written to " + file.string() + ".");
  forms::XmlDocument document;
  document.Load(file.string());
  const auto root = document.DocumentElement();
  // Load's outcome is judged here, by whether there is a root element.
  if (!root) RaiseListError("The feed list does not read as XML: " + document.ParseError() + ".");
  FeedNameIndex names(common);
  for (const forms::XmlNode& child : root->ChildNodes()) {
    // Feeds are entered as the loop goes: if the third child fails, the first two are already in
    // the list.
    if (!child.IsElement()) RaiseListError("The feed list holds a node that is no element.");
    const auto name = child.Attribute("name");
    if (!name) RaiseListError("A feed of the list has no name.");
    // A feed without an id is requested by its name.
    const std::string id = child.Attribute("id").value_or(*name);
    AddOrUpdateFeed(QString::fromStdString(*name), QString::fromStdString(base + "/image.jpg?feed=" + id), names);
  }
  return true;
}

// For "HTTP/1.1 200 OK" and CR LF, `rest` is "200 OK" with the CR, `next` is 3 and the result is
// 200. Without a line end, or without a blank on both sides of the number, the result is 0, which
// callers treat like any other status that is not 200.
int StatusFromHeader(const std::string& header) {
  const std::size_t lineEnd = header.find("\r\n");
  if (lineEnd == std::string::npos) return 0;
  const std::string line = header.substr(0, lineEnd + 1);  // up to and including the CR
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos) return 0;
  const std::string rest = line.substr(blank + 1);
  const std::size_t next = rest.find(' ');
  if (next == std::string::npos) return 0;
  int status = 0;
  // At most five digits are taken, so the value stays within 99999 and cannot overflow an int.
  for (std::size_t i = 0; i < next && i < 5 && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    status = status * 10 + (rest[i] - '0');
  }
  return status;
}

// Works on the UTF-8 bytes, not on characters: a blank becomes "%20" and "é", two bytes long,
// "%C3%A9".
std::string URLEncode(const QString& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text.toUtf8()) {
    // char may be signed; without the cast a byte above 127 would give a negative index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '_' || byte == '-' || byte == '~' || byte == '.') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

// Both lengths are tested before the list is touched, so a refused feed leaves no half-changed
// entry and no raised count.
void AddOrUpdateFeed(const QString& name, const QString& url, FeedNameIndex& names) {
  if (!FitsSettingsRecord(name)) RaiseListError(TextTooLongMessage(QStringLiteral("A feed name"), name).toStdString());
  if (!FitsSettingsRecord(url)) {
    RaiseListError(TextTooLongMessage(QStringLiteral("The address of feed \"%1\"").arg(name), url).toStdString());
  }
  // Feeds are numbered from 1, which leaves 0 free to mean "not found". An update replaces name
  // and address and keeps the entry's third value.
  if (const int match = names.Find(name); match != 0) {
    common.Feeds[match].Name = name;
    common.Feeds[match].URL = url;
    return;
  }
  // Tested before the count is raised, since 32,768 does not fit the 16-bit FeedCount.
  if (common.FeedCount >= kMaxFeedCount) {
    throw forms::RuntimeError(forms::kOverflow, "The master feed list holds at most 32,767 feeds: those up to that "
                                                "many were added, the rest of the list was not.");
  }
  common.FeedCount = static_cast<forms::Integer>(common.FeedCount + 1);
  // One element more than the count, because numbering starts at 1: the first feed makes the count
  // 1, the size 2 and fills Feeds[1].
  common.Feeds.resize(common.FeedCount + 1);
  common.Feeds[common.FeedCount] = FeedEntry{name, url, 0};
  // Keeps the index in step with the list, so that the same name later in one download updates
  // this feed.
  names.Put(name, common.FeedCount);
}

}  // namespace viewer
