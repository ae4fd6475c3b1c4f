/*
 * Runs the demo browser's main window: a tree of demos parsed from a fixed list, a tab that hosts
 * the chosen demo window, and a tab that shows its source followed by the helper units it
 * includes. The list text sits in a hidden memo. LoadTree parses it into tree items whose UserRole
 * data is an index into FNodes and FInfos, so selection, the previous and next buttons, and the
 * source tab all look up one entry by that index. Selecting a node replaces the single demo
 * window. Opening the source tab rebuilds the viewer only when the unit changes. The source folder
 * is the stored setting, or else the first candidate folder that holds the project file.
 */
#include "demo/Main.h"

#include "demo/SourceHighlight.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/Settings.h"
#include "platform/vcl/Streams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#ifndef ZUNDRA_DEMO_SOURCE_DIR
// When the build gives no source folder, the third candidate is empty, and HasProjectFile rejects
// an empty folder.
#define ZUNDRA_DEMO_SOURCE_DIR ""
#endif

const char* const QuorbelMotto =
    "\"Quorbel was created to help shorten the development time of commercial scientific applications.\"";
const char* const MakerAddress = "www.halcyra.example";
const char* const StartupNotice =
    "Although the user interface of this demo is \"real-time\" in many cases, it is very easy for the user to set "
    "parameters, which could cause underlying algorithms to use up all the CPU and lock up the application. This "
    "is not an error condition! The application will eventually recover. In case of real time recording and "
    "playback, when the data is streamed continuously, a failure to process data in real time may result in a "
    "permanent application lock up. Real time features have been tested at 1024x768 True Color with an 800 MHz CPU "
    "and 20 FPS. Higher resolution might strongly increase the CPU time needed for screen updates!";
// The settings key and value under which btnConfigClick stores the chosen source folder, and from
// which StoredDemoPath reads it back.
const char* const DemoKey = "\\Software\\Halcyra";
const char* const DemoPathValue = "DemoPath";

namespace {

// The program's own source: its presence marks a folder of demo sources.
const char* const ProjectFile = "Sigdemo.cpp";
// The extension of the unit sources. The separator line that DemoSourceText writes before each
// helper also prints it.
const char* const UnitExtension = ".cpp";

const QColor BannerColor(0, 102, 151);

// Only spaces and tabs count as indentation in the demo list, one blank per level.
bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// The SansSerif hint lets another sans-serif face stand in where the named family is missing.
QFont ArialFont(int Pixels, bool Bold = false, bool Italic = false) {
  QFont f("Arial");
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(Pixels);
  f.setBold(Bold);
  f.setItalic(Italic);
  return f;
}

void SetColor(QWidget* W, QPalette::ColorRole Role, const QColor& C) {
  QPalette p = W->palette();
  p.setColor(Role, C);
  W->setPalette(p);
}

// A fixed-height strip in the banner colour. autoFillBackground is needed for the palette's Window
// colour to be painted behind the children.
QWidget* BannerPanel(QWidget* Parent, const char* Name, int Height) {
  auto* panel = new QWidget(Parent);
  panel->setObjectName(Name);
  panel->setFixedHeight(Height);
  panel->setAutoFillBackground(true);
  SetColor(panel, QPalette::Window, BannerColor);
  return panel;
}

// Our logo: a sine wave over spectrum bars in a rounded frame, drawn for the banner's colour.
QPixmap DemoLogo() {
  constexpr int size = 64;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(QColor(0, 70, 110));
  p.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), 10, 10);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 210, 0));
  // Bar heights in pixels. Each bar is 5 wide, the bars start 7 pixels apart, and each rises from
  // 10 pixels above the bottom edge.
  constexpr int bars[] = {10, 26, 40, 22, 14, 8};
  for (int i = 0; i < 6; ++i) p.drawRect(QRectF(11 + i * 7, size - 10 - bars[i], 5, bars[i]));
  QPainterPath wave;
  for (int x = 0; x <= 48; ++x) {
    // Two periods of 24 pixels across 48 pixels, centred 26 pixels down with an amplitude of 12,
    // so y runs from 14 to 38.
    const double y = 26 - 12 * std::sin(x * 2 * std::numbers::pi / 24.0);
    if (x == 0)
      wave.moveTo(8 + x, y);
    else
      wave.lineTo(8 + x, y);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 2.5));
  p.drawPath(wave);
  return pixmap;
}

