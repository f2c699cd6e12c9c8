#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "api/ListingRun.h"
#include "isa/RunConfig.h"

namespace riduru_test {

// Text with tabs, line feeds and other control bytes made visible, for
// failure messages: "\t" shows as "→", a line feed as "↵".
std::string Visible(std::string_view text);

// One listed line as a decoder added it.
struct Line {
    std::int32_t offset = 0;
    std::string mnemonic;
    std::string operands;
    std::string comment;
    bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Line& line);

// The result of a run in process: the lines as added, the listing text, and
// the label each labelled line carries (by offset).
struct Decoded {
    std::vector<Line> lines;
    std::string text;
    std::map<std::int32_t, std::string> labels;
};

// Runs a whole listing of config in process, exactly as the run driver
// would, and collects what it wrote.
Decoded Run(const VEDURIZEDUDIVOZIVO::RunConfig& config,
            VEDURIZEDUDIVOZIVO::RunKind kind = VEDURIZEDUDIVOZIVO::RunKind::Disassemble,
            VEDURIZEDUDIVOZIVO::ListingFormat format = VEDURIZEDUDIVOZIVO::ListingFormat::Text);

// Runs the decoder of coreId over bytes (disassembly, or hunt when hunt is
// true) with the given offsets and base, exactly as the run driver would.
Decoded Decode(std::int32_t coreId, const std::vector<std::uint8_t>& bytes, std::int32_t startOffset = 0,
               std::int32_t endOffset = 0, std::uint32_t baseAddress = 0, bool hunt = false,
               bool offsetInComment = true);

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values);

// Big-endian bytes of 32-bit words.
std::vector<std::uint8_t> Words32(std::initializer_list<std::uint32_t> words);

// The real riduru binary, run with arguments in a working directory.
struct Outcome {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};
Outcome RunRiduru(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                  const std::string& stdoutPath = {});

// A fresh empty directory under the system's temporary directory.
std::filesystem::path MakeTempDir();

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

std::string ReadFile(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Compares text with a golden file under tests/e2e/golden. With the variable
// RIDURU_REGENERATE=1 in the environment the golden file is rewritten instead.
void ExpectGolden(const std::string& name, const std::string& text);

}  // namespace riduru_test
