#pragma once
// The modal dialogs of the GUI layer behind replaceable seams: message boxes, input boxes, file,
// folder and colour dialogs, and the modal run of a form. The defaults are Qt's dialogs; tests install their own
// answers through TDialogSeamsScope, so that no test ever waits on a modal window.
//
// Choices:
// - Filters are written as the library writes them everywhere: "Caption|pattern;pattern|Caption|...";
//   FilterIndex counts entries from 1.
// - The save dialog appends DefaultExt to a chosen name that has no extension; it asks no overwrite
//   question (the callers decide).
// - Without an application object the Qt dialogs raise "No GUI application".

#include "platform/vcl/Sets.h"

#include <cstdint>
#include <functional>
#include <string>

class TForm;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// Modal results: which button closed a dialog or form.
enum TModalResult { mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo, mrAll, mrNoToAll, mrYesToAll, mrClose };

struct TMessageBoxRequest {
  std::string Text;
  TMsgDlgType Type = mtInformation;
  TMsgDlgButtons Buttons;
};

struct TInputBoxRequest {
  std::string Caption;
  std::string Prompt;
};

enum TFileDialogMode { fdmOpen, fdmSave };

struct TFileDialogRequest {
  TFileDialogMode Mode = fdmOpen;
  std::string Title;
  std::string Filter;      // "Caption|pattern|Caption|pattern"
  std::string DefaultExt;  // "wav" or "*.wav"
  std::string InitialDir;
  std::string FileName;    // in: proposed name; out: the chosen one
  int FilterIndex = 1;     // in and out, from 1
};

struct TFolderDialogRequest {
  std::string Caption;
  std::string Directory;  // in: start folder; out: the chosen one
};

struct TColorDialogRequest {
  uint32_t Color = 0;  // $BBGGRR; in: the current colour, out: the chosen one
};

// The seams. Each answers as its dialog would: the modal result, or whether the user accepted.
struct TDialogSeams {
  std::function<int(const TMessageBoxRequest&)> MessageBox;
  std::function<bool(const TInputBoxRequest&, std::string& Value)> InputQuery;
  std::function<bool(TFileDialogRequest&)> FileDialog;
  std::function<bool(TFolderDialogRequest&)> FolderDialog;
  std::function<bool(TColorDialogRequest&)> ColorDialog;
  std::function<int(TForm&)> ShowModal;
};

// The seams in force (initially QtDialogSeams()).
TDialogSeams& DialogSeams();
// Qt's own dialogs.
TDialogSeams QtDialogSeams();

// Installs seams for a scope and puts the previous ones back on every path.
class TDialogSeamsScope {
public:
  explicit TDialogSeamsScope(TDialogSeams Seams);
  TDialogSeamsScope(const TDialogSeamsScope&) = delete;
  TDialogSeamsScope& operator=(const TDialogSeamsScope&) = delete;
  ~TDialogSeamsScope();

private:
  TDialogSeams FSaved;
};

// A message box with the given buttons; answers the modal result of the button pressed.
int MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons);
// An information box with an OK button.
void ShowMessage(const std::string& Msg);
// Asks for a text; Value is the proposal and, when the user accepts, the answer.
bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);
// InputQuery answering Default when the user cancels.
std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default);
// An open or save file dialog; answers whether a file was chosen.
bool PromptForFileName(TFileDialogRequest& Request);
// A folder dialog; answers whether a folder was chosen.
bool SelectDirectory(TFolderDialogRequest& Request);
// A colour dialog on Color ($BBGGRR); answers whether a colour was chosen (then in Color).
bool SelectColor(uint32_t& Color);
