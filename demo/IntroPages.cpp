/*
 * Holds the text of the introduction pages and builds those pages. Each list page is a heading
 * with bullet lines, kept in a TIntroText constant. TIntroduction lays out its own label and rich
 * edit, then writes WelcomeText, a quote and a closing line into the edit. The other list pages
 * pass their constant to TBasicForm3's WriteTextPage. TIntroFunList and TIntroCompListForm load a
 * file by name instead. The two unit functions register and unregister the same eleven page
 * classes under their own class names.
 */
#include "demo/IntroPages.h"

#include "demo/RichEdit.h"
#include "platform/gui/Gui.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// A heading followed by a bullet list. TIntroduction's constructor writes WelcomeText itself, line
// by line; the other constants are handed whole to WriteTextPage.
const TIntroText WelcomeText{
    "Welcome to DSP for Quorbel",
    {"Written entirely with Quorbel and taking advantage of full vector/matrix design.",
     "Supports signal processing algorithms in streaming or single block mode.",
     "Features a large set of ready to use components covering digital filter design and frequency analysis.",
     "Visually connect signal processing components to form signal processing pipes capable of streaming. ",
     "Supports multichannel, arbitrary sampling frequency, complex or real, double or single precision, signal processing."}};

const TIntroText SpectralText{
    "Frequency spectrum analysis features:",
    {"Very fast FFT for real and complex signals",
     "Chirp-Z Transform for high speed frequency zoom-in",
     "4 autoregressive methods for spectral estimation: Yule-Walker, Burg, Covariance and Modified covariance",
     "10 different time signal windows: Hanning, Hamming, Flat top, Bartlett, Blackman, Blackman-Harris, Blackman exact, Cosine tapered, Kaiser, Chebyshev and Exponential",
     "THD, THD-N, SNR, NF, RMS, SFDR spectral statistics",
     "Integration and differentiation in the frequency domain",
     "Amplitude, power, peak-peak and RMS spectra.",
     "Real and complex cepstrum."}};

const TIntroText PeakSpectralText{
    "Frequency spectrum peak analysis:",
    {"6 methods for frequency and amplitude interpolation: Numeric, Quadratic, Barycentric, Quinn's first, Quinn's second, Jain's",
     "Auto find peaks in the frequency spectrum: largest, harmonics or retrace existing",
     "Add and delete peak marks on the fly with a dedicated TeeTool",
     "Peak order tracking",
     "Limit search for peaks within a frequency band",
     "Link RMS calculation of frequency bands to peak position"}};

const TIntroText HigherSpectralText{
    "Make use of higher order spectral analysis:",
    {"Compute bispectrum and/or bicoherence of real and complex signals",
     "Compute bicoherence for only preselected frequency pairs",
     "View bicoherence in real time with running average",
     "Select from 10 time window functions",
     "Supports spectrum sizes with more than 16384 lines for preselected frequency pairs",
     "Full set of peak marking/tracking features",
     "Frequency band statistics"}};

const TIntroText SignalText{
    "A wide range of signal filtering routines includes:",
    {"Elliptic, Butterworth and Chebyshev filter designers",
     "Parks-McClellan optimal FIR filter design routine",
     "Savitzky-Golay polynomial FIR filter",
     "Multi-rate, multi-stage decimation and interpolation filters",
     "Envelope detection/amplitude demodulation",
     "Zoom-spectrum filter"}};

const TIntroText PlaybackText{
    "Playback and record:",
    {"Mono or stereo from the audio card",
     "Real time signal monitor during playback and recording.",
     "Triggering support with pre-trigger, post-trigger, ...",
     "Configurable display delay and skip protection for trigger and monitoring."}};

const TIntroText DesignText{
    "Architecture of the library is organized in three layers: ",
    {"Complete set of signal processing routines based on Quorbel.",
     "With a set of components based on signal processing routines your application gets a jump start in user interface and processing power.",
     "Connectivity layer gives you the capability to visually program DSP algorithms by connecting components."}};

