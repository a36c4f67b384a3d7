// SPDX-License-Identifier: MIT
// Files written whole or not at all.
//
// An AtomicFile writes to a temporary file in the folder of its destination (".NAME.PID.XXXXXX", so
// the rename stays on one file system) and renames it over the destination in Commit(), once every
// byte is written and synced. Until then, and for ever when a write or the commit fails, the
// destination keeps its old content (or stays absent): a full disk, a crash or a refused write never
// leaves a half-written file under the destination's name. A temporary that is not committed is
// removed when the AtomicFile is destroyed, and when the process ends by SIGINT, SIGTERM or SIGHUP
// (where those have no handler of the program's own); one left by a writer that was killed outright
// is removed by the next write of the same destination, once no process of its PID runs. A
// destination that is a symbolic link is written through: the file it leads to is replaced, the link
// stays.
//
// A destination that exists and is not a regular file (a device such as /dev/null or /dev/stdout, a
// FIFO, or a link to one) is never replaced: it is opened and written directly (a FIFO only when a
// reader has it open, else the open fails at once), and Commit() flushes and closes it.
//
//   orb::AtomicFile file(path);
//   if (!file.IsOpen()) ... file.Error() says why (e.g. "No such file or directory")
//   fwrite(..., file.Stream()) or file.Out() << ...
//   if (!file.Commit()) ... file.Error() says why (e.g. "No space left on device")
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace orb {

class AtomicFile {
  public:
    // Creates the temporary beside `path`, with the permissions the destination has, or a new file
    // would get (0666 less the umask).
    explicit AtomicFile(std::string path);
    // Removes the temporary unless Commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the temporary could not be created; Error() says why.
    bool IsOpen() const { return Stream_ != nullptr; }
    // The temporary as a stdio stream (binary), for writers that take a FILE*. Null unless open.
    std::FILE* Stream() const { return Stream_; }
    // The same stream for writers that take a std::ostream; a failed write sets its badbit.
    std::ostream& Out() { return Out_; }

    // Flushes, syncs and closes the temporary and renames it to the destination. False, with the
    // temporary removed and the destination untouched, when the file is not open, any write to it
    // failed, or the sync, close or rename failed.
    bool Commit();
    // Removes the temporary now, leaving the destination as it was. Safe to call more than once.
    void Discard();

    // Why the file could not be opened or committed (strerror text); empty while nothing failed.
    const std::string& Error() const { return Error_; }
    // The file replaced on commit (a symbolic link's target when the destination is one).
    const std::string& Path() const { return Path_; }
    // True when the destination is written directly (it is not a regular file).
    bool IsDirect() const { return Direct_; }

  private:
    // Passes an ostream's output straight to the stdio stream (which buffers), and remembers the
    // first failure's errno.
    class StreamBuffer : public std::streambuf {
      public:
        explicit StreamBuffer(AtomicFile& file) : File_(file) {}

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

      private:
        AtomicFile& File_;
    };

    void Fail(int error);
    // Opens a destination that is not a regular file for writing in place.
    void OpenDirect();

    std::string Path_, TempPath_, Error_;
    bool Direct_ = false;
    // Where the temporary's name is kept for the signal handler (see atomic_file.cpp); -1 when not.
    int SignalSlot_ = -1;
    std::FILE* Stream_ = nullptr;
    StreamBuffer Buffer_{*this};
    std::ostream Out_{&Buffer_};
};

}  // namespace orb
