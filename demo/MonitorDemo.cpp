// Monitor recording demo. Every buffer the sound card fills is pulled through the recorder's
// chain: the recorder converts it into its Data and pulls its Input, the file writer, which appends
// the block to the ".wav" file while it is active and answers at once while it is not. The
// display taps the same buffers apart from that chain: each timer tick copies the newest recorded
// samples of one channel (MonitorData) into Signal1 and pulls the spectrum analyzer, so the charts
// follow the voice with a delay of about one tick, whether the recording goes to a file or not.
#include "demo/MonitorDemo.h"

#include "components/SignalIn.h"
#include "components/SignalWrite.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/LiveDemo.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

ZUNDRA_PUBLISH(TMonitorDemoForm) {}

namespace {

// "test.wav" in the user's data folder.
std::string DefaultRecordFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("test.wav").toStdString();
}

}  // namespace

TMonitorDemoForm::TMonitorDemoForm(TComponent* AOwner, QWidget* Parent)
    : TLiveDemoForm(AOwner, Parent), FRecordFile(DefaultRecordFile()) {
  // The recorder pulls the writer for every buffer; the writer takes the recorder's blocks.
  SignalIn1 = new TSignalIn(this);
  SignalIn1->SetName("SignalIn1");
  SignalIn1->SetChannelCount(2);
  SignalIn1->SetSamplingFrequency(44100);
  SignalIn1->SetBufferSize(32000);
  SignalIn1->SetUsesInputs(false);
  SignalWrite1 = new TSignalWrite(this);
  SignalWrite1->SetName("SignalWrite1");
  SignalWrite1->SetActive(false);
  SignalWrite1->SetFileFormat(ffWav);
  SignalWrite1->SetPrecision(prSmallInt);  // 16-bit samples
  SignalWrite1->SetInput(SignalIn1);
  SignalIn1->SetInput(SignalWrite1);

  AddMonitorCharts(4096, "Time signal", Signal1, SpectrumAnalyzer, SpectrumChart, SignalChart1);
  SpectrumAnalyzer->SetRunningPhase(rpDefault);

  ChannelBox = AddComboBox("ChannelBox", "Channel:", {"Left", "Right"}, [] {});
  RecordToFileBox = AddCheckBox("RecordToFileBox", "Record to file", Qt::Unchecked);
  QObject::connect(RecordToFileBox, &QCheckBox::clicked, this, Guarded([this] { RecordToFileBoxClick(); }));

  RunCreation([this] {
    ChannelBox->setCurrentIndex(0);
    Signal1->SetSamplingFrequency(SignalIn1->SamplingFrequency());
    DescribeRecording();
    SpectrumAnalyzer->Pull();
  });
}

TMonitorDemoForm::~TMonitorDemoForm() {
  StopTicks();
  SignalIn1->StopAtOnce();
  SignalWrite1->CloseFile();
}

void TMonitorDemoForm::DescribeRecording() {
  Describe({"The recording is set up for 44.1 kHz stereo. The best way to test this demo is to speak into the "
            "microphone. You can select the channel you wish to monitor. If Record to file checkbox is checked, the "
            "signal will be recorded to " + FRecordFile + ". Note the responsiveness of the charts (a very short delay "
            "from the time you speak to when the display shows the change) while recording to file."});
}

// Checking the box asks for the file and starts writing into it with the next recorded buffer;
// clearing it stops writing and closes the file.
void TMonitorDemoForm::RecordToFileBoxClick() {
  if (!RecordToFileBox->isChecked()) {
    SignalWrite1->SetActive(false);
    SignalWrite1->CloseFile();
    return;
  }
  TFileDialogRequest request;
  request.Mode = fdmSave;
  request.Title = "Record to file";
  request.Filter = "Uncompressed PCM wav|*.wav";
  request.DefaultExt = "*.wav";
  request.FileName = FRecordFile;
  const QString folder = QFileInfo(QString::fromStdString(FRecordFile)).absolutePath();
  QDir().mkpath(folder);
  request.InitialDir = folder.toStdString();
  RecordToFileBox->setChecked(false);  // until a file is open for writing
  if (!PromptForFileName(request)) return;
  // The file is made now, in the recorder's format, so a file that cannot be written fails here
  // and not inside the recording.
  SignalWrite1->SetFileName(request.FileName);
  SignalWrite1->SetChannelCount(SignalIn1->ChannelCount());
  SignalWrite1->SetSamplingFrequency(SignalIn1->SamplingFrequency());
  SignalWrite1->SaveFile();
  FRecordFile = request.FileName;
  DescribeRecording();
  SignalWrite1->SetActive(true);
  RecordToFileBox->setChecked(true);
}

void TMonitorDemoForm::Tick() {
  EnsureStarted(SignalIn1);
  if (ChannelBox->currentIndex() == 1)
    SignalIn1->MonitorData(nullptr, Signal1);
  else
    SignalIn1->MonitorData(Signal1, nullptr);
  SpectrumAnalyzer->Pull();
}
