// The design-time registration of the signal components: palette, images, component editors with
// their verbs, property editors. Windows open through the gui seams; nothing waits on a dialog.
#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalRead.h"
#include "components/Wavoras.h"
#include "components/WavorasDialogs.h"
#include "componentbase/QuorbelEdit.h"
#include "core/QuorbelBanner.h"
#include "design/WavorasReg.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "routines/SignalUtilsWindows.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <set>
#include <typeindex>

namespace {

// Counts each Modified call. Tests set Changes to zero and then compare it with the number of
// verbs, edits or property changes that should have told the designer.
struct TCountingDesigner : TDesigner {
  int Changes = 0;
  void Modified() override { ++Changes; }
};

// A generator that publishes the name of its current sound template, as a form may declare one.
class TNamedGenerator : public TSignalGenerator {
  ZUNDRA_CLASS(TNamedGenerator, TSignalGenerator)
public:
  using TSignalGenerator::TSignalGenerator;
  // Reads and writes the name of the current template of Sounds(). Publishing this pair gives the
  // generator the "TemplateName" property that the template-name property editor is looked up by.
  std::string TemplateName() const { return Sounds()->TemplateName(); }
  void SetTemplateName(const std::string& Value) { Sounds()->SetTemplateName(Value); }
};

}  // namespace

// Publishes TemplateName as a read-write property. A plain TSignalGenerator lacks it, so no
// property editor is found for it in the template-name test.
ZUNDRA_PUBLISH(TNamedGenerator) { P.Prop("TemplateName", &TNamedGenerator::TemplateName, &TNamedGenerator::SetTemplateName); }

namespace {

class WavorasRegTest : public ::testing::Test {
protected:
  // Runs once for the whole suite: the registry is cleared and filled by one Register. A test that
  // clears the registry must call Register again before it ends, or the tests after it see empty
  // palettes and packages.
  static void SetUpTestSuite() {
    ClearDesignRegistry();
    Register();
  }
  static void TearDownTestSuite() { ClearDesignRegistry(); }

  // Passes the fixture's designer, so every Modified call the editor makes shows up in
  // Designer.Changes.
  std::unique_ptr<TComponentEditor> EditorOf(TComponent* C) { return GetComponentEditor(C, &Designer); }

  TCountingDesigner Designer;
};

// Keeps the registration order, so comparing the result with a list checks both membership and
// order.
std::vector<std::string> Names(const std::vector<TClass>& Classes) {
  std::vector<std::string> n;
  for (TClass c : Classes) n.push_back(c->Name);
  return n;
}

TEST_F(WavorasRegTest, PalettePagesHoldTheirClassesInRegistrationOrder) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Halcyra DSP",
       {"TSignal", "TSpectrum", "TSignalMux", "TSignalDemux", "TSignalGenerator", "TSignalFilter", "TSignalRead",
        "TSignalWrite", "TSignalDecBuffer", "TSignalIncBuffer", "TSignalInterpolator", "TSignalDecimator",
        "TSpectrumAnalyzer", "TSignalAnalyzer", "TCrossSpectrumAnalyzer", "TBiSpectrumAnalyzer",
        "TSpectrumAnalyzerDialog", "TSignalGeneratorDialog", "TBiSpectrumAnalyzerDialog",
        "TCrossSpectrumAnalyzerDialog", "TSignalFilterDialog", "TSignalBrowse", "TSignalOut", "TSignalIn",
        "TSignalTimer", "TSignalDemodulator"}},
      {"Halcyra DSP List",
       {"TSignalList", "TSignalGeneratorList", "TSignalFilterList", "TSignalReadList", "TSignalWriteList",
        "TSpectrumAnalyzerList", "TSignalAnalyzerList"}},
      {"Halcyra Quorbel", {"TZundraGridView"}},
  };
  // Pages and the classes within them are compared by index, so a page or class registered in
  // another order fails even if the sets match.
  const auto& pages = PalettePages();
  ASSERT_EQ(pages.size(), expected.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].Name, expected[i].first);
    EXPECT_EQ(Names(pages[i].Classes), expected[i].second) << pages[i].Name;
  }
}

