#pragma once
// Unit ZundraDialogs: file dialogs in front of the template files (".cfg"), and the progress dialog
// (ZundraProgressDialog.h, on Qt: link ZundraToolsQt to use it).
//
// The dialogs themselves belong to the GUI layer; this unit holds the logic behind a small dialog
// interface. The GUI layer installs a factory with SetTemplateFileDialogFactory; tests install
// scripted dialogs. Without a factory LoadTemplate and SaveTemplate raise "No file dialog available".
//
// Choice: BlockAssign is lowered on every path, also when "File not found!" is raised
// or the template operation fails.

#include "componentbase/ZundraBaseComp.h"
#include "componentbase/ZundraProgressDialog.h"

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
