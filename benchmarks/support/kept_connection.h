#pragma once
// The peers' plain way of fetching a picture again and again: one libcurl easy handle per feed, so
// that its TCP connection is kept between requests, and the whole body collected in memory.

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace bench {

class KeptConnection {
 public:
  explicit KeptConnection(const std::string& url) : curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
  }
  ~KeptConnection() { curl_easy_cleanup(curl_); }
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  // Fetches the body anew; false when the transfer failed.
  bool Fetch() {
    body_.clear();
    return curl_easy_perform(curl_) == CURLE_OK;
  }
  const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(body_.data()); }
  std::size_t Size() const { return body_.size(); }

 private:
  static std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
  }

  CURL* curl_;
  std::string body_;
};

}  // namespace bench
