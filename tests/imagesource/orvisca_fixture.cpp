/*
 * Prepares the process for the image-source tests and drives a source through COM for them. A
 * global test environment registers the library before the first test, which creation by CLSID
 * depends on, and deletes the scratch folder after the last. Tests then build a source in steps,
 * creating, initialising and registering it, and each fetch gathers the call's result, the status
 * after it and a copy of the bytes. Failed expectations in these helpers are recorded without
 * ending the test, so a caller must still check that it got a source.
 */
#include "tests/imagesource/orvisca_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

// POSIX leaves this declaration to the program. Handing it to posix_spawn gives regsvr the same
// environment as the tests.
extern char** environ;

namespace orvisca_test {
namespace {

// Registers the component, into the registry the test main gave the process, before any test runs.
class OrviscaEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // A failed set-up must fail the run, not merely skip every test.
        if (RunRegsvr(false) != 0) {
            std::fprintf(stderr, "regsvr could not register %s/libOrvisca.so\n", BinFolder().c_str());
            std::exit(EXIT_FAILURE);
        }
    }
    void TearDown() override
    {
        // If no test used the folder, this call creates it and it is removed at once. The error
        // code keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(ScratchFolder(), ignored);
    }
};

// Runs while globals are initialised, before the tests start. GoogleTest owns the environment from
// here on and deletes it.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new OrviscaEnvironment);

} // namespace

Fetch FetchOnce(IKRImgSource_HTTP* source)
{
    Variant picture;
    const HRESULT result = source->get_Image(&picture);
    // Braces evaluate from left to right, so the status is read after the image call. The bytes
    // are copied before the variant clears its array.
    return {result, Status(source), PictureBytes(picture)};
}

int OpenSocketsTo(std::uint16_t port)
{
    // The kernel's table gives each IPv4 socket's remote address and inode; our descriptors name
    // their sockets' inodes.
    std::set<std::string> inodes;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        const std::size_t colon = remote.find(':');
        // The port follows the colon in hexadecimal, so 1F90 means 8080.
        if (colon != std::string::npos && std::stoul(remote.substr(colon + 1), nullptr, 16) == port)
            inodes.insert("socket:[" + inode + "]");
    }
    // The table also lists sockets of other processes, so an inode counts when one of our
    // descriptors leads to it. The camera's end of a connection has the client's port as its
    // remote port and is not counted.
    int open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        // A descriptor may be closed between the listing and this read; the error then skips it.
        if (!error && inodes.count(target.string())) ++open;
    }
    return open;
}

std::string ScratchFolder()
{
    // The folder is made on the first call and shared by later ones. mkdtemp writes the real name
    // over the X characters, so pattern holds the path afterwards.
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvisca-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
        return pattern;
    }();
    return folder;
}

std::string BinFolder()
{
    // The test main points it at the build's bin/ unless the run names another folder.
    const char* folder = std::getenv("ROVOVEZ_BIN_DIR");
    return folder ? folder : std::string();
}

// Gives -1 when the tool cannot be started, cannot be waited for or ends by a signal, so 0 means
// that it ran and succeeded.
int RunRegsvr(bool unregister)
{
    const std::string tool = BinFolder() + "/regsvr";
    const std::string module = BinFolder() + "/libOrvisca.so";
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    if (unregister) argv.push_back(const_cast<char*>("-u"));
    argv.push_back(const_cast<char*>(module.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Ref<IKRImgSource_HTTP> CreateSource()
{
    Ref<IKRImgSource_HTTP> source;
    const HRESULT hr =
        CoCreateInstance(CLSID_KRImgSource_HTTP, nullptr, CLSCTX_INPROC_SERVER, IID_IKRImgSource_HTTP, source.out());
    EXPECT_EQ(hr, S_OK);
    return source;
}

Ref<IKRImgSource_HTTP> RegisteredSource(std::string_view url, HRESULT* result)
{
    Ref<IKRImgSource_HTTP> source = CreateSource();
    if (!source) return source;
    EXPECT_EQ(source->Initialise(), S_OK);
    Variant feed(url);
    // The result is not checked here, because some tests register URLs that must be refused.
    // Without a result pointer it is dropped.
    const HRESULT hr = source->RegisterFeed(&feed);
    if (result) *result = hr;
    return source;
}

LONG Status(IKRImgSource_HTTP* source)
{
    // The getter fills in the status even though it returns E_NOTIMPL. The -1 would show that it
    // wrote nothing.
    LONG status = -1;
    EXPECT_EQ(source->get_StatusCode(&status), E_NOTIMPL);
    return status;
}

std::string PictureBytes(const VARIANT& picture)
{
    // A call that yields no picture leaves this pointer null, which counts as no bytes and not as
    // a failure.
    if (!picture.parray) return {};
    EXPECT_EQ(picture.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(SafeArrayGetDim(picture.parray), 1u);
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(picture.parray, 1, &lower);
    SafeArrayGetUBound(picture.parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(picture.parray, &data))) return {};
    // The upper bound is inclusive: bounds 0 and 4 mean 5 bytes, and an empty array with upper
    // bound -1 gives 0.
    std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(upper - lower + 1));
    SafeArrayUnaccessData(picture.parray);
    return bytes;
}

} // namespace orvisca_test
