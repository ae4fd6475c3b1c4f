// Signal browsing demo. A long recording is shown through its overview: for every run of samples
// the browser keeps the maximum and the minimum, so the whole file draws as a band between the two
// without reading it all. The overview is built once (on a worker thread here) into "<file>.pk"
// beside the file and reused while the file does not change.
#include "demo/BrowseDemo.h"

#include "charting/QuorbelTee.h"
#include "charting/SignalSeriesTee.h"
#include "componentbase/ZundraComCtrls.h"
#include "components/SignalBrowse.h"
#include "core/QuorbelPooled.h"
#include "platform/gui/Dialogs.h"
#include "platform/vcl/FloatText.h"
#include "routines/SignalUtilsTones.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QVBoxLayout>

ZUNDRA_PUBLISH(TBrowseDemoForm) {}

namespace {
constexpr bool ReduceToPixels = true;  // FeedSeries, DrawHighLow: a min/max pair per pixel column
constexpr bool UniformSteps = true;  // PixelDownSample: the values are evenly spaced
}  // namespace

TBrowseDemoForm::TBrowseDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalBrowse1 = new TSignalBrowse(this);
  SignalBrowse1->SetName("SignalBrowse1");
  SignalBrowse1->SetIncrement(100);
  SignalBrowse1->SetSpanLimit(8192);
  SignalBrowse1->SetSpanLength(16384);
  SignalBrowse1->OnProgressUpdate = [this](TObject*, TZundraProgressEvent Event) {
    if (Event == mpeUpdate) {
      const TZundraProgressDialog& p = *SignalBrowse1->ProgressThread();
      const int frames = p.Max() - p.Min();
      ShowProgress(frames > 0 ? 100.0 * (p.Counter() - p.Min()) / frames : 0);
    } else if (Event == mpeFinish) {
      ShowProgress(100);
      SignalBrowse1->LoadFullRecord();
      Draw();
    }
  };
  Signal1 = new TSignal(this);
  Signal1->SetName("Signal1");

  SignalChart1 = AddSignalChart("SignalChart1", "Time signal");
  SignalChart1->BottomAxis().Title().Caption = "Time [s]";
  Series1 = new TSignalHighLowSeries(this);
  Series1->SetParentChart(SignalChart1);

  SpectrumEditButton->hide();  // buttons "Chart" and "Open file"
  OpenFileButton = AddToolButton("OpenFileButton", "Open file", [this] { OpenFileButtonClick(); });
  ChannelBox = AddComboBox("ChannelBox", "Ch:", {"Left", "Right"}, [this] { Draw(); });
  ThreadedBox = AddCheckBox("ThreadedBox", "Threaded", Qt::Checked);
  PositionPanel = new TZundraPositionPanel(this, this);
  PositionPanel->setObjectName("PositionPanel");
  PositionPanel->SetSliderRange(100);
  PositionPanel->setFixedHeight(20);
  static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->count() - 1, PositionPanel);
  ShowProgress(0);

  RunCreation([this] {
    ChannelBox->setCurrentIndex(0);
    SignalBrowse1->ProgressThread()->SetUpdateInterval(50);
    Describe({"Open a few 10 MB long uncompressed wav file. The chart will display signal overview. For 200 MB long "
              "wav file, it takes a little less than 6 seconds to create the overview. (.pk file). This demo will "
              "place a .pk file with same name as the opened wav file in the same directory where the opened .wav "
              "file resides. If the wav file date/time stamp has changed, since the time when the .pk file was "
              "first created, the old .pk file will be deleted and new one created."});
  });
}

// The slider's span shows how far the overview build has come.
void TBrowseDemoForm::ShowProgress(double Percent) {
  PositionPanel->SetSliderSpan(Percent);
  PositionPanel->SetCaption(FormatFloat("0", Percent) + " [%]");
}

// A threaded build returns at once and draws on its end report; otherwise the file draws here.
void TBrowseDemoForm::OpenFileButtonClick() {
  TFileDialogRequest request;
  request.Filter = "Uncompressed PCM wav file|*.wav";
  request.DefaultExt = "*.wav";
  if (!PromptForFileName(request)) return;
  SignalBrowse1->SetThreaded(ThreadedBox->isChecked());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestoreCursor {
    ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore;
  SignalBrowse1->OpenBrowseFile(request.FileName);
  if (!SignalBrowse1->Threaded()) {
    SignalBrowse1->LoadFullRecord();
    Draw();
  }
}

void TBrowseDemoForm::Draw() {
  if (SignalBrowse1->Building() || !SignalBrowse1->Data()) return;
  Series1->Clear();
  const int channels = SignalBrowse1->ChannelCount();
  if (channels > 2) return;  // the demo shows stereo files at most
  TPooled<TVec> channel;
  const int number = channels == 2 ? ChannelBox->currentIndex() : 0;
  Demultiplex(const_cast<TVec*>(SignalBrowse1->Data()), channel.Get(), channels, number);
  if (SignalBrowse1->IsOverview()) {
    Series1->SetSeriesMode(ssmHighLow);
    DrawHighLow(channel.Get(), Series1, ReduceToPixels, SignalBrowse1->Dt(), 0);
  } else {
    Series1->SetSeriesMode(ssmLine);
    FeedSeries(channel.Get(), Series1, ReduceToPixels, 0, SignalBrowse1->Dt());
  }
}

void DrawHighLow(TVec* Data, TChartSeries* Series, bool PixelReduce, double Step, double X0) {
  if (!dynamic_cast<THighLowSeries*>(Series)) ERaise("Series is not THighLowSeries");
  TPooled<TVec> values, high, low;
  if (PixelReduce && Series->ParentChart()) {
    values->PixelDownSample(std::max(1, Series->ParentChart()->width()), Data, nullptr, nullptr, UniformSteps);
    if (values->Length() > 0) Step *= static_cast<double>(Data->Length()) / (values->Length() / 2.0);
  } else {
    values->Copy(Data);
  }
  Demultiplex(values.Get(), high.Get(), 2, 0);
  Demultiplex(values.Get(), low.Get(), 2, 1);
  FeedSeriesLists({high.Get(), low.Get()}, Series, X0, Step);
}