// A flat button with white text on the banner. Bold is used for the arrow buttons, which get a
// 32-pixel minimum width instead of 96.
QPushButton* FlatButton(QWidget* Parent, const char* Name, const char* Caption, bool Bold = false) {
  auto* b = new QPushButton(Caption, Parent);
  b->setObjectName(Name);
  b->setFlat(true);
  b->setAutoFillBackground(false);
  QFont f = b->font();
  f.setBold(Bold);
  b->setFont(f);
  QPalette p = b->palette();
  p.setColor(QPalette::ButtonText, Qt::white);
  // Disabled text is a dimmed blue, so an arrow button visibly greys out when there is no previous
  // or next node.
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 160, 190));
  p.setColor(QPalette::Button, BannerColor);
  b->setPalette(p);
  b->setMinimumWidth(Bold ? 32 : 96);
  return b;
}

// The least width at which the word-wrapped Label shows its whole text in Height pixels.
int LeastWidthWithin(const QLabel& Label, int Height) {
  // A binary search over widths 1 to 4096 that relies on the height only falling as the width
  // grows. If even 4096 is too tall, 4096 is returned.
  int lo = 1, hi = 4096;  // heightForWidth only falls as the width grows
  if (Label.heightForWidth(hi) > Height) return hi;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    // A width that fits becomes the new upper bound, so the loop ends at the least width that
    // fits. If every width from 300 up fits, mid 2048 fits and hi drops to 2048, and so on down to
    // 300.
    if (Label.heightForWidth(mid) <= Height)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// The width that shows every name of Tree whole, each at its depth, with its vertical scroll bar.
int NamesWidth(QTreeWidget& Tree) {
  const QStyle& style = *Tree.style();
  // The margin the item view keeps on each side of the text, the same one TreeToolTip uses.
  const int margin = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &Tree) + 1;
  int widest = 0;
  for (QTreeWidgetItemIterator it(&Tree); *it; ++it) {
    // A decorated root adds one indentation for the branch indicator of the top-level items, and
    // each ancestor adds one more.
    int depth = Tree.rootIsDecorated() ? 1 : 0;
    for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
    widest = std::max(widest, depth * Tree.indentation() + Tree.fontMetrics().horizontalAdvance((*it)->text(0)) +
                                  2 * margin);
  }
  // Adds the frame on both sides plus the scroll bar's width, so names stay whole when the
  // vertical scroll bar appears.
  return widest + 2 * Tree.frameWidth() + style.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &Tree);
}

// The stored "DemoPath"; "" when the key or value is missing or the settings cannot be read.
std::string StoredDemoPath() {
  try {
    TRegistry reg;
    // A missing key gives an empty path, the same as settings that cannot be read.
    if (!reg.OpenKeyReadOnly(DemoKey)) return "";
    return reg.ReadString(DemoPathValue);
  } catch (const ERegistryException&) {
    return "";
  }
}

void DeleteStoredDemoPath() {
  TRegistry reg;
  // The key is opened without being created, so nothing is deleted or written when it does not
  // exist.
  if (reg.OpenKey(DemoKey, false)) reg.DeleteValue(DemoPathValue);
}

bool HasProjectFile(const std::string& Folder) {
  std::error_code ec;
  // An empty folder is rejected outright. With the error_code overload a filesystem failure does
  // not throw and counts as no project file.
  return !Folder.empty() && std::filesystem::is_regular_file(std::filesystem::path(Folder) / ProjectFile, ec);
}

std::string LowerAscii(std::string S) {
  // Goes through unsigned char so that tolower gets a valid argument for bytes above 127.
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return S;
}

// The file Unit + Extension in Folder, also when its name differs in letter case only.
std::string UnitFile(const std::string& Folder, const std::string& Unit, const char* Extension = UnitExtension) {
  namespace fs = std::filesystem;
  const std::string name = Unit + Extension;
  const fs::path exact = fs::path(Folder) / name;
  std::error_code ec;
  // Tries the exact path first. Otherwise the folder is scanned for a name that matches when ASCII
  // case is ignored. If neither exists, the exact path is still returned.
  if (fs::exists(exact, ec)) return exact.string();
  const std::string wanted = LowerAscii(name);
  // A folder that cannot be listed sets ec and yields an end iterator, so the loop runs zero
  // times.
  for (const fs::directory_entry& e : fs::directory_iterator(Folder, ec))
    if (LowerAscii(e.path().filename().string()) == wanted) return e.path().string();
  return exact.string();
}

// The source text with every line break (CR LF, CR, LF) as one LF, so that a position in the text
// is the same position in the viewer.
QString ReadSource(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  // The whole file is read into one buffer of its size and then decoded as UTF-8.
  QByteArray bytes(static_cast<qsizetype>(file.Size()), '\0');
  file.ReadBuffer(bytes.data(), static_cast<int>(bytes.size()));
  QString text = QString::fromUtf8(bytes);
  // CR LF is replaced first. Replacing lone CRs first would turn each CR LF into two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar(u'\r'), QChar(u'\n'));
  return text;
}

