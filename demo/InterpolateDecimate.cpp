// Decimation/interpolation demo. A low-pass with a transition band far narrower than one FIR filter
// could afford: the signal is decimated 32 times by a cascade of half-band stages, each halving the
// rate, then interpolated 32 times back by the mirror cascade. Each stage is a short filter at a low
// rate, so the whole costs a small fraction of one long filter, and what lay above the new band is
// attenuated by the filters' stop band (ripple 0.0001, 80 dB). The sharp stage works at 128 Hz with
// its band edges at 0.45 and 0.55 of the 64 Hz half band: the pass band ends at 28.8 Hz and the stop
// band begins at 35.2 Hz.
#include "demo/InterpolateDecimate.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/SignalMultiRate.h"
#include "components/SignalRead.h"
#include "components/SignalWrite.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

ZUNDRA_PUBLISH(TInterpolateDecimateForm) {}

std::string DemoOutputFile(const std::string& Name, const std::string& Folder) {
  const QFileInfo folder(QString::fromStdString(Folder));
  if (folder.isDir() && folder.isWritable()) return Folder + "/" + Name;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cache.isEmpty() || !QDir().mkpath(cache)) ERaise("Cannot create the folder " + cache.toStdString());
  return cache.toStdString() + "/" + Name;
}

TInterpolateDecimateForm::TInterpolateDecimateForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  // The filtering chain: reader -> decimator -> interpolator -> writer.
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);
  SignalDecimator1 = new TSignalDecimator(this);
  SignalDecimator1->SetName("SignalDecimator1");
  SignalDecimator1->SetInput(SignalRead1);
  SignalDecimator1->SetEnvelopeFactor(0);
  SignalDecimator1->SetRipple(0.0001);
  SignalDecimator1->SetFactor(32);
  SignalInterpolator1 = new TSignalInterpolator(this);
  SignalInterpolator1->SetName("SignalInterpolator1");
  SignalInterpolator1->SetInput(SignalDecimator1);
  SignalInterpolator1->SetRipple(0.0001);
  SignalInterpolator1->SetFactor(32);
  SignalWrite1 = new TSignalWrite(this);
  SignalWrite1->SetName("SignalWrite1");
  SignalWrite1->SetInput(SignalInterpolator1);

  // The comparison: the unfiltered and the filtered file, each read into its own analyzer.
  SignalRead2 = new TSignalRead(this);
  SignalRead2->SetName("SignalRead2");
  SignalRead3 = new TSignalRead(this);
  SignalRead3->SetName("SignalRead3");
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead2);
  SpectrumAnalyzer1 = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer1->SetName("SpectrumAnalyzer1");
  SpectrumAnalyzer1->SetInput(SignalRead3);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsNone);
  for (auto [analyzer, title] : {std::pair{SpectrumAnalyzer, "Original signal"}, {SpectrumAnalyzer1, "Filtered signal"}}) {
    auto* series = new TFastLineSeries(this);
    series->SetTitle(title);
    series->SetParentChart(SpectrumChart);
    SpectrumChart->Spectrums()->Add()->SetInput(analyzer);
  }
  SpectrumChart->Legend().Visible = true;
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);
  SpectrumAnalyzer->OnParameterUpdate = [this](TObject*) { SpectrumAnalyzerParameterUpdate(); };
  SpectrumAnalyzer1->OnParameterUpdate = SpectrumAnalyzer->OnParameterUpdate;

  FilePositionEdit1 = AddFloatEdit("FilePositionEdit1", "File position 1:", {.Value = 0, .Step = 100, .Integer = true},
                                   [this] { FilePositionEdit1Change(); });
  FilePositionEdit2 = AddFloatEdit("FilePositionEdit2", "File position 2:", {.Value = 0, .Step = 100, .Integer = true},
                                   [this] { FilePositionEdit2Change(); });

  Describe({"High speed low-pass filter. When it is necessary to obtain extremely narrow transition bands, elliptic "
            "IIR and Parks-McClellan FIR filters fail to perform. An alternative in such cases is to employ multi-rate "
            "multi-stage FIR decimation and then interpolation. In the example below, the signal is sampled at 2048 "
            "Hz, decimated 32 times and interpolated 32 times back. The filter passes up to 28.8 Hz, the cutoff, and "
            "from 35.2 Hz on attenuates by 80 dB. The width of the transition region is only 6.4 Hz, less than 1% of "
            "the bandwidth. Examine the chart and notice that in the pass band both frequency spectra have an exact "
            "match (the 20 Hz line), while the harmonic series from 97 Hz on lies more than 80 dB lower. The small "
            "bumps 20 Hz on either side of 128, 256, 512 and 1024 Hz are images of the 20 Hz line that the "
            "interpolating stages leave more than 70 dB below it. A single FIR low pass filter meeting these "
            "figures would need more than 1400 "
            "taps; the cascade filters with 15 and 91 taps, each stage at half the rate of the stage before it. To "
            "make the strong attenuation in the stopband evident, Kaiser window has been employed with sidelobe "
            "attenuation of 130 dB. Try lowering the sidelobe attenuation in the spectrum analyzer dialog and observe "
            "what happens. The transition band is not as narrow as the filter asked for, but this is only because the "
            "Kaiser has a very wide mainlobe (frequency spectrum does not show the true reality). With "
            "TSignalDemodulator and TSignalModulator components this filtering approach can be used for any "
            "lowpass, bandpass, highpass filter design."});
  RunCreation([this] {
    FilterDemoSignal();
    ShowSpectra();
  });
}

