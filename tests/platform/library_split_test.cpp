// What the program's libraries and tools bring into a process: only what fetches links the HTTP
// client (libcurl, with its TLS, Kerberos and LDAP libraries), so the small tools start small.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The shared libraries the system loader brings in for the file, as ldd lists them.
std::string LoadedWith(const std::string& name) {
  const std::string command = "ldd '" + std::string(ROVOVEZ_BIN_DIR_PATH) + "/" + name + "' 2>&1";
  std::string listing;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listing += buffer;
    ::pclose(pipe);
  }
  return listing;
}

TEST(LibrarySplit, OnlyWhatFetchesLoadsTheHttpClient) {
  for (const char* name : {"jpegdecode", "regsvr", "rovovez-feeds", "libplatform.so", "libTessellor.so", "libippj20.so"}) {
    const std::string listing = LoadedWith(name);
    EXPECT_NE(listing.find("libc.so"), std::string::npos) << name << ":\n" << listing;
    EXPECT_EQ(listing.find("libcurl"), std::string::npos) << name << ":\n" << listing;
  }
  for (const char* name : {"libplatform_inet.so", "libOrvisca.so", "rovovez"}) {
    EXPECT_NE(LoadedWith(name).find("libcurl"), std::string::npos) << name;
  }
}

}  // namespace
