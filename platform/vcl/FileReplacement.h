#pragma once
// Writing a file a user keeps: the one rule of the library's writers (signal files, settings,
// templates, lists, vectors, FFT wisdom), and the one case where an old version is cut before its
// new one is whole (a growing version written in place, below).
// - A regular file that exists stays whole until its new version is complete: the new version is
//   written beside it under a temporary name and renamed over it by Commit, with the old file's
//   mode (and owner and group where the process may set them), flushed to the disk before the
//   rename, and the folder flushed after it, so that the rename survives a power cut. A file that
//   went meanwhile is made anew with the mode a new file gets (0666 less the umask).
// - A version that received nothing (no value reached it) never replaces a file and never stays
//   as a new file: Discard drops it, and the old file, or no file, stays under the name (a file
//   written in place by a growing version, below, was cut when it opened).
// - A version that failed part way never replaces the old file either: Keep leaves it beside the
//   file under its temporary name, flushed, and the writer's message names that file, so the
//   values it acknowledged are kept. A rename that Commit could not make keeps the new version
//   the same way, and its message names where it is. No path of Commit, Keep or Discard removes a
//   version that holds acknowledged values.
// - At Commit the name must still name the file the writer found when it began (TFoundFile, for a
//   writer that opens the file later): a replacement is not renamed over a file that changed or
//   appeared since (another writer's values), and a file written in place whose name another
//   writer's version took, or that lost its name, is copied beside the name; either version is
//   kept under its temporary name and the message says where, as for a refused rename.
// - Written in place, as a plain open writes: a new file (whose values stay under the name
//   whatever stops the writer), anything that is not a regular file (a character or block device,
//   a FIFO: their errors come as the writes meet them, and what reached them stays), and a file a
//   rename cannot replace, decided when the file opens: a file with several names (hard links,
//   which all keep seeing the one file), a mount point, and another user's file in a folder with
//   the sticky bit. A version held whole (vkWhole) writes such a file over its old contents and
//   cuts it to the new length only when all of it is written; a failed write puts the old contents
//   back, so the file is then as it was (one the process may write but not read is left as the
//   failed write left it). A growing version (vkGrowing: a recorder) cuts such a file
//   when it opens, as a plain open does: the one case where an old version does not outlive its
//   writer. A regular file written in place is flushed by Commit, a new one with its folder.
// - An append (FileAppend.h) adds behind the last whole record of the file as it is then, and never
//   behind damage. It holds an exclusive lock on the file from finding that point to the end of
//   its writes: an appender of another process waits for it (one of the same process is refused),
//   so a live writer's record is never taken for a stopped writer's. Damage the file's own reader
//   finds, at its end or in its middle (a record or line it refuses, a last line without its line
//   break), is refused ("Cannot append to a damaged file: " + what the reader finds) and the file
//   left as it is. All an append cuts is what a stopped writer leaves: the part of a last record
//   that holds no whole sample (the record then counts the samples it holds), a tail shorter than
//   a record header, and blank lines behind the last record of a text file. A name with no file
//   under it is written as a new file; a device or a FIFO is written where it stands, neither read
//   nor locked.
// - A symbolic link is followed to its target (the link stays a link).
// - A target the process may not open for writing is refused as a plain open refuses it.
// - Messages name the file the user gave; a temporary file is named only where it holds a version.
//
// Choices:
// - The temporary file is ".<name>.partial-<pid>-<n>" in the target's folder (a rename cannot cross
//   file systems): hidden, and ending in no data extension. A writer killed while it replaces a
//   file leaves its data there, and the old file under its name; readers that take the format
//   from the extension take it from <name> (TemporaryFileOf answers it).
// - A version held whole before it is written (vkWhole: ReplaceFile) is made in memory first, and
//   goes through a temporary file also when the file is new, so a failure or a kill leaves no file
//   cut short under the name.
// - "Changed" is seen by the file's identity, size and time of last modification: a writer that
//   rewrites the same bytes within one tick of the clock is not told apart. A replacement replaces
//   the file as it found it, also one another writer was still writing then.
// - A folder that takes no new file refuses the replacement of a file in it ("Cannot create file"
//   with the system's reason), even when the file itself could be written: written in place, the
//   old file would be cut before the new one is complete.

#include "platform/vcl/Streams.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// How the new version arrives: growing block by block while it is written (a recorder: a new file
// is written in place, so a kill keeps its values), or held whole first (a new file, too, goes
// through a temporary file).
enum TVersionKind { vkGrowing, vkWhole };

