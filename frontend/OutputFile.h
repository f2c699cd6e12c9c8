#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "output/OutputBuffer.h"

namespace riduru {

// Where the listing goes, written so that nothing of the user's is lost:
// - standard output, or a path that names an open standard stream
//   (/dev/stdout, /dev/fd/N, the file standard output is redirected to):
//   written to that stream as it is open, nothing truncated or renamed;
// - a new name, or a regular file of the user's own with no other link:
//   written to a temporary file beside it, with the final mode and group,
//   and renamed into place only when complete, so that a failed or stopped
//   run leaves the previous file as it was;
// - any other file the user may write (another user's, one with several
//   links, one in a folder the user cannot write), a link, a device or a
//   pipe: opened by the kernel and written in place, as the shell's > does,
//   so that owner, links and the kernel's protections of links are kept.
// Every check that can fail is made when the file is opened, before the
// listing is made: a file the user could not write with > is refused.
class OutputFile : public VEDURIZEDUDIVOZIVO::OutputSink {
public:
    // fileName null: standard output. Throws RunError when the file cannot
    // be written.
    explicit OutputFile(const char* fileName);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes) override;

    // Everything is written: the temporary file takes its place. Without
    // Commit, the destructor removes the temporary file, or the file this
    // run created in place.
    void Commit();

    // A run stopped by a signal whose default action ends the process
    // removes its temporary file and then ends by that signal; a signal the
    // caller ignores stays ignored. A file-size limit becomes an ordinary
    // write error. Call once, before any output file is opened.
    static void InstallSignalHandlers();

private:
    std::string Name() const;
    [[noreturn]] void Failed(const char* what, int error) const;
    void OpenInPlace(int flags);
    bool MakeTemporary(mode_t mode, const struct stat* existing);
    void Forget(bool remove);
    void TruncateOnce();

    const char* fileName;
    int fd = -1;
    bool ownsFd = false;
    bool truncatePending = false;  // written in place: emptied when the listing starts
    int directory = -1;            // the folder of the file, for the temporary file and the rename
    std::string finalName;         // the file's name in directory
    std::string removable;         // in directory: the temporary file, or a file this run created; until done
    bool renames = false;          // removable is a temporary file that takes finalName's place
};

}  // namespace riduru
