#pragma once
// One program at a time on a settings file: the viewer holds its settings for as long as it runs
// (it writes them again when it closes, so a second viewer or a tool writing meanwhile would lose
// the other's changes), and the command-line tools hold them while they change them.
//
// The lock is an advisory lock (flock) on "<settings file>.lock" beside the file, which the kernel
// releases when the holder ends, however it ends. The lock file names its holder and process id
// for the message of the program that finds it taken.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "viewer/state/settings_file.h"

namespace viewer {

class SettingsLock {
 public:
  enum class State {
    kHeld,       // this process holds the settings
    kUntrusted,  // the settings, their folder or the lock file failed the trust check: not used
    kInUse,      // another program holds them
    kFailed,     // the lock could not be taken for another reason (Problem() says which)
  };

  // Checks the settings (WhyUnusableSettings, which narrows the folder to 0700 when wider) and
  // takes their lock for the program `holder` ("rovovez", "rovovez-feeds") without waiting.
  explicit SettingsLock(const std::string& holder, const std::filesystem::path& file = SettingsFilePath());
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  State state() const { return state_; }
  bool Held() const { return state_ == State::kHeld; }
  // Why the settings are not held, naming the path, for the user ("the file ... belongs to another
  // user (uid 1001)", "the settings ... are in use by rovovez (process 812)"); "" when held.
  const std::string& Problem() const { return problem_; }
  // With kInUse: the program that holds them and its process id, as its lock file says ("" and 0
  // when it has not written them yet).
  const std::string& Holder() const { return holder_; }
  pid_t HolderProcess() const { return holderProcess_; }

 private:
  void ReadHolder();

  int fd_ = -1;
  State state_ = State::kFailed;
  std::string problem_;
  std::string holder_;
  pid_t holderProcess_ = 0;
};

}  // namespace viewer
