// The "Source code" tab shows a demo's whole chain: its unit and the helper units that make its
// components, charts and tools.
#include "core/ScalarMath.h"
#include "tests/demo/DemoTestSupport.h"
#include "tests/support/GuiTestHelpers.h"

#include <QApplication>
#include <QTabWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextEdit>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The demo sources of this tree.
std::string DemoSources() {
  return (std::filesystem::path(QT_TESTCASE_SOURCEDIR).parent_path().parent_path() / "demo").string();
}

// The bytes of a file as text.
QString FileText(const std::string& Path) {
  std::ifstream file(Path, std::ios::binary);
  return QString::fromStdString(std::string(std::istreambuf_iterator<char>(file), {}));
}

class SourceTabTest : public TDemoTest {
protected:
  // The text of the "Source code" tab for the demo of ClassName, from the demo sources of this tree.
  QString SourceTabOf(const std::string& ClassName) {
    TStubFormScope stub(ClassName);  // only the source is looked at
    TfrmMain& m = MakeMain();
    m.SourceFolderCandidates = {DemoSources()};
    m.resize(1000, 640);
    m.show();
    m.SelectNode(DemoNodeOf(ClassName));
    m.PageControl1->setCurrentWidget(m.TabSource);
    if (!m.SourceViewer()) return {};
    return m.SourceViewer()->toPlainText();
  }
};

}  // namespace

TEST_F(SourceTabTest, TheTabShowsTheUnitThenTheWiringHelpersItIncludes) {
  const std::string folder = Folder() + "/sources";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/Sigdemo.cpp", "int main() {}\n");
  WriteFile(folder + "/MyDemo.cpp",
            "#include \"demo/MyDemo.h\"\r\n#include \"demo/PeakDemoTools.h\"\r\n#include \"demo/RichEdit.h\"\r\n"
            "#include \"demo/DemoCharts.h\"\r\n#include \"demo/PeakDemoTools.h\"\r\nint Demo;");  // no last line break
  WriteFile(folder + "/PeakDemoTools.cpp", "int Peaks;\n");
  WriteFile(folder + "/DemoCharts.cpp", "int Charts;\r\n");
  WriteFile(folder + "/RichEdit.cpp", "int Chrome;\n");
  // Each wiring helper once, in the order included; chrome (RichEdit) and the unit's own header not.
  EXPECT_EQ(DemoSourceText(folder, "MyDemo").toStdString(),
            "#include \"demo/MyDemo.h\"\n#include \"demo/PeakDemoTools.h\"\n#include \"demo/RichEdit.h\"\n"
            "#include \"demo/DemoCharts.h\"\n#include \"demo/PeakDemoTools.h\"\nint Demo;\n"
            "\n// ==== PeakDemoTools.cpp: the helpers used above, from \"demo/PeakDemoTools.h\" ====\n\n"
            "int Peaks;\n"
            "\n// ==== DemoCharts.cpp: the helpers used above, from \"demo/DemoCharts.h\" ====\n\n"
            "int Charts;\n");
  // A unit without helpers is shown as it stands.
  WriteFile(folder + "/Plain.cpp", "int Plain;");
  EXPECT_EQ(DemoSourceText(folder, "Plain").toStdString(), "int Plain;");
}

