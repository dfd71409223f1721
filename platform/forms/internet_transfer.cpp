#include "platform/forms/internet_transfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/forms/errors.h"
#include "platform/inet/internet.h"
#include "platform/inet/url.h"

namespace forms {
namespace {

constexpr const char* kUserAgent = "Rovovez";

struct Download {
  std::vector<std::uint8_t> body;
  std::string header;
  int errorNumber = 0;
  std::string errorText;
};

// Runs on the worker thread. The session's four time-outs together bound the whole exchange, so each
// gets a quarter of the request time-out; a stall of that long also ends it.
Download Fetch(const std::string& url, long timeoutMs) {
  Download result;
  const inet::UrlParts parts = inet::SplitUrl(url);
  if (parts.server.empty() || (parts.service != inet::Service::Http && parts.service != inet::Service::Https)) {
    result.errorNumber = kInetUrlMalformed;
    result.errorText = "The URL is malformed";
    return result;
  }
  const auto started = std::chrono::steady_clock::now();
  try {
    inet::InternetSession session(kUserAgent);
    const auto step = static_cast<std::uint32_t>(std::max(1L, timeoutMs / 4));
    for (auto option : {inet::SessionOption::ConnectTimeout, inet::SessionOption::SendTimeout,
                        inet::SessionOption::ReceiveTimeout, inet::SessionOption::DataReceiveTimeout}) {
      session.SetOption(option, step);
    }
    auto connection = session.GetHttpConnection(parts.server, parts.port, parts.userName, parts.password);
    unsigned flags = inet::Reload | inet::NoCacheWrite;
    if (parts.service == inet::Service::Https) flags |= inet::Secure;
    auto request = connection->OpenRequest("GET", parts.object, {{"*/*"}, "HTTP/1.1", flags});
    request->SendRequest();
    result.header = request->QueryHeaders();
    std::uint8_t chunk[65536];
    while (std::size_t n = request->Read(chunk, sizeof chunk)) {
      if (result.body.size() + n > InternetTransfer::kMaxBodySize) {
        result.errorNumber = kInetAnswerTooLarge;
        result.errorText = "The answer is larger than 16 MiB";
        return result;
      }
      result.body.insert(result.body.end(), chunk, chunk + n);
    }
  } catch (const inet::InternetException& error) {
    const bool late = std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(timeoutMs / 4);
    const bool timedOut = late && error.stage() != inet::Stage::Open;
    result.errorNumber = timedOut ? kInetTimedOut : kInetCannotConnect;
    result.errorText = std::string(timedOut ? "Request timed out: " : "Unable to connect to remote host: ") +
                       inet::MaskUrlPassword(error.what());
  } catch (const std::bad_alloc&) {
    result.errorNumber = kOutOfMemory;
    result.errorText = "Out of memory for the answer";
  }
  return result;
}

}  // namespace

InternetTransfer::InternetTransfer(Container&, const QString& name) : name_(name) {}

InternetTransfer::~InternetTransfer() = default;

void InternetTransfer::SetRequestTimeout(Long seconds) {
  if (seconds <= 0) RaiseInvalidPropertyValue();
  requestTimeout_ = seconds;
}

std::vector<std::uint8_t> InternetTransfer::OpenURL(const std::string& url) {
  // The nested loop below can run handlers that call OpenURL again on this object; such a call is
  // refused here.
  if (busy_) throw RuntimeError(kInetStillExecuting, "Still executing last request");
  busy_ = true;
  Download download;
  {
    QEventLoop loop;
    std::atomic<bool> finished = false;
    const long timeoutMs = static_cast<long>(requestTimeout_) * 1000;
    std::thread worker([&] {
      download = Fetch(url, timeoutMs);
      finished = true;
      // Queued, so the quit runs in the loop's own thread. If the worker finishes between the test
      // of finished and exec, the event waits and ends the loop once it starts.
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The loop only ends once the worker has finished, so the worker's references stay valid.
    while (!finished) loop.exec();
    worker.join();
  }
  busy_ = false;
  if (download.errorNumber != 0) throw RuntimeError(download.errorNumber, download.errorText);
  // Reached only on success, so after a failed request header_ still holds the previous answer's
  // headers.
  header_ = std::move(download.header);
  return std::move(download.body);
}

}  // namespace forms