// Runs the whole demo signal through the chain into "bz.dat", beside the program when that folder is
// writable, else in the user's cache folder. The writer writes the new "bz.dat" beside an earlier one
// and puts it in place when it closes the file; when a write fails (a full disk), the earlier one
// stays and the values written are kept beside it, as the message says (components/SignalWrite.h).
void TInterpolateDecimateForm::FilterDemoSignal() {
  SignalRead1->SetFileName(DemoSignalFile());
  SignalWrite1->SetFileName(DemoOutputFile("bz.dat", ProgramFolder()));
  try {
    while (SignalWrite1->Pull()) {
    }
  } catch (...) {
    SignalRead1->CloseFile();
    try {
      SignalWrite1->CloseFile();
    } catch (const Exception&) {
      // The first failure is the one reported.
    }
    throw;
  }
  SignalRead1->CloseFile();
  SignalWrite1->CloseFile();
}

// Both files from their edits' positions; the filtered one is read 1650 samples on, which is the
// delay of the two filter cascades, so the two frames show the same stretch of the signal.
void TInterpolateDecimateForm::ShowSpectra() {
  SignalRead2->SetLength(1024);
  SignalRead3->SetLength(1024);
  SignalRead2->SetFileName(SignalRead1->FileName());
  SignalRead3->SetFileName(SignalWrite1->FileName());
  SignalRead2->SetRecordPosition(0);
  FilePositionEdit2->SetPosition(1650);

  // Kaiser window with 130 dB side lobes, so the stop band is not hidden by leakage.
  SpectrumAnalyzer->SetDCDump(false);
  SpectrumAnalyzer->SetLogType(ltRelative);
  SpectrumAnalyzer->SetLogSpan(ls150);
  SpectrumAnalyzer->SetLogarithmic(true);
  SpectrumAnalyzer->SetWindowType(wtKaiser);
  SpectrumAnalyzer->SetSidelobeAtt(130);
  SpectrumAnalyzer1->AssignTemplate(SpectrumAnalyzer);
  SpectrumAnalyzer->Update();
  SpectrumAnalyzer1->Update();
}

// Each edit reads its file's frame at the position given.
void TInterpolateDecimateForm::FilePositionEdit1Change() {
  SignalRead2->SetRecordPosition(FilePositionEdit1->IntPosition());
  SpectrumAnalyzer->Update();
}

void TInterpolateDecimateForm::FilePositionEdit2Change() {
  SignalRead3->SetRecordPosition(FilePositionEdit2->IntPosition());
  SpectrumAnalyzer1->Update();
}

// The dialog edits the first analyzer; the second follows its settings.
void TInterpolateDecimateForm::SpectrumAnalyzerParameterUpdate() {
  SpectrumAnalyzer->Update();
  SpectrumAnalyzer1->AssignTemplate(SpectrumAnalyzer);
  SpectrumAnalyzer1->Update();
}