// The helpers a unit runs on are followed through its header and through the helpers themselves,
// each shown once, nearest first; a helper that includes the unit shown does not repeat it.
TEST_F(SourceTabTest, TheTabFollowsHelpersThroughHeadersAndOtherHelpers) {
  const std::string folder = Folder() + "/chain";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/Scope.cpp", "#include \"demo/Scope.h\"\n#include \"demo/LiveScopes.h\"\nint Scope;\n");
  WriteFile(folder + "/Scope.h", "#include \"demo/LiveDemo.h\"\n#include \"demo/RichEdit.h\"\n");
  WriteFile(folder + "/LiveScopes.cpp", "#include \"demo/LiveScopes.h\"\nint Scopes;\n");
  WriteFile(folder + "/LiveScopes.h", "#include \"demo/LiveDemo.h\"\n");
  WriteFile(folder + "/LiveDemo.cpp", "#include \"demo/DemoCharts.h\"\n#include \"demo/LiveScopes.h\"\nint Timer;\n");
  WriteFile(folder + "/DemoCharts.cpp", "int Charts;\n");  // no header beside it
  WriteFile(folder + "/RichEdit.cpp", "int Chrome;\n");
  const std::string heading = "\n// ==== %1.cpp: the helpers used above, from \"demo/%1.h\" ====\n\n";
  auto head = [&](const char* Unit) { return QString::fromStdString(heading).arg(Unit).toStdString(); };
  EXPECT_EQ(DemoSourceText(folder, "Scope").toStdString(),
            "#include \"demo/Scope.h\"\n#include \"demo/LiveScopes.h\"\nint Scope;\n" + head("LiveScopes") +
                "#include \"demo/LiveScopes.h\"\nint Scopes;\n" + head("LiveDemo") +
                "#include \"demo/DemoCharts.h\"\n#include \"demo/LiveScopes.h\"\nint Timer;\n" + head("DemoCharts") +
                "int Charts;\n");
  // A helper shown as a unit of its own is not repeated behind itself.
  EXPECT_EQ(DemoSourceText(folder, "LiveDemo").toStdString(),
            "#include \"demo/DemoCharts.h\"\n#include \"demo/LiveScopes.h\"\nint Timer;\n" + head("DemoCharts") +
                "int Charts;\n" + head("LiveScopes") + "#include \"demo/LiveScopes.h\"\nint Scopes;\n");
}

// Every live demo's tab shows what it runs on: the 50 ms timer that drives its ticks, how the device
// starts and how it stops, and the helper that makes its charts.
TEST_F(SourceTabTest, LiveDemosShowTheirTimerDeviceStepsAndCharts) {
  const std::vector<std::string> timer = {"SignalTimer1->SetInterval(50);", "void TLiveDemoForm::EnsureStarted(",
                                          "void TLiveDemoForm::StartDevice("};
  struct Case {
    const char* Form;
    std::vector<std::string> Calls;
  };
  const std::vector<Case> cases = {
      {"TPhaseScopeForm", {"EnsureStarted(SignalIn1);", "SignalIn1->StopAtOnce();", "TPolarSeries* AddPolarChart("}},
      {"TLissajousScopeForm", {"EnsureStarted(SignalIn1);", "SignalIn1->StopAtOnce();", "TPolarSeries* AddPolarChart("}},
      {"TOnLineCoherenceForm", {"EnsureStarted(SignalIn1);", "SignalIn1->StopAtOnce();", "TSpectrumChart* AddSpectrumChart("}},
      {"TOnLineBicoherenceForm",
       {"EnsureStarted(SignalIn1);", "SignalIn1->StopAtOnce();", "TSpectrumChart* AddSpectrumChart("}},
      {"TMonitorDemoForm", {"EnsureStarted(SignalIn1);", "SignalIn1->StopAtOnce();", "TSpectrumChart* AddSpectrumChart("}},
      {"TTriggerDemoForm", {"EnsureStarted(SignalIn1);", "SignalIn1->StopAtOnce();", "TSpectrumChart* AddSpectrumChart("}},
      {"TPlaybackDemoForm", {"StartDevice(SignalOut1);", "SignalOut1->StopAtOnce();", "TSpectrumChart* AddSpectrumChart("}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Form);
    const QString text = SourceTabOf(c.Form);
    for (const std::string& call : timer) EXPECT_TRUE(text.contains(QString::fromStdString(call))) << call;
    for (const std::string& call : c.Calls) EXPECT_TRUE(text.contains(QString::fromStdString(call))) << call;
  }
  // The Lissajous tab where the timer's helper begins, to be looked at.
  const QString lissajous = SourceTabOf("TLissajousScopeForm");
  QTextEdit* viewer = Main->SourceViewer();
  QApplication::processEvents();
  QTextCursor at(viewer->document());
  at.setPosition(static_cast<int>(lissajous.indexOf("// ==== LiveDemo.cpp")));
  viewer->setTextCursor(at);
  viewer->ensureCursorVisible();
  QTest::qWait(300);  // the document lays out long texts in steps
  QScrollBar* bar = viewer->verticalScrollBar();
  bar->setValue(bar->value() + viewer->cursorRect().top());  // the heading on the first line
  QApplication::processEvents();
  SaveTestPicture(Main->grab().toImage(), "demo_source_live_" +
                                              std::to_string(RoundToInt(Main->devicePixelRatioF() * 100)) + ".png");
}

