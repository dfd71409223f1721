// rovovez-feeds: points the viewer's views at cameras by editing its settings file, the file the
// viewer reads at start-up ($XDG_CONFIG_HOME/rovovez/Rovovez.set). Run it while the viewer is not
// running: the viewer writes the file again when it closes.
//
//   rovovez-feeds list                    the master feeds and each view's list
//   rovovez-feeds add NAME URL [VIEW...]  adds the feed (or replaces the address of the feed of that
//                                         name) and appends it to the lists of the views named
//                                         (1 to 4; view 1 when none is named)
//   rovovez-feeds quad on|off             the four-pane layout at the next start
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewer/state/common.h"
#include "viewer/state/settings_file.h"

namespace {

using viewer::Common;
using viewer::FeedEntry;

int Usage() {
  std::fprintf(stderr,
               "usage: rovovez-feeds list\n"
               "       rovovez-feeds add NAME URL [VIEW...]   (views 1 to 4; 1 when none is named)\n"
               "       rovovez-feeds quad on|off\n");
  return 2;
}

void List(const Common& record) {
  std::printf("settings file: %s\n", viewer::SettingsFilePath().c_str());
  std::printf("feeds:\n");
  for (int i = 1; i <= record.FeedCount; ++i) {
    const FeedEntry& feed = record.Feeds[static_cast<std::size_t>(i)];
    std::printf("  %s  %s\n", qUtf8Printable(feed.Name), qUtf8Printable(feed.URL));
  }
  for (int v = 1; v <= viewer::kViewCount; ++v) {
    std::printf("view %d:", v);
    for (int p = 1; p <= record.ViewFeedCount[v]; ++p) std::printf(" \"%s\"", qUtf8Printable(record.ViewFeeds(v, p).Name));
    std::printf("\n");
  }
  std::printf("quad view: %s\n", record.QuadView ? "on" : "off");
}

// Feeds are matched by name without regard to case; a known name keeps its place and takes the
// new address, in the master list and in every view that shows it.
bool Add(Common& record, const QString& name, const QString& url, const std::vector<int>& views) {
  for (const QString& text : {name, url}) {
    if (!viewer::FitsSettingsRecord(text)) {
      std::fprintf(stderr, "rovovez-feeds: %s\n", qUtf8Printable(viewer::TextTooLongMessage(QStringLiteral("The text"), text)));
      return false;
    }
  }
  const FeedEntry entry{name, url, 0};
  int found = 0;
  for (int i = 1; i <= record.FeedCount; ++i) {
    if (record.Feeds[static_cast<std::size_t>(i)].Name.toLower() == name.toLower()) found = i;
  }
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
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  Common record;
  const std::optional<viewer::WindowRect> window = viewer::LoadSettings(record);
  if (command == "list" && argc == 2) {
    List(record);
    return 0;
  }
  if (command == "add" && argc >= 4) {
    std::vector<int> views;
    for (int i = 4; i < argc; ++i) {
      const int view = std::atoi(argv[i]);
      if (view < 1 || view > viewer::kViewCount) return Usage();
      views.push_back(view);
    }
    if (views.empty()) views.push_back(1);
    if (!Add(record, QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), views)) return 1;
  } else if (command == "quad" && argc == 3 && (std::string(argv[2]) == "on" || std::string(argv[2]) == "off")) {
    record.QuadView = std::string(argv[2]) == "on";
  } else {
    return Usage();
  }
  const viewer::SettingsSaveResult saved = viewer::SaveSettings(record, window.value_or(viewer::WindowRect{}));
  if (!saved) {
    std::fprintf(stderr, "rovovez-feeds: %s\n", qUtf8Printable(saved.error));
    return 1;
  }
  return 0;
}
