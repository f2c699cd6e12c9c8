#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "Listing.h"
#include "RunConfig.h"

namespace riduru {

// A failure the run reports on standard error with exit status 1.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files of 2 GiB or more are refused before anything is allocated.
inline constexpr std::int64_t kMaxSourceSize = INT32_MAX;

// The whole source file. Throws RunError when it is missing, not a regular
// file, too large, or cannot be read in full.
std::vector<std::uint8_t> LoadSourceFile(const char* fileName);

// Runs the core's decoder of a disassembly or a hunt over the range and hands
// the finished listing to use.
void RunDecoder(const VEDURIZEDUDIVOZIVO::RunConfig& config, bool hunt,
                const std::function<void(const VEDURIZEDUDIVOZIVO::Listing&)>& use);

// Runs the core's decoder over the range and writes the listing to out.
// Returns false when the stream failed.
bool WriteDisassembly(const VEDURIZEDUDIVOZIVO::RunConfig& config, std::ostream& out);
bool WriteHunt(const VEDURIZEDUDIVOZIVO::RunConfig& config, std::ostream& out);

// The same listings as text.
std::string RunDisassembly(const VEDURIZEDUDIVOZIVO::RunConfig& config);
std::string RunHunt(const VEDURIZEDUDIVOZIVO::RunConfig& config);

struct Settings;

// A negative start offset is refused before the file is read.
void CheckStartOffset(const Settings& given);

// The run's configuration for the loaded bytes: a start offset beyond the
// file is refused, an end offset beyond it stops at its end. Throws RunError.
VEDURIZEDUDIVOZIVO::RunConfig MakeRunConfig(const Settings& given, std::span<const std::uint8_t> bytes);

// The program: parse, validate, load, run, deliver. Returns the exit status.
int RunProgram(int argc, const char* const* argv);

}  // namespace riduru
