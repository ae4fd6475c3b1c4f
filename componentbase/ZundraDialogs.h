#pragma once
// Unit ZundraDialogs: file dialogs in front of the template files (".cfg"), TZundraDialog, the
// component that opens the editor window of another component, and the progress dialog
// (ZundraProgressDialog.h).
//
// The file dialogs themselves belong to the GUI layer; this unit holds the logic behind a small
// dialog interface. The unit's GUI part (ZundraDialogsQt.cpp, library ZundraToolsQt) installs
// GuiTemplateFileDialog as the factory when it is linked; tests install scripted dialogs. Without a
// factory LoadTemplate and SaveTemplate raise "No file dialog available". This header includes no
// Qt, so headless units can use the template routines.
//
// Choices:
// - BlockAssign is lowered on every path, also when "File not found!" is raised or the template
//   operation fails.
// - TZundraDialog hands its source to the window as the window's EditedObject (a pointer, where an
//   integer tag would lose it).
// - TZundraDialog follows its window: whichever way the window closes (OK, Cancel, the close box,
//   the end of a modal run) or is deleted, and when the dialog itself is deleted, EditorForm becomes
//   nullptr and the source's EditorActive is cleared, so a later Execute opens a new window. A modal
//   run that ends without closing the window (a modal result) closes it, so the window's close path
//   runs once in every case.
// - An embedded window follows its parent's size.

#include "componentbase/ZundraBaseComp.h"
#include "componentbase/ZundraProgressDialog.h"
#include "platform/vcl/Classes.h"

#include <functional>
#include <memory>
#include <string>

// The filter that both dialogs show.
inline constexpr const char* TemplateDialogFilter = "Config files (*.cfg)|*.cfg|All files (*.*)|*.*";

enum TFileDialogKind { fdkOpen, fdkSave };

// An open or save file dialog as the template routines use it.
class TFileDialogIntf {
public:
  virtual ~TFileDialogIntf() = default;
  // Shows the dialog with Filter ("Caption|pattern|Caption|pattern"); answers false on cancel.
  virtual bool Execute(const std::string& Filter) = 0;
  // The chosen file name, as typed or picked.
  virtual std::string FileName() const = 0;
  // The selected filter entry, counted from 1 as the platform does.
  virtual int FilterIndex() const = 0;
};

using TFileDialogFactory = std::function<std::unique_ptr<TFileDialogIntf>(TFileDialogKind Kind)>;
// Installs the factory that makes the dialogs (an empty one removes it).
void SetTemplateFileDialogFactory(TFileDialogFactory Factory);

// Asks for a template file and loads it into Component. Answers false when the user cancels;
// raises "File not found!" when the chosen file does not exist.
bool LoadTemplate(TZundraComponent* Component);
// Asks for a file name and saves Component's template there. With the "Config files" entry selected
// the name's extension becomes ".cfg" (appended when it has none). No overwrite question is asked.
// Answers false when the user cancels.
bool SaveTemplate(TZundraComponent* Component);

// The file name with its extension (from the last '.' of the last path part) replaced by Extension.
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);

// The template file dialog of the GUI layer: PromptForFileName (platform/gui Dialogs.h) with the
// filter given to Execute, no title and no default extension.
std::unique_ptr<TFileDialogIntf> GuiTemplateFileDialog(TFileDialogKind Kind);

class QWidget;
class TForm;
class TZundraDialogLink;

// Opens the editor window of Source: the form class that Source's EditorClass names (looked up in
// the form-class registry, ignoring case), bound to Source, its numeric edits given the settings
// location RegistryPath + "\" + Name, shown modal, modeless or embedded in a parent widget.
//
// Published: RegistryPath (DefaultRegistryPath at construction), StoreInRegistry (False), StayOnTop
// (False), Docking (False), ShowLive (False, always stored), OnBeforeUpdate. The typed dialogs
// publish Source.
class TZundraDialog : public TComponent {
  ZUNDRA_CLASS(TZundraDialog, TComponent)
public:
  explicit TZundraDialog(TComponent* AOwner);
  // Clears the source's EditorActive while a window is open; the window goes with the dialog when
  // the dialog owns it.
  ~TZundraDialog() override;

  // The component whose editor window opens; cleared when that component is deleted.
  TZundraComponent* Source() const { return FSource; }
  void SetSource(TZundraComponent* Value);
  // The window of the last Execute while it is open; nullptr once it closed or was deleted.
  TForm* EditorForm() const { return FEditorForm; }

  // Settings key of the numeric edits of the window (their section is the edit's name below
  // RegistryPath + "\" + the dialog's Name).
  const std::string& RegistryPath() const { return FRegistryPath; }
  void SetRegistryPath(const std::string& Value) { FRegistryPath = Value; }
  // Handed to the numeric edits of the window: they read and write their settings.
  bool StoreInRegistry() const { return FStoreInRegistry; }
  void SetStoreInRegistry(bool Value) { FStoreInRegistry = Value; }
  // The window stays on top of other windows.
  bool StayOnTop() const { return FStayOnTop; }
  void SetStayOnTop(bool Value) { FStayOnTop = Value; }
  // The window's drag kind is dkDock instead of dkDrag.
  bool Docking() const { return FDocking; }
  void SetDocking(bool Value) { FDocking = Value; }
  // The first state of the window's Live option (read by the typed dialogs).
  bool ShowLive() const { return FShowLive; }
  void SetShowLive(bool Value) { FShowLive = Value; }

  // Fired by Execute with the new window as Sender, before the window is filled and shown.
  TNotifyEvent OnBeforeUpdate;

  // Opens the window (modal when Modal is set or the dialog is being designed; embedded, filling
  // ParentControl and modeless, when that is given). While Source's window is open it shows that
  // window again instead. Does nothing without Source, or when Source names no registered window
  // class. Exceptions of the window's constructor, OnBeforeUpdate and InternalExecute pass on.
  virtual void Execute(bool Modal, QWidget* ParentControl = nullptr);

  void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
  // Called by Execute after the window is set up and before it is shown: the typed dialogs load
  // the component into the window here. Empty in this class.
  virtual void InternalExecute(bool Modal);

private:
  friend class TZundraDialogLink;
  // Gives the numeric edits of Window their settings location and re-reads their stored settings
  // while their shown values stay.
  void PrepareFloatEdits(TForm& Window);
  // Follows Window until it closes or goes (and Parent's size when given).
  void Track(TForm* Window, QWidget* Parent);
  // The window closed or went: forget it and clear the source's editor flag.
  void EditorGone();
  void RunModal(TForm* Window);

  TZundraComponent* FSource = nullptr;
  TForm* FEditorForm = nullptr;
  std::unique_ptr<TZundraDialogLink> FLink;
  std::string FRegistryPath;
  bool FStoreInRegistry = false;
  bool FStayOnTop = false;
  bool FDocking = false;
  bool FShowLive = false;
};
