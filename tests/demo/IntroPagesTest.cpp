// The introduction pages: their texts and formats, the help button they disable, the file pages
// and a failing creation step.
#include "tests/demo/DemoTestSupport.h"

#include "demo/IntroPages.h"
#include "demo/RichEdit.h"
#include "tests/support/GuiTestHelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace {

// A stand-in for the main window: a form with the help button.
struct TOwnerForm : TForm {
  // Gives the page a push button named "btnHelp" to find in its owner; a page that loads its text
  // disables it, and the tests read isEnabled to see whether that happened.
  TOwnerForm() : TForm(nullptr) {
    Help = new QPushButton("Quorbel &Help", this);
    Help->setObjectName("btnHelp");
  }
  QPushButton* Help;
};

// One expected text page: the class name handed to CreateForm, its first line, the number of
// bullet lines after the blank second line, and the last line, or nullptr when there are no
// bullets to check.
struct TPageCase {
  const char* ClassName;
  const char* Heading;
  int Bullets;
  const char* LastBullet;
};

// The line count checked is 2 + Bullets (heading, blank line, bullets), so "Under construction!"
// with 0 bullets must hold exactly its heading and one blank line.
const TPageCase TextPages[] = {
    {"TIntroSpectralForm", "Frequency spectrum analysis features:", 8, "Real and complex cepstrum."},
    {"TIntroPeakSpectralForm", "Frequency spectrum peak analysis:", 6, "Link RMS calculation of frequency bands to peak position"},
    {"TIntroHigherSpectralForm", "Make use of higher order spectral analysis:", 7, "Frequency band statistics"},
    {"TIntroSignalForm", "A wide range of signal filtering routines includes:", 6, "Zoom-spectrum filter"},
    {"TIntroPlaybackForm", "Playback and record:", 4,
     "Configurable display delay and skip protection for trigger and monitoring."},
    {"TIntroDesignForm", "Architecture of the library is organized in three layers: ", 3,
     "Connectivity layer gives you the capability to visually program DSP algorithms by connecting components."},
    {"TIntroPerformanceForm", "Optimal signal processing performance is ensured with:", 4,
     "Most of the routines are vectorized and can take advantage of SSE (P3) and SSE2 (Pentium 4) instruction sets."},
    {"TIntroUnderConstrForm", "Under construction!", 0, nullptr},
};

// A cursor at the start of a block reports the format of the character before it; moving one
// character on gives the format of the block's first character.
QTextCharFormat FormatAt(const QTextBlock& Block) {
  QTextCursor c(Block);
  c.movePosition(QTextCursor::NextCharacter);
  return c.charFormat();
}

}  // namespace

using IntroPagesTest = TDemoTest;

// Each page gets a fresh owner, so a Help button left enabled by one page cannot hide a failure on
// another.
TEST_F(IntroPagesTest, TextPagesShowHeadingAndBullets) {
  for (const TPageCase& p : TextPages) {
    SCOPED_TRACE(p.ClassName);
    TOwnerForm owner;
    // The cast yields null for an unknown class name or a form that is not a TBasicForm3; the
    // ASSERT then ends the whole test, not just this page.
    auto* page = dynamic_cast<TBasicForm3*>(CreateForm(p.ClassName, &owner));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(owner.Help->isEnabled());
    const QStringList lines = page->RichEdit1->Lines();
    ASSERT_EQ(lines.size(), 2 + p.Bullets);
    EXPECT_EQ(lines[0].toStdString(), p.Heading);
    EXPECT_EQ(lines[1], "");
    if (p.LastBullet) {
      EXPECT_EQ(lines.back().toStdString(), p.LastBullet);
    }

    const QTextDocument& doc = *page->RichEdit1->document();
    const QTextCharFormat heading = FormatAt(doc.firstBlock());
    // The heading carries its own size and colour while the body keeps the document's bold default
    // font at 16 pixels.
    EXPECT_DOUBLE_EQ(heading.fontPointSize(), 14.0);
    EXPECT_EQ(heading.foreground().color(), QColor(51, 51, 153));
    EXPECT_TRUE(QFontInfo(doc.defaultFont()).bold());
    EXPECT_EQ(page->RichEdit1->font().pixelSize(), 16);
    EXPECT_EQ(doc.firstBlock().textList(), nullptr);
    // Every line from index 2 on must sit in a list, while the heading block must not.
    for (int b = 2; b < lines.size(); ++b) ASSERT_NE(doc.findBlockByNumber(b).textList(), nullptr);
    EXPECT_TRUE(page->RichEdit1->isReadOnly());
    EXPECT_EQ(page->RichEdit1->palette().color(QPalette::Base), QColor(223, 223, 255));
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(IntroPagesTest, PerformancePageKeepsItsQuotes) {
  TOwnerForm owner;
  auto* page = dynamic_cast<TBasicForm3*>(CreateForm("tintroperformanceform", &owner));  // any letter case
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->RichEdit1->Lines().at(3),
            "Data is processed in \"blocks\". This allows highly efficient optimization of tight loops.");
}

// The welcome page is built directly rather than through CreateForm, yet it still disables the
// owner's Help button.
TEST_F(IntroPagesTest, WelcomePage) {
  TOwnerForm owner;
  TIntroduction page(&owner);
  EXPECT_EQ(page.Label1->text(), "Welcome to DSP for Quorbel v 1.0");
  EXPECT_EQ(page.Label1->height(), 49);
  EXPECT_EQ(page.Label1->font().pixelSize(), 21);
  EXPECT_FALSE(owner.Help->isEnabled());
  const QStringList lines = page.RichEdit1->Lines();
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[0], "Welcome to DSP for Quorbel");
  EXPECT_EQ(lines[2], "Written entirely with Quorbel and taking advantage of full vector/matrix design.");
  EXPECT_EQ(lines[5], "Visually connect signal processing components to form signal processing pipes capable of streaming. ");
  EXPECT_EQ(lines[8],
            "\"Quorbel was created to help shorten the development time of commercial scientific applications.\"");
  EXPECT_EQ(lines[10], "Navigate through the demo application, to learn more about DSP for Quorbel.");
  const QTextDocument& doc = *page.RichEdit1->document();
  // Block 6 is the last bullet, block 7 the first plain line after the list; italics start only
  // with the quote at block 8.
  EXPECT_NE(doc.findBlockByNumber(6).textList(), nullptr);
  EXPECT_EQ(doc.findBlockByNumber(7).textList(), nullptr);
  EXPECT_FALSE(FormatAt(doc.findBlockByNumber(6)).fontItalic());
  // Italic from the quote on, at the insertion point's size and colour.
  for (int b : {8, 10}) {
    EXPECT_TRUE(FormatAt(doc.findBlockByNumber(b)).fontItalic());
    EXPECT_EQ(FormatAt(doc.findBlockByNumber(b)).foreground().color(), QColor(51, 51, 153));
  }
}

