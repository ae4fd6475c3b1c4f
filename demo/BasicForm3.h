#pragma once
// The base of the demo's text pages: a form holding one read-only rich-edit control, and the
// helpers every page runs in its creation handler.

#include "platform/gui/Forms.h"

#include <string>
#include <vector>

class TRichEdit;

// Disables the control named Name among the widgets of Owner (the main window). Raises Exception
// "Component <Name> not found" when Owner is not a window or has no such control.
void DisableOwnerControl(TComponent* Owner, const std::string& Name);

// The folder of the running program, where the page files lie.
std::string ProgramFolder();

// A page's text: a heading and the bullet lines below it.
struct TIntroText {
  std::string Heading;
  std::vector<std::string> Bullets;
};

// A form with RichEdit1: client-aligned, background RGB(223, 223, 255), Arial 12 pixels, read-only,
// vertical scroll bar; created empty. Derived pages write it in their constructors, which run their
// creation step guarded: a failure is shown in a message box and the page opens all the same.
class TBasicForm3 : public TForm {
  ZUNDRA_CLASS(TBasicForm3, TForm)
public:
  explicit TBasicForm3(TComponent* AOwner, QWidget* Parent = nullptr);

  TRichEdit* RichEdit1;

protected:
  // The text page: heading in size 14 and RGB(51, 51, 153), an empty line, the bullet lines; then
  // disables "btnHelp" on the owner.
  void WriteTextPage(const TIntroText& Text);
  // The file page: FileName from the program's folder as rich text; then disables "btnHelp". A file
  // that cannot be read is shown as an error and leaves the page empty and the button as it was.
  void LoadPageFile(const std::string& FileName);

private:
  // The pages' font: 16 pixels, bold.
  void UsePageFont();
};