const TIntroText PerformanceText{
    "Optimal signal processing performance is ensured with:",
    {"CPU specific support and code optimization. Exceptional performance for P4 systems.",
     "Data is processed in \"blocks\". This allows highly efficient optimization of tight loops.",
     "Ultra fast decimation and interpolation algorithm with multi-rate, multi-stage, half-band filters.",
     "Most of the routines are vectorized and can take advantage of SSE (P3) and SSE2 (Pentium 4) instruction sets."}};

// An empty bullet list, so this page's text is the heading alone.
const TIntroText UnderConstructionText{"Under construction!", {}};

// Written in italics after the welcome bullets, separated from them by a blank line.
const char* const WelcomeQuote =
    "\"Quorbel was created to help shorten the development time of commercial scientific applications.\"";
const char* const WelcomeNavigate = "Navigate through the demo application, to learn more about DSP for Quorbel.";

// The style hint lets Qt pick another sans-serif family when the named one is missing. A pixel
// size, not a point size, keeps the text the same number of screen pixels on any display
// resolution, which matches the label's fixed 49-pixel height.
QFont ArialFont(int Pixels, bool Bold) {
  QFont f("Arial");
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(Pixels);
  f.setBold(Bold);
  return f;
}

}  // namespace

ZUNDRA_PUBLISH(TIntroduction) {}
ZUNDRA_PUBLISH(TIntroSpectralForm) {}
ZUNDRA_PUBLISH(TIntroPeakSpectralForm) {}
ZUNDRA_PUBLISH(TIntroHigherSpectralForm) {}
ZUNDRA_PUBLISH(TIntroSignalForm) {}
ZUNDRA_PUBLISH(TIntroPlaybackForm) {}
ZUNDRA_PUBLISH(TIntroDesignForm) {}
ZUNDRA_PUBLISH(TIntroPerformanceForm) {}
ZUNDRA_PUBLISH(TIntroUnderConstrForm) {}
ZUNDRA_PUBLISH(TIntroFunList) {}
ZUNDRA_PUBLISH(TIntroCompListForm) {}

// Zero margins and spacing put the label and the edit edge to edge. The label has a fixed height,
// so the rich edit takes all the remaining height of the form.
TIntroduction::TIntroduction(TComponent* AOwner, QWidget* Parent) : TForm(AOwner, Parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Label1 = new QLabel("Welcome to DSP for Quorbel v 1.0", this);
  Label1->setObjectName("Label1");
  Label1->setFixedHeight(49);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setFont(ArialFont(21, true));
  // The palette is copied, changed in one role and set back, so every other colour of the label
  // stays as inherited; only the text turns grey.
  QPalette labelPalette = Label1->palette();
  labelPalette.setColor(QPalette::WindowText, QColor(128, 128, 128));
  Label1->setPalette(labelPalette);
  RichEdit1 = new TRichEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  // QPalette::Base is the background of text-entry widgets, so this tints the whole editing area
  // light blue rather than the text.
  QPalette editPalette = RichEdit1->palette();
  editPalette.setColor(QPalette::Base, QColor(223, 223, 255));
  RichEdit1->setPalette(editPalette);
  RichEdit1->setFont(ArialFont(16, true));
  layout->addWidget(Label1);
  layout->addWidget(RichEdit1);

  // The order matters. Clear comes first so a rebuilt page starts empty. Colour and size are set
  // before the heading, and SetParagraph(true, 10) indents only the bullet lines before being
  // switched off again. Italic is set once for the quote and never turned off, so the closing
  // navigation line follows the same attributes.
  RunGuarded([this] {
    RichEdit1->Clear();
    RichEdit1->SelAttributes().setForeground(QColor(51, 51, 153));
    RichEdit1->SelAttributes().setFontPointSize(14);
    RichEdit1->AddLine(WelcomeText.Heading);
    RichEdit1->AddLine("");
    RichEdit1->SetParagraph(true, 10);
    for (const std::string& line : WelcomeText.Bullets) RichEdit1->AddLine(line);
    RichEdit1->SetParagraph(false, 0);
    RichEdit1->AddLine("");
    RichEdit1->SelAttributes().setFontItalic(true);
    RichEdit1->AddLine(WelcomeQuote);
    RichEdit1->AddLine("");
    RichEdit1->AddLine(WelcomeNavigate);
    // Runs after the text is written and acts on the form's owner, not on this page, finding the
    // control by the name "btnHelp".
    DisableOwnerControl(Owner(), "btnHelp");
  });
}

