#pragma once
// The introduction pages: the windows that the top-level nodes of the demo tree open. Each shows a
// heading with a bulleted list of what the group below it demonstrates, or a page of formatted
// text from a file beside the program, and disables the main window's help button. Every page
// class is registered by name at start-up (TIntroUnderConstrForm too, though no node opens it).

#include "demo/BasicForm3.h"
#include "platform/vcl/UnitRegistration.h"

class QLabel;

// The welcome page: heading label Label1 above RichEdit1.
class TIntroduction : public TForm {
  ZUNDRA_CLASS(TIntroduction, TForm)
public:
  explicit TIntroduction(TComponent* AOwner, QWidget* Parent = nullptr);

  QLabel* Label1;        // "Welcome to DSP for Quorbel v 1.0"
  TRichEdit* RichEdit1;
};

// The text pages; each writes its own heading and bullet lines.
class TIntroSpectralForm : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroSpectralForm, TBasicForm3)
public:
  explicit TIntroSpectralForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

class TIntroPeakSpectralForm : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroPeakSpectralForm, TBasicForm3)
public:
  explicit TIntroPeakSpectralForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

class TIntroHigherSpectralForm : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroHigherSpectralForm, TBasicForm3)
public:
  explicit TIntroHigherSpectralForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

class TIntroSignalForm : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroSignalForm, TBasicForm3)
public:
  explicit TIntroSignalForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

class TIntroPlaybackForm : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroPlaybackForm, TBasicForm3)
public:
  explicit TIntroPlaybackForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

class TIntroDesignForm : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroDesignForm, TBasicForm3)
public:
  explicit TIntroDesignForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

class TIntroPerformanceForm : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroPerformanceForm, TBasicForm3)
public:
  explicit TIntroPerformanceForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

class TIntroUnderConstrForm : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroUnderConstrForm, TBasicForm3)
public:
  explicit TIntroUnderConstrForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

// The file pages: "Routines.rtf" and "Components.rtf" from the program's folder.
class TIntroFunList : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroFunList, TBasicForm3)
public:
  explicit TIntroFunList(TComponent* AOwner, QWidget* Parent = nullptr);
};

class TIntroCompListForm : public TBasicForm3 {
  ZUNDRA_CLASS(TIntroCompListForm, TBasicForm3)
public:
  explicit TIntroCompListForm(TComponent* AOwner, QWidget* Parent = nullptr);
};

// Registers TIntroduction, TIntroSpectralForm, TIntroPeakSpectralForm, TIntroHigherSpectralForm,
// TIntroSignalForm, TIntroPlaybackForm, TIntroDesignForm, TIntroPerformanceForm,
// TIntroUnderConstrForm, TIntroFunList and TIntroCompListForm as windows by name at start-up
// (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(IntroPages)
