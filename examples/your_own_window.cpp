// Your own window: a small viewer of a stereo ".wav" file. One channel at a time goes to a time
// chart and, through a spectrum analyzer, to a spectrum chart on which a click marks a peak. The
// analyzer's editor window changes the spectrum while it is open.
//
//   your_own_window [file.wav]   the viewer; without a file it writes a stereo test file first
//   your_own_window --check [picture.png]
//                                runs the steps a user would take on the test file, prints what the
//                                window shows (and saves a picture of it), quits
//
// The chain: reader (both channels, interleaved) -> demultiplexer (one channel) -> analyzer.
// Each chart series is made by this program and bound to its component by position: item i of the
// chart's collection feeds series i of the chart.

#include "charting/WavorasTee.h"
#include "charting/WavorasTeeMarkTools.h"
#include "components/SignalRead.h"
#include "components/SignalRouting.h"
#include "components/SignalWrite.h"
#include "components/SpectrumAna.h"
#include "components/WavorasDialogs.h"
#include "platform/chart/Series.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>

namespace {

constexpr double SamplingFrequency = 8000;  // Hz
constexpr int FrameSamples = 1024;          // samples of one channel in a frame
constexpr int Frames = 16;                  // the test file holds 16 whole frames

// A stereo test file: 500 Hz of amplitude 10000 on the left, 1500 Hz of amplitude 5000 on the right,
// as 16-bit samples. The writer takes the channels interleaved: left, right, left, right, ...
std::string WriteStereoFile() {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("stereo_" + std::to_string(getpid()) + ".wav")).string();
  TSignal source(nullptr);
  source.SetUsesInputs(false);
  source.SetChannelCount(2);
  source.SetLength(2 * Frames * FrameSamples);  // values, both channels
  source.SetSamplingFrequency(SamplingFrequency);
  for (int i = 0; i < Frames * FrameSamples; ++i) {
    const double t = i / SamplingFrequency;
    source.Data()->Values()[2 * i] = std::round(10000 * std::sin(2 * std::numbers::pi * 500 * t));
    source.Data()->Values()[2 * i + 1] = std::round(5000 * std::sin(2 * std::numbers::pi * 1500 * t));
  }
  TSignalWrite writer(nullptr);
  writer.SetInput(&source);
  writer.SetFileName(file);
  writer.SetPrecision(prSmallInt);
  writer.Pull();
  writer.CloseFile();
  return file;
}

