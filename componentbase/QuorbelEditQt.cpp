/*
 * Shows a TZundra's values in an editable string grid inside a Qt window, with file, clipboard,
 * resize, transform and display-option commands. The grid is always rebuilt from FZundra by
 * FillGrid. Commands that act on the current values first fold grid edits back in with ReadBack.
 * Commands that build new values do so through ReplaceValues, which fills a fresh pooled object
 * and copies it into FZundra only once that succeeds. Window and display settings are read from
 * one settings section when the window is shown and written back when it is destroyed. Chart menu
 * entries come from a process-wide list of registered classes and are built anew each time the
 * program shows the window.
 */
#include "componentbase/QuorbelEdit.h"

#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/Lists.h"
#include "platform/vcl/Settings.h"
#include "platform/vcl/Strings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Settings section that ReadSettings and WriteSettings both use, so each key written is read back
// under the same name.
constexpr const char* Section = "QuorbelEditor";
// The FormStyle value that turns on the stay-on-top window flag. ReadSettings compares the stored
// style against it, and a true StayOnTop argument forces it.
constexpr int StayOnTopStyle = 3;
// A stored or typed width below MinColumnWidth is never used. ReadSettings falls back to
// DefaultColumnWidth, and ColumnWidthClick raises.
constexpr int DefaultColumnWidth = 64;
constexpr int MinColumnWidth = 4;

// A function-local static, so the list exists before any registration call whatever the order of
// static initialisation. It is shared by every window, and MakeChartMenu creates one item per
// entry in list order.
std::vector<TZundraEditTeeItemClass>& ItemClasses() {
  static std::vector<TZundraEditTeeItemClass> classes;
  return classes;
}

// The window's grid as the core's grid conversions see it.
class TGridCellsOf : public TGridCells {
public:
  // Keeps only a reference, so an instance must not outlive the grid; every use here is a local
  // within one method.
  explicit TGridCellsOf(TStringGrid& Grid) : FGrid(Grid) {}
  int RowCount() const override { return FGrid.RowCount(); }
  int ColCount() const override { return FGrid.ColCount(); }
  std::string Cells(int ACol, int ARow) const override { return FGrid.Cells(ACol, ARow); }
  void SetCells(int ACol, int ARow, const std::string& Value) override { FGrid.SetCells(ACol, ARow, Value); }

private:
  TStringGrid& FGrid;
};

// Falls back to a fixed 1024x768 rectangle when the application has no primary screen, so the size
// and position arithmetic always has a screen to work with.
QRect ScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// 85 % of Room, in whole pixels (at least 0).
int Within85(int Room) { return TruncToInt(0.85 * std::max(Room, 0)); }

// After Resize from OldRows x OldCols: the cells the new shape adds become zero.
void ZeroAddedCells(TZundra* M, int OldRows, int OldCols) {
  // Example: 3x2 resized to 4x5 gives keptRows 3. The first SetZero clears columns 2..4 of rows
  // 0..2, and the second clears row 3 across columns 0..4. A shrink meets neither condition and
  // zeroes nothing.
  const int keptRows = std::min(OldRows, M->Rows());
  if (OldCols < M->Cols() && keptRows > 0) M->SetZero(0, OldCols, keptRows - 1, M->Cols() - 1);
  if (OldRows < M->Rows() && M->Cols() > 0) M->SetZero(OldRows, 0, M->Rows() - 1, M->Cols() - 1);
}

// Absolute folder of the chosen file, kept as the next starting folder of the open or save dialog.
std::string FolderOf(const std::string& FileName) {
  return QFileInfo(QString::fromStdString(FileName)).absolutePath().toStdString();
}

// The delimiter a "Delimiter = " text stands for: "#<code>" a character code (1 .. 255), other text
// itself; false for a code that is not one, or for an empty text.
bool ParseDelimiter(const std::string& Text, std::string& Delimiter) {
  // Text without '#' is taken whole. With '#', only what follows the first '#' is read as a
  // number. "#9" gives code 9, a tab, while "#x" fails in StrToInt and "#300" fails the range
  // check.
  const size_t hash = Text.find('#');
  if (hash == std::string::npos) {
    Delimiter = Text;
    return !Text.empty();
  }
  int code = 0;
  try {
    code = StrToInt(Text.substr(hash + 1));
  } catch (const EConvertError&) {
    return false;
  }
  if (code < 1 || code > 255) return false;
  Delimiter = QString(QChar(code)).toStdString();
  return true;
}

}  // namespace

