/*
 * Implements TForm and the form-class registry. The window title is the Qt window title. ShowModal
 * goes through the dialog seam, and SetModalResult, closing and destruction each quit the
 * registered local loop through EndModal. Every event runs inside RunGuarded. Escape and the
 * optional Close button both go through close(). Factories live in a map keyed by the lowercased
 * class name, and window placement is read and written with TRegIniFile.
 */
#include "platform/gui/Forms.h"

#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/Settings.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace {

std::string Lower(std::string_view S) {
  std::string s(S);
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::map<std::string, TFormFactory>& Registry() {
  // A function-local static is built on first use, so registrations from other static initialisers
  // find the map ready.
  static std::map<std::string, TFormFactory> registry;
  return registry;
}

}  // namespace

ZUNDRA_PUBLISH(TForm) {}

TForm::TForm(TComponent* AOwner, QWidget* Parent) : QWidget(Parent), TComponent(AOwner) {}

// Quits a modal loop still running on this form.
TForm::~TForm() { EndModal(); }

std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& Value) { setWindowTitle(QString::fromStdString(Value)); }

void TForm::SetModalResult(int Value) {
  FModalResult = Value;
  // Storing mrNone does not end the run, which lets QtShowModal reset the result before showing.
  if (Value != mrNone) EndModal();
}

int TForm::ShowModal() { return DialogSeams().ShowModal(*this); }

void TForm::EndModal() {
  // Does nothing outside a modal run, because the pointer is null then.
  if (FModalLoop) FModalLoop->quit();
}

bool TForm::event(QEvent* Event) {
  bool handled = true;
  // handled stays true when the handler throws, so the failed event counts as handled.
  RunGuarded([&] { handled = QWidget::event(Event); });
  return handled;
}

void TForm::showEvent(QShowEvent* Event) {
  // The button shows only while the form is a top-level window.
  if (FCloseButton) FCloseButton->setVisible(isWindow());
  QWidget::showEvent(Event);
  Fire(OnShow, this);
}

void TForm::closeEvent(QCloseEvent* Event) {
  Fire(OnClose, this);
  QWidget::closeEvent(Event);
  EndModal();
}

QPushButton* TForm::AddCloseButton(QBoxLayout* Layout) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  FCloseButton = new QPushButton("Close", this);
  FCloseButton->setObjectName("CloseButton");
  row->addWidget(FCloseButton);
  Layout->addLayout(row);
  // The click goes through close(), so OnClose fires and a modal run ends just as with the close
  // box.
  QObject::connect(FCloseButton, &QPushButton::clicked, this, [this] { close(); });
  return FCloseButton;
}

void TForm::keyPressEvent(QKeyEvent* Event) {
  // Only a bare Escape counts; modified Escapes go to the base handler.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier && FCloseOnEscape && isWindow()) {
    close();
    return;
  }
  QWidget::keyPressEvent(Event);
}

void RegisterFormClass(const std::string& ClassName, TFormFactory Factory) {
  // Lowercasing makes "TFoo" and "tfoo" one key; assignment replaces an earlier factory.
  Registry()[Lower(ClassName)] = std::move(Factory);
}

void UnRegisterFormClass(const std::string& ClassName) { Registry().erase(Lower(ClassName)); }

bool FormClassRegistered(std::string_view ClassName) { return Registry().count(Lower(ClassName)) != 0; }

TForm* CreateForm(std::string_view ClassName, TComponent* AOwner, QWidget* Parent) {
  const auto it = Registry().find(Lower(ClassName));
  if (it == Registry().end()) throw EClassNotFound("Class " + std::string(ClassName) + " not found");
  return it->second(AOwner, Parent);
}

void LoadWindowPlacement(QWidget& Window, const std::string& Key, const std::string& Section) {
  TRegIniFile ini(Key);
  const QRect g = Window.geometry();
  // Each read defaults to the current geometry, so a missing value keeps the window's own.
  Window.setGeometry(ini.ReadInteger(Section, "Left", g.x()), ini.ReadInteger(Section, "Top", g.y()),
                     ini.ReadInteger(Section, "Width", g.width()), ini.ReadInteger(Section, "Height", g.height()));
}

void SaveWindowPlacement(const QWidget& Window, const std::string& Key, const std::string& Section) {
  TRegIniFile ini(Key);
  const QRect g = Window.geometry();
  ini.WriteInteger(Section, "Top", g.y());
  ini.WriteInteger(Section, "Left", g.x());
  ini.WriteInteger(Section, "Width", g.width());
  ini.WriteInteger(Section, "Height", g.height());
}
