#pragma once
// Writing a file anew without ever leaving it half-written: the new contents go to a temporary file
// beside the target, which is renamed over the target once it is complete. Until then the target
// is untouched, so a failure or a kill leaves either the old file or the new one whole.
//
// Choices:
// - The temporary file is "<stem>.partial-<pid>-<n><extension>" in the target's folder (a rename
//   cannot cross file systems), so a writer that picks its format by the extension still does.
// - A target that is a symbolic link is replaced where the link points; the link stays.
// - Commit flushes the new file to the disk before the rename, and the new file takes the old
//   one's permissions.
// - A process killed before Commit leaves its temporary file behind; every failure it sees
//   removes it.

#include "platform/vcl/Streams.h"

#include <functional>
#include <string>

// A new file for Target, written under a temporary name and renamed over Target by Commit.
class TFileReplacement {
public:
  // Creates the empty temporary file. Raises EFCreateError "Cannot create file \"<Target>\". <system
  // message>" when the target's folder takes no new file.
  explicit TFileReplacement(const std::string& Target);
  // Removes the temporary file unless Commit has renamed it.
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  const std::string& Target() const { return FTarget; }
  const std::string& TempName() const { return FTempName; }
  // Flushes the temporary file to the disk and renames it over the target. Raises EWriteError
  // "Cannot replace file \"<Target>\". <system message>" and removes the temporary file when that
  // fails; the target is then as it was.
  void Commit();
  // Removes the temporary file now (nothing after Commit).
  void Discard();

private:
  std::string FTarget;
  std::string FTempName;
  bool FPending = false;
};

// Writes Target anew: Write fills a stream over the temporary file, then Commit. Raises what Write
// or the file raises; Target is then as it was and the temporary file is gone.
void ReplaceFile(const std::string& Target, const std::function<void(TStream&)>& Write);
