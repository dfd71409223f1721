// An environment variable set (or removed) for as long as the object lives, then put back as it
// was, so that a test which needs another program folder, registry file or home leaves the
// process's environment as the test main made it for the tests after it.
//
//   rovovez::test::ScopedEnv folder("ROVOVEZ_BIN_DIR", "/opt/rovovez/bin/");
//   rovovez::test::ScopedEnv none("ROVOVEZ_BIN_DIR", nullptr);  // removed until the scope ends
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace rovovez::test {

class ScopedEnv {
public:
    // A null value removes the variable; an empty one sets it to "".
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = ::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace rovovez::test