// Each list page differs only in the TIntroText it passes; the heading and bullet layout comes
// from WriteTextPage in TBasicForm3.
TIntroSpectralForm::TIntroSpectralForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  WriteTextPage(SpectralText);
}

TIntroPeakSpectralForm::TIntroPeakSpectralForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  WriteTextPage(PeakSpectralText);
}

TIntroHigherSpectralForm::TIntroHigherSpectralForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  WriteTextPage(HigherSpectralText);
}

TIntroSignalForm::TIntroSignalForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  WriteTextPage(SignalText);
}

TIntroPlaybackForm::TIntroPlaybackForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  WriteTextPage(PlaybackText);
}

TIntroDesignForm::TIntroDesignForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  WriteTextPage(DesignText);
}

TIntroPerformanceForm::TIntroPerformanceForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  WriteTextPage(PerformanceText);
}

TIntroUnderConstrForm::TIntroUnderConstrForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  WriteTextPage(UnderConstructionText);
}

// This page and TIntroCompListForm show a file's contents instead of a TIntroText, named without a
// folder: "Routines.rtf" here, "Components.rtf" there.
TIntroFunList::TIntroFunList(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  LoadPageFile("Routines.rtf");
}

TIntroCompListForm::TIntroCompListForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  LoadPageFile("Components.rtf");
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterIntroPagesUnit() {
  // Each class is registered under its own class name. A page added here also needs its
  // ZUNDRA_PUBLISH line and the matching name in UnRegisterIntroPagesUnit.
  RegisterFormClass<TIntroduction>("TIntroduction");
  RegisterFormClass<TIntroSpectralForm>("TIntroSpectralForm");
  RegisterFormClass<TIntroPeakSpectralForm>("TIntroPeakSpectralForm");
  RegisterFormClass<TIntroHigherSpectralForm>("TIntroHigherSpectralForm");
  RegisterFormClass<TIntroSignalForm>("TIntroSignalForm");
  RegisterFormClass<TIntroPlaybackForm>("TIntroPlaybackForm");
  RegisterFormClass<TIntroDesignForm>("TIntroDesignForm");
  RegisterFormClass<TIntroPerformanceForm>("TIntroPerformanceForm");
  RegisterFormClass<TIntroUnderConstrForm>("TIntroUnderConstrForm");
  RegisterFormClass<TIntroFunList>("TIntroFunList");
  RegisterFormClass<TIntroCompListForm>("TIntroCompListForm");
}

// Removes exactly the eleven names registered above. A name left out here would stay registered
// after the unit is unregistered.
void UnRegisterIntroPagesUnit() {
  UnRegisterFormClass("TIntroduction");
  UnRegisterFormClass("TIntroSpectralForm");
  UnRegisterFormClass("TIntroPeakSpectralForm");
  UnRegisterFormClass("TIntroHigherSpectralForm");
  UnRegisterFormClass("TIntroSignalForm");
  UnRegisterFormClass("TIntroPlaybackForm");
  UnRegisterFormClass("TIntroDesignForm");
  UnRegisterFormClass("TIntroPerformanceForm");
  UnRegisterFormClass("TIntroUnderConstrForm");
  UnRegisterFormClass("TIntroFunList");
  UnRegisterFormClass("TIntroCompListForm");
}