// Adds the wiring units Text includes ("#include "demo/<name>.h"") to Units, in order, each once.
void AddIncludedWiringUnits(const QString& Text, std::vector<std::string>& Units) {
  // With MultilineOption, ^ matches at every line start, so only includes that begin a line count.
  // The capture is the bare unit name, e.g. LiveDemo for an include of "demo/LiveDemo.h".
  static const QRegularExpression include(QStringLiteral("^#include \"demo/(\\w+)\\.h\""),
                                          QRegularExpression::MultilineOption);
  for (const QRegularExpressionMatch& m : include.globalMatch(Text)) {
    const std::string name = m.captured(1).toStdString();
    // Only names in DemoWiringUnits are followed, and other demo headers are ignored. A name
    // already in Units is skipped, which also stops include cycles from looping.
    const bool wiring = std::find(DemoWiringUnits.begin(), DemoWiringUnits.end(), name) != DemoWiringUnits.end();
    if (wiring && std::find(Units.begin(), Units.end(), name) == Units.end()) Units.push_back(name);
  }
}

// The header "<Unit>.h" beside the sources, empty when there is none.
QString HeaderText(const std::string& Folder, const std::string& Unit) {
  const std::string file = UnitFile(Folder, Unit, ".h");
  std::error_code ec;
  // A missing header gives an empty text, in which no include matches.
  return std::filesystem::is_regular_file(file, ec) ? ReadSource(file) : QString();
}

}  // namespace

// The helper units whose sources DemoSourceText appends after a demo's own source. Captured
// include names are matched against them exactly.
const std::vector<std::string> DemoWiringUnits{"DemoCharts", "FilterDemoSupport", "PeakDemoTools",
                                               "BicoherencePlots", "LiveDemo", "LiveScopes"};

// A demo runs on the helpers its source and its header include, and on those the helpers include in
// turn (the live scopes' recorder helper brings the timer of LiveDemo, which brings the charts of
// DemoCharts): every one is shown, nearest first.
QString DemoSourceText(const std::string& Folder, const std::string& Unit) {
  QString text = ReadSource(UnitFile(Folder, Unit));
  std::vector<std::string> helpers;
  AddIncludedWiringUnits(text, helpers);
  AddIncludedWiringUnits(HeaderText(Folder, Unit), helpers);
  // An index loop, because helpers grows inside the loop as each helper's own includes are added.
  // Each added name is visited later, so helpers come nearest first and every one appears once.
  for (size_t i = 0; i < helpers.size(); ++i) {
    const std::string helper = helpers[i];
    // The unit itself already starts the text, so it is not appended again when it turns up among
    // the helpers.
    if (helper == Unit) continue;
    const QString source = ReadSource(UnitFile(Folder, helper));
    AddIncludedWiringUnits(source, helpers);
    AddIncludedWiringUnits(HeaderText(Folder, helper), helpers);
    // Makes sure the separator starts on its own line even when the text so far does not end with
    // a line break.
    if (!text.endsWith(u'\n')) text += u'\n';
    // For LiveDemo the separator names LiveDemo.cpp and "demo/LiveDemo.h", between runs of equals
    // signs.
    text += QStringLiteral("\n// ==== %1%2: the helpers used above, from \"demo/%1.h\" ====\n\n")
                .arg(QString::fromStdString(helper), QString::fromLatin1(UnitExtension));
    text += source;
  }
  return text;
}

std::vector<TDemoLine> ParseDemoList(const std::vector<std::string>& Lines) {
  std::vector<TDemoLine> result;
  int previous = -1;
  for (size_t n = 0; n < Lines.size(); ++n) {
    const std::string& line = Lines[n];
    size_t depth = 0;
    while (depth < line.size() && IsBlank(line[depth])) ++depth;
    // Empty lines and lines of blanks only are skipped and leave the previous level unchanged.
    if (depth == line.size()) continue;
    // A line may go at most one level deeper than the one before it, so the first line must have
    // depth 0. Going back up by any number of levels is allowed.
    if (static_cast<int>(depth) > previous + 1)
      ERaise("Invalid level of line " + std::to_string(n + 1) + " of the demo list");
    previous = static_cast<int>(depth);
    TDemoLine d;
    d.Depth = previous;
    const std::string text = line.substr(depth);
    const size_t semi = text.find(';');
    // A line without a semicolon is a caption only. With one it is Caption;ClassName with an
    // optional ;UnitName. For example, " Windows;TWindowsDemoForm;WindowsDemo" gives depth 1,
    // caption Windows, class TWindowsDemoForm and unit WindowsDemo.
    d.HasRecord = semi != std::string::npos;
    if (!d.HasRecord) {
      d.Caption = text;
    } else {
      d.Caption = text.substr(0, semi);
      const std::string rest = text.substr(semi + 1);
      const size_t second = rest.find(';');
      // With no second semicolon, substr up to npos takes the whole rest as the class name and
      // UnitName stays empty.
      d.ClassName = rest.substr(0, second);
      if (second != std::string::npos) d.UnitName = rest.substr(second + 1);
    }
    result.push_back(std::move(d));
  }
  return result;
}