// The host lists the package by its name with its description; a second Register (a package loaded
// again) lists it once, and a package registered by another name keeps its own.
TEST_F(WavorasRegTest, ThePackageIsListedWithItsDescription) {
  // After SetUpTestSuite's single Register, exactly one package is listed.
  ASSERT_EQ(Packages().size(), 1u);
  EXPECT_EQ(Packages()[0].Name, "DclWavora");
  EXPECT_EQ(Packages()[0].Description, "DSP for Quorbel");
  // A second Register and a registration that differs only in letter case ("dclwavora") add no
  // entry. Only "OtherPackage" is new, which gives the size of 2 checked below.
  Register();
  RegisterPackage("OtherPackage", "Other things");
  RegisterPackage("dclwavora", "DSP for Quorbel");
  ASSERT_EQ(Packages().size(), 2u);
  EXPECT_EQ(Packages()[0].Description, "DSP for Quorbel");
  EXPECT_EQ(Packages()[1].Name, "OtherPackage");
  EXPECT_EQ(Packages()[1].Description, "Other things");
  // Clearing removes every package. The Register that follows restores what SetUpTestSuite set up,
  // because that runs only once.
  ClearDesignRegistry();
  EXPECT_TRUE(Packages().empty());
  Register();  // the suite's registrations, as SetUpTestSuite left them
}

// Copies the image pixel by pixel, with each Pixel value taken as the ARGB colour of that point.
QImage ToQImage(const TPaletteImage& P) {
  QImage im(P.Width, P.Height, QImage::Format_ARGB32);
  for (int y = 0; y < P.Height; ++y)
    for (int x = 0; x < P.Width; ++x) im.setPixel(x, y, P.Pixel(x, y));
  return im;
}

TEST_F(WavorasRegTest, EveryPaletteClassButTheDemodulatorAndTheGridViewHasItsOwnImage) {
  const std::set<std::string> withoutImage = {"TSignalDemodulator", "TZundraGridView"};
  std::set<std::vector<uint32_t>> distinct;
  std::vector<std::pair<std::string, QImage>> sheet;
  for (const auto& page : PalettePages())
    for (TClass c : page.Classes) {
      // Images are looked up by the lowercased class name, e.g. "TSignalRead" becomes
      // "tsignalread".
      std::string lower = c->Name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      const TPaletteImage* image = PaletteImage(lower);
      if (withoutImage.count(c->Name)) {
        EXPECT_EQ(image, nullptr) << c->Name << " shows the host's default image";
        continue;
      }
      ASSERT_NE(image, nullptr) << c->Name;
      EXPECT_EQ(image->Width, 24);
      EXPECT_EQ(image->Height, 24);
      // From 3 to 17 distinct pixel values: fewer than 3 would mean a nearly blank image, and the
      // limit is 16 colours plus the ground.
      std::set<uint32_t> colours(image->Pixels.begin(), image->Pixels.end());
      EXPECT_GE(colours.size(), 3u) << c->Name << " draws something";
      EXPECT_LE(colours.size(), 17u) << c->Name << ": 16 colours and the ground";
      // Whole pixel vectors go into a set. If two classes shared an image, the set would end up
      // smaller than the sheet.
      distinct.insert(image->Pixels);
      sheet.emplace_back(c->Name, ToQImage(*image));
    }
  EXPECT_EQ(distinct.size(), sheet.size()) << "no two classes share an image";

  // A sheet of the images, four times enlarged, for a look.
  constexpr int scale = 4, cell = 24 * scale + 8, columns = 8;
  // Each cell is 24*4+8 = 104 pixels wide, and the rows are rounded up. For example, 32 images
  // give (32+7)/8 = 4 rows, a picture of 832x416.
  QImage out(columns * cell, static_cast<int>((sheet.size() + columns - 1) / columns) * cell, QImage::Format_ARGB32);
  out.fill(Qt::lightGray);
  QPainter p(&out);
  // Image i goes to column i%8 and row i/8, inset by 4 pixels. For example, i=9 lands at (108,108)
  // and is drawn 96x96.
  for (size_t i = 0; i < sheet.size(); ++i)
    p.drawImage(QRect(static_cast<int>(i % columns) * cell + 4, static_cast<int>(i / columns) * cell + 4, 24 * scale, 24 * scale),
                sheet[i].second);
  p.end();
  SaveTestPicture(out, "palette_images.png");
}

