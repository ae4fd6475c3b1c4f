#pragma once
// Appending to a file a user keeps: the append half of the rule stated in FileReplacement.h. An
// appender opens the file its name names, locks it, lets the format find where its last whole
// record ends (refusing damage there), cuts the file back to that point and writes behind it.
//
// Choices:
// - The lock is an exclusive flock on the file, held from finding the append point to the end of
//   the session's writes (until the TFileAppend goes). An appender of another process waits for
//   it, as a recorder expects: a record of a live writer is never taken for a killed writer's and
//   cut. Within one process a second appender to the file is refused at once ("Cannot append to
//   \"<FileName>\": another writer of this program is appending to it"): waiting there could
//   never end when one thread holds both writers.
// - A name that names another file once the lock is held (the file was replaced or removed
//   meanwhile) is opened again, so the append point is always that of the file written.
// - A name with no file under it is made a new file, empty, and locked as any other: two
//   appenders that start on a new name append one after the other. Written in place, as a new
//   file is (FileReplacement.h): a kill keeps the values that reached it. Discard removes it again
//   while it is still empty, Commit flushes it and its folder.
// - Anything that is not a regular file (a device, a FIFO) is neither locked nor read nor cut: it
//   is written where it stands.

#include "platform/vcl/Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What a name stands for when a writer opens it.
enum TFileKind { fkNone, fkRegular, fkPipe, fkOther };

// The kind of file FileName names, through links: fkNone when nothing (or nothing that can be
// looked at) is there, fkPipe for a FIFO, fkOther for a device, a socket or a folder.
TFileKind FileKindOf(const std::string& FileName);

// Where appended bytes go in a regular file, as the format's scan finds it: the file is cut back
// to End; when PatchAt is not negative, the bytes Patch are then written there (a last record cut
// short counting the samples it holds).
struct TAppendEnd {
  int64_t End = 0;
  int64_t PatchAt = -1;
  std::string Patch;
};

// An existing file opened, and locked, to append to it.
class TFileAppend {
public:
  // Opens the file FileName names for reading and writing, making it when there is none, and, when
  // it is a regular file, takes its lock (waiting for an appender of another process). Raises
  // EFOpenError "Cannot open file \"<FileName>\". <system message>" when it cannot be opened,
  // EFCreateError "Cannot create file \"<FileName>\". <system message>" when it cannot be made,
  // and the refusal of a second appender in this process (see the header comment).
  static std::unique_ptr<TFileAppend> Open(const std::string& FileName);
  // Releases the lock and closes the handle.
  ~TFileAppend();
  TFileAppend(const TFileAppend&) = delete;
  TFileAppend& operator=(const TFileAppend&) = delete;

  const std::string& FileName() const { return FFileName; }
  bool Regular() const { return FRegular; }
  // No file was under the name: this appender made it.
  bool NewFile() const { return FNewFile; }
  // A regular file: runs Find on the file as it is now (the lock held), cuts it back to what Find
  // answers, writes its patch and answers the end; what Find raises (damage) leaves the file as it
  // was. Anything else is not read: answers -1. The handle then stands at the end either way.
  int64_t Prepare(const std::function<TAppendEnd()>& Find);
  // A stream over a new handle of the file (sharing the lock and the position), whose messages
  // name FileName.
  std::unique_ptr<TFileStream> Stream() const;
  // The session's writes are done: a new file is flushed, and its folder. Raises EWriteError
  // "Cannot write file \"<FileName>\". <system message>" when the flush fails.
  void Commit();
  // The session wrote nothing: a new file that is still empty and still under the name goes.
  void Discard();

private:
  TFileAppend(const std::string& FileName, int Handle, bool NewFile, bool Regular, uint64_t Device, uint64_t Inode);

  std::string FFileName;
  int FHandle = -1;
  bool FRegular = false;
  bool FNewFile = false;
  uint64_t FDevice = 0;
  uint64_t FInode = 0;
};