const std::vector<std::string>& DemoListLines() {
  // One leading space per tree level. Entries without a unit name get no source tab.
  static const std::vector<std::string> lines{
      "Introduction;TIntroduction",
      "Spectral analysis;TIntroSpectralForm",
      " Windows;TWindowsDemoForm;WindowsDemo",
      " Cross-spectrum;TCoherenceTestForm;CoherenceTest",
      " Spectrum estimation;TAutoregressDemoForm;AutoregressDemo",
      " Chirp-Z-transform;TCZTDemoForm;CZTDemo",
      " Signal browsing;TBrowseDemoForm;BrowseDemo",
      " Energy of bands;TFrequencyBandsForm;FrequencyBands",
      " Cepstral analysis;TCepstrumDemoForm;CepstrumDemo",
      "Spectrum peak analysis;TIntroPeakSpectralForm",
      " Peak marking;TPeakMarkingBasicForm;PeakMarkingBasic",
      " Peak formatting;TPeakMarkingFormatingForm;PeakMarkingFormating",
      " Peak filtering;TPeakFilteringForm;PeakFiltering",
      " Peak interpolation;TPeakInterpolateForm;PeakInterpolate",
      " Order tracking;TPeakMarkingOrderForm;PeakMarkingOrder",
      " Amplt ratios;TAmpltRatiosForm;AmpltRatios",
      "Higher order spectral analysis;TIntroHigherSpectralForm",
      " Bicoherence;TBispectrumTestForm;BispectrumTest",
      " Bicoherence surface;TBispectrumSurfaceForm;BispectrumSurface",
      " Bicoherence grid;TBispectrumGridForm;BispectrumColorGrid",
      " Bicoherence test;TBicoherenceTestForm;BicoherenceTest",
      "Signal processing;TIntroSignalForm",
      " Window based filters;TWindowFiltersForm;WindowFilters",
      " Parks McClellan;TOptimalFiltersForm;OptimalFilters",
      " IIR filters;TIirFilteringForm;IIRFiltering",
      " Pole-Zero;TIirZerosForm;IIRZeros",
      " Group delay;TIirGroupDelayForm;IirGroupDelay",
      " Zoom-spectrum;TDemodulatorForm;Demodulator",
      " Envelope detection;TEnvelopeDemoForm;EnvelopeDemo",
      " Integration/Differentiation;TDifferentiatorForm;Differentiator",
      " Phase shifters;TPhaseShifterForm;PhaseShifter",
      " Savitzky-Golay filter;TSavGolayDemoForm;SavGolayDemo",
      " Median filter;TMedianDemoForm;MedianDemo",
      " Decimation/interpolation;TInterpolateDecimateForm;InterpolateDecimate",
      " Signal generator;TGeneratorDemoForm;GeneratorDemo",
      " Discrete series;TDiscreteSeriesDemoForm;DiscreteSeriesDemo",
      " Phase demo;TPhaseDemoForm;PhaseDemo",
      " Filter editor;TFiltersDemoForm;FiltersDemo",
      "Playback and Recording;TIntroPlaybackForm",
      " Monitor playback;TPlaybackDemoForm;PlaybackDemo",
      " Monitor recording;TMonitorDemoForm;MonitorDemo",
      " Recording trigger;TTriggerDemoForm;TriggerDemo",
      " Cross spectrum;TOnLineCoherenceForm;OnLineCoherence",
      " Bicoherence;TOnLineBicoherenceForm;OnLineBicoherence",
      " Phase scope;TPhaseScopeForm;PhaseScope",
      " Lissajous;TLissajousScopeForm;LissajousScope",
      "Design;TIntroDesignForm",
      "Performance;TIntroPerformanceForm",
      "Function list;TIntroFunList",
      "Component list;TIntroCompListForm"};
  return lines;
}

