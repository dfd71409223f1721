// rovovez-feeds: points the viewer's views at cameras by editing its settings file, the file the
// viewer reads at start-up ($XDG_CONFIG_HOME/rovovez/Rovovez.set). The viewer writes that file
// again when it closes, so the tool changes nothing while a viewer holds it.
//
//   rovovez-feeds list                    the master feeds and each view's list (passwords as ***)
//   rovovez-feeds add NAME URL [VIEW...]  adds the feed (or replaces the address of the feed of that
//                                         name) and appends it to the lists of the views named
//                                         (1 to 4; view 1 when none is named). URL "-" reads the
//                                         address from standard input, or asks for it without
//                                         showing it: an address on the command line, with its
//                                         password, is visible to every local user (ps, /proc).
//   rovovez-feeds quad on|off             the four-pane layout at the next start
#include <termios.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/inet/url.h"
#include "viewer/state/common.h"
#include "viewer/state/settings_file.h"
#include "viewer/state/settings_lock.h"

namespace {

using viewer::Common;
using viewer::FeedEntry;

// The longest list the settings file's 16-bit counts can hold.
constexpr int kMaxListLength = 32767;

int Usage() {
  std::fprintf(stderr,
               "usage: rovovez-feeds list\n"
               "       rovovez-feeds add NAME URL|- [VIEW...]   (views 1 to 4; 1 when none is named;\n"
               "                                                 - reads the address from standard input)\n"
               "       rovovez-feeds quad on|off\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "rovovez-feeds: %s\n", message.c_str());
  return 1;
}

// Settings that another user could have planted or could still change.
std::string NotUsed(const std::string& why) {
  return "the settings " + viewer::SettingsFilePath().string() + " are not used: " + why +
         "; nothing was read or written";
}

// Whether the character would steer the terminal or reorder the text around it rather than show
// itself: the C0 and C1 controls, DEL, and the bidirectional marks, embeddings, overrides and isolates.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// A name or address as it is safe to print: each control character as \xHH or \uHHHH, a backslash
// doubled so that the escapes cannot be forged.
std::string Printable(const QString& text) {
  std::string out;
  for (const char32_t c : text.toUcs4()) {
    char escape[16];
    if (c == U'\\') {
      out += "\\\\";
    } else if (IsControl(c)) {
      std::snprintf(escape, sizeof escape, c < 0x100 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += QString::fromUcs4(&c, 1).toStdString();
    }
  }
  return out;
}

// An address as it is shown: its password as "***", then made printable.
std::string Shown(const QString& url) {
  return Printable(QString::fromStdString(inet::MaskUrlPassword(url.toStdString())));
}

void List(const Common& record) {
  std::printf("settings file: %s\n", Printable(QString::fromStdString(viewer::SettingsFilePath().string())).c_str());
  std::printf("feeds:\n");
  for (int i = 1; i <= record.FeedCount; ++i) {
    const FeedEntry& feed = record.Feeds[static_cast<std::size_t>(i)];
    std::printf("  %s  %s\n", Printable(feed.Name).c_str(), Shown(feed.URL).c_str());
  }
  for (int v = 1; v <= viewer::kViewCount; ++v) {
    std::printf("view %d:", v);
    for (int p = 1; p <= record.ViewFeedCount[v]; ++p) std::printf(" \"%s\"", Printable(record.ViewFeeds(v, p).Name).c_str());
    std::printf("\n");
  }
  std::printf("quad view: %s\n", record.QuadView ? "on" : "off");
}

// The terminal's settings while the address is read without echo: a signal that ends the tool
// then (Ctrl+C at the prompt) gives them back first, or the shell would be left without echo.
termios echoingTerminal{};

void RestoreEchoAndDie(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoingTerminal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The address from standard input: one line. From a terminal it is asked for and not echoed.
std::optional<std::string> ReadAddress(const std::string& name) {
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  bool quiet = false;
  if (terminal) {
    std::fprintf(stderr, "Address of feed \"%s\" (not shown): ", Printable(QString::fromStdString(name)).c_str());
    std::fflush(stderr);
    if (::tcgetattr(STDIN_FILENO, &echoingTerminal) == 0) {
      for (int signal : kEndingSignals) std::signal(signal, RestoreEchoAndDie);
      termios noEcho = echoingTerminal;
      noEcho.c_lflag &= static_cast<tcflag_t>(~ECHO);
      quiet = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &noEcho) == 0;
    }
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  if (quiet) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoingTerminal);
  if (terminal) {
    for (int signal : kEndingSignals) std::signal(signal, SIG_DFL);
  }
  if (terminal) std::fprintf(stderr, "\n");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!read || line.empty()) return std::nullopt;
  return line;
}

// Feeds are matched by name without regard to case; a known name keeps its place and takes the
// new address, in the master list and in every view that shows it. A list that would pass the
// longest the file can count refuses the feed: nothing is changed then.
std::optional<std::string> Add(Common& record, const QString& name, const QString& url, const std::vector<int>& views) {
  for (const QString& text : {name, url}) {
    if (!viewer::FitsSettingsRecord(text))
      return viewer::TextTooLongMessage(QStringLiteral("The text"), text).toStdString();
  }
  int found = 0;
  for (int i = 1; i <= record.FeedCount; ++i) {
    if (record.Feeds[static_cast<std::size_t>(i)].Name.toLower() == name.toLower()) found = i;
  }
  if (found == 0 && record.FeedCount >= kMaxListLength)
    return "the master feed list is full (" + std::to_string(kMaxListLength) + " feeds); nothing was written";
  for (int v : views) {
    const auto added = std::count(views.begin(), views.end(), v);  // a view named twice gets two entries
    if (record.ViewFeedCount[v] + added > kMaxListLength)
      return "the list of view " + std::to_string(v) + " is full (" + std::to_string(kMaxListLength) +
             " entries); nothing was written";
  }
  const FeedEntry entry{name, url, 0};
  if (found == 0) {
    record.FeedCount = static_cast<viewer::Integer>(record.FeedCount + 1);
    record.Feeds.resize(static_cast<std::size_t>(record.FeedCount) + 1);
    found = record.FeedCount;
  }
  record.Feeds[static_cast<std::size_t>(found)] = entry;
  for (int v = 1; v <= viewer::kViewCount; ++v) {
    for (int p = 1; p <= record.ViewFeedCount[v]; ++p) {
      if (record.ViewFeeds(v, p).Name.toLower() == name.toLower()) record.ViewFeeds(v, p).URL = url;
    }
  }
  for (int v : views) {
    const int count = record.ViewFeedCount[v] + 1;
    if (count > record.ViewFeeds.UBound()) record.ViewFeeds.ReDimPreserve(count);
    record.ViewFeeds(v, count) = entry;
    record.ViewFeedCount[v] = static_cast<viewer::Integer>(count);
    // A view whose list was empty (it was stored at position 0) shows the feed it now has.
    if (record.CurrentPos[v] < 1) record.CurrentPos[v] = 1;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "list" && argc == 2) {
    if (const std::string why = viewer::WhyUnusableSettings(); !why.empty()) return Fail(NotUsed(why));
    Common record;
    (void)viewer::LoadSettings(record);
    List(record);
    return 0;
  }
  const bool add = command == "add" && argc >= 4;
  const bool quad = command == "quad" && argc == 3 && (std::string(argv[2]) == "on" || std::string(argv[2]) == "off");
  if (!add && !quad) return Usage();
  std::vector<int> views;
  for (int i = 4; add && i < argc; ++i) {
    const int view = std::atoi(argv[i]);
    if (view < 1 || view > viewer::kViewCount) return Usage();
    views.push_back(view);
  }
  if (views.empty()) views.push_back(1);

  // Held from before the file is read until it is written, so that no viewer starts in between
  // and no other run of the tool changes it meanwhile.
  const viewer::SettingsLock lock("rovovez-feeds");
  if (lock.state() == viewer::SettingsLock::State::kInUse)
    return Fail(lock.Problem() + "; close " + (lock.Holder() == "rovovez" ? "the viewer" : "it") +
                " first. Nothing was written.");
  if (lock.state() == viewer::SettingsLock::State::kUntrusted) return Fail(NotUsed(lock.Problem()));
  if (!lock.Held()) return Fail(lock.Problem() + "; nothing was read or written");

  std::string url;
  if (add) {
    url = argv[3];
    if (url == "-") {
      const std::optional<std::string> typed = ReadAddress(argv[2]);
      if (!typed) return Fail("no address was given on standard input; nothing was written");
      url = *typed;
    } else if (inet::MaskUrlPassword(url) != url) {
      std::fprintf(stderr,
                   "rovovez-feeds: note: a password on the command line is visible to every local user; "
                   "give the address as - to type it or pass it on standard input\n");
    }
  }

  Common record;
  const std::optional<viewer::WindowRect> window = viewer::LoadSettings(record);
  if (add) {
    if (const auto refused = Add(record, QString::fromUtf8(argv[2]), QString::fromStdString(url), views))
      return Fail(*refused);
  } else {
    record.QuadView = std::string(argv[2]) == "on";
  }
  const viewer::SettingsSaveResult saved = viewer::SaveSettings(record, window.value_or(viewer::WindowRect{}));
  if (!saved) return Fail(saved.error.toStdString());
  return 0;
}
