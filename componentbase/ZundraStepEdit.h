#pragma once
// Unit ZundraStepEdit: the number-format window of a numeric edit (Ctrl + double-click on the edit).
// Every change acts on the edit at once; Cancel puts back the five settings kept at loading.

#include "platform/gui/Forms.h"

#include <QPointer>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TZundraFloatEdit;

// "Edit number properties": the formats of the real and imaginary part, "Scientific", "Auto select"
// and the increment of the edit it is bound to. Closing it in any way clears the edit's
// StepEditorActive and deletes the window.
class TZundraStepEditForm : public TForm {
  ZUNDRA_CLASS(TZundraStepEditForm, TForm)
public:
  explicit TZundraStepEditForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TZundraStepEditForm() override;

  // The edit the window works on; not owned (cleared when the edit is deleted).
  TZundraFloatEdit* Edit() const { return FEdit; }
  void SetEdit(TZundraFloatEdit* Value) { FEdit = Value; }
  // Shows the edit's settings and keeps them for Cancel.
  void LoadFromEdit();
  // Shows the window modally; a run ended without closing the window closes it, so the one close
  // path always runs.
  void RunModal();
  // The window has run its close path.
  bool Closed() const { return FClosed; }

  // "OK" closes; "Cancel" puts back AutoSelect, Scientific, ReFormat, ImFormat and Increment, in
  // this order, and closes.
  void OKButtonClick();
  void CancelButtonClick();

  QLineEdit* RealPartEdit;
  QLineEdit* ImagPartEdit;
  QCheckBox* ScientificBox;
  QCheckBox* AutoSelectBox;
  QLineEdit* IncrementEdit;
  QPushButton* OKButton;
  QPushButton* CancelButton;

private:
  struct TKept {
    bool AutoSelect = true;
    bool Scientific = false;
    std::string ReFormat, ImFormat, Increment;
  };

  void FormClose();
  // Sets the edit's increment from IncrementEdit and shows the text the edit made of it.
  void ApplyIncrement();

  QObject* FIncrementWatch;  // applies the increment when IncrementEdit is left
  QPointer<TZundraFloatEdit> FEdit;
  TKept FKept;
  bool FClosed = false;
};