// --- Chart menu entries ------------------------------------------------------------------------------

ZUNDRA_PUBLISH(TZundraEditTeeItem) {}

// The action is parented to the form and appended to the form's Chart menu, so Form must already
// have built its menus. A trigger runs Execute through Guarded.
TZundraEditTeeItem::TZundraEditTeeItem(TQuorbelEditForm* Form) : FForm(Form) {
  NilCheck(Form, "Form = nil");
  FAction = new QAction(Form);
  Form->ChartMenu->addAction(FAction);
  QObject::connect(FAction, &QAction::triggered, Guarded([this] { Execute(); }));
}

// Deleting the QAction also takes it out of the Chart menu, so destroying an item removes its
// entry.
TZundraEditTeeItem::~TZundraEditTeeItem() { delete FAction; }

// Both the class and its factory are required. Duplicates are not checked, so a class registered
// twice gets two menu entries.
void RegisterChartMenuItem(const TZundraEditTeeItemClass& ItemClass) {
  if (!ItemClass.ClassType || !ItemClass.Create) ERaise("ItemClass = nil");
  ItemClasses().push_back(ItemClass);
}

// Removes only the first entry of that class, and an unknown class is ignored. Windows already
// showing keep their items until their next MakeChartMenu.
void UnregisterChartMenuItem(TClass ItemClass) {
  auto& classes = ItemClasses();
  const auto it = std::find_if(classes.begin(), classes.end(),
                               [&](const TZundraEditTeeItemClass& c) { return c.ClassType == ItemClass; });
  if (it != classes.end()) classes.erase(it);
}

const std::vector<TZundraEditTeeItemClass>& TZundraEditTeeItems() { return ItemClasses(); }

// --- The window --------------------------------------------------------------------------------------

namespace {
}  // namespace

ZUNDRA_PUBLISH(TQuorbelEditForm) {}

// Filter positions are 1-based and match the cases of LoadClick (1 zundra, 2 vec, 3 text).
// SaveFilter adds position 4, Matrix Market, for SaveClick.
const char* const TQuorbelEditForm::OpenFilter =
    "Zundra files (*.zundra)|*.ZUNDRA|Vec files (*.vec)|*.VEC|text file (*.txt)|*.TXT";
const char* const TQuorbelEditForm::SaveFilter =
    "Zundra files (*.zundra)|*.ZUNDRA|Vec files (*.vec)|*.VEC|text file (*.txt)|*.TXT|"
    "Matrix Market files (*.tmx)|*.tmx";

// Builds the menu bar, the grid and the close-button row in one vertical layout. FillGrid then
// sizes the window around the empty object, so the window has a sensible size before ShowValues is
// called.
TQuorbelEditForm::TQuorbelEditForm(TComponent* AOwner, QWidget* Parent)
    : TForm(AOwner, Parent), FZundra(std::make_unique<TZundra>()) {
  SetCaption("View values");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  MainMenu = new QMenuBar(this);
  layout->setMenuBar(MainMenu);
  StringGrid1 = new TStringGrid(this);
  layout->addWidget(StringGrid1);
  AddCloseButton(layout);
  // Relies on AddCloseButton appending its row as the layout's last item. FillGrid needs this
  // row's height for the window height.
  FCloseRow = layout->itemAt(layout->count() - 1)->layout();
  FCloseRow->setContentsMargins(6, 4, 6, 6);
  CreateMenus();
  // The form is the connection's context, so the connection ends with the form. Paste's enabled
  // state follows every clipboard change.
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });
  FillGrid();
}

// Settings are saved on each destruction, whether the window was closed or the modal run ended;
// the chart items are released after.
TQuorbelEditForm::~TQuorbelEditForm() {
  RunGuarded([this] { WriteSettings(); });
  ClearChartMenu();
}