// The regular file a name named when a writer began (Exists false: none): Commit replaces only
// that file, unchanged.
struct TFoundFile {
  bool Exists = false;
  struct stat Stat {};
};

// The file a writer writes for FileName: a temporary file beside an existing regular file, or the
// file itself (see the header comment).
class TFileReplacement {
public:
  // Opens what is to be written. Raises EFCreateError "Cannot create file \"<FileName>\". <system
  // message>" when the target may not be opened for writing or its folder takes no temporary file.
  // Found: what the name named when the writer began, for a writer that opens the file later
  // (TFileReplacement::Look then); by default what it names now.
  explicit TFileReplacement(const std::string& FileName, TVersionKind Kind = vkGrowing,
                            const TFoundFile* Found = nullptr);
  // What FileName (a link followed) names now.
  static TFoundFile Look(const std::string& FileName);
  // Closes the handle; a temporary file neither committed nor kept is removed (callers that
  // wrote acknowledged values Commit or Keep first).
  ~TFileReplacement();
  // Raises what the constructor would raise, creating nothing: for writers that write the file
  // later and would lose what they collected by a refusal then.
  static void CheckWritable(const std::string& FileName);
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // The name given, and where a link points.
  const std::string& FileName() const { return FFileName; }
  const std::string& Target() const { return FTarget; }
  // The temporary file; empty when the target is written in place.
  const std::string& TempName() const { return FTempName; }
  bool Replacing() const { return !FTempName.empty(); }
  // Nothing was under the name.
  bool NewFile() const { return FNewFile; }
  // A new handle of the file written (the caller closes it): readable and writable, but only
  // writable for a device or FIFO.
  int DuplicateHandle() const;
  // A stream over DuplicateHandle whose messages name FileName.
  std::unique_ptr<TFileStream> Stream() const;
  // A temporary file takes the old file's mode, owner and group, is flushed to the disk and renamed
  // over the target, and the folder is flushed; a regular file written in place is flushed (a new
  // one with its folder). Raises EWriteError "Cannot replace file \"<FileName>\". <reason>; the new
  // version is kept in \"<TempName>\"" when the flush or the rename of a temporary file fails or is
  // not made (the target is as it was; the reason is the system's, "It changed while the new
  // version was written" or "Another file took its name while the new version was written"),
  // "Cannot write file \"<FileName>\". It was replaced or removed while it was written; the new
  // version is kept in \"<file>\"" for a file written in place, and "Cannot write file
  // \"<FileName>\". <system message>" when the flush of a file written in place fails.
  void Commit();
  // A version that failed part way: the temporary file is flushed and left where it is, with the
  // old file's mode (a new file's when it went); the target stays as it was. Answers where the
  // version is (the file itself when written in place, which is just closed).
  std::string Keep();
  // A version that received nothing: a temporary file is removed, and so is a new file this
  // object created in place (still the same file); the target stays as it was.
  void Discard();
  // The version held whole (vkWhole), written into what is written: a temporary file, a new file,
  // a device or a FIFO from where it stands; an existing file written in place from its start, cut
  // to the new length only once all of it is written, its old contents put back when a write fails.
  // Raises EWriteError "Cannot write file \"<FileName>\". <system message>" (with "; putting its old
  // contents back failed too: <system message>" when they could not be put back).
  void WriteWhole(const uint8_t* Data, int64_t Size);

private:
  void OpenInPlace(int Flags);
  std::string KeepElsewhere();
  void CreateTemporary(int Mode);
  void Close();

  std::string FFileName;
  std::string FTarget;
  std::string FTempName;
  bool FNewFile = false;
  TFoundFile FFound;  // what the name named when the writer began
  bool FPending = false;  // a temporary file that Commit has not renamed
  int FHandle = -1;
};

// Writes FileName by the rule above as a version held whole (vkWhole): Write fills a stream in
// memory, which then goes to the file written, then Commit. Raises what Write or the file raises;
// a regular file is then as it was (one written in place has its old contents put back), and no
// new file is left; a device or FIFO keeps what reached it.
void ReplaceFile(const std::string& FileName, const std::function<void(TStream&)>& Write);

// Flushes to the disk the folder that holds FileName's entry; a file system that refuses to flush a
// folder is no failure (the entry is made by then).
void FlushFolderOf(const std::string& FileName);

// The name a temporary file ".<name>.partial-<pid>-<n>" stands for ("<folder>/<name>"); FileName
// itself when it is no such name. Lets readers take the format of a left-over version.
std::string TemporaryFileOf(const std::string& FileName);
