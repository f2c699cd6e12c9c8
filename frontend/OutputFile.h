#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "listing/OutputBuffer.h"

namespace riduru {

// Where the listing goes, written so that nothing of the user's is lost:
// - standard output, or a path that names an open standard stream
//   (/dev/stdout, /dev/fd/N, the file standard output is redirected to):
//   written to that stream as it is open, nothing truncated or renamed;
// - a regular file, or a path that does not exist yet: written to a
//   temporary file beside it and renamed into place only when complete, so
//   that a failed or interrupted run leaves the previous file as it was;
// - a link, a device or a pipe: opened by the kernel and written in place, as
//   the shell's > does, so that the kernel's protections of links apply.
class OutputFile : public VEDURIZEDUDIVOZIVO::OutputSink {
public:
    // fileName null: standard output. Throws RunError when the file cannot
    // be opened or created.
    explicit OutputFile(const char* fileName);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes) override;

    // Everything is written: the temporary file takes its place. Without
    // Commit, the destructor removes the temporary file.
    void Commit();

    // A run stopped by SIGINT, SIGTERM or SIGHUP removes its temporary file
    // and ends with the signal's conventional status; a file-size limit
    // becomes an ordinary write error. Call once, before any output file is
    // opened.
    static void InstallSignalHandlers();

private:
    std::string Name() const;
    [[noreturn]] void Failed(const char* what, int error) const;

    const char* fileName;
    int fd = -1;
    bool ownsFd = false;
    std::string temporary;  // the temporary file, until renamed
    mode_t finalMode = 0;
};

}  // namespace riduru