// The switches the demos pass to Execute and FeedSeries are named for what they switch on:
// Execute(Modal) with Modal false opens the window beside the demo, FeedSeries(..., PixelDownSample,
// ...) with PixelDownSample false draws every value.
TEST_F(SourceTabTest, DemoSwitchesAreNamedForWhatTheyDo) {
  int modal = 0, downSample = 0;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(DemoSources())) {
    if (e.path().extension() != ".cpp") continue;
    SCOPED_TRACE(e.path().filename().string());
    const QString text = FileText(e.path().string());
    EXPECT_FALSE(text.contains("Modeless =")) << "a modeless switch that is false opens the window modeless";
    EXPECT_FALSE(text.contains("EveryValue =")) << "an every-value switch that is false draws every value";
    modal += text.count("constexpr bool Modal = false;");
    downSample += text.count("constexpr bool PixelDownSample = false;");
  }
  EXPECT_GT(modal, 0);  // the generator, filters and live analysis demos open their editors so
  EXPECT_GT(downSample, 0);
}

TEST_F(SourceTabTest, SpectrumDemosShowTheirReaderAnalyzerAndChartTools) {
  for (const char* name : {"TFrequencyBandsForm", "TCZTDemoForm", "TPeakMarkingBasicForm"}) {
    SCOPED_TRACE(name);
    const QString text = SourceTabOf(name);
    EXPECT_TRUE(text.contains("new TSignalRead(this)"));
    EXPECT_TRUE(text.contains("new TSpectrumAnalyzer(this)"));
    EXPECT_TRUE(text.contains("SpectrumAnalyzerDialog->SetSource("));
    // The chart's tools, made by the chart helper shown beside the unit.
    EXPECT_TRUE(text.contains("new TAxisScaleTool("));
    EXPECT_TRUE(text.contains("new TSpectrumMarkTool("));
  }
}

TEST_F(SourceTabTest, FilterAndLiveDemosShowTheCallsTheirHelpersMake) {
  const QString iir = SourceTabOf("TIirFilteringForm");
  for (const char* call : {"ButterFilter(", "ChebyshevIFilter(", "ChebyshevIIFilter(", "EllipticFilter("})
    EXPECT_TRUE(iir.contains(call)) << call;
  // The helper's heading at the top of the viewer: where the unit ends and the helper begins.
  QTextEdit* viewer = Main->SourceViewer();
  QApplication::processEvents();
  QTextCursor at(viewer->document());
  at.setPosition(static_cast<int>(iir.indexOf("// ==== FilterDemoSupport.cpp")));
  viewer->setTextCursor(at);
  viewer->ensureCursorVisible();
  QTest::qWait(300);  // the document lays out long texts in steps
  SaveTestPicture(Main->grab().toImage(), "demo_source_helpers.png");
  // Every line of the long text is laid out, so that none draws empty.
  int empty = 0;
  for (QTextBlock block = viewer->document()->begin(); block.isValid(); block = block.next())
    if (block.layout()->lineCount() == 0) ++empty;
  EXPECT_EQ(empty, 0);

  const QString lissajous = SourceTabOf("TLissajousScopeForm");
  EXPECT_TRUE(lissajous.contains("TSignalIn* NewStereoInput("));
  EXPECT_TRUE(lissajous.contains("void ShowPolar("));
  const QString monitor = SourceTabOf("TMonitorDemoForm");
  EXPECT_TRUE(monitor.contains("void TLiveDemoForm::AddMonitorCharts("));
}

TEST_F(SourceTabTest, EveryDemoSourceFindsItsToolsOneWay) {
  // Tools are looked up with the chart's FindTool; no demo casts the chart's tools itself.
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(DemoSources())) {
    if (e.path().extension() != ".cpp") continue;
    SCOPED_TRACE(e.path().filename().string());
    const QString text = DemoSourceText(DemoSources(), e.path().stem().string());
    EXPECT_FALSE(text.contains("Tools()[")) << "a tool taken by its index";
  }
}