ZUNDRA_PUBLISH(TfrmMain) {}

TfrmMain::TfrmMain(TComponent* AOwner, QWidget* Parent) : TForm(AOwner, Parent) {
  // The current directory, the executable's folder and the build-time source folder, which
  // DemoFolder tries in this order after the stored path.
  SourceFolderCandidates = {".", QCoreApplication::applicationDirPath().toStdString(), ZUNDRA_DEMO_SOURCE_DIR};
  SetCaption("Halcyra: DSP for Quorbel");
  SetCloseOnEscape(false);  // the program ends through "&Close" or the close box only
  resize(750, 469);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  BuildControls();
  // FormCreate runs through RunGuarded, like the handlers that BuildControls connects through
  // Guarded.
  RunGuarded([this] { FormCreate(); });
}

TfrmMain::~TfrmMain() {
  // The demo window and the viewer go first, while the controls they sit on still exist.
  delete FDemoWindow;
  FDemoWindow = nullptr;
  FreeSourceViewer();
}

void TfrmMain::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The hidden memo holds the demo list, one entry per line. LoadTree parses it back from this
  // text.
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->hide();
  QStringList list;
  for (const std::string& l : DemoListLines()) list << QString::fromStdString(l);
  Memo1->setPlainText(list.join(u'\n'));

  // Created without a parent; adding it to the splitter below parents it.
  TreeView1 = new QTreeWidget;
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setMouseTracking(true);
  QPalette tree = TreeView1->palette();
  tree.setColor(QPalette::Base, QColor(255, 255, 213));
  // The selection stays visible when the tree loses the focus.
  tree.setColor(QPalette::Inactive, QPalette::Highlight, tree.color(QPalette::Active, QPalette::Highlight));
  tree.setColor(QPalette::Inactive, QPalette::HighlightedText, tree.color(QPalette::Active, QPalette::HighlightedText));
  TreeView1->setPalette(tree);

  PageControl1 = new QTabWidget;
  PageControl1->setObjectName("PageControl1");
  PageControl1->setTabPosition(QTabWidget::South);
  TabForm = new QWidget;
  TabForm->setObjectName("TabForm");
  auto* formLayout = new QVBoxLayout(TabForm);
  formLayout->setContentsMargins(0, 0, 0, 0);
  TabSource = new QWidget;
  TabSource->setObjectName("TabSource");
  auto* sourceLayout = new QVBoxLayout(TabSource);
  sourceLayout->setContentsMargins(0, 0, 0, 0);
  btnConfig = new QPushButton("Configure", TabSource);
  btnConfig->setObjectName("btnConfig");
  sourceLayout->addWidget(btnConfig, 0, Qt::AlignLeft | Qt::AlignTop);
  PageControl1->addTab(TabForm, "Example");
  PageControl1->addTab(TabSource, "Source code");

  Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(2);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(TreeView1);
  Splitter1->addWidget(PageControl1);
  Splitter1->setStretchFactor(1, 1);
  // The initial widths of the tree and the tabs. Stretch factor 1 gives any extra width to the
  // tabs only.
  Splitter1->setSizes({177, 571});

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);

  layout->addWidget(BuildBanner());
  layout->addWidget(Splitter1, 1);
  layout->addWidget(BuildBottomBar());
  layout->addWidget(StatusBar1);

  // These widgets report mouse moves without a pressed button and route their events through
  // eventFilter. The banner and logo clear the link underline, the address label handles hover and
  // click, and the tree viewport handles tooltips.
  for (QWidget* w : {static_cast<QWidget*>(Label3), Panel2, static_cast<QWidget*>(Image1), TreeView1->viewport()}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
  QObject::connect(TreeView1, &QTreeWidget::currentItemChanged, Guarded([this] { TreeView1Change(); }));
  QObject::connect(PageControl1, &QTabWidget::currentChanged, Guarded([this] { PageControl1Change(); }));
  QObject::connect(btnPrevious, &QPushButton::clicked, Guarded([this] { btnPreviousClick(); }));
  QObject::connect(btnNext, &QPushButton::clicked, Guarded([this] { btnNextClick(); }));
  QObject::connect(btnClose, &QPushButton::clicked, Guarded([this] { btnCloseClick(); }));
  QObject::connect(btnConfig, &QPushButton::clicked, Guarded([this] { btnConfigClick(); }));
}

