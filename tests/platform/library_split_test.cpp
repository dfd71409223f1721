// What the program's libraries and tools bring into a process: only what fetches links the HTTP
// client (libcurl, with its TLS, Kerberos and LDAP libraries), so the small tools start small; the
// JPEG primitives need nothing but the C library.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What a shell command prints.
std::string Output(const std::string& command) {
  std::string listing;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listing += buffer;
    ::pclose(pipe);
  }
  return listing;
}

// The shared libraries the system loader brings in for the file, as ldd lists them.
std::string LoadedWith(const std::string& name) {
  return Output("ldd '" + std::string(ROVOVEZ_BIN_DIR_PATH) + "/" + name + "' 2>&1");
}

// The libraries that the file itself names as needed (its DT_NEEDED entries), as readelf shows them.
std::string NeededBy(const std::string& name) {
  return Output("readelf -d '" + std::string(ROVOVEZ_BIN_DIR_PATH) + "/" + name + "' 2>&1 | grep NEEDED");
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

// The decoder loads the primitives with every symbol bound at once; were the C++ runtime among their
// needs, each load would bind all of that runtime's lazily bound functions too.
TEST(LibrarySplit, ThePrimitivesNeedOnlyTheCLibrary) {
  for (const char* name : {"libippcore.so", "libippi20.so", "libippj20.so", "libipps20.so"}) {
    const std::string needed = NeededBy(name);
    EXPECT_NE(needed.find("[libc.so.6]"), std::string::npos) << name << ":\n" << needed;
    for (const char* runtime : {"libstdc++", "libgcc_s", "libm."})
      EXPECT_EQ(needed.find(runtime), std::string::npos) << name << ":\n" << needed;
  }
}

}  // namespace