TEST_F(IntroPagesTest, FilePagesShowTheirFilesFormatted) {
  const struct {
    const char* ClassName;
    const char* Title;
  } cases[] = {{"TIntroFunList", "Signal processing routines"}, {"TIntroCompListForm", "Signal processing components"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ClassName);
    TOwnerForm owner;
    // Here the unique_ptr deletes the page at the end of each pass, before its owner goes out of
    // scope.
    std::unique_ptr<TForm> form(CreateForm(c.ClassName, &owner));
    auto* page = dynamic_cast<TBasicForm3*>(form.get());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(owner.Help->isEnabled());
    const QTextDocument& doc = *page->RichEdit1->document();
    EXPECT_EQ(doc.firstBlock().text().toStdString(), c.Title);
    EXPECT_TRUE(FormatAt(doc.firstBlock()).font().bold());
    // A literal "\par" in the plain text would mean the file's rich text was shown as markup
    // instead of being parsed.
    EXPECT_FALSE(doc.toPlainText().contains("\\par"));  // formatted, not markup
    bool bullets = false;
    // Bullets are looked for anywhere in the document, since the test fixes neither the files'
    // line counts nor their layout.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) bullets |= b.textList() != nullptr;
    EXPECT_TRUE(bullets);
    page->resize(640, 400);
    SaveTestPicture(page->grab().toImage(), std::string("demo_") + c.ClassName + ".png");
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(IntroPagesTest, OwnerWithoutHelpButtonIsReportedAndThePageStillOpens) {
  // With no owner there is no Help button to find: the page reports that and still loads its text.
  std::unique_ptr<TForm> page(CreateForm("TIntroSignalForm", nullptr));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Messages, std::vector<std::string>{"Component btnHelp not found"});
  EXPECT_EQ(static_cast<TBasicForm3*>(page.get())->RichEdit1->Lines().at(0), "A wide range of signal filtering routines includes:");
}

TEST_F(IntroPagesTest, MissingPageFileLeavesThePageEmptyAndHelpAsItWas) {
  // A local page type whose constructor loads a file that does not exist, to see what a failing
  // load leaves behind.
  struct TMissingFilePage : TBasicForm3 {
    explicit TMissingFilePage(TComponent* AOwner) : TBasicForm3(AOwner) { LoadPageFile("Missing.rtf"); }
  };
  TOwnerForm owner;
  TMissingFilePage page(&owner);
  ASSERT_EQ(Messages.size(), 1u);
  // The message must begin with the full path under ProgramFolder; what follows it is not checked.
  EXPECT_EQ(Messages[0].rfind("Cannot open file \"" + ProgramFolder() + "/Missing.rtf\"", 0), 0u) << Messages[0];
  // The failing load leaves Help enabled, and the rich edit holds a single empty line.
  EXPECT_TRUE(owner.Help->isEnabled());
  EXPECT_EQ(page.RichEdit1->Lines(), QStringList{""});
}