TEST_F(WavorasRegTest, ComponentEditorsAreFoundByTheNearestRegisteredAncestor) {
  TSignal signal(nullptr);
  TSignalRead reader(nullptr);
  TSignalGenerator generator(nullptr);
  TSignalFilter filter(nullptr);
  TSpectrumAnalyzer analyzer(nullptr);
  TCrossSpectrumAnalyzer cross(nullptr);
  TBiSpectrumAnalyzer bispectrum(nullptr);
  TSpectrum spectrum(nullptr);
  // Each component is paired with the dynamic type its editor must have. The reader and the cross
  // analyzer show that lookup walks up to the nearest ancestor with an editor.
  const std::vector<std::pair<TComponent*, std::type_index>> cases = {
      {&signal, typeid(TSignalEditor)},
      {&reader, typeid(TSignalEditor)},  // a signal without an editor of its own
      {&generator, typeid(TSignalGeneratorEditor)},
      {&filter, typeid(TSignalFilterEditor)},
      {&analyzer, typeid(TSpectrumAnalyzerEditor)},
      {&cross, typeid(TCrossSpectrumAnalyzerEditor)},  // nearer than the spectrum analyzer's
      {&bispectrum, typeid(TBiSpectrumAnalyzerEditor)},
  };
  for (const auto& [component, editorType] : cases) {
    const auto editor = EditorOf(component);
    ASSERT_NE(editor, nullptr) << component->ClassName();
    // typeid on the dereferenced editor yields its dynamic type, not the base TComponentEditor.
    EXPECT_EQ(std::type_index(typeid(*editor)), editorType) << component->ClassName();
    EXPECT_EQ(editor->Component(), component);
  }
  // A spectrum is not a signal, so it gets no editor, and a null component gets none either.
  EXPECT_EQ(EditorOf(&spectrum), nullptr) << "a spectrum is no signal";
  EXPECT_EQ(EditorOf(nullptr), nullptr);
}

// Stand-ins for the editor windows: each records the class name it was created under.
class WavorasVerbTest : public WavorasRegTest {
protected:
  // Registers a factory under each window name that records the name and returns a bare TForm.
  // TearDown unregisters the same names, so later tests get no leftover factories.
  void SetUp() override {
    for (const char* name : WindowNames)
      RegisterFormClass(name, [this, name](TComponent* AOwner, QWidget* Parent) {
        Opened.emplace_back(name);
        return new TForm(AOwner, Parent);
      });
  }
  void TearDown() override {
    for (const char* name : WindowNames) UnRegisterFormClass(name);
  }
  // ShowModal counts its runs and answers OK at once, so no test waits on a window.
  TDialogSeams ModalSeams() {
    TDialogSeams s = DialogSeams();
    s.ShowModal = [this](TForm&) {
      ++ModalRuns;
      return int(mrOk);
    };
    return s;
  }

  static constexpr const char* WindowNames[] = {"TSignalGenForm", "TSpectrumAnaForm", "TCrossSpectrumAnaForm",
                                                "TBispectrumAnaForm", "TFIRDesignForm"};
  std::vector<std::string> Opened;
  int ModalRuns = 0;
};

TEST_F(WavorasVerbTest, EachEditorOpensItsWindowModallyThroughShowDialog) {
  TSignalGenerator generator(nullptr);
  TSignalFilter filter(nullptr);
  TSpectrumAnalyzer analyzer(nullptr);
  TCrossSpectrumAnalyzer cross(nullptr);
  TBiSpectrumAnalyzer bispectrum(nullptr);
  struct TCase {
    TComponent* Component;
    std::string Command;
    std::string Window;
  };
  const std::vector<TCase> cases = {
      {&analyzer, "Edit", "TSpectrumAnaForm"},
      {&cross, "Edit", "TCrossSpectrumAnaForm"},
      {&bispectrum, "Edit", "TBispectrumAnaForm"},
      {&generator, "Edit signal", "TSignalGenForm"},
      {&filter, "Edit filter", "TFIRDesignForm"},
  };
  TDialogSeamsScope scope(ModalSeams());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Window);
    const auto editor = EditorOf(c.Component);
    ASSERT_NE(editor, nullptr);
    // Every editor has four verbs: two banners, a separator and its own command. Indexes outside
    // 0..3 give an empty string.
    ASSERT_EQ(editor->GetVerbCount(), 4);
    EXPECT_EQ(editor->GetVerb(0), DspForQuorbel);
    EXPECT_EQ(editor->GetVerb(1), QuorbelBanner);
    EXPECT_EQ(editor->GetVerb(2), "-");
    EXPECT_EQ(editor->GetVerb(3), c.Command);
    EXPECT_EQ(editor->GetVerb(4), "");
    EXPECT_EQ(editor->GetVerb(-1), "");

    Opened.clear();
    ModalRuns = Designer.Changes = 0;
    // Running the banners and the separator opens no window, yet each of them tells the designer,
    // which makes Changes 3.
    for (int verb = 0; verb < 3; ++verb) editor->ExecuteVerb(verb);
    EXPECT_TRUE(Opened.empty()) << "the banners and the separator open nothing";
    EXPECT_EQ(Designer.Changes, 3) << "every verb tells the designer";

    // The command verb creates its window once, runs it modally once and tells the designer once
    // more, making Changes 4.
    editor->ExecuteVerb(3);
    EXPECT_EQ(Opened, std::vector<std::string>{c.Window});
    EXPECT_EQ(ModalRuns, 1);
    EXPECT_EQ(Designer.Changes, 4);
    // Once the modal run returns, the component no longer reports an active editor.
    EXPECT_FALSE(dynamic_cast<TAnalysis*>(c.Component)->EditorActive()) << "the window has gone";

    // Edit repeats verb 3, so the window is created a second time and Changes reaches 5.
    editor->Edit();
    EXPECT_EQ(Opened, (std::vector<std::string>{c.Window, c.Window})) << "a double click runs verb 3";
    EXPECT_EQ(Designer.Changes, 5);
  }
}