QWidget* TfrmMain::BuildBanner() {
  Panel2 = BannerPanel(this, "Panel2", 81);
  auto* layout = new QHBoxLayout(Panel2);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(12);
  Image1 = new QLabel(Panel2);
  Image1->setObjectName("Image1");
  Image1->setPixmap(DemoLogo());
  Label1 = new QLabel(Panel2);
  Label1->setObjectName("Label1");
  Label1->setFont(ArialFont(23));
  SetColor(Label1, QPalette::WindowText, Qt::white);
  Label2 = new QLabel(QuorbelMotto, Panel2);
  Label2->setObjectName("Label2");
  Label2->setFont(ArialFont(12, false, true));
  Label2->setWordWrap(true);
  SetColor(Label2, QPalette::WindowText, QColor(192, 192, 192));
  Label3 = new QLabel(MakerAddress, Panel2);
  Label3->setObjectName("Label3");
  Label3->setCursor(Qt::PointingHandCursor);
  SetColor(Label3, QPalette::WindowText, Qt::yellow);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(Label1);
  texts->addWidget(Label2);
  texts->addStretch(1);
  layout->addWidget(Image1, 0, Qt::AlignVCenter);
  layout->addLayout(texts, 1);
  layout->addWidget(Label3, 0, Qt::AlignRight | Qt::AlignBottom);
  // The motto wraps into the room under the title, never into more lines than the banner holds.
  const QMargins m = layout->contentsMargins();
  // The height left for the motto: the 81-pixel banner minus the top and bottom margins of 4, one
  // line of the title font, and the spacing of 2.
  const int room = Panel2->height() - m.top() - m.bottom() - Label1->fontMetrics().height() - texts->spacing();
  // Giving the motto this least width keeps it within that height, so narrowing the window cannot
  // wrap it into more lines than the banner shows.
  Label2->setMinimumWidth(LeastWidthWithin(*Label2, room));
  return Panel2;
}

QWidget* TfrmMain::BuildBottomBar() {
  Panel1 = BannerPanel(this, "Panel1", 31);
  auto* layout = new QHBoxLayout(Panel1);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(4);
  btnPrevious = FlatButton(Panel1, "btnPrevious", "<", true);
  btnNext = FlatButton(Panel1, "btnNext", ">", true);
  btnClose = FlatButton(Panel1, "btnClose", "&Close");
  btnHelp = FlatButton(Panel1, "btnHelp", "Quorbel &Help");
  layout->addWidget(btnPrevious);
  layout->addWidget(btnNext);
  layout->addStretch(1);
  layout->addWidget(btnClose);
  layout->addWidget(btnHelp);
  return Panel1;
}

void TfrmMain::FormCreate() {
  PageControl1->setCurrentWidget(TabForm);
  LoadTree();
  // Only the first top-level entry is opened. FNodes.front() is the first non-blank line parsed.
  if (!FNodes.empty()) FNodes.front()->setExpanded(true);
  TreeView1->setAttribute(Qt::WA_Hover);
  ShowMessage(StartupNotice);
}

void TfrmMain::LoadTree() {
  std::vector<std::string> text;
  // The list is parsed back from the memo's text, so changing the memo's lines before this call
  // changes the tree.
  for (const QString& line : Memo1->toPlainText().split(u'\n')) text.push_back(line.toStdString());
  const std::vector<TDemoLine> lines = ParseDemoList(text);
  std::vector<QTreeWidgetItem*> parents;  // the last node at each depth
  for (const TDemoLine& line : lines) {
    const size_t depth = static_cast<size_t>(line.Depth);
    // Cutting parents to the line's depth keeps only the ancestors of the new line, the last of
    // them being its parent. ParseDemoList allows at most one level deeper, so parents.back()
    // exists whenever depth is above 0. After Windows at depth 1, parents holds the group and
    // Windows; the next depth-0 line empties it.
    parents.resize(depth);
    auto* item = depth == 0 ? new QTreeWidgetItem(TreeView1) : new QTreeWidgetItem(parents.back());
    item->setText(0, QString::fromStdString(line.Caption));
    parents.push_back(item);
    std::unique_ptr<TExampleInfo> info;
    // A line without a semicolon stores no info, so selecting it leaves the current demo window in
    // place. A record whose class is not registered keeps an info with no FormClass and no unit:
    // selecting it clears the demo window and hides the source tab.
    if (line.HasRecord) {
      info = std::make_unique<TExampleInfo>();
      if (FormClassRegistered(line.ClassName)) {
        const std::string name = line.ClassName;
        // Captures the class name by value. Each call creates a new window owned by AOwner.
        info->FormClass = [name](TComponent* AOwner, QWidget* Parent) { return CreateForm(name, AOwner, Parent); };
        info->UnitName = line.UnitName;
      }
    }
    // The item's UserRole holds its index into FNodes and FInfos. Both vectors grow together here,
    // so one index addresses both.
    item->setData(0, Qt::UserRole, static_cast<int>(FNodes.size()));
    FNodes.push_back(item);
    FInfos.push_back(std::move(info));
  }
  TreeView1->setMinimumWidth(NamesWidth(*TreeView1));  // every name readable, also beside a scroll bar
}

