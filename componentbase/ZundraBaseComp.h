#pragma once
// Unit ZundraBaseComp: the base of every signal, spectrum and analysis component. It adds to
// TComponent a self-describing component stream, template mode, assignment through that stream and
// the look-up data of editor windows.
//
// Component stream (also the layout of component and template ".cfg" files):
//   Int32 N, little-endian    length of the class name
//   N bytes                   the class name, no terminator
//   the rest                  the component stream of ComponentStream.h ("TPF0"), root name empty
//
// Choices:
// - A class-name header cut short (fewer than 4 bytes of length, or fewer name bytes than the length
//   asks for) is a damaged stream: EReadError "Stream read error".
// - Template operations lower BlockAssign on every path, also when the plain operation raises, so
//   a failed template load never leaves the component in template mode.
// - Name is put back on every path: no operation here changes a component's Name, also on failure.
// - ResetPublishedDefaults gives a variant property declared without default no new value, as it
//   does for the ordinal kinds.
// - A load is all or nothing: LoadFromStream, LoadFromFile, their template forms and Assign leave the
//   component as it was when they raise (a damaged or truncated stream, another class). The outermost
//   load keeps the component's own stream first and, on failure, resets the component and reads that
//   stream back before the exception passes on. An override of LoadFromStream that reads more than
//   the base does runs its whole body through AllOrNothing.
// - LoadFromFile does nothing only when no file or folder of that name exists; a folder or a file
//   that cannot be read raises the platform's EFOpenError like any unreadable path.

#include "platform/vcl/Classes.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The component base: stream, templates, assignment and editor look-up as the unit comment says.
//
// Published: TComponent's only, Name (not stored) and Tag (0, not stored while 0).
class TZundraComponent : public TComponent {
  ZUNDRA_CLASS(TZundraComponent, TComponent)
public:
  explicit TZundraComponent(TComponent* AOwner) : TComponent(AOwner) {}

  // An editor window of this component is open (set by the editor dialogs, cleared by the window).
  bool EditorActive() const { return FEditorActive; }
  void SetEditorActive(bool Value) { FEditorActive = Value; }

  // Template mode: descendants stream and assign their settings only (no connections, sizes,
  // sampling values or bulk data) while it is set.
  bool BlockAssign() const { return FBlockAssign; }
  virtual void SetBlockAssign(bool Value) { FBlockAssign = Value; }

  // The base answers true and does nothing; the analysis classes run their pull update here.
  virtual bool Update() { return true; }
  // The class name of the component's editor window ("TSpectrumAnaForm"); empty for none.
  virtual std::string EditorClass() const { return {}; }

  // The class-name header, then the component stream with the root name empty.
  virtual void SaveToStream(TStream& Stream);
  // Raises "Data format type missmatch: <stored> <> <own>" before reading further when the stored
  // class name is not this class's; stream errors pass on. The component is as it was after a failure.
  virtual void LoadFromStream(TStream& Stream);
  // Writes the file's new version by the library's rule for files (platform/vcl/FileReplacement.h):
  // the version is made in memory, and an existing file stays whole until the new one is complete
  // (one with several names is written over, and cut, only then). Raises EFCreateError when the
  // file cannot be made and the write errors; a file is then as it was (a file written over has its
  // old contents put back; a device keeps what reached it).
  virtual void SaveToFile(const std::string& FileName);
  // A missing file is no error: nothing happens. A path that exists but cannot be opened for
  // reading (a folder, no right to read) raises EFOpenError; a failed load names the file
  // ("<FileName>: Error reading Length: Invalid stream format").
  virtual void LoadFromFile(const std::string& FileName);
  // Assign with both components in template mode. Source must be a TZundraComponent (EConvertError
  // otherwise).
  virtual void AssignTemplate(TPersistent* Source);
  // The plain operations with BlockAssign raised around them.
  virtual void LoadTemplateFromStream(TStream& Stream);
  virtual void LoadTemplateFromFile(const std::string& FileName);
  virtual void SaveTemplateToStream(TStream& Stream);
  virtual void SaveTemplateToFile(const std::string& FileName);

  // From a component of the same class (exactly): the component is reset to its defaults
  // (ResetToDefaults), then the source's stream is read in, so every stored value is copied as it
  // stands. Both names stay. Another class goes to the
  // base Assign (EConvertError unless Source knows how).
  void Assign(const TPersistent* Source) override;

  // The published properties back to their defaults (ResetPublishedDefaults), before a whole state
  // is read over the component; a list resets its items too.
  virtual void ResetToDefaults();

protected:
  // A stream is being read into the component (a load, a template load, Assign). Setters whose range
  // was narrowed after settings were stored take a stored value outside it as the nearest value they
  // can use while this holds, so that those settings load; called from code they refuse it.
  bool ReadingStream() const { return ComponentState().Contains(csReading); }
  // Value when it lies in [Low, High]; outside it, raises Message (ERaise), or, while a stream is
  // read, answers the nearest value inside.
  template <class T>
  T InRange(T Value, T Low, T High, const std::string& Message) const {
    if (Value >= Low && Value <= High) return Value;
    if (!ReadingStream()) ERaise(Message);
    return std::clamp(Value, Low, High);
  }

  // Runs Load as one step: when it raises, the component is put back as it was before the exception
  // passes on. Inside a running load (an override calling its base) it only runs Load.
  template <class F>
  void AllOrNothing(F&& Load) {
    if (FLoading) {
      Load();
      return;
    }
    TMemoryStream before;
    SaveToStream(before);
    FLoading = true;
    try {
      Load();
    } catch (...) {
      RestoreFrom(before);
      FLoading = false;
      throw;
    }
    FLoading = false;
  }

private:
  // Resets the component and reads Before back; a failure here cannot lose more than the load did.
  void RestoreFrom(TMemoryStream& Before) noexcept;

  bool FEditorActive = false;
  bool FBlockAssign = false;
  bool FLoading = false;
};

// Resets the published properties of Instance (inherited ones included) that are stored and
// writable: ordinal kinds to their declared default (none declared: unchanged), floats to their
// declared default (0 when none, as the writer leaves out), 64-bit integers to 0, variants to an integer holding their declared default; object properties that hold
// a persistent object which is not a component (or is a sub-component) are reset in turn. Strings
// and events stay.
void ResetPublishedDefaults(TPersistent* Instance);

// The class-name header: Int32 length, then the bytes. Reading clamps the length to 0..254 and
// raises EReadError "Stream read error" on a short stream.
void WriteClassNameHeader(TStream& Stream, const std::string& Name);
std::string ReadClassNameHeader(TStream& Stream);

// FileName opened for reading with writing by others denied, or nullptr when nothing of that name
// exists. A folder or a file that cannot be read raises EFOpenError.
std::unique_ptr<TFileStream> OpenExistingForRead(const std::string& FileName);
// Opens FileName as OpenExistingForRead does and, when it exists, runs Load on it. A failure of
// Load names the file: "<FileName>: <message>", an EReadError for a stream error, an Exception
// otherwise.
void LoadExistingFile(const std::string& FileName, const std::function<void(TStream&)>& Load);
