/*
 * Implements the dialog functions of Dialogs.h on top of a replaceable set of seams. The default
 * seams wrap Qt dialogs: each first checks that an application object exists, turns its request
 * into Qt calls, and writes the user's choice back into the request or the reference argument. The
 * public functions all call through DialogSeams(), a function-local static that holds the Qt seams
 * from its first use. TDialogSeamsScope swaps in other seams and restores the saved ones when it
 * is destroyed.
 */
#include "platform/gui/Dialogs.h"

#include "platform/gui/Forms.h"
#include "platform/vcl/SysUtils.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

#include <utility>

namespace {

// Raises before any Qt dialog is built, because Qt widgets cannot be created without a
// QApplication.
void NeedApplication() {
  if (!QApplication::instance()) ERaise("No GUI application");
}

QString Q(const std::string& S) { return QString::fromStdString(S); }

// One row per library button, read in both directions: requested buttons become Qt flags, and the
// Qt button pressed becomes a modal result. mbHelp answers mrNone.
struct TButtonMap {
  TMsgDlgBtn Btn;
  QMessageBox::StandardButton Qt;
  TModalResult Result;
};
constexpr TButtonMap ButtonMap[] = {
    {mbYes, QMessageBox::Yes, mrYes},           {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},              {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},     {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},  {mbAll, QMessageBox::SaveAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},        {mbClose, QMessageBox::Close, mrClose}};

int QtMessageBox(const TMessageBoxRequest& R) {
  NeedApplication();
  static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                            QMessageBox::Question, QMessageBox::NoIcon};
  static const char* titles[] = {"Warning", "Error", "Information", "Confirm", ""};
  // R.Type indexes both arrays, so their order must follow TMsgDlgType: mtCustom (4) gets no icon
  // and an empty title.
  QMessageBox box(icons[R.Type], titles[R.Type], Q(R.Text));
  QMessageBox::StandardButtons buttons;
  for (const TButtonMap& b : ButtonMap)
    if (R.Buttons.Contains(b.Btn)) buttons |= b.Qt;
  // An empty button set still shows a lone OK button.
  box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
  const int pressed = box.exec();
  // exec answers the StandardButton pressed; a value that matches no row answers mrCancel.
  for (const TButtonMap& b : ButtonMap)
    if (b.Qt == pressed) return b.Result;
  return mrCancel;
}

bool QtInputQuery(const TInputBoxRequest& R, std::string& Value) {
  NeedApplication();
  bool ok = false;
  // Value is the initial text, and ok stays false on cancel, so the caller's proposal survives a
  // cancel.
  const QString text = QInputDialog::getText(nullptr, Q(R.Caption), Q(R.Prompt), QLineEdit::Normal, Q(Value), &ok);
  if (ok) Value = text.toStdString();
  return ok;
}

// "Caption|pattern|Caption|pattern" as Qt's name filters "Caption (pattern)".
QStringList NameFilters(const std::string& Filter) {
  // Pairs are read from the left and a trailing caption without a pattern is dropped:
  // "Wave|*.wav;*.wa2|All|*.*" gives "Wave (*.wav *.wa2)" and "All (*.*)", since Qt separates
  // patterns with spaces.
  const QStringList parts = Q(Filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return filters;
}

bool QtFileDialog(TFileDialogRequest& R) {
  NeedApplication();
  QFileDialog dialog(nullptr, Q(R.Title), Q(R.InitialDir));
  dialog.setAcceptMode(R.Mode == fdmSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(R.Mode == fdmSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the callers decide (header comment)
  const QStringList filters = NameFilters(R.Filter);
  dialog.setNameFilters(filters);
  // An index outside 1..filters.size() leaves Qt's default selection.
  if (R.FilterIndex >= 1 && R.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[R.FilterIndex - 1]);
  QString ext = Q(R.DefaultExt);
  while (ext.startsWith('*') || ext.startsWith('.')) ext.remove(0, 1);
  dialog.setDefaultSuffix(ext);
  if (!R.FileName.empty()) dialog.selectFile(Q(R.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  R.FileName = dialog.selectedFiles().first().toStdString();
  // indexOf answers -1 for a filter not in the list, which makes FilterIndex 0; otherwise
  // FilterIndex counts from 1.
  R.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

bool QtFolderDialog(TFolderDialogRequest& R) {
  NeedApplication();
  const QString dir = QFileDialog::getExistingDirectory(nullptr, Q(R.Caption), Q(R.Directory));
  // Qt answers an empty string on cancel, so R.Directory keeps its start folder.
  if (dir.isEmpty()) return false;
  R.Directory = dir.toStdString();
  return true;
}

bool QtColorDialog(TColorDialogRequest& R) {
  NeedApplication();
  // $BBGGRR unpacks low byte first: 0x0080FF gives red 255, green 128, blue 0.
  const QColor initial(static_cast<int>(R.Color & 0xFF), static_cast<int>((R.Color >> 8) & 0xFF),
                       static_cast<int>((R.Color >> 16) & 0xFF));
  const QColor c = QColorDialog::getColor(initial);
  // A cancelled dialog answers an invalid colour, and R.Color is left as it was.
  if (!c.isValid()) return false;
  R.Color = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
            (static_cast<uint32_t>(c.blue()) << 16);
  return true;
}

// Shows the form and runs a local event loop until it hides (closed or given a modal result).
int QtShowModal(TForm& Form) {
  NeedApplication();
  Form.setWindowModality(Qt::ApplicationModal);
  // Clearing the result first means that closing without setting one answers mrCancel, not a
  // result left from an earlier run.
  Form.SetModalResult(mrNone);
  Form.show();
  QEventLoop loop;
  // SetModalResult, closeEvent and the form's destructor quit this loop through the pointer. The
  // pointer is cleared afterwards because the loop is local to this call.
  Form.SetModalLoop(&loop);
  loop.exec();
  Form.SetModalLoop(nullptr);
  Form.hide();
  return Form.ModalResult() == mrNone ? mrCancel : Form.ModalResult();
}

}  // namespace

TDialogSeams QtDialogSeams() {
  return {QtMessageBox, QtInputQuery, QtFileDialog, QtFolderDialog, QtColorDialog, QtShowModal};
}

TDialogSeams& DialogSeams() {
  static TDialogSeams seams = QtDialogSeams();
  return seams;
}

// std::exchange installs the new seams and moves the previous ones into FSaved in one step. Nested
// scopes therefore restore in reverse order.
TDialogSeamsScope::TDialogSeamsScope(TDialogSeams Seams) : FSaved(std::exchange(DialogSeams(), std::move(Seams))) {}

TDialogSeamsScope::~TDialogSeamsScope() { DialogSeams() = std::move(FSaved); }

int MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons) {
  return DialogSeams().MessageBox({Msg, Type, Buttons});
}

void ShowMessage(const std::string& Msg) { MessageDlg(Msg, mtInformation, {mbOK}); }

bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  return DialogSeams().InputQuery({Caption, Prompt}, Value);
}

std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default) {
  std::string value = Default;
  // The proposal is a copy of Default, so a cancel answers Default.
  return InputQuery(Caption, Prompt, value) ? value : Default;
}

bool PromptForFileName(TFileDialogRequest& Request) { return DialogSeams().FileDialog(Request); }

bool SelectDirectory(TFolderDialogRequest& Request) { return DialogSeams().FolderDialog(Request); }

bool SelectColor(uint32_t& Color) {
  // Color is written back only on acceptance and stays unchanged on cancel.
  TColorDialogRequest request{Color};
  if (!DialogSeams().ColorDialog(request)) return false;
  Color = request.Color;
  return true;
}
