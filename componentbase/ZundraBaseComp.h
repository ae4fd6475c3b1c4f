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

#include "platform/vcl/Classes.h"
#include "platform/vcl/Streams.h"

#include <cstdint>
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
  // class name is not this class's; stream errors pass on (properties read before keep their values).
  virtual void LoadFromStream(TStream& Stream);
  // Creates or truncates the file; raises EFCreateError when that fails.
  virtual void SaveToFile(const std::string& FileName);
  // A missing file is no error: nothing happens.
  virtual void LoadFromFile(const std::string& FileName);
  // Assign with both components in template mode. Source must be a TZundraComponent (EConvertError
  // otherwise).
  virtual void AssignTemplate(TPersistent* Source);
  // The plain operations with BlockAssign raised around them.
  virtual void LoadTemplateFromStream(TStream& Stream);
  virtual void LoadTemplateFromFile(const std::string& FileName);
  virtual void SaveTemplateToStream(TStream& Stream);
  virtual void SaveTemplateToFile(const std::string& FileName);

  // From a component of the same class (exactly): the published properties are reset to their
  // defaults, then the source's stream is read in. Both names stay. Another class goes to the
  // base Assign (EConvertError unless Source knows how).
  void Assign(const TPersistent* Source) override;

private:
  bool FEditorActive = false;
  bool FBlockAssign = false;
};

// Resets the published properties of Instance (inherited ones included) that are stored and
// writable: ordinal kinds to their declared default (none declared: unchanged), floats and 64-bit
// integers to 0, variants to an integer holding their declared default; object properties that hold
// a persistent object which is not a component (or is a sub-component) are reset in turn. Strings
// and events stay.
void ResetPublishedDefaults(TPersistent* Instance);

// The class-name header: Int32 length, then the bytes. Reading clamps the length to 0..254 and
// raises EReadError "Stream read error" on a short stream.
void WriteClassNameHeader(TStream& Stream, const std::string& Name);
std::string ReadClassNameHeader(TStream& Stream);
