#pragma once
// Writing the file a user named, by one rule for every writer:
// - A regular file that exists stays whole until its new version is complete: the new version is
//   written beside it under a temporary name and renamed over it by Commit, with the old file's
//   mode (and owner and group where the process may set them); the folder is flushed after the
//   rename so that the rename survives a power cut.
// - A new file, and anything that is not a regular file (a character or block device, a FIFO), is
//   written in place: a writer killed or failing leaves under the name what it wrote, and a
//   device's errors come as the writes meet them.
// - A symbolic link is followed to its target (the link stays a link).
// - A target the process may not open for writing is refused as a plain open refuses it.
// - Messages name the file the user gave, never the temporary one.
//
// Choices:
// - The temporary file is ".<name>.partial-<pid>-<n>" in the target's folder (a rename cannot cross
//   file systems): hidden, and ending in no data extension. A writer killed while it replaces a
//   file leaves its data there, and the old file under its name.
// - A folder that takes no new file refuses the replacement of a file in it ("Cannot create file"
//   with the system's reason), even when the file itself could be written: written in place, the
//   old file would be cut before the new one is complete.

#include "platform/vcl/Streams.h"

#include <functional>
#include <memory>
#include <string>

// The file a writer writes for FileName: a temporary file beside an existing regular file, or the
// file itself (see the header comment).
class TFileReplacement {
public:
  // Opens what is to be written. Raises EFCreateError "Cannot create file \"<FileName>\". <system
  // message>" when the target may not be opened for writing or its folder takes no temporary file.
  explicit TFileReplacement(const std::string& FileName);
  // Discard, then closes the handle.
  ~TFileReplacement();
  // Raises what the constructor would raise for a regular file or a new one, creating nothing: for
  // writers that write the file later and would lose what they collected by a refusal then.
  static void CheckWritable(const std::string& FileName);
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // The name given, and where a link points.
  const std::string& FileName() const { return FFileName; }
  const std::string& Target() const { return FTarget; }
  // The temporary file; empty when the target is written in place.
  const std::string& TempName() const { return FTempName; }
  bool Replacing() const { return !FTempName.empty(); }
  // Nothing was under the name: the file was created in place.
  bool NewFile() const { return FNewFile; }
  // A new handle of the file written (the caller closes it): readable and writable, but only
  // writable for a device or FIFO.
  int DuplicateHandle() const;
  // A stream over DuplicateHandle whose messages name FileName.
  std::unique_ptr<TFileStream> Stream() const;
  // A replacement takes the old file's mode, owner and group, is flushed to the disk and renamed
  // over the target, and the folder is flushed. Raises EWriteError "Cannot replace file
  // \"<FileName>\". <system message>" and removes the temporary file when that fails; the target
  // is then as it was. A file written in place is just closed.
  void Commit();
  // A replacement's temporary file is removed (nothing after Commit); a file written in place keeps
  // what was written.
  void Discard();

private:
  void OpenInPlace(int Flags);
  void CreateTemporary();

  std::string FFileName;
  std::string FTarget;
  std::string FTempName;
  bool FNewFile = false;
  bool FPending = false;  // a temporary file that Commit has not renamed
  int FHandle = -1;
};

// Writes FileName by the rule above: Write fills a stream over the file written, then Commit.
// Raises what Write or the file raises; an existing file is then as it was.
void ReplaceFile(const std::string& FileName, const std::function<void(TStream&)>& Write);
