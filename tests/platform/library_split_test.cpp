// What the program's libraries and tools bring into a process: only what fetches links the HTTP
// client (libcurl, with its TLS, Kerberos and LDAP libraries), so the small tools start small; the
// JPEG primitives take nothing from the C++ runtime.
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

// The symbols that the file takes from other libraries, with their versions, as readelf shows them.
std::string ImportedBy(const std::string& name) {
  return Output("readelf --dyn-syms -W '" + std::string(ROVOVEZ_BIN_DIR_PATH) + "/" + name + "' 2>&1 | grep ' UND '");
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
// needs, each load would bind all of that runtime's lazily bound functions too. (A sanitizer's runtime
// brings the C++ runtime along in those builds; what the primitives themselves take from it is nothing.)
TEST(LibrarySplit, ThePrimitivesTakeNothingFromTheCxxRuntime) {
  for (const char* name : {"libippcore.so", "libippi20.so", "libippj20.so", "libipps20.so"}) {
    const std::string imported = ImportedBy(name);
    EXPECT_NE(imported.find("@GLIBC_"), std::string::npos) << name << ":\n" << imported;
    for (const char* runtime : {"@GLIBCXX_", "@CXXABI_", "@GCC_"})
      EXPECT_EQ(imported.find(runtime), std::string::npos) << name << ":\n" << imported;
  }
}

}  // namespace