QTreeWidgetItem* TfrmMain::Node(int Index) const {
  // Out-of-range indices, including the -1 that SelectedIndex returns with no selection, give
  // null.
  return Index >= 0 && Index < NodeCount() ? FNodes[static_cast<size_t>(Index)] : nullptr;
}

const TExampleInfo* TfrmMain::NodeInfo(int Index) const {
  return Index >= 0 && Index < static_cast<int>(FInfos.size()) ? FInfos[static_cast<size_t>(Index)].get() : nullptr;
}

int TfrmMain::SelectedIndex() const {
  const QTreeWidgetItem* item = TreeView1->currentItem();
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TfrmMain::SelectNode(int Index) {
  QTreeWidgetItem* item = Node(Index);
  if (!item) return;
  // Only the direct parent is expanded, which is enough for the two levels of the list.
  if (item->parent()) item->parent()->setExpanded(true);
  TreeView1->setCurrentItem(item);
  TreeView1->scrollToItem(item);
}

void TfrmMain::TreeView1Change() {
  // Switches back to the example tab first, so the chosen demo shows rather than the source of the
  // previous one.
  PageControl1->setCurrentWidget(TabForm);
  const int index = SelectedIndex();
  const TExampleInfo* info = NodeInfo(index);
  if (info) ShowDemo(*info);
  const QString caption = index >= 0 ? Node(index)->text(0) : QString();
  Label1->setText(caption);
  StatusBar1->showMessage(caption);
  // The arrow buttons follow the flat index in list order, so Next steps from a group entry into
  // its first child and from a last child into the next group.
  btnPrevious->setEnabled(index > 0);
  btnNext->setEnabled(index < NodeCount() - 1);
  PageControl1->setTabVisible(PageControl1->indexOf(TabSource), info && !info->UnitName.empty());
}

void TfrmMain::ShowDemo(const TExampleInfo& Info) {
  // The old window is always deleted first, even when the new entry has no form class, so at most
  // one demo window exists.
  delete FDemoWindow;
  FDemoWindow = nullptr;
  if (!Info.FormClass) return;
  TForm* window = Info.FormClass(this, TabForm);
  FDemoWindow = window;
  // Kept hidden while its window flags change, since changing them hides a widget anyway. It is
  // shown once it sits in the tab's layout.
  window->hide();
  window->setWindowFlag(Qt::FramelessWindowHint);
  TabForm->layout()->addWidget(window);
  window->show();
}

void TfrmMain::btnPreviousClick() { SelectNode(SelectedIndex() - 1); }

void TfrmMain::btnNextClick() { SelectNode(SelectedIndex() + 1); }

void TfrmMain::btnCloseClick() { close(); }

void TfrmMain::PageControl1Change() {
  if (PageControl1->currentWidget() == TabSource) ShowSource();
}

std::string TfrmMain::DemoFolder() const {
  // A stored path is used without checking it for the project file. ShowSource removes a stored
  // path that lacks it before calling this.
  const std::string stored = StoredDemoPath();
  if (!stored.empty()) return stored;
  for (const std::string& candidate : SourceFolderCandidates) {
    std::error_code ec;
    // "." is resolved at call time, so it follows the current directory. A candidate whose lookup
    // fails is skipped.
    const std::string folder = candidate == "." ? std::filesystem::current_path(ec).string() : candidate;
    if (!ec && HasProjectFile(folder)) return folder;
  }
  return "";
}

void TfrmMain::ShowSource() {
  const std::string stored = StoredDemoPath();
  // A stored folder that no longer holds the project file is deleted from the settings, so
  // DemoFolder falls back to the candidates.
  if (!stored.empty() && !HasProjectFile(stored)) DeleteStoredDemoPath();
  const std::string folder = DemoFolder();
  // The configure button shows only while no source folder is found.
  btnConfig->setVisible(folder.empty());
  const TExampleInfo* info = NodeInfo(SelectedIndex());
  if (folder.empty() || !info || info->UnitName.empty()) {
    FreeSourceViewer();
    return;
  }
  // The same unit keeps its viewer, and with it its scroll position.
  if (info->UnitName == FViewerUnit) return;
  FreeSourceViewer();
  const QString text = DemoSourceText(folder, info->UnitName);
  FSourceViewer = new QTextEdit(TabSource);
  FSourceViewer->setObjectName("SourceViewer");
  FSourceViewer->setReadOnly(true);
  FSourceViewer->setLineWrapMode(QTextEdit::NoWrap);
  FSourceViewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FSourceViewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(9);
  FSourceViewer->setFont(font);
  FSourceViewer->setPlainText(text);
  HighlightSource(*FSourceViewer->document());
  // Highlighting after the load left blocks of a long text waiting for a layout that the lazy
  // layout never gave them (they drew empty): lay the whole text out again.
  FSourceViewer->document()->markContentsDirty(0, FSourceViewer->document()->characterCount());
  TabSource->layout()->addWidget(FSourceViewer);
  // Remembered so that a later visit to the tab for the same unit reuses the viewer.
  FViewerUnit = info->UnitName;
}

void TfrmMain::FreeSourceViewer() {
  delete FSourceViewer;
  FSourceViewer = nullptr;
  // Clearing the unit makes the next ShowSource build a new viewer.
  FViewerUnit.clear();
}

void TfrmMain::btnConfigClick() {
  TFolderDialogRequest request;
  request.Caption = "Folder with Quorbel demo source";
  if (!SelectDirectory(request)) return;
  TRegistry reg;
  // The key is created when missing, and the new folder is then tried at once.
  if (reg.OpenKey(DemoKey, true)) reg.WriteString(DemoPathValue, request.Directory);
  ShowSource();
}

void TfrmMain::Label3Click() { QDesktopServices::openUrl(QUrl::fromUserInput(Label3->text())); }

void TfrmMain::Label3MouseMove() { SetLinkUnderline(true); }

void TfrmMain::UnderlineOff() { SetLinkUnderline(false); }

// The font changes only when the state changes, because every mouse move over the banner, logo or
// tree calls this.
void TfrmMain::SetLinkUnderline(bool On) {
  QFont f = Label3->font();
  if (f.underline() == On) return;
  f.setUnderline(On);
  Label3->setFont(f);
}

void TfrmMain::FormClose() {
  // Resetting each info drops its window factory but keeps the vector's size, so indices stay
  // valid and NodeInfo then returns null for them.
  for (std::unique_ptr<TExampleInfo>& info : FInfos) info.reset();
}

void TfrmMain::showEvent(QShowEvent* Event) {
  TForm::showEvent(Event);
  // Only the first show selects a node; later shows keep the user's selection.
  if (FShown) return;
  FShown = true;
  TreeView1->setFocus();
  // Selecting node 0 fires TreeView1Change, which opens the first entry's window.
  if (!TreeView1->currentItem()) SelectNode(0);
}

void TfrmMain::closeEvent(QCloseEvent* Event) {
  RunGuarded([this] { FormClose(); });
  // The program ends with this window: the demo window goes with its components and the editor
  // windows their dialogs opened, then every other window of the program closes.
  delete FDemoWindow;
  FDemoWindow = nullptr;
  TForm::closeEvent(Event);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible()) w->close();
}

