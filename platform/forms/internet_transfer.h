#pragma once
// The Internet Transfer control: an invisible control that downloads one URL at a time, synchronously.
// OpenURL returns the whole body of the answer, whatever its status (a 404 or 401 is a completed
// download); GetHeader then gives that answer's status line and header lines, each ended by CR LF.
// The user name and password come from the URL's user information.
//
// While a download runs, OpenURL runs a nested event loop, as a modal dialog does: the windows keep
// painting and the timers keep ticking. The transfer itself runs on a worker thread.
//
// A download that cannot be made raises a run-time error: the server cannot be reached, the URL is not
// an http or https URL with a server, the request time-out passed, or the body is larger than 16 MiB
// (kInetAnswerTooLarge; running out of memory for a smaller one is error 7).
// A server that sends nothing for a quarter of the request time-out is given up as timed out too.

#include "platform/forms/vb.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace forms {

class Container;

// Error numbers of the transfer control.
enum InternetTransferError : int {
  kInetUrlMalformed = 35752,     // "The URL is malformed"
  kInetCannotConnect = 35754,    // "Unable to connect to remote host"
  kInetTimedOut = 35761,         // "Request timed out"
  kInetStillExecuting = 35764,   // "Still executing last request"
  kInetAnswerTooLarge = 35765,   // "The answer is larger than the control accepts"
};

class InternetTransfer : public QObject {
 public:
  InternetTransfer(Container& parent, const QString& name);
  ~InternetTransfer() override;

  const QString& Name() const { return name_; }
  // Seconds a download may take from the first connect to the last byte; 60 by default. 0 or less is 380.
  Long RequestTimeout() const { return requestTimeout_; }
  void SetRequestTimeout(Long seconds);

  std::vector<std::uint8_t> OpenURL(const std::string& url);
  // The headers of the last completed download; empty before the first.
  const std::string& GetHeader() const { return header_; }

  static constexpr std::size_t kMaxBodySize = 16u << 20;

 private:
  QString name_;
  Long requestTimeout_ = 60;
  std::string header_;
  bool busy_ = false;
};

}  // namespace forms
