/*
 * Helpers and a base form for the demo's text pages. The constructor builds the single rich-edit
 * control, and each page then writes it with WriteTextPage or LoadPageFile. Both writers set the
 * page font first, then do the writing inside RunGuarded and disable the owner's help button as
 * the last step.
 */
#include "demo/BasicForm3.h"

#include "demo/RichEdit.h"
#include "platform/gui/Gui.h"

#include <QCoreApplication>
#include <QVBoxLayout>

ZUNDRA_PUBLISH(TBasicForm3) {}

// The dynamic_cast gives null when Owner is not a widget, so that case raises the same "not found"
// error as a missing control.
void DisableOwnerControl(TComponent* Owner, const std::string& Name) {
  auto* window = dynamic_cast<QWidget*>(Owner);
  QWidget* control = window ? window->findChild<QWidget*>(QString::fromStdString(Name)) : nullptr;
  if (!control) ERaise("Component " + Name + " not found");
  control->setEnabled(false);
}

std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

TBasicForm3::TBasicForm3(TComponent* AOwner, QWidget* Parent) : TForm(AOwner, Parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RichEdit1 = new TRichEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  QPalette palette = RichEdit1->palette();
  palette.setColor(QPalette::Base, QColor(223, 223, 255));
  RichEdit1->setPalette(palette);
  QFont font("Arial");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(12);
  RichEdit1->setFont(font);
  layout->addWidget(RichEdit1);
  RichEdit1->Clear();
}

void TBasicForm3::UsePageFont() {
  QFont font = RichEdit1->font();
  font.setPixelSize(16);
  font.setBold(true);
  RichEdit1->setFont(font);
}

void TBasicForm3::WriteTextPage(const TIntroText& Text) {
  UsePageFont();
  // Disabling btnHelp is the last step in the guarded block, so it is skipped whenever writing the
  // text raises first.
  RunGuarded([&] {
    RichEdit1->Clear();
    RichEdit1->SetDefAttributes(12, true);
    RichEdit1->SelAttributes().setFontPointSize(14);
    RichEdit1->SelAttributes().setForeground(QColor(51, 51, 153));
    RichEdit1->AddLine(Text.Heading);
    RichEdit1->AddLine("");
    RichEdit1->SetParagraph(true, 10);
    for (const std::string& line : Text.Bullets) RichEdit1->AddLine(line);
    RichEdit1->SetParagraph(false, 0);
    DisableOwnerControl(Owner(), "btnHelp");
  });
}

void TBasicForm3::LoadPageFile(const std::string& FileName) {
  UsePageFont();
  // The file name is joined to the program folder with "/", so FileName is taken as relative to
  // that folder.
  RunGuarded([&] {
    RichEdit1->Clear();
    RichEdit1->LoadFromFile(ProgramFolder() + "/" + FileName);
    DisableOwnerControl(Owner(), "btnHelp");
  });
}
