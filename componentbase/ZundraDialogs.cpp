/*
 * Loads and saves a component's template file through a file dialog made by an installable
 * factory, kept in a function-local static. Each routine rejects a null component, keeps its
 * BlockAssign raised for the whole call through a scope guard, and answers false when the dialog
 * is cancelled.
 */
#include "componentbase/ZundraDialogs.h"

#include "core/ScalarMath.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

TFileDialogFactory& Factory() {
  static TFileDialogFactory factory;
  return factory;
}

// Raises when no factory is installed or the factory returns an empty pointer, so callers always
// get a dialog.
std::unique_ptr<TFileDialogIntf> MakeDialog(TFileDialogKind Kind) {
  std::unique_ptr<TFileDialogIntf> dialog;
  if (Factory()) dialog = Factory()(Kind);
  if (!dialog) ERaise("No file dialog available");
  return dialog;
}

// Raises BlockAssign for the length of a scope and lowers it on every path.
class TTemplateMode {
public:
  explicit TTemplateMode(TZundraComponent& Component) : FComponent(Component) { FComponent.SetBlockAssign(true); }
  TTemplateMode(const TTemplateMode&) = delete;
  TTemplateMode& operator=(const TTemplateMode&) = delete;
  ~TTemplateMode() { FComponent.SetBlockAssign(false); }

private:
  TZundraComponent& FComponent;
};

TZundraComponent& Checked(TZundraComponent* Component) {
  NilCheck(Component, "Component = nil!");
  return *Component;
}

}  // namespace

void SetTemplateFileDialogFactory(TFileDialogFactory Factory_) { Factory() = std::move(Factory_); }

// Only '/' separates path parts, so a dot in a directory is ignored: "a.b/c" with ".cfg" gives
// "a.b/c.cfg"; "x.txt" gives "x.cfg".
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  const size_t slash = FileName.find_last_of('/');
  const size_t dot = FileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileName + Extension;
  return FileName.substr(0, dot) + Extension;
}

bool LoadTemplate(TZundraComponent* Component) {
  TZundraComponent& component = Checked(Component);
  // Created before the dialog, so BlockAssign stays raised while the dialog is shown and is
  // lowered even when loading raises.
  TTemplateMode mode(component);
  auto dialog = MakeDialog(fdkOpen);
  if (!dialog->Execute(TemplateDialogFilter)) return false;
  const std::string name = dialog->FileName();
  std::error_code ec;
  // With the error_code overload a filesystem failure reads as "not a regular file" instead of
  // throwing.
  if (!std::filesystem::is_regular_file(name, ec)) ERaise("File not found!");
  component.LoadTemplateFromFile(name);
  return true;
}

bool SaveTemplate(TZundraComponent* Component) {
  TZundraComponent& component = Checked(Component);
  TTemplateMode mode(component);
  auto dialog = MakeDialog(fdkSave);
  if (!dialog->Execute(TemplateDialogFilter)) return false;
  std::string name = dialog->FileName();
  // Entry 1 is "Config files" in TemplateDialogFilter.
  if (dialog->FilterIndex() == 1) name = ChangeFileExt(name, ".cfg");
  component.SaveTemplateToFile(name);
  return true;
}
