#pragma once

#include <stdexcept>
#include <string>

namespace riduru {

// A failure the run reports on standard error with exit status 1.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file name as messages show it.
inline std::string Quoted(const char* name)
{
    return std::string("'") + (name != nullptr ? name : "") + "'";
}

}  // namespace riduru
