// Every demo window of the tree in turn: it opens from its node, computes on the demo signal, draws,
// answers its "Spectrum" and "Chart" buttons, shows its own source, and goes when the next opens.
// The sound demos open on the fake wave device.
#include "tests/demo/DemoTestSupport.h"
#include "tests/demo/FakeSoundInput.h"

#include "componentbase/ZundraBaseComp.h"
#include "demo/DemoForm.h"
#include "platform/chart/Series.h"
#include "platform/mm/FakeWave.h"

#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <filesystem>
#include <memory>

namespace {

// The nodes that open a demo window of this build (intro pages have no unit).
std::vector<int> DemoNodes(const TfrmMain& Main) {
  std::vector<int> nodes;
  for (int i = 0; i < Main.NodeCount(); ++i) {
    const TExampleInfo* info = Main.NodeInfo(i);
    if (info && info->FormClass && !info->UnitName.empty()) nodes.push_back(i);
  }
  return nodes;
}

// Whether every chart of Window has a series with points.
bool EveryChartDraws(const QWidget& Window) {
  std::vector<const TChart*> charts;
  for (const QWidget* w : Window.findChildren<QWidget*>())
    if (auto* chart = dynamic_cast<const TChart*>(w)) charts.push_back(chart);
  if (charts.empty()) return false;
  for (const TChart* chart : charts) {
    bool drawn = false;
    for (int i = 0; i < chart->SeriesCount(); ++i) drawn = drawn || chart->Series(i)->Count() > 0;
    if (!drawn) return false;
  }
  return true;
}

// Every setting a demo's components hold, with the templates they were given, goes through a stream
// into a new component of the same class: the demos' stored values pass every setter's check.
void ExpectSettingsLoadAgain(const TComponent& Window) {
  for (int i = 0; i < Window.ComponentCount(); ++i) {
    auto* saved = dynamic_cast<TZundraComponent*>(Window.Components(i));
    if (!saved || !saved->ClassType()->NewComponent) continue;
    SCOPED_TRACE(saved->Name());
    TMemoryStream templ;
    saved->SaveTemplateToStream(templ);
    templ.SetPosition(0);
    std::unique_ptr<TComponent> loaded(saved->ClassType()->NewComponent(nullptr));
    try {
      dynamic_cast<TZundraComponent&>(*loaded).LoadTemplateFromStream(templ);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message();
    }
  }
}

}  // namespace

TEST_F(TDemoTest, EveryDemoOpensComputesDrawsAndCloses) {
  TModalRecorder modal;
  const TFakeSoundScope sound;  // the live demos record from the fake device
  TfrmMain& main = MakeMain();
  main.SourceFolderCandidates = {std::filesystem::path(ZUNDRA_TEST_DATA).parent_path().parent_path().parent_path() / "demo"};
  const std::vector<int> nodes = DemoNodes(main);
  ASSERT_FALSE(nodes.empty());
  for (int node : nodes) {
    const std::string unit = main.NodeInfo(node)->UnitName;
    SCOPED_TRACE(unit);
    Messages.clear();
    main.SelectNode(node);
    QPointer<TForm> window = main.DemoWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Messages, std::vector<std::string>{});
    if (auto* live = dynamic_cast<TLiveDemoForm*>(window.data())) FeedLiveDemo(*live);
    // Browsing reads nothing, and playback plays nothing, until a file is opened.
    if (unit != "BrowseDemo" && unit != "PlaybackDemo") {
      EXPECT_TRUE(EveryChartDraws(*window));
    }

    // The buttons of the pattern: the analyzer's window may not be part of this build, which shows
    // as a message at most; the chart editor opens modally.
    if (auto* demo = dynamic_cast<TDemoForm*>(window.data())) {
      modal.Shown.clear();
      if (demo->SpectrumEditButton->isVisibleTo(demo)) demo->SpectrumEditButton->click();
      demo->ChartEditButton->click();
      EXPECT_EQ(modal.Shown, std::vector<std::string>{"TChartEditorForm"});
    }

    ExpectSettingsLoadAgain(*window);

    main.PageControl1->setCurrentWidget(main.TabSource);
    ASSERT_NE(main.SourceViewer(), nullptr);
    // The unit's own source: it includes its own header.
    EXPECT_TRUE(main.SourceViewer()->toPlainText().contains(QString::fromStdString("#include \"demo/" + unit + ".h\"")));
    main.PageControl1->setCurrentWidget(main.TabForm);

    main.SelectNode(0);
    EXPECT_TRUE(window.isNull());
  }
}