// The owner form: it owns every component, chart, series and tool made with it as owner, and
// deletes them with itself.
class TViewer : public TForm {
public:
  TViewer() : TForm(nullptr) {
    SetCaption("Your own window");
    Reader = new TSignalRead(this);
    Reader->SetLength(2 * FrameSamples);  // Length counts the values of all channels, interleaved
    Demux = new TSignalDemux(this);       // channel 0 (left) of the reader's interleaved values
    Demux->SetInput(Reader);
    Analyzer = new TSpectrumAnalyzer(this);
    Analyzer->SetInput(Demux);

    TimeChart = new TSignalChart(this, this);
    TimeChart->Title().Text = "Signal";
    TimeChart->BottomAxis().Title().Caption = "Time [s]";
    TimeChart->Legend().Visible = false;
    (new TFastLineSeries(this))->SetParentChart(TimeChart);  // series 0
    TimeChart->Signals()->Add()->SetInput(Demux);            // item 0 feeds it

    SpectrumChart = new TSpectrumChart(this, this);
    SpectrumChart->Title().Text = "Spectrum: click a peak to mark it";
    SpectrumChart->BottomAxis().Title().Caption = "Frequency [Hz]";
    // The left axis follows the analyzer's scale, which the editor window may switch.
    SpectrumChart->OnBeforeDrawChart = [this](TObject*) {
      SpectrumChart->LeftAxis().Title().Caption = Analyzer->Logarithmic() ? "Amplitude [dB]" : "Amplitude";
    };
    SpectrumChart->Legend().Visible = false;
    auto* line = new TFastLineSeries(this);  // series 0, fed by item 0
    line->SetParentChart(SpectrumChart);
    auto* points = new TPointSeries(this);  // series 1: no item feeds it, the mark tool fills it
    points->SetParentChart(SpectrumChart);
    SpectrumChart->Spectrums()->Add()->SetInput(Analyzer);

    // The mark tool climbs the peaks of the spectrum drawn in its Series and shows the marks as the
    // points of its MarkSeries; SetMarkSeries also makes their labels (the frequencies) visible.
    MarkTool = new TSpectrumMarkTool(this);
    MarkTool->SetParentChart(SpectrumChart);
    MarkTool->SetSeries(line);
    MarkTool->SetMarkSeries(points);

    // The analyzer's editor window, with "Live" ticked: every change made in it reaches the analyzer,
    // which computes the spectrum again from the block it holds and redraws the chart. The program
    // writes no handler for it.
    Dialog = new TSpectrumAnalyzerDialog(this);
    Dialog->SetSource(Analyzer);
    Dialog->SetShowLive(true);

    Counter = new QLabel(this);
    Channel = new QComboBox(this);
    Channel->addItems({"Left", "Right"});
    auto* next = new QPushButton("Next frame", this);
    auto* editor = new QPushButton("Spectrum...", this);
    QObject::connect(Channel, &QComboBox::currentIndexChanged, this, Guarded([this](int I) { SelectChannel(I); }));
    QObject::connect(next, &QPushButton::clicked, this, Guarded([this] { NextFrame(); }));
    QObject::connect(editor, &QPushButton::clicked, this, Guarded([this] { Dialog->Execute(false); }));

    auto* bar = new QHBoxLayout;
    bar->addWidget(Counter);
    bar->addStretch();
    bar->addWidget(new QLabel("Channel:", this));
    bar->addWidget(Channel);
    bar->addWidget(next);
    bar->addWidget(editor);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TimeChart, 1);
    layout->addWidget(SpectrumChart, 2);
    layout->addLayout(bar);
    resize(720, 560);
  }

  // Opens File and shows its first frame. The components after the reader compute from its data
  // when they update; a pull would read the next frame instead.
  void Open(const std::string& File) {
    Reader->SetFileName(File);
    Reader->OpenFile();  // raises what is wrong with the file; the reader stays as it was
    Analyzer->Marks().Clear();  // the marks of another file do not apply
    AtEnd = false;
    Reader->FirstFrame();
    Demux->Update();
    Analyzer->ResetAveraging();  // a new average, started on the first frame
    Analyzer->Update();
    ShowCounter();
  }

  // The next frame through the whole chain: the analyzer pulls the demultiplexer, which pulls the
  // reader. After the last frame the pull answers false and closes the file; the next pull reads
  // the first frame again and starts a new pass through the file, and with it a new average: the
  // frame shown at the end (after a channel switch, say) would otherwise be averaged again when
  // the pass reaches it.
  bool NextFrame() {
    if (AtEnd) Analyzer->ResetAveraging();
    const bool more = Analyzer->Pull();
    AtEnd = !more;
    ShowCounter();
    return more;
  }

  // Another channel of the same frame: a new source for the analyzer's average and marks.
  void SelectChannel(int Index) {
    Demux->SetChannel(Index);
    Demux->Update();
    Analyzer->Marks().Clear();
    Analyzer->ResetAveraging();
    Analyzer->Update();
  }

  // After a frame move or a pull, FrameNumber is the number of the next frame, counted from 0, and
  // so the number of the frame just read counted from 1. MaxFrames is the number of the last whole
  // frame counted from 0: the record holds MaxFrames + 1 whole frames. (A record that ends inside
  // a frame brings one frame more, zero-padded, see components/SignalRead.h.)
  void ShowCounter() {
    const std::string text = "Frame " + std::to_string(Reader->FrameNumber()) + " of " +
                             std::to_string(Reader->MaxFrames() + 1);
    Counter->setText(QString::fromStdString(text));
  }

  TSignalRead* Reader;
  TSignalDemux* Demux;
  TSpectrumAnalyzer* Analyzer;
  TSignalChart* TimeChart;
  TSpectrumChart* SpectrumChart;
  TSpectrumMarkTool* MarkTool;
  TSpectrumAnalyzerDialog* Dialog;
  QLabel* Counter;
  QComboBox* Channel;
  bool AtEnd = false;  // the last pull answered false: the next one starts a new pass
};