QString TfrmMain::TreeToolTip(const QPoint& Pos) const {
  const QTreeWidgetItem* item = TreeView1->itemAt(Pos);
  if (!item) return {};
  // The item view keeps a margin on each side of the text, and elides what does not fit between.
  const int margin = TreeView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, TreeView1) + 1;
  const int room = TreeView1->visualItemRect(item).width() - 2 * margin;
  const QString caption = item->text(0);
  // A tooltip appears only when the caption is wider than its room, that is, when the view elides
  // it. An empty string hides any tooltip that is showing.
  return TreeView1->fontMetrics().horizontalAdvance(caption) > room ? caption : QString();
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::ToolTip && Watched == TreeView1->viewport()) {
    const auto* help = static_cast<QHelpEvent*>(Event);
    const QString tip = TreeToolTip(help->pos());
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, TreeView1->viewport());
    // The tooltip event is consumed either way, so the view's own tooltip never appears.
    return true;
  }
  if (Event->type() == QEvent::MouseMove) {
    // The label takes its moves, so that they do not reach the banner beneath as well.
    if (Watched == Label3) {
      Label3MouseMove();
      return true;
    }
    // Any move over the banner, logo or tree viewport clears the underline.
    UnderlineOff();
  } else if (Event->type() == QEvent::MouseButtonRelease && Watched == Label3) {
    // A click on the address label acts on the button's release, and runs through RunGuarded.
    RunGuarded([this] { Label3Click(); });
  }
  return TForm::eventFilter(Watched, Event);
}