// Returns the first visible top-level value window, or null when none is shown. The modeless
// window stays visible until it is closed.
TQuorbelEditForm* OpenValueWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<TQuorbelEditForm*>(w); f && f->isVisible()) return f;
  return nullptr;
}

TEST_F(WavorasRegTest, ViewDataShowsTheSignalsValuesModelessUnderItsOwnersName) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* signal = new TSignal(&form);
  signal->SetName("Signal1");
  TSignal alone(nullptr);
  alone.SetName("Alone");
  // The caption is "Owner.Name - TVec" for an owned signal and "Name - TVec" for one without an
  // owner.
  for (auto [s, caption] : {std::pair<TSignal*, std::string>{signal, "Form1.Signal1 - TVec"}, {&alone, "Alone - TVec"}}) {
    s->Data()->SetIt(false, {1, 2, 3});
    const auto editor = EditorOf(s);
    EXPECT_EQ(editor->GetVerb(3), "View data");
    editor->Edit();
    TQuorbelEditForm* window = OpenValueWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Caption(), caption);
    EXPECT_FALSE(window->Modal());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Cell (0,0) gives the size of three values by one column. Cell (1,2) shows the second value,
    // 2, with four decimals.
    EXPECT_EQ(window->StringGrid1->Cells(0, 0), "3x1");
    EXPECT_EQ(window->StringGrid1->Cells(1, 2), "2.0000");
    // Opening the window tells the designer once. Changes is reset so the next case counts from
    // zero.
    EXPECT_EQ(Designer.Changes, 1);
    window->close();
    Designer.Changes = 0;
  }
}

TEST_F(WavorasRegTest, ViewDataWritesEditsBackWhenItsWindowClosesWithEditableOn) {
  // With editable left on, closing writes the edited cell back, giving {1, 7.5, 3}. Switched off
  // before the close, the signal keeps {1, 2, 3}.
  for (bool editable : {true, false}) {
    SCOPED_TRACE(editable);
    TSignal signal(nullptr);
    signal.SetName("Signal1");
    signal.Data()->SetIt(false, {1, 2, 3});
    EditorOf(&signal)->ExecuteVerb(3);
    TQuorbelEditForm* window = OpenValueWindow();
    ASSERT_NE(window, nullptr);
    window->SetEditable(true);
    window->StringGrid1->SetCells(1, 2, "7.5");
    window->SetEditable(editable);  // switching off reads the grid into the window's own values
    window->close();
    EXPECT_EQ(DataOf(signal), (editable ? std::vector<double>{1, 7.5, 3} : std::vector<double>{1, 2, 3}));
  }
}

TEST_F(WavorasRegTest, ViewDataLeavesASignalDeletedWhileItsWindowIsOpenAlone) {
  // The signal is deleted while its window is open. Closing must then leave it alone, and
  // afterwards no value window is visible.
  auto signal = std::make_unique<TSignal>(nullptr);
  signal->Data()->SetIt(false, {1, 2});
  EditorOf(signal.get())->ExecuteVerb(3);
  TQuorbelEditForm* window = OpenValueWindow();
  ASSERT_NE(window, nullptr);
  window->SetEditable(true);
  signal.reset();
  window->close();  // under AddressSanitizer: no write into the deleted signal
  EXPECT_EQ(OpenValueWindow(), nullptr);
}