// The highest point of the spectrum chart's line series.
int Peak(TViewer& Viewer) {
  const TChartSeries* line = Viewer.SpectrumChart->Series(0);
  int top = 0;
  for (int i = 1; i < line->Count(); ++i)
    if (line->YValue(i) > line->YValue(top)) top = i;
  return top;
}

void PrintPeak(TViewer& Viewer, const char* What, const char* Unit) {
  const TChartSeries* line = Viewer.SpectrumChart->Series(0);
  const int top = Peak(Viewer);
  std::printf("%s: peak at %.0f Hz, %.0f%s\n", What, line->XValue(top), line->YValue(top), Unit);
}

// Where the peak is drawn, once the chart has been drawn.
QPoint PeakPixel(TViewer& Viewer) {
  Viewer.SpectrumChart->grab();
  const TChartSeries* line = Viewer.SpectrumChart->Series(0);
  return {line->CalcXPos(Peak(Viewer)), line->CalcYPos(Peak(Viewer))};
}

// A left click at P, as the chart gets it from a user: the mouse moves there, clicks and leaves.
void Click(QWidget* Widget, QPoint P) {
  for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, P, Widget->mapToGlobal(P), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &event);
  }
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(Widget, &leave);
}

// What a user does, step by step, checked on what the window shows.
int Check(TViewer& Viewer, const std::string& File) {
  Viewer.show();
  QApplication::processEvents();  // laid out, as the event loop does
  Viewer.Analyzer->SetAveraging(avLinearInf);  // as picked in the editor window: the mean of all frames
  Viewer.Open(File);
  std::printf("opened: %s\n", Viewer.Counter->text().toStdString().c_str());
  while (Viewer.NextFrame()) {
  }
  std::printf("at the end: %s, %u frames averaged\n", Viewer.Counter->text().toStdString().c_str(),
              Viewer.Analyzer->Averaged());
  PrintPeak(Viewer, "left channel", "");
  Viewer.Channel->setCurrentIndex(1);
  PrintPeak(Viewer, "right channel", "");
  while (Viewer.NextFrame()) {  // a pass through the file on the right channel
  }
  std::printf("right channel, one pass: %s, %u frames averaged\n", Viewer.Counter->text().toStdString().c_str(),
              Viewer.Analyzer->Averaged());
  Click(Viewer.SpectrumChart, PeakPixel(Viewer));
  const TMarkList& marks = Viewer.Analyzer->Marks();
  std::printf("marks: %d, at %.0f Hz\n", marks.Count(), marks.Count() ? marks.GetValue(0).Frequency : 0.0);
  Viewer.Dialog->Execute(false);  // the editor window, modeless, "Live" ticked
  auto* window = dynamic_cast<TSpectrumAnaForm*>(Viewer.Dialog->EditorForm());
  if (!window) return 1;
  window->LogarithmicBox->click();
  PrintPeak(Viewer, "Logarithmic ticked in the editor", " dB");
  window->close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);  // before any window
  const bool check = argc > 1 && std::string(argv[1]) == "--check";
  const bool own = argc < 2 || check;
  const std::string file = own ? WriteStereoFile() : argv[1];
  int result = 0;
  {
    TViewer viewer;
    if (check) {
      result = Check(viewer, file);
      QApplication::processEvents();
      if (argc > 2) viewer.grab().save(argv[2]);
    } else if (RunGuarded([&] { viewer.Open(file); })) {
      viewer.show();
      result = app.exec();
    }
  }
  if (own) std::filesystem::remove(file);
  return result;
}