QAction* TQuorbelEditForm::AddAction(QMenu* Menu, const char* Caption, void (TQuorbelEditForm::*Handler)()) {
  QAction* action = Menu->addAction(Caption);
  QObject::connect(action, &QAction::triggered, this, Guarded([this, Handler] { (this->*Handler)(); }));
  return action;
}

void TQuorbelEditForm::CreateMenus() {
  FileMenu = MainMenu->addMenu("&File");
  LoadAction = AddAction(FileMenu, "Load", &TQuorbelEditForm::LoadClick);
  SaveAction = AddAction(FileMenu, "Save", &TQuorbelEditForm::SaveClick);
  FileMenu->addSeparator();
  // Close goes straight to close(), which raises the close event that the OnClose handler of
  // ViewValues listens to.
  CloseAction = FileMenu->addAction("Close");
  QObject::connect(CloseAction, &QAction::triggered, this, [this] { close(); });

  EditMenu = MainMenu->addMenu("&Edit");
  CopyAction = AddAction(EditMenu, "&Copy", &TQuorbelEditForm::CopyClick);
  CopyAction->setShortcut(QKeySequence("Ctrl+C"));
  CopyAsRealAction = AddAction(EditMenu, "Copy as real", &TQuorbelEditForm::CopyAsRealClick);
  EditMenu->addSeparator();
  PasteAction = AddAction(EditMenu, "Paste", &TQuorbelEditForm::PasteClick);
  PasteAction->setShortcut(QKeySequence("Ctrl+V"));
  PasteAsComplexAction = AddAction(EditMenu, "Paste as complex", &TQuorbelEditForm::PasteAsComplexClick);
  EditMenu->addSeparator();
  SizeAction = AddAction(EditMenu, "&Size", &TQuorbelEditForm::SizeClick);
  SizeAction->setShortcut(QKeySequence("Ctrl+S"));
  ZeroAction = AddAction(EditMenu, "Initialize to zero", &TQuorbelEditForm::ZeroClick);
  ZeroAction->setShortcut(QKeySequence("Ctrl+I"));
  OperationsMenu = EditMenu->addMenu("Operations");
  TranspAction = AddAction(OperationsMenu, "Transp", &TQuorbelEditForm::TranspClick);
  AdjungAction = AddAction(OperationsMenu, "Adjung", &TQuorbelEditForm::AdjungClick);
  RealPartAction = AddAction(OperationsMenu, "Real part", &TQuorbelEditForm::RealPartClick);
  ImagPartAction = AddAction(OperationsMenu, "Imag part", &TQuorbelEditForm::ImagPartClick);
  MagAction = AddAction(OperationsMenu, "Mag", &TQuorbelEditForm::MagClick);

  OptionsMenu = MainMenu->addMenu("&Options");
  EditableAction = AddAction(OptionsMenu, "Editable", &TQuorbelEditForm::EditableClick);
  EditableAction->setCheckable(true);
  OptionsMenu->addSeparator();
  ColumnWidthAction = AddAction(OptionsMenu, "Column width", &TQuorbelEditForm::ColumnWidthClick);
  // The caption carries the delimiter's text; DelimiterClick rewrites it to whatever was typed.
  DelimiterAction = AddAction(OptionsMenu, "Delimiter = #9", &TQuorbelEditForm::DelimiterClick);
  OptionsMenu->addSeparator();
  StringFormatAction = AddAction(OptionsMenu, "String format", &TQuorbelEditForm::StringFormatClick);
  ScientificAction = AddAction(OptionsMenu, "Use scientific format", &TQuorbelEditForm::ScientificClick);
  ScientificAction->setCheckable(true);
  // Hidden, yet its checked state is still read and written with the settings and followed by
  // FillGrid.
  ScientificAction->setVisible(false);

  ChartMenu = MainMenu->addMenu("Chart");
  // Stays hidden until MakeChartMenu finds at least one registered entry.
  ChartMenu->menuAction()->setVisible(false);

  // Shortcuts work while the grid has the focus, also over the grid's own copy.
  for (QAction* a : {CopyAction, PasteAction, SizeAction, ZeroAction}) {
    // Added to the window too, so these shortcuts fire without the menu being open.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  // Enabled states are recomputed whenever these menus open, because complexity and clipboard
  // contents change between openings.
  QObject::connect(EditMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
  QObject::connect(ChartMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

// --- Showing ---------------------------------------------------------------------------------------

void TQuorbelEditForm::ShowValues(TZundra* Matrix, const std::string& Caption, bool StayOnTop, bool Modal) {
  NilCheck(Matrix, "Matrix = nil");
  // Matrix may be FZundra itself (ViewValues passes Zundra()), in which case nothing is copied. An
  // explicit Caption wins over the object's own caption, and an empty result keeps the current
  // title.
  if (Matrix != FZundra.get()) FZundra->Copy(Matrix);
  const std::string caption = Caption.empty() ? FZundra->Caption() : Caption;
  if (!caption.empty()) SetCaption(caption);
  // Settings come before FillGrid so that the column width and number format apply. PlaceWindow
  // comes after, so centring uses the final size.
  ReadSettings(StayOnTop);
  FillGrid();
  PlaceWindow();
  // Set before ShowModal because the close handler, which runs during the modal run, reads it.
  FModal = Modal;
  if (Modal)
    ShowModal();
  else
    show();
}

void TQuorbelEditForm::ReadSettings(bool StayOnTop) {
  const TRegIniFile ini(DefaultRegistryPath);
  const QRect screen = ScreenRect();
  // A forced stay-on-top style is written back by WriteSettings, so it is also used on later shows
  // that do not ask for it.
  FFormStyle = StayOnTop ? StayOnTopStyle : ini.ReadInteger(Section, "FormStyle", 0);
  setWindowFlag(Qt::WindowStaysOnTopHint, FFormStyle == StayOnTopStyle);
  FFormPosition = ini.ReadInteger(Section, "FormPosition", 4);
  // Without stored values the window keeps its current position.
  move(ini.ReadInteger(Section, "FormLeft", x()), ini.ReadInteger(Section, "FormTop", y()));
  FDelimiter = ini.ReadString(Section, "Delimiter", "\t");
  FStringFormat = ini.ReadString(Section, "StringFormat", "0.0000");
  FColumnWidth = ini.ReadInteger(Section, "ColumnWidth", DefaultColumnWidth);
  if (FColumnWidth < MinColumnWidth) FColumnWidth = DefaultColumnWidth;
  FScientific = ini.ReadBool(Section, "Scientific", false);
  ScientificAction->setChecked(FScientific);
  FLastSaveDir = ini.ReadString(Section, "LastSaveDir", "");
  FLastOpenDir = ini.ReadString(Section, "LastOpenDir", "");
  // Defaults to half the screen in each direction, at least one pixel.
  resize(std::max(ini.ReadInteger(Section, "Width", screen.width() / 2), 1),
         std::max(ini.ReadInteger(Section, "Height", screen.height() / 2), 1));
}

void TQuorbelEditForm::WriteSettings() {
  TRegIniFile ini(DefaultRegistryPath);
  ini.WriteInteger(Section, "FormStyle", FFormStyle);
  ini.WriteInteger(Section, "FormPosition", FFormPosition);
  ini.WriteInteger(Section, "FormLeft", x());
  ini.WriteInteger(Section, "FormTop", y());
  ini.WriteString(Section, "Delimiter", FDelimiter);
  ini.WriteString(Section, "StringFormat", FStringFormat);
  ini.WriteInteger(Section, "ColumnWidth", FColumnWidth);
  ini.WriteBool(Section, "Scientific", FScientific);
  ini.WriteString(Section, "LastSaveDir", FLastSaveDir);
  ini.WriteString(Section, "LastOpenDir", FLastOpenDir);
  ini.WriteInteger(Section, "Width", width());
  ini.WriteInteger(Section, "Height", height());
}

void TQuorbelEditForm::PlaceWindow() {
  // Only FormPosition values 4 to 7 centre the window; any other value leaves it where
  // ReadSettings put it. The stored default of 4 centres.
  if (FFormPosition < 4 || FFormPosition > 7) return;
  const QRect screen = ScreenRect();
  // Example: a 1920x1080 screen at 0,0 and an 800x600 window give position (560, 240).
  move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
}

void TQuorbelEditForm::FillGrid() {
  const TZundra& m = *FZundra;
  // One extra row and column hold the fixed headers. Example: 3 rows, 2 columns, Width 2 gives a
  // 4x5 grid, and cell (0,0) reads "3x2".
  const int rowCount = m.Rows() + 1;
  const int colCount = m.Cols() * m.Width() + 1;
  StringGrid1->SetDefaultColWidth(FColumnWidth);
  // Fixed rows and columns are asked for only when at least one data row or column exists.
  StringGrid1->SetShape(rowCount, colCount, rowCount >= 2 ? 1 : 0, colCount >= 2 ? 1 : 0);
  TGridCellsOf cells(*StringGrid1);
  cells.SetCells(0, 0, std::to_string(m.Rows()) + "x" + std::to_string(m.Cols()));
  // Scientific display passes an empty format string in place of FStringFormat.
  FZundra->ValuesToGrid(cells, 0, 0, FScientific ? std::string() : FStringFormat, true);
  StringGrid1->FitColumns();

  // The window fits the grid: the fixed column, the columns, the frame and a scroll bar's room.
  const QRect screen = ScreenRect();
  const int frame = 2 * StringGrid1->frameWidth();
  const int scrollBar = StringGrid1->verticalScrollBar()->sizeHint().width();
  const int fixedWidth = StringGrid1->FixedCols() ? StringGrid1->verticalHeader()->width() : 0;
  int columns = 0;
  for (int c = 0; c < StringGrid1->columnCount(); ++c) columns += StringGrid1->columnWidth(c);
  // The title's words need room as well, beside the frame's own buttons.
  const int titleWidth = fontMetrics().horizontalAdvance(windowTitle()) + 4 * fontMetrics().height();
  const int gridWidth =
      std::max({fixedWidth + columns + frame + scrollBar, MainMenu->sizeHint().width(), titleWidth});
  // Within 85 % of the screen, then moved onto it: a position stored at another screen size (or
  // scale) near the right or lower edge must not squeeze the window to its row headers.
  const int w = std::clamp(gridWidth, 64, std::max(64, Within85(screen.width())));
  const int rowHeight = StringGrid1->DefaultRowHeight();
  const int headerHeight = StringGrid1->FixedRows() ? StringGrid1->horizontalHeader()->sizeHint().height() : 0;
  const int menuHeight = MainMenu->sizeHint().height() + FCloseRow->sizeHint().height();
  const int gridHeight = menuHeight + headerHeight + StringGrid1->rowCount() * rowHeight + frame + scrollBar;
  // At least one row plus a pixel, at most 85 % of the screen height.
  const int h = std::clamp(gridHeight, rowHeight + 1, std::max(rowHeight + 1, Within85(screen.height())));
  // The layout's minimum size holds from here on, not only once the window shows.
  layout()->activate();
  resize(w, h);
  // Example: x 1800, width 600, screen right edge 1919 gives an upper bound of 1320, so the window
  // moves left to 1320. The std::max keeps the bounds ordered when the window is wider than the
  // screen.
  move(std::clamp(x(), screen.left(), std::max(screen.left(), screen.right() + 1 - width())),
       std::clamp(y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - height())));
  UpdateActions();
}

void TQuorbelEditForm::showEvent(QShowEvent* Event) {
  // Spontaneous show events come from the window system, such as a restore from minimised. The
  // Chart menu is rebuilt only when the program shows the window.
  if (!Event->spontaneous()) {
    MakeChartMenu();
    // The "Chart" menu joins the bar only now: the window widens to show the whole bar.
    const int menu = MainMenu->sizeHint().width();
    // Example: width 500, menu 700, 1920 screen gives min(700, max(500, 1632)), which is 700. The
    // window never grows past the larger of its width and 85 % of the screen.
    if (width() < menu) resize(std::min(menu, std::max(width(), Within85(ScreenRect().width()))), height());
  }
  TForm::showEvent(Event);
}

void TQuorbelEditForm::MakeChartMenu() {
  // Old items go first, so repeated shows never duplicate entries.
  ClearChartMenu();
  ChartMenu->menuAction()->setVisible(!ItemClasses().empty());
  // Each item's constructor appends its own action to ChartMenu, so menu order follows
  // registration order.
  for (const TZundraEditTeeItemClass& c : ItemClasses()) FChartItems.push_back(c.Create(this));
  UpdateActions();
}

// Items are destroyed last first, and each one deletes its action, which empties the Chart menu.
void TQuorbelEditForm::ClearChartMenu() {
  while (!FChartItems.empty()) FChartItems.pop_back();
}

TZundraEditTeeItem* TQuorbelEditForm::ChartItems(int Index) const {
  // An out-of-range index raises the list index error before the vector is touched.
  if (Index < 0 || Index >= ChartItemCount()) TList::Error(Index);
  return FChartItems[static_cast<size_t>(Index)].get();
}

void TQuorbelEditForm::UpdateActions() {
  const bool complex = FZundra->Complex();
  // Paste needs text on the clipboard. Copy as real and the part and magnitude operations need
  // complex values. The transposes are off for a vector window.
  const bool hasText = QGuiApplication::clipboard()->mimeData() && QGuiApplication::clipboard()->mimeData()->hasText();
  CopyAsRealAction->setEnabled(complex);
  PasteAction->setEnabled(hasText);
  PasteAsComplexAction->setEnabled(hasText);
  TranspAction->setEnabled(!FIsVector);
  AdjungAction->setEnabled(!FIsVector);
  RealPartAction->setEnabled(complex);
  ImagPartAction->setEnabled(complex);
  MagAction->setEnabled(complex);
  for (const auto& item : FChartItems) item->Update();
}

// --- Closing -------------------------------------------------------------------------------------

void TQuorbelEditForm::ViewValuesClose() {
  // Runs at most once: a modal run calls it directly, and OnClose can call it as well.
  if (FClosed) return;
  FClosed = true;
  // Only a modal, editable window that was opened on a vector writes back. Otherwise the source
  // vector is left unchanged.
  if (!FModal || !FEditable || !FSourceVec) return;
  ReadBack();
  FSourceVec->CopyZundra(FZundra.get());
}

TQuorbelEditForm* ViewValues(TVec* Vec, const std::string& Caption, bool Modal, bool StayOnTop) {
  NilCheck(Vec, "Vec = nil");
  // The vector is shown as a Length x 1 column with the vec filter preselected (position 2).
  auto form = std::make_unique<TQuorbelEditForm>(nullptr);
  form->DefaultExt = "vec";
  form->OpenFilterIndex = 2;
  form->SaveFilterIndex = 2;
  form->SetIsVector(true);
  form->OnClose = [f = form.get()](TObject*) { f->ViewValuesClose(); };
  form->SetSourceVec(Vec);
  TZundra* m = form->Zundra();
  m->Size(Vec->Length(), 1, Vec->Complex());
  if (Vec->Length() > 0) m->SetCol(Vec, 0);
  if (!Modal) {
    // A non-modal window deletes itself on close, so ownership is released to Qt and the raw
    // pointer is returned.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->ShowValues(m, Caption, StayOnTop, false);
    return form.release();
  }
  // For a modal run the form dies with the unique_ptr after the write-back, so nothing is
  // returned.
  form->ShowValues(m, Caption, StayOnTop, true);
  // A modal run may end without a close event (a modal result); the close handler runs all the same.
  form->ViewValuesClose();
  return nullptr;
}

// --- Reading the values ------------------------------------------------------------------------------

void TQuorbelEditForm::ReadBack() {
  // Commits a cell still being typed before anything else; this happens even in read-only mode.
  StringGrid1->CommitEdit();
  if (!FEditable) return;
  TGridCellsOf cells(*StringGrid1);
  // Parses the grid with the current complexity, so a read-back never changes whether the values
  // are complex.
  FZundra->GridToValues(cells, FZundra->Complex(), true);
}

// Editable: the grid is parsed into Dst. Read-only: the grid only mirrors FZundra, so a copy of
// FZundra gives the same values, and nothing is needed when Dst is FZundra.
void TQuorbelEditForm::CurrentValues(TZundra* Dst) {
  NilCheck(Dst, "Dst = nil");
  StringGrid1->CommitEdit();
  if (FEditable) {
    TGridCellsOf cells(*StringGrid1);
    Dst->GridToValues(cells, FZundra->Complex(), true);
  } else if (Dst != FZundra.get()) {
    Dst->Copy(FZundra.get());
  }
}

void TQuorbelEditForm::ReplaceValues(const std::function<void(TZundra* Dst)>& Fill) {
  // Fill works on a separate object. It may read FZundra (RealPart, Size), and if it raises,
  // FZundra and the grid stay as they were.
  TPooled<TZundra> fresh;
  Fill(fresh.Get());
  FZundra->Copy(fresh.Get());
  FillGrid();
}

void TQuorbelEditForm::SetEditable(bool Value) {
  // Turning editing off folds pending edits into FZundra first, so they are kept after the grid
  // becomes read-only.
  if (!Value && FEditable) ReadBack();
  FEditable = Value;
  EditableAction->setChecked(Value);
  StringGrid1->SetEditing(Value);
}

// --- File ------------------------------------------------------------------------------------------

void TQuorbelEditForm::LoadClick() {
  TFileDialogRequest request{fdmOpen, "", OpenFilter, DefaultExt, FLastOpenDir, "", OpenFilterIndex};
  const bool chosen = PromptForFileName(request);
  // The chosen filter is remembered even when the dialog is cancelled.
  OpenFilterIndex = request.FilterIndex;
  if (!chosen) {
    // On cancel the grid is rebuilt from FZundra.
    FillGrid();
    return;
  }
  FLastOpenDir = FolderOf(request.FileName);
  ReplaceValues([&](TZundra* Dst) {
    // Cases follow OpenFilter's order; any other index keeps the current values.
    switch (request.FilterIndex) {
      case 1:
        Dst->LoadFromFile(request.FileName);
        break;
      case 2: {
        TPooled<TVec> vec;
        vec->LoadFromFile(request.FileName);
        Dst->CopyVec(vec.Get(), vec->Length());
        break;
      }
      case 3: {
        TStringList lines;
        lines.LoadFromFile(request.FileName);
        Dst->StringsToValues(lines, FDelimiter);
        break;
      }
      default:
        Dst->Copy(FZundra.get());
    }
  });
}

void TQuorbelEditForm::SaveClick() {
  TFileDialogRequest request{fdmSave, "", SaveFilter, DefaultExt, FLastSaveDir, "", SaveFilterIndex};
  // A cancelled save returns before the filter index or folder is remembered.
  if (!PromptForFileName(request)) return;
  SaveFilterIndex = request.FilterIndex;
  FLastSaveDir = FolderOf(request.FileName);
  // Grid edits are folded in first, so the saved values are the ones on screen.
  ReadBack();
  switch (request.FilterIndex) {
    case 1:
      FZundra->SaveToFile(request.FileName, false);
      break;
    case 2: {
      TPooled<TVec> vec;
      vec->CopyZundra(FZundra.get());
      vec->SaveToFile(request.FileName, false);
      break;
    }
    case 3: {
      TStringList lines;
      FZundra->ValuesToStrings(lines, FDelimiter, "", "");
      lines.SaveToFile(request.FileName);
      break;
    }
    case 4:
      FZundra->SaveToMatrixMarketFile(request.FileName);
      break;
    default:
      break;
  }
}

// --- Edit ------------------------------------------------------------------------------------------

std::string TQuorbelEditForm::ClipboardText() const { return QGuiApplication::clipboard()->text().toStdString(); }

void TQuorbelEditForm::PutOnClipboard(TZundra* Values) {
  TStringList lines;
  // Rows go out as lines joined with the current delimiter, the same form PasteClick reads back.
  Values->ValuesToStrings(lines, FDelimiter, "", "");
  QGuiApplication::clipboard()->setText(QString::fromStdString(lines.Text()));
}

void TQuorbelEditForm::CopyClick() {
  ReadBack();
  PutOnClipboard(FZundra.get());
}

// Only the copy loses its complexity; FZundra is untouched.
void TQuorbelEditForm::CopyAsRealClick() {
  ReadBack();
  TPooled<TZundra> real;
  real->Copy(FZundra.get());
  real->SetComplex(false);
  PutOnClipboard(real.Get());
}

void TQuorbelEditForm::PasteClick() {
  TStringList lines;
  // Parsing into a fresh object means an unreadable clipboard leaves the current values as they
  // were.
  lines.SetText(ClipboardText());
  ReplaceValues([&](TZundra* Dst) { Dst->StringsToValues(lines, FDelimiter); });
}

void TQuorbelEditForm::PasteAsComplexClick() {
  TStringList lines;
  lines.SetText(ClipboardText());
  ReplaceValues([&](TZundra* Dst) {
    Dst->StringsToValues(lines, FDelimiter);
    // A real result needs an even number of columns to become complex. Example: 3 columns raises,
    // while 4 pass.
    if (!Dst->Complex() && Dst->Cols() % 2 != 0) ERaise("Odd number of values in a row: not complex");
    Dst->SetComplex(true);
  });
}

void TQuorbelEditForm::SizeClick() {
  int rows = FZundra->Rows();
  int cols = 1;
  if (FIsVector) {
    // A vector asks only for the length, and its column count stays 1. A non-numeric answer raises
    // in StrToInt before anything changes.
    rows = StrToInt(InputBox("New vector length", "Length:", std::to_string(rows)));
  } else {
    rows = StrToInt(InputBox("New number of rows", "Rows:", std::to_string(rows)));
    cols = StrToInt(InputBox("New number of cols", "Cols:", std::to_string(FZundra->Cols())));
  }
  ReplaceValues([&](TZundra* Dst) {
    Dst->Copy(FZundra.get());
    Dst->Resize(rows, cols);
    // FZundra still has the old shape here, because ReplaceValues copies into it only after Fill
    // returns.
    ZeroAddedCells(Dst, FZundra->Rows(), FZundra->Cols());
  });
}

void TQuorbelEditForm::ZeroClick() {
  FZundra->SetZero();
  FillGrid();
}

void TQuorbelEditForm::TranspClick() {
  // Edits are folded in first, so the transpose includes them.
  ReadBack();
  FZundra->Transp();
  FillGrid();
}

void TQuorbelEditForm::AdjungClick() {
  ReadBack();
  FZundra->ConjTransp();
  FillGrid();
}

void TQuorbelEditForm::RealPartClick() {
  // Dst is filled from FZundra's current values; the result replaces them only if that succeeds.
  ReadBack();
  ReplaceValues([&](TZundra* Dst) { Dst->RealPart(FZundra.get()); });
}

void TQuorbelEditForm::ImagPartClick() {
  ReadBack();
  ReplaceValues([&](TZundra* Dst) { Dst->ImagPart(FZundra.get()); });
}

void TQuorbelEditForm::MagClick() {
  ReadBack();
  ReplaceValues([&](TZundra* Dst) { Dst->Mag(FZundra.get()); });
}

// --- Options ---------------------------------------------------------------------------------------

void TQuorbelEditForm::EditableClick() { SetEditable(EditableAction->isChecked()); }

void TQuorbelEditForm::ColumnWidthClick() {
  const int width = StrToInt(InputBox("Column width selection", "New column width:", std::to_string(FColumnWidth)));
  // FColumnWidth changes only after both the number and the minimum check pass.
  if (width < MinColumnWidth) ERaise("Column width < 4");
  FColumnWidth = width;
  FillGrid();
}

void TQuorbelEditForm::DelimiterClick() {
  // The prompt always starts at "#9", not at the current delimiter.
  const std::string text = InputBox("Set new delimiter", "Delimiter:", "#9");
  DelimiterAction->setText(QString::fromStdString("Delimiter = " + text));
  // Example: ";" gives ";", while "", "#0" or "#x" put back the tab and its "#9" caption.
  if (!ParseDelimiter(text, FDelimiter)) {
    DelimiterAction->setText("Delimiter = #9");
    FDelimiter = "\t";
  }
  FillGrid();
}

void TQuorbelEditForm::StringFormatClick() {
  FStringFormat = InputBox("String format selection", "New string format:", FStringFormat);
  FillGrid();
}

// Only stores the flag; the grid shows the new format at the next FillGrid.
void TQuorbelEditForm::ScientificClick() { FScientific = ScientificAction->isChecked(); }

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterQuorbelEditUnit() { RegisterFormClass<TQuorbelEditForm>("TQuorbelEditForm"); }

void UnRegisterQuorbelEditUnit() { UnRegisterFormClass("TQuorbelEditForm"); }