TEST_F(WavorasRegTest, FileNameEditorSetsTheNameAndOpensOnlyAnExistingFile) {
  const std::string dir = std::string(ZUNDRA_TEST_OUTPUT) + "/design_files";
  std::filesystem::create_directories(dir);
  const std::string existing = dir + "/tone.wav", missing = dir + "/missing.wav";
  std::string samples;
  // Six 16-bit samples, so an opened file reports a RecordLength of 6.
  for (int16_t v : {0, 1000, 2000, 1000, 0, -1000}) samples += Bytes(v);
  WriteBytes(existing, WavImage(1, 1, 8000, 16, samples));
  // Deleting the path makes sure "missing.wav" does not exist, even after an earlier run.
  std::filesystem::remove(missing);

  struct TCase {
    bool Accept;
    std::string Chosen;
    bool Changes;
  };
  // Only an accepted, existing file changes the name and tells the designer. An accepted missing
  // file and a cancelled dialog both keep "start.wav".
  const std::vector<TCase> cases = {{true, existing, true}, {true, missing, false}, {false, existing, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Chosen + (c.Accept ? " chosen" : " cancelled"));
    TSignalRead reader(nullptr);
    reader.SetFileName("start.wav");
    auto editor = GetPropertyEditor(&Designer, {&reader}, "FileName");
    ASSERT_NE(dynamic_cast<TFileNameProperty*>(editor.get()), nullptr);
    EXPECT_TRUE(editor->GetAttributes().Contains(paDialog));
    TFileDialogRequest asked;
    TDialogSeams seams = DialogSeams();
    // The seam records the request it was given and answers with the chosen name and the accept
    // flag, without showing a dialog.
    seams.FileDialog = [&](TFileDialogRequest& R) {
      asked = R;
      R.FileName = c.Chosen;
      return c.Accept;
    };
    TDialogSeamsScope scope(seams);
    Designer.Changes = 0;
    editor->Edit();
    EXPECT_EQ(asked.Mode, fdmOpen);
    EXPECT_EQ(asked.FileName, "start.wav") << "the dialog starts at the current value";
    EXPECT_EQ(asked.Filter, "");
    EXPECT_EQ(reader.FileName(), c.Changes ? existing : "start.wav");
    EXPECT_EQ(reader.RecordLength() == 6, c.Changes) << "the chosen file is open";
    EXPECT_EQ(Designer.Changes, c.Changes ? 1 : 0);
  }
}

TEST_F(WavorasRegTest, TemplateNameEditorListsTheGeneratorsSoundTemplatesInStoreOrder) {
  TNamedGenerator generator(nullptr);
  // The names are added out of alphabetical order, so the expected list proves that the values
  // follow store order rather than a sort.
  for (const char* name : {"Sweep", "Alpha", "Noise"}) generator.Sounds()->AddTemplate(name);
  auto editor = GetPropertyEditor(&Designer, {&generator}, "TemplateName");
  ASSERT_NE(dynamic_cast<TSignalTemplateNameProperty*>(editor.get()), nullptr);
  EXPECT_TRUE(editor->GetAttributes().Contains(paValueList));
  std::vector<std::string> values;
  editor->GetValues(values);
  EXPECT_EQ(values, (std::vector<std::string>{"Sweep", "Alpha", "Noise"}));
  // Setting a listed value selects that template and tells the designer exactly once.
  editor->SetValue("Alpha");
  EXPECT_EQ(generator.Sounds()->TemplateName(), "Alpha");
  EXPECT_EQ(Designer.Changes, 1);

  TSignalGenerator plain(nullptr);
  EXPECT_EQ(GetPropertyEditor(&Designer, {&plain}, "TemplateName"), nullptr) << "it publishes no such property";
}

TEST_F(WavorasRegTest, TransferFunctionIsEditedInPlace) {
  TCrossSpectrumAnalyzer cross(nullptr);
  // The transfer function is a class-typed property. Its value reads as the class name in
  // brackets, and its sub-properties are those of the object itself.
  auto editor = GetPropertyEditor(&Designer, {cross.CrossAnalyzer()}, "TransferFunction");
  auto* property = dynamic_cast<TClassProperty*>(editor.get());
  ASSERT_NE(property, nullptr);
  EXPECT_TRUE(property->GetAttributes().Contains(paSubProperties));
  EXPECT_EQ(property->GetValue(), "(TSpectrum)");
  EXPECT_EQ(property->SubObject(), cross.CrossAnalyzer()->TransferFunction());
}

}  // namespace
