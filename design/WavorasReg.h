#pragma once
// Unit WavorasReg (library DclWavora): puts the signal components on the design-time registry
// (platform/ide). Register, called once by the host, makes
//   - the package "DclWavora" with its description "DSP for Quorbel" (Packages());
//   - three palette pages: "Halcyra DSP" (the components and editor dialogs), "Halcyra DSP List" (the
//     typed component lists) and "Halcyra Quorbel" (the template line list), with their images;
//   - a component editor for the signals, the three spectrum analyzers, the generator and the
//     filter, each with four verbs: the two banners (DspForQuorbel, QuorbelBanner), a separator and
//     the command that opens the editor window; a double click runs that command;
//   - the property editors: the generator's template names as a value list, the reader's file name
//     through an open-file dialog, and the transfer function of the cross analyzers in place.
//
// Choices:
// - "View data" opens the value window modeless, not stay on top, on a copy of the signal's data;
//   when the window closes with Editable on, its values are written into the signal (SetData), as a
//   modal value window does with its vector. A signal deleted while its window is open is left
//   alone. Edits made with Editable off (loading, pasting, reshaping) stay in the window.
// - A component without owner is captioned by its own name: Name + " - TVec".
// - The generator publishes no "TemplateName": its template-name editor applies to descendants
//   that publish one.
// - The file-name editor opens the chosen file on every selected reader.

#include "platform/ide/DesignIntf.h"

#include <string>
#include <vector>

class TSignal;

// The package's name and description, as Register gives them to the registry.
inline constexpr char WavorasPackageName[] = "DclWavora";
inline constexpr char WavorasPackageDescription[] = "DSP for Quorbel";

// Registers the package, the palette pages, images, component editors and property editors, in
// that order.
void Register();

// The verbs shared by the six component editors: the two banners, a separator line, then the
// editor's own command. Running a verb tells the designer that the form changed; verb 3 first runs
// the command (Action).
class TWavorasEditor : public TComponentEditor {
public:
  int GetVerbCount() const override { return 4; }
  std::string GetVerb(int Index) const override;
  void ExecuteVerb(int Index) override;
  // Runs verb 3.
  void Edit() override { ExecuteVerb(3); }

protected:
  TWavorasEditor(TComponent* AComponent, TDesigner* ADesigner, std::string Command)
      : TComponentEditor(AComponent, ADesigner), FCommand(std::move(Command)) {}
  virtual void Action() = 0;

private:
  std::string FCommand;
};

// "View data": the value window on the signal's Data, captioned
// Owner.Name + "." + Name + " - TVec" (Name + " - TVec" without owner). Raises "Component is not a TSignal".
class TSignalEditor : public TWavorasEditor {
public:
  TSignalEditor(TComponent* AComponent, TDesigner* ADesigner) : TWavorasEditor(AComponent, ADesigner, "View data") {}

protected:
  void Action() override;
};

// "Edit", "Edit signal", "Edit filter": ShowDialog for a component of class C.
template <class C, const char* Command>
class TShowDialogEditor : public TWavorasEditor {
public:
  TShowDialogEditor(TComponent* AComponent, TDesigner* ADesigner) : TWavorasEditor(AComponent, ADesigner, Command) {}

protected:
  void Action() override;
};

class TSpectrumAnalyzer;
class TCrossSpectrumAnalyzer;
class TBiSpectrumAnalyzer;
class TSignalGenerator;
class TSignalFilter;

inline constexpr char EditCommand[] = "Edit";
inline constexpr char EditSignalCommand[] = "Edit signal";
inline constexpr char EditFilterCommand[] = "Edit filter";

using TSpectrumAnalyzerEditor = TShowDialogEditor<TSpectrumAnalyzer, EditCommand>;
using TCrossSpectrumAnalyzerEditor = TShowDialogEditor<TCrossSpectrumAnalyzer, EditCommand>;
using TBiSpectrumAnalyzerEditor = TShowDialogEditor<TBiSpectrumAnalyzer, EditCommand>;
using TSignalGeneratorEditor = TShowDialogEditor<TSignalGenerator, EditSignalCommand>;
using TSignalFilterEditor = TShowDialogEditor<TSignalFilter, EditFilterCommand>;

// The names of the first selected generator's sound templates, in store order, as a value list.
class TSignalTemplateNameProperty : public TPropertyEditor {
public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() const override { return {paValueList}; }
  void GetValues(std::vector<std::string>& Values) const override;
};

// Edit: an open-file dialog (no filter) on the current value; when a file is chosen and exists, the
// property takes its name and every selected reader opens it (TSignalRead::OpenFile, whose errors
// propagate). Otherwise nothing changes.
class TFileNameProperty : public TPropertyEditor {
public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() const override { return {paDialog}; }
  void Edit() override;
};
